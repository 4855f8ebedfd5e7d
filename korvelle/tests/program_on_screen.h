// bin/korvelle as a user drives it, with pointer input through XTEST, read back from the X
// screen: the frame identity the viewer shows and the time the timeline's readout says.
#pragma once

#include <QImage>
#include <QPoint>
#include <QProcess>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "korvelle/tests/x_display_driver.h"
#include "tools/mediagen/mediagen.h"

namespace korvelle::testing {

namespace mg = mediagen;

inline constexpr std::int64_t kStart = 1710403200;  // 2024-03-14 08:00:00
inline constexpr int kFps = 25;

mg::FrameIdentity FrameAfter(mg::FrameIdentity f);
// The key frame that reverse play shows first from a frame: its second's own, or the one of
// the second before when it is that key frame itself.
mg::FrameIdentity KeyFrameBefore(mg::FrameIdentity f);
// Frames counted from the recording's start at kFps: what a user reads off the picture.
int Count(const mg::FrameIdentity& f);
std::string Describe(const std::optional<mg::FrameIdentity>& f);
std::string Describe(const std::vector<mg::FrameIdentity>& frames);
// The readout's time read off the screen, as a text for a message.
std::string DescribeTime(const std::optional<std::int64_t>& t);
// Recording times around a frame's own, for the readout.
std::vector<std::int64_t> AroundFrame(const mg::FrameIdentity& f);
// Whether the build has the multi-channel viewer.
bool HasViewer();

// bin/korvelle over a generated medium, connected, the day's first frame on the screen.
class ProgramAtTheFirstFrame {
 public:
  // Over one file of channel 1 at kFps from kStart. `error` stays empty when the first frame
  // shows.
  ProgramAtTheFirstFrame(mg::Layout layout, std::vector<mg::Gap> gaps, std::string* error);
  // Over `description`, whose first frame is the day's first, of channel 1 at kStart.
  ProgramAtTheFirstFrame(const mg::MediumSpec& description, std::string* error);
  ~ProgramAtTheFirstFrame();
  ProgramAtTheFirstFrame(const ProgramAtTheFirstFrame&) = delete;
  ProgramAtTheFirstFrame& operator=(const ProgramAtTheFirstFrame&) = delete;

  bool Running() const;
  static mg::MediumSpec OneFile(mg::Layout layout, std::vector<mg::Gap> gaps);

  // A click in the middle of a button of the main window.
  void Click(int id);
  // The frame that the screen shows in the viewer; nothing while it is black.
  std::optional<mg::FrameIdentity> Shown() const;
  // How a button of the main window looks on the screen now.
  QImage ButtonLook(int id) const;
  // Clicks Stop in play and waits until it has taken effect: the frame it leaves on the
  // screen; nothing when the Stop never took effect.
  std::optional<mg::FrameIdentity> Stop();
  // Plays until the screen shows `ms` of the recording; false if it never does, with what it
  // showed last in `shows`.
  bool PlayInto(int ms, std::string* shows);
  // The frames the screen shows after `from` for `ms`, each as it comes, until `done` says
  // enough.
  std::vector<mg::FrameIdentity> Watch(
      mg::FrameIdentity from, int ms,
      const std::function<bool(const mg::FrameIdentity&)>& done = nullptr) const;
  // Which of the recording times `candidates` the timeline's readout beside the bar shows:
  // each is drawn as the timeline draws it and laid over the grab; the one that covers the
  // text best. Nothing when none comes close.
  std::optional<std::int64_t> Readout(const std::vector<std::int64_t>& candidates) const;
  // Waits until the screen shows a frame other than `now`, or `ms` have passed.
  void NextShown(const std::optional<mg::FrameIdentity>& now, int ms);

 private:
  std::unique_ptr<XDisplayDriver> display_;
  QProcess program_;
  QPoint corner_;
  static inline int media_ = 0;
};

// The readout beside the bar says the time of the frame on the screen.
void ExpectReadoutOf(const ProgramAtTheFirstFrame& program,
                     const std::optional<mg::FrameIdentity>& shown, const std::string& after);

}  // namespace korvelle::testing
