#pragma once
// CSkinFace: the face that every bitmap push button of the system shares (CSkinButton,
// CSlimButton, and the export dialog's button).
//
// A button shows one of four bitmaps instead of a styled face:
//   - disabled  while the button's own enabled flag is off (an ancestor's does not count);
//   - pressed   while the button is down;
//   - nothing   when it has no normal bitmap (hover, pressed-less idle: no face at all);
//   - hover     while the hover flag is set and a hover bitmap exists;
//   - normal    otherwise.
// The bitmap is drawn at the top-left corner, unscaled: a larger one is cut at the right
// and bottom, a smaller one leaves the rest of the face unpainted (the parent shows through).
//
// Giving a button its bitmaps: each module compiles its bitmaps into Qt resources
// ":/<module>/<number>.png" (korvelle_bitmaps(<target> <module>) in CMake, then
// Q_INIT_RESOURCE(<module>_bitmaps) once before the first load). A button then takes four
// resource numbers in the order normal, pressed, hover, disabled:
//
//   zoomIn_.SetBitmaps("hourline", 214, 215, 216, 217);   // module and numbers
//   button.SetBitmapModule("korvelle");                     // or the module once,
//   button.SetBitmaps(101, 102, 103, 104);                  // then numbers only
//   button.SetBitmaps(QPixmap(...), ...);                   // or ready pixmaps
//
// A number that does not load leaves its slot empty; nothing is reported. SetBitmaps does
// not repaint: callers enable, disable or update() the button afterwards.
//
// Pointer tracking: the hover flag is set by a pointer move over the button and cleared
// when the pointer leaves and when a press starts; after a release it comes back only with
// the next move. While the left button is held, the pressed picture follows the pointer out
// of and back into the button; a release outside clicks nothing. Losing the focus during a
// press ends the press without a click. The second press of a fast double click is not a
// second click. The click is QAbstractButton::clicked().
#include <QAbstractButton>
#include <QPixmap>
#include <QString>

namespace korvelle {

class CSkinFace : public QAbstractButton {
  Q_OBJECT

 public:
  // Which of the four bitmaps the face shows.
  enum class Face { None, Normal, Pressed, Hover, Disabled };

  explicit CSkinFace(QWidget* parent = nullptr);
  ~CSkinFace() override;

  // The resource prefix that SetBitmaps(int, ...) loads from (":/<module>/<n>.png").
  void SetBitmapModule(const QString& module);
  const QString& BitmapModule() const { return module_; }
  // Replaces the four bitmaps (normal, pressed, hover, disabled).
  void SetBitmaps(int normal, int pressed, int hover, int disabled);
  void SetBitmaps(const QString& module, int normal, int pressed, int hover, int disabled);
  void SetBitmaps(const QPixmap& normal, const QPixmap& pressed, const QPixmap& hover,
                  const QPixmap& disabled);

  // The face the next paint draws, and its bitmap (null for Face::None or an empty slot).
  Face PickedFace() const;
  QPixmap PickedBitmap() const;

  // The two flags of the pointer tracking.
  bool IsPressedFlag() const { return pressed_; }
  bool IsHoverFlag() const { return hover_; }

  QSize sizeHint() const override;

 protected:
  // Pointer tracking for a move to pos (client coordinates): the pressed picture follows
  // the pointer during a press, otherwise the first move over the button arms the hover
  // flag. Buttons with their own message handling reuse it.
  void OnMouseMove(const QPoint& pos);
  // Whether the left press that started on this button is still held (the mouse capture).
  bool HoldsCapture() const { return captured_; }

  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  enum Slot { kNormal, kPressed, kHover, kDisabled };

  bool pressed_ = false;
  bool hover_ = false;
  bool captured_ = false;
  QPixmap bitmaps_[4];
  QString module_;
};

}  // namespace korvelle
