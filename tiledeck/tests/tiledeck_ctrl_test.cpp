// The control: members' answers, failures of the hosted viewer as results, the events fired
// to the container, and start-up with the export object found in a class registry.
#include <gtest/gtest.h>
#include <dlfcn.h>
#include <stdlib.h>

#include "platform/component.h"
#include "platform/testing/test_environment.h"
#include "tiledeck/tests/fake_stillcast.h"
#include "tiledeck/tests/recording_pane.h"
#include "tiledeck/tiledeck_ctrl.h"

namespace korvelle::tiledeck::testing {
namespace {

// Records each event as its name followed by the event, appended to a vector it does not own, so a
// test can read the order in which several sinks heard the events.
class Container final : public _ITiledeckEvents {
 public:
  // heard must outlive this sink, and each sink given the same vector adds its lines to it.
  explicit Container(std::string name, std::vector<std::string>* heard)
      : name_(std::move(name)), heard_(heard) {}
  void Reload() override { heard_->push_back(name_ + " Reload"); }
  void EndOfStream() override { heard_->push_back(name_ + " EndOfStream"); }
  // The argument is written in decimal, so AudioSelect(2) on a sink named "first" adds "first
  // AudioSelect 2".
  void AudioSelect(int a) override { heard_->push_back(name_ + " AudioSelect " + std::to_string(a)); }

 private:
  std::string name_;
  std::vector<std::string>* heard_;
};

// A control over a recording viewer (or none), its window made as a container would.
struct Control {
  // Builds the control with services whose viewer factory fails with REGDB_E_CLASSNOTREG when
  // withPane is false, and whose export-object factory always fails. GetWidget makes the window
  // and so asks for the viewer. pane is set only if that happened, and its log is then cleared so
  // each test starts with an empty log.
  explicit Control(bool withPane = true) {
    TiledeckServices s;
    // The lambda captures this, so pane is filled in on the Control that built the control.
    s.createPane = [this, withPane](IMonopane** p) {
      if (!withPane) return REGDB_E_CLASSNOTREG;
      // Adopt keeps the object's first reference for the test, and the AddRef below gives the
      // caller its own reference through the out-parameter.
      pane = ComPtr<RecordingPane>::Adopt(new RecordingPane);
      *p = pane.Get();
      pane->AddRef();
      return S_OK;
    };
    s.createStillcast = [](IStillcast**) { return REGDB_E_CLASSNOTREG; };
    ctrl = ComPtr<CTiledeckCtrl>::Adopt(new CTiledeckCtrl(s));
    EXPECT_NE(ctrl->GetWidget(nullptr), nullptr);
    if (pane) pane->Clear();
  }
  ComPtr<RecordingPane> pane;
  ComPtr<CTiledeckCtrl> ctrl;
};

// Makes one record: channel, path and time, each followed by the byte '\x1e'. For example
// FileData(0, "/m/a.dvr", 100) gives "0", "/m/a.dvr" and "100", each ended by that byte.
std::string FileData(int channel, const std::string& path, std::int32_t time) {
  return std::to_string(channel) + '\x1e' + path + '\x1e' + std::to_string(time) + '\x1e';
}

// Play, Pause and Stop answer S_FALSE and call nothing on the viewer until the control is loaded,
// and again after Disconnect.
TEST(TiledeckControl, PlayPauseStopBeforeAndAfterLoading) {
  Control c;
  EXPECT_EQ(c.ctrl->Play(), S_FALSE);
  EXPECT_EQ(c.ctrl->Pause(), S_FALSE);
  EXPECT_EQ(c.ctrl->Stop(), S_FALSE);
  EXPECT_TRUE(c.pane->log.empty());
  EXPECT_EQ(c.ctrl->put_FileData(FileData(0, "/m/a.dvr", -1)), S_OK);
  // With a time of -1 the control is loaded, yet Play still answers S_FALSE in view mode 1.
  EXPECT_EQ(c.ctrl->Play(), S_FALSE) << "view mode 1 without a recording";
  EXPECT_EQ(c.ctrl->put_FileData(FileData(0, "/m/a.dvr", 100)), S_OK);
  EXPECT_EQ(c.ctrl->Play(), S_OK);
  EXPECT_EQ(c.ctrl->Pause(), S_OK);
  EXPECT_EQ(c.ctrl->Stop(), S_OK);
  EXPECT_EQ(c.ctrl->Disconnect(), S_OK);
  EXPECT_EQ(c.ctrl->Stop(), S_FALSE);
}

// Each case makes the fake fail one viewer method with E_ACCESSDENIED, and the member must return
// that HRESULT unchanged. The key is the viewer's method: SetViewMode reaches SetDisplaySize, and
// VideoPropertyIncrement reaches GetVideoProperty first.
TEST(TiledeckControl, ViewerFailuresAreTheMembersResult) {
  struct Case {
    const char* failing;
    std::function<HRESULT(ITiledeck*)> call;
  } cases[] = {
      {"SetFileData", [](ITiledeck* t) { return t->put_FileData(FileData(0, "/m/a.dvr", 1)); }},
      {"Connect", [](ITiledeck* t) { return t->Connect(); }},
      {"SetVaultkeeperObject", [](ITiledeck* t) { return t->SetVaultkeeperObject(nullptr); }},
      {"SetDisplaySize", [](ITiledeck* t) { return t->SetViewMode(4); }},
      {"GetVideoProperty",
       [](ITiledeck* t) {
         int v = 0;
         return t->VideoPropertyIncrement(0, 1, &v);
       }},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.failing);
    // A fresh control for each case keeps one case's injected failure out of the next.
    Control c;
    c.pane->failures[k.failing] = E_ACCESSDENIED;
    EXPECT_EQ(k.call(c.ctrl.Get()), E_ACCESSDENIED);
  }
  {
    SCOPED_TRACE("a failing connect leaves the control unloaded");
    Control c;
    c.pane->failures["Connect"] = E_FAIL;
    EXPECT_EQ(c.ctrl->Connect(), E_FAIL);
    // The failed Connect left the control unloaded, so Stop answers S_FALSE.
    EXPECT_EQ(c.ctrl->Stop(), S_FALSE);
  }
  {
    SCOPED_TRACE("a failing play mode is not remembered");
    Control c;
    c.ctrl->put_FileData(FileData(0, "/m/a.dvr", 100));
    c.pane->failures["SetPlaybackMode"] = E_UNEXPECTED;
    EXPECT_EQ(c.ctrl->put_PlaybackMode(1), E_UNEXPECTED);
    // The failing SetPlaybackMode leaves the remembered mode at 0.
    EXPECT_EQ(c.ctrl->Panel().PlaybackModeValue(), 0);
  }
  {
    SCOPED_TRACE("a failing disconnect in a channel change keeps the old channel");
    Control c;
    c.ctrl->Connect();
    c.pane->failures["Disconnect"] = E_FAIL;
    // The disconnect fails before the new channel index is set, so the viewer stays on channel 0.
    EXPECT_EQ(c.ctrl->put_ChannelSelect(3), E_FAIL);
    EXPECT_EQ(c.pane->channelIndex, 0);
  }
}

// The viewer factory fails, so each member that needs a viewer answers E_POINTER.
TEST(TiledeckControl, WithoutAViewerEveryMemberThatNeedsItAnswersEPointer) {
  Control c(false);
  std::uint32_t group = 7;
  int v = 7;
  EXPECT_EQ(c.ctrl->put_FileData(FileData(0, "/m/a.dvr", 1)), E_POINTER);
  EXPECT_EQ(c.ctrl->Connect(), E_POINTER);
  EXPECT_EQ(c.ctrl->Disconnect(), E_POINTER);
  EXPECT_EQ(c.ctrl->SetVaultkeeperObject(nullptr), E_POINTER);
  EXPECT_EQ(c.ctrl->put_ChannelSelect(1), E_POINTER);
  EXPECT_EQ(c.ctrl->put_DvrType(1), E_POINTER);
  EXPECT_EQ(c.ctrl->SetViewMode(4), E_POINTER);
  EXPECT_EQ(c.ctrl->ShowNextChannels(), E_POINTER);
  EXPECT_EQ(c.ctrl->VideoPropertyIncrement(0, 1, &v), E_POINTER);
  EXPECT_EQ(c.ctrl->AudioPropertyIncrement(0, 1, &v), E_POINTER);
  EXPECT_EQ(c.ctrl->get_VisibleChannelGroup(&group), E_POINTER);
  EXPECT_EQ(c.ctrl->Save(), E_POINTER);
  // Nothing loaded: these never reach a viewer.
  EXPECT_EQ(c.ctrl->Play(), S_FALSE);
  EXPECT_EQ(c.ctrl->Stop(), S_FALSE);
  EXPECT_EQ(c.ctrl->put_PlaybackMode(1), S_OK);
}

// A null out-pointer is rejected before any viewer call, as the empty log shows, and Advise
// rejects a null sink.
TEST(TiledeckControl, NullOutPointersAnswerEPointer) {
  Control c;
  EXPECT_EQ(c.ctrl->get_VisibleChannelGroup(nullptr), E_POINTER);
  EXPECT_EQ(c.ctrl->VideoPropertyIncrement(0, 1, nullptr), E_POINTER);
  EXPECT_EQ(c.ctrl->AudioPropertyIncrement(0, 1, nullptr), E_POINTER);
  EXPECT_TRUE(c.pane->log.empty());
  std::uint32_t cookie = 0;
  EXPECT_EQ(c.ctrl->Advise(nullptr, &cookie), E_POINTER);
}

// Events go to every sink in the order the sinks were advised, and they arrive synchronously
// inside the call that caused them.
TEST(TiledeckControl, EventsReachEverySinkInOrderFromInsideTheCall) {
  Control c;
  std::vector<std::string> heard;
  Container first("first", &heard), second("second", &heard);
  std::uint32_t a = 0, b = 0;
  ASSERT_EQ(c.ctrl->Advise(&first, &a), S_OK);
  ASSERT_EQ(c.ctrl->Advise(&second, &b), S_OK);
  c.ctrl->put_FileData(FileData(0, "/m/a.dvr", 100));
  // In the fake, play mode 1 sets the audio selection to 2, which Play then announces.
  c.ctrl->put_PlaybackMode(1);  // the viewer switches audio on
  // Getter calls are logged too, and the log is cleared so that only Play's calls remain.
  c.pane->logGets = true;
  c.pane->Clear();
  ASSERT_EQ(c.ctrl->Play(), S_OK);
  EXPECT_EQ(heard, (std::vector<std::string>{"first AudioSelect 2", "second AudioSelect 2"}));
  heard.clear();
  c.pane->FireEndOfStream();
  EXPECT_EQ(heard, (std::vector<std::string>{"first EndOfStream", "second EndOfStream"}));
  heard.clear();
  // After both cookies are unadvised, an end of stream reaches no sink.
  c.ctrl->Unadvise(a);
  c.ctrl->Unadvise(b);
  c.pane->FireEndOfStream();
  EXPECT_TRUE(heard.empty());
}

// The container stops playback from inside the end-of-stream event, as the main program does.
TEST(TiledeckControl, ContainerMayCallBackFromInsideAnEvent) {
  // Stopper calls Stop from inside EndOfStream. The test checks that this call back into the
  // control succeeds and that Stop resets the play mode to 0.
  Control c;
  struct Stopper final : _ITiledeckEvents {
    ITiledeck* deck = nullptr;
    HRESULT stopped = E_FAIL;
    void Reload() override {}
    void EndOfStream() override { stopped = deck->Stop(); }
    void AudioSelect(int) override {}
  } stopper;
  stopper.deck = c.ctrl.Get();
  std::uint32_t cookie = 0;
  c.ctrl->Advise(&stopper, &cookie);
  c.ctrl->put_FileData(FileData(0, "/m/a.dvr", 100));
  // Any play mode of 1 or more relays end of stream, so mode 3 makes the event reach the sink.
  c.ctrl->put_PlaybackMode(3);
  c.pane->FireEndOfStream();
  EXPECT_EQ(stopper.stopped, S_OK);
  EXPECT_EQ(c.ctrl->Panel().PlaybackModeValue(), 0);
  c.ctrl->Unadvise(cookie);
}

// Start-up as the program runs it: the export object found by class id in the class registry
// (a test-private one holding only the fake), no single-channel viewer registered there.
TEST(TiledeckControl, StartUpCreatesTheRegisteredExportObjectAndTeardownReleasesIt) {
  // The class registry file sits in the temp folder, and the overwrite flag 1 replaces any value
  // the environment already had.
  const std::string classes = korvelle::testing::TempDir() + "/startup-classes.ini";
  setenv("KORVELLE_CLASSES", classes.c_str(), 1);
  ASSERT_EQ(RegisterComponentLibrary(FAKE_STILLCAST_PATH), S_OK);
  // RTLD_NOLOAD returns a handle only if the library is already loaded, which the test requires of
  // registration. The handle also adds a reference, which the dlclose below drops.
  void* module = dlopen(FAKE_STILLCAST_PATH, RTLD_NOW | RTLD_NOLOAD);
  ASSERT_NE(module, nullptr);
  // The fake's script entry returns shared state, and alive counts its live export objects.
  auto script = reinterpret_cast<FakeStillcastScriptFn>(dlsym(module, kFakeStillcastScriptEntry))();
  {
    // The default constructor finds its export object through the class registry named above.
    auto ctrl = ComPtr<CTiledeckCtrl>::Adopt(new CTiledeckCtrl());
    QWidget* w = ctrl->GetWidget(nullptr);
    ASSERT_NE(w, nullptr);
    // Making the widget created exactly one export object.
    EXPECT_EQ(script->alive, 1);
    EXPECT_NE(ctrl->Panel().Stillcast(), nullptr);
    EXPECT_EQ(ctrl->Connect(), E_POINTER) << "no viewer registered";
    const QImage shown = w->grab().toImage();
    // A control with no viewer shows black at (400, 300).
    EXPECT_EQ(shown.pixelColor(400, 300), QColor(Qt::black));
  }
  // Leaving the scope destroys the control, which must have released its export object.
  EXPECT_EQ(script->alive, 0);
  dlclose(module);
  unsetenv("KORVELLE_CLASSES");
}

}  // namespace
}  // namespace korvelle::tiledeck::testing
