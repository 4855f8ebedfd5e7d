/*
 * Narrows the combo box's drop arrow to 13 pixels and gives the edit field the rest. Every other
 * control and sub-control is left to the proxied style.
 */
#include "stillcast/compact_combo_style.h"

#include <QStyleOptionComplex>

namespace korvelle::stillcast {
namespace {

constexpr int kArrowWidth = 13;

}  // namespace

CompactComboStyle::CompactComboStyle() : QProxyStyle() {}

QRect CompactComboStyle::subControlRect(ComplexControl control, const QStyleOptionComplex* option,
                                        SubControl sub, const QWidget* widget) const {
  if (control != CC_ComboBox)
    return QProxyStyle::subControlRect(control, option, sub, widget);
  const QRect r = option->rect;
  switch (sub) {
    case SC_ComboBoxArrow:
      // The arrow sits at the right edge with a one-pixel margin above and below; visualRect
      // mirrors it for right-to-left layouts.
      return visualRect(option->direction, r,
                        QRect(r.right() - kArrowWidth, r.top() + 1, kArrowWidth, r.height() - 2));
    case SC_ComboBoxEditField:
      // Example: a 40-pixel-wide box gets a field of 22 pixels from x=3.
      return visualRect(option->direction, r,
                        QRect(r.left() + 3, r.top() + 2, r.width() - kArrowWidth - 5, r.height() - 4));
    default:
      return QProxyStyle::subControlRect(control, option, sub, widget);
  }
}

}  // namespace korvelle::stillcast
