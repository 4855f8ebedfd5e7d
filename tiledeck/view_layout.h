#pragma once
// The view layouts of the control's 802 x 586 area: the cell tables of view modes 1, 4, 8
// (nine cells) and 16, and the centred 352 x 240 view of mode -1.
#include <QRect>

namespace korvelle::tiledeck {

inline constexpr int kAreaWidth = 802;
inline constexpr int kAreaHeight = 586;
// View mode -1: (225, 173) to (577, 413).
inline constexpr QRect kCentredView{225, 173, 352, 240};

// -1, 4, 8 and 16 stay; anything else is 1.
int NormaliseViewMode(int viewMode);
// Cells in the mode's table: 1, 4, 9 or 16 (mode -1 counts its one view).
int CellCount(int viewMode);
// How many cells a layout walks the view through: the mode itself (1, 4, 8, 16), so the
// view ends in the table's cell 0, 3, 7 or 15; 1 for mode -1.
int CellsWalked(int viewMode);
// Cell k (0-based, row by row) of the mode's table; the centred view for mode -1.
QRect CellRect(int viewMode, int k);

}  // namespace korvelle::tiledeck
