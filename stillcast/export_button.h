#pragma once
// CExportButton: the export dialog's bitmap button, the kit's face (CSkinFace) that tells the
// dialog its reported id on every click. A release outside the button is no click, as for
// every button of the kit. With the reported id 0 (OK and x) it reports nothing and the dialog
// acts on the button's own click.
#include "skin/skin_face.h"

namespace korvelle::stillcast {

class CExportButton : public CSkinFace {
  Q_OBJECT

 public:
  explicit CExportButton(QWidget* parent = nullptr);

  void SetReportedId(int id) { reportedId_ = id; }
  int ReportedId() const { return reportedId_; }

 signals:
  // The command to the dialog: the reported id, sent after a click.
  void Command(int id);

 private:
  int reportedId_ = 0;
};

}  // namespace korvelle::stillcast
