#pragma once
// The video window calls a viewer makes on a video renderer: owner, style, message drain,
// visibility, position and foreground. A window handle is the QWidget standing for it.
#include "platform/unknown.h"

class QWidget;

// Boolean values of the video window calls.
inline constexpr long OATRUE = -1;
inline constexpr long OAFALSE = 0;

// Window style bits that a viewer passes to put_WindowStyle.
inline constexpr long WS_POPUP = static_cast<long>(0x80000000u);
inline constexpr long WS_CHILD = 0x40000000;
inline constexpr long WS_CLIPSIBLINGS = 0x04000000;
inline constexpr long WS_CLIPCHILDREN = 0x02000000;
inline constexpr long WS_CAPTION = 0x00C00000;

struct IVideoWindow : IUnknown {
  static constexpr IID kIid = MakeGuid("{56A868B4-0AD4-11CE-B03A-0020AF0BA770}");

  virtual HRESULT put_WindowStyle(long windowStyle) = 0;
  virtual HRESULT get_WindowStyle(long* windowStyle) = 0;
  virtual HRESULT put_Visible(long visible) = 0;
  virtual HRESULT get_Visible(long* visible) = 0;
  // The video window becomes a child of owner (null: a window of its own again). Its
  // left-button presses, releases, double-clicks and every move over it reach the owner as
  // mouse events, at points relative to the video window's top-left corner.
  virtual HRESULT put_Owner(QWidget* owner) = 0;
  virtual HRESULT get_Owner(QWidget** owner) = 0;
  // Other mouse buttons, the wheel and keys over the video window are posted here.
  virtual HRESULT put_MessageDrain(QWidget* drain) = 0;
  virtual HRESULT get_MessageDrain(QWidget** drain) = 0;
  virtual HRESULT SetWindowForeground(long focus) = 0;
  // VFW_E_NOT_CONNECTED while the renderer's input is not connected.
  virtual HRESULT SetWindowPosition(long left, long top, long width, long height) = 0;
};
inline constexpr IID IID_IVideoWindow = IVideoWindow::kIid;
