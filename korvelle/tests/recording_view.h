#pragma once
// RecordingView: the main window as the playback logic sees it; logs every call, keeps the
// resulting state of each button, read-out, scroller and media list, and hands sent commands
// to the button handlers as the window's command table does.
#include <map>

#include "korvelle/button_handlers.h"
#include "korvelle/main_window_view.h"
#include "korvelle/tests/call_log.h"

namespace korvelle::app::testing {

class RecordingView final : public IMainWindowView {
 public:
  explicit RecordingView(CallLog& log) : log_(log) {}
  void SetHandlers(CButtonHandlers* handlers) { handlers_ = handlers; }
  void SetMediaListSelection(int index) { selection_ = index; }

  void EnableButton(int id, bool enable) override;
  void SetButtonLook(int id, const ButtonLook& look) override;
  void ShowButton(int id, bool show) override;
  void SetReadout(int id, const std::string& text) override;
  void EnableScroller(bool enable) override;
  void SetScrollerPos(int position) override;
  void EnableMediaList(bool enable) override;
  int MediaListSelection() const override { return selection_; }
  void SendCommand(int id) override;

  // State after the calls; a button never touched counts as enabled.
  bool Enabled(int id) const;
  std::string Readout(int id) const;
  const ButtonLook* Look(int id) const;
  bool ScrollerEnabled() const { return scrollerEnabled_; }
  int ScrollerPos() const { return scrollerPos_; }
  bool MediaListEnabled() const { return mediaListEnabled_; }

 private:
  CallLog& log_;
  CButtonHandlers* handlers_ = nullptr;
  std::map<int, bool> enabled_;
  std::map<int, ButtonLook> looks_;
  std::map<int, std::string> readouts_;
  bool scrollerEnabled_ = true;
  int scrollerPos_ = 0;
  bool mediaListEnabled_ = true;
  int selection_ = 0;
};

}  // namespace korvelle::app::testing
