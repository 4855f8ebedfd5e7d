/*
 * Registers this object as the application's paint watch for its lifetime and, for each painted
 * event from a visible window inside the viewer, appends the frame identity read from the painted
 * picture, or an empty entry when nothing readable was painted.
 */
#include "korvelle/tests/paint_log.h"

#include <QCoreApplication>
#include <QImage>
#include <QVariant>

#include "renderer/painted_event.h"

namespace korvelle::testing {

PaintLog::PaintLog(QWidget* viewer) : viewer_(viewer) {
  QCoreApplication::instance()->setProperty(PaintedEvent::kWatchProperty,
                                            QVariant::fromValue<QObject*>(this));
}

PaintLog::~PaintLog() {
  // Clears the watch so it no longer names this object once destroyed.
  QCoreApplication::instance()->setProperty(PaintedEvent::kWatchProperty, QVariant());
}

bool PaintLog::event(QEvent* event) {
  if (event->type() != PaintedEvent::kType) return QObject::event(event);
  const auto* painted = static_cast<const PaintedEvent*>(event);
  QWidget* window = painted->Window();
  // Paints from other or hidden windows are consumed but not logged.
  if (!viewer_ || !window || !viewer_->isAncestorOf(window) || !window->isVisible()) return true;
  std::optional<mediagen::FrameIdentity> frame;
  // Clips the painted region to the frame's bounds, so an out-of-range source becomes empty.
  const QRect source = painted->Source() & painted->Frame().rect();
  if (!painted->Frame().isNull() && !source.isEmpty()) {
    const QImage bgr = painted->Frame().copy(source).convertToFormat(QImage::Format_BGR888);
    frame = mediagen::ReadFrameIdentity(bgr.constBits(), bgr.width(), bgr.height(),
                                        static_cast<int>(bgr.bytesPerLine()), false);
  }
  // Empty entries are kept too, so each index matches one paint, in order.
  pictures_.push_back(frame);
  return true;
}

}  // namespace korvelle::testing
