#pragma once
// The timeline's window: paints the model with OpenGL 1.1 (the texts with QPainter over the
// GL picture), owns the follow timer and the two zoom buttons, and turns keys and pointer
// into model calls. The model outlives the window.
#include <QBasicTimer>
#include <QFont>
#include <QOpenGLWidget>
#include <QString>
#include <vector>

#include "hourline/hourline_model.h"
#include "hourline/hourline_palette.h"
#include "skin/slim_button.h"

namespace korvelle::hourline {

class HourlineView : public QOpenGLWidget, public HourlineHost {
 public:
  HourlineView(HourlineModel& model, QWidget* parent = nullptr);
  ~HourlineView() override;

  // HourlineHost.
  void RequestRedraw() override;
  void SetFollowTimer() override;
  void KillFollowTimer() override;
  void EnableZoomButtons(bool enable) override;
  void ShowZoomButtons(bool show) override;

  bool FollowTimerActive() const { return followTimer_.isActive(); }
  // Whether the GL set-up succeeded (nothing is drawn otherwise).
  bool GlReady() const { return glReady_; }
  CSlimButton& LeftZoomButton() { return zoomLeft_; }
  CSlimButton& RightZoomButton() { return zoomRight_; }

 protected:
  void initializeGL() override;
  void resizeEvent(QResizeEvent* event) override;
  void paintGL() override;
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void timerEvent(QTimerEvent* event) override;

 private:
  // A text at a view point (the left end of its baseline).
  struct Text {
    float x;
    float y;
    QString text;
    Rgb colour;
  };
  // The five passes, in drawing order. Each draws its GL part at once and queues its texts,
  // which go over the finished GL picture; no later pass draws where an earlier text stands.
  void DrawTimelineGrid();
  void DrawHourLabels(std::vector<Text>& texts);
  void DrawChannelLabels(std::vector<Text>& texts);
  void DrawSegments();
  void DrawTimeBar(std::vector<Text>& texts);

  HourlineModel& model_;
  QBasicTimer followTimer_;
  CSlimButton zoomLeft_;
  CSlimButton zoomRight_;
  QFont font_;
  bool glReady_ = false;
};

}  // namespace korvelle::hourline
