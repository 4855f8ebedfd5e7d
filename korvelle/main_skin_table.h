#pragma once
// The main window's 29 skinned buttons: control id, four bitmaps (normal, pressed, hover,
// disabled), tooltip, place and size in the 1024 x 768 client area, and whether the button
// shows. Rows are in the order the window holds its buttons.
#include <array>

namespace korvelle {

struct MainSkinRow {
  int id;
  int normal, pressed, hover, disabled;
  const char* toolTip;
  int x, y, width, height;
  bool visible;
};

inline constexpr int kMainSkinButtons = 29;

const std::array<MainSkinRow, kMainSkinButtons>& MainSkinTable();

// The row of a control id, or -1.
int MainSkinRowOf(int id);

}  // namespace korvelle
