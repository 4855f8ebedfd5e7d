#pragma once
// CSkinScrollBar: a vertical scroll bar drawn from bitmaps (the channel scroller beside the
// timeline). Up arrow, track, down arrow and thumb, each with normal, hover, pressed and
// disabled frames side by side in its bitmap (331 track, left half drawn; 335 up; 332 down;
// 334 thumb).
//
// It tells its owner nothing while the user works it; at every left-button release over it
// it reports its position through ScrollerPosition (the WM_SCROLLER_POSITION message of the
// design), emitted synchronously: connected receivers on the GUI thread run inside the
// release handling.
//
//   scroller_.Create(this, GdiRect(13, 636, 28, 753), 209);
//   scroller_.SetRange(0, 8);
//   connect(&scroller_, &CSkinScrollBar::ScrollerPosition, this, &MainWindow::OnScroller);
//
// A press steps once (no repeat): the arrows by the line step 1, the track above or below
// the thumb by the page step 4; the thumb follows a drag pixel by pixel. SetPos moves the
// thumb without a report.
#include <QPixmap>
#include <QPointer>
#include <QRect>
#include <QTimer>
#include <QWidget>

namespace korvelle {

class CSkinScrollBar : public QWidget {
  Q_OBJECT

 public:
  // Timer 101: notices the pointer leaving, every 100 ms.
  static constexpr int kLeaveTimer = 101;
  static constexpr int kLeaveInterval = 100;
  // Part states; the disabled frame is drawn for all parts while the bar is disabled.
  enum State { kNormal = 0, kHover = 1, kPressed = 2, kDisabledFrame = 3 };

  // Loads the kit's bitmaps 331, 335, 332 and 334.
  explicit CSkinScrollBar(QWidget* parent = nullptr);
  // With given bitmaps (four frames each for the arrows and the thumb).
  CSkinScrollBar(QWidget* parent, const QPixmap& track, const QPixmap& up, const QPixmap& down,
                 const QPixmap& thumb);

  // Places the bar in owner at rect with its control id; shows it when visible.
  bool Create(QWidget* owner, const QRect& rect, int controlId, bool visible = true);
  // Writes the range as the owner's direct field writes did: the thumb stays until the
  // next SetPos or step.
  void SetRange(int minimum, int maximum);
  // Clamps the position to the range, stores it and places the thumb; with an empty range
  // parks the thumb at the bottom and keeps the position. No report.
  void SetPos(int position);

  int Pos() const { return position_; }
  int Minimum() const { return minimum_; }
  int Maximum() const { return maximum_; }
  int ControlId() const { return controlId_; }
  int ThumbTop() const { return thumb_.top; }
  int TopLimit() const { return topLimit_; }
  int BottomLimit() const { return bottomLimit_; }
  int UpState() const { return up_.state; }
  int DownState() const { return down_.state; }
  int ThumbState() const { return thumb_.state; }
  bool LeaveTimerActive() const { return leaveTimer_.isActive(); }

  // A tick of the timer with this id (the leave check for kLeaveTimer).
  void OnTimer(int timerId);

  QSize sizeHint() const override { return QSize(trackWidth_, trackHeight_); }

 signals:
  // WM_SCROLLER_POSITION: the control id and the position, at every left-button release.
  void ScrollerPosition(int controlId, int position);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;

 private:
  struct Part {
    QPixmap bitmap;
    int frameWidth = 0;
    int height = 0;
    int top = 0;  // the part's top in the bar
    int state = kNormal;
    QRect Rect() const { return QRect(0, top, frameWidth, height); }
  };

  void Step(int amount);
  void PlaceThumb();
  int PositionFromThumb() const;
  int Clamp(int position) const;
  void SetAllStates(int state);

  int controlId_ = 0;
  QPixmap track_;
  int trackWidth_ = 0;
  int trackHeight_ = 0;
  Part up_, down_, thumb_;
  QPointer<QWidget> owner_;
  QPointer<QWidget> previousFocus_;
  int minimum_ = 0;
  int maximum_ = 0;
  int position_ = 0;
  int lineStep_ = 1;
  int pageStep_ = 4;
  int topLimit_ = 0;
  int bottomLimit_ = 0;
  QPoint anchor_;
  bool captured_ = false;
  QTimer leaveTimer_;
};

}  // namespace korvelle
