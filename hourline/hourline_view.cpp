/*
 * Paints the hourline model in a fixed two-dimensional view with OpenGL and then lays its texts
 * over the picture with QPainter, and forwards keys, pointer, resize and timer events to the
 * model. The constructor hands the view to the model as its host, so the model's redraw,
 * follow-timer and zoom-button requests arrive in the small HourlineHost methods; the destructor
 * withdraws that pointer again. paintGL runs the five draw passes in order, each one collecting
 * its texts into a single list, and those texts are drawn only after native painting has ended.
 * Nothing is painted when initializeGL found no usable context.
 */
#include "hourline/hourline_view.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <QKeyEvent>
#include <QMouseEvent>
#include <QOpenGLContext>
#include <QPainter>
#include <QTimerEvent>

#include "hourline/hourline_geometry.h"
#include "skin/gdi_font.h"
#include "skin/gdi_text.h"

// Registers the bitmap resources once per process: the function-local static runs its lambda on
// the first call only, so later view constructions skip Q_INIT_RESOURCE.
static void InitHourlineBitmaps() {
  static const bool done = [] {
    Q_INIT_RESOURCE(hourline_bitmaps);
    return true;
  }();
  (void)done;
}

namespace korvelle::hourline {

namespace {

// The zoom buttons' bitmaps, normal, pressed, hover, disabled.
constexpr int kLeftBitmaps[4] = {216, 215, 217, 214};
// Both arrays are passed to SetBitmaps index by index, so their element order must follow the
// state order named above.
constexpr int kRightBitmaps[4] = {220, 219, 221, 218};

// Sets the current GL colour from the 8-bit triple; every GL pass calls it before its glRectf or
// glBegin.
void Colour(Rgb c) { glColor3ub(c.r, c.g, c.b); }

// QPainter needs a QColor for the queued texts, which keep the palette's Rgb until they are drawn.
QColor ToQColor(Rgb c) { return QColor(c.r, c.g, c.b); }

}  // namespace

HourlineView::HourlineView(HourlineModel& model, QWidget* parent)
    : QOpenGLWidget(parent), model_(model) {
  // Must come before SetBitmaps below, which names its bitmaps from the hourline resource set.
  InitHourlineBitmaps();
  // What window creation does: place and size the window, reset the view state.
  move(0, 0);
  resize(kWindowWidth, kWindowHeight);
  setFocusPolicy(Qt::StrongFocus);
  setCursor(Qt::ArrowCursor);
  // The model is told of creation and size before this view becomes its host.
  model_.OnCreate();
  model_.OnSize(kWindowWidth, kWindowHeight);
  model_.SetHost(this);

  font_ = MakeGdiFont(QStringLiteral("Tahoma"), 12, 700);

  // The buttons exist whatever becomes of the GL set-up, so enabling and disabling them
  // always has a window to act on.
  zoomLeft_.Create(this, GdiRect(104, 0, 115, 11), kLeftZoomButtonId);
  // The four ids go in as normal, pressed, hover and disabled.
  zoomLeft_.SetBitmaps(QStringLiteral("hourline"), kLeftBitmaps[0], kLeftBitmaps[1],
                       kLeftBitmaps[2], kLeftBitmaps[3]);
  zoomRight_.Create(this, GdiRect(702, 0, 713, 11), kRightZoomButtonId);
  zoomRight_.SetBitmaps(QStringLiteral("hourline"), kRightBitmaps[0], kRightBitmaps[1],
                        kRightBitmaps[2], kRightBitmaps[3]);
  // The buttons never take focus, so the arrow keys keep reaching this view's keyPressEvent.
  zoomLeft_.setFocusPolicy(Qt::NoFocus);
  zoomRight_.setFocusPolicy(Qt::NoFocus);
  // Each click passes only the button's id, and the model works out the zoom direction from it.
  connect(&zoomLeft_, &QAbstractButton::clicked, this,
          [this] { model_.OnZoomButtonClicked(kLeftZoomButtonId); });
  connect(&zoomRight_, &QAbstractButton::clicked, this,
          [this] { model_.OnZoomButtonClicked(kRightZoomButtonId); });
  // They stay hidden until the model calls ShowZoomButtons; the model tests show it doing so on
  // zoom and unzoom.
  zoomLeft_.hide();
  zoomRight_.hide();
  // The model outlives the window, so a new view takes over its enabled state and a follow timer
  // that was already flagged as running.
  EnableZoomButtons(model_.enabled());
  if (model_.followTimerRunning()) SetFollowTimer();
}

// Clears the host pointer, so the model makes no calls into a destroyed view.
HourlineView::~HourlineView() { model_.SetHost(nullptr); }

// ---- HourlineHost -------------------------------------------------------------------------

void HourlineView::RequestRedraw() { update(); }

// QBasicTimer::start restarts a timer that is already active, so repeated calls leave one timer
// with this period.
void HourlineView::SetFollowTimer() { followTimer_.start(kFollowTimerPeriodMs, this); }

void HourlineView::KillFollowTimer() { followTimer_.stop(); }

void HourlineView::EnableZoomButtons(bool enable) {
  zoomLeft_.setEnabled(enable);
  zoomRight_.setEnabled(enable);
}

void HourlineView::ShowZoomButtons(bool show) {
  zoomLeft_.setVisible(show);
  zoomRight_.setVisible(show);
}

// ---- Input --------------------------------------------------------------------------------

void HourlineView::timerEvent(QTimerEvent* event) {
  // Only the follow timer is turned into the model's follow id; every other timer goes to the base
  // class.
  if (event->timerId() == followTimer_.timerId()) {
    model_.OnTimer(kFollowTimerId);
  } else {
    QOpenGLWidget::timerEvent(event);
  }
}

void HourlineView::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Left:
      model_.OnKeyDown(ArrowKey::Left);
      break;
    case Qt::Key_Right:
      model_.OnKeyDown(ArrowKey::Right);
      break;
    case Qt::Key_Up:
      model_.OnKeyDown(ArrowKey::Up);
      break;
    case Qt::Key_Down:
      model_.OnKeyDown(ArrowKey::Down);
      break;
    default:
      // Other keys go to the base class and are not accepted here.
      QOpenGLWidget::keyPressEvent(event);
      return;
  }
  event->accept();
}

void HourlineView::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) {
    // The position is rounded to whole client pixels, which the model maps into view coordinates.
    const QPoint p = event->position().toPoint();
    model_.OnLButtonDown(p.x(), p.y());
  }
}

void HourlineView::mouseMoveEvent(QMouseEvent* event) {
  const QPoint p = event->position().toPoint();
  // True only when the left button is the sole button down and neither Shift nor Ctrl is held; the
  // model tests show that a move with this false leaves the bar where it was.
  const bool leftOnly = event->buttons() == Qt::LeftButton &&
                        !(event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier));
  model_.OnMouseMove(p.x(), p.y(), leftOnly);
}

void HourlineView::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) model_.OnLButtonUp();
}

void HourlineView::mouseDoubleClickEvent(QMouseEvent* event) {
  // The first click of the pair has already gone through press and release.
  if (event->button() == Qt::LeftButton) {
    const QPoint p = event->position().toPoint();
    model_.OnLButtonDblClk(p.x(), p.y());
  }
}

void HourlineView::resizeEvent(QResizeEvent* event) {
  // The model gets the new pixel size before the base class handles the resize.
  model_.OnSize(width(), height());
  QOpenGLWidget::resizeEvent(event);
}

// ---- Drawing ------------------------------------------------------------------------------

void HourlineView::initializeGL() {
  // glGetString gives null without a working current context, so a null version also marks the
  // set-up as failed, and paintGL then draws nothing.
  glReady_ = context() != nullptr && context()->isValid() && glGetString(GL_VERSION) != nullptr;
}

void HourlineView::paintGL() {
  if (!glReady_) return;
  // Runs before any pass reads the centre; the model can hold a centre past the drawable range (24
  // in the tests) until this call.
  model_.ClampZoomCentre();
  std::vector<Text> texts;

  QPainter painter(this);
  // GL calls must sit between beginNativePainting and endNativePainting; the tests that QPainter
  // may have left on are switched off so the rects and lines draw as plain fills.
  painter.beginNativePainting();
  glDisable(GL_SCISSOR_TEST);
  glDisable(GL_STENCIL_TEST);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_BLEND);
  glDisable(GL_TEXTURE_2D);
  glDisable(GL_CULL_FACE);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  // The projection is fixed in view units whatever the pixel size; the geometry tests show pixel
  // (0, 0) landing on view (-3, 9) and (735, 117) on (24.05, 0).
  gluOrtho2D(kViewLeft, kViewRight, kViewBottom, kViewTop);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glPushMatrix();
  DrawTimelineGrid();
  DrawHourLabels(texts);
  DrawChannelLabels(texts);
  DrawSegments();
  DrawTimeBar(texts);
  glPopMatrix();
  // Resets the 1.3 width that DrawTimeBar set, so the next frame starts from width 1.
  glLineWidth(1.0f);
  painter.endNativePainting();

  // Texts come after endNativePainting so they lie over every GL shape; each view point becomes
  // the pixel at the left end of its baseline.
  painter.setFont(font_);
  for (const Text& t : texts) {
    const ViewPoint at = ViewToPixel({t.x, t.y}, width(), height());
    painter.setPen(ToQColor(t.colour));
    painter.drawText(QPointF(at.x, at.y), t.text);
  }
}

void HourlineView::DrawTimelineGrid() {
  glLineWidth(1.0f);
  glDisable(GL_LINE_SMOOTH);
  Colour(kNavy);
  glRectf(kViewLeft, kViewTop, kViewRight, kViewBottom);
  Colour(kSlate);
  // The header band runs from the top of the view down to 0.15 past the grid's y2 edge.
  glRectf(kViewLeft, kViewTop, kViewRight, kGridRect.y2 + 0.15f);
  glRectf(kGridRect.x1, kGridRect.y1, kGridRect.x2, kGridRect.y2);
  Colour(kNavy);
  glBegin(GL_LINES);
  // Nine horizontal lines at y = 0..8 bound the eight channel rows; 25 vertical lines at x = 0..24
  // divide the time axis.
  for (int y = 0; y <= 8; ++y) {
    glVertex2f(0.0f, static_cast<float>(y));
    glVertex2f(24.0f, static_cast<float>(y));
  }
  for (int x = 0; x <= 24; ++x) {
    glVertex2f(static_cast<float>(x), 0.0f);
    glVertex2f(static_cast<float>(x), 8.0f);
  }
  glEnd();
}

void HourlineView::DrawHourLabels(std::vector<Text>& texts) {
  constexpr float kY = 8.2f;
  if (!model_.zoomed()) {
    for (int hour = 0; hour <= 24; hour += 3) {
      // Labels 0, 3, ..., 24 sit 0.2 left of their line, except that 0 is moved right to 0.1 and
      // 24 left to 23.5 so both stay inside the view.
      const float x = hour == 0 ? 0.1f : (hour == 24 ? 23.5f : static_cast<float>(hour) - 0.2f);
      texts.push_back({x, kY, QString::number(hour), kHourLabel});
    }
  } else {
    // The zoomed window spans centre-1 to centre+1 hours, so the three labels mark the left end,
    // the middle and the right end; centre 13 gives 12, 13 and 14.
    const int c = model_.zoomCentre();
    texts.push_back({0.1f, kY, QString::number(c - 1), kHourLabel});
    texts.push_back({11.8f, kY, QString::number(c), kHourLabel});
    texts.push_back({23.5f, kY, QString::number(c + 1), kHourLabel});
  }
}

void HourlineView::DrawChannelLabels(std::vector<Text>& texts) {
  // Every row gets a label box, even past the last channel, but only rows holding a real channel
  // get a name.
  for (int row = 0; row < kPageRows; ++row) {
    const int channel = model_.firstChannel() + row;
    const bool visible = model_.channelVisible(channel);
    const ViewRect r = LabelRect(row);
    // A visible channel gets a white box with slate text, and a hidden one a slate box with white
    // text.
    Colour(visible ? kWhite : kSlate);
    glRectf(r.x1, r.y1, r.x2, r.y2);
    if (channel < kChannelCount) {
      texts.push_back({r.x1 + 0.3f, r.y1 + 0.2f,
                       QString::fromStdString(model_.channelName(channel)),
                       visible ? kSlate : kWhite});
    }
  }
}

void HourlineView::DrawSegments() {
  for (int row = 0; row < kPageRows; ++row) {
    const int channel = model_.firstChannel() + row;
    // Rows past the last channel have no segment list, so the loop stops there.
    if (channel >= kChannelCount) break;
    // Row 0 is the top row: y0 = 7 - row, so row 0 covers 7..8 and row 7 covers 0..1, and a bar
    // fills 0.34..0.74 of its row.
    const float y0 = static_cast<float>(7 - row);
    for (const RecordingSegment& s : model_.segments()[channel]) {
      const auto bar = SegmentBar(s, model_.zoomed(), model_.zoomCentre());
      // SegmentBar returns no bar for a segment outside the zoom window or one crossing midnight
      // (see the geometry tests).
      if (!bar) continue;
      Colour(SegmentColour(s.type));
      glRectf(bar->x1, y0 + 0.34f, bar->x2, y0 + 0.74f);
    }
  }
}

void HourlineView::DrawTimeBar(std::vector<Text>& texts) {
  const float x = ViewXOfHours(model_.timeBar(), model_.zoomed(), model_.zoomCentre());
  // When zoomed, a bar outside the two-hour window maps outside 0..24 and is not drawn.
  if (x < 0.0f || x > 24.0f) return;
  glLineWidth(1.3f);
  glDisable(GL_LINE_SMOOTH);
  Colour(kTimeBar);
  glBegin(GL_LINES);
  glVertex2f(x, 0.0f);
  glVertex2f(x, 8.0f);
  glEnd();
  // Two small triangles on the bar: one with its apex at 0.3 above the bottom edge, one with its
  // apex at 7.7 below the top edge.
  glBegin(GL_TRIANGLES);
  glVertex2f(x, 0.3f);
  glVertex2f(x - 0.2f, 0.0f);
  glVertex2f(x + 0.2f, 0.0f);
  glVertex2f(x, 7.7f);
  glVertex2f(x - 0.2f, 8.0f);
  glVertex2f(x + 0.2f, 8.0f);
  glEnd();
  // Past x = 21 the text goes 1.9 to the left of the bar so it stays inside the grid; otherwise it
  // goes 0.2 to the right.
  texts.push_back({x >= 21.0f ? x - 1.9f : x + 0.2f, 3.75f,
                   QString::fromStdString(model_.TimeBarText()), kTimeBar});
}

}  // namespace korvelle::hourline
