#pragma once
// What a video window shows after a paint, for tests that follow the pictures as they are
// painted: the presenter sends it on the GUI thread, after each paint, to the object that the
// application's property kWatchProperty names (nothing is sent while none is named). Sent as
// an event, so that a test that loads the renderer as a component needs none of its code.
#include <QEvent>
#include <QImage>
#include <QPointer>
#include <QRect>
#include <QWidget>
#include <utility>

namespace korvelle {

class PaintedEvent final : public QEvent {
 public:
  static constexpr QEvent::Type kType = static_cast<QEvent::Type>(QEvent::User + 461);
  static constexpr const char* kWatchProperty = "korvellePaintWatch";

  PaintedEvent(QWidget* window, QImage frame, QRect source)
      : QEvent(kType), window_(window), frame_(std::move(frame)), source_(source) {}

  // The window painted.
  QWidget* Window() const { return window_; }
  // The frame the window shows now (shared, not copied), null for a picture without one
  // (black), and the part of it stretched over the target.
  const QImage& Frame() const { return frame_; }
  QRect Source() const { return source_; }

 private:
  QPointer<QWidget> window_;
  QImage frame_;
  QRect source_;
};

}  // namespace korvelle
