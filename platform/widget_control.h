#pragma once
// A control that shows itself as a widget. A host creates the control by class id or ProgID,
// asks for this interface and places the widget inside its own (reparenting it). The control
// object owns its widget: the widget lives until the object's last Release, or until its
// parent deletes it, whichever comes first.
#include "platform/unknown.h"

class QWidget;

struct IWidgetControl : IUnknown {
  static constexpr IID kIid = MakeGuid("{5B0E2C6A-3D47-4F0B-9A61-7E2D9C1B8F04}");
  // The control's widget, created on first call (on the GUI thread) with the given parent.
  virtual QWidget* GetWidget(QWidget* parent) = 0;
};
inline constexpr IID IID_IWidgetControl = IWidgetControl::kIid;
