/*
 * Each call is logged first and then stored in maps keyed by control id, so the queries see the
 * last value set. Bools log as 1 or 0.
 */
#include "korvelle/tests/recording_view.h"

namespace korvelle::app::testing {

void RecordingView::EnableButton(int id, bool enable) {
  log_.Add("view.EnableButton(" + std::to_string(id) + ", " + std::to_string(enable) + ")");
  enabled_[id] = enable;
}

// Bitmaps are always replaced, but a look without a tooltip keeps the one stored earlier. For
// example, id 5 with bitmaps {1, 2} and tooltip Play logs view.SetButtonLook(5, 1 2, "Play").
void RecordingView::SetButtonLook(int id, const ButtonLook& look) {
  std::string entry = "view.SetButtonLook(" + std::to_string(id) + ",";
  for (int b : look.bitmaps) entry += " " + std::to_string(b);
  if (look.toolTip) entry += ", \"" + *look.toolTip + "\"";
  log_.Add(entry + ")");
  ButtonLook& kept = looks_[id];
  kept.bitmaps = look.bitmaps;
  if (look.toolTip) kept.toolTip = look.toolTip;
}

// Only logged; visibility is not kept.
void RecordingView::ShowButton(int id, bool show) {
  log_.Add("view.ShowButton(" + std::to_string(id) + ", " + std::to_string(show) + ")");
}

void RecordingView::SetReadout(int id, const std::string& text) {
  log_.Add("view.SetReadout(" + std::to_string(id) + ", \"" + text + "\")");
  readouts_[id] = text;
}

void RecordingView::EnableScroller(bool enable) {
  log_.Add("view.EnableScroller(" + std::to_string(enable) + ")");
  scrollerEnabled_ = enable;
}

void RecordingView::SetScrollerPos(int position) {
  log_.Add("view.SetScrollerPos(" + std::to_string(position) + ")");
  scrollerPos_ = position;
}

void RecordingView::EnableMediaList(bool enable) {
  log_.Add("view.EnableMediaList(" + std::to_string(enable) + ")");
  mediaListEnabled_ = enable;
}

void RecordingView::SendCommand(int id) {
  log_.Add("view.SendCommand(" + std::to_string(id) + ")");
  // Without SetHandlers the command is only logged.
  if (handlers_) handlers_->OnCommand(id);
}

bool RecordingView::Enabled(int id) const {
  const auto it = enabled_.find(id);
  return it == enabled_.end() || it->second;
}

std::string RecordingView::Readout(int id) const {
  const auto it = readouts_.find(id);
  // A read-out that was never set reads as "-".
  return it == readouts_.end() ? "-" : it->second;
}

const ButtonLook* RecordingView::Look(int id) const {
  const auto it = looks_.find(id);
  // The pointer refers to the stored entry, so it reflects later SetButtonLook calls for the same
  // id.
  return it == looks_.end() ? nullptr : &it->second;
}

}  // namespace korvelle::app::testing
