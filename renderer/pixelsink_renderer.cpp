#include "renderer/pixelsink_renderer.h"

#include <QImage>

#include "common/playback_time_block.h"
#include "platform/media_element.h"
#include "renderer/frame_pacer.h"
#include "renderer/pixelsink_window.h"
#include "renderer/surface_presenter.h"

namespace korvelle {
namespace {

QImage::Format ImageFormat(GstVideoFormat format) {
  switch (format) {
    case GST_VIDEO_FORMAT_BGRx: return QImage::Format_RGB32;
    case GST_VIDEO_FORMAT_BGR: return QImage::Format_BGR888;
    case GST_VIDEO_FORMAT_RGB16: return QImage::Format_RGB16;
    case GST_VIDEO_FORMAT_RGB15: return QImage::Format_RGB555;
    default: return QImage::Format_Invalid;
  }
}

void UnmapFrame(void* data) {
  auto* frame = static_cast<GstVideoFrame*>(data);
  gst_video_frame_unmap(frame);
  delete frame;
}

// Posts the user's abort from the window's close, if the element still exists.
struct ElementRef {
  explicit ElementRef(GstElement* e) { g_weak_ref_init(&ref, e); }
  ~ElementRef() { g_weak_ref_clear(&ref); }
  GWeakRef ref;
};

}  // namespace

CPixelsinkRenderer::CPixelsinkRenderer(GstElement* element) : element_(element) {
  gst_video_info_init(&info_);
  window_ = std::make_unique<CPixelsinkWindow>(this);
  CSurfacePresenter* presenter = window_->Created() ? &window_->Presenter() : nullptr;
  pacer_ = std::make_shared<CFramePacer>(
      [presenter] { return presenter && presenter->AwaitsPaint(); });
  if (presenter) {
    presenter->SetOnPainted([pacer = pacer_] { pacer->Painted(); });
    window_->SetOnExposed([pacer = pacer_](bool exposed) { pacer->SetExposed(exposed); });
  }
  auto ref = std::make_shared<ElementRef>(element);
  window_->SetOnClose([ref] {
    if (auto* e = static_cast<GstElement*>(g_weak_ref_get(&ref->ref))) {
      PostGraphEvent(e, EC_USERABORT, 0, 0);
      gst_object_unref(e);
    }
  });
}

CPixelsinkRenderer::~CPixelsinkRenderer() {
  if (prerolled_) gst_buffer_unref(prerolled_);
}

bool CPixelsinkRenderer::TakePrerolled(GstBuffer* buffer) {
  std::lock_guard lock(prerolledLock_);
  const bool same = prerolled_ == buffer;
  if (prerolled_) gst_buffer_unref(prerolled_);
  prerolled_ = nullptr;
  return same;
}

HRESULT CPixelsinkRenderer::CheckMediaType(const GstCaps* caps) {
  if (!caps || gst_caps_get_size(caps) != 1) return E_INVALIDARG;
  const GstStructure* s = gst_caps_get_structure(caps, 0);
  GstCapsFeatures* features = gst_caps_get_features(caps, 0);
  if (!gst_structure_has_name(s, "video/x-raw") ||
      (features && !gst_caps_features_is_equal(features, GST_CAPS_FEATURES_MEMORY_SYSTEM_MEMORY))) {
    return E_INVALIDARG;
  }
  GstVideoInfo info;
  gst_video_info_init(&info);
  if (!gst_video_info_from_caps(&info, caps)) return E_INVALIDARG;
  return ImageFormat(GST_VIDEO_INFO_FORMAT(&info)) != QImage::Format_Invalid ? S_OK : E_FAIL;
}

HRESULT CPixelsinkRenderer::ReceiveCaps(const GstCaps* caps) {
  GstVideoInfo info;
  gst_video_info_init(&info);
  if (!gst_video_info_from_caps(&info, caps)) return E_INVALIDARG;
  bool complete = false;
  {
    std::lock_guard lock(lock_);
    complete = !connectionComplete_ || !hasInfo_ ||
               GST_VIDEO_INFO_WIDTH(&info) != GST_VIDEO_INFO_WIDTH(&info_) ||
               GST_VIDEO_INFO_HEIGHT(&info) != GST_VIDEO_INFO_HEIGHT(&info_);
  }
  const HRESULT hr = SetMediaType(caps);
  if (FAILED(hr)) return hr;
  return complete ? CompleteConnect() : S_OK;
}

HRESULT CPixelsinkRenderer::SetMediaType(const GstCaps* caps) {
  std::lock_guard lock(lock_);
  GstVideoInfo info;
  gst_video_info_init(&info);
  if (!gst_video_info_from_caps(&info, caps)) return E_INVALIDARG;
  info_ = info;
  hasInfo_ = true;
  const RECT source{0, 0, GST_VIDEO_INFO_WIDTH(&info), GST_VIDEO_INFO_HEIGHT(&info)};
  window_->SetSourceRect(&source);
  return S_OK;
}

HRESULT CPixelsinkRenderer::CompleteConnect() {
  bool sizeChanged = false;
  int width = 0, height = 0;
  {
    std::lock_guard lock(lock_);
    CSurfacePresenter* presenter = window_->Created() ? &window_->Presenter() : nullptr;
    if (presenter && presenter->IsReady() && presenter->IsSurfaceLost()) presenter->Init(nullptr);
    // No clear here: a connection comes with every new file and every decoder rebuilt for a
    // new picture size, and the last frame stays on screen until the new connection's first
    // one replaces it. A window connected afresh is black already (its viewer clears it when
    // it unloads its file).
    if (!hasInfo_) return S_OK;
    connectionComplete_ = true;
    width = GST_VIDEO_INFO_WIDTH(&info_);
    height = GST_VIDEO_INFO_HEIGHT(&info_);
    if (width == videoWidth_ && height == videoHeight_) return S_OK;
    videoWidth_ = width;
    videoHeight_ = height;
    window_->SetDefaultSourceRect();
    // The connection completes while streaming, after the viewer placed the window: the
    // target it placed stays (where the connection came first, placing followed it).
    if (!window_->TargetPlaced()) window_->SetDefaultTargetRect();
    sizeChanged = true;
  }
  // The size event goes out after the lock: the bus may call a handler synchronously.
  if (sizeChanged) {
    PostGraphEvent(element_, EC_VIDEO_SIZE_CHANGED,
                   (width & 0xFFFF) | (static_cast<std::int64_t>(height & 0xFFFF) << 16), 0);
  }
  return S_OK;
}

HRESULT CPixelsinkRenderer::BreakConnect() {
  std::lock_guard lock(lock_);
  hasInfo_ = false;
  connectionComplete_ = false;
  gst_video_info_init(&info_);
  window_->DoShowWindow(false);
  // Nothing of the next connection has been presented yet, whatever its streams send.
  BeginStream();
  return S_OK;
}

void CPixelsinkRenderer::Active() { window_->AutoShowWindow(); }

HRESULT CPixelsinkRenderer::OnReceiveFirstSample(GstBuffer* buffer) {
  {
    std::lock_guard lock(lock_);
    if (window_->Created()) {
      CSurfacePresenter& presenter = window_->Presenter();
      if (presenter.IsReady() && presenter.IsSurfaceLost()) presenter.Init(nullptr);
    }
  }
  {
    std::lock_guard lock(prerolledLock_);
    if (prerolled_) gst_buffer_unref(prerolled_);
    prerolled_ = gst_buffer_ref(buffer);
  }
  return DoRenderSample(buffer);
}

HRESULT CPixelsinkRenderer::DoRenderSample(GstBuffer* buffer) {
  std::lock_guard lock(lock_);
  if (!hasInfo_) return S_FALSE;
  // The image keeps the buffer mapped for as long as the presenter keeps the frame (until
  // the next one), so the picture is never copied out of it.
  auto* frame = new GstVideoFrame;
  if (!gst_video_frame_map(frame, &info_, buffer, GST_MAP_READ)) {
    delete frame;
    return S_FALSE;
  }
  const QImage image(static_cast<const uchar*>(GST_VIDEO_FRAME_PLANE_DATA(frame, 0)),
                     GST_VIDEO_FRAME_WIDTH(frame), GST_VIDEO_FRAME_HEIGHT(frame),
                     GST_VIDEO_FRAME_PLANE_STRIDE(frame, 0),
                     ImageFormat(GST_VIDEO_FRAME_FORMAT(frame)), &UnmapFrame, frame);
  // The presenter draws only while ShowFrames is set, with the caption of CurrentTime.
  PlaybackTimeBlock* block = PlaybackTimeView();
  const bool shown = !block || ReadField(block->ShowFrames) != 0;
  const std::int32_t seconds = block ? ReadField(block->CurrentTime) : 0;
  window_->DrawSample(image);
  if (shown && GST_BUFFER_PTS_IS_VALID(buffer)) {
    std::lock_guard presented(presentedLock_);
    presentedPts_ = GST_BUFFER_PTS(buffer);
    presentedSeconds_ = seconds;
  }
  return shown ? S_OK : S_FALSE;
}

void CPixelsinkRenderer::BeginStream() {
  std::lock_guard presented(presentedLock_);
  presentedPts_ = GST_CLOCK_TIME_NONE;
}

bool CPixelsinkRenderer::LastPresented(GstClockTime* pts, std::int32_t* seconds) {
  std::lock_guard presented(presentedLock_);
  if (!GST_CLOCK_TIME_IS_VALID(presentedPts_)) return false;
  *pts = presentedPts_;
  *seconds = presentedSeconds_;
  return true;
}

HRESULT CPixelsinkRenderer::GetPresentedTime(std::int32_t* seconds) {
  if (!seconds) return E_POINTER;
  GstClockTime pts = GST_CLOCK_TIME_NONE;
  if (LastPresented(&pts, seconds)) return S_OK;
  *seconds = 0;
  return S_FALSE;
}

HRESULT CPixelsinkRenderer::SetOverlayChannel(int channel) {
  if (window_->Created()) window_->Presenter().SetChannel(channel);
  return S_OK;
}

HRESULT CPixelsinkRenderer::SetAudioState(int audioState) {
  if (window_->Created()) window_->Presenter().SetSpeakerState(audioState);
  return S_OK;
}

HRESULT CPixelsinkRenderer::ClearDisplay() { return window_->ClearWindow(); }

HRESULT CPixelsinkRenderer::RefreshDisplay() {
  window_->RedrawLastFrame();
  if (PlaybackTimeBlock* block = PlaybackTimeView()) WriteField(block->ShowFrames, 0);
  return S_OK;
}

bool CPixelsinkRenderer::IsConnected() const {
  GstPad* pad = GST_BASE_SINK_PAD(element_);
  return pad && gst_pad_is_linked(pad);
}

void CPixelsinkRenderer::GetVideoSize(int* width, int* height) const {
  *width = videoWidth_;
  *height = videoHeight_;
}

}  // namespace korvelle
