/*
 * Builds the real services the panel uses: the viewer pane by its ProgID, the frame export object
 * by its class ID, the primary screen's size, a print dialog and an information box. Each entry is
 * a lambda, so a test can swap any one of them for a fake.
 */
#include "tiledeck/tiledeck_services.h"

#include <QGuiApplication>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QScreen>

#include "platform/component.h"

namespace korvelle::tiledeck {

TiledeckServices DefaultTiledeckServices() {
  TiledeckServices s;
  s.createPane = [](IMonopane** pane) {
    return CreateInstanceByProgId(kMonopaneProgId, IID_IMonopane, reinterpret_cast<void**>(pane));
  };
  s.createStillcast = [](IStillcast** stillcast) {
    return CoCreateInstance(CLSID_Stillcast, IID_IStillcast, reinterpret_cast<void**>(stillcast));
  };
  // With no primary screen this gives an invalid QSize, and Capture then keeps the window's own
  // rectangle without clipping it.
  s.screenSize = [] {
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->size() : QSize();
  };
  s.choosePrinter = [](QWidget* owner, QPrinter* printer) {
    QPrintDialog dialog(printer, owner);
    // This limits the dialog's page range to page 1, since the panel prints only one page.
    dialog.setMinMax(1, 1);
    return dialog.exec() == QDialog::Accepted;
  };
  s.messageBox = [](QWidget* owner, const QString& caption, const QString& text) {
    QMessageBox::information(owner, caption, text, QMessageBox::Ok);
  };
  return s;
}

}  // namespace korvelle::tiledeck
