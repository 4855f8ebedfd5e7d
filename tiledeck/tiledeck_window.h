#pragma once
// The control's window: black wherever no view covers it. The views are its children.
#include <QWidget>

namespace korvelle::tiledeck {

class CTiledeckWindow final : public QWidget {
 public:
  explicit CTiledeckWindow(QWidget* parent);

 protected:
  void paintEvent(QPaintEvent* event) override;
};

}  // namespace korvelle::tiledeck
