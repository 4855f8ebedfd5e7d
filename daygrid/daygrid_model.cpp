/*
 * Keeps the calendar's state and behaviour apart from its widget: the shown year and month, the
 * recording day mask, the selection, month paging, the day cells and the mouse drag. Property
 * setters and mouse methods change the state, then call the redraw callback, fire events to sinks,
 * or both. Cells are emptied on every month change and refilled by LayoutDays at draw time. Button
 * state changes go through SetButtons, which calls the buttons callback only on a real change.
 */
#include "daygrid/daygrid_model.h"

#include <limits>

namespace daygrid {

DaygridModel::DaygridModel(Clock clock) : clock_(std::move(clock)) {
  const YearMonth now = clock_();
  year_ = now.year;
  month_ = now.month;
}

void DaygridModel::PutDayState(std::uint32_t mask) {
  // A zero mask is stored and redrawn but selects nothing and fires no event.
  dayState_ = mask;
  if (mask != 0) {
    // Bit 31 stands for no day and is not a candidate: a mask of it alone selects day 0.
    int highest = -1;
    for (int bit = 30; bit >= 0; --bit) {
      if (mask & (1u << bit)) {
        highest = bit;
        break;
      }
    }
    // The mask alone decides: a bit past the month's length selects a day never drawn.
    selected_ = {year_, month_, highest + 1};
    FireDaySelect(highest + 1);
  }
  Redraw();
}

void DaygridModel::PutYear(std::int32_t year) {
  // Changing the year fires nothing, unlike PutMonth; the host sees the new year when it next sets
  // the month or reads the year.
  EmptyCells();
  year_ = year;
}

void DaygridModel::PutMonth(std::int32_t month) {
  EmptyCells();
  month_ = month;
  AnnounceMonth();
}

void DaygridModel::AnnounceMonth() {
  Redraw();
  FireMonthSelect();
}

std::int32_t DaygridModel::CurrentDay() const {
  return selected_.year == year_ && selected_.month == month_ ? selected_.day : 0;
}

void DaygridModel::EnableControl(std::int32_t enable) {
  enabled_ = enable;
  // A drag under way ends here without an event: its release will not be answered.
  if (!enable) dragging_ = false;
  SetButtons(enable != 0, enable != 0 && !IsCurrentMonth());
}

void DaygridModel::PreviousMonth() {
  EmptyCells();
  if (month_ <= 1) {
    month_ = 12;
    // The year is clamped at the int32 limits instead of wrapping; the same holds in NextMonth.
    if (year_ > std::numeric_limits<std::int32_t>::min()) --year_;
  } else {
    --month_;
  }
  // Moving back from any month makes "next" usable again, so its button is turned on if it was
  // off.
  if (!nextEnabled_) SetButtons(previousEnabled_, true);
  AnnounceMonth();
}

void DaygridModel::NextMonth() {
  EmptyCells();
  if (month_ >= 12) {
    month_ = 1;
    if (year_ < std::numeric_limits<std::int32_t>::max()) ++year_;
  } else {
    ++month_;
  }
  if (IsCurrentMonth()) SetButtons(previousEnabled_, false);
  AnnounceMonth();
}

void DaygridModel::OnWindowCreated() { SetButtons(previousEnabled_, false); }

void DaygridModel::LayoutDays() {
  if (!HasDayGrid(year_, month_)) return;
  // Days fill the grid in order from the weekday of the 1st: if the 1st is weekday 5, day 10 lands
  // at position 14, which is row 2, column 0.
  const int first = Weekday(year_, month_, 1);  // the grid's rows begin on Sunday
  const int days = DaysInMonth(year_, month_);
  for (int day = 1; day <= days; ++day) {
    const int position = first + day - 1;
    const int r = position / kGridColumns;
    const int c = position % kGridColumns;
    cells_[position] = {DayHitRect(r, c), {year_, month_, day}};
  }
}

bool DaygridModel::HasRecordings(const DayDate& date) const {
  if (date.year != year_ || date.month != month_) return false;
  if (date.day < 1 || date.day > 31) return false;
  // Bit day − 1 of the mask marks a day, so day 1 is bit 0; dates outside the shown month never
  // count.
  return (dayState_ >> (date.day - 1)) & 1u;
}

const DayCell* DaygridModel::HitTestDay(int x, int y) const {
  // Points outside the grid area are rejected before the cells are scanned.
  constexpr CellRect kGridArea{3, 51, 184, 148};
  if (!kGridArea.Contains(x, y)) return nullptr;
  for (const DayCell& cell : cells_) {
    if (cell.hit.Contains(x, y)) return &cell;
  }
  return nullptr;
}

bool DaygridModel::Press(int x, int y) {
  if (!enabled_) return false;
  const DayCell* cell = HitTestDay(x, y);
  // A drag starts only on a day with recordings.
  if (!cell || !HasRecordings(cell->date)) return false;
  selected_ = cell->date;
  dragging_ = true;
  Redraw();
  return true;
}

void DaygridModel::Move(int x, int y) {
  if (!enabled_ || !dragging_) return;
  if (const DayCell* cell = HitTestDay(x, y)) {
    selected_ = cell->date;  // recorded or not: the release decides
    Redraw();
  }
}

void DaygridModel::Release() {
  if (!enabled_ || !dragging_) return;
  dragging_ = false;
  Redraw();
  // Fires for the cell last hovered, even if that day has no recordings.
  FireDaySelect(selected_.day);
}

void DaygridModel::EmptyCells() { cells_.fill(DayCell{}); }

// Year and month both: the same month of another year is not the current month.
bool DaygridModel::IsCurrentMonth() const { return clock_() == YearMonth{year_, month_}; }

void DaygridModel::SetButtons(bool previous, bool next) {
  // Unchanged states return early, so the buttons callback fires only on an actual change.
  if (previous == previousEnabled_ && next == nextEnabled_) return;
  previousEnabled_ = previous;
  nextEnabled_ = next;
  if (buttons_) buttons_();
}

void DaygridModel::Redraw() const {
  if (redraw_) redraw_();
}

void DaygridModel::FireMonthSelect() {
  // The month is copied before firing, so every sink gets the same month even if a sink changes
  // the model during the fire.
  const std::int32_t year = year_, month = month_;
  events_.Fire([&](_IDaygridEvents* sink) { sink->MonthSelect(year, month); });
}

void DaygridModel::FireDaySelect(std::int32_t day) {
  events_.Fire([&](_IDaygridEvents* sink) { sink->DaySelect(day); });
}

}  // namespace daygrid
