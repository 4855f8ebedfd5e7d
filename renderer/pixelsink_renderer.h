#pragma once
// The renderer's filter logic behind the "pixelsink" element: media type test, connection
// completion when caps arrive, break of the connection when the input is unlinked, drawing
// of each due frame on the streaming thread, and the control calls.
#include <gst/gst.h>
#include <gst/video/gstvideosink.h>
#include <gst/video/video.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

#include "platform/hresult.h"

namespace korvelle {

class CFramePacer;
class CPixelsinkWindow;

class CPixelsinkRenderer {
 public:
  // Made with the element (on the GUI thread, so that the window can be made there).
  explicit CPixelsinkRenderer(GstElement* element);
  ~CPixelsinkRenderer();
  CPixelsinkRenderer(const CPixelsinkRenderer&) = delete;
  CPixelsinkRenderer& operator=(const CPixelsinkRenderer&) = delete;

  // S_OK for raw video in system memory as BGRx, BGR, RGB16 or RGB15; E_INVALIDARG for caps
  // that do not describe raw video frames; E_FAIL for raw video of another format.
  static HRESULT CheckMediaType(const GstCaps* caps);

  // Caps arrived on the streaming thread. The format is taken over; the connection completes
  // only with the first caps after a link or with caps of another size, so the caps that
  // open every run neither blacken the picture nor post a size event.
  HRESULT ReceiveCaps(const GstCaps* caps);
  HRESULT SetMediaType(const GstCaps* caps);
  HRESULT CompleteConnect();
  // The input was unlinked: forget the format and the frame presented last, hide the
  // window; VideoSize stays.
  HRESULT BreakConnect();
  // Leaving the stopped state.
  void Active();
  HRESULT OnReceiveFirstSample(GstBuffer* buffer);
  // True when `buffer` is the one drawn at preroll (and forgets it): no need to draw it again.
  bool TakePrerolled(GstBuffer* buffer);
  // S_OK when the frame was drawn; S_FALSE when nothing was (ShowFrames 0, no format).
  HRESULT DoRenderSample(GstBuffer* buffer);
  // A new stream (run) begins: nothing of it has been presented yet.
  void BeginStream();
  // The sample presented last in this stream (its time stamp) and the recording second it
  // was shown with; false when none.
  bool LastPresented(GstClockTime* pts, std::int32_t* seconds);

  // IPixelsinkControl.
  HRESULT SetOverlayChannel(int channel);
  HRESULT SetAudioState(int audioState);
  HRESULT ClearDisplay();
  HRESULT RefreshDisplay();
  // The recording second shown with the frame presented last in this run (of this
  // connection); S_FALSE when none.
  HRESULT GetPresentedTime(std::int32_t* seconds);

  CPixelsinkWindow& Window() { return *window_; }
  // When each frame is drawn (the element's timing rule); told of the window's paints.
  CFramePacer& Pacer() { return *pacer_; }
  bool IsConnected() const;
  void GetVideoSize(int* width, int* height) const;

 private:
  GstElement* element_;  // owns this object
  std::mutex lock_;      // the interface lock
  GstVideoInfo info_;
  bool hasInfo_ = false;
  bool connectionComplete_ = false;  // since the input was last linked
  std::atomic<int> videoWidth_{0};
  std::atomic<int> videoHeight_{0};
  std::shared_ptr<CFramePacer> pacer_;  // shared with the window's paint and exposure calls
  std::unique_ptr<CPixelsinkWindow> window_;
  std::mutex prerolledLock_;
  GstBuffer* prerolled_ = nullptr;  // a reference, so no other buffer can take its address
  std::mutex presentedLock_;
  GstClockTime presentedPts_ = GST_CLOCK_TIME_NONE;
  std::int32_t presentedSeconds_ = 0;
};

}  // namespace korvelle
