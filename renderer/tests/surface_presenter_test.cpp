#include "renderer/surface_presenter.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QWidget>

#include "renderer/tests/renderer_test_support.h"

namespace korvelle {
namespace {

using testing::Block;
using testing::SolidFrame;
using testing::SplitFrame;

// 2002-03-15 08:58:52 UTC, a Friday.
constexpr std::int32_t kFriday = 1016182732;

class PresenterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteField(Block().ShowFrames, 1);
    WriteField(Block().CurrentTime, 0);
    ASSERT_TRUE(presenter.Init(&window));
    SetRects({0, 0, 720, 480}, {0, 0, 400, 300});
  }
  void SetRects(RECT source, RECT target) {
    presenter.SetSourceRect(&source);
    presenter.SetTargetRect(&target);
  }
  QRgb At(int x, int y) { return presenter.CompositionImage().pixel(x, y); }

  QWidget window;
  CSurfacePresenter presenter;
};

TEST(CaptionTest, FormatsChannelDateWeekdayAndTime) {
  std::tm friday{};
  const std::time_t t = kFriday;
  gmtime_r(&t, &friday);
  EXPECT_EQ(CSurfacePresenter::FormatCaption(2, friday), "3:  2002-03-15 Fri 08:58:52");
  EXPECT_EQ(CSurfacePresenter::FormatCaption(-1, std::tm{}), "0:  1900-01-00 Sun 00:00:00");
}

TEST_F(PresenterTest, CaptionKeepsTheLastPositiveTime) {
  const QImage frame = SolidFrame(720, 480, Qt::darkGray);
  presenter.DrawFrame(&frame);
  EXPECT_EQ(presenter.LastCaption(), "0:  1900-01-00 Sun 00:00:00");
  presenter.SetChannel(2);
  WriteField(Block().CurrentTime, kFriday);
  presenter.DrawFrame(&frame);
  EXPECT_EQ(presenter.LastCaption(), "3:  2002-03-15 Fri 08:58:52");
  for (const std::int32_t end : {-1, -2, 0}) {
    WriteField(Block().CurrentTime, end);
    presenter.DrawFrame(&frame);
    EXPECT_EQ(presenter.LastCaption(), "3:  2002-03-15 Fri 08:58:52") << end;
  }
}

TEST_F(PresenterTest, SpeakerStateSelectsTheIconByItsPixels) {
  const QImage frame = SolidFrame(720, 480, QColor(0, 0, 160));
  // The magnet's middle, and a corner that is transparent in every icon.
  const int bodyX = 377 + 3, bodyY = 2 + 10;
  const struct {
    int state;
    int red, green, blue;  // the fill colour at the magnet's middle, within a tolerance
  } cases[] = {
      {2, 253, 245, 93}, {1, 255, 255, 255}, {0, 120, 121, 129}, {5, 120, 121, 129},
  };
  for (const auto& c : cases) {
    presenter.SetSpeakerState(c.state);
    presenter.DrawFrame(&frame);
    const QColor body(At(bodyX, bodyY));
    EXPECT_NEAR(body.red(), c.red, 28) << c.state;
    EXPECT_NEAR(body.green(), c.green, 28) << c.state;
    EXPECT_NEAR(body.blue(), c.blue, 28) << c.state;
    EXPECT_EQ(At(377, 2), QColor(0, 0, 160).rgb()) << c.state;
    EXPECT_EQ(At(377 + 20, 2 + 19), QColor(0, 0, 160).rgb()) << c.state;
  }
}

TEST_F(PresenterTest, ScalesTheSourceIntoTheTargetWithIconAndCaptionInPlace) {
  const QColor red(200, 0, 0), blue(0, 0, 200);
  presenter.SetSpeakerState(2);
  const QImage frame = SplitFrame(720, 480, red, blue);
  presenter.DrawFrame(&frame);
  const QImage c = presenter.CompositionImage();
  EXPECT_EQ(c.pixel(100, 200), red.rgb());
  EXPECT_EQ(c.pixel(300, 200), blue.rgb());
  EXPECT_EQ(c.pixel(399, 299), blue.rgb());
  EXPECT_EQ(c.pixel(400, 150), QColor(Qt::black).rgb());  // outside the target: untouched
  EXPECT_EQ(c.pixel(0, 300), QColor(Qt::black).rgb());

  // The icon occupies 377..397 x 2..21 and nothing right of or above it.
  const QColor icon(c.pixel(377 + 3, 2 + 10));
  EXPECT_GT(icon.red(), 200);
  EXPECT_LT(icon.blue(), 150);
  for (int y = 0; y < 300; ++y) EXPECT_EQ(c.pixel(398, y), blue.rgb()) << y;

  // The caption's cell starts at (2, 2): its outline reaches one pixel further up and left,
  // never beyond.
  int minX = 1000, minY = 1000;
  for (int y = 0; y < 30; ++y) {
    for (int x = 0; x < 200; ++x) {
      if (c.pixel(x, y) != red.rgb()) {
        minX = std::min(minX, x);
        minY = std::min(minY, y);
      }
    }
  }
  EXPECT_GE(minX, 1);
  EXPECT_LE(minX, 4);
  EXPECT_GE(minY, 1);
  EXPECT_LE(minY, 7);
  bool white = false;
  for (int y = 2; y < 20 && !white; ++y) {
    for (int x = 2; x < 200 && !white; ++x) white = c.pixel(x, y) == qRgb(255, 255, 255);
  }
  EXPECT_TRUE(white);
}

TEST_F(PresenterTest, ShowFramesZeroLeavesTheCompositionButStillPresents) {
  const QImage first = SolidFrame(720, 480, Qt::green);
  presenter.DrawFrame(&first);
  const QImage composed = presenter.CompositionImage();

  WriteField(Block().ShowFrames, 0);
  const QImage second = SolidFrame(720, 480, Qt::magenta);
  presenter.DrawFrame(&second);
  EXPECT_EQ(presenter.CompositionImage(), composed);
  presenter.Present();
  EXPECT_EQ(presenter.ScreenImage().copy(0, 0, 400, 300), composed.copy(0, 0, 400, 300));
}

TEST_F(PresenterTest, RectanglesThatDoNotFitComposeAndShowNothing) {
  const QImage first = SolidFrame(720, 480, Qt::green);
  presenter.DrawFrame(&first);
  presenter.Present();
  const QImage composed = presenter.CompositionImage();
  const QImage shown = presenter.ScreenImage();

  const QImage big = SolidFrame(900, 600, Qt::yellow);
  const struct {
    const char* name;
    RECT source, target;
  } cases[] = {
      {"target wider than the surface", {0, 0, 720, 480}, {0, 0, 803, 300}},
      {"target taller than the surface", {0, 0, 720, 480}, {0, 0, 400, 587}},
      {"source wider than the surface", {0, 0, 900, 480}, {0, 0, 400, 300}},
      {"source taller than the surface", {0, 0, 720, 600}, {0, 0, 400, 300}},
      {"inverted target", {0, 0, 720, 480}, {400, 0, 0, 300}},
      {"inverted source (bottom-up height)", {0, 0, 720, -480}, {0, 0, 400, 300}},
      {"empty target", {0, 0, 720, 480}, {0, 0, 0, 0}},
      {"negative target", {0, 0, 720, 480}, {-1, 0, 400, 300}},
  };
  for (const auto& c : cases) {
    SetRects(c.source, c.target);
    presenter.DrawFrame(&big);
    presenter.Present();
    EXPECT_EQ(presenter.CompositionImage(), composed) << c.name;
    EXPECT_EQ(presenter.ScreenImage(), shown) << c.name;
  }
}

TEST_F(PresenterTest, FrameSmallerThanTheSourceIsCopiedOnlyWhereItHasPixels) {
  const QImage small = SolidFrame(352, 240, Qt::cyan);
  SetRects({0, 0, 720, 480}, {0, 0, 720, 480});
  presenter.DrawFrame(&small);
  const QImage c = presenter.CompositionImage();
  EXPECT_EQ(c.pixel(300, 200), QColor(Qt::cyan).rgb());
  EXPECT_EQ(c.pixel(500, 400), QColor(Qt::black).rgb());
}

// The renderer's frames are images over a mapped buffer: the presenter keeps the frame (and
// so the buffer) until the next one or a clear, and redraws from it, never from freed memory.
TEST_F(PresenterTest, KeepsTheCallersFrameUntilTheNextOne) {
  struct Mapped {
    QImage pixels;
    bool released = false;
  };
  auto mapped = [](Mapped& m) {
    return QImage(m.pixels.constBits(), m.pixels.width(), m.pixels.height(),
                  m.pixels.bytesPerLine(), m.pixels.format(),
                  [](void* info) { static_cast<Mapped*>(info)->released = true; }, &m);
  };
  Mapped first{SolidFrame(720, 480, Qt::green)}, second{SolidFrame(720, 480, Qt::red)};
  {
    const QImage frame = mapped(first);
    presenter.DrawFrame(&frame);
  }
  EXPECT_FALSE(first.released);
  // A refresh with a new caption composes the kept frame again.
  WriteField(Block().CurrentTime, kFriday);
  presenter.DrawFrame(nullptr);
  EXPECT_EQ(At(200, 150), QColor(Qt::green).rgb());
  {
    const QImage frame = mapped(second);
    presenter.DrawFrame(&frame);
  }
  EXPECT_TRUE(first.released);
  EXPECT_FALSE(second.released);
  EXPECT_EQ(At(200, 150), QColor(Qt::red).rgb());
  presenter.Clear();
  EXPECT_TRUE(second.released);
  presenter.DrawFrame(nullptr);
  EXPECT_EQ(At(200, 150), QColor(Qt::black).rgb());
}

// A refresh that changes only the icon or the caption draws the band under them again: the
// picture must equal one composed whole, whether the last one was presented or not.
TEST_F(PresenterTest, RefreshWithANewIconOrCaptionEqualsAWholeComposition) {
  const struct {
    const char* name;
    bool presented;
    int speaker;
    std::int32_t time;
  } cases[] = {
      {"icon, presented", true, 1, 0},
      {"icon, not presented", false, 1, 0},
      {"caption, presented", true, 2, kFriday},
      {"icon and caption, not presented", false, 0, kFriday + 3600},
  };
  int n = 0;
  for (const auto& c : cases) {
    // Another picture each time, so that a stale composition shows.
    ++n;
    const QImage frame = SplitFrame(720, 480, QColor(40 * n, 0, 0), QColor(0, 0, 40 * n));
    presenter.SetSpeakerState(2);
    WriteField(Block().CurrentTime, 0);
    presenter.DrawFrame(&frame);
    if (c.presented) presenter.Present();
    presenter.SetSpeakerState(c.speaker);
    WriteField(Block().CurrentTime, c.time);
    presenter.DrawFrame(nullptr);

    QWidget otherWindow;
    CSurfacePresenter whole;
    ASSERT_TRUE(whole.Init(&otherWindow));
    const RECT source{0, 0, 720, 480}, target{0, 0, 400, 300};
    whole.SetSourceRect(&source);
    whole.SetTargetRect(&target);
    whole.SetSpeakerState(c.speaker);
    whole.DrawFrame(&frame);
    EXPECT_EQ(presenter.CompositionImage(), whole.CompositionImage()) << c.name;
    presenter.Present();
    EXPECT_EQ(presenter.ScreenImage(), whole.CompositionImage()) << c.name;
  }
}

// A presented picture awaits its paint; the paint that shows it tells so, once, and a picture
// not composed (ShowFrames 0) awaits nothing.
TEST_F(PresenterTest, APaintTellsThatThePicturesPresentedAreOnScreen) {
  const QImage frame = SolidFrame(720, 480, Qt::green);
  int told = 0;
  presenter.SetOnPainted([&] { ++told; });
  auto paint = [&] {
    QImage painted(802, 586, QImage::Format_RGB32);
    QPainter p(&painted);
    presenter.Paint(p, painted.rect());
  };
  EXPECT_FALSE(presenter.AwaitsPaint());
  presenter.DrawFrame(&frame);
  presenter.Present();
  presenter.DrawFrame(&frame);
  presenter.Present();
  EXPECT_TRUE(presenter.AwaitsPaint());
  paint();
  EXPECT_FALSE(presenter.AwaitsPaint());
  EXPECT_EQ(told, 1);
  paint();
  EXPECT_EQ(told, 1) << "a repaint of the same picture";
  WriteField(Block().ShowFrames, 0);
  presenter.DrawFrame(&frame);
  presenter.Present();
  EXPECT_FALSE(presenter.AwaitsPaint());
  WriteField(Block().ShowFrames, 1);
}

// A paint of part of the window (an expose, a partly covered window) draws exactly that part
// as a whole paint draws it, the stretched frame's edges included, and nothing else: written
// straight into the image painted, or in bands drawn through a painter that clips.
TEST_F(PresenterTest, APartialPaintDrawsItsAreaAsTheWholePaintDoes) {
  QImage frame(720, 480, QImage::Format_RGB32);
  for (int y = 0; y < frame.height(); ++y) {
    for (int x = 0; x < frame.width(); ++x) frame.setPixel(x, y, qRgb(x * 7, y * 3, (x ^ y) & 255));
  }
  SetRects({8, 6, 708, 470}, {3, 5, 797, 581});
  presenter.SetSpeakerState(2);
  presenter.DrawFrame(&frame);
  presenter.Present();
  const QImage whole = presenter.ScreenImage();
  const QRgb untouched = qRgb(0x12, 0x34, 0x56);
  for (const QRect area : {QRect(100, 37, 251, 91), QRect(0, 0, 802, 1), QRect(790, 570, 30, 30),
                           QRect(5, 200, 1, 300), QRect(2, 4, 3, 600), QRect(0, 0, 900, 700)}) {
    for (const bool clipped : {false, true}) {
      QImage painted(900, 700, QImage::Format_RGB32);
      painted.fill(untouched);
      {
        QPainter p(&painted);
        if (clipped) p.setClipRect(painted.rect());
        presenter.Paint(p, area);
      }
      for (int y = 0; y < painted.height(); ++y) {
        for (int x = 0; x < painted.width(); ++x) {
          const QRgb expected = !area.contains(x, y)             ? untouched
                                : whole.rect().contains(x, y) ? whole.pixel(x, y)
                                                              : qRgb(0, 0, 0);
          ASSERT_EQ(painted.pixel(x, y), expected)
              << "area " << area.x() << "," << area.y() << " " << area.width() << "x"
              << area.height() << (clipped ? " clipped" : "") << " at " << x << "," << y;
        }
      }
    }
  }
}

TEST_F(PresenterTest, ConvertsTheOtherInputFormats) {
  for (const QImage::Format format :
       {QImage::Format_BGR888, QImage::Format_RGB16, QImage::Format_RGB555}) {
    const QImage frame = SolidFrame(720, 480, QColor(0, 248, 0)).convertToFormat(format);
    presenter.DrawFrame(&frame);
    const QColor c(At(200, 150));  // 5- and 6-bit channels widen with their top bits
    EXPECT_LE(c.red(), 8) << format;
    EXPECT_GE(c.green(), 246) << format;
    EXPECT_LE(c.blue(), 8) << format;
  }
}

TEST_F(PresenterTest, NotReadyDoesNothing) {
  presenter.Release();
  EXPECT_FALSE(presenter.IsReady());
  const QImage frame = SolidFrame(720, 480, Qt::green);
  presenter.DrawFrame(&frame);
  presenter.Present();
  presenter.Clear();
  EXPECT_TRUE(presenter.CompositionImage().isNull());
  // Init without a window keeps the stored one.
  EXPECT_TRUE(presenter.Init(nullptr));
  EXPECT_TRUE(presenter.IsReady());
}

}  // namespace
}  // namespace korvelle
