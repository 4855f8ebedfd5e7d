/*
 * Builds the about box: the program icon on the left and four text lines beside it, with the
 * product name in bold. All positions are given for the 8-point Tahoma font made here.
 */
#include "korvelle/about_dlg.h"

#include "korvelle/korvelle_bitmaps.h"
#include "korvelle/resource_ids.h"
#include "skin/gdi_font.h"

namespace korvelle {

CAboutDlg::CAboutDlg(QWidget* parent)
    : CSmallDialog(parent, IDB_DIALOG_BACKGROUND, QSize(450, 130), {360, 38, true},
                   {360, 78, false}, {420, 4, true}) {
  setWindowTitle(QStringLiteral("About Korvelle"));
  const QFont font = MakeGdiFont(QStringLiteral("Tahoma"), -11);  // 8 points
  auto* icon = new QLabel(this);
  icon->setPixmap(LoadKorvelleBitmap(IDI_KORVELLE));
  icon->setGeometry(DialogUnitsToPixels(font, 12, 31, 20, 20));
  icon->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  const Qt::Alignment left = Qt::AlignLeft | Qt::AlignVCenter;
  // A copy, so only the name line is bold and the other lines keep the regular weight.
  QFont bold = font;
  bold.setBold(true);
  AddText(QStringLiteral("Korvelle"), DialogUnitsToPixels(font, 50, 25, 68, 8), bold, left);
  AddText(QStringLiteral("Version 1.0"), DialogUnitsToPixels(font, 50, 35, 125, 8), font, left);
  AddText(QStringLiteral("Player for Velmora DVR backups"),
          DialogUnitsToPixels(font, 50, 45, 160, 8), font, left);
  AddText(QStringLiteral("Velmora 2026"), DialogUnitsToPixels(font, 50, 55, 62, 8), font, left);
}

}  // namespace korvelle
