#pragma once
// The pane's window: paints through the control, passes left-button presses and double
// clicks on (also those the video window sends up from the picture), and releases the
// control's graph when it is destroyed.
#include <QWidget>

namespace monopane {

class CMonopaneCtrl;

class CMonopaneWindow final : public QWidget {
 public:
  CMonopaneWindow(CMonopaneCtrl* ctrl, QWidget* parent);
  ~CMonopaneWindow() override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;

 private:
  CMonopaneCtrl* ctrl_;
};

}  // namespace monopane
