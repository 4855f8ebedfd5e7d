#pragma once
// The style of the dialog's narrow time lists: the application's style with a slim drop
// arrow, so that two digits fit the lists' 22 dialog units as they did with the system's
// native lists.
#include <QProxyStyle>

namespace korvelle::stillcast {

class CompactComboStyle : public QProxyStyle {
 public:
  CompactComboStyle();

  QRect subControlRect(ComplexControl control, const QStyleOptionComplex* option,
                       SubControl sub, const QWidget* widget) const override;
};

}  // namespace korvelle::stillcast
