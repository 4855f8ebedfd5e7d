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

  PaintedEvent(QWidget* window, QImage picture, QRect target)
      : QEvent(kType), window_(window), picture_(std::move(picture)), target_(target) {}

  // The window painted.
  QWidget* Window() const { return window_; }
  // The whole picture the window shows now, surface-sized, drawn as its paint draws it.
  const QImage& Picture() const { return picture_; }
  // Where the frame lies in it; empty for a picture without a frame (black).
  QRect Target() const { return target_; }

 private:
  QPointer<QWidget> window_;
  QImage picture_;
  QRect target_;
};

}  // namespace korvelle
