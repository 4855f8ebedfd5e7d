#include "skin/skin_face.h"

#include <QFocusEvent>
#include <QMouseEvent>
#include <QPainter>

#include "skin/skin_bitmaps.h"

namespace korvelle {

CSkinFace::CSkinFace(QWidget* parent) : QAbstractButton(parent) {
  // Every move over the button counts for the hover flag, not only moves with a button
  // held.
  setMouseTracking(true);
}

CSkinFace::~CSkinFace() = default;

void CSkinFace::SetBitmapModule(const QString& module) { module_ = module; }

void CSkinFace::SetBitmaps(int normal, int pressed, int hover, int disabled) {
  SetBitmaps(LoadModuleBitmap(module_, normal), LoadModuleBitmap(module_, pressed),
             LoadModuleBitmap(module_, hover), LoadModuleBitmap(module_, disabled));
}

void CSkinFace::SetBitmaps(const QString& module, int normal, int pressed, int hover,
                           int disabled) {
  module_ = module;
  SetBitmaps(normal, pressed, hover, disabled);
}

void CSkinFace::SetBitmaps(const QPixmap& normal, const QPixmap& pressed,
                           const QPixmap& hover, const QPixmap& disabled) {
  bitmaps_[kNormal] = normal;
  bitmaps_[kPressed] = pressed;
  bitmaps_[kHover] = hover;
  bitmaps_[kDisabled] = disabled;
}

CSkinFace::Face CSkinFace::PickedFace() const {
  // The button's own flag: a disabled ancestor does not turn the face grey.
  if (!isEnabledTo(parentWidget())) return Face::Disabled;
  if (isDown()) return Face::Pressed;
  if (bitmaps_[kNormal].isNull()) return Face::None;
  if (hover_ && !bitmaps_[kHover].isNull()) return Face::Hover;
  return Face::Normal;
}

QPixmap CSkinFace::PickedBitmap() const {
  switch (PickedFace()) {
    case Face::Disabled: return bitmaps_[kDisabled];
    case Face::Pressed: return bitmaps_[kPressed];
    case Face::Hover: return bitmaps_[kHover];
    case Face::Normal: return bitmaps_[kNormal];
    case Face::None: break;
  }
  return QPixmap();
}

QSize CSkinFace::sizeHint() const {
  const QPixmap& normal = bitmaps_[kNormal];
  return normal.isNull() ? QSize(16, 16) : normal.deviceIndependentSize().toSize();
}

void CSkinFace::paintEvent(QPaintEvent*) {
  const QPixmap bitmap = PickedBitmap();
  if (bitmap.isNull()) return;
  // Unscaled from the bitmap's origin; the widget's rectangle clips it. No focus frame, no
  // caption.
  QPainter painter(this);
  painter.drawPixmap(0, 0, bitmap);
}

void CSkinFace::mousePressEvent(QMouseEvent* event) {
  if (event->flags().testFlag(Qt::MouseEventCreatedDoubleClick)) {
    // The second press of a fast double click: not a press of its own.
    event->accept();
    return;
  }
  if (event->button() == Qt::LeftButton) {
    if (hover_) hover_ = false;
    pressed_ = true;
    captured_ = true;
  }
  QAbstractButton::mousePressEvent(event);
}

void CSkinFace::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) {
    pressed_ = false;
    captured_ = false;
  }
  // The button class clicks when the release is over the button and it is still down.
  QAbstractButton::mouseReleaseEvent(event);
}

void CSkinFace::mouseMoveEvent(QMouseEvent* event) {
  // Handled here whole: the button class's own tracking would press again after a focus
  // loss, and unpressed moves must not reach the parent.
  OnMouseMove(event->position().toPoint());
  event->accept();
}

void CSkinFace::OnMouseMove(const QPoint& pos) {
  if (pressed_ && captured_) {
    const bool over = rect().contains(pos);
    if (over != isDown()) {
      setDown(over);
      update();
    }
    return;
  }
  // Without the capture a move only reaches the button over it; the implicit grab of a
  // press that ended by a focus loss still delivers moves from elsewhere.
  if (!hover_ && rect().contains(pos)) {
    hover_ = true;
    update();
  }
}

void CSkinFace::mouseDoubleClickEvent(QMouseEvent* event) {
  // The second press of a double click is not a press: one click per double click.
  event->accept();
}

void CSkinFace::leaveEvent(QEvent* event) {
  hover_ = false;
  update();
  QAbstractButton::leaveEvent(event);
}

void CSkinFace::focusOutEvent(QFocusEvent* event) {
  if (captured_) {
    captured_ = false;
    pressed_ = false;
    setDown(false);
    update();
  }
  QAbstractButton::focusOutEvent(event);
}

}  // namespace korvelle
