#pragma once
// What the multi-channel viewer asks of the world outside it: the single-channel viewer and
// the frame export object, the screen's size, the printer the user picks and the message
// boxes. Tests put fakes here.
#include <QSize>
#include <QString>
#include <functional>

#include "common/imonopane.h"
#include "common/istillcast.h"

class QPrinter;
class QWidget;

namespace korvelle::tiledeck {

struct TiledeckServices {
  // The hosted viewer, by its ProgID; it answers IWidgetControl for its widget.
  std::function<HRESULT(IMonopane**)> createPane;
  std::function<HRESULT(IStillcast**)> createStillcast;
  std::function<QSize()> screenSize;
  // Shows the print dialog for `printer`; false when the user cancels.
  std::function<bool(QWidget* owner, QPrinter* printer)> choosePrinter;
  std::function<void(QWidget* owner, const QString& caption, const QString& text)> messageBox;
};

TiledeckServices DefaultTiledeckServices();

}  // namespace korvelle::tiledeck
