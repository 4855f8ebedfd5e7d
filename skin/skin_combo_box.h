#pragma once
// CSkinComboBox: a combo box with a flat frame and a bitmap drop arrow (the main window's
// medium list). The combo box itself keeps doing all list work; this class removes the
// sunken frame at the first paint, draws an etched top-left edge and the arrow over the
// right end, and keeps pressed, hover and focus states.
//
// Arrows: 338 normal, 337 pressed, 333 hover, 336 disabled (20 x 21, drawn at the right
// end). Shown: disabled while disabled, else pressed while the left button went down on the
// box (until the release or the list closing), else hover while the pointer is over the box
// (the hover flag with timer 100 running) or the box has the focus and kept its hover flag,
// else normal.
//
// Editable combo boxes also get auto-completion while typing (the first item beginning with
// the typed text completes the field, the completed part selected) and the Enter rule
// (Enter on a text that begins no item queues SelChange; otherwise the key goes on).
#include <QComboBox>
#include <QPixmap>
#include <QTimer>

namespace korvelle {

class CSkinComboBox : public QComboBox {
  Q_OBJECT

 public:
  // Timer 100: follows the pointer while it is over the box, every 50 ms.
  static constexpr int kHoverTimer = 100;
  static constexpr int kHoverInterval = 50;
  enum class Arrow { Normal, Pressed, Hover, Disabled };

  // Loads the kit's arrows 338, 337, 333 and 336.
  explicit CSkinComboBox(QWidget* parent = nullptr);

  bool IsPressedFlag() const { return pressed_; }
  bool IsHoverFlag() const { return hover_; }
  bool IsFocusFlag() const { return focus_; }
  bool HoverTimerActive() const { return hoverTimer_.isActive(); }
  Arrow PickedArrow() const;

  // A tick of the timer with this id (the hover check for kHoverTimer).
  void OnTimer(int timerId);

  void hidePopup() override;

 signals:
  // Enter on a text that begins no item (queued, as the posted notification was).
  void SelChange();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void AttachEditPart();
  void AutoComplete(const QString& typed);

  bool autoComplete_ = true;
  bool pressed_ = false;
  bool focus_ = false;
  bool hover_ = false;
  bool frameRemoved_ = false;
  QPixmap normal_, pressedArrow_, hoverArrow_, disabled_;
  QTimer hoverTimer_;
  QObject* editPart_ = nullptr;
};

}  // namespace korvelle
