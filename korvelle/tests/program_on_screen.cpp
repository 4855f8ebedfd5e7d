#include "korvelle/tests/program_on_screen.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QScreen>
#include <QTest>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include <gtest/gtest.h>

#include "common/itiledeck.h"
#include "korvelle/control_ids.h"
#include "korvelle/main_skin_table.h"
#include "korvelle/tests/view_picture.h"
#include "platform/component.h"
#include "platform/registry.h"
#include "platform/testing/pump_until.h"
#include "platform/testing/test_environment.h"
#include "skin/gdi_font.h"

namespace korvelle::testing {

mg::FrameIdentity FrameAfter(mg::FrameIdentity f) {
  if (++f.frameNumber == kFps) {
    f.frameNumber = 0;
    ++f.recordTime;
  }
  return f;
}

// The key frame that reverse play shows first from a frame: its second's own, or the one of
// the second before when it is that key frame itself.
mg::FrameIdentity KeyFrameBefore(mg::FrameIdentity f) {
  if (f.frameNumber == 0) --f.recordTime;
  f.frameNumber = 0;
  return f;
}

// Frames counted from the recording's start: what a user reads off the picture.
int Count(const mg::FrameIdentity& f) {
  return static_cast<int>(f.recordTime - kStart) * kFps + f.frameNumber;
}

std::string Describe(const std::optional<mg::FrameIdentity>& f) {
  if (!f) return "no frame";
  return std::to_string(f->recordTime - kStart) + "s f" + std::to_string(f->frameNumber) +
         " (" + std::to_string(Count(*f)) + ")";
}

std::string Describe(const std::vector<mg::FrameIdentity>& frames) {
  std::string text;
  for (const mg::FrameIdentity& f : frames) text += " " + Describe(f);
  return text.empty() ? " nothing" : text;
}

ProgramAtTheFirstFrame::ProgramAtTheFirstFrame(mg::Layout layout, std::vector<mg::Gap> gaps,
                                               std::string* error)
    : ProgramAtTheFirstFrame(OneFile(layout, std::move(gaps)), error) {}

ProgramAtTheFirstFrame::ProgramAtTheFirstFrame(const mg::MediumSpec& description,
                                               std::string* error) {
  display_ = XDisplayDriver::Connect();
  if (!display_) {
    *error = "no X display with XTEST";
    return;
  }
  const std::string medium = TempDir() + "/medium-" + std::to_string(++media_);
  if (!mg::GenerateMedium(description, medium, nullptr, error)) return;
  Registry::SetString(Hive::CurrentUser, "Software\\Velmora\\Vaultkeeper", "ExternalHdd", medium);
  program_.start(QString::fromStdString(BuildDir() + "/bin/korvelle"), {});
  if (!program_.waitForStarted(10000)) {
    *error = "the program did not start";
    return;
  }
  std::optional<QRect> window;
  const auto shownWindow = [&] {
    return !Running() || (window = display_->ShownWindowOf(program_.processId(), {1024, 768}));
  };
  if (!PumpUntil(shownWindow, 30000) || !window) {
    *error = "no window";
    return;
  }
  corner_ = window->topLeft();
  // The media list stands on "External HDD".
  Click(app::kCmdConnect);
  std::optional<mg::FrameIdentity> shown;
  if (!PumpUntil([&] {
        shown = Shown();
        return !Running() || (shown && Count(*shown) == 0);
      }, 20000)) {
    *error = "after connecting the screen shows " + Describe(shown);
  } else if (!Running()) {
    *error = "the program ended after connecting";
  }
}

ProgramAtTheFirstFrame::~ProgramAtTheFirstFrame() {
  program_.kill();
  program_.waitForFinished();
}

bool ProgramAtTheFirstFrame::Running() const { return program_.state() == QProcess::Running; }

mg::MediumSpec ProgramAtTheFirstFrame::OneFile(mg::Layout layout, std::vector<mg::Gap> gaps) {
  mg::ChannelSpec c;
  c.channel = 0;
  c.fps = kFps;
  c.gaps = std::move(gaps);
  return mg::OneFileMedium(layout, kStart, 16, {c});
}

// A click in the middle of a button of the main window.
void ProgramAtTheFirstFrame::Click(int id) {
  const MainSkinRow& b = MainSkinTable()[MainSkinRowOf(id)];
  display_->Click(corner_ + QPoint(b.x + b.width / 2, b.y + b.height / 2));
}

// The frame that the screen shows in the viewer; nothing while it is black.
std::optional<mg::FrameIdentity> ProgramAtTheFirstFrame::Shown() const {
  const QRect view(corner_ + QPoint(13, 38), QSize(802, 586));
  return FrameInView(QGuiApplication::primaryScreen()
                                  ->grabWindow(0, view.x(), view.y(), view.width(), view.height())
                                  .toImage());
}

// How a button of the main window looks on the screen now.
QImage ProgramAtTheFirstFrame::ButtonLook(int id) const {
  const MainSkinRow& b = MainSkinTable()[MainSkinRowOf(id)];
  return QGuiApplication::primaryScreen()
      ->grabWindow(0, corner_.x() + b.x, corner_.y() + b.y, b.width, b.height)
      .toImage();
}

// Waits for the Stop however long the program takes: the button of the mode that plays, off
// and pressed in while it plays, comes back out.
std::optional<mg::FrameIdentity> ProgramAtTheFirstFrame::Stop() {
  constexpr int kModes[] = {app::kCmdPlay, app::kCmdReversePlay, app::kCmdFastForward,
                            app::kCmdFastBackward};
  std::vector<QImage> playing;
  for (const int id : kModes) playing.push_back(ButtonLook(id));
  Click(app::kCmdStop);
  const bool stopped = PumpUntil([&] {
    for (std::size_t i = 0; i < playing.size(); ++i)
      if (ButtonLook(kModes[i]) != playing[i]) return true;
    return false;
  }, 20000);
  if (!stopped) {
    ADD_FAILURE() << "no mode button came back out after the Stop";
    return std::nullopt;
  }
  return Shown();
}

// Plays until the screen shows `ms` of the recording; false if it never does, with what it
// showed last in `shows`.
bool ProgramAtTheFirstFrame::PlayInto(int ms, std::string* shows) {
  Click(app::kCmdPlay);
  std::optional<mg::FrameIdentity> shown;
  const bool reached = PumpUntil([&] {
    shown = Shown();
    return shown && Count(*shown) * 1000 >= ms * kFps;
  }, 20000);
  *shows = Describe(shown);
  return reached;
}

// The frames the screen shows after `from` for `ms`, each as it comes, until `done` says
// enough.
std::vector<mg::FrameIdentity> ProgramAtTheFirstFrame::Watch(
    mg::FrameIdentity from, int ms,
    const std::function<bool(const mg::FrameIdentity&)>& done) const {
  std::vector<mg::FrameIdentity> seen;
  mg::FrameIdentity last = from;
  PumpUntil([&] {
    const std::optional<mg::FrameIdentity> shown = Shown();
    if (!shown || *shown == last) return false;
    last = *shown;
    seen.push_back(last);
    return done && done(last);
  }, ms);
  return seen;
}

// Which of the recording times `candidates` the timeline's readout beside the bar shows:
// each is drawn as the timeline draws it and laid over the grab; the one that covers the
// text best. Nothing when none comes close.
std::optional<std::int64_t> ProgramAtTheFirstFrame::Readout(
    const std::vector<std::int64_t>& candidates) const {
  const QSize size(735, 117);
  const QImage grab = QGuiApplication::primaryScreen()
                          ->grabWindow(0, corner_.x() + 30, corner_.y() + 636, size.width(),
                                       size.height())
                          .toImage()
                          .convertToFormat(QImage::Format_RGB32);
  const QColor bar(52, 201, 255);
  auto isText = [&](QRgb c) {
    return std::abs(qRed(c) - bar.red()) + std::abs(qGreen(c) - bar.green()) +
               std::abs(qBlue(c) - bar.blue()) < 90;
  };
  std::optional<std::int64_t> best;
  double bestScore = 0.5;
  for (std::int64_t t : candidates) {
    const std::time_t tt = t;
    std::tm parts{};
    gmtime_r(&tt, &parts);
    char text[16];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", parts.tm_hour, parts.tm_min,
                  parts.tm_sec);
    const double hours = parts.tm_hour + parts.tm_min / 60.0 + parts.tm_sec / 3600.0;
    // The view runs from -3.0 to 24.05 hours across and 9 rows down to 0; the text stands
    // 0.2 hours right of the bar with its baseline at 3.75.
    const QPointF at((hours + 0.2 + 3.0) / 27.05 * size.width(),
                     (9.0 - 3.75) / 9.0 * size.height());
    QImage drawn(size, QImage::Format_RGB32);
    drawn.fill(Qt::black);
    {
      QPainter painter(&drawn);
      painter.setFont(MakeGdiFont(QStringLiteral("Tahoma"), 12, 700));
      painter.setPen(bar);
      painter.drawText(at, QString::fromLatin1(text));
    }
    int both = 0, either = 0;
    const int x0 = static_cast<int>(at.x()) - 2;
    for (int y = static_cast<int>(at.y()) - 16; y < static_cast<int>(at.y()) + 5; ++y) {
      for (int x = x0; x < x0 + 70 && x < size.width(); ++x) {
        const bool a = isText(grab.pixel(x, y));
        const bool b = isText(drawn.pixel(x, y));
        both += a && b;
        either += a || b;
      }
    }
    const double score = either ? static_cast<double>(both) / either : 0.0;
    if (score > bestScore) {
      bestScore = score;
      best = t;
    }
  }
  return best;
}

// Waits until the screen shows a frame other than `now`, or `ms` have passed.
void ProgramAtTheFirstFrame::NextShown(const std::optional<mg::FrameIdentity>& now,
                                       int ms) {
  PumpUntil([&] {
    const std::optional<mg::FrameIdentity> shown = Shown();
    return shown && shown != now;
  }, ms);
}

bool HasViewer() {
  CLSID clsid;
  return SUCCEEDED(CLSIDFromProgID(kTiledeckProgId, &clsid));
}

// The readout's time read off the screen, as a text for a message.
std::string DescribeTime(const std::optional<std::int64_t>& t) {
  if (!t) return "no readable time";
  return std::to_string(*t - kStart) + "s";
}

// Recording times around a frame's own, for the readout.
std::vector<std::int64_t> AroundFrame(const mg::FrameIdentity& f) {
  std::vector<std::int64_t> times;
  for (std::int64_t t = f.recordTime - 3; t <= f.recordTime + 3; ++t) times.push_back(t);
  return times;
}

// The readout beside the bar says the time of the frame on the screen.
void ExpectReadoutOf(const ProgramAtTheFirstFrame& program,
                     const std::optional<mg::FrameIdentity>& shown, const std::string& after) {
  if (!shown) return;
  const std::optional<std::int64_t> readout = program.Readout(AroundFrame(*shown));
  EXPECT_TRUE(readout == shown->recordTime)
      << "after " << after << " on " << Describe(shown) << " the readout says "
      << DescribeTime(readout);
}

}  // namespace korvelle::testing
