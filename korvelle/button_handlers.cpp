/*
 * Maps the main window's command identifiers to playback controller calls and then updates the
 * buttons and read-outs through the view interface. Playing, stopping and opening a file switch
 * whole sets of buttons. Mute keeps the volume it saved until sound is on again. A saved volume
 * stays pending until an audio selection or an unmute can apply it.
 */
#include "korvelle/button_handlers.h"

#include "korvelle/control_ids.h"
#include "korvelle/readout_format.h"

namespace korvelle::app {

namespace {

const ButtonLook kMuteOffLook{{272, 271, 261, 270}, "mute on"};
const ButtonLook kMutedLook{{276, 275, 277, 274}, "mute off"};
const ButtonLook kNoFileLook{{360, 363, 362, 361}, "file open"};
const ButtonLook kFileOpenLook{{373, 376, 374, 375}, "file close"};
const ButtonLook kConnectWhileFileLook{{231, 231, 231, 229}, std::nullopt};
const ButtonLook kConnectBackFromFileLook{{233, 231, 235, 231}, std::nullopt};

// Ordered as play types 1 to 4, so OnPlay picks the mode button with type - kPlay.
constexpr int kModeButtons[] = {kCmdPlay, kCmdReversePlay, kCmdFastForward, kCmdFastBackward};
constexpr int kStepButtons[] = {kCmdStepForward, kCmdStepBackward, kCmdGoToLast, kCmdGoToFirst};
constexpr int kPictureButtons[] = {kCmdBrightnessDown, kCmdBrightnessUp, kCmdContrastDown,
                                   kCmdContrastUp, kCmdPictureDefault};

}  // namespace

CButtonHandlers::CButtonHandlers(CPlaybackController& controller, IMainWindowView& view)
    : controller_(controller), view_(view) {}

bool CButtonHandlers::OnCommand(int id) {
  switch (id) {
    case kCmdVolumeDown:
      SetReadout(kIdVolumeReadout, controller_.AudioPropertyIncrement(0, -1));
      return true;
    case kCmdVolumeUp:
      SetReadout(kIdVolumeReadout, controller_.AudioPropertyIncrement(0, 1));
      return true;
    case kCmdMute:
      OnMuteToggle();
      return true;
    case kCmdBrightnessDown:
      SetReadout(kIdBrightnessReadout, controller_.VideoPropertyIncrement(0, -1));
      return true;
    case kCmdBrightnessUp:
      SetReadout(kIdBrightnessReadout, controller_.VideoPropertyIncrement(0, 1));
      return true;
    case kCmdContrastDown:
      SetReadout(kIdContrastReadout, controller_.VideoPropertyIncrement(1, -1));
      return true;
    case kCmdContrastUp:
      SetReadout(kIdContrastReadout, controller_.VideoPropertyIncrement(1, 1));
      return true;
    case kCmdPictureDefault: {
      // Resetting the picture returns a single value, which is shown in both the brightness and
      // the contrast read-outs.
      const int v = controller_.VideoPropertyIncrement(-1, 0);
      SetReadout(kIdBrightnessReadout, v);
      SetReadout(kIdContrastReadout, v);
      return true;
    }
    case kCmdPlay:
      OnPlay(kPlay);
      return true;
    case kCmdReversePlay:
      OnPlay(kReversePlay);
      return true;
    case kCmdFastForward:
      OnPlay(kFastForward);
      return true;
    case kCmdFastBackward:
      OnPlay(kFastBackward);
      return true;
    case kCmdStepForward:
      OnStep(kStepForward);
      return true;
    case kCmdStepBackward:
      OnStep(kStepBackward);
      return true;
    case kCmdGoToLast:
      OnStep(kGoToLast);
      return true;
    case kCmdGoToFirst:
      OnStep(kGoToFirst);
      return true;
    case kCmdStop:
      OnStop();
      return true;
    case kCmdFile:
      OnFile();
      return true;
    case kCmdPrint:
      controller_.Print();
      return true;
    case kCmdSave:
      controller_.Save();
      return true;
    case kCmdNext:
      controller_.NextChannels();
      return true;
    case kCmdReload:
      controller_.ReloadDay();
      return true;
    case kCmdViewOriginal:
      controller_.ChangeViewMode(-1);
      return true;
    case kCmdViewSingle:
      controller_.ChangeViewMode(1);
      return true;
    case kCmdViewQuad:
      controller_.ChangeViewMode(4);
      return true;
    case kCmdViewNinefold:
      controller_.ChangeViewMode(8);
      return true;
    default:
      return false;
  }
}

void CButtonHandlers::OnStop() {
  controller_.StopPlayback();
  // The stopped button set is applied only if the controller really reports stopped; otherwise the
  // buttons stay as they were.
  if (controller_.PlayState() == kStopped) ApplyStoppedSet();
}

void CButtonHandlers::OnEndOfStream() {
  // A step that is still settling consumes the end of stream. Only when the controller cannot go
  // on to another recording does playback stop.
  if (controller_.SettleAfterStep()) return;
  if (!controller_.ContinueAfterEnd()) OnStop();
}

void CButtonHandlers::OnPlay(int type) {
  // The current playback is stopped through the window's command path before a new mode starts.
  view_.SendCommand(kCmdStop);
  const TimeOfDay p = controller_.GetStartPosition(type);
  // An invalid start position skips the seek. A failed seek stops again and leaves the buttons as
  // the stop set them.
  if (p.IsPosition() && !controller_.SeekAndPlay(p)) {
    view_.SendCommand(kCmdStop);
    return;
  }
  // Only the active mode's button is disabled, so the other modes stay available for switching.
  if (controller_.PlayState() == type) ApplyPlayingSet(kModeButtons[type - kPlay]);
}

void CButtonHandlers::OnStep(int type) {
  const TimeOfDay p = controller_.GetStartPosition(type);
  if (p.IsPosition()) controller_.SeekAndPlay(p);
}

void CButtonHandlers::OnMuteToggle() {
  if (!muted_) {
    muted_ = true;
    // A zero step reads the current volume without changing it, and that value is kept for
    // unmuting.
    savedVolume_ = controller_.AudioPropertyIncrement(0, 0);
    SetReadout(kIdVolumeReadout, controller_.AudioPropertyIncrement(-1, 0));
    view_.EnableButton(kCmdVolumeDown, false);
    view_.EnableButton(kCmdVolumeUp, false);
    SetMuteLook(true);
    return;
  }
  // Sound is given back only while audio is on (2). The saved volume is passed as the step, for
  // example 7 when 7 was saved.
  if (audioSelect_ == 2) {
    SetReadout(kIdVolumeReadout, controller_.AudioPropertyIncrement(0, savedVolume_));
    savedVolume_ = 0;
    view_.EnableButton(kCmdVolumeDown, true);
    view_.EnableButton(kCmdVolumeUp, true);
  }
  // Without sound the saved volume waits for the next audio selection of 2.
  muted_ = false;
  SetMuteLook(false);
}

void CButtonHandlers::OnFile() {
  // The file button is disabled while the connection toggles and is enabled again in both
  // outcomes.
  view_.EnableButton(kCmdFile, false);
  if (controller_.ToggleConnection(kMediaSingleFile)) {
    view_.SetButtonLook(kCmdConnect, kConnectWhileFileLook);
    view_.EnableButton(kCmdConnect, false);
    view_.SetButtonLook(kCmdFile, kFileOpenLook);
    view_.EnableMediaList(false);
    ShowPictureReadouts();
  } else {
    view_.SetButtonLook(kCmdFile, kNoFileLook);
    view_.EnableMediaList(true);
    view_.SetReadout(kIdBrightnessReadout, "-");
    view_.SetReadout(kIdContrastReadout, "-");
    view_.SetButtonLook(kCmdConnect, kConnectBackFromFileLook);
    view_.EnableButton(kCmdConnect, true);
  }
  view_.EnableButton(kCmdFile, true);
}

void CButtonHandlers::OnChannelSelect(int channel) {
  controller_.SelectChannel(channel);
  ShowPictureReadouts();
  // Changing channel drops the muted state and look but keeps savedVolume_, so the next audio
  // selection can still apply it.
  if (muted_) {
    muted_ = false;
    SetMuteLook(false);
  }
}

void CButtonHandlers::OnAudioSelect(int audioSelect) {
  audioSelect_ = audioSelect;
  const bool on = audioSelect == 2;
  // Muted, the volume steps stay off until the mute button gives the sound back.
  view_.EnableButton(kCmdVolumeDown, on && !muted_);
  view_.EnableButton(kCmdVolumeUp, on && !muted_);
  view_.EnableButton(kCmdMute, on);
  // A pending saved volume is applied as the difference to the current one. For example, saved 7
  // and current 2 give a step of 5. Otherwise the current volume is just read and shown.
  if (!muted_ && savedVolume_ > 0) {
    const int current = controller_.AudioPropertyIncrement(0, 0);
    SetReadout(kIdVolumeReadout, controller_.AudioPropertyIncrement(0, savedVolume_ - current));
    savedVolume_ = 0;
  } else {
    SetReadout(kIdVolumeReadout, controller_.AudioPropertyIncrement(0, 0));
  }
}

void CButtonHandlers::ApplyStoppedSet() {
  // Resetting the audio state means a later unmute does not restore the volume until the viewer
  // reports audio on again.
  audioSelect_ = 0;
  view_.EnableScroller(true);
  view_.EnableButton(kCmdNext, true);
  for (int id : kModeButtons) view_.EnableButton(id, true);
  for (int id : kStepButtons) view_.EnableButton(id, true);
  view_.EnableButton(kCmdVolumeDown, false);
  view_.EnableButton(kCmdVolumeUp, false);
  view_.EnableButton(kCmdMute, false);
  for (int id : kPictureButtons) view_.EnableButton(id, false);
  view_.SetReadout(kIdVolumeReadout, "-");
}

void CButtonHandlers::ApplyPlayingSet(int modeButton) {
  view_.EnableScroller(false);
  view_.EnableButton(kCmdNext, false);
  view_.EnableButton(modeButton, false);
  for (int id : kStepButtons) view_.EnableButton(id, false);
  for (int id : kPictureButtons) view_.EnableButton(id, true);
}

void CButtonHandlers::ShowPictureReadouts() {
  SetReadout(kIdBrightnessReadout, controller_.VideoPropertyIncrement(0, 0));
  SetReadout(kIdContrastReadout, controller_.VideoPropertyIncrement(1, 0));
}

void CButtonHandlers::SetReadout(int id, int value) { view_.SetReadout(id, FormatReadout(value)); }

void CButtonHandlers::SetMuteLook(bool muted) {
  view_.SetButtonLook(kCmdMute, muted ? kMutedLook : kMuteOffLook);
}

}  // namespace korvelle::app
