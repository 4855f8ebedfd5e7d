/*
 * Holds the main window's skinned-button rows in one compile-time table and finds a row by control
 * id. MainSkinTable hands out the single shared array, and MainSkinRowOf scans it, so a row's
 * index is the same through both calls.
 */
#include "korvelle/main_skin_table.h"

namespace korvelle {

const std::array<MainSkinRow, kMainSkinButtons>& MainSkinTable() {
  // A function-local constexpr static, so the table is built once, before any caller sees it. A
  // row left out would be zero-filled and one too many would not compile, so the count must match
  // kMainSkinButtons. Rows with visible false (reload, original, single, quad, ninefold) stay in
  // place so indices keep the window's order.
  static constexpr std::array<MainSkinRow, kMainSkinButtons> kTable{{
      {221, 329, 328, 322, 327, "minimize", 971, 4, 22, 21, true},
      {223, 325, 324, 326, 323, "close", 996, 4, 22, 21, true},
      {216, 233, 231, 235, 231, "connect", 827, 126, 37, 28, true},
      {210, 280, 279, 281, 280, "next", 771, 633, 41, 28, true},
      {214, 288, 287, 289, 286, "reload", 771, 666, 41, 28, false},
      {218, 217, 215, 219, 212, "volume -", 875, 442, 18, 18, true},
      {262, 268, 267, 269, 266, "volume +", 937, 442, 17, 18, true},
      {264, 272, 271, 261, 270, "mute on", 963, 437, 42, 27, true},
      {224, 217, 215, 219, 212, "brightness -", 875, 476, 18, 18, true},
      {226, 268, 267, 269, 266, "brightness +", 937, 476, 17, 18, true},
      {228, 217, 215, 219, 212, "contrast -", 875, 502, 18, 18, true},
      {230, 268, 267, 269, 266, "contrast +", 937, 502, 17, 18, true},
      {232, 225, 203, 227, 220, "default", 963, 495, 42, 27, true},
      {234, 312, 311, 303, 310, "original", 827, 534, 48, 40, false},
      {236, 320, 319, 313, 318, "single", 875, 534, 46, 40, false},
      {238, 316, 315, 317, 314, "quad", 921, 534, 46, 40, false},
      {240, 308, 307, 309, 306, "ninefold", 967, 534, 46, 40, false},
      {244, 284, 273, 285, 273, "play", 921, 630, 94, 47, true},
      {242, 292, 291, 283, 291, "reverse play", 827, 630, 94, 47, true},
      {250, 249, 247, 251, 247, "fast forward", 967, 677, 48, 39, true},
      {246, 241, 239, 222, 239, "fast backward", 827, 677, 48, 39, true},
      {256, 300, 299, 301, 300, "step forward", 921, 716, 46, 39, true},
      {254, 296, 295, 297, 296, "step backward", 875, 716, 46, 39, true},
      {258, 263, 243, 265, 263, "go to last", 967, 716, 48, 39, true},
      {252, 257, 255, 259, 257, "go to first", 827, 716, 48, 39, true},
      {248, 304, 293, 305, 302, "stop", 875, 677, 92, 39, true},
      {243, 355, 359, 358, 356, "print", 944, 580, 46, 44, true},
      {245, 360, 363, 362, 361, "file open", 898, 580, 46, 44, true},
      {249, 365, 368, 367, 366, "save(jpg)", 852, 580, 46, 44, true},
  }};
  return kTable;
}

// Linear scan returning the first matching row: MainSkinRowOf(216) gives 2 (connect). The scan
// checks only id, not the bitmap columns, so an id that appears only as a bitmap still gives -1.
int MainSkinRowOf(int id) {
  const auto& table = MainSkinTable();
  for (int k = 0; k < kMainSkinButtons; ++k) {
    if (table[k].id == id) return k;
  }
  // Callers must check for -1 before indexing the table.
  return -1;
}

}  // namespace korvelle
