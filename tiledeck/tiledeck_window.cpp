/*
 * Paints black wherever the views leave the control's fixed 802 x 586 area uncovered.
 */
#include "tiledeck/tiledeck_window.h"

#include <QPaintEvent>
#include <QPainter>

#include "tiledeck/view_layout.h"

namespace korvelle::tiledeck {

CTiledeckWindow::CTiledeckWindow(QWidget* parent) : QWidget(parent) {
  // The widget declares that it paints every pixel itself, so Qt clears nothing before paintEvent
  // fills it.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setAutoFillBackground(false);
  resize(kAreaWidth, kAreaHeight);
}

void CTiledeckWindow::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  painter.fillRect(event->rect(), Qt::black);
}

}  // namespace korvelle::tiledeck
