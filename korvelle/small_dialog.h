#pragma once
// CSmallDialog: the common form of the main program's three small modal boxes (about,
// confirmation, wait): a frameless box painted from a background bitmap, with a rounded
// window region of radius 10, centred on its parent's window (or the screen), dragged by
// any point of its background, with the bitmap buttons OK (1), Cancel (2) and close (223).
//
// OK ends the box with 1, Cancel, the close button, Esc and a close from the window manager
// with 2; Enter acts as OK unless a box turns it off.
#include <QDialog>
#include <QLabel>
#include <QPixmap>
#include <QPoint>

#include "skin/skin_button.h"

namespace korvelle {

class CSmallDialog : public QDialog {
  Q_OBJECT

 public:
  struct ButtonPlace {
    int x, y;
    bool visible;
  };

  // The three buttons' places (OK and Cancel 76 x 36, close 22 x 21).
  CSmallDialog(QWidget* parent, int backgroundBitmap, const QSize& size, ButtonPlace ok,
               ButtonPlace cancel, ButtonPlace close);
  ~CSmallDialog() override;

  CSkinButton& OkButton() { return ok_; }
  CSkinButton& CancelButton() { return cancel_; }
  CSkinButton& CloseButton() { return close_; }

  // The width x height of a text in dialog units of font, as the templates give them.
  static QRect DialogUnitsToPixels(const QFont& font, int x, int y, int width, int height);

 public slots:
  // The OK and Cancel commands (IDOK, IDCANCEL).
  virtual void OnOk();
  virtual void OnCancel();
  void reject() override { OnCancel(); }

 protected:
  // Whether Enter gives OK (the wait box ends only on its own signal).
  virtual bool EnterMeansOk() const { return true; }
  // A static line of the template, black on the box's grey.
  QLabel* AddText(const QString& text, const QRect& rect, const QFont& font,
                  Qt::Alignment align);

  void showEvent(QShowEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  void CentreOnReference();

  QPixmap background_;
  CSkinButton ok_;
  CSkinButton cancel_;
  CSkinButton close_;
  bool placed_ = false;
  bool dragging_ = false;
  QPoint dragOffset_;
};

}  // namespace korvelle
