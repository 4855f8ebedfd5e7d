#pragma once
// What the playback logic asks of the main window: button states and looks, read-out texts,
// the channel scroller, the media list, and the synchronous command path. The window
// implements it by laying out and wiring its children; every decision stays with the
// controller, the button handlers and the event sinks. All calls come on the GUI thread.
#include <array>
#include <optional>
#include <string>

namespace korvelle::app {

// Bitmaps in the order normal, pressed, hover, disabled, and the tooltip when it changes.
struct ButtonLook {
  std::array<int, 4> bitmaps{};
  std::optional<std::string> toolTip;
};

class IMainWindowView {
 public:
  // A skinned button by its command identifier.
  virtual void EnableButton(int id, bool enable) = 0;
  // Sets the bitmaps (and the tooltip when given), then repaints the button with erasing.
  virtual void SetButtonLook(int id, const ButtonLook& look) = 0;
  virtual void ShowButton(int id, bool show) = 0;

  // Read-out statics 233, 239, 241.
  virtual void SetReadout(int id, const std::string& text) = 0;

  // The channel scroller (209): enabling repaints it without erasing.
  virtual void EnableScroller(bool enable) = 0;
  virtual void SetScrollerPos(int position) = 0;

  // The media list (213); its selection is the MediaIndex to connect.
  virtual void EnableMediaList(bool enable) = 0;
  virtual int MediaListSelection() const = 0;

  // Hands a command to the window's own command table and returns when it has been handled,
  // as a sent (not posted) message does. The stop command 248 travels this way.
  virtual void SendCommand(int id) = 0;

 protected:
  ~IMainWindowView() = default;
};

}  // namespace korvelle::app
