#pragma once
// The small dialogs' control numbers, the window menu item and the bitmap numbers (the main
// window's controls and commands are in control_ids.h).
namespace korvelle {

// Dialog results and the buttons that give them.
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
// The window menu's one item.
inline constexpr int IDM_ABOUTBOX = 353;

// Small dialogs.
inline constexpr int IDC_DIALOG_CLOSE = 223;
inline constexpr int IDC_CONFIRM_TEXT = 234;

// Bitmaps and the icon.
inline constexpr int IDB_MAIN_BACKGROUND = 321;
inline constexpr int IDI_KORVELLE = 339;
inline constexpr int IDB_CONFIRM_BACKGROUND = 340;
inline constexpr int IDB_DIALOG_BACKGROUND = 353;

}  // namespace korvelle
