#pragma once
// The component object of CLSID_Pixelsink: owns one "pixelsink" element and answers
// IPixelsinkControl and the video window calls for it.
#include "common/ipixelsink_control.h"
#include "common/ivideo_window.h"
#include "platform/media_element.h"

namespace korvelle {

class CPixelsinkRenderer;

class CPixelsinkFilter final : public MediaElementObject<IPixelsinkControl, IVideoWindow> {
 public:
  // Fails when the element or its window cannot be made (no GUI on this thread).
  HRESULT FinalConstruct() override;

  HRESULT SetOverlayChannel(int nChannel) override;
  HRESULT SetAudioState(int nAudioState) override;
  HRESULT ClearDisplay() override;
  HRESULT RefreshDisplay() override;
  HRESULT GetPresentedTime(std::int32_t* seconds) override;

  HRESULT put_WindowStyle(long windowStyle) override;
  HRESULT get_WindowStyle(long* windowStyle) override;
  HRESULT put_Visible(long visible) override;
  HRESULT get_Visible(long* visible) override;
  HRESULT put_Owner(QWidget* owner) override;
  HRESULT get_Owner(QWidget** owner) override;
  HRESULT put_MessageDrain(QWidget* drain) override;
  HRESULT get_MessageDrain(QWidget** drain) override;
  HRESULT SetWindowForeground(long focus) override;
  HRESULT SetWindowPosition(long left, long top, long width, long height) override;

 private:
  CPixelsinkRenderer* renderer_ = nullptr;  // lives as long as the element this object owns
};

}  // namespace korvelle
