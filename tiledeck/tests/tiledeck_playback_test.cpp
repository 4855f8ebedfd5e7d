// The control end to end: the real single-channel viewer in the control's view cell, over
// generated media of both layouts, found in a class registry of the test's own (the build's
// components and the fake export object). What is checked is what the control shows: the
// identity burned into each generated picture, read from the view's video rectangle of a grab
// of the control.
#include "platform/testing/test_environment.h"
#include "tiledeck/tests/deck_player.h"

namespace korvelle::tiledeck::testing {
namespace {

#define FOR_BOTH_LAYOUTS for (Layout layout : {Layout::Long, Layout::Short})
#define TRACE_LAYOUT SCOPED_TRACE(layout == Layout::Long ? "long" : "short")

TEST(TiledeckPlayback, StepShowsTheFrameAtTheTimeAndPlayRunsToTheEnd) {
  // The test counts on an audio output being there.
  const korvelle::testing::ScopedEnvironmentVariable audioSink("KORVELLE_AUDIO_SINK", "fakesink");
  FOR_BOTH_LAYOUTS {
    TRACE_LAYOUT;
    const kt::Medium m = Media(layout, "step-play");
    Player p(m);
    WriteField(kt::Block().SeekFlag, 1);
    EXPECT_EQ(p.Request(Start() + 2, 5), S_OK);
    EXPECT_TRUE(p.Shows(p.Key(2)));

    // Play: audio goes on with the mode, and the container hears it from inside Play.
    p.audioSelects.clear();
    const int ends = p.ends;
    EXPECT_EQ(p.Request(Start() + 1, 1), S_OK);
    EXPECT_EQ(p.audioSelects, std::vector<int>{2});
    ASSERT_TRUE(p.PumpUntil([&] { return p.ends > ends; }, 20000));
    p.PumpUntil([] { return false; }, 300);  // a second end of the same run would arrive by now
    EXPECT_EQ(p.ends, ends + 1);
    const auto last = p.Shown();
    ASSERT_TRUE(last.has_value());
    EXPECT_EQ(last->recordTime, Start() + 3) << "the end of the file is on screen";
  }
}

// Steps as the main program makes them, each right after the last showed its frame: two
// right after connecting (the frame at the time, then the next one), and one right after the
// container heard the end of forward play (the audio branch goes off with the mode change).
TEST(TiledeckPlayback, StepsRightAfterConnectAndRightAfterTheEndShowTheFramesAskedFor) {
  FOR_BOTH_LAYOUTS {
    TRACE_LAYOUT;
    const kt::Medium m = Media(layout, "steps");
    Player p(m);
    WriteField(kt::Block().SeekFlag, 1);
    ASSERT_EQ(p.Request(Start() + 2, 5), S_OK);
    ASSERT_TRUE(p.Shows(p.Key(2)));
    ASSERT_EQ(p.Request(Start() + 2, 5), S_OK);
    EXPECT_TRUE(p.Shows({0, Start() + 2, 1}));

    const int ends = p.ends;
    ASSERT_EQ(p.Request(Start() + 3, 1), S_OK);
    ASSERT_TRUE(p.PumpUntil([&] { return p.ends > ends; }, 20000));
    WriteField(kt::Block().SeekFlag, 1);
    ASSERT_EQ(p.Request(Start() + 1, 5), S_OK);
    EXPECT_TRUE(p.Shows(p.Key(1)));
    EXPECT_EQ(ReadField(kt::Block().SeekFlag), 0);
  }
}

// The component as the main program gets it: by ProgID, hosting the viewer it finds the same way.
TEST(TiledeckPlayback, TheComponentIsCreatedByItsProgId) {
  kt::InitGstForTests();
  UseOwnClassRegistry();
  for (const char* progId : {kTiledeckProgId, kTiledeckVersionedProgId}) {
    SCOPED_TRACE(progId);
    ComPtr<ITiledeck> deck;
    ASSERT_EQ(CreateInstanceByProgId(progId, IID_ITiledeck, deck.PutVoid()), S_OK);
    auto control = deck.As<IWidgetControl>();
    ASSERT_TRUE(control);
    QWidget host;
    ASSERT_NE(control->GetWidget(&host), nullptr);
    EXPECT_EQ(deck->Connect(), S_OK) << "the viewer is there";
    std::uint32_t group = 0;
    EXPECT_EQ(deck->get_VisibleChannelGroup(&group), S_OK);
    EXPECT_EQ(group, 1u);
    EXPECT_EQ(deck->Stop(), S_OK);
    EXPECT_EQ(deck->Disconnect(), S_OK);
  }
  unsetenv("KORVELLE_CLASSES");
}

// A second without a recording of the channel (the main program tries the next second) and
// then the same file again: the picture comes back.
TEST(TiledeckPlayback, AGapShowsNoDataAndTheSameFileAfterItShowsItsFrameAgain) {
  FOR_BOTH_LAYOUTS {
    TRACE_LAYOUT;
    const kt::Medium m = Media(layout, "gap");
    Player p(m);
    WriteField(kt::Block().SeekFlag, 1);
    ASSERT_EQ(p.Request(Start() + 1, 5), S_OK);
    ASSERT_TRUE(p.Shows(p.Key(1)));

    EXPECT_EQ(p.Request(Start() + 2, 5, false), S_FALSE) << "no recording: the next second";
    p.PumpUntil([] { return false; }, 300);
    EXPECT_FALSE(p.Shown().has_value());
    const QColor noData = p.Screen().pixelColor(20, 560);
    EXPECT_EQ(noData, QColor(47, 52, 82)) << "the No Data picture";

    EXPECT_EQ(p.Request(Start() + 2, 8), S_OK);
    EXPECT_TRUE(p.Shows(p.Key(2)));
    EXPECT_EQ(p.Request(Start() + 3, 2, false), S_FALSE);
    EXPECT_EQ(p.Request(Start() + 1, 1), S_OK);
    EXPECT_TRUE(p.PumpUntil([&] { auto s = p.Shown(); return s && s->recordTime >= Start() + 2; }, 8000));
  }
}

// A pane given no file but a time (the No Data picture) is told a play mode: the audio branch
// is not switched on, nothing runs, and Play reports no recording.
TEST(TiledeckPlayback, APlayModeOnANoDataViewRunsNothing) {
  // The test counts on an audio output being there.
  const korvelle::testing::ScopedEnvironmentVariable audioSink("KORVELLE_AUDIO_SINK", "fakesink");
  const kt::Medium m = Media(Layout::Long, "nodata-mode");
  Player p(m);
  EXPECT_EQ(p->put_FileData("0\x1enull\x1e" + std::to_string(Start()) + "\x1e"), S_OK);
  EXPECT_EQ(p->put_PlaybackMode(1), S_OK);
  EXPECT_EQ(p->Play(), S_OK);
  EXPECT_TRUE(p.audioSelects.empty()) << "audio was switched on with no file";
  p.PumpUntil([] { return false; }, 500);
  EXPECT_EQ(p.Screen().pixelColor(20, 560), QColor(47, 52, 82));
  EXPECT_EQ(p.ends, 0);
  // A file after it plays with audio as usual.
  p.audioSelects.clear();
  EXPECT_EQ(p.Request(Start() + 1, 1), S_OK);
  EXPECT_EQ(p.audioSelects, std::vector<int>{2});
}

TEST(TiledeckPlayback, SaveWritesTheFrameOnScreen) {
  FOR_BOTH_LAYOUTS {
    TRACE_LAYOUT;
    const kt::Medium m = Media(layout, "save");
    Player p(m);
    const std::string folder = kt::TempDir() + (layout == Layout::Long ? "/saved-long" : "/saved-short");
    fs::create_directories(folder);
    WriteExportFolder(kConvertCurFramePositionKey, folder);
    WriteField(kt::Block().SeekFlag, 1);
    ASSERT_EQ(p.Request(Start() + 3, 5), S_OK);
    ASSERT_TRUE(p.Shows(p.Key(3)));
    ASSERT_EQ(p->Save(), S_OK);

    std::time_t t = static_cast<std::time_t>(Start() + 3);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char name[64];
    std::snprintf(name, sizeof name, "/01_%04d%02d%02d%02d%02d%02d.jpg", tm.tm_year + 1900,
                  tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
    ASSERT_EQ(p.boxes, std::vector<std::string>{"Jpg file is saved : [" + folder + name + "]"});
    const auto jpeg = kt::ReadJpegFile(folder + name);
    ASSERT_TRUE(jpeg.ok);
    ASSERT_EQ(jpeg.width, 800);
    ASSERT_EQ(jpeg.height, 586);
    QImage saved(jpeg.bgr.data(), jpeg.width, jpeg.height, jpeg.width * 3, QImage::Format_BGR888);
    // The video rectangle, in the picture narrowed from 802 to 800 columns.
    const QRect video(1, 1, 798, 584);
    EXPECT_EQ(IdentityIn(saved.copy(video)), std::optional<FrameIdentity>(p.Key(3)));
  }
}

// The first picture after Connect is the frame asked for, right after connecting, before the
// renderer has taken any picture size: go to first, and a step after a drag of the time bar.
void FirstPictureAfterConnect(int mode, bool seekFlag) {
  FOR_BOTH_LAYOUTS {
    TRACE_LAYOUT;
    const kt::Medium m = Media(layout, "first");
    Player p(m);
    WriteField(kt::Block().SeekFlag, seekFlag ? 1 : 0);
    EXPECT_EQ(p.Request(Start() + 2, mode), S_OK);
    EXPECT_TRUE(p.Shows(p.Key(2)));
  }
}

TEST(TiledeckPlayback, FirstPictureAfterConnectGoToFirst) { FirstPictureAfterConnect(8, false); }

TEST(TiledeckPlayback, FirstPictureAfterConnectStep) { FirstPictureAfterConnect(5, true); }

}  // namespace
}  // namespace korvelle::tiledeck::testing
