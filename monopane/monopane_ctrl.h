#pragma once
// CMonopaneCtrl: the single-channel viewer. It owns one filter graph (the stream source, the
// video decoder, the audio decoder, the video renderer and, where one can be made, the audio
// renderer), built when its widget is made and released when the widget goes. The status
// word says what is drawn (high half) and the graph state (low half) as the host sees it.
//
// Graph events reach the pane as one queued call per event on the GUI thread (OnGraphEvent).
#include <QImage>
#include <QObject>
#include <QPointer>
#include <functional>
#include <string>

#include "common/imonopane.h"
#include "common/ipixelsink_control.h"
#include "common/ireelfeed_control.h"
#include "monopane/filter_graph.h"
#include "monopane/monopane_window.h"
#include "monopane/property_page.h"
#include "platform/connection_point.h"
#include "platform/widget_control.h"

class QPainter;
class QPoint;
class QRect;

namespace monopane {

// Display modes (high half of the status word).
inline constexpr int kShowIdle = 0;
inline constexpr int kShowNoData = 1;
inline constexpr int kShowVideo = 2;
// Graph states (low half).
inline constexpr int kNoFile = 0;
inline constexpr int kStopped = 1;
inline constexpr int kPaused = 2;
inline constexpr int kRunning = 3;

constexpr std::uint32_t PaneStatus(int display, int graph) {
  return static_cast<std::uint32_t>(display) * 65536u + static_cast<std::uint32_t>(graph);
}

// How the pane makes its graph and its filters; tests put recording fakes here.
struct MonopaneServices {
  std::function<HRESULT(IGraphBuilder**)> createGraph;
  std::function<HRESULT(REFCLSID, REFIID, void**)> createInstance;
};
MonopaneServices DefaultMonopaneServices();

// The picture-setting and volume scales.
int PicturePosition(int value);      // 0..10 (clamped) -> -128..127
int PictureValue(int position);      // -128..127 -> 0..10
long VolumeFromLevel(int level);     // 0..10 -> hundredths of a decibel
int LevelFromVolume(long volume);    // the inverse, clamped to 0..10

class CMonopaneCtrl final : public korvelle::ComObject<IMonopane, IWidgetControl> {
 public:
  explicit CMonopaneCtrl(MonopaneServices services = DefaultMonopaneServices());

  // IMonopane.
  HRESULT get_ChannelIndex(int* pVal) override;
  HRESULT put_ChannelIndex(int newVal) override;
  HRESULT get_ViewIndex(int* pVal) override;
  HRESULT put_ViewIndex(int newVal) override;
  HRESULT get_ViewSelect(int* pVal) override;
  HRESULT put_ViewSelect(int newVal) override;
  HRESULT get_AudioSelect(int* pVal) override;
  HRESULT put_AudioSelect(int newVal) override;
  HRESULT get_DisplayWidth(int* pVal) override;
  HRESULT put_DisplayWidth(int newVal) override;
  HRESULT get_DisplayHeight(int* pVal) override;
  HRESULT put_DisplayHeight(int newVal) override;
  HRESULT get_FilePath(std::string* pVal) override;
  HRESULT get_TimeOffset(std::int32_t* pVal) override;
  HRESULT SetVaultkeeperObject(IUnknown* pUnk) override;
  HRESULT SetFileData(const std::string& bstrFilePath, std::int32_t lTimeOffset) override;
  HRESULT SetPlaybackMode(int nMode) override;
  HRESULT Connect() override;
  HRESULT Disconnect() override;
  HRESULT Play() override;
  HRESULT Pause() override;
  HRESULT Stop() override;
  HRESULT SetDisplaySize(int nDisplayWidth, int nDisplayHeight) override;
  HRESULT GetVideoProperty(int nProperty, int* pVal) override;
  HRESULT SetVideoProperty(int nProperty, int newVal) override;
  HRESULT GetAudioProperty(int nProperty, int* pVal) override;
  HRESULT SetAudioProperty(int nProperty, int newVal) override;
  HRESULT put_DvrType(std::int32_t newVal) override;
  HRESULT Advise(_IMonopaneEvents* sink, std::uint32_t* cookie) override;
  HRESULT Unadvise(std::uint32_t cookie) override;
  HRESULT GetShownTime(std::int32_t* pVal) override;

  // IWidgetControl: the pane's window, made (with its graph) on the first call; null when the
  // graph cannot be built.
  QWidget* GetWidget(QWidget* parent) override;

  // The window's messages.
  int OnCreate();
  void OnDestroy();
  void OnGraphEvent();
  void OnDraw(QPainter& painter, const QRect& bounds);
  void OnLButtonDown(const QPoint& point);
  void OnLButtonDblClk(const QPoint& point);

  std::uint32_t Status() const { return status_; }
  CMonopaneWindow* Window() const { return window_; }
  IGraphBuilder* Graph() const { return graph_.Get(); }

 private:
  ~CMonopaneCtrl() override;

  template <class I>
  korvelle::ComPtr<I> Create(REFCLSID clsid);
  HRESULT BuildGraph();
  void ReleaseGraph();
  HRESULT CreateVideoDecoder();
  void ReleaseVideoDecoder();
  HRESULT FindFreePin(IUnknown* filter, PIN_DIRECTION direction, const char* pinId, IPin** pin);
  HRESULT ConnectPins();
  void ResetGraph();
  // Disconnect without clearing the renderer's picture (the window is hidden, then shown
  // again by the next Connect).
  void Unload();
  HRESULT StopAndWait();
  OAFilterState GraphState();
  HRESULT SwitchAudio(int newVal);
  bool RebuildVideoBranch();
  // Whether the renderer presented a frame in the run that ended last (or goes on).
  bool PresentedInThisRun(std::int32_t* seconds = nullptr);
  void PlaceVideoWindow();
  void RequestRepaint();
  HRESULT ActivateDecoderPage(const std::function<bool(QWidget* dialog)>& rule);
  void DrawFrame(QPainter& painter);
  bool InSpeakerBox(const QPoint& point) const;
  template <class Fn>
  void ReelfeedCall(Fn&& fn);
  template <class Fn>
  void PixelsinkCall(Fn&& fn);

  MonopaneServices services_;
  std::int32_t dvrType_ = 0;
  int channelIndex_ = -1;
  int viewIndex_ = -1;
  korvelle::ComPtr<IGraphBuilder> graph_;
  korvelle::ComPtr<IBasicAudio> basicAudio_;
  korvelle::ComPtr<IMediaControl> mediaControl_;
  korvelle::ComPtr<IMediaEventEx> mediaEvents_;
  korvelle::ComPtr<IVideoWindow> videoWindow_;
  korvelle::ComPtr<IUnknown> source_;
  korvelle::ComPtr<IUnknown> videoDecoder_;
  korvelle::ComPtr<IUnknown> audioDecoder_;
  korvelle::ComPtr<IUnknown> videoRenderer_;
  korvelle::ComPtr<IUnknown> audioRenderer_;
  korvelle::ComPtr<IPropertyPage> decoderPage_;
  korvelle::ComPtr<IPropertyPageSite> pageSite_;
  std::uint32_t status_ = PaneStatus(kShowIdle, kNoFile);
  // The picture on screen is the previous file's, kept for this one's first frame: no run of
  // this file has shown a frame yet.
  bool keptPicture_ = false;
  // The kept picture's recording time: it is the frame on screen (0: unknown).
  std::int32_t keptTime_ = 0;
  int viewSelect_ = 0;
  std::string filePath_ = "null";  // whole, never cut
  std::int32_t timeOffset_ = -1;
  int displayWidth_ = 0;
  int displayHeight_ = 0;
  int audioSelect_ = 0;
  QImage idlePicture_;
  QImage noDataPicture_;

  korvelle::ConnectionPoint<_IMonopaneEvents> events_;
  QPointer<CMonopaneWindow> window_;
  // Receives the graph's notices. Not the window: a sink may destroy the window from inside
  // an event, while the notice that runs the handler is still being delivered.
  QObject* eventTarget_;
};

template <class Fn>
void CMonopaneCtrl::ReelfeedCall(Fn&& fn) {
  if (!source_) return;
  if (auto control = source_.As<IReelfeedControl>()) fn(control.Get());
}

template <class Fn>
void CMonopaneCtrl::PixelsinkCall(Fn&& fn) {
  if (!videoRenderer_) return;
  if (auto control = videoRenderer_.As<IPixelsinkControl>()) fn(control.Get());
}

}  // namespace monopane
