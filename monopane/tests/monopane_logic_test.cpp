// The pane's logic against a recording fake of its graph and filters.
#include <gtest/gtest.h>

#include <QTest>
#include <QWidget>
#include <functional>
#include <optional>

#include "monopane/monopane_window.h"
#include "monopane/tests/fake_graph.h"

namespace monopane::testing {
namespace {

constexpr std::uint32_t S(int display, int graph) { return PaneStatus(display, graph); }

struct Sink : _IMonopaneEvents {
  std::vector<std::string> fired;
  std::function<void()> onEnd;
  void ViewSelect(int n) override { fired.push_back("ViewSelect " + std::to_string(n)); }
  void AudioSelect(int n) override { fired.push_back("AudioSelect " + std::to_string(n)); }
  void EndOfStream() override {
    fired.push_back("EndOfStream");
    if (onEnd) onEnd();
  }
};

// A double click as the window sees it: press, release, double click, release.
void DoubleClick(QWidget* w, QPoint p) {
  QTest::mouseClick(w, Qt::LeftButton, {}, p);
  QTest::mouseDClick(w, Qt::LeftButton, {}, p);
}

class PaneTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pane = world.MakePane();
    ASSERT_NE(pane->GetWidget(nullptr), nullptr);
    pane->Advise(&sink, &cookie);
    pane->SetDisplaySize(100, 80);
  }
  void TearDown() override {
    if (pane) pane->Unadvise(cookie);
  }
  // A loaded file, stopped, log cleared.
  void Load(const std::string& path = "/m/a.dvr", int time = 1000) {
    pane->SetFileData(path, time);
    world.log.Clear();
  }
  int Audio() {
    int a = -9;
    pane->get_AudioSelect(&a);
    return a;
  }

  FakeWorld world;
  ComPtr<CMonopaneCtrl> pane;
  Sink sink;
  std::uint32_t cookie = 0;
};

TEST_F(PaneTest, BuildsTheGraphInOrderWithAudioOff) {
  EXPECT_EQ(world.log.Starting("AddFilter"),
            (std::vector<std::string>{"AddFilter Stream Source source",
                                      "AddFilter Video Decoder vdec1",
                                      "AddFilter Audio Decoder adec",
                                      "AddFilter Video Renderer vren",
                                      "AddFilter Audio Renderer aren"}));
  EXPECT_EQ(Audio(), 1);
  EXPECT_EQ(pane->Status(), S(0, 0));
}

TEST(PaneBuild, WithoutAudioRendererAudioSelectStaysZeroAndPutsChangeNothing) {
  FakeWorld world;
  world.audioRendererAvailable = false;
  auto pane = world.MakePane();
  ASSERT_NE(pane->GetWidget(nullptr), nullptr);
  EXPECT_EQ(world.log.Count("AddFilter Audio Renderer aren"), 0);
  pane->put_ViewIndex(0);
  pane->SetFileData("/m/a.dvr", 5);
  world.log.Clear();
  EXPECT_EQ(pane->put_AudioSelect(2), S_OK);
  pane->SetPlaybackMode(1);
  int a = -1;
  pane->get_AudioSelect(&a);
  EXPECT_EQ(a, 0);
  EXPECT_EQ(world.log.lines, (std::vector<std::string>{"source.SetPlaybackMode 1"}));
}

TEST_F(PaneTest, ConnectWithoutFileShowsNoDataAndTouchesNothing) {
  for (auto [path, time] : {std::pair<std::string, int>{"null", 100}, {"/m/a.dvr", -1}}) {
    world.log.Clear();
    pane->SetFileData(path, time);
    EXPECT_EQ(pane->Status(), S(1, 0)) << path;
    EXPECT_TRUE(world.log.Starting("source.").empty()) << path;
    EXPECT_TRUE(world.log.Starting("put_").empty()) << path;
    pane->Disconnect();
  }
}

TEST_F(PaneTest, ConnectLoadsWiresPlacesAndHandsOverInOrder) {
  pane->put_ChannelIndex(3);
  pane->put_DvrType(2);
  world.log.Clear();
  pane->SetFileData("/m/a.dvr", 1234);
  EXPECT_EQ(pane->Status(), S(2, 1));
  const std::vector<std::string> expected = {
      "source.Load /m/a.dvr",
      "Connect source.1 vdec1.in",
      "Connect vdec1.out vren.in",
      "vren.SetOverlayChannel 3",
      "vren.SetAudioState 1",
      "put_Owner",
      "put_WindowStyle " + std::to_string(0x46000000),
      "put_MessageDrain",
      "put_Visible -1",
      "SetWindowPosition 1 1 98 78",
      "SetWindowForeground -1",
      "SetNotifyWindow",
      "source.SetTimeOffset 1234",
      "source.SetChannelIndex 3",
      "source.SetDvrType 2"};
  EXPECT_EQ(world.log.lines, expected);
}

TEST_F(PaneTest, LongPathsAreKeptWhole) {
  const std::string path = "/m/" + std::string(400, 'x') + ".dvr";
  pane->SetFileData(path, 10);
  std::string got;
  pane->get_FilePath(&got);
  EXPECT_EQ(got, path);
  EXPECT_TRUE(world.log.Has("source.Load " + path));
  world.log.Clear();
  pane->SetFileData(path, 11);  // the same path again: only the time goes on
  EXPECT_TRUE(world.log.Has("source.SetTimeOffset 11"));
  EXPECT_FALSE(world.log.Has("source.Load " + path));
}

TEST_F(PaneTest, SetFileDataWithAFileLoaded) {
  struct Case {
    std::string path;
    std::uint32_t status;
    std::vector<std::string> mustHave;
    std::vector<std::string> mustNotHave;
    std::string filePath;
  };
  const Case cases[] = {
      {"null", S(1, 1), {"put_Visible 0"}, {"source.Load /m/a.dvr", "RemoveFilter source"}, "/m/a.dvr"},
      {"/m/a.dvr", S(2, 1), {"put_Visible -1", "source.SetTimeOffset 2000"},
       {"source.Load /m/a.dvr", "RemoveFilter source"}, "/m/a.dvr"},
      {"/m/b.dvr", S(2, 1), {"RemoveFilter source", "source.Load /m/b.dvr"}, {}, "/m/b.dvr"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    Load();
    pane->Play();
    world.log.Clear();
    pane->SetFileData(c.path, 2000);
    EXPECT_EQ(world.log.lines.front(), "Stop");
    EXPECT_EQ(pane->Status(), c.status);
    for (const auto& l : c.mustHave) EXPECT_TRUE(world.log.Has(l)) << l;
    for (const auto& l : c.mustNotHave) EXPECT_FALSE(world.log.Has(l)) << l;
    std::string path;
    pane->get_FilePath(&path);
    EXPECT_EQ(path, c.filePath);
    pane->Disconnect();
  }
}

// The renderer keeps its picture over a new connection: the pane clears it whenever it unloads
// its file, but for the next file while video shows, whose first frame replaces the last one.
TEST_F(PaneTest, UnloadingClearsThePictureButForTheNextFileWhileVideoShows) {
  struct Case {
    const char* what;
    std::function<void()> act;
    bool clears;
  };
  const Case cases[] = {
      {"another file while video shows", [&] { pane->SetFileData("/m/b.dvr", 2000); }, false},
      {"another file after No Data",
       [&] {
         pane->SetFileData("null", 1500);
         pane->SetFileData("/m/b.dvr", 2000);
       },
       true},
      {"a new connection of the same file", [&] { pane->Connect(); }, true},
      {"Disconnect", [&] { pane->Disconnect(); }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Load();
    pane->Play();
    world.log.Clear();
    c.act();
    EXPECT_EQ(world.log.Has("vren.ClearDisplay"), c.clears);
    EXPECT_TRUE(world.log.Has("put_Visible 0"));  // hidden while it changes
    pane->Disconnect();
  }
}

// The previous file's frame, kept for the next file's first one, goes when a run of the next
// file ends by itself (its completion) having presented no frame of its own (a file without a
// whole picture): never another file's picture left up. A Stop leaves the picture as it is
// (stopped as play crosses into the next file, the frame shown last stays), and a run that
// presented a frame keeps its own picture.
TEST_F(PaneTest, AKeptPictureGoesWhenARunOfTheNextFileEndsWithoutAFrame) {
  const struct {
    const char* what;
    bool stopFirst;  // a Stop (the user's) before the run that ends by itself
    std::optional<std::int32_t> presented;
    bool clears;
  } cases[] = {{"nothing presented", false, std::nullopt, true},
               {"a frame presented", false, 2001, false},
               {"stopped before a frame, then nothing presented", true, std::nullopt, true},
               {"stopped before a frame, then a frame presented", true, 2001, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Load();
    pane->Play();
    pane->SetFileData("/m/b.dvr", 2000);
    pane->Play();
    if (c.stopFirst) {
      world.log.Clear();
      pane->Stop();
      EXPECT_FALSE(world.log.Has("vren.ClearDisplay")) << "at the Stop";
      pane->Play();
    }
    world.latest.at("vren")->presented = c.presented;
    world.log.Clear();
    world.graph->events.push_back({EC_COMPLETE, 1});
    pane->OnGraphEvent();
    EXPECT_EQ(world.log.Has("vren.ClearDisplay"), c.clears);
    // Once only: a later run of the same file that ends without a frame leaves the picture.
    world.latest.at("vren")->presented.reset();
    world.log.Clear();
    pane->Play();
    world.graph->events.push_back({EC_COMPLETE, 1});
    pane->OnGraphEvent();
    EXPECT_FALSE(world.log.Has("vren.ClearDisplay"));
    pane->Disconnect();
  }
}

TEST_F(PaneTest, NullThenTheOldPathTakesTheSamePathBranch) {
  Load();
  pane->SetFileData("null", 5);
  world.log.Clear();
  pane->SetFileData("/m/a.dvr", 6);
  EXPECT_FALSE(world.log.Has("source.Load /m/a.dvr"));
  EXPECT_TRUE(world.log.Has("source.SetTimeOffset 6"));
  // The word stays as Stop left it.
  EXPECT_EQ(pane->Status(), S(2, 1));
}

// A gap: "null" without a time, then the file again. The pane loads it again and says video.
TEST_F(PaneTest, NullWithoutATimeThenTheOldPathLoadsItAgain) {
  Load();
  pane->SetFileData("null", -1);
  ASSERT_EQ(pane->Status(), S(1, 1));
  world.log.Clear();
  pane->SetFileData("/m/a.dvr", 6);
  EXPECT_TRUE(world.log.Has("source.Load /m/a.dvr"));
  EXPECT_TRUE(world.log.Has("source.SetTimeOffset 6"));
  EXPECT_EQ(pane->Status(), S(2, 1));
}

TEST_F(PaneTest, PlayPauseStopGoByTheGraphsOwnState) {
  struct Case {
    const char* member;
    OAFilterState graphState;
    const char* call;  // expected graph call, or "" for none
    std::uint32_t status;
    int audioState;
  };
  const Case cases[] = {
      {"Play", State_Stopped, "Run", S(2, 3), 1},    {"Play", State_Paused, "Run", S(2, 3), 1},
      {"Play", State_Running, "", S(2, 3), 1},       {"Pause", State_Stopped, "Pause", S(2, 2), 1},
      {"Pause", State_Running, "Pause", S(2, 2), 1}, {"Pause", State_Paused, "", S(2, 2), 1},
      {"Stop", State_Running, "Stop", S(2, 1), 1},   {"Stop", State_Paused, "Stop", S(2, 1), 1},
      {"Stop", State_Stopped, "", S(2, 1), 1},
  };
  Load();
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.member) + " from " + std::to_string(c.graphState));
    world.graph->state = c.graphState;
    world.log.Clear();
    const std::string m = c.member;
    m == "Play" ? pane->Play() : m == "Pause" ? pane->Pause() : pane->Stop();
    // Play refreshes the renderer before the run starts, and not over a run already going
    // (its frame may be on the way); Pause and Stop after the graph call.
    std::vector<std::string> expected;
    if (*c.call && m != "Play") expected.push_back(c.call);
    expected.push_back("vren.SetAudioState " + std::to_string(c.audioState));
    if (m != "Play" || c.graphState != State_Running) expected.push_back("vren.RefreshDisplay");
    if (*c.call && m == "Play") expected.push_back(c.call);
    EXPECT_EQ(world.log.lines, expected);
    EXPECT_EQ(pane->Status(), c.status);
  }
}

TEST_F(PaneTest, PlayControlsDoNothingWithoutTimeOrFile) {
  world.log.Clear();
  pane->Play();
  pane->Pause();
  pane->Stop();
  EXPECT_TRUE(world.log.lines.empty());
  pane->SetFileData("null", 10);  // No Data, nothing loaded
  world.log.Clear();
  pane->Play();
  EXPECT_TRUE(world.log.lines.empty());
  EXPECT_EQ(pane->Status(), S(1, 0));
}

TEST_F(PaneTest, StopAfterAnAudioSwitchStopsTheRunningGraph) {
  // The switch runs the graph while the word still says stopped.
  pane->put_ViewIndex(0);
  Load();
  pane->SetPlaybackMode(1);
  EXPECT_EQ(world.graph->state, State_Running);
  EXPECT_EQ(pane->Status(), S(2, 1));
  world.log.Clear();
  pane->Stop();
  EXPECT_TRUE(world.log.Has("Stop"));
  EXPECT_EQ(world.graph->state, State_Stopped);
  // And Disconnect stops it as well.
  pane->SetPlaybackMode(2);
  pane->SetPlaybackMode(1);
  world.log.Clear();
  pane->Disconnect();
  EXPECT_EQ(world.log.lines.front(), "Stop");
}

TEST_F(PaneTest, AudioSelectPut) {
  pane->put_ViewIndex(0);
  Load();
  // Same value: nobody is called.
  EXPECT_EQ(pane->put_AudioSelect(1), S_OK);
  EXPECT_TRUE(world.log.lines.empty());
  // On: stop, wire both links, tell the renderer, run.
  EXPECT_EQ(pane->put_AudioSelect(2), S_OK);
  EXPECT_EQ(world.log.lines,
            (std::vector<std::string>{"source.SetAudioSelect 2", "Stop", "Connect source.2 adec.in",
                                      "Connect adec.out aren.in", "vren.SetAudioState 2", "Run"}));
  EXPECT_EQ(Audio(), 2);
  EXPECT_EQ(pane->Status(), S(2, 1));
  // Off: stop, take the decoder out and back (breaking both links), run.
  world.log.Clear();
  EXPECT_EQ(pane->put_AudioSelect(1), S_OK);
  EXPECT_EQ(world.log.lines,
            (std::vector<std::string>{"source.SetAudioSelect 1", "Stop", "RemoveFilter adec",
                                      "AddFilter Audio Decoder adec", "vren.SetAudioState 1",
                                      "Run"}));
  EXPECT_EQ(world.latest["adec"]->Pin("in")->peer_, nullptr);
  // A value other than 1 and 2 takes the off path and is stored; 0 then behaves as no renderer.
  EXPECT_EQ(pane->put_AudioSelect(0), S_OK);
  EXPECT_EQ(Audio(), 0);
  world.log.Clear();
  EXPECT_EQ(pane->put_AudioSelect(2), S_OK);
  EXPECT_TRUE(world.log.lines.empty());
}

TEST_F(PaneTest, AudioSwitchOutsideAViewCellLeavesTheGraphStopped) {
  Load();
  pane->put_AudioSelect(2);
  EXPECT_FALSE(world.log.Has("Run"));
  EXPECT_EQ(world.graph->state, State_Stopped);
}

TEST_F(PaneTest, AFailedAudioSwitchUndoesItself) {
  pane->put_ViewIndex(0);
  Load();
  pane->Play();
  world.graph->failConnect = {"Connect adec.out aren.in"};
  world.log.Clear();
  EXPECT_EQ(pane->put_AudioSelect(2), VFW_E_CANNOT_CONNECT);
  EXPECT_EQ(Audio(), 1);
  EXPECT_EQ(world.latest["source"]->audioSelect_, 1);
  // The first link is undone, and the graph that ran runs again.
  EXPECT_EQ(world.latest["source"]->Pin("2")->peer_, nullptr);
  EXPECT_EQ(world.latest["adec"]->Pin("in")->peer_, nullptr);
  EXPECT_EQ(world.log.lines.back(), "Run");
  EXPECT_EQ(world.graph->state, State_Running);
}

TEST_F(PaneTest, AGraphThatDoesNotStopGivesUnexpectedAndKeepsTheOldValue) {
  pane->put_ViewIndex(0);
  Load();
  struct Case {
    HRESULT getState;
    OAFilterState reaches;
  };
  // GetState that never settles (bounded wait), that fails, or a state that is not stopped.
  for (Case c : {Case{VFW_S_STATE_INTERMEDIATE, State_Stopped}, Case{E_FAIL, State_Stopped},
                 Case{S_OK, State_Paused}}) {
    world.graph->getStateResult = c.getState;
    world.graph->stopReaches = c.reaches;
    EXPECT_EQ(pane->put_AudioSelect(2), E_UNEXPECTED);
    EXPECT_EQ(Audio(), 1);
    EXPECT_EQ(world.latest["source"]->audioSelect_, 1);
    EXPECT_EQ(world.latest["source"]->Pin("2")->peer_, nullptr);
  }
}

TEST_F(PaneTest, SetPlaybackModeInAndOutOfAViewCell) {
  Load();
  pane->SetPlaybackMode(1);  // ViewIndex -1: only the mode
  EXPECT_EQ(world.log.lines, (std::vector<std::string>{"source.SetPlaybackMode 1"}));
  pane->put_ViewIndex(2);
  world.log.Clear();
  pane->SetPlaybackMode(1);
  EXPECT_EQ(world.log.lines.front(), "source.SetPlaybackMode 1");
  EXPECT_EQ(Audio(), 2);
  EXPECT_EQ(world.graph->state, State_Running);
  EXPECT_EQ(pane->Status(), S(2, 1));  // until the host's Play
  pane->Play();
  EXPECT_EQ(pane->Status(), S(2, 3));
  pane->SetPlaybackMode(3);
  EXPECT_EQ(Audio(), 1);
  // Without a time nothing reaches the source.
  pane->Disconnect();
  world.log.Clear();
  pane->SetPlaybackMode(1);
  EXPECT_TRUE(world.log.lines.empty());
}

TEST_F(PaneTest, ConnectTurnsAudioBackOff) {
  pane->put_ViewIndex(0);
  Load();
  pane->put_AudioSelect(2);
  pane->SetFileData("/m/b.dvr", 5);
  EXPECT_EQ(Audio(), 1);
  EXPECT_TRUE(world.log.Has("vren.SetAudioState 1"));
}

TEST_F(PaneTest, APlayModeOnANoDataPaneRunsNothing) {
  // In a view cell, play mode 1 on a No Data pane (a time, no file): nothing to play, so the
  // audio branch stays off and the graph is not run; the file that follows switches as usual.
  pane->put_ViewIndex(0);
  pane->SetFileData("null", 5);
  world.log.Clear();
  pane->SetPlaybackMode(1);
  EXPECT_EQ(Audio(), 1);
  EXPECT_FALSE(world.log.Has("Run"));
  EXPECT_EQ(world.graph->state, State_Stopped);
  pane->SetFileData("/m/a.dvr", 6);
  EXPECT_EQ(pane->Status(), S(2, 1));
  EXPECT_EQ(pane->put_AudioSelect(2), S_OK);
  EXPECT_EQ(world.latest["source"]->Pin("2")->peer_, world.latest["adec"]->Pin("in"));
}

TEST_F(PaneTest, DisconnectOnAnEmptyPaneStillUnwiresAndMakesANewDecoder) {
  pane->Disconnect();
  EXPECT_EQ(world.log.Starting("RemoveFilter").size(), 5u);
  EXPECT_TRUE(world.log.Has("AddFilter Video Decoder vdec2"));
  EXPECT_TRUE(world.log.Has("AddFilter - source"));
  EXPECT_FALSE(world.log.Has("Stop"));
  EXPECT_FALSE(world.log.Has("put_Visible 0"));
  EXPECT_EQ(pane->Status(), S(0, 0));
  std::int32_t t = 0;
  pane->get_TimeOffset(&t);
  EXPECT_EQ(t, -1);
}

TEST_F(PaneTest, SizeChangeRebuildsTheVideoBranch) {
  for (int view : {-1, 1}) {
    SCOPED_TRACE(view);
    pane->put_ViewIndex(view);
    Load();
    pane->Play();
    world.log.Clear();
    world.graph->events.push_back({EC_VIDEO_SIZE_CHANGED, 720 | (576 << 16)});
    pane->OnGraphEvent();
    const std::string dec = "vdec" + std::to_string(world.made["vdec"]);
    std::vector<std::string> expected = {"Stop",
                                         "RemoveFilter vdec" + std::to_string(world.made["vdec"] - 1),
                                         "AddFilter Video Decoder " + dec,
                                         "Connect source.1 " + dec + ".in",
                                         "Render " + dec + ".out vren.in",
                                         "SetWindowPosition 1 1 98 78"};
    if (view != -1) expected.push_back("Run");
    EXPECT_EQ(world.log.lines, expected);
    EXPECT_EQ(pane->Status(), S(2, 3));  // the word is not changed
    pane->Disconnect();
  }
}

TEST_F(PaneTest, CompletionStopsThenFiresEndOfStream) {
  Load();
  pane->Play();
  world.log.Clear();
  world.graph->events.push_back({EC_COMPLETE, 1});
  world.graph->events.push_back({0x55, 0});  // ignored
  pane->OnGraphEvent();
  EXPECT_EQ(world.log.lines.front(), "Stop");
  EXPECT_EQ(sink.fired, (std::vector<std::string>{"EndOfStream"}));
  EXPECT_EQ(pane->Status(), S(2, 1));
  // Also when Stop does nothing (no time).
  pane->Disconnect();
  world.graph->events.push_back({EC_COMPLETE, 1});
  pane->OnGraphEvent();
  EXPECT_EQ(sink.fired.size(), 2u);
}

TEST_F(PaneTest, ASinkThatDestroysThePaneInsideEndOfStreamEndsTheLoop) {
  Load();
  pane->Play();
  for (int i = 0; i < 3; ++i) world.graph->events.push_back({EC_COMPLETE, 7});
  sink.onEnd = [&] {
    pane->Unadvise(cookie);
    delete pane->Window();  // destroys the window: the graph is released
    pane.Reset();           // and the host lets go of the pane
  };
  CMonopaneCtrl* raw = pane.Get();
  raw->AddRef();
  auto keep = ComPtr<CMonopaneCtrl>::Adopt(raw);
  keep->OnGraphEvent();
  EXPECT_EQ(sink.fired, (std::vector<std::string>{"EndOfStream"}));
  EXPECT_EQ(keep->Graph(), nullptr);
}

TEST_F(PaneTest, ASinkThatDisconnectsInsideEndOfStreamEndsTheLoopCleanly) {
  Load();
  pane->Play();
  for (int i = 0; i < 2; ++i) world.graph->events.push_back({EC_COMPLETE, 7});
  sink.onEnd = [&] { pane->Disconnect(); };
  pane->OnGraphEvent();
  EXPECT_EQ(sink.fired.size(), 2u);
  EXPECT_EQ(pane->Status(), S(0, 0));
}

TEST(PaneScales, PicturePairsAndClamping) {
  const std::pair<int, int> pairs[] = {{0, -128}, {1, -102}, {2, -77}, {3, -51}, {4, -26}, {5, 0},
                                       {6, 25},   {7, 51},   {8, 76},  {9, 102}, {10, 127}};
  for (auto [value, position] : pairs) {
    EXPECT_EQ(PicturePosition(value), position) << value;
    EXPECT_EQ(PictureValue(position), value) << position;
  }
  EXPECT_EQ(PicturePosition(15), 127);
  EXPECT_EQ(PicturePosition(-3), -128);
}

TEST(PaneScales, VolumePairs) {
  const std::pair<int, long> pairs[] = {{0, -10000}, {1, -1800}, {3, -1400}, {9, -200}, {10, 0}};
  for (auto [level, volume] : pairs) {
    EXPECT_EQ(VolumeFromLevel(level), volume) << level;
    if (level > 0) {
      EXPECT_EQ(LevelFromVolume(volume), level) << volume;
    }
  }
  EXPECT_EQ(VolumeFromLevel(-4), -10000);
  EXPECT_EQ(VolumeFromLevel(12), 0);
  EXPECT_EQ(LevelFromVolume(-10000), 0);
}

TEST_F(PaneTest, PictureSettingsGoThroughTheDecoderPage) {
  int v = 0;
  // Without a file the setter does nothing; the getter works.
  EXPECT_EQ(pane->SetVideoProperty(0, 7), S_OK);
  EXPECT_TRUE(world.log.Starting("vdec").empty());
  EXPECT_EQ(pane->GetVideoProperty(0, &v), S_OK);
  EXPECT_EQ(v, 5);
  Load();
  pane->SetVideoProperty(0, 15);
  FakeFilter* dec = world.latest["vdec"];
  EXPECT_EQ(dec->settings_.brightness, 127);
  pane->SetVideoProperty(1, -3);
  EXPECT_EQ(dec->settings_.contrast, -128);
  pane->SetVideoProperty(1, 7);
  EXPECT_EQ(dec->settings_.contrast, 51);
  pane->GetVideoProperty(1, &v);
  EXPECT_EQ(v, 7);
  pane->GetVideoProperty(2, &v);
  EXPECT_EQ(v, -1);
  // -1 presses "Default" and touches no trackbar on its own.
  pane->SetVideoProperty(-1, 3);
  EXPECT_EQ(dec->settings_.brightness, 0);
  EXPECT_EQ(dec->settings_.contrast, 0);
  // The page is closed again: no dialog stays behind.
  EXPECT_TRUE(pane->Window()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly).isEmpty());
}

TEST_F(PaneTest, VolumeOnlyWhileAFileIsLoadedAndAudioOn) {
  int v = 0;
  pane->GetAudioProperty(0, &v);
  EXPECT_EQ(v, -1);
  Load();
  pane->SetAudioProperty(0, 5);  // audio off: lost
  EXPECT_TRUE(world.log.lines.empty());
  pane->put_AudioSelect(2);
  world.graph->volume = 0;
  pane->GetAudioProperty(0, &v);
  EXPECT_EQ(v, 10);
  const std::pair<std::pair<int, int>, long> cases[] = {
      {{-1, 7}, -10000}, {{0, 0}, -10000}, {{0, 10}, 0}, {{5, 3}, -1400}};
  for (auto [args, volume] : cases) {
    pane->SetAudioProperty(args.first, args.second);
    EXPECT_EQ(world.graph->volume, volume) << args.first << "," << args.second;
  }
  pane->SetAudioProperty(0, 4);
  pane->GetAudioProperty(0, &v);
  EXPECT_EQ(v, 4);
}

TEST_F(PaneTest, ClicksSelectAndTheSpeakerBoxAsksForAudio) {
  QWidget* w = pane->Window();
  w->resize(100, 80);
  pane->SetDisplaySize(0, 0);  // every click in the top 32 rows is in the speaker box
  Load();
  QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(5, 10));  // stopped: selects
  pane->Play();
  QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(5, 10));  // running: asks for audio on
  QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(5, 40));  // below the box: selects
  DoubleClick(w, QPoint(5, 40));
  EXPECT_EQ(sink.fired, (std::vector<std::string>{"ViewSelect 1", "AudioSelect 2", "ViewSelect 1",
                                                  "ViewSelect 1", "ViewSelect 2"}));
  int sel = 0;
  pane->get_ViewSelect(&sel);
  EXPECT_EQ(sel, 2);
  // With audio on the box asks for off; a double click in the box does nothing.
  pane->SetDisplaySize(100, 80);
  pane->put_AudioSelect(2);
  sink.fired.clear();
  QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(90, 5));
  DoubleClick(w, QPoint(90, 5));
  EXPECT_EQ(sink.fired, (std::vector<std::string>{"AudioSelect 1", "AudioSelect 1"}));
}

TEST_F(PaneTest, FrameColoursAndLabelsAsDrawn) {
  QWidget* w = pane->Window();
  w->resize(120, 90);
  pane->put_ChannelIndex(3);
  struct Case {
    const char* what;
    std::function<void()> setUp;
    QColor frame;
    bool label;  // only the idle and No Data pictures carry it; video is covered by the renderer
  };
  const Case cases[] = {
      {"idle", [] {}, QColor(22, 43, 102), true},
      {"no data", [&] { pane->SetFileData("null", 5); }, QColor(47, 52, 82), true},
      {"selected", [&] { pane->put_ViewSelect(1); }, QColor(158, 224, 30), true},
      {"video", [&] {
         pane->put_ViewSelect(0);
         pane->Disconnect();
         pane->SetFileData("/m/a.dvr", 5);
       }, QColor(0, 0, 0), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.setUp();
    const QImage image = w->grab().toImage();
    for (QPoint p : {QPoint(0, 0), QPoint(119, 0), QPoint(0, 89), QPoint(119, 89), QPoint(60, 0)}) {
      EXPECT_EQ(QColor(image.pixel(p)), c.frame) << p.x() << "," << p.y();
    }
    // The label "4:" in white near the top left corner.
    int white = 0;
    for (int y = 3; y < 20; ++y) {
      for (int x = 3; x < 20; ++x) white += QColor(image.pixel(x, y)).lightness() > 240;
    }
    if (c.label) {
      EXPECT_GT(white, 3);
    }
  }
}

}  // namespace
}  // namespace monopane::testing
