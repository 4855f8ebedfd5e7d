// The pane's graph, its status word, the play controls, the audio switch and graph events.
#include "monopane/monopane_ctrl.h"

#include <QCoreApplication>
#include <chrono>

#include "common/ipixelsink_control.h"
#include "common/ireelfeed_control.h"
#include "monopane/decoder_page_site.h"
#include "monopane/gst_filter_graph.h"
#include "monopane/monopane_window.h"
#include "platform/component.h"
#include "platform/media_element.h"

// Resources are initialised at global scope.
static void InitMonopaneBitmaps() { Q_INIT_RESOURCE(monopane_bitmaps); }

namespace monopane {

using korvelle::ComPtr;

namespace {

// How long a stop may take before the pane gives up on it.
constexpr auto kStopBound = std::chrono::seconds(5);
constexpr long kVideoWindowStyle = WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;

int GraphPart(std::uint32_t status) { return static_cast<int>(status & 0xFFFF); }
int DisplayPart(std::uint32_t status) { return static_cast<int>(status >> 16); }

}  // namespace

MonopaneServices DefaultMonopaneServices() {
  MonopaneServices s;
  s.createGraph = [](IGraphBuilder** graph) {
    *graph = new CGstFilterGraph();
    return S_OK;
  };
  s.createInstance = [](REFCLSID clsid, REFIID iid, void** object) {
    return CoCreateInstance(clsid, iid, object);
  };
  return s;
}

CMonopaneCtrl::CMonopaneCtrl(MonopaneServices services)
    : services_(std::move(services)), eventTarget_(new QObject) {}

CMonopaneCtrl::~CMonopaneCtrl() {
  delete window_.data();  // its destruction releases the graph
  // This may run inside a notice delivered to the target: drop the others and delete it
  // once that delivery is over.
  QCoreApplication::removePostedEvents(eventTarget_);
  eventTarget_->deleteLater();
}

template <class I>
ComPtr<I> CMonopaneCtrl::Create(REFCLSID clsid) {
  ComPtr<I> p;
  if (FAILED(services_.createInstance(clsid, I::kIid, p.PutVoid()))) p.Reset();
  return p;
}

QWidget* CMonopaneCtrl::GetWidget(QWidget* parent) {
  if (window_) {
    if (parent && window_->parentWidget() != parent) window_->setParent(parent);
    return window_;
  }
  window_ = new CMonopaneWindow(this, parent);
  if (OnCreate() == -1) {
    delete window_.data();
    return nullptr;
  }
  return window_;
}

// Graph building and release.

HRESULT CMonopaneCtrl::BuildGraph() {
  HRESULT hr = services_.createGraph(graph_.Put());
  if (FAILED(hr)) return hr;
  if (!graph_) return E_FAIL;
  auto create = [&](REFCLSID clsid, ComPtr<IUnknown>* filter) {
    *filter = Create<IUnknown>(clsid);
    return *filter ? S_OK : E_FAIL;
  };
  if (FAILED(hr = create(CLSID_Reelfeed, &source_))) return hr;
  if (FAILED(hr = create(CLSID_DivxDecoder, &videoDecoder_))) return hr;
  if (FAILED(hr = create(CLSID_AdpcmDecoder, &audioDecoder_))) return hr;
  if (FAILED(hr = create(CLSID_Pixelsink, &videoRenderer_))) return hr;
  audioRenderer_ = Create<IUnknown>(CLSID_DSoundRender);
  audioSelect_ = audioRenderer_ ? 1 : 0;
  if (FAILED(hr = graph_->AddFilter(source_.Get(), "Stream Source"))) return hr;
  if (FAILED(hr = graph_->AddFilter(videoDecoder_.Get(), "Video Decoder"))) return hr;
  if (FAILED(hr = graph_->AddFilter(audioDecoder_.Get(), "Audio Decoder"))) return hr;
  if (FAILED(hr = graph_->AddFilter(videoRenderer_.Get(), "Video Renderer"))) return hr;
  if (audioRenderer_ && FAILED(hr = graph_->AddFilter(audioRenderer_.Get(), "Audio Renderer"))) {
    return hr;
  }
  decoderPage_ = Create<IPropertyPage>(CLSID_DivxDecoderPage);
  if (!decoderPage_) return E_FAIL;
  pageSite_ = ComPtr<IPropertyPageSite>::Adopt(new CDecoderPageSite);
  basicAudio_ = graph_.As<IBasicAudio>();
  mediaControl_ = graph_.As<IMediaControl>();
  mediaEvents_ = graph_.As<IMediaEventEx>();
  videoWindow_ = graph_.As<IVideoWindow>();
  if (!mediaControl_ || !mediaEvents_) return E_NOINTERFACE;
  return S_OK;
}

void CMonopaneCtrl::ReleaseGraph() {
  if (GraphPart(status_) != kNoFile) Disconnect();
  if (mediaEvents_) mediaEvents_->SetNotifyWindow(nullptr, nullptr);
  decoderPage_.Reset();
  pageSite_.Reset();
  source_.Reset();
  videoDecoder_.Reset();
  audioDecoder_.Reset();
  videoRenderer_.Reset();
  audioRenderer_.Reset();
  basicAudio_.Reset();
  mediaControl_.Reset();
  mediaEvents_.Reset();
  videoWindow_.Reset();
  graph_.Reset();
}

int CMonopaneCtrl::OnCreate() {
  if (FAILED(BuildGraph())) return -1;
  InitMonopaneBitmaps();
  idlePicture_ = QImage(":/monopane/202.png");
  noDataPicture_ = QImage(":/monopane/201.png");
  return 0;
}

void CMonopaneCtrl::OnDestroy() {
  ReleaseGraph();
  idlePicture_ = QImage();
  noDataPicture_ = QImage();
}

HRESULT CMonopaneCtrl::CreateVideoDecoder() {
  videoDecoder_ = Create<IUnknown>(CLSID_DivxDecoder);
  if (!videoDecoder_) return E_FAIL;
  const HRESULT added = graph_->AddFilter(videoDecoder_.Get(), "Video Decoder");
  decoderPage_ = Create<IPropertyPage>(CLSID_DivxDecoderPage);
  if (!decoderPage_) return E_FAIL;
  pageSite_ = ComPtr<IPropertyPageSite>::Adopt(new CDecoderPageSite);
  return added;
}

void CMonopaneCtrl::ReleaseVideoDecoder() {
  decoderPage_.Reset();
  pageSite_.Reset();
  videoDecoder_.Reset();
}

// Pins and wiring.

HRESULT CMonopaneCtrl::FindFreePin(IUnknown* filter, PIN_DIRECTION direction,
                                   const char* pinId, IPin** pin) {
  *pin = nullptr;
  if (!graph_ || !filter) return E_POINTER;
  auto isFree = [&](IPin* p) {
    PIN_DIRECTION d;
    ComPtr<IPin> peer;
    return SUCCEEDED(p->QueryDirection(&d)) && d == direction &&
           p->ConnectedTo(peer.Put()) == VFW_E_NOT_CONNECTED;
  };
  if (pinId) {
    ComPtr<IPin> p;
    const HRESULT hr = graph_->FindPin(filter, pinId, p.Put());
    if (FAILED(hr)) return hr;
    if (!isFree(p.Get())) return E_FAIL;
    *pin = p.Detach();
    return S_OK;
  }
  std::vector<ComPtr<IPin>> pins;
  const HRESULT hr = graph_->EnumPins(filter, &pins);
  if (FAILED(hr)) return hr;
  for (auto& p : pins) {
    if (isFree(p.Get())) {
      *pin = p.Detach();
      return S_OK;
    }
  }
  return E_FAIL;
}

HRESULT CMonopaneCtrl::ConnectPins() {
  auto link = [&](IUnknown* from, IUnknown* to) {
    ComPtr<IPin> out, in;
    HRESULT hr = FindFreePin(from, PINDIR_OUTPUT, nullptr, out.Put());
    if (SUCCEEDED(hr)) hr = FindFreePin(to, PINDIR_INPUT, nullptr, in.Put());
    if (SUCCEEDED(hr)) hr = graph_->Connect(out.Get(), in.Get());
    return hr;
  };
  HRESULT hr = link(source_.Get(), videoDecoder_.Get());
  if (SUCCEEDED(hr)) hr = link(videoDecoder_.Get(), videoRenderer_.Get());
  return hr;
}

void CMonopaneCtrl::ResetGraph() {
  if (!graph_) return;
  std::vector<ComPtr<IUnknown>> filters;
  graph_->EnumFilters(&filters);
  for (auto& f : filters) {
    graph_->RemoveFilter(f.Get());
    HRESULT hr;
    if (f.Get() == videoDecoder_.Get()) {
      ReleaseVideoDecoder();
      hr = CreateVideoDecoder();
    } else {
      hr = graph_->AddFilter(f.Get(), nullptr);
    }
    if (FAILED(hr)) break;
  }
}

OAFilterState CMonopaneCtrl::GraphState() {
  OAFilterState state = State_Stopped;
  if (mediaControl_) mediaControl_->GetState(0, &state);
  return state;
}

HRESULT CMonopaneCtrl::StopAndWait() {
  if (!mediaControl_) return E_UNEXPECTED;
  mediaControl_->Stop();
  const auto deadline = std::chrono::steady_clock::now() + kStopBound;
  OAFilterState state = State_Stopped;
  for (;;) {
    const HRESULT hr = mediaControl_->GetState(10, &state);
    if (hr == S_OK) break;
    if (FAILED(hr) || std::chrono::steady_clock::now() >= deadline) return E_UNEXPECTED;
  }
  return state == State_Stopped ? S_OK : E_UNEXPECTED;
}

void CMonopaneCtrl::PlaceVideoWindow() {
  if (videoWindow_) videoWindow_->SetWindowPosition(1, 1, displayWidth_ - 2, displayHeight_ - 2);
}

void CMonopaneCtrl::RequestRepaint() {
  if (window_) window_->update();
}

// Files.

HRESULT CMonopaneCtrl::Connect() {
  if (GraphPart(status_) != kNoFile) Disconnect();
  if (filePath_ == "null" || timeOffset_ == -1) {
    status_ = PaneStatus(kShowNoData, kNoFile);
    RequestRepaint();
    return S_OK;
  }
  if (audioSelect_ == 2 && graph_) {
    // A mode change on a No Data pane in a view cell wires the audio branch and runs the
    // graph with no file loaded; nothing has unwired it since. Left so, the word below would
    // say audio off over a wired branch that no later switch could wire again.
    ComPtr<IPin> in;
    if (FAILED(FindFreePin(audioDecoder_.Get(), PINDIR_INPUT, nullptr, in.Put()))) {
      StopAndWait();
      graph_->RemoveFilter(audioDecoder_.Get());
      graph_->AddFilter(audioDecoder_.Get(), "Audio Decoder");
    }
  }
  if (source_) {
    if (auto file = source_.As<IFileSourceFilter>()) file->Load(filePath_.c_str(), nullptr);
  }
  if (audioSelect_ == 2) audioSelect_ = 1;
  if (graph_) ConnectPins();
  PixelsinkCall([&](IPixelsinkControl* c) {
    c->SetOverlayChannel(channelIndex_);
    c->SetAudioState(audioSelect_);
  });
  if (videoWindow_) {
    videoWindow_->put_Owner(window_);
    videoWindow_->put_WindowStyle(kVideoWindowStyle);
    videoWindow_->put_MessageDrain(window_);
    videoWindow_->put_Visible(OATRUE);
    PlaceVideoWindow();
    videoWindow_->SetWindowForeground(OATRUE);
  }
  if (mediaEvents_) {
    mediaEvents_->SetNotifyWindow(eventTarget_, [this] { OnGraphEvent(); });
  }
  status_ = PaneStatus(kShowVideo, kStopped);
  ReelfeedCall([&](IReelfeedControl* c) {
    c->SetTimeOffset(timeOffset_);
    c->SetChannelIndex(channelIndex_);
    c->SetDvrType(dvrType_);
  });
  RequestRepaint();
  return S_OK;
}

HRESULT CMonopaneCtrl::Disconnect() {
  Unload();
  keptPicture_ = false;
  // The renderer keeps its last frame over a new connection: cleared while hidden, the next
  // file's window opens black, not on a picture of this one.
  PixelsinkCall([](IPixelsinkControl* c) { c->ClearDisplay(); });
  RequestRepaint();
  return S_OK;
}

void CMonopaneCtrl::Unload() {
  // The graph may run behind a word that says stopped (an audio switch or a size change
  // runs it): its own state decides.
  if (mediaControl_ && GraphState() != State_Stopped) mediaControl_->Stop();
  if (GraphPart(status_) != kNoFile && videoWindow_) videoWindow_->put_Visible(OAFALSE);
  ResetGraph();
  filePath_ = "null";
  timeOffset_ = -1;
  status_ = PaneStatus(kShowIdle, kNoFile);
}

HRESULT CMonopaneCtrl::SetFileData(const std::string& bstrFilePath, std::int32_t lTimeOffset) {
  if (GraphPart(status_) == kNoFile) {
    filePath_ = bstrFilePath;
    timeOffset_ = lTimeOffset;
    Connect();
  } else {
    const bool videoShown = DisplayPart(status_) == kShowVideo;  // before Stop's word
    Stop();
    if (bstrFilePath == "null") {
      timeOffset_ = lTimeOffset;
      if (videoWindow_) videoWindow_->put_Visible(OAFALSE);
      status_ = PaneStatus(kShowNoData, kStopped);
    } else if (bstrFilePath == filePath_ && DisplayPart(status_) != kShowNoData) {
      // After "null" (a gap) the same path loads again below: kept as it was, the pane
      // would go on saying No Data over the video.
      timeOffset_ = lTimeOffset;
      if (videoWindow_) videoWindow_->put_Visible(OATRUE);
      ReelfeedCall([&](IReelfeedControl* c) { c->SetTimeOffset(timeOffset_); });
    } else {
      // From one file to the next while video shows, its last frame stays until the next
      // file's first one (play goes on across them); after No Data the window opens black.
      if (videoShown) {
        // A picture kept already (this file showed none) keeps its time.
        std::int32_t shown = 0;
        if (PresentedInThisRun(&shown)) {
          keptTime_ = shown;
        } else if (!keptPicture_) {
          keptTime_ = 0;
        }
        Unload();
        keptPicture_ = true;
      } else {
        Disconnect();
      }
      filePath_ = bstrFilePath;
      timeOffset_ = lTimeOffset;
      Connect();
    }
  }
  RequestRepaint();
  return S_OK;
}

// Play controls: the graph call goes by the graph's own state, the word is written as the
// host expects it.

HRESULT CMonopaneCtrl::Play() {
  if (timeOffset_ == -1 || GraphPart(status_) == kNoFile) return S_OK;
  // The renderer first: its refresh stops drawing until the source's next frame, so made
  // after the run has started it could fall between the source's "show" and the first frame
  // reaching the renderer, and that frame (a step's only one) would never be drawn.
  // A run already going (a mode change's audio switch or a size-change rebuild started it)
  // has its frames on the way: no refresh then, for the same reason.
  const bool running = mediaControl_ && GraphState() == State_Running;
  if (audioSelect_ != 0) {
    PixelsinkCall([&](IPixelsinkControl* c) {
      c->SetAudioState(audioSelect_);
      if (!running) c->RefreshDisplay();
    });
  }
  if (mediaControl_ && !running) mediaControl_->Run();
  status_ = PaneStatus(kShowVideo, kRunning);
  return S_OK;
}

HRESULT CMonopaneCtrl::Pause() {
  if (timeOffset_ == -1 || GraphPart(status_) == kNoFile) return S_OK;
  if (mediaControl_ && GraphState() != State_Paused) mediaControl_->Pause();
  status_ = PaneStatus(kShowVideo, kPaused);
  if (audioSelect_ != 0) {
    PixelsinkCall([](IPixelsinkControl* c) {
      c->SetAudioState(1);
      c->RefreshDisplay();
    });
  }
  return S_OK;
}

HRESULT CMonopaneCtrl::Stop() {
  if (timeOffset_ == -1 || GraphPart(status_) == kNoFile) return S_OK;
  if (mediaControl_ && GraphState() != State_Stopped) mediaControl_->Stop();
  status_ = PaneStatus(kShowVideo, kStopped);
  if (audioSelect_ != 0) {
    PixelsinkCall([](IPixelsinkControl* c) {
      c->SetAudioState(1);
      c->RefreshDisplay();
    });
  }
  // The previous file's last frame stayed up for this one's first. A Stop leaves the picture
  // as it is (a Stop as play crosses into this file keeps that frame, the last one shown);
  // once this file has shown a frame of its own, the kept one is gone.
  if (keptPicture_ && PresentedInThisRun()) keptPicture_ = false;
  return S_OK;
}

bool CMonopaneCtrl::PresentedInThisRun(std::int32_t* seconds) {
  bool presented = false;
  PixelsinkCall([&](IPixelsinkControl* c) {
    std::int32_t shown = 0;
    presented = c->GetPresentedTime(&shown) == S_OK;
    if (presented && seconds) *seconds = shown;
  });
  return presented;
}

// Audio.

HRESULT CMonopaneCtrl::put_AudioSelect(int newVal) {
  if (audioSelect_ == 0 || audioSelect_ == newVal) return S_OK;
  return SwitchAudio(newVal);
}

HRESULT CMonopaneCtrl::SwitchAudio(int newVal) {
  const int old = audioSelect_;
  const bool ran = GraphState() == State_Running;
  audioSelect_ = newVal;
  ReelfeedCall([&](IReelfeedControl* c) { c->SetAudioSelect(newVal); });
  // A failed switch leaves no half-wired branch and no new value behind.
  auto unlinkAudioDecoder = [&] {
    graph_->RemoveFilter(audioDecoder_.Get());
    graph_->AddFilter(audioDecoder_.Get(), "Audio Decoder");
  };
  auto fail = [&](HRESULT hr, bool unlink) {
    if (unlink) unlinkAudioDecoder();
    audioSelect_ = old;
    ReelfeedCall([&](IReelfeedControl* c) { c->SetAudioSelect(old); });
    if (ran && mediaControl_) mediaControl_->Run();
    return hr;
  };
  if (!graph_) return fail(E_UNEXPECTED, false);
  if (newVal == 2) {
    ComPtr<IPin> sourceOut, decoderIn, decoderOut, rendererIn;
    HRESULT hr = FindFreePin(source_.Get(), PINDIR_OUTPUT, "2", sourceOut.Put());
    if (SUCCEEDED(hr)) hr = FindFreePin(audioDecoder_.Get(), PINDIR_INPUT, nullptr, decoderIn.Put());
    if (FAILED(hr)) return fail(hr, false);
    if (FAILED(StopAndWait())) return fail(E_UNEXPECTED, false);
    hr = graph_->Connect(sourceOut.Get(), decoderIn.Get());
    if (FAILED(hr)) return fail(hr, true);
    hr = FindFreePin(audioDecoder_.Get(), PINDIR_OUTPUT, nullptr, decoderOut.Put());
    if (SUCCEEDED(hr)) {
      hr = FindFreePin(audioRenderer_.Get(), PINDIR_INPUT, nullptr, rendererIn.Put());
    }
    if (SUCCEEDED(hr)) hr = graph_->Connect(decoderOut.Get(), rendererIn.Get());
    if (FAILED(hr)) return fail(hr, true);
  } else {
    if (FAILED(StopAndWait())) return fail(E_UNEXPECTED, false);
    unlinkAudioDecoder();
  }
  PixelsinkCall([&](IPixelsinkControl* c) { c->SetAudioState(audioSelect_); });
  if (viewIndex_ != -1 && mediaControl_) mediaControl_->Run();
  return S_OK;
}

HRESULT CMonopaneCtrl::SetPlaybackMode(int nMode) {
  if (timeOffset_ == -1) return S_OK;
  ReelfeedCall([&](IReelfeedControl* c) { c->SetPlaybackMode(nMode); });
  // A pane without a file shown has nothing to play: switching audio would run its graph.
  if (viewIndex_ != -1 && GraphPart(status_) != kNoFile && DisplayPart(status_) != kShowNoData)
    put_AudioSelect(nMode == 1 ? 2 : 1);
  return S_OK;
}

HRESULT CMonopaneCtrl::SetDisplaySize(int nDisplayWidth, int nDisplayHeight) {
  displayWidth_ = nDisplayWidth;
  displayHeight_ = nDisplayHeight;
  if (GraphPart(status_) != kNoFile) PlaceVideoWindow();
  return S_OK;
}

// Graph events.

void CMonopaneCtrl::OnGraphEvent() {
  // A sink may disconnect, destroy the window (releasing the graph) or release the pane
  // inside EndOfStream: hold the pane, and look for the event queue anew for every event.
  ComPtr<IMonopane> self(this);
  for (;;) {
    ComPtr<IMediaEventEx> events = mediaEvents_;
    if (!events) return;
    long code = 0;
    std::int64_t p1 = 0, p2 = 0;
    if (FAILED(events->GetEvent(&code, &p1, &p2, 0))) return;
    events->FreeEventParams(code, p1, p2);
    if (code == EC_COMPLETE) {
      Stop();
      // A run of this file that ended by itself without showing a frame leaves black, never
      // another file's picture (a file without a whole picture).
      if (keptPicture_) {
        keptPicture_ = false;
        PixelsinkCall([](IPixelsinkControl* c) { c->ClearDisplay(); });
      }
      events_.Fire([](_IMonopaneEvents* sink) { sink->EndOfStream(); });
    } else if (code == EC_VIDEO_SIZE_CHANGED) {
      // A failed rebuild leaves the rest of the queue for the next notice.
      if (!RebuildVideoBranch()) return;
    }
  }
}

bool CMonopaneCtrl::RebuildVideoBranch() {
  if (!graph_ || FAILED(StopAndWait())) return false;
  graph_->RemoveFilter(videoDecoder_.Get());
  ReleaseVideoDecoder();
  CreateVideoDecoder();
  if (!videoDecoder_ || !decoderPage_) return false;
  ComPtr<IPin> sourceOut, decoderIn, decoderOut;
  HRESULT hr = FindFreePin(source_.Get(), PINDIR_OUTPUT, "1", sourceOut.Put());
  if (SUCCEEDED(hr)) hr = FindFreePin(videoDecoder_.Get(), PINDIR_INPUT, nullptr, decoderIn.Put());
  if (SUCCEEDED(hr)) hr = graph_->Connect(sourceOut.Get(), decoderIn.Get());
  if (SUCCEEDED(hr)) hr = FindFreePin(videoDecoder_.Get(), PINDIR_OUTPUT, nullptr, decoderOut.Put());
  if (SUCCEEDED(hr)) hr = graph_->Render(decoderOut.Get());
  if (FAILED(hr)) return false;
  PlaceVideoWindow();
  if (viewIndex_ != -1) mediaControl_->Run();
  return true;
}

}  // namespace monopane
