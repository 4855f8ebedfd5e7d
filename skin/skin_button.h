#pragma once
// CSkinButton: the bitmap push button of the skinned windows (the main window's 29 buttons,
// the small dialogs' OK, Cancel and close). The face of CSkinFace plus an optional tooltip.
//
//   CSkinButton play_{this};
//   play_.setGeometry(x, y, w, h);
//   play_.SetBitmaps("korvelle", 120, 121, 122, 123);
//   play_.SetToolTipText(QStringLiteral("Play"));
#include <QString>

#include "skin/skin_face.h"

namespace korvelle {

class CSkinButton : public CSkinFace {
  Q_OBJECT

 public:
  // The longest tooltip text the button keeps; longer texts are cut to it.
  static constexpr int kToolTipTextMax = 31;

  explicit CSkinButton(QWidget* parent = nullptr);

  // Sets the button's one tooltip (shown also while the window is inactive). A later call
  // changes the text of that same tooltip.
  void SetToolTipText(const QString& text);
  const QString& ToolTipText() const { return toolTipText_; }

 private:
  QString toolTipText_;
};

}  // namespace korvelle
