#pragma once
// Control, command and bitmap numbers of the main window and its small dialogs.
namespace korvelle {

// Main window (template 101).
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
inline constexpr int IDC_CLOCK = 201;
inline constexpr int IDC_TILEDECK = 202;
inline constexpr int IDC_HOURLINE = 204;
inline constexpr int IDC_DAYGRID = 206;
inline constexpr int IDC_SCROLLER = 209;
inline constexpr int IDC_NEXT = 210;
inline constexpr int IDC_MEDIA_LIST = 213;
inline constexpr int IDC_RELOAD = 214;
inline constexpr int IDC_CONNECT = 216;
inline constexpr int IDC_VOLUME_DOWN = 218;
inline constexpr int IDC_MINIMIZE = 221;
inline constexpr int IDC_CLOSE = 223;
inline constexpr int IDC_BRIGHTNESS_DOWN = 224;
inline constexpr int IDC_BRIGHTNESS_UP = 226;
inline constexpr int IDC_CONTRAST_DOWN = 228;
inline constexpr int IDC_CONTRAST_UP = 230;
inline constexpr int IDC_DEFAULT = 232;
inline constexpr int IDC_VOLUME_READOUT = 233;
inline constexpr int IDC_VIEW_ORIGINAL = 234;
inline constexpr int IDC_VIEW_SINGLE = 236;
inline constexpr int IDC_VIEW_QUAD = 238;
inline constexpr int IDC_BRIGHTNESS_READOUT = 239;
inline constexpr int IDC_VIEW_NINEFOLD = 240;
inline constexpr int IDC_CONTRAST_READOUT = 241;
inline constexpr int IDC_REVERSE_PLAY = 242;
inline constexpr int IDC_PRINT = 243;
inline constexpr int IDC_PLAY = 244;
inline constexpr int IDC_FILE = 245;
inline constexpr int IDC_FAST_BACKWARD = 246;
inline constexpr int IDC_STOP = 248;
inline constexpr int IDC_SAVE = 249;
inline constexpr int IDC_FAST_FORWARD = 250;
inline constexpr int IDC_GO_TO_FIRST = 252;
inline constexpr int IDC_STEP_BACKWARD = 254;
inline constexpr int IDC_STEP_FORWARD = 256;
inline constexpr int IDC_GO_TO_LAST = 258;
inline constexpr int IDC_VOLUME_UP = 262;
inline constexpr int IDC_MUTE = 264;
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
