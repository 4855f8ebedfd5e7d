#include "skin/skin_combo_box.h"

#include <QAbstractItemView>
#include <QCursor>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>

#include "skin/skin_bitmaps.h"

namespace korvelle {
namespace {

constexpr int kHoverArrow = 333;
constexpr int kDisabledArrow = 336;
constexpr int kPressedArrow = 337;
constexpr int kNormalArrow = 338;
constexpr int kArrowWidth = 20;
constexpr int kArrowHeight = 21;
// The etched edge: a shadow line outside a highlight line.
const QColor kEdgeShadow(128, 128, 128);
const QColor kEdgeLight(255, 255, 255);

// One etched top-left edge inside r: shadow on the outer line, highlight on the line of the
// rectangle one pixel in, which ends one pixel short of r's right and bottom sides.
void EtchedTopLeft(QPainter& p, const QRect& r) {
  p.fillRect(QRect(r.left(), r.top(), r.width(), 1), kEdgeShadow);
  p.fillRect(QRect(r.left(), r.top(), 1, r.height()), kEdgeShadow);
  p.fillRect(QRect(r.left() + 1, r.top() + 1, r.width() - 2, 1), kEdgeLight);
  p.fillRect(QRect(r.left() + 1, r.top() + 1, 1, r.height() - 2), kEdgeLight);
}

}  // namespace

CSkinComboBox::CSkinComboBox(QWidget* parent)
    : QComboBox(parent),
      normal_(LoadSkinBitmap(kNormalArrow)),
      pressedArrow_(LoadSkinBitmap(kPressedArrow)),
      hoverArrow_(LoadSkinBitmap(kHoverArrow)),
      disabled_(LoadSkinBitmap(kDisabledArrow)) {
  setMouseTracking(true);
  // The open list in the kit's greys, not the desktop style's white.
  view()->setStyleSheet(QStringLiteral(
      "QListView { background: rgb(125, 125, 125); color: rgb(240, 240, 240);"
      " border: 1px solid rgb(70, 70, 70); outline: 0; }"
      "QListView::item { min-height: 21px; padding-left: 2px; }"
      "QListView::item:selected, QListView::item:hover {"
      " background: rgb(84, 102, 124); color: rgb(255, 255, 255); }"));
  QPalette listPalette = view()->palette();
  listPalette.setColor(QPalette::Highlight, QColor(84, 102, 124));
  listPalette.setColor(QPalette::HighlightedText, QColor(255, 255, 255));
  view()->setPalette(listPalette);
  hoverTimer_.setInterval(kHoverInterval);
  connect(&hoverTimer_, &QTimer::timeout, this, [this] { OnTimer(kHoverTimer); });
}

CSkinComboBox::Arrow CSkinComboBox::PickedArrow() const {
  if (!isEnabledTo(parentWidget())) return Arrow::Disabled;
  if (pressed_) return Arrow::Pressed;
  if (hover_ && (hoverTimer_.isActive() || focus_)) return Arrow::Hover;
  return Arrow::Normal;
}

void CSkinComboBox::paintEvent(QPaintEvent* event) {
  // The first paint flattens the frame; later paints leave the setting alone.
  if (!frameRemoved_) {
    frameRemoved_ = true;
    if (hasFrame()) setFrame(false);
  }
  AttachEditPart();
  QComboBox::paintEvent(event);

  QPainter p(this);
  QRect r = rect();
  EtchedTopLeft(p, r);
  r.adjust(1, 1, -1, -1);
  EtchedTopLeft(p, r);
  const QPixmap* arrow = &normal_;
  switch (PickedArrow()) {
    case Arrow::Disabled: arrow = &disabled_; break;
    case Arrow::Pressed: arrow = &pressedArrow_; break;
    case Arrow::Hover: arrow = &hoverArrow_; break;
    case Arrow::Normal: break;
  }
  if (!arrow->isNull())
    p.drawPixmap(width() - 21, 1, *arrow, 0, 0, kArrowWidth, kArrowHeight);
}

void CSkinComboBox::mousePressEvent(QMouseEvent* event) {
  QComboBox::mousePressEvent(event);
  if (event->button() != Qt::LeftButton) return;
  pressed_ = true;
  update();
}

void CSkinComboBox::mouseReleaseEvent(QMouseEvent* event) {
  QComboBox::mouseReleaseEvent(event);
  if (event->button() != Qt::LeftButton) return;
  pressed_ = false;
  update();
}

void CSkinComboBox::hidePopup() {
  QComboBox::hidePopup();
  // The open list took the release that would have ended the press.
  if (pressed_) {
    pressed_ = false;
    update();
  }
}

void CSkinComboBox::mouseMoveEvent(QMouseEvent* event) {
  QComboBox::mouseMoveEvent(event);
  if (!hoverTimer_.isActive()) {
    hoverTimer_.start();
    hover_ = false;
  }
}

void CSkinComboBox::OnTimer(int timerId) {
  if (timerId != kHoverTimer) return;
  if (pressed_) {
    hoverTimer_.stop();
    if (hover_) {
      update();
      hover_ = false;
    }
    return;
  }
  const QRect onScreen(mapToGlobal(QPoint(0, 0)), size());
  if (onScreen.contains(QCursor::pos())) {
    if (!hover_) {
      update();
      hover_ = true;
    }
    return;
  }
  hoverTimer_.stop();
  // A focused box keeps its hover flag after the pointer has left.
  if (hover_ && !focus_) {
    update();
    hover_ = false;
  }
}

void CSkinComboBox::focusInEvent(QFocusEvent* event) {
  QComboBox::focusInEvent(event);
  focus_ = true;
  update();
}

void CSkinComboBox::focusOutEvent(QFocusEvent* event) {
  QComboBox::focusOutEvent(event);
  // Opening the list is not a loss of focus.
  if (event->reason() == Qt::PopupFocusReason) return;
  focus_ = false;
  update();
}

void CSkinComboBox::AttachEditPart() {
  QLineEdit* edit = lineEdit();
  if (!edit || edit == editPart_) return;
  editPart_ = edit;
  // Our own completion replaces Qt's inline completer.
  setCompleter(nullptr);
  edit->installEventFilter(this);
  connect(edit, &QLineEdit::textEdited, this, [this](const QString& typed) {
    if (autoComplete_) AutoComplete(typed);
  });
}

void CSkinComboBox::AutoComplete(const QString& typed) {
  QLineEdit* edit = lineEdit();
  if (!edit) return;
  const int start = edit->hasSelectedText() ? edit->selectionStart() : edit->cursorPosition();
  const int end = edit->hasSelectedText() ? edit->selectionEnd() : edit->cursorPosition();
  const int match = findText(typed, Qt::MatchStartsWith);
  if (match >= 0) {
    setCurrentIndex(match);
    setEditText(itemText(match));
  } else {
    setEditText(typed);
  }
  const int fullLength = edit->text().size();
  if (end < typed.size()) {
    // The caret stood inside the typed text: keep the selection as it was.
    edit->setSelection(start, end - start);
  } else {
    // Select the completed part.
    edit->setSelection(fullLength, typed.size() - fullLength);
  }
}

bool CSkinComboBox::eventFilter(QObject* watched, QEvent* event) {
  if (watched == editPart_ && event->type() == QEvent::KeyPress) {
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
      const int match = findText(currentText(), Qt::MatchStartsWith);
      if (match >= 0) {
        setCurrentIndex(match);
      } else {
        // Kept as the original does it: a text that begins no item is what announces a
        // selection change, and the key is consumed.
        QMetaObject::invokeMethod(this, &CSkinComboBox::SelChange, Qt::QueuedConnection);
        return true;
      }
    }
  }
  return QComboBox::eventFilter(watched, event);
}

}  // namespace korvelle
