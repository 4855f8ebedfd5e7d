/*
 * Draws the calendar widget and forwards its mouse input to the model. The constructor loads the
 * bitmaps, builds four font styles and wires both month buttons to the model's paging. It then
 * moves the model to the current month and syncs the buttons. Each paint draws, in order, any edge
 * fill beyond the fixed size, the background, the year and month title, the weekday letters and
 * the day grid. The model lays out that grid again on every paint. Left presses and releases and
 * every move go to the model as widget coordinates; double clicks are swallowed.
 */
#include "daygrid/daygrid_window.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>

#include "skin/gdi_text.h"
#include "skin/skin_bitmaps.h"

static void InitDaygridBitmaps() {
  // The function-local static runs Q_INIT_RESOURCE once per process, however many windows are
  // built; later calls only read the flag.
  static const bool done = [] {
    Q_INIT_RESOURCE(daygrid_bitmaps);
    return true;
  }();
  (void)done;
}

namespace daygrid {
namespace {

QRect ToQRect(const CellRect& r) { return korvelle::GdiRect(r.left, r.top, r.right, r.bottom); }

// Text on one line in r: horizontally centred or right-aligned, vertically centred on the
// font's cell.
void DrawLine(QPainter& p, const FontStyle& style, const QRect& r, const QString& text,
              bool rightAligned) {
  p.setFont(style.font);
  p.setPen(style.colour);
  const QFontMetrics fm(style.font);
  const int width = fm.horizontalAdvance(text);
  // Right alignment puts the text's end at the rectangle's right edge. With left 21, width 22 and
  // text width 14, x is 29 right-aligned and 21 + 4 = 25 centred.
  const int x = rightAligned ? r.left() + r.width() - width : r.left() + (r.width() - width) / 2;
  // Centres the ascent-plus-descent block. With height 16 and a 15-pixel block, integer division
  // gives an offset of 0, so the text starts at r.top().
  const int y = r.top() + (r.height() - (fm.ascent() + fm.descent())) / 2;
  korvelle::GdiTextOut(p, x, y, text);
}

}  // namespace

DaygridWindow::DaygridWindow(DaygridModel& model, QWidget* parent)
    : QWidget(parent),
      model_(model),
      titleFont_(QStringLiteral("Arial"), -15, 1, 0, 0, QColor(239, 240, 196)),
      sundayFont_(QStringLiteral("Arial"), -13, 0, 0, 0, QColor(255, 203, 208)),
      dayFont_(QStringLiteral("Arial"), -13, 0, 0, 0, QColor(255, 255, 255)),
      recordedFont_(QStringLiteral("Arial"), -13, 0, 0, 0, QColor(255, 60, 60)) {
  InitDaygridBitmaps();
  // Bitmap 201 is the 187 x 151 background; edge_ is read from its bottom-right pixel only if it
  // loaded, and otherwise stays black.
  background_ = korvelle::LoadModuleBitmap(QStringLiteral("daygrid"), 201);
  if (!background_.isNull()) {
    edge_ = background_.toImage().pixelColor(background_.width() - 1, background_.height() - 1);
  }
  // The control has a fixed size: the background is drawn at 0,0 and never scaled.
  resize(kControlWidth, kControlHeight);

  // Each button rectangle is 15 x 13, the size of its face bitmaps. The two buttons' four face
  // numbers differ by four.
  previous_.Create(this, korvelle::GdiRect(23, 11, 38, 24), kPreviousMonthId);
  previous_.SetBitmaps(QStringLiteral("daygrid"), 204, 203, 205, 202);
  next_.Create(this, korvelle::GdiRect(150, 11, 165, 24), kNextMonthId);
  next_.SetBitmaps(QStringLiteral("daygrid"), 208, 207, 209, 206);
  // A click only pages the model; this window does not resync the buttons or repaint here.
  connect(&previous_, &QAbstractButton::clicked, this, [this] { model_.PreviousMonth(); });
  connect(&next_, &QAbstractButton::clicked, this, [this] { model_.NextMonth(); });

  // This must run before SyncButtons, which reads the enabled states that follow from the current
  // month.
  model_.OnWindowCreated();  // the window starts at the current month
  SyncButtons();
}

void DaygridWindow::SyncButtons() {
  previous_.setEnabled(model_.PreviousButtonEnabled());
  next_.setEnabled(model_.NextButtonEnabled());
}

void DaygridWindow::paintEvent(QPaintEvent*) {
  QPainter p(this);
  // Past the background's 187 x 151 the control shows the background's edge colour.
  if (width() > kControlWidth || height() > kControlHeight) {
    p.fillRect(rect(), edge_);
  }
  p.drawPixmap(0, 0, background_);
  DrawCalendarTitle(p);
  DrawWeekdayRow(p);
  DrawDayGrid(p);
}

void DaygridWindow::DrawCalendarTitle(QPainter& p) const {
  // The fields are padded, not clamped: 2023 and 11 give "2023.   11", year 7 gives "   7.   05"
  // for May, and month 13 prints as "13".
  const QString title = QString::asprintf("%4d.   %02d", model_.Year(), model_.Month());
  DrawLine(p, titleFont_, korvelle::GdiRect(10, 9, 177, 24), title, false);
}

void DaygridWindow::DrawWeekdayRow(QPainter& p) const {
  static const char* const kLetters[7] = {"S", "M", "T", "W", "T", "F", "S"};
  for (int c = 0; c < 7; ++c) {
    // Column c spans x 21 + 22c to 43 + 22c, so column 6 ends at 175. Only column 0, Sunday, uses
    // the pink style.
    const QRect r = korvelle::GdiRect(21 + 22 * c, 33, 43 + 22 * c, 49);
    DrawLine(p, c == 0 ? sundayFont_ : dayFont_, r, QString::fromLatin1(kLetters[c]), false);
  }
}

void DaygridWindow::DrawDayGrid(QPainter& p) {
  // Cells are laid out only here, so the model's hit testing finds days only after a paint. That
  // is why this method is not const.
  model_.LayoutDays();
  const auto& cells = model_.Cells();
  for (int position = 0; position < kGridCells; ++position) {
    const DayCell& cell = cells[position];
    if (cell.hit.IsEmpty()) continue;  // not a day of the shown month
    const int r = position / kGridColumns, c = position % kGridColumns;
    // "%2d" pads days 1 to 9 with a space so right-aligned digits line up in the column.
    const QString text = QString::asprintf("%2d", cell.date.day);
    const FontStyle* style = c == 0 ? &sundayFont_ : &dayFont_;
    // A day is red only when it has recordings. The dark red frame goes on the hit rectangle only
    // when that recorded day is also the selection, so a selected day without recordings gets
    // none.
    if (model_.HasRecordings(cell.date)) {
      if (cell.date == model_.Selected()) {
        korvelle::GdiFrameRect(p, ToQRect(cell.hit), QColor(160, 0, 0));
      }
      style = &recordedFont_;
    }
    // Text uses DayTextRect while the frame uses the hit rectangle.
    DrawLine(p, *style, ToQRect(DayTextRect(r, c)), text, true);
  }
}

void DaygridWindow::mousePressEvent(QMouseEvent* event) {
  // Qt holds the mouse for this widget until the release (the implicit grab), which is the
  // capture a drag needs; presses that start no drag leave the later moves unanswered.
  if (event->button() != Qt::LeftButton) return;
  const QPoint pos = event->position().toPoint();
  // The model's answer (whether a drag began) is not used here; later moves and the release go to
  // the model either way.
  model_.Press(pos.x(), pos.y());
}

void DaygridWindow::mouseMoveEvent(QMouseEvent* event) {
  const QPoint pos = event->position().toPoint();
  // Every move goes to the model whatever the buttons, and the model decides whether a drag is
  // under way.
  model_.Move(pos.x(), pos.y());
}

void DaygridWindow::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  model_.Release();
}

// The second press of a double click picks nothing.
void DaygridWindow::mouseDoubleClickEvent(QMouseEvent*) {}

}  // namespace daygrid
