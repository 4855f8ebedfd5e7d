/*
 * Builds the shared frameless modal box. The constructor sets its size, grey palette, rounded mask
 * and the three bitmap buttons, whose clicks end the box through OnOk and OnCancel. The first
 * showEvent centres it once on its reference rectangle, and paintEvent lays the background bitmap
 * over the grey. Keys and the left mouse button are handled here so that Enter, Esc and dragging
 * work without a frame. DialogUnitsToPixels and AddText let derived boxes place their template
 * text.
 */
#include "korvelle/small_dialog.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRegion>
#include <QScreen>
#include <QWindow>

#include "korvelle/korvelle_bitmaps.h"
#include "korvelle/resource_ids.h"

namespace korvelle {
namespace {

constexpr int kCornerRadius = 10;
// The box colour, used by the palette (and so by AddText's filled labels) and under the bitmap in
// paintEvent.
const QColor kBoxGrey(235, 235, 235);

}  // namespace

CSmallDialog::CSmallDialog(QWidget* parent, int backgroundBitmap, const QSize& size,
                           ButtonPlace ok, ButtonPlace cancel, ButtonPlace close)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint),
      background_(LoadKorvelleBitmap(backgroundBitmap)),
      ok_(this),
      cancel_(this),
      close_(this) {
  // Modal, so the parent takes no input while the box is open.
  setModal(true);
  setFixedSize(size);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, kBoxGrey);
  pal.setColor(QPalette::WindowText, Qt::black);
  setPalette(pal);

  // The rounded region of the box: corners of a 20 x 20 ellipse.
  QPainterPath path;
  path.addRoundedRect(QRectF(0, 0, size.width(), size.height()), kCornerRadius, kCornerRadius);
  // The mask cuts the window to the rounded path; the corners outside the curve are neither drawn
  // nor clickable.
  setMask(QRegion(path.toFillPolygon().toPolygon()));

  // One row per button: its member, its place, the four bitmap numbers passed on to SetBitmaps,
  // its fixed size and the number set as its object name.
  struct Init {
    CSkinButton* button;
    ButtonPlace place;
    int n, p, h, d;
    QSize size;
    int id;
  };
  for (const Init& b : {Init{&ok_, ok, 348, 347, 345, 346, QSize(76, 36), IDOK},
                        Init{&cancel_, cancel, 344, 343, 341, 342, QSize(76, 36), IDCANCEL},
                        Init{&close_, close, 352, 351, 349, 350, QSize(22, 21),
                             IDC_DIALOG_CLOSE}}) {
    b.button->setObjectName(QString::number(b.id));
    b.button->SetBitmapModule(KorvelleBitmapModule());
    b.button->SetBitmaps(b.n, b.p, b.h, b.d);
    b.button->setGeometry(b.place.x, b.place.y, b.size.width(), b.size.height());
    // Without focus the buttons never receive key events, so keyPressEvent alone decides what
    // Enter does.
    b.button->setFocusPolicy(Qt::NoFocus);
    // A hidden button still exists and keeps its connection; only its place's visible flag decides
    // whether it shows.
    b.button->setVisible(b.place.visible);
  }
  close_.SetToolTipText(QStringLiteral("close"));
  connect(&ok_, &QAbstractButton::clicked, this, [this] { OnOk(); });
  connect(&cancel_, &QAbstractButton::clicked, this, [this] { OnCancel(); });
  // The close button ends the box just as Cancel does, with IDCANCEL.
  connect(&close_, &QAbstractButton::clicked, this, [this] { OnCancel(); });
}

CSmallDialog::~CSmallDialog() = default;

QRect CSmallDialog::DialogUnitsToPixels(const QFont& font, int x, int y, int width,
                                        int height) {
  // The dialog base units: the average width of the Latin letters and the cell height.
  const QFontMetrics fm(font);
  // Static, so the 52 letters are built once and reused by every call.
  static const QString kLetters =
      QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
  // Half of (the 52 letters' advance / 26 + 1), kept as a double; for example an advance of 364 px
  // gives (14 + 1) / 2 = 7.5.
  const double baseX = (fm.horizontalAdvance(kLetters) / 26.0 + 1) / 2.0;
  const double baseY = fm.height();
  // A horizontal unit is a quarter of baseX and a vertical one an eighth of baseY, with 0.5 added
  // before truncating: with baseX 7.5, 8 units give 15 px; with a cell height of 16, 8 units give
  // 16 px.
  auto px = [&](int du) { return static_cast<int>(du * baseX / 4.0 + 0.5); };
  auto py = [&](int du) { return static_cast<int>(du * baseY / 8.0 + 0.5); };
  return QRect(px(x), py(y), px(width), py(height));
}

QLabel* CSmallDialog::AddText(const QString& text, const QRect& rect, const QFont& font,
                              Qt::Alignment align) {
  auto* label = new QLabel(text, this);
  label->setFont(font);
  label->setAlignment(align);
  label->setGeometry(rect);
  // autoFillBackground paints the label in the palette's window colour (the box grey set in the
  // constructor, inherited by the child) over the background bitmap.
  label->setAutoFillBackground(true);
  return label;
}

// done() closes the box and makes exec() return IDOK.
void CSmallDialog::OnOk() { done(IDOK); }

void CSmallDialog::OnCancel() { done(IDCANCEL); }

void CSmallDialog::showEvent(QShowEvent* event) {
  // Centred only on the first show; later shows keep the place the box was dragged to.
  if (!placed_) {
    placed_ = true;
    CentreOnReference();
  }
  QDialog::showEvent(event);
}

void CSmallDialog::CentreOnReference() {
  // Centred on the parent's window rectangle, or on the screen when there is none.
  QRect reference;
  // window() takes the parent's top-level window, so a box opened from a child widget still
  // centres on the whole window, frame included.
  if (QWidget* owner = parentWidget()) {
    reference = owner->window()->frameGeometry();
  } else if (QScreen* screen = QGuiApplication::primaryScreen()) {
    reference = screen->geometry();
  }
  const int left = reference.left(), right = reference.left() + reference.width();
  const int top = reference.top(), bottom = reference.top() + reference.height();
  // The midpoint of the reference minus half the box: a 1920-wide reference at x 0 and a 400-wide
  // box give (0 + 1920 - 400) / 2 = 760.
  move((left + right - width()) / 2, (top + bottom - height()) / 2);
}

void CSmallDialog::paintEvent(QPaintEvent*) {
  QPainter p(this);
  // Grey first, so any area the bitmap does not cover still shows the box colour.
  p.fillRect(rect(), kBoxGrey);
  p.drawPixmap(0, 0, background_);
}

void CSmallDialog::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      // Enter is accepted even when it does not mean OK, so QDialog's default-button handling
      // never sees it.
      if (EnterMeansOk()) OnOk();
      event->accept();
      return;
    case Qt::Key_Escape:
      // Esc also ends the box with IDCANCEL.
      OnCancel();
      event->accept();
      return;
    default:
      // Other keys get QDialog's usual handling.
      QDialog::keyPressEvent(event);
  }
}

void CSmallDialog::mousePressEvent(QMouseEvent* event) {
  // Only the left button drags the box; when startSystemMove answers true, the manual drag below
  // is not needed.
  if (event->button() != Qt::LeftButton) return;
  // The window manager moves the box when it can; otherwise the box follows the pointer.
  if (windowHandle() && windowHandle()->startSystemMove()) return;
  // The manual drag: dragOffset_ is the pointer's distance from the box's top-left corner, held
  // constant while the box moves.
  dragging_ = true;
  dragOffset_ = event->globalPosition().toPoint() - frameGeometry().topLeft();
}

void CSmallDialog::mouseMoveEvent(QMouseEvent* event) {
  // The pointer minus the grab offset keeps the same point of the box under the pointer.
  if (dragging_) move(event->globalPosition().toPoint() - dragOffset_);
}

void CSmallDialog::mouseReleaseEvent(QMouseEvent* event) {
  // Only the left button's release ends a drag, matching mousePressEvent.
  if (event->button() == Qt::LeftButton) dragging_ = false;
}

}  // namespace korvelle
