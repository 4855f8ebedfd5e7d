#pragma once
// CAboutDlg: the about box, 450 x 130, with the program icon, the product name, a version
// line and two further lines; OK closes it (no Cancel).
#include "korvelle/small_dialog.h"

namespace korvelle {

class CAboutDlg : public CSmallDialog {
  Q_OBJECT

 public:
  explicit CAboutDlg(QWidget* parent);
};

}  // namespace korvelle
