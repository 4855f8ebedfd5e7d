// The picture and volume buttons with their read-outs, mute, the file button, channel and
// audio selection, and the commands passed straight on.
#include <gtest/gtest.h>

#include "korvelle/control_ids.h"
#include "korvelle/readout_format.h"
#include "korvelle/tests/app_harness.h"

namespace korvelle::app::testing {
namespace {

using Calls = std::vector<std::string>;
using korvelle::testing::VaultCall;

// The read-out rules at the edges: -1, zero without a sign, and the top value 10.
TEST(ReadoutFormat, Values) {
  const std::pair<int, const char*> cases[] = {{-1, "-"}, {0, "0"}, {1, "+1"}, {7, "+7"}, {10, "+10"}};
  for (const auto& [value, text] : cases) EXPECT_EQ(FormatReadout(value), text) << value;
}

class HandlersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Channels 0 and 1 are recorded over the same 30 seconds, in different files, on 2024-03-14 in
    // the calendar's current month.
    h.AddDay(2024, 3, 14, {{0, At(9, 0, 0), At(9, 0, 30), "a.dvr"}, {1, At(9, 0, 0), At(9, 0, 30), "b.dvr"}});
    h.SetRecordDate(2024, 3, 14);
  }
  // Connected and playing with sound: the viewer's Play reports audio on.
  void PlayWithSound() {
    h.Connect();
    h.tiledeck->SetAudioAvailable(true);
    h.tiledeck->SetAudioOnPlay(2);
    // 9:00:05 lies inside both recordings, so Play succeeds; otherwise ASSERT_EQ ends the test
    // early.
    h.hourlineCtrl->SetTimeBarPosition(9, 0, 5);
    h.handlers.OnCommand(kCmdPlay);
    ASSERT_EQ(h.controller.PlayState(), kPlay);
    // Drops the connect and play calls, so each test checks only its own.
    h.log.Clear();
  }

  AppHarness h;
};

struct StepCase {
  int command;
  int readout;
  const char* call;
  const char* text;
};

TEST_F(HandlersTest, PictureAndVolumeStepsShowTheViewersAnswer) {
  PlayWithSound();
  // Brightness and contrast start at 5, the volume at 7; the viewer keeps them in 0..10.
  const StepCase cases[] = {
      {kCmdBrightnessUp, kIdBrightnessReadout, "VideoPropertyIncrement(0, 1)", "+6"},
      {kCmdBrightnessDown, kIdBrightnessReadout, "VideoPropertyIncrement(0, -1)", "+5"},
      {kCmdContrastDown, kIdContrastReadout, "VideoPropertyIncrement(1, -1)", "+4"},
      {kCmdContrastUp, kIdContrastReadout, "VideoPropertyIncrement(1, 1)", "+5"},
      {kCmdVolumeUp, kIdVolumeReadout, "AudioPropertyIncrement(0, 1)", "+8"},
      {kCmdVolumeUp, kIdVolumeReadout, "AudioPropertyIncrement(0, 1)", "+9"},
      {kCmdVolumeUp, kIdVolumeReadout, "AudioPropertyIncrement(0, 1)", "+10"},
      {kCmdVolumeUp, kIdVolumeReadout, "AudioPropertyIncrement(0, 1)", "+10"},
  };
  // Each command gives exactly two calls, the viewer's step and then the read-out of its answer;
  // the fourth volume step shows +10 again because the viewer stops at 10 and the read-out shows
  // its answer, not a count.
  for (const StepCase& c : cases) {
    h.log.Clear();
    h.handlers.OnCommand(c.command);
    EXPECT_EQ(h.log.All(), (Calls{std::string("tiledeck.") + c.call,
                                  "view.SetReadout(" + std::to_string(c.readout) + ", \"" + c.text + "\")"}))
        << c.command;
  }
  // Ten steps down from 10 reach 0, which shows without a sign.
  for (int i = 0; i < 10; ++i) h.handlers.OnCommand(kCmdVolumeDown);
  EXPECT_EQ(h.view.Readout(kIdVolumeReadout), "0");

  // Brightness is raised first, so that the reset back to 5 can be seen.
  h.handlers.OnCommand(kCmdBrightnessUp);
  h.log.Clear();
  h.handlers.OnCommand(kCmdPictureDefault);
  // The default command is a single viewer call with property -1, after which both picture
  // read-outs show +5.
  EXPECT_EQ(h.log.All(), (Calls{"tiledeck.VideoPropertyIncrement(-1, 0)", "view.SetReadout(239, \"+5\")",
                                "view.SetReadout(241, \"+5\")"}));
  // Without sound the volume read-out shows "-".
  h.tiledeck->SetAudioAvailable(false);
  // The step's -1 answer shows as -.
  h.handlers.OnCommand(kCmdVolumeUp);
  EXPECT_EQ(h.view.Readout(kIdVolumeReadout), "-");
}

TEST_F(HandlersTest, PlayWithSoundEnablesTheVolumeButtons) {
  PlayWithSound();
  EXPECT_TRUE(h.view.Enabled(kCmdVolumeDown));
  EXPECT_TRUE(h.view.Enabled(kCmdVolumeUp));
  EXPECT_TRUE(h.view.Enabled(kCmdMute));
  EXPECT_EQ(h.view.Readout(kIdVolumeReadout), "+7");
  // Audio off or no audio renderer: the three are off and the read-out says so.
  for (int n : {1, 0}) {
    h.tiledeck->SetAudioAvailable(false);
    h.tiledeck->FireAudioSelect(n);
    EXPECT_FALSE(h.view.Enabled(kCmdVolumeDown)) << n;
    EXPECT_FALSE(h.view.Enabled(kCmdVolumeUp)) << n;
    EXPECT_FALSE(h.view.Enabled(kCmdMute)) << n;
    EXPECT_EQ(h.view.Readout(kIdVolumeReadout), "-") << n;
  }
}

TEST_F(HandlersTest, MuteAndUnmute) {
  PlayWithSound();
  h.handlers.OnCommand(kCmdMute);
  // Mute reads the volume with a step of 0 (7) and keeps it as SavedVolume, then calls property
  // -1; the read-out shows 0, two buttons go off and the mute button takes its muted look.
  EXPECT_EQ(h.log.All(), (Calls{"tiledeck.AudioPropertyIncrement(0, 0)", "tiledeck.AudioPropertyIncrement(-1, 0)",
                                "view.SetReadout(233, \"0\")", "view.EnableButton(218, 0)",
                                "view.EnableButton(262, 0)",
                                "view.SetButtonLook(264, 276 275 277 274, \"mute off\")"}));
  EXPECT_TRUE(h.handlers.Muted());
  EXPECT_EQ(h.handlers.SavedVolume(), 7);

  // Muted, a new audio selection keeps the volume steps off.
  h.tiledeck->FireAudioSelect(2);
  EXPECT_FALSE(h.view.Enabled(kCmdVolumeDown));
  EXPECT_FALSE(h.view.Enabled(kCmdVolumeUp));
  EXPECT_TRUE(h.view.Enabled(kCmdMute));
  // The volume stays at 0, so the new audio selection does not undo the mute.
  EXPECT_EQ(h.tiledeck->Volume(), 0);

  h.log.Clear();
  h.handlers.OnCommand(kCmdMute);
  // Unmuting steps the volume up by the saved 7 from 0, turns the steps on again and resets
  // SavedVolume to 0.
  EXPECT_EQ(h.log.All(), (Calls{"tiledeck.AudioPropertyIncrement(0, 7)", "view.SetReadout(233, \"+7\")",
                                "view.EnableButton(218, 1)", "view.EnableButton(262, 1)",
                                "view.SetButtonLook(264, 272 271 261 270, \"mute on\")"}));
  EXPECT_EQ(h.tiledeck->Volume(), 7);
  EXPECT_FALSE(h.handlers.Muted());
  EXPECT_EQ(h.handlers.SavedVolume(), 0);
}

// Unmuting while the viewer has no sound keeps the saved volume for the next audio on.
TEST_F(HandlersTest, UnmuteWithoutSoundRestoresAtTheNextAudioOn) {
  PlayWithSound();
  h.handlers.OnCommand(kCmdMute);
  // Audio selection 1 leaves no sound, so the volume controls are off.
  h.tiledeck->FireAudioSelect(1);
  h.handlers.OnCommand(kCmdMute);  // as the window's button would, were it enabled
  EXPECT_FALSE(h.handlers.Muted());
  // The saved 7 is kept for later, while the viewer's volume is still 0.
  EXPECT_EQ(h.handlers.SavedVolume(), 7);
  EXPECT_FALSE(h.view.Enabled(kCmdVolumeUp));
  EXPECT_EQ(h.tiledeck->Volume(), 0);

  h.log.Clear();
  h.tiledeck->FireAudioSelect(2);
  // The next audio-on reads 0 with a step of 0, then steps up by the saved 7.
  EXPECT_EQ(h.log.Only({"tiledeck.", "view.SetReadout"}),
            (Calls{"tiledeck.AudioPropertyIncrement(0, 0)", "tiledeck.AudioPropertyIncrement(0, 7)",
                   "view.SetReadout(233, \"+7\")"}));
  EXPECT_EQ(h.tiledeck->Volume(), 7);
  EXPECT_TRUE(h.view.Enabled(kCmdVolumeUp));
}

// A channel picked on the timeline while muted: the not-muted look at once, the volume back
// with the next audio selection.
TEST_F(HandlersTest, ChannelSelectWhileMuted) {
  PlayWithSound();
  h.handlers.OnCommand(kCmdMute);
  // Stopped first, so the channel is picked with nothing playing.
  h.handlers.OnCommand(kCmdStop);
  h.log.Clear();

  h.hourlineSink.ChannelSelect(1);
  EXPECT_EQ(h.tiledeck->Channel(), 1);
  EXPECT_FALSE(h.handlers.Muted());
  EXPECT_EQ(h.handlers.SavedVolume(), 7);
  EXPECT_EQ(h.view.Look(kCmdMute)->toolTip, "mute on");
  EXPECT_EQ(h.view.Readout(kIdBrightnessReadout), "+5");
  EXPECT_EQ(h.view.Readout(kIdContrastReadout), "+5");
  const Calls calls = h.log.Only({"tiledeck.put_ChannelSelect", "tiledeck.VideoProperty", "view.SetButtonLook"});
  // The channel is set, both picture properties are read back with step 0 for their read-outs, and
  // the mute button takes its unmuted look without any audio call.
  EXPECT_EQ(calls, (Calls{"tiledeck.put_ChannelSelect(1)", "tiledeck.VideoPropertyIncrement(0, 0)",
                          "tiledeck.VideoPropertyIncrement(1, 0)",
                          "view.SetButtonLook(264, 272 271 261 270, \"mute on\")"}));

  h.hourlineCtrl->SetTimeBarPosition(9, 0, 5);
  // Playing again with sound brings back the saved 7 and resets SavedVolume.
  h.handlers.OnCommand(kCmdPlay);
  EXPECT_EQ(h.tiledeck->Volume(), 7);
  EXPECT_EQ(h.view.Readout(kIdVolumeReadout), "+7");
  EXPECT_EQ(h.handlers.SavedVolume(), 0);
}

TEST_F(HandlersTest, FileOpenAndClose) {
  // The fake file manager is set to report recorder type 2, which the controller takes on when the
  // file opens.
  h.vault->SetDvrType(3, 2);
  h.handlers.OnCommand(kCmdFile);
  EXPECT_EQ(h.vault->ConnectedMedia(), kMediaSingleFile);
  EXPECT_EQ(h.controller.DvrType(), 2);
  // The file button is off while the switch runs and on again last; connect and the media list are
  // off while a file is open, and the picture read-outs show +5.
  const Calls opened = {"view.EnableButton(245, 0)",
                        "view.SetButtonLook(216, 231 231 231 229)",
                        "view.EnableButton(216, 0)",
                        "view.SetButtonLook(245, 373 376 374 375, \"file close\")",
                        "view.EnableMediaList(0)",
                        "view.SetReadout(239, \"+5\")",
                        "view.SetReadout(241, \"+5\")",
                        "view.EnableButton(245, 1)"};
  // Only the calls named here are compared, so other window calls in between do not matter.
  const auto fileCalls = [&] {
    return h.log.Only({"view.EnableButton(245", "view.EnableButton(216", "view.SetButtonLook",
                       "view.EnableMediaList", "view.SetReadout(239", "view.SetReadout(241"});
  };
  EXPECT_EQ(fileCalls(), opened);

  h.log.Clear();
  h.handlers.OnCommand(kCmdFile);
  EXPECT_FALSE(h.controller.Connected());
  // Closing reverses it: the file button's open look, the media list on, the picture read-outs -,
  // and the connect look and button back.
  const Calls closed = {"view.EnableButton(245, 0)",
                        "view.SetButtonLook(245, 360 363 362 361, \"file open\")",
                        "view.EnableMediaList(1)",
                        "view.SetReadout(239, \"-\")",
                        "view.SetReadout(241, \"-\")",
                        "view.SetButtonLook(216, 233 231 235 231)",
                        "view.EnableButton(216, 1)",
                        "view.EnableButton(245, 1)"};
  EXPECT_EQ(fileCalls(), closed);
  // The connect button's look is set without a tooltip.
  EXPECT_EQ(h.view.Look(kCmdConnect)->toolTip, std::nullopt);  // the connect tooltip stays
}

TEST_F(HandlersTest, FileThatDoesNotOpenKeepsTheNoFileLook) {
  // ConnectMedia answering S_FALSE counts as not opened.
  h.vault->SetResult(VaultCall::ConnectMedia, S_FALSE);
  h.handlers.OnCommand(kCmdFile);
  EXPECT_FALSE(h.controller.Connected());
  // The file button still offers opening, and connect and the media list stay on.
  EXPECT_EQ(h.view.Look(kCmdFile)->toolTip, "file open");
  EXPECT_TRUE(h.view.Enabled(kCmdConnect));
  EXPECT_TRUE(h.view.MediaListEnabled());
}

// Commands passed on to the controller; print and save need no medium.
TEST_F(HandlersTest, CommandsPassedOn) {
  struct Case {
    int command;
    bool connected;
    Calls tiledeck;
  };
  const Case cases[] = {
      {kCmdPrint, false, {"tiledeck.Print"}},
      {kCmdSave, false, {"tiledeck.Save"}},
      {kCmdNext, false, {}},
      {kCmdNext, true, {"tiledeck.ShowNextChannels", "tiledeck.get_VisibleChannelGroup"}},
      {kCmdViewQuad, true, {"tiledeck.SetViewMode(4)", "tiledeck.get_VisibleChannelGroup"}},
      {kCmdViewOriginal, false, {"tiledeck.SetViewMode(-1)"}},
      {kCmdReload, false, {}},
  };
  for (const Case& c : cases) {
    // ToggleConnection is called only when a case needs the other state, so the cases run in order
    // against one harness.
    if (c.connected != h.controller.Connected()) h.controller.ToggleConnection(0);
    h.log.Clear();
    EXPECT_TRUE(h.handlers.OnCommand(c.command));
    const Calls calls = h.log.Only({"tiledeck."});
    ASSERT_GE(calls.size(), c.tiledeck.size()) << c.command;
    // Only the leading viewer calls are compared, since more may follow; a case that lists none
    // must have no viewer call at all.
    EXPECT_EQ(Calls(calls.begin(), calls.begin() + c.tiledeck.size()), c.tiledeck) << c.command;
    if (c.tiledeck.empty()) {
      EXPECT_TRUE(calls.empty()) << c.command;
    }
  }
  // Commands the window handles itself are refused with false.
  for (int windowsOwn : {kCmdOk, kCmdCancel, kCmdMinimize, kCmdClose, kCmdConnect}) {
    EXPECT_FALSE(h.handlers.OnCommand(windowsOwn)) << windowsOwn;
  }
}

TEST_F(HandlersTest, ViewModeDoesNothingWhilePlaying) {
  PlayWithSound();
  for (int command : {kCmdViewOriginal, kCmdViewSingle, kCmdViewQuad, kCmdViewNinefold}) {
    h.handlers.OnCommand(command);
  }
  // Not a single call, not even to the viewer, while playing.
  EXPECT_TRUE(h.log.All().empty());
}

TEST_F(HandlersTest, ReloadEventAndFirstChannelChange) {
  h.Connect();
  // A reload event reads the calendar's current day again, 14.
  h.tiledeck->FireReload();
  EXPECT_EQ(h.log.Only({"daygrid.get_CurrentDay"}), Calls{"daygrid.get_CurrentDay -> 14"});
  // The timeline's page follows the viewer's visible channels (its first row moves just far
  // enough to show channel 9); the scroller follows the page.
  h.tiledeck->SetVisibleChannelGroup(0xFF00);
  h.handlers.OnCommand(kCmdNext);
  // The scroller position follows the timeline's first row.
  EXPECT_EQ(h.view.ScrollerPos(), 1);
  // SetFirstChannel sets the timeline's first row directly.
  h.controller.SetFirstChannel(3);
  int first = 0;
  h.hourlineCtrl->get_FirstChannel(&first);
  EXPECT_EQ(first, 3);
}

// A file manager that fails answers "nothing" and a diagnostic line; nothing is thrown.
TEST_F(HandlersTest, FailingFileManagerCallsAnswerNothing) {
  h.Connect();
  for (VaultCall call : {VaultCall::GetDayState, VaultCall::GetTimeState, VaultCall::GetFileData,
                         VaultCall::GetDvrType, VaultCall::GetDefaultChannel, VaultCall::GetRecordDate}) {
    // Every file manager query fails with E_UNEXPECTED.
    h.vault->SetResult(call, E_UNEXPECTED);
  }
  // Each client query answers empty text or 0 instead of failing.
  EXPECT_EQ(h.controller.Client().GetDayState(2024, 3), 0u);
  EXPECT_EQ(h.controller.Client().GetTimeState(14), "");
  EXPECT_EQ(h.controller.Client().GetFileData(9, 0, 0), "");
  EXPECT_EQ(h.controller.QueryDvrType(0), 0);
  EXPECT_EQ(h.controller.Client().GetDefaultChannel(), 0);
  EXPECT_EQ(h.controller.Client().GetRecordDate(), 0);
  // With no day data, selecting the day and pressing Play leave the controller stopped.
  h.daygridSink.DaySelect(14);
  h.handlers.OnCommand(kCmdPlay);
  EXPECT_EQ(h.controller.PlayState(), kStopped);
}

}  // namespace
}  // namespace korvelle::app::testing
