#pragma once
// CPlaybackController: everything that plays goes through here. It drives the calendar, the
// timeline and the viewer through their interfaces and the file manager through its client,
// keeps the play state and the recorder type, and runs the one play sequence: file data into
// the viewer, playback mode, time bar, validity test, Play, retried second by second.
//
// The controls fire their events synchronously from inside these calls, and the event sinks
// call back into the controller, so every operation tolerates being re-entered: the play
// loop re-reads the play state after moving the time bar and after Play.
#include <cstdint>
#include <string>

#include "common/idaygrid.h"
#include "common/ihourline.h"
#include "common/itiledeck.h"
#include "korvelle/main_window_view.h"
#include "korvelle/time_of_day.h"
#include "korvelle/vaultkeeper_client.h"

namespace korvelle::app {

// PlaybackMode values.
enum PlayState : int {
  kStopped = 0,
  kPlay = 1,
  kReversePlay = 2,
  kFastForward = 3,
  kFastBackward = 4,
  kStepForward = 5,
  kStepBackward = 6,
  kGoToLast = 7,
  kGoToFirst = 8,
};

class CPlaybackController {
 public:
  struct Controls {
    ComPtr<IDaygrid> daygrid;
    ComPtr<IHourline> hourline;
    ComPtr<ITiledeck> tiledeck;
  };

  CPlaybackController() = default;
  CPlaybackController(const CPlaybackController&) = delete;
  CPlaybackController& operator=(const CPlaybackController&) = delete;
  // Releases the file manager first, then the viewer, the timeline and the calendar.
  ~CPlaybackController();

  // Set-up at the window's initialisation: creates the file manager and hands it to the
  // viewer. The owner receives the stop command. A missing control leaves the controller
  // unable to connect, and every other operation harmless.
  void InitControls(IMainWindowView* owner, Controls controls);
  // The same with the file manager given (null: none), for hosts that make their own.
  void InitControls(IMainWindowView* owner, Controls controls, ComPtr<IVaultkeeper> server);

  void DisconnectAtExit();
  // Connects or disconnects the medium and sets up the controls; true: connected now.
  bool ToggleConnection(int mediaIndex);
  void NextChannels();
  void ReloadDay();
  void ChangeViewMode(int mode);
  // The position a play type starts from, moving the time bar where needed; sets the play
  // state when there is one.
  TimeOfDay GetStartPosition(int type);
  // The play sequence; true when the viewer plays.
  bool SeekAndPlay(TimeOfDay position);
  void ShowFrameAt(int hour, int minute, int second);
  // Stops; after play (states 1 to 4) the bar and the shared playback time then stand on the
  // frame on screen.
  void StopPlayback();
  void OnMonthSelect(int year, int month);
  void OnDaySelect(int day);
  // The day selection again for the calendar's current day (none: nothing), for when the file
  // manager could not yet give positions at the first one (a CD/DVD under preparation).
  void ReselectDay();
  void SetFirstChannel(int row);
  void SelectChannel(int channel);
  // Forward play across a recording boundary the bar met; backward, the viewer goes on alone.
  void ContinueAtBoundary(int kind);
  // After the viewer's end of stream in play states 1 to 4 (the end of a backup file, its
  // start going backward, or damage inside it): plays on from the second after the one on
  // screen (or the time bar, when that is later), else from the first frame of the next
  // recording (backward: from the second before, else the last second of the previous
  // recording), never showing a frame again. False when there is nothing to play on to and
  // the caller should stop.
  bool ContinueAfterEnd();
  // After the viewer's end of stream in play states 5 to 8: the step's (or go-to's) frame is
  // on screen, and the bar and the shared playback time take its time. False in other states.
  bool SettleAfterStep();
  // The timeline's day's last end (EndPosition 2). True while forward play should show that
  // last second out (to the viewer's end of stream or a frame of a later second) before it
  // stops; false when it stops now.
  bool PlaysOnToTheDaysEnd();
  // The timeline's day's first start (EndPosition 1). True while backward play should show
  // that first frame before it stops (at the viewer's end of stream); false when it stops now.
  bool PlaysOnToTheDaysStart();
  // The viewer's property steps; -1 when it has none, else 0 to 10.
  int VideoPropertyIncrement(int property, int increment);
  int AudioPropertyIncrement(int property, int increment);
  int QueryDvrType(int mediaIndex);
  int Print();
  int Save();

  int PlayState() const { return playState_; }
  int DvrType() const { return dvrType_; }
  bool Connected() const { return client_.Connected(); }
  CVaultkeeperClient& Client() { return client_; }

 private:
  IMainWindowView* owner_ = nullptr;
  ComPtr<IDaygrid> daygrid_;
  ComPtr<IHourline> hourline_;
  ComPtr<ITiledeck> tiledeck_;
  CVaultkeeperClient client_;
  int dvrType_ = 0;
  int playState_ = kStopped;
  int playLoopDepth_ = 0;  // play loops and continuations on the stack
  std::uint32_t visibleGroup_ = 0;  // the viewer's shown channel, as last read
  std::string fileData_;            // what the viewer plays from, as last given
  TimeOfDay fileDataAt_ = kNoPosition;  // and the time it was given for
  int daysEndSecond_ = -1;          // the bar's second at the day's last end, while it plays out
  bool playsToTheDaysStart_ = false;  // backward play met the day's first start
  // The frame on screen, as the viewer last told it in this play: its second of the day and
  // its recording time; second -1 while it has told none.
  struct ShownFrame {
    int second = -1;
    std::int32_t time = 0;
  };
  ShownFrame shownFrame_;
  // Stopped with the pane keeping the last frame of the file before the loaded one (backward:
  // the first of the file after it): that frame's second, and the time the loaded file was
  // given for; second -1 otherwise.
  struct KeptFrame {
    int second = -1;
    TimeOfDay loadedAt = kNoPosition;
  };
  KeptFrame keptFrame_;
  // A step back that first tries the key frame of the second on screen in its own file: the
  // second of the earlier file to go on to when it shows nothing.
  TimeOfDay stepBackInto_ = kNoPosition;
  // A step forward from the frame on screen (not a time shown after a drag or a reload): when
  // it shows nothing, its file has ended and the step goes on into the next one.
  bool stepOnFromFilesEnd_ = false;

  void PutFileData(const std::string& fileData, TimeOfDay at);
  // After a Stop of play in a direction: notes in keptFrame_ when the frame on screen (as read
  // into shownFrame_) is one the pane kept from the file before the loaded one.
  void NoteKeptFrame(bool forward);
  // The continuation's passes after an end of stream, from the bar.
  bool PlayOnForward(TimeOfDay bar, int shown, const std::string& ended);
  bool PlayOnBackward(TimeOfDay bar, int shown, const std::string& ended);
  // A step forward that showed nothing (its file had ended): on to the first frame of the
  // shown channel's next file, directly after it or after a gap.
  void StepIntoNextFile();
  // A step back whose first try in the file on screen showed nothing: on to the second
  // before in the earlier file, across a gap to the earlier recording's last second.
  void StepBackInto(TimeOfDay p);
  // The bar and the shared playback time take the time of the frame on screen as last read
  // (none: they stay).
  void PutBarOnShownFrame();
  // The shown channel's path in the file data the viewer has, and at a time.
  std::string ShownPath() const;
  std::string ShownPathAt(TimeOfDay p);
  // Takes the viewer's answer of the frame on screen into shownFrame_, when it has one of
  // the shown day.
  void ReadShownFrame();
  // Moves p on (backward: back) past the seconds of the ended file whose play would begin at
  // the key frame of the second on screen, and so show its frames again.
  void PassShownKeyFrame(TimeOfDay& p, bool forward, int channel, const std::string& ended);
  // Plays at a time unless that would show frames again: nothing on screen is known and the
  // shown channel's file there is the one that ended. True when the viewer plays or play has
  // ended meanwhile. `hr` is Play's answer (S_FALSE untried).
  bool PlayAtIfAnotherFile(TimeOfDay p, int shown, const std::string& ended, HRESULT* hr);
  // The stop command, so that the buttons follow; without a window, the stop itself.
  void SendStop();
};

}  // namespace korvelle::app
