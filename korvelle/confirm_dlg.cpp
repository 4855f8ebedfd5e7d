/*
 * Builds the question box with the message centred in a fixed rectangle, and announces OK through
 * the Confirmed signal.
 */
#include "korvelle/confirm_dlg.h"

#include "korvelle/resource_ids.h"
#include "skin/gdi_font.h"

namespace korvelle {

CConfirmDlg::CConfirmDlg(QWidget* parent, const QString& message)
    : CSmallDialog(parent, IDB_CONFIRM_BACKGROUND, QSize(300, 130), {64, 75, true},
                   {160, 75, true}, {270, 4, true}),
      message_(message) {
  setWindowTitle(QStringLiteral("Korvelle"));
  const QFont font = MakeGdiFont(QStringLiteral("Tahoma"), -12);  // 9 points
  QLabel* text = AddText(message_, QRect(15, 35, 270, 40), font, Qt::AlignCenter);
  // The label is named after its control identifier so it can be found by that name.
  text->setObjectName(QString::number(IDC_CONFIRM_TEXT));
}

void CConfirmDlg::OnOk() {
  // Emitted before the base class handles OK, so receivers act while the box is still open.
  emit Confirmed();
  CSmallDialog::OnOk();
}

}  // namespace korvelle
