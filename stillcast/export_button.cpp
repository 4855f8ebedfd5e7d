/*
 * Forwards each click as Command with the reported id; the button takes no focus.
 */
#include "stillcast/export_button.h"

namespace korvelle::stillcast {

CExportButton::CExportButton(QWidget* parent) : CSkinFace(parent) {
  setFocusPolicy(Qt::NoFocus);
  connect(this, &QAbstractButton::clicked, this, [this] {
    if (reportedId_ != 0) emit Command(reportedId_);
  });
}

}  // namespace korvelle::stillcast
