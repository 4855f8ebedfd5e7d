#pragma once
// The calendar's state and behaviour, apart from its widget: shown month, day mask,
// selection, month paging, the day cells and the mouse drag. Events go to the advised
// sinks synchronously; the widget is told through two callbacks when to repaint and when
// the month buttons change.
#include <array>
#include <cstdint>
#include <functional>

#include "common/idaygrid.h"
#include "daygrid/month_calendar.h"
#include "platform/connection_point.h"

namespace daygrid {

// A date of the grid; all zero is "no date" (day 0 is no selection).
struct DayDate {
  std::int32_t year = 0;
  std::int32_t month = 0;  // 1 to 12
  std::int32_t day = 0;
  friend constexpr bool operator==(const DayDate&, const DayDate&) = default;
};

struct CellRect {
  int left = 0, top = 0, right = 0, bottom = 0;
  // Left and top inclusive, right and bottom exclusive.
  constexpr bool Contains(int x, int y) const {
    return x >= left && x < right && y >= top && y < bottom;
  }
  constexpr bool IsEmpty() const { return left == 0 && top == 0 && right == 0 && bottom == 0; }
  friend constexpr bool operator==(const CellRect&, const CellRect&) = default;
};

// One grid position; an all-zero rectangle is an empty cell that is never hit.
struct DayCell {
  CellRect hit;
  DayDate date;
};

inline constexpr int kGridRows = 6;
inline constexpr int kGridColumns = 7;
inline constexpr int kGridCells = kGridRows * kGridColumns;
inline constexpr int kControlWidth = 187;
inline constexpr int kControlHeight = 151;

// Where row r, column c (from 0) puts its number and where it takes clicks.
constexpr CellRect DayTextRect(int r, int c) {
  return {17 + 22 * c, 51 + 16 * r, 39 + 22 * c, 67 + 16 * r};
}
constexpr CellRect DayHitRect(int r, int c) {
  return {20 + 22 * c, 51 + 16 * r, 41 + 22 * c, 67 + 16 * r};
}

class DaygridModel {
 public:
  using Clock = std::function<YearMonth()>;

  // The clock tells the current month (the local clock by default); the shown month
  // starts there.
  explicit DaygridModel(Clock clock = LocalYearMonth);

  korvelle::ConnectionPoint<_IDaygridEvents>& Events() { return events_; }
  // Asked for a repaint (also told when the selection or the month changed).
  void SetRedrawHandler(std::function<void()> handler) { redraw_ = std::move(handler); }
  // Told when the enabled state of a month button changed.
  void SetButtonsHandler(std::function<void()> handler) { buttons_ = std::move(handler); }

  // Properties and methods of the control interface.
  std::uint32_t DayState() const { return dayState_; }
  void PutDayState(std::uint32_t mask);
  std::int32_t Year() const { return year_; }
  void PutYear(std::int32_t year);
  std::int32_t Month() const { return month_; }
  void PutMonth(std::int32_t month);
  // Repaints and fires MonthSelect for the shown month (what reading the year does).
  void AnnounceMonth();
  std::int32_t CurrentDay() const;
  void EnableControl(std::int32_t enable);
  bool Enabled() const { return enabled_ != 0; }

  // The month buttons.
  void PreviousMonth();
  void NextMonth();
  bool PreviousButtonEnabled() const { return previousEnabled_; }
  bool NextButtonEnabled() const { return nextEnabled_; }
  // The window exists: it starts at the current month, so "next" starts disabled.
  void OnWindowCreated();

  // Fills the cells of the shown month's days (done by every drawing).
  void LayoutDays();
  const std::array<DayCell, kGridCells>& Cells() const { return cells_; }
  bool HasRecordings(const DayDate& date) const;
  // The first cell holding the point, or null.
  const DayCell* HitTestDay(int x, int y) const;
  const DayDate& Selected() const { return selected_; }

  // Mouse. Press answers whether a drag started (the window then holds the mouse).
  bool Press(int x, int y);
  void Move(int x, int y);
  void Release();
  bool Dragging() const { return dragging_; }

 private:
  void EmptyCells();
  bool IsCurrentMonth() const;
  void SetButtons(bool previous, bool next);
  void Redraw() const;
  void FireMonthSelect();
  void FireDaySelect(std::int32_t day);

  Clock clock_;
  korvelle::ConnectionPoint<_IDaygridEvents> events_;
  std::function<void()> redraw_;
  std::function<void()> buttons_;

  std::int32_t enabled_ = 1;
  bool previousEnabled_ = true;
  bool nextEnabled_ = true;
  std::array<DayCell, kGridCells> cells_{};
  DayDate selected_;
  std::int32_t year_ = 0;
  std::int32_t month_ = 0;
  std::uint32_t dayState_ = 0;
  bool dragging_ = false;
};

}  // namespace daygrid
