/*
 * Stands in for the pane's filter graph and filters in tests. FakeWorld::MakePane gives the
 * control services that create a FakeGraph and, by class ID, FakeFilters, all writing lines into
 * one shared CallLog. Each filter owns its FakePins, and pins link through raw peer pointers that
 * Connect, Render, RemoveFilter and filter destruction set or clear on both ends. Tests script the
 * graph through its public fields and the renderer's presented time, drive the control, then
 * compare the log.
 */
#pragma once
// A recording fake of the filter graph and of the pane's filters: every call lands in one log
// as a line ("Run", "Connect source.1 vdec1.in", "source.SetTimeOffset 100"), pins keep their
// connections, and the graph's state, GetState answers and connection failures are scripted.
#include <algorithm>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/ipixelsink_control.h"
#include "common/ireelfeed_control.h"
#include "monopane/filter_graph.h"
#include "monopane/filters/divx_decoder.h"
#include "monopane/filters/divx_decoder_page.h"
#include "monopane/monopane_ctrl.h"
#include "platform/module.h"

namespace monopane::testing {

using korvelle::ComPtr;

struct CallLog {
  std::vector<std::string> lines;
  void Add(std::string line) { lines.push_back(std::move(line)); }
  // Lines are matched exactly, not by prefix.
  int Count(const std::string& line) const {
    return static_cast<int>(std::count(lines.begin(), lines.end(), line));
  }
  bool Has(const std::string& line) const { return Count(line) > 0; }
  // Lines starting with prefix, in order.
  std::vector<std::string> Starting(const std::string& prefix) const {
    std::vector<std::string> out;
    for (const auto& l : lines) {
      // rfind at position 0 checks for the prefix without searching the rest of the line.
      if (l.rfind(prefix, 0) == 0) out.push_back(l);
    }
    return out;
  }
  void Clear() { lines.clear(); }
};

class FakeFilter;

// peer_ is a raw, unowned link that its callers keep set on both ends. ConnectedTo adds a
// reference to the pin it hands out.
class FakePin final : public korvelle::ComObject<IPin> {
 public:
  FakePin(FakeFilter* filter, std::string id, PIN_DIRECTION dir)
      : filter_(filter), id_(std::move(id)), dir_(dir) {}
  HRESULT ConnectedTo(IPin** pin) override {
    *pin = nullptr;
    if (!peer_) return VFW_E_NOT_CONNECTED;
    peer_->AddRef();
    *pin = peer_;
    return S_OK;
  }
  HRESULT QueryDirection(PIN_DIRECTION* d) override {
    *d = dir_;
    return S_OK;
  }
  HRESULT QueryId(std::string* id) override {
    *id = id_;
    return S_OK;
  }
  std::string Name() const;
  FakePin* peer_ = nullptr;
  FakeFilter* filter_;
  std::string id_;
  PIN_DIRECTION dir_;
};

// One fake serves every role; it answers only its role's interfaces.
class FakeFilter final
    : public korvelle::ComObject<IReelfeedControl, IFileSourceFilter, IPixelsinkControl,
                                 IDivxDecoderSettings> {
 public:
  // Pins follow the role. "source" has outputs "1" and "2", "vdec" and "adec" have "in" and "out",
  // and every other role has a single input "in".
  FakeFilter(CallLog* log, std::string name, std::string role) : log_(log), name_(std::move(name)), role_(std::move(role)) {
    auto add = [&](const char* id, PIN_DIRECTION d) {
      pins_.push_back(ComPtr<FakePin>::Adopt(new FakePin(this, id, d)));
    };
    if (role_ == "source") {
      add("1", PINDIR_OUTPUT);
      add("2", PINDIR_OUTPUT);
    } else if (role_ == "vdec" || role_ == "adec") {
      add("in", PINDIR_INPUT);
      add("out", PINDIR_OUTPUT);
    } else {
      add("in", PINDIR_INPUT);
    }
  }
  // The far end of each link is cleared so that no surviving pin still points at this filter's
  // pins.
  ~FakeFilter() override {
    for (auto& p : pins_) {
      if (p->peer_) p->peer_->peer_ = nullptr;
    }
  }

  // Interfaces are gated by role, so the control finds each one only on the filter meant to have
  // it. For example, a "vdec" asked for IPixelsinkControl answers E_NOINTERFACE.
  HRESULT QueryInterface(REFIID iid, void** object) override {
    const bool allowed = iid == IID_IUnknown ||
                         ((iid == IID_IReelfeedControl || iid == IID_IFileSourceFilter) && role_ == "source") ||
                         (iid == IID_IPixelsinkControl && role_ == "vren") ||
                         (iid == IID_IDivxDecoderSettings && role_ == "vdec");
    if (!allowed) {
      *object = nullptr;
      return E_NOINTERFACE;
    }
    return ComObject::QueryInterface(iid, object);
  }

  // Reelfeed.
  HRESULT SetTimeOffset(std::int32_t t) override { return Log("SetTimeOffset", t); }
  HRESULT SetPlaybackMode(int m) override { return Log("SetPlaybackMode", m); }
  HRESULT GetAudioSelect(int* a) override {
    *a = audioSelect_;
    return S_OK;
  }
  HRESULT SetAudioSelect(int a) override {
    audioSelect_ = a;
    return Log("SetAudioSelect", a);
  }
  HRESULT SetVaultkeeperObject(IUnknown*) override { return Log("SetVaultkeeperObject"); }
  HRESULT SetDvrType(std::int32_t t) override { return Log("SetDvrType", t); }
  HRESULT SetChannelIndex(int c) override { return Log("SetChannelIndex", c); }
  HRESULT Load(const char* name, const AM_MEDIA_TYPE*) override {
    log_->Add(name_ + ".Load " + name);
    return S_OK;
  }
  // Reports no current file.
  HRESULT GetCurFile(char** name, AM_MEDIA_TYPE*) override {
    *name = nullptr;
    return S_OK;
  }
  // Pixelsink.
  HRESULT SetOverlayChannel(int c) override { return Log("SetOverlayChannel", c); }
  HRESULT SetAudioState(int a) override { return Log("SetAudioState", a); }
  HRESULT ClearDisplay() override { return Log("ClearDisplay"); }
  HRESULT RefreshDisplay() override { return Log("RefreshDisplay"); }
  // Answers S_FALSE with 0 while presented is empty, which is the case where GetShownTime falls
  // back to a kept picture.
  HRESULT GetPresentedTime(std::int32_t* seconds) override {
    *seconds = presented.value_or(0);
    return presented ? S_OK : S_FALSE;
  }
  // What GetPresentedTime answers: the second of the frame the run presented last, or none.
  std::optional<std::int32_t> presented;
  // Video decoder.
  HRESULT GetSettings(DivxSettings* s) override {
    *s = settings_;
    return S_OK;
  }
  HRESULT SetSettings(const DivxSettings& s) override {
    settings_ = s;
    // Logs the three settings in the order brightness, contrast, saturation.
    log_->Add(name_ + ".SetSettings " + std::to_string(s.brightness) + " " +
              std::to_string(s.contrast) + " " + std::to_string(s.saturation));
    return S_OK;
  }

  // Looks a pin up by id, returning null for an unknown id.
  FakePin* Pin(const std::string& id) {
    for (auto& p : pins_) {
      if (p->id_ == id) return p.Get();
    }
    return nullptr;
  }
  // Breaks both ends of every link, so a removed filter leaves no peer behind, as in a real graph.
  void Unlink() {
    for (auto& p : pins_) {
      if (p->peer_) p->peer_->peer_ = nullptr;
      p->peer_ = nullptr;
    }
  }

  CallLog* log_;
  std::string name_;
  std::string role_;
  std::vector<ComPtr<FakePin>> pins_;
  DivxSettings settings_;
  // Holds what SetAudioSelect last stored; tests read it to check that a failed switch was undone.
  int audioSelect_ = 0;

 private:
  HRESULT Log(const char* call) {
    log_->Add(name_ + "." + call);
    return S_OK;
  }
  HRESULT Log(const char* call, long v) {
    log_->Add(name_ + "." + call + " " + std::to_string(v));
    return S_OK;
  }
};

// Defined after FakeFilter because it reads the filter's name_.
inline std::string FakePin::Name() const { return filter_->name_ + "." + id_; }

class FakeGraph final : public korvelle::ComObject<IGraphBuilder, IMediaControl, IMediaEventEx,
                                                     IBasicAudio, IVideoWindow> {
 public:
  explicit FakeGraph(CallLog* log) : log_(log) {}

  // Callers dereference the result, so every filter handed to this graph must be a FakeFilter.
  static FakeFilter* AsFake(IUnknown* f) { return dynamic_cast<FakeFilter*>(f); }

  HRESULT AddFilter(IUnknown* filter, const char* name) override {
    // A null name is logged as "-", giving lines such as "AddFilter - source".
    log_->Add(std::string("AddFilter ") + (name ? name : "-") + " " + AsFake(filter)->name_);
    filters_.push_back(ComPtr<IUnknown>(filter));
    return S_OK;
  }
  HRESULT RemoveFilter(IUnknown* filter) override {
    log_->Add("RemoveFilter " + AsFake(filter)->name_);
    AsFake(filter)->Unlink();
    // Removes the entry by pointer identity.
    std::erase_if(filters_, [&](const ComPtr<IUnknown>& f) { return f.Get() == filter; });
    return S_OK;
  }
  HRESULT EnumFilters(std::vector<ComPtr<IUnknown>>* filters) override {
    *filters = filters_;
    return S_OK;
  }
  HRESULT FindPin(IUnknown* filter, const std::string& id, IPin** pin) override {
    FakePin* p = AsFake(filter)->Pin(id);
    // An unknown id gives VFW_E_NOT_FOUND; a found pin is returned with a reference added.
    if (!p) return VFW_E_NOT_FOUND;
    p->AddRef();
    *pin = p;
    return S_OK;
  }
  HRESULT EnumPins(IUnknown* filter, std::vector<ComPtr<IPin>>* pins) override {
    pins->clear();
    for (auto& p : AsFake(filter)->pins_) pins->push_back(ComPtr<IPin>(p.Get()));
    return S_OK;
  }
  HRESULT Connect(IPin* out, IPin* in) override {
    auto* o = static_cast<FakePin*>(out);
    auto* i = static_cast<FakePin*>(in);
    // The attempt is logged before failConnect is checked, so a scripted failure still appears in
    // the log and leaves both pins unlinked.
    const std::string line = "Connect " + o->Name() + " " + i->Name();
    log_->Add(line);
    if (std::find(failConnect.begin(), failConnect.end(), line) != failConnect.end()) {
      return VFW_E_CANNOT_CONNECT;
    }
    o->peer_ = i;
    i->peer_ = o;
    return S_OK;
  }
  // Links the output to the first free input of a "vren" filter, in filters_ order. After a
  // decoder swap, RemoveFilter has freed the renderer's "in", giving "Render vdec2.out vren.in".
  HRESULT Render(IPin* out) override {
    auto* o = static_cast<FakePin*>(out);
    for (auto& f : filters_) {
      for (auto& p : AsFake(f.Get())->pins_) {
        if (p->dir_ == PINDIR_INPUT && !p->peer_ && AsFake(f.Get())->role_ == "vren") {
          log_->Add("Render " + o->Name() + " " + p->Name());
          o->peer_ = p.Get();
          p->peer_ = o;
          return S_OK;
        }
      }
    }
    log_->Add("Render " + o->Name() + " failed");
    return VFW_E_CANNOT_RENDER;
  }

  // Run and Pause reach their state at once. Stop reaches stopReaches, so a test can keep the
  // graph from stopping.
  HRESULT Run() override { return Set("Run", State_Running); }
  HRESULT Pause() override { return Set("Pause", State_Paused); }
  HRESULT Stop() override { return Set("Stop", stopReaches); }
  // Reports the scripted state with a scripted result, such as VFW_S_STATE_INTERMEDIATE or E_FAIL.
  HRESULT GetState(long, OAFilterState* s) override {
    *s = state;
    return getStateResult;
  }

  // Events come out in queue order with the second parameter set to 0, and E_ABORT is returned
  // once the queue is empty.
  HRESULT GetEvent(long* code, std::int64_t* p1, std::int64_t* p2, long) override {
    if (events.empty()) return E_ABORT;
    *code = events.front().first;
    *p1 = events.front().second;
    *p2 = 0;
    events.pop_front();
    return S_OK;
  }
  HRESULT FreeEventParams(long, std::int64_t, std::int64_t) override { return S_OK; }
  // The callback is not kept; tests call OnGraphEvent themselves.
  HRESULT SetNotifyWindow(QObject* window, std::function<void()>) override {
    log_->Add(window ? "SetNotifyWindow" : "SetNotifyWindow null");
    return S_OK;
  }

  HRESULT put_Volume(long v) override {
    volume = v;
    log_->Add("put_Volume " + std::to_string(v));
    return S_OK;
  }
  HRESULT get_Volume(long* v) override {
    *v = volume;
    return S_OK;
  }

  HRESULT put_WindowStyle(long s) override { return LogV("put_WindowStyle", s); }
  // The window getters answer E_NOTIMPL; only the setters are logged.
  HRESULT get_WindowStyle(long*) override { return E_NOTIMPL; }
  HRESULT put_Visible(long v) override { return LogV("put_Visible", v); }
  HRESULT get_Visible(long*) override { return E_NOTIMPL; }
  // Only whether an owner was given is logged.
  HRESULT put_Owner(QWidget* o) override {
    log_->Add(o ? "put_Owner" : "put_Owner null");
    return S_OK;
  }
  HRESULT get_Owner(QWidget**) override { return E_NOTIMPL; }
  HRESULT put_MessageDrain(QWidget*) override {
    log_->Add("put_MessageDrain");
    return S_OK;
  }
  HRESULT get_MessageDrain(QWidget**) override { return E_NOTIMPL; }
  HRESULT SetWindowForeground(long f) override { return LogV("SetWindowForeground", f); }
  HRESULT SetWindowPosition(long l, long t, long w, long h) override {
    log_->Add("SetWindowPosition " + std::to_string(l) + " " + std::to_string(t) + " " +
              std::to_string(w) + " " + std::to_string(h));
    return S_OK;
  }

  // Scripting.
  OAFilterState state = State_Stopped;
  OAFilterState stopReaches = State_Stopped;  // what Stop leaves
  HRESULT getStateResult = S_OK;
  // Exact log lines whose Connect fails, for example "Connect adec.out aren.in".
  std::vector<std::string> failConnect;
  // Each entry is an event code and its first parameter.
  std::deque<std::pair<long, std::int64_t>> events;
  long volume = 0;
  std::vector<ComPtr<IUnknown>> filters_;

 private:
  HRESULT Set(const char* call, OAFilterState s) {
    log_->Add(call);
    state = s;
    return S_OK;
  }
  HRESULT LogV(const char* call, long v) {
    log_->Add(std::string(call) + " " + std::to_string(v));
    return S_OK;
  }
  CallLog* log_;
};

// A pane over the fakes; the real decoder page is used, on a fake decoder.
struct FakeWorld {
  CallLog log;
  FakeGraph* graph = nullptr;  // owned by the pane
  std::map<std::string, FakeFilter*> latest;  // role -> newest filter of that role
  // Counts the filters made per role; video decoders are named from this count as vdec1, vdec2 and
  // so on.
  std::map<std::string, int> made;
  // When false, creating the audio renderer fails with VFW_E_NO_AUDIO_HARDWARE.
  bool audioRendererAvailable = true;

  ComPtr<CMonopaneCtrl> MakePane() {
    MonopaneServices s;
    // graph stays a raw pointer; the reference handed out through g belongs to the pane.
    s.createGraph = [this](IGraphBuilder** g) {
      graph = new FakeGraph(&log);
      *g = graph;
      return S_OK;
    };
    s.createInstance = [this](REFCLSID clsid, REFIID iid, void** object) -> HRESULT {
      if (clsid == CLSID_DivxDecoderPage) {
        // The decoder page is the real one, editing the fake decoder's settings.
        return korvelle::CreateComObject<CDivxDecoderPage>(iid, object);
      }
      std::string role;
      if (clsid == CLSID_Reelfeed) role = "source";
      if (clsid == CLSID_DivxDecoder) role = "vdec";
      if (clsid == CLSID_AdpcmDecoder) role = "adec";
      if (clsid == CLSID_Pixelsink) role = "vren";
      if (clsid == CLSID_DSoundRender) {
        if (!audioRendererAvailable) return VFW_E_NO_AUDIO_HARDWARE;
        role = "aren";
      }
      // An unknown class ID gives REGDB_E_CLASSNOTREG.
      if (role.empty()) return REGDB_E_CLASSNOTREG;
      const int n = ++made[role];
      // Only video decoders get numbered names; the other roles use the role as the name, so their
      // log lines stay the same across rebuilds.
      auto* f = new FakeFilter(&log, role == "vdec" ? "vdec" + std::to_string(n) : role, role);
      latest[role] = f;
      const HRESULT hr = f->QueryInterface(iid, object);
      // The creation reference is released after QueryInterface, so the reference QueryInterface
      // added for the caller is the one that keeps the filter alive.
      f->Release();
      return hr;
    };
    // Adopt takes over the reference that comes with the new control.
    return ComPtr<CMonopaneCtrl>::Adopt(new CMonopaneCtrl(std::move(s)));
  }
};

}  // namespace monopane::testing
