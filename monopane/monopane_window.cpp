/*
 * A child widget that passes its painting and its left-button presses and double clicks to the
 * CMonopaneCtrl it was built with, and calls that control's OnDestroy when the widget is
 * destroyed. It does not own the control, which must outlive the widget.
 */
#include "monopane/monopane_window.h"

#include <QMouseEvent>
#include <QPainter>

#include "monopane/monopane_ctrl.h"

namespace monopane {

CMonopaneWindow::CMonopaneWindow(CMonopaneCtrl* ctrl, QWidget* parent)
    : QWidget(parent), ctrl_(ctrl) {
  // The paint covers every pixel; nothing is erased first.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setAutoFillBackground(false);
}

CMonopaneWindow::~CMonopaneWindow() { ctrl_->OnDestroy(); }

void CMonopaneWindow::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setFont(font());
  // Painting is handed to the control over the whole widget rectangle, using the widget's font.
  ctrl_->OnDraw(painter, rect());
}

void CMonopaneWindow::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) ctrl_->OnLButtonDown(event->position().toPoint());
}

void CMonopaneWindow::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) ctrl_->OnLButtonDblClk(event->position().toPoint());
}

}  // namespace monopane
