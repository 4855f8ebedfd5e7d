/*
 * Implements a frameless video widget that paints the shared presenter's surface and routes input.
 * Showing, hiding, reparenting and the top-level window's expose events all go through
 * ReportExposed, which calls onExposed_ only when the paintable state changes. Left-button and
 * move events are sent synchronously to the owner. Other buttons, the wheel and keys are cloned
 * and posted to the drain, and every event is accepted so that none reaches the parent. Closing
 * runs onClose_ and then only hides the widget.
 */
#include "renderer/pixelsink_video_widget.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>
#include <cstdint>

#include "renderer/surface_presenter.h"

namespace korvelle {

CPixelsinkVideoWidget::CPixelsinkVideoWidget(std::shared_ptr<CSurfacePresenter> presenter)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint), presenter_(std::move(presenter)) {
  // The presenter paints the whole rectangle it is given, so Qt is told not to erase the
  // background first; that would flicker between frames.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setAttribute(Qt::WA_NoSystemBackground);
  setMouseTracking(true);  // moves reach the owner with no button pressed too
  setFocusPolicy(Qt::NoFocus);
}

void CPixelsinkVideoWidget::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  presenter_->Paint(painter, event->rect());
}

void CPixelsinkVideoWidget::SetOnExposed(std::function<void(bool)> onExposed) {
  onExposed_ = std::move(onExposed);
  // The current state is reported at once, so a callback installed after the widget was shown
  // still learns whether a paint can come.
  if (onExposed_) onExposed_(exposed_);
}

// The renderer waits for a paint only while one can come.
void CPixelsinkVideoWidget::showEvent(QShowEvent*) {
  WatchTopLevel();
  ReportExposed(topLevel_ && topLevel_->isExposed());
}

void CPixelsinkVideoWidget::hideEvent(QHideEvent*) { ReportExposed(false); }

bool CPixelsinkVideoWidget::event(QEvent* event) {
  // A new parent can put the widget into another top-level window, so the window being watched and
  // the exposed state must follow it.
  if (event->type() == QEvent::ParentChange && isVisible()) {
    WatchTopLevel();
    ReportExposed(topLevel_ && topLevel_->isExposed());
  }
  return QWidget::event(event);
}

bool CPixelsinkVideoWidget::eventFilter(QObject* watched, QEvent* event) {
  // The window's exposed state is up to date when its expose event is delivered.
  if (watched == topLevel_ && event->type() == QEvent::Expose) {
    ReportExposed(isVisible() && topLevel_->isExposed());
  }
  // Returning false lets the expose event still reach the window itself.
  return false;
}

void CPixelsinkVideoWidget::WatchTopLevel() {
  QWindow* topLevel = window()->windowHandle();
  // For the same window the filter is already installed, and installing it twice would report each
  // expose twice.
  if (topLevel == topLevel_) return;
  if (topLevel_) topLevel_->removeEventFilter(this);
  topLevel_ = topLevel;
  if (topLevel_) topLevel_->installEventFilter(this);
}

void CPixelsinkVideoWidget::ReportExposed(bool exposed) {
  if (exposed == exposed_) return;
  exposed_ = exposed;
  if (onExposed_) onExposed_(exposed);
}

void CPixelsinkVideoWidget::closeEvent(QCloseEvent* event) {
  if (onClose_) onClose_();
  // The close is accepted, but the widget object is kept, hidden, so that the window can show it
  // again later.
  hide();
  event->accept();
}

void CPixelsinkVideoWidget::RouteMouse(QMouseEvent* event) {
  event->accept();
  // A left release also has button() LeftButton; a move counts as left whatever buttons are held.
  const bool left = event->button() == Qt::LeftButton || event->type() == QEvent::MouseMove;
  if (!left) {
    // The clone is needed because Qt destroys the original after delivery; the posted copy belongs
    // to Qt or is deleted in PostToDrain.
    PostToDrain(event->clone());
    return;
  }
  if (!owner_) return;
  // The point as the window's 16-bit words carry it, relative to this widget.
  const QPoint local = event->position().toPoint();
  // The point is cut to 16 bits per axis, so x 70000 arrives as 4464, while -5 stays -5.
  const QPointF point(static_cast<std::int16_t>(local.x()), static_cast<std::int16_t>(local.y()));
  const bool move = event->type() == QEvent::MouseMove;
  QMouseEvent forwarded(event->type(), point, event->globalPosition(),
                        move ? Qt::NoButton : Qt::LeftButton, Qt::LeftButton,
                        event->modifiers());
  QCoreApplication::sendEvent(owner_, &forwarded);
}

void CPixelsinkVideoWidget::PostToDrain(QEvent* event) {
  if (drain_) {
    QCoreApplication::postEvent(drain_, event);
  } else {
    // postEvent would have taken ownership of the event; with no drain it is deleted here instead.
    delete event;
  }
}

void CPixelsinkVideoWidget::mousePressEvent(QMouseEvent* event) { RouteMouse(event); }
void CPixelsinkVideoWidget::mouseReleaseEvent(QMouseEvent* event) { RouteMouse(event); }
void CPixelsinkVideoWidget::mouseDoubleClickEvent(QMouseEvent* event) { RouteMouse(event); }
void CPixelsinkVideoWidget::mouseMoveEvent(QMouseEvent* event) { RouteMouse(event); }

void CPixelsinkVideoWidget::wheelEvent(QWheelEvent* event) {
  event->accept();
  PostToDrain(event->clone());
}

void CPixelsinkVideoWidget::keyPressEvent(QKeyEvent* event) {
  event->accept();
  PostToDrain(event->clone());
}

void CPixelsinkVideoWidget::keyReleaseEvent(QKeyEvent* event) {
  event->accept();
  PostToDrain(event->clone());
}

}  // namespace korvelle
