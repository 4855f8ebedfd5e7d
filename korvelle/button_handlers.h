#pragma once
// CButtonHandlers: the main window's buttons turned into controller calls, and the buttons,
// read-outs and mute state kept in step with what plays. The window routes its command
// table here (OnCommand), and the viewer's and timeline's sinks their events.
#include "korvelle/main_window_view.h"
#include "korvelle/playback_controller.h"

namespace korvelle::app {

class CButtonHandlers {
 public:
  CButtonHandlers(CPlaybackController& controller, IMainWindowView& view);
  CButtonHandlers(const CButtonHandlers&) = delete;
  CButtonHandlers& operator=(const CButtonHandlers&) = delete;

  // A command of the buttons handled here; false for one that the window handles itself
  // (OK, Cancel, minimise, close, connect).
  bool OnCommand(int id);

  // Command 248 and the stop request.
  void OnStop();
  // The viewer's end of stream: play, reverse and fast play go on with the next (backward:
  // the previous) recording, anything else stops.
  void OnEndOfStream();
  void OnPlay(int type);      // 1 play, 2 reverse play, 3 fast forward, 4 fast backward
  void OnStep(int type);      // 5 step forward, 6 step backward, 7 go to last, 8 go to first
  void OnMuteToggle();
  void OnFile();
  // A click on a channel label of the timeline.
  void OnChannelSelect(int channel);
  // The viewer's audio state: 0 no audio renderer, 1 audio off, 2 audio on.
  void OnAudioSelect(int audioSelect);

  bool Muted() const { return muted_; }
  int SavedVolume() const { return savedVolume_; }

 private:
  void ApplyStoppedSet();
  void ApplyPlayingSet(int modeButton);
  void ShowPictureReadouts();
  void SetReadout(int id, int value);
  void SetMuteLook(bool muted);

  CPlaybackController& controller_;
  IMainWindowView& view_;
  bool muted_ = false;
  int savedVolume_ = 0;
  int audioSelect_ = 0;  // the viewer's last audio state while playing
};

}  // namespace korvelle::app
