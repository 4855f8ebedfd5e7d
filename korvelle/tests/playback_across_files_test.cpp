// Play, fast forward, reverse play and fast backward across backup files of three picture
// sizes, to the day's ends, backward again after a Stop, and a step after a Stop, over the real
// components, read back from the screen.
#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include "korvelle/control_ids.h"
#include "korvelle/tests/end_to_end_fixture.h"
#include "platform/testing/test_environment.h"
#include "tools/mediagen/mediagen.h"

namespace korvelle::app::testing {
namespace {

namespace mg = korvelle::mediagen;

constexpr int kFps = 5;  // slow enough for the screen to be read at every frame

std::int64_t At(int hh, int mm, int ss) {
  std::tm tm{};
  tm.tm_year = 2024 - 1900;
  tm.tm_mon = 2;
  tm.tm_mday = 15;
  tm.tm_hour = hh;
  tm.tm_min = mm;
  tm.tm_sec = ss;
  return timegm(&tm);
}

// The recordings of the 15th of March 2024, channel 0, in three backup files of 352 x 240,
// 352 x 288 and 720 x 576. The first file has two seconds without a recording inside it; two
// more lie between it and the second file; the third follows the second at once and runs to
// the day's last second (the timeline's end of a day's recording is then the day's last
// second, not the one past it).
struct Recording {
  std::int64_t start;
  int code;
  int seconds;
  int gapAt = -1;  // a gap of kGapSeconds from this second of the file on; -1: none
};
constexpr int kGapSeconds = 2;
const std::vector<Recording>& Recordings() {
  static const std::vector<Recording> r = {
      {At(23, 59, 45), 0, 7, 2}, {At(23, 59, 54), 3, 3}, {At(23, 59, 57), 5, 3}};
  return r;
}

// The recorded intervals of the day, in order: a file's pieces between its gaps.
struct Interval {
  std::int64_t start;
  int seconds;
};
std::vector<Interval> Intervals() {
  std::vector<Interval> out;
  for (const Recording& r : Recordings()) {
    if (r.gapAt < 0) {
      out.push_back({r.start, r.seconds});
    } else {
      out.push_back({r.start, r.gapAt});
      out.push_back({r.start + r.gapAt + kGapSeconds, r.seconds - r.gapAt - kGapSeconds});
    }
  }
  return out;
}

std::string MediumFolder(mg::Layout layout) {
  return korvelle::testing::TempDir() +
         (layout == mg::Layout::Long ? "/three-sizes-long" : "/three-sizes-short");
}

void Generate(mg::Layout layout) {
  mg::MediumSpec medium;
  medium.layout = layout;
  for (const Recording& r : Recordings()) {
    mg::ChannelSpec c;
    c.channel = 0;
    c.fps = kFps;
    c.sizes = {{0, r.code}};
    if (r.gapAt >= 0) c.gaps = {{r.gapAt, kGapSeconds}};
    mg::FileSpec f;
    f.startTime = r.start;
    f.seconds = r.seconds;
    f.channels = {c};
    medium.files.push_back(f);
  }
  mg::Manifest manifest;
  std::string error;
  ASSERT_TRUE(mg::GenerateMedium(medium, MediumFolder(layout), &manifest, &error)) << error;
}

bool Before(const mg::FrameIdentity& a, const mg::FrameIdentity& b) {
  return a.recordTime < b.recordTime ||
         (a.recordTime == b.recordTime && a.frameNumber < b.frameNumber);
}

std::int64_t DaysLastSecond() { return Intervals().back().start + Intervals().back().seconds - 1; }

mg::FrameIdentity FrameAfter(mg::FrameIdentity f) {
  if (++f.frameNumber == kFps) {
    f.frameNumber = 0;
    ++f.recordTime;
  }
  return f;
}

class AcrossFiles : public EndToEndFixture {
 protected:
  void Open(mg::Layout layout) {
    Generate(layout);
    origin_ = Recordings().front().start;
    SetUpWith(MediumFolder(layout));
    Connect();
    ASSERT_TRUE(Shows(origin_, 0));
    Settle();  // the renderer's first size change rebuilds the graph after this frame
  }

  // Every picture shown from the one on screen before a command until play has stopped and a
  // moment after: the frames in the order shown, and as text with the pictures without a frame
  // (black) between them.
  struct Watched {
    Follow follow;
    std::vector<mg::FrameIdentity> frames;
    std::string text;
    int blackBetween = 0;  // times a picture without a frame came between two frames
    bool black = false;    // the last look found no frame
  };
  // Begins a watch with the picture on the screen now.
  Watched Begin() {
    Watched w;
    w.follow = FollowFromNow();
    return w;
  }
  // Adds to `w` what is shown until `done` holds (false: `ms` passed first).
  bool Watch(Watched& w, const std::function<bool()>& done, int ms) {
    auto look = [&] {
      for (const Picture& f : Take(w.follow)) {
        if (!f) {
          w.black = !w.frames.empty();
          continue;
        }
        if (w.black) {
          w.text += " [black]";
          ++w.blackBetween;
        }
        w.black = false;
        if (w.frames.empty() || !(w.frames.back() == *f)) {
          w.frames.push_back(*f);
          w.text += " " + Describe(f);
        }
      }
    };
    return PumpUntil([&] {
      look();
      return done();
    }, ms);
  }
  void WatchOnUntilStopped(Watched& w, int ms) {
    EXPECT_TRUE(Watch(w, [&] { return controller.PlayState() == kStopped; }, ms))
        << "still playing:" << w.text;
    TakeTheLastPaint(w);
  }
  // Nothing runs any more: takes the paints still queued, up to the picture on the screen.
  void TakeTheLastPaint(Watched& w) {
    EXPECT_TRUE(Watch(w, [&] {
      const auto shown = Shown();
      return !shown || (!w.frames.empty() && w.frames.back() == *shown);
    }, 8000)) << "the screen shows " << Describe(Shown()) << ", never painted:" << w.text;
  }
};

struct ForwardCase {
  const char* name;
  mg::Layout layout;
  int command;
};
void PrintTo(const ForwardCase& c, std::ostream* os) { *os << c.name; }

class ForwardAcrossFiles : public AcrossFiles, public ::testing::WithParamInterface<ForwardCase> {};

// From the day's first frame through both file changes: each recording from its first frame,
// in order, never black between frames, to the last recording's last frame, then stopped with
// the stopped look.
TEST_P(ForwardAcrossFiles, EveryRecordingFromItsFirstFrameToTheDaysLastFrame) {
  const ForwardCase& c = GetParam();
  ASSERT_NO_FATAL_FAILURE(Open(c.layout));
  Watched w = Begin();  // play goes on from the frame on the screen
  Request(c.command);
  ASSERT_NE(controller.PlayState(), kStopped);
  WatchOnUntilStopped(w, 30000);
  SCOPED_TRACE("shown:" + w.text);
  ASSERT_FALSE(w.frames.empty());

  for (std::size_t i = 1; i < w.frames.size(); ++i) {
    EXPECT_TRUE(Before(w.frames[i - 1], w.frames[i])) << "frame " << i << " out of order";
  }
  // The last frame of a recording stays until the next recording's first one replaces it.
  EXPECT_EQ(w.blackBetween, 0) << "black between frames";
  for (const Interval& r : Intervals()) {
    const mg::FrameIdentity* first = nullptr;
    for (const auto& f : w.frames) {
      if (f.recordTime >= r.start && f.recordTime < r.start + r.seconds) {
        first = &f;
        break;
      }
    }
    ASSERT_NE(first, nullptr) << "recording at " << r.start - origin_ << "s never shown";
    EXPECT_EQ(*first, (mg::FrameIdentity{0, r.start, 0}))
        << "recording at " << r.start - origin_ << "s begins at " << Describe(*first);
  }
  const mg::FrameIdentity last{0, DaysLastSecond(), kFps - 1};
  EXPECT_EQ(w.frames.back(), last) << "the day's last frame; ends at " << Describe(w.frames.back());
  EXPECT_EQ(Shown(), last) << "the stopped picture";
  EXPECT_EQ(controller.PlayState(), kStopped);
  EXPECT_TRUE(view.Enabled(c.command));
  EXPECT_TRUE(view.Enabled(kCmdStepForward));
  EXPECT_TRUE(view.ScrollerEnabled());
}

INSTANTIATE_TEST_SUITE_P(
    Modes, ForwardAcrossFiles,
    ::testing::Values(ForwardCase{"PlayLong", mg::Layout::Long, kCmdPlay},
                      ForwardCase{"PlayShort", mg::Layout::Short, kCmdPlay},
                      ForwardCase{"FastForwardLong", mg::Layout::Long, kCmdFastForward},
                      ForwardCase{"FastForwardShort", mg::Layout::Short, kCmdFastForward}),
    [](const auto& info) { return std::string(info.param.name); });

// Where a backward start comes after a Stop: none (from the day's last frame), a Stop in
// backward play, or a Stop in forward play from the day's first frame.
enum class StopIn { None, BackwardPlay, ForwardPlay };

struct BackwardCase {
  const char* name;
  mg::Layout layout;
  int command;
  StopIn stop = StopIn::None;
  int stopSecond = 0;  // the Stop comes with this second (counted from the day's first) on screen
};
void PrintTo(const BackwardCase& c, std::ostream* os) { *os << c.name; }

class BackwardAcrossFiles : public AcrossFiles,
                            public ::testing::WithParamInterface<BackwardCase> {};

// Back from the day's last frame, or from the frame on screen at a Stop: key frames, each
// earlier than the one before and never black between them, the key frame of every recorded
// second from the one on screen down (the first frame of every recording and of every piece
// after a gap among them), to the day's first frame, which stays up with the stopped look.
TEST_P(BackwardAcrossFiles, EveryRecordingDownToItsFirstFrameAndTheDaysFirstFrame) {
  const BackwardCase& c = GetParam();
  ASSERT_NO_FATAL_FAILURE(Open(c.layout));
  Watched w;
  std::int64_t from = DaysLastSecond();  // the second on screen when the backward play began
  std::size_t backward = 0;              // the first backward frame in w.frames
  std::size_t onScreen = 0;              // the frame on screen when it began
  if (c.stop == StopIn::ForwardPlay) {
    w = Begin();
    Request(kCmdPlay);
    ASSERT_EQ(controller.PlayState(), kPlay);
  } else {
    Request(kCmdGoToLast);
    ASSERT_TRUE(Shows(DaysLastSecond(), 0));
    Settle();
    w = Begin();  // backward goes on from the frame on the screen
    Request(c.command);
    ASSERT_EQ(controller.PlayState(), c.command == kCmdReversePlay ? kReversePlay : kFastBackward);
  }
  if (c.stop != StopIn::None) {
    // A user's Stop at any moment, here from the second on: best at a moment the time bar
    // (which follows the frames twice a second) stands off the picture, forward still on the
    // second before it, backward two seconds ahead (earlier); else three seconds on.
    const bool forward = c.stop == StopIn::ForwardPlay;
    const std::int64_t at = origin_ + c.stopSecond;
    const std::int64_t last = forward ? at + 3 : at - 3;
    ASSERT_TRUE(Watch(w, [&] {
      const auto f = Shown();
      if (!f || (forward ? f->recordTime < at : f->recordTime > at)) return false;
      int h = 0, m = 0, s = 0;
      hourline->GetTimeBarPosition(&h, &m, &s);
      const std::int64_t bar = At(h, m, s);
      return (forward ? bar < f->recordTime : bar <= f->recordTime - 2) ||
             (forward ? f->recordTime >= last : f->recordTime <= last);
    }, 15000)) << "shown:" << w.text;
    const std::string bar = Bar();
    Request(kCmdStop);
    ASSERT_EQ(controller.PlayState(), kStopped);
    TakeTheLastPaint(w);
    ASSERT_FALSE(w.frames.empty());
    from = w.frames.back().recordTime;
    onScreen = w.frames.size() - 1;
    backward = c.stop == StopIn::ForwardPlay ? w.frames.size() : 0;
    w.text += " [stop, bar " + bar + "]";
    Request(c.command);
  }
  WatchOnUntilStopped(w, 30000);
  SCOPED_TRACE("shown:" + w.text);

  ASSERT_GT(w.frames.size(), backward);
  EXPECT_EQ(w.blackBetween, 0) << "black between frames";
  for (std::size_t i = backward; i < w.frames.size(); ++i) {
    EXPECT_EQ(w.frames[i].frameNumber, 0) << i;
    if (i > backward) {
      EXPECT_LT(w.frames[i].recordTime, w.frames[i - 1].recordTime) << i;
    }
  }
  auto shown = [&](const mg::FrameIdentity& key) {
    for (std::size_t i = onScreen; i < w.frames.size(); ++i)
      if (w.frames[i] == key) return true;
    return false;
  };
  for (const Interval& r : Intervals()) {
    for (std::int64_t t = r.start; t < r.start + r.seconds && t <= from; ++t) {
      EXPECT_TRUE(shown({0, t, 0})) << "the key frame of " << t - origin_ << "s never shown"
                                    << (t == r.start ? " (a recording's first frame)" : "");
    }
  }
  const mg::FrameIdentity daysFirst{0, Intervals().front().start, 0};
  EXPECT_EQ(w.frames.back(), daysFirst) << "ends at " << Describe(w.frames.back());
  EXPECT_EQ(Shown(), daysFirst) << "the stopped picture";
  EXPECT_EQ(controller.PlayState(), kStopped);
  EXPECT_TRUE(view.Enabled(c.command));
  EXPECT_TRUE(view.Enabled(kCmdStepForward));
  EXPECT_TRUE(view.ScrollerEnabled());
}

// The seconds of the day counted from its first: the first file 0-6 (no recording at 2-3),
// the second 9-11, the third 12-14.
INSTANTIATE_TEST_SUITE_P(
    Modes, BackwardAcrossFiles,
    ::testing::Values(
        BackwardCase{"ReverseLong", mg::Layout::Long, kCmdReversePlay},
        BackwardCase{"ReverseShort", mg::Layout::Short, kCmdReversePlay},
        BackwardCase{"FastBackwardLong", mg::Layout::Long, kCmdFastBackward},
        BackwardCase{"FastBackwardShort", mg::Layout::Short, kCmdFastBackward},
        BackwardCase{"ReverseAfterAStopLong", mg::Layout::Long, kCmdReversePlay,
                     StopIn::BackwardPlay, 14},
        BackwardCase{"FastBackwardAfterAStopShort", mg::Layout::Short, kCmdFastBackward,
                     StopIn::BackwardPlay, 14},
        BackwardCase{"ReverseAfterAStopInTheFirstFileShort", mg::Layout::Short, kCmdReversePlay,
                     StopIn::BackwardPlay, 5},
        BackwardCase{"ReverseAfterAForwardStopLong", mg::Layout::Long, kCmdReversePlay,
                     StopIn::ForwardPlay, 10},
        BackwardCase{"ReverseAfterAForwardStopShort", mg::Layout::Short, kCmdReversePlay,
                     StopIn::ForwardPlay, 5},
        BackwardCase{"FastBackwardAfterAForwardStopLong", mg::Layout::Long, kCmdFastBackward,
                     StopIn::ForwardPlay, 4},
        BackwardCase{"FastBackwardAfterAForwardStopShort", mg::Layout::Short, kCmdFastBackward,
                     StopIn::ForwardPlay, 9}),
    [](const auto& info) { return std::string(info.param.name); });

class LayoutAcrossFiles : public AcrossFiles, public ::testing::WithParamInterface<mg::Layout> {};

// Stopped while playing, a step forward shows the frame after the one on screen, and the
// step after it the next one.
TEST_P(LayoutAcrossFiles, StepAfterStopShowsTheFrameAfterTheOneOnScreen) {
  ASSERT_NO_FATAL_FAILURE(Open(GetParam()));
  Request(kCmdPlay);
  ASSERT_TRUE(PumpUntil([&] {
    const auto f = Shown();
    return f && f->recordTime == origin_ + 1 && f->frameNumber >= 2;
  }, 8000));
  Request(kCmdStop);
  ASSERT_EQ(controller.PlayState(), kStopped);
  // The Stop ends the viewer's run before it returns: the picture is final.
  const auto stopped = Shown();
  ASSERT_TRUE(stopped);

  Request(kCmdStepForward);
  const mg::FrameIdentity next = FrameAfter(*stopped);
  EXPECT_TRUE(Shows(next.recordTime, next.frameNumber)) << "after " << Describe(stopped);
  Settle();
  Request(kCmdStepForward);
  const mg::FrameIdentity second = FrameAfter(next);
  EXPECT_TRUE(Shows(second.recordTime, second.frameNumber));
}

// Nothing lies earlier to play on the day's first frame (Go to first) or on the second before
// it (then a step back: the No Data picture): reverse play and fast backward leave the picture
// as it was (never a black viewer) and end with the stopped look.
TEST_P(LayoutAcrossFiles, BackwardFromTheDaysStartLeavesThePicture) {
  ASSERT_NO_FATAL_FAILURE(Open(GetParam()));
  for (const bool stepBack : {false, true}) {
    for (const int command : {kCmdReversePlay, kCmdFastBackward}) {
      SCOPED_TRACE(std::string(command == kCmdReversePlay ? "reverse play" : "fast backward") +
                   (stepBack ? " from the second before the day" : " from the day's first frame"));
      Request(kCmdGoToFirst);
      ASSERT_TRUE(Shows(origin_, 0));
      Settle();
      if (stepBack) {
        Request(kCmdStepBackward);
        ASSERT_TRUE(PumpUntil([&] { return !Shown(); }, 3000)) << "shows " << Describe(Shown());
        Settle();
      }
      const QImage before = viewer->grab().toImage();
      ASSERT_NE(before.pixelColor(before.width() / 2, before.height() / 2), QColor(Qt::black));
      Request(command);
      int changed = 0;
      PumpUntil([&] {
        changed += viewer->grab().toImage() != before;
        return false;
      }, 2000);
      EXPECT_EQ(changed, 0) << "the picture changed; now " << Describe(Shown());
      EXPECT_EQ(controller.PlayState(), kStopped);
      EXPECT_TRUE(view.Enabled(command));
      EXPECT_TRUE(view.Enabled(kCmdStepForward));
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Layouts, LayoutAcrossFiles,
                         ::testing::Values(mg::Layout::Long, mg::Layout::Short),
                         [](const auto& info) {
                           return std::string(info.param == mg::Layout::Long ? "Long" : "Short");
                         });

}  // namespace
}  // namespace korvelle::app::testing
