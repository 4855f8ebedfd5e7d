#pragma once
// CSlimButton: the bitmap push button of the timeline and the calendar. The face of
// CSkinFace without a tooltip; it makes its own button widget through Create.
//
//   CSlimButton zoomIn_;
//   zoomIn_.Create(this, QRect(x, y, w, h), kZoomInId);
//   zoomIn_.SetBitmaps("hourline", 214, 215, 216, 217);
//   connect(&zoomIn_, &QAbstractButton::clicked, this, &Timeline::OnZoomIn);
//
// Showing, hiding, enabling and disabling are plain widget calls of the owner (setVisible,
// setEnabled); the disabled bitmap then shows and the button sends no clicks. A hidden
// button gets no pointer events; showing it does not arm the hover flag until the pointer
// moves over it.
#include <QRect>

#include "skin/skin_face.h"

namespace korvelle {

class CSlimButton : public CSkinFace {
  Q_OBJECT

 public:
  explicit CSlimButton(QWidget* parent = nullptr);

  // Places the button in parent at rect (parent client pixels) with its control id, and
  // shows it when visible is true (the timeline and the calendar create them visible).
  void Create(QWidget* parent, const QRect& rect, int controlId, bool visible = true);

  int ControlId() const { return controlId_; }

 private:
  int controlId_ = 0;
};

}  // namespace korvelle
