/*
 * Sets up the program's playback over real components and reads back what the viewer shows.
 * SetUpWith points the external disk setting at a generated folder, creates the four components by
 * class id, lays their widgets into one window, and wires the controller, handlers and sinks to
 * them; TearDown undoes the connection and the advisories. What plays is read from the viewer's
 * grabbed picture (Shown), or from its paint log through a Follow that FollowFromNow begins and
 * each Take moves forward. Request, PickDay and Connect note the run-end count, and Settle waits
 * for a later end.
 */
#include "korvelle/tests/end_to_end_fixture.h"

#include <QImage>
#include <QTest>
#include <cstdio>

#include "common/playback_time_block.h"
#include "platform/component.h"
#include "platform/registry.h"
#include "platform/testing/gst_test_environment.h"
#include "platform/testing/pump_until.h"
#include "platform/widget_control.h"

namespace korvelle::app::testing {

namespace mg = korvelle::mediagen;

void EndToEndFixture::SetUpWith(const std::string& folder) {
  korvelle::testing::InitGstForTests();
  // Written before any component is created, so whichever of them reads this value sees the
  // medium's folder.
  Registry::SetString(Hive::CurrentUser, "Software\\Velmora\\Vaultkeeper", "ExternalHdd", folder);
  ASSERT_EQ(CreateInstance(CLSID_Vaultkeeper, &vault), S_OK);
  ASSERT_EQ(CreateInstance(CLSID_Tiledeck, &tiledeck), S_OK);
  ASSERT_EQ(CreateInstance(CLSID_Hourline, &hourline), S_OK);
  ASSERT_EQ(CreateInstance(CLSID_Daygrid, &daygrid), S_OK);
  window.resize(1024, 768);
  viewer = tiledeck.As<IWidgetControl>()->GetWidget(&window);
  ASSERT_NE(viewer, nullptr);
  viewer->setGeometry(13, 38, 802, 586);
  // The paint log watches the viewer widget once it exists; Follow and Take read it by index.
  paints = std::make_unique<korvelle::testing::PaintLog>(viewer);
  hourline.As<IWidgetControl>()->GetWidget(&window)->setGeometry(30, 636, 735, 117);
  daygrid.As<IWidgetControl>()->GetWidget(&window)->setGeometry(827, 277, 187, 151);
  view.SetHandlers(&handlers);
  controller.InitControls(&view, {daygrid, hourline, tiledeck}, vault);
  daygridSink.Advise(daygrid.Get());
  hourlineSink.Advise(hourline.Get());
  tiledeckSink.Advise(tiledeck.Get());
  // runEnds counts the viewer's EndOfStream events for Settle; the cookie is kept for TearDown's
  // Unadvise.
  ASSERT_EQ(tiledeck->Advise(&runEnds, &runEndsCookie), S_OK);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
}

void EndToEndFixture::TearDown() {
  // The controller is disconnected before the sinks stop listening.
  controller.DisconnectAtExit();
  daygridSink.Unadvise();
  hourlineSink.Unadvise();
  tiledeckSink.Unadvise();
  // The null check covers a SetUpWith whose assertion returned before the viewer component was
  // created.
  if (tiledeck) tiledeck->Unadvise(runEndsCookie);
  paints.reset();
}

bool EndToEndFixture::PumpUntil(const std::function<bool()>& done, int ms) {
  return korvelle::testing::PumpUntil(done, ms);
}

std::optional<mg::FrameIdentity> EndToEndFixture::Shown() {
  // The viewer is 802 by 586, so this crop drops one pixel on each edge, and the generator's
  // reader gets tightly typed BGR rows.
  const QImage bgr =
      viewer->grab().toImage().copy(1, 1, 800, 584).convertToFormat(QImage::Format_BGR888);
  return mg::ReadFrameIdentity(bgr.constBits(), bgr.width(), bgr.height(),
                               static_cast<int>(bgr.bytesPerLine()), false);
}

std::string EndToEndFixture::Describe(const std::optional<mg::FrameIdentity>& f) const {
  if (!f) return "no frame";
  // For example, a frame at origin_ + 3 with frame number 7 reads "3s f7".
  return std::to_string(f->recordTime - origin_) + "s f" + std::to_string(f->frameNumber);
}

::testing::AssertionResult EndToEndFixture::Shows(std::int64_t time, int frame, int ms) {
  // Begun before waiting, so a frame already on the screen counts as well as one painted later.
  Follow follow = FollowFromNow();
  auto shown = [&] {
    for (const Picture& p : Take(follow))
      if (p == mg::FrameIdentity{0, time, frame}) return true;
    return false;
  };
  if (PumpUntil(shown, ms)) {
    return ::testing::AssertionSuccess();
  }
  // These stay -1 in the failure text when the playback time block cannot be opened.
  std::int32_t seek = -1, current = -1, showFrames = -1;
  if (PlaybackTimeBlock* block = OpenPlaybackTimeBlock()) {
    seek = ReadField(block->SeekFlag);
    current = ReadField(block->CurrentTime);
    showFrames = ReadField(block->ShowFrames);
  }
  return ::testing::AssertionFailure()
         << "[state " << controller.PlayState() << " bar " << Bar() << " seek " << seek
         << " current " << current << " showFrames " << showFrames << "] "
         << "shows " << Describe(Shown()) << ", wanted "
         << Describe(mg::FrameIdentity{0, time, frame});
}

EndToEndFixture::Follow EndToEndFixture::FollowFromNow() {
  Follow follow;
  // The grab paints the viewer: what that paint showed, read from the frame itself, where it
  // told the paint log; else what the grab reads.
  follow.next = paints->Size();
  const Picture grabbed = Shown();
  // If the grab added nothing to the paint log, its picture is queued by hand; otherwise the
  // logged paint at follow.next already holds it.
  if (follow.next == paints->Size()) follow.first.push_back(grabbed);
  return follow;
}

std::vector<EndToEndFixture::Picture> EndToEndFixture::Take(Follow& follow) {
  std::vector<Picture> shown;
  auto add = [&](const Picture& p) {
    // follow.last carries over between takes, so after last = A the pictures A, A, B give only B.
    if (follow.last && *follow.last == p) return;
    follow.last = p;
    shown.push_back(p);
  };
  for (const Picture& p : follow.first) add(p);
  follow.first.clear();
  for (; follow.next < paints->Size(); ++follow.next) add(paints->At(follow.next));
  return shown;
}

bool EndToEndFixture::ShowsFrom(std::int64_t time, int ms) {
  Follow follow = FollowFromNow();
  return PumpUntil([&] {
    // Empty (black) pictures never count; the first frame at or after `time` ends the wait.
    for (const Picture& f : Take(follow))
      if (f && f->recordTime >= time) return true;
    return false;
  }, ms);
}

std::string EndToEndFixture::Bar() {
  int h = 0, m = 0, s = 0;
  hourline->GetTimeBarPosition(&h, &m, &s);
  char text[32];
  // Formats a bar position such as "10:00:03".
  std::snprintf(text, sizeof text, "%d:%02d:%02d", h, m, s);
  return text;
}

void EndToEndFixture::DragTo(int h, int m, int s) {
  // SeekFlag is set before the event, in the order the timeline uses at the end of a drag.
  if (PlaybackTimeBlock* block = OpenPlaybackTimeBlock()) WriteField(block->SeekFlag, 1);
  hourlineSink.StepPlay(h, m, s);
}

void EndToEndFixture::PutBar(int h, int m, int s) {
  hourline->put_PlaybackMode(0);
  hourline->SetTimeBarPosition(h, m, s);
}

void EndToEndFixture::Request(int command) {
  // The count is noted before the command, so a run end that the command itself brings about is
  // later than the note and satisfies Settle.
  endsBeforeRequest = runEnds.ends;
  handlers.OnCommand(command);
}

void EndToEndFixture::PickDay(int day) {
  endsBeforeRequest = runEnds.ends;
  daygridSink.DaySelect(day);
}

void EndToEndFixture::Settle() {
  // Waits up to 20 s; a timeout is recorded as a failure naming the frame on screen, and the test
  // goes on.
  if (!PumpUntil([&] { return runEnds.ends > endsBeforeRequest; }, 20000))
    ADD_FAILURE() << "the viewer's run that showed " << Describe(Shown()) << " never ended";
}

void EndToEndFixture::Connect() {
  // Noted before connecting, so a Settle after Connect waits for the run that the connect starts.
  endsBeforeRequest = runEnds.ends;
  controller.QueryDvrType(0);
  ASSERT_TRUE(controller.ToggleConnection(0));
}

}  // namespace korvelle::app::testing
