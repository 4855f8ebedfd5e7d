/*
 * Turns a view mode into a table of column and row edges, then gives cell rectangles from that
 * table. Every public function first normalises the mode, so an unknown mode acts as mode 1. Mode
 * -1 never uses the tables and gets the centred rectangle instead.
 */
#include "tiledeck/view_layout.h"

#include <array>
#include <span>

namespace korvelle::tiledeck {
namespace {

// A span from `from` to `to`, where the width or height is to - from.
struct Edges {
  int from, to;
};

// Neighbouring cells leave a gap of 2 pixels.
constexpr std::array<Edges, 1> kWhole{{{0, 802}}};
constexpr std::array<Edges, 1> kWholeRows{{{0, 586}}};
constexpr std::array<Edges, 2> kHalfColumns{{{0, 400}, {402, 802}}};
constexpr std::array<Edges, 2> kHalfRows{{{0, 292}, {294, 586}}};
constexpr std::array<Edges, 3> kThirdColumns{{{0, 266}, {268, 534}, {536, 802}}};
constexpr std::array<Edges, 3> kThirdRows{{{0, 194}, {196, 390}, {392, 586}}};
constexpr std::array<Edges, 4> kQuarterColumns{{{0, 199}, {201, 400}, {402, 601}, {603, 802}}};
constexpr std::array<Edges, 4> kQuarterRows{{{0, 145}, {147, 292}, {294, 439}, {441, 586}}};

struct Table {
  std::span<const Edges> columns, rows;
};

// Mode -1 would fall to the whole-area table here, but CellCount and CellRect handle -1 before
// they call this.
Table TableOf(int viewMode) {
  switch (NormaliseViewMode(viewMode)) {
    case 4: return {kHalfColumns, kHalfRows};
    case 8: return {kThirdColumns, kThirdRows};
    case 16: return {kQuarterColumns, kQuarterRows};
    default: return {kWhole, kWholeRows};
  }
}

}  // namespace

int NormaliseViewMode(int viewMode) {
  switch (viewMode) {
    case -1:
    case 4:
    case 8:
    case 16:
      return viewMode;
    default:
      return 1;
  }
}

int CellCount(int viewMode) {
  // Mode 8 counts 9 cells here because its table is 3 x 3.
  if (NormaliseViewMode(viewMode) == -1) return 1;
  const Table t = TableOf(viewMode);
  return static_cast<int>(t.columns.size() * t.rows.size());
}

int CellsWalked(int viewMode) {
  const int mode = NormaliseViewMode(viewMode);
  return mode == -1 ? 1 : mode;
}

QRect CellRect(int viewMode, int k) {
  if (NormaliseViewMode(viewMode) == -1) return kCentredView;
  const Table t = TableOf(viewMode);
  const int n = static_cast<int>(t.columns.size());
  // An index out of range falls back to cell 0; for example, k = 9 in mode 8 gives the top-left
  // cell.
  if (k < 0 || k >= CellCount(viewMode)) k = 0;
  // Cells run row by row. For example, mode 8 with k = 5 and n = 3 uses column 2 (536 to 802) and
  // row 1 (196 to 390), giving QRect(536, 196, 266, 194).
  const Edges& c = t.columns[static_cast<std::size_t>(k % n)];
  const Edges& r = t.rows[static_cast<std::size_t>(k / n)];
  return QRect(c.from, r.from, c.to - c.from, r.to - r.from);
}

}  // namespace korvelle::tiledeck
