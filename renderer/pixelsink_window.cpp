/*
 * Implements the renderer's video window. It holds the presenter and the widget, both made only
 * when constructed on the GUI thread of a QApplication, and created_ guards every use of them.
 * Calls that touch the widget go through OnGui, which runs them at once on that thread and
 * otherwise queues them to the application object. A queued call is skipped if the widget is gone
 * by then. Source and target rectangles live in the presenter, and their defaults come from the
 * renderer's video size. Drawing calls act only while the presenter is ready, and each one ends in
 * Present.
 */
#include "renderer/pixelsink_window.h"

#include <QApplication>
#include <QImage>
#include <QThread>

#include "common/ivideo_window.h"
#include "renderer/pixelsink_renderer.h"
#include "renderer/pixelsink_video_widget.h"

namespace korvelle {
namespace {

bool OnGuiThread() {
  // A plain QCoreApplication cannot host widgets, so the instance must be a QApplication as well
  // as running on this thread.
  return qobject_cast<QApplication*>(QCoreApplication::instance()) &&
         QThread::currentThread() == QCoreApplication::instance()->thread();
}

}  // namespace

CPixelsinkWindow::CPixelsinkWindow(CPixelsinkRenderer* filter)
    : filter_(filter), style_(WS_POPUP | WS_CLIPCHILDREN) {
  if (OnGuiThread()) {
    presenter_ = std::make_shared<CSurfacePresenter>();
    widget_ = new CPixelsinkVideoWidget(presenter_);
    created_ = true;
    // The widget is cleared only when the presenter could initialise, so a new window starts out
    // black.
    if (presenter_->Init(widget_)) presenter_->Clear();
  }
}

CPixelsinkWindow::~CPixelsinkWindow() {
  if (!created_) return;
  if (presenter_->IsReady()) presenter_->Clear();
  // The widget may already be gone with its owner; the presenter lives on with it if not.
  QPointer<CPixelsinkVideoWidget> widget = widget_;
  if (OnGuiThread()) {
    delete widget.data();
  } else if (QCoreApplication::instance()) {
    // Off the GUI thread the deletion is queued to the application's thread; without an
    // application instance the widget is not deleted.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [widget] { delete widget.data(); }, Qt::QueuedConnection);
  }
}

CPixelsinkVideoWidget* CPixelsinkWindow::Widget() const { return widget_; }

void CPixelsinkWindow::SetOnClose(std::function<void()> onClose) {
  if (widget_) widget_->SetOnClose(std::move(onClose));
}

void CPixelsinkWindow::SetOnExposed(std::function<void(bool)> onExposed) {
  if (widget_) widget_->SetOnExposed(std::move(onExposed));
}

void CPixelsinkWindow::OnGui(std::function<void(CPixelsinkVideoWidget*)> fn) {
  if (!created_) return;
  QPointer<CPixelsinkVideoWidget> widget = widget_;
  if (OnGuiThread()) {
    // The check repeats because a widget reached through put_Owner may have been deleted along
    // with its owner.
    if (widget) fn(widget);
  } else if (QCoreApplication::instance()) {
    // The caller does not wait for the queued call, so a get_ call made right after it may still
    // read the old widget state.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [widget, fn = std::move(fn)] {
          if (widget) fn(widget);
        },
        Qt::QueuedConnection);
  }
}

// --- Video rectangles --------------------------------------------------------------------

HRESULT CPixelsinkWindow::IsDefaultTargetRect() {
  if (!created_) return S_FALSE;
  RECT source, target;
  presenter_->GetSourceRect(&source);
  presenter_->GetTargetRect(&target);
  return source == target ? S_OK : S_FALSE;
}

HRESULT CPixelsinkWindow::SetDefaultTargetRect() {
  int w = 0, h = 0;
  // This size is 0 by 0 until CompleteConnect has recorded a connected size.
  filter_->GetVideoSize(&w, &h);
  const RECT r{0, 0, w, h};
  return SetTargetRect(&r);
}

HRESULT CPixelsinkWindow::SetTargetRect(const RECT* rect) {
  if (created_) presenter_->SetTargetRect(rect);
  return S_OK;
}

HRESULT CPixelsinkWindow::GetTargetRect(RECT* rect) {
  if (created_) presenter_->GetTargetRect(rect);
  return S_OK;
}

HRESULT CPixelsinkWindow::IsDefaultSourceRect() {
  if (!created_) return S_FALSE;
  int w = 0, h = 0;
  filter_->GetVideoSize(&w, &h);
  RECT source;
  presenter_->GetSourceRect(&source);
  return source == RECT{0, 0, w, h} ? S_OK : S_FALSE;
}

HRESULT CPixelsinkWindow::SetDefaultSourceRect() {
  int w = 0, h = 0;
  filter_->GetVideoSize(&w, &h);
  const RECT r{0, 0, w, h};
  return SetSourceRect(&r);
}

HRESULT CPixelsinkWindow::SetSourceRect(const RECT* rect) {
  if (created_) presenter_->SetSourceRect(rect);
  return S_OK;
}

HRESULT CPixelsinkWindow::GetSourceRect(RECT* rect) {
  if (created_) presenter_->GetSourceRect(rect);
  return S_OK;
}

// --- Drawing helpers ---------------------------------------------------------------------

HRESULT CPixelsinkWindow::ClearWindow() {
  if (created_ && presenter_->IsReady()) {
    presenter_->Clear();
    presenter_->Present();
  }
  return S_OK;
}

HRESULT CPixelsinkWindow::RedrawLastFrame() {
  if (created_ && presenter_->IsReady()) {
    // No image is passed, so the presenter draws again the frame it still keeps from the last
    // DrawSample.
    presenter_->DrawFrame(nullptr);
    presenter_->Present();
  }
  return S_OK;
}

HRESULT CPixelsinkWindow::DrawSample(const QImage& frame) {
  if (created_ && presenter_->IsReady()) {
    presenter_->DrawFrame(&frame);
    presenter_->Present();
  }
  return S_OK;
}

// --- Video window calls ------------------------------------------------------------------

HRESULT CPixelsinkWindow::put_WindowStyle(long style) {
  style_ = style;
  return S_OK;
}

HRESULT CPixelsinkWindow::get_WindowStyle(long* style) {
  if (!style) return E_POINTER;
  *style = style_;
  return S_OK;
}

HRESULT CPixelsinkWindow::put_Visible(long visible) {
  // Any value other than OAFALSE shows the window.
  DoShowWindow(visible != OAFALSE);
  return S_OK;
}

HRESULT CPixelsinkWindow::get_Visible(long* visible) {
  if (!visible) return E_POINTER;
  *visible = widget_ && widget_->isVisible() ? OATRUE : OAFALSE;
  return S_OK;
}

HRESULT CPixelsinkWindow::put_Owner(QWidget* owner) {
  OnGui([owner](CPixelsinkVideoWidget* w) {
    // setParent hides the widget, so a widget that was not explicitly hidden is shown again
    // afterwards.
    const bool shown = !w->isHidden();
    w->SetOwner(owner);
    // An owned window lives inside its owner; without one it is a window of its own.
    w->setParent(owner, owner ? Qt::Widget : Qt::Window | Qt::FramelessWindowHint);
    if (shown) w->show();
  });
  return S_OK;
}

HRESULT CPixelsinkWindow::get_Owner(QWidget** owner) {
  if (!owner) return E_POINTER;
  *owner = widget_ ? widget_->Owner() : nullptr;
  return S_OK;
}

HRESULT CPixelsinkWindow::put_MessageDrain(QWidget* drain) {
  OnGui([drain](CPixelsinkVideoWidget* w) { w->SetMessageDrain(drain); });
  return S_OK;
}

HRESULT CPixelsinkWindow::get_MessageDrain(QWidget** drain) {
  if (!drain) return E_POINTER;
  *drain = widget_ ? widget_->MessageDrain() : nullptr;
  return S_OK;
}

HRESULT CPixelsinkWindow::SetWindowForeground(long focus) {
  DoSetWindowForeground(focus != OAFALSE);
  return S_OK;
}

HRESULT CPixelsinkWindow::SetWindowPosition(long left, long top, long width, long height) {
  // Placed again where it already is (the viewer does so for every new file and decoder), the
  // picture on screen stays until the next frame replaces it: cleared, it went black between
  // two recordings. A new place or size clears it.
  const RECT placement{static_cast<std::int32_t>(left), static_cast<std::int32_t>(top),
                       static_cast<std::int32_t>(left + width),
                       static_cast<std::int32_t>(top + height)};
  // The first placement always counts as moved. Placing (0,0,640,480) twice clears only once;
  // moving to (10,0,640,480) afterwards clears again.
  const bool moved = !targetPlaced_ || !(placement_ == placement);
  placement_ = placement;
  if (moved && created_ && presenter_->IsReady()) presenter_->Clear();
  // The target is relative to the widget, so only the size is used: a 640 by 480 placement gives
  // {0,0,640,480}.
  const RECT target{0, 0, static_cast<std::int32_t>(width), static_cast<std::int32_t>(height)};
  SetTargetRect(&target);
  targetPlaced_ = true;
  // The placement, target and targetPlaced_ are recorded before this check, so they hold even when
  // the input is not linked yet.
  if (!filter_->IsConnected()) return VFW_E_NOT_CONNECTED;
  if (width < 0 || height < 0) return E_INVALIDARG;
  OnGui([=](CPixelsinkVideoWidget* w) {
    w->setGeometry(static_cast<int>(left), static_cast<int>(top), static_cast<int>(width),
                   static_cast<int>(height));
  });
  return S_OK;
}

void CPixelsinkWindow::DoShowWindow(bool show) {
  OnGui([show](CPixelsinkVideoWidget* w) { w->setVisible(show); });
}

void CPixelsinkWindow::DoSetWindowForeground(bool) {
  OnGui([](CPixelsinkVideoWidget* w) { w->raise(); });
}

void CPixelsinkWindow::AutoShowWindow() {
  if (!autoShow_) return;
  OnGui([](CPixelsinkVideoWidget* w) {
    // A widget that is already visible keeps its stacking order; only a hidden one is shown and
    // raised.
    if (w->isVisible()) return;
    w->show();
    w->raise();
  });
}

}  // namespace korvelle
