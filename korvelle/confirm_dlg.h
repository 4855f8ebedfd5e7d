#pragma once
// CConfirmDlg: the question box, 300 x 130: the message centred, OK answers 1 and Cancel
// (or the close button, or Esc) 2.
#include <QString>

#include "korvelle/small_dialog.h"

namespace korvelle {

class CConfirmDlg : public CSmallDialog {
  Q_OBJECT

 public:
  CConfirmDlg(QWidget* parent, const QString& message);

  QString Message() const { return message_; }

  void OnOk() override;

 signals:
  // OK was given: sent before the box closes.
  void Confirmed();

 private:
  QString message_;
};

}  // namespace korvelle
