/*
 * Places a CSkinFace button in its parent at a rectangle, stores its control id and optionally
 * shows it.
 */
#include "skin/slim_button.h"

namespace korvelle {

CSlimButton::CSlimButton(QWidget* parent) : CSkinFace(parent) {}

void CSlimButton::Create(QWidget* parent, const QRect& rect, int controlId, bool visible) {
  controlId_ = controlId;
  setParent(parent);
  setGeometry(rect);
  setVisible(visible);
}

}  // namespace korvelle
