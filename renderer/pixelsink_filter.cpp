/*
 * Wraps one "pixelsink" element as a component object. FinalConstruct makes the element,
 * registering its factory on first use, and keeps a pointer to the renderer behind it. Every
 * control call and video window call then forwards to that renderer or to its window. None of them
 * checks renderer_, so they rely on FinalConstruct having returned S_OK.
 */
#include "renderer/pixelsink_filter.h"

#include "renderer/pixelsink_element.h"
#include "renderer/pixelsink_renderer.h"
#include "renderer/pixelsink_window.h"

namespace korvelle {

HRESULT CPixelsinkFilter::FinalConstruct() {
  const HRESULT hr = MakeElement("pixelsink", &RegisterPixelsink);
  if (FAILED(hr)) return hr;
  // The element owns the renderer, so this pointer stays valid for as long as this object keeps
  // its element.
  renderer_ = PixelsinkRendererOf(GetElement());
  // The window is made only on the GUI thread of a QApplication, so an object built on any other
  // thread fails here with E_FAIL even though its element exists.
  if (!renderer_ || !renderer_->Window().Created()) return E_FAIL;
  return S_OK;
}

HRESULT CPixelsinkFilter::SetOverlayChannel(int nChannel) {
  return renderer_->SetOverlayChannel(nChannel);
}
HRESULT CPixelsinkFilter::SetAudioState(int nAudioState) {
  return renderer_->SetAudioState(nAudioState);
}
HRESULT CPixelsinkFilter::ClearDisplay() { return renderer_->ClearDisplay(); }
HRESULT CPixelsinkFilter::RefreshDisplay() { return renderer_->RefreshDisplay(); }
HRESULT CPixelsinkFilter::GetPresentedTime(std::int32_t* seconds) {
  return renderer_->GetPresentedTime(seconds);
}

HRESULT CPixelsinkFilter::put_WindowStyle(long windowStyle) {
  return renderer_->Window().put_WindowStyle(windowStyle);
}
HRESULT CPixelsinkFilter::get_WindowStyle(long* windowStyle) {
  return renderer_->Window().get_WindowStyle(windowStyle);
}
HRESULT CPixelsinkFilter::put_Visible(long visible) {
  return renderer_->Window().put_Visible(visible);
}
HRESULT CPixelsinkFilter::get_Visible(long* visible) {
  return renderer_->Window().get_Visible(visible);
}
HRESULT CPixelsinkFilter::put_Owner(QWidget* owner) { return renderer_->Window().put_Owner(owner); }
HRESULT CPixelsinkFilter::get_Owner(QWidget** owner) {
  return renderer_->Window().get_Owner(owner);
}
HRESULT CPixelsinkFilter::put_MessageDrain(QWidget* drain) {
  return renderer_->Window().put_MessageDrain(drain);
}
HRESULT CPixelsinkFilter::get_MessageDrain(QWidget** drain) {
  return renderer_->Window().get_MessageDrain(drain);
}
HRESULT CPixelsinkFilter::SetWindowForeground(long focus) {
  return renderer_->Window().SetWindowForeground(focus);
}
HRESULT CPixelsinkFilter::SetWindowPosition(long left, long top, long width, long height) {
  return renderer_->Window().SetWindowPosition(left, top, width, height);
}

}  // namespace korvelle
