#pragma once
// Control and command identifiers of the main window, shared by the window and the playback
// logic that drives it.
namespace korvelle::app {

// Hosted controls.
inline constexpr int kIdTiledeck = 202;
inline constexpr int kIdHourline = 204;
inline constexpr int kIdDaygrid = 206;

// Other children.
inline constexpr int kIdClockPanel = 201;
inline constexpr int kIdChannelScroller = 209;
inline constexpr int kIdMediaList = 213;

// Read-outs.
inline constexpr int kIdVolumeReadout = 233;
inline constexpr int kIdBrightnessReadout = 239;
inline constexpr int kIdContrastReadout = 241;

// Commands (the skinned buttons carry the same identifiers).
inline constexpr int kCmdOk = 1;
inline constexpr int kCmdCancel = 2;
inline constexpr int kCmdNext = 210;
inline constexpr int kCmdReload = 214;
inline constexpr int kCmdConnect = 216;
inline constexpr int kCmdVolumeDown = 218;
inline constexpr int kCmdMinimize = 221;
inline constexpr int kCmdClose = 223;
inline constexpr int kCmdBrightnessDown = 224;
inline constexpr int kCmdBrightnessUp = 226;
inline constexpr int kCmdContrastDown = 228;
inline constexpr int kCmdContrastUp = 230;
inline constexpr int kCmdPictureDefault = 232;
inline constexpr int kCmdViewOriginal = 234;
inline constexpr int kCmdViewSingle = 236;
inline constexpr int kCmdViewQuad = 238;
inline constexpr int kCmdViewNinefold = 240;
inline constexpr int kCmdReversePlay = 242;
inline constexpr int kCmdPrint = 243;
inline constexpr int kCmdPlay = 244;
inline constexpr int kCmdFile = 245;
inline constexpr int kCmdFastBackward = 246;
inline constexpr int kCmdStop = 248;
inline constexpr int kCmdSave = 249;
inline constexpr int kCmdFastForward = 250;
inline constexpr int kCmdGoToFirst = 252;
inline constexpr int kCmdStepBackward = 254;
inline constexpr int kCmdStepForward = 256;
inline constexpr int kCmdGoToLast = 258;
inline constexpr int kCmdVolumeUp = 262;
inline constexpr int kCmdMute = 264;

// The file-open button's medium; the close sequence disconnects with -1.
inline constexpr int kMediaSingleFile = 3;
inline constexpr int kMediaAtExit = -1;

}  // namespace korvelle::app
