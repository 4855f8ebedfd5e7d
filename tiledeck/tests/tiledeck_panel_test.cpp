// The panel's rules over a recording viewer: file data, layouts, channel moves, play commands,
// event relays and the property steps.
#include <gtest/gtest.h>

#include "tiledeck/tests/deck_fixture.h"
#include "tiledeck/view_layout.h"

namespace korvelle::tiledeck::testing {
namespace {

using Log = std::vector<std::string>;
// This byte ends each field of a file-data record.
constexpr char RS = '\x1e';

// With closed false the last time field has no ending byte, to test a trailing field.
std::string Record(const std::string& channel, const std::string& path, const std::string& time,
                   bool closed = true) {
  return channel + RS + path + RS + time + (closed ? std::string(1, RS) : std::string());
}

// After Init the view fills the 802x586 area on channel 0, cell 0 and selected, with one event
// sink advised, an export object, view mode 1 and nothing loaded.
TEST(TiledeckPanel, InitViewsPlacesTheViewOnChannelZeroSelectedAndCreatesTheExportObject) {
  Deck d;
  CTiledeckPanel& panel = d.Init();
  ASSERT_NE(panel.ViewHost(), nullptr);
  EXPECT_EQ(d.ViewRect(), QRect(0, 0, 802, 586));
  EXPECT_FALSE(d.View().Window()->isHidden());
  EXPECT_EQ(d.pane->channelIndex, 0);
  EXPECT_EQ(d.pane->viewIndex, 0);
  EXPECT_EQ(d.pane->viewSelect, 1);
  EXPECT_EQ(d.pane->displayWidth, 802);
  EXPECT_EQ(d.pane->displayHeight, 586);
  EXPECT_EQ(d.pane->Sinks(), 1u);
  EXPECT_NE(panel.Stillcast(), nullptr);
  EXPECT_EQ(panel.ViewMode(), 1);
  EXPECT_FALSE(panel.Loaded());

  // Teardown: the sink unadvises, the viewer and the export object are released.
  d.panel.reset();
  EXPECT_EQ(d.pane->Sinks(), 0u);
  EXPECT_EQ(d.script.alive, 0);
}

// Without an export object Init still completes and selects the view.
TEST(TiledeckPanel, WithoutTheExportObjectStartUpGoesOn) {
  Deck d(true, false);
  CTiledeckPanel& panel = d.Init();
  EXPECT_EQ(panel.Stillcast(), nullptr);
  EXPECT_EQ(d.pane->viewSelect, 1);
}

// ParseFileData takes the record whose channel is the viewer's channel and calls SetFileData once
// with its path and time, or with (null, -1) when there is no usable record. Loaded is true
// afterwards in every case. Only channels 0 to 15 are taken, and for a repeated channel the last
// record wins. Numbers allow leading spaces and a sign, and stop at the first other byte. A time
// beyond 32 bits becomes 2147483647.
TEST(TiledeckPanel, FileDataGivesTheViewItsChannelsRecord) {
  const std::string longPath = "/media/" + std::string(300, 'x') + ".dvr";
  struct Case {
    const char* what;
    int viewChannel;
    std::string fileData;
    std::string expected;  // the SetFileData call
  } cases[] = {
      {"two records, the view on the second", 2,
       Record("0", "/m/a.dvr", "100") + Record("2", "/m/b.dvr", "200"), "SetFileData(/m/b.dvr,200)"},
      {"the view on the first", 0, Record("0", "/m/a.dvr", "100") + Record("2", "/m/b.dvr", "200"),
       "SetFileData(/m/a.dvr,100)"},
      {"last time field not closed: taken", 2,
       Record("0", "/m/a.dvr", "100") + Record("2", "/m/b.dvr", "200", false),
       "SetFileData(/m/b.dvr,200)"},
      {"a path not closed is not taken", 2, Record("0", "/m/a.dvr", "100") + "2" + RS + "/m/b.dvr",
       "SetFileData(null,-1)"},
      {"no record of the view's channel", 5, Record("0", "/m/a.dvr", "100"),
       "SetFileData(null,-1)"},
      {"the empty string", 0, "", "SetFileData(null,-1)"},
      {"an empty path", 0, Record("0", "", "100"), "SetFileData(null,-1)"},
      {"the recorder's own no-data record", 0, Record("0", "null", "-1"), "SetFileData(null,-1)"},
      {"a channel given twice keeps its last record", 1,
       Record("1", "/m/a.dvr", "100") + Record("1", "/m/b.dvr", "300"), "SetFileData(/m/b.dvr,300)"},
      {"channel 16 is dropped, not written into another slot", 0,
       Record("16", "/m/x.dvr", "5") + Record("0", "/m/a.dvr", "100"), "SetFileData(/m/a.dvr,100)"},
      {"a negative channel is dropped", 0, Record("-1", "/m/x.dvr", "5"), "SetFileData(null,-1)"},
      {"a path of 300 bytes stays whole", 3, Record("3", longPath, "7"),
       "SetFileData(" + longPath + ",7)"},
      {"numbers: spaces, sign, digits up to the first other byte", 4,
       Record(" +4", "/m/a.dvr", "  -12abc"), "SetFileData(/m/a.dvr,-12)"},
      {"a time past 32 bits saturates", 0, Record("0", "/m/a.dvr", "99999999999"),
       "SetFileData(/m/a.dvr,2147483647)"},
      {"a view on no channel gets no file", -1, Record("0", "/m/a.dvr", "100"),
       "SetFileData(null,-1)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Deck d;
    CTiledeckPanel& panel = d.Init();
    // The parser reads the channel from the viewer, so the fake's channel is set before parsing.
    d.pane->channelIndex = c.viewChannel;
    panel.ParseFileData(c.fileData);
    EXPECT_EQ(d.pane->log, Log{c.expected});
    EXPECT_TRUE(panel.Loaded());
  }
}

// Modes 1, 4, 8, 16 and -1 are stored, and any other mode is stored as 1. In grid modes the view
// ends in the last cell walked, index mode-1. Mode -1 centres a 352x240 view: (802-352)/2 = 225
// and (586-240)/2 = 173. Mode 8 uses a 3x3 grid and leaves the ninth cell empty.
TEST(TiledeckPanel, LayoutTablePerViewMode) {
  struct Case {
    int mode;
    int storedMode;
    QRect rect;
    int viewIndex;
    int cellsWalked;
  } cases[] = {
      {1, 1, {0, 0, 802, 586}, 0, 1},
      {4, 4, {402, 294, 400, 292}, 3, 4},
      {8, 8, {268, 392, 266, 194}, 7, 8},  // the ninth cell stays black
      {16, 16, {603, 441, 199, 145}, 15, 16},
      {-1, -1, {225, 173, 352, 240}, 0, 1},
      {0, 1, {0, 0, 802, 586}, 0, 1},  // not a view mode: one cell
      {5, 1, {0, 0, 802, 586}, 0, 1},
      {-16, 1, {0, 0, 802, 586}, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    Deck d;
    CTiledeckPanel& panel = d.Init();
    d.Load(2, 100);
    panel.LayoutViews(c.mode);
    EXPECT_EQ(panel.ViewMode(), c.storedMode);
    EXPECT_EQ(d.ViewRect(), c.rect);
    EXPECT_FALSE(d.View().Window()->isHidden());
    EXPECT_EQ(d.pane->viewIndex, c.viewIndex);
    EXPECT_EQ(d.pane->displayWidth, c.rect.width());
    EXPECT_EQ(d.pane->displayHeight, c.rect.height());
    // Hidden out of every cell first, then each cell walked; nothing reloaded.
    ASSERT_FALSE(d.pane->log.empty());
    EXPECT_EQ(d.pane->log.front(), "ViewIndex=-1");
    EXPECT_EQ(std::count(d.pane->log.begin(), d.pane->log.end(), "Connect"), 0);
    EXPECT_EQ(std::count(d.pane->log.begin(), d.pane->log.end(), "Disconnect"), 0);
    // The view is first moved out with "ViewIndex=-1", and each cell walked then adds two entries:
    // mode 4 gives 1 + 2*4 = 9.
    EXPECT_EQ(static_cast<int>(d.pane->log.size()), 1 + 2 * c.cellsWalked);
    EXPECT_EQ(d.pane->channelIndex, 2);
  }
}

// Cells never overlap and together cover exactly 802x586.
TEST(TiledeckPanel, CellTablesLeaveTwoPixelGapsAndCoverTheArea) {
  for (int mode : {1, 4, 8, 16}) {
    SCOPED_TRACE(mode);
    QRect all;
    for (int k = 0; k < CellCount(mode); ++k) {
      const QRect r = CellRect(mode, k);
      all = all.united(r);
      for (int j = 0; j < k; ++j) EXPECT_FALSE(r.intersects(CellRect(mode, j)));
    }
    EXPECT_EQ(all, QRect(0, 0, 802, 586));
  }
  // QRect::right() is left + width - 1, so a difference of 3 leaves pixels 400 and 401 empty.
  EXPECT_EQ(CellRect(4, 1).left() - CellRect(4, 0).right(), 3);  // a 2-pixel gap between
}

// Each case agrees with a next channel of (channel / cells + 1) * cells, modulo the channel count.
// The count is 16 for recorder type 1, and 8 for type 2 or before any type is set. Mode 4 with 16
// channels moves from 5 to 8, and mode 1 with 8 channels moves from 7 to 0. Mode -1 counts as one
// cell. The view then moves to cell 0 and is selected.
TEST(TiledeckPanel, ShowNextChannelsSteps) {
  struct Case {
    const char* what;
    int mode;
    std::int32_t dvrType;
    int channel;
    bool selected;
    int expected;
    QRect rect;
  } cases[] = {
      {"mode 1, 8 channels, wraps after 7", 1, 2, 7, true, 0, {0, 0, 802, 586}},
      {"mode 1, 16 channels", 1, 1, 7, true, 8, {0, 0, 802, 586}},
      {"mode 1, 16 channels, wraps after 15", 1, 1, 15, true, 0, {0, 0, 802, 586}},
      {"before any recorder type: 8 channels", 1, kInitialDvrType, 7, true, 0, {0, 0, 802, 586}},
      {"mode -1 from 3", -1, 2, 3, true, 4, {225, 173, 352, 240}},
      {"mode 4 from cell 3, not selected: its own channel", 4, 1, 5, false, 8, {0, 0, 400, 292}},
      {"mode 4, 8 channels", 4, 2, 4, true, 0, {0, 0, 400, 292}},
      {"mode 8, 16 channels", 8, 1, 0, true, 8, {0, 0, 266, 194}},
      {"mode 8, 8 channels stays 0", 8, 2, 0, true, 0, {0, 0, 266, 194}},
      {"mode 16 is always 0", 16, 1, 9, false, 0, {0, 0, 199, 145}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Deck d;
    CTiledeckPanel& panel = d.Init();
    if (c.dvrType != kInitialDvrType) panel.DvrType(c.dvrType);
    d.pane->channelIndex = c.channel;
    panel.LayoutViews(c.mode);
    d.pane->viewSelect = c.selected ? 1 : 0;
    d.pane->Clear();
    panel.ShowNextChannels();
    EXPECT_EQ(d.pane->channelIndex, c.expected);
    EXPECT_EQ(d.ViewRect(), c.rect);
    EXPECT_EQ(d.pane->viewIndex, 0);
    EXPECT_EQ(d.pane->viewSelect, 1) << "the view is selected on its new channel";
    EXPECT_FALSE(d.View().Window()->isHidden());
  }
}

// A loaded view is disconnected before its channel changes and reconnected after it is placed. An
// unloaded view gets neither call.
TEST(TiledeckPanel, ShowNextChannelsReconnectsALoadedView) {
  Deck d;
  CTiledeckPanel& panel = d.Init();
  panel.DvrType(1);
  d.Load(0, 100);
  panel.ShowNextChannels();
  EXPECT_EQ(d.pane->log, (Log{"ViewIndex=-1", "Disconnect", "ChannelIndex=1",
                              "SetDisplaySize(802,586)", "ViewIndex=0", "Connect",
                              "ViewSelect=1"}));
  EXPECT_TRUE(panel.Loaded());

  Deck unloaded;
  unloaded.Init().ShowNextChannels();
  EXPECT_EQ(unloaded.pane->log, (Log{"ViewIndex=-1", "ChannelIndex=1", "SetDisplaySize(802,586)",
                                     "ViewIndex=0", "ViewSelect=1"}));
}

// Choosing the selected view's own channel sends nothing. Another channel is reconnected around
// the index change only when loaded. A view that is not selected gets ViewSelect=1. Channels
// outside 0 to 15 are ignored. A selection value of 2 counts as selected, as the third case shows.
TEST(TiledeckPanel, ChannelSelectCallOrders) {
  struct Case {
    const char* what;
    bool loaded;
    int viewChannel;
    int viewSelect;
    int channel;
    Log expected;
    int channelAfter;
  } cases[] = {
      {"the selected view's own channel", true, 3, 1, 3, {}, 3},
      {"another channel, loaded", true, 3, 1, 5, {"Disconnect", "ChannelIndex=5", "Connect"}, 5},
      {"another channel, not loaded", false, 3, 2, 5, {"ChannelIndex=5"}, 5},
      {"not selected, its own channel: selected", true, 3, 0, 3, {"ViewSelect=1"}, 3},
      {"not selected, another channel: the view takes it", true, 3, 0, 5,
       {"Disconnect", "ChannelIndex=5", "Connect", "ViewSelect=1"}, 5},
      {"no such channel", true, 3, 1, 16, {}, 3},
      {"no such channel, negative", true, 3, 0, -1, {}, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Deck d;
    CTiledeckPanel& panel = d.Init();
    if (c.loaded) d.Load(c.viewChannel, 100);
    d.pane->channelIndex = c.viewChannel;
    d.pane->viewSelect = c.viewSelect;
    panel.ChannelSelect(c.channel);
    EXPECT_EQ(d.pane->log, c.expected);
    EXPECT_EQ(d.pane->channelIndex, c.channelAfter);
  }
}

// With nothing loaded, each command answers 0, and a play mode set then is not kept. Play answers
// 0 only in mode 1 without a recording, even though it still tells the viewer to play. A hidden
// view gets no Play call but the answer is 1.
TEST(TiledeckPanel, PlayPauseStopAnswers) {
  {
    SCOPED_TRACE("nothing loaded or connected: nothing reaches the view");
    Deck d;
    CTiledeckPanel& panel = d.Init();
    EXPECT_EQ(panel.Play(), 0);
    EXPECT_EQ(panel.Pause(), 0);
    EXPECT_EQ(panel.Stop(), 0);
    panel.PlaybackMode(1);
    EXPECT_TRUE(d.pane->log.empty());
    EXPECT_EQ(panel.PlaybackModeValue(), 0);
  }
  struct Case {
    const char* what;
    int mode;
    std::int32_t time;
    bool hidden;
    int answer;
    bool played;
  } cases[] = {
      {"mode 1 with a recording", 1, 100, false, 1, true},
      {"mode 1 without a recording: told to play, answers 0", 1, -1, false, 0, true},
      {"mode -1 without a recording", -1, -1, false, 1, true},
      {"mode 4 without a recording", 4, -1, false, 1, true},
      {"mode 16 without a recording", 16, -1, false, 1, true},
      {"a hidden view is not played", 1, -1, true, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Deck d;
    CTiledeckPanel& panel = d.Init();
    panel.LayoutViews(c.mode);
    d.Load(0, c.time);
    if (c.hidden) d.View().Show(false);
    EXPECT_EQ(panel.Play(), c.answer);
    EXPECT_EQ(d.pane->log, c.played ? Log{"Play"} : Log{});
  }
  {
    SCOPED_TRACE("connected without file data");
    Deck d;
    CTiledeckPanel& panel = d.Init();
    // Connect alone marks the panel loaded, and Disconnect unloads it.
    panel.Connect();
    EXPECT_TRUE(panel.Loaded());
    EXPECT_EQ(panel.Pause(), 1);
    EXPECT_EQ(panel.Stop(), 1);
    panel.Disconnect();
    EXPECT_EQ(panel.Stop(), 0);
    EXPECT_EQ(d.pane->log, (Log{"Connect", "Pause", "Stop", "Disconnect"}));
  }
}

// Play reads the audio selection and sends WM_FIRE_AUDIOSELECT with it before it reads the time
// offset.
TEST(TiledeckPanel, PlayAnnouncesAudioOnBeforeItLooksAtTheTime) {
  Deck d;
  CTiledeckPanel& panel = d.Init();
  d.Load(0, 100);
  panel.PlaybackMode(1);  // the view switches audio on
  ASSERT_EQ(d.pane->audioSelect, 2);
  d.pane->Clear();
  d.pane->logGets = true;
  EXPECT_EQ(panel.Play(), 1);
  ASSERT_EQ(d.sent.size(), 1u);
  EXPECT_EQ(d.sent[0].message, WM_FIRE_AUDIOSELECT);
  EXPECT_EQ(d.sent[0].lParam, 2);
  const auto& log = d.pane->log;
  // atLogEntry is the log's length when the message was sent, so the entry before it is the viewer
  // call made just before the send.
  ASSERT_GE(log.size(), d.sent[0].atLogEntry);
  EXPECT_EQ(log[d.sent[0].atLogEntry - 1], "AudioSelect?");
  EXPECT_EQ(log.back(), "TimeOffset?");
}

// For each play mode from 0 to 8, end of stream is relayed only when the mode is 1 or more. An
// audio selection is relayed and passed back to the viewer only in mode 1. switchesAudio is off so
// that setting the mode changes nothing else.
TEST(TiledeckPanel, EventRelaysByPlaybackMode) {
  for (int mode = 0; mode <= 8; ++mode) {
    SCOPED_TRACE(mode);
    Deck d;
    CTiledeckPanel& panel = d.Init();
    d.Load(0, 100);
    d.pane->switchesAudio = false;
    panel.PlaybackMode(mode);
    d.sent.clear();
    d.pane->Clear();
    d.pane->FireEndOfStream();
    d.pane->FireAudioSelect(2);
    std::vector<Sent> expected;
    if (mode >= 1) expected.push_back({WM_FIRE_ENDOFSTREAM, 0, 0});
    if (mode == 1) expected.push_back({WM_FIRE_AUDIOSELECT, 2, 1});
    EXPECT_EQ(d.sent, expected);
    EXPECT_EQ(d.pane->log, mode == 1 ? Log{"AudioSelect=2"} : Log{});
  }
}

// The mode set before loading is not kept, so the audio event is not relayed. After Pause, end of
// stream is not relayed either.
TEST(TiledeckPanel, RelaysStopAfterPauseAndBeforeAnyLoad) {
  Deck d;
  CTiledeckPanel& panel = d.Init();
  panel.PlaybackMode(1);  // not loaded: not remembered
  d.pane->FireAudioSelect(2);
  d.Load(0, 100);
  panel.PlaybackMode(2);
  panel.Pause();
  d.pane->FireEndOfStream();
  EXPECT_TRUE(d.sent.empty());
}

TEST(TiledeckPanel, ClickOnTheViewSelectsItWithTheClicksValue) {
  Deck d;
  d.Init();
  d.pane->channelIndex = 4;
  d.pane->FireViewSelect(2);
  EXPECT_EQ(d.pane->viewSelect, 2);
}

TEST(TiledeckPanel, VisibleChannelGroup) {
  Deck d;
  CTiledeckPanel& panel = d.Init();
  d.pane->channelIndex = 5;
  // Channel 5 gives the bit 1 << 5 = 32, and a hidden view gives 0.
  EXPECT_EQ(panel.VisibleChannelGroup(), 32u);
  d.View().Show(false);
  EXPECT_EQ(panel.VisibleChannelGroup(), 0u);
}

// The cases run in order on one host and share its cache. Video settings 0 and 1 and volume 0 are
// valid, and 2, 3 and volume 1 answer -1 without a call. The first read asks the viewer, which
// answers 5. Video 15 becomes 10. -1 resets both video settings to 5 and mutes audio to 0, and a
// volume of -4 becomes 0.
TEST(TiledeckPanel, HostCachesPictureAndVolume) {
  Deck d;
  d.Init();
  CMonopaneHost& h = d.View();
  struct Case {
    const char* what;
    std::function<int()> call;
    int answer;
    Log sent;
  } cases[] = {
      {"video 2 is no setting", [&] { return h.GetVideoProperty(2); }, -1, {}},
      {"first read asks the viewer", [&] { return h.GetVideoProperty(0); }, 5, {"GetVideoProperty(0)"}},
      {"second read is cached", [&] { return h.GetVideoProperty(0); }, 5, {}},
      {"clamped to 10", [&] { return h.SetVideoProperty(0, 15); }, 10, {"SetVideoProperty(0,10)"}},
      {"cache follows the put", [&] { return h.GetVideoProperty(0); }, 10, {}},
      {"defaults", [&] { return h.SetVideoProperty(-1, 9); }, 5, {"SetVideoProperty(-1,5)"}},
      {"both caches 5", [&] { return h.GetVideoProperty(1); }, 5, {}},
      {"video 3 is no setting", [&] { return h.SetVideoProperty(3, 1); }, -1, {}},
      {"mute", [&] { return h.SetAudioProperty(-1, 7); }, 0, {"SetAudioProperty(-1,0)"}},
      {"volume 1 is no setting", [&] { return h.SetAudioProperty(1, 3); }, -1, {}},
      {"volume clamped to 0", [&] { return h.SetAudioProperty(0, -4); }, 0, {"SetAudioProperty(0,0)"}},
      {"volume cached", [&] { return h.GetAudioProperty(0); }, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    d.pane->Clear();
    EXPECT_EQ(c.call(), c.answer);
    EXPECT_EQ(d.pane->log, c.sent);
  }
}

// An increment reads the current value, through the cache or the viewer, adds the step, limits the
// sum and writes it, and a step of 0 writes nothing. -1 resets without a read. Audio answers -1
// with no call unless the audio selection is 2, and in the fake a volume of 10 less 3 gives 7. A
// fresh deck for each case starts with an empty cache.
TEST(TiledeckPanel, PropertyIncrements) {
  struct Case {
    const char* what;
    int audioSelect;
    bool audio;
    int property, increment;
    int answer;
    Log sent;
  } cases[] = {
      {"video up one from 5", 1, false, 0, 1, 6, {"GetVideoProperty(0)", "SetVideoProperty(0,6)"}},
      {"video clamped", 1, false, 1, 20, 10, {"GetVideoProperty(1)", "SetVideoProperty(1,10)"}},
      {"video increment 0 sends nothing", 1, false, 0, 0, 5, {"GetVideoProperty(0)"}},
      {"video defaults", 1, false, -1, 3, 5, {"SetVideoProperty(-1,5)"}},
      {"video 2", 1, false, 2, 1, -1, {}},
      {"volume while audio is off", 1, true, 0, 1, -1, {}},
      {"mute while audio is off", 1, true, -1, 0, -1, {}},
      {"volume down from 10", 2, true, 0, -3, 7, {"GetAudioProperty(0)", "SetAudioProperty(0,7)"}},
      {"mute", 2, true, -1, 5, 0, {"SetAudioProperty(-1,0)"}},
      {"volume 1", 2, true, 1, 1, -1, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Deck d;
    CTiledeckPanel& panel = d.Init();
    d.pane->audioSelect = c.audioSelect;
    const int answer = c.audio ? panel.AudioPropertyIncrement(c.property, c.increment)
                               : panel.VideoPropertyIncrement(c.property, c.increment);
    EXPECT_EQ(answer, c.answer);
    EXPECT_EQ(d.pane->log, c.sent);
  }
}

}  // namespace
}  // namespace korvelle::tiledeck::testing
