/*
 * Lays out the box's three text lines and ties the box's ending to the COPY_DONE watcher. Watching
 * starts when the box is shown, CopyDone ends the box through OnOk, and both Cancel and done stop
 * watching. The ending_ flag keeps a box that is already ending from starting the watcher again or
 * running the cancel command twice.
 */
#include "korvelle/wait_dlg.h"

#include "korvelle/resource_ids.h"
#include "skin/gdi_font.h"

namespace korvelle {

CWaitDlg::CWaitDlg(QWidget* parent, std::function<void()> onCancel)
    : CSmallDialog(parent, IDB_DIALOG_BACKGROUND, QSize(450, 130), {360, 38, false},
                   {360, 38, true}, {420, 4, true}),
      onCancel_(std::move(onCancel)) {
  setWindowTitle(QStringLiteral("Korvelle"));
  const QFont font = MakeGdiFont(QStringLiteral("Arial"), -19);  // 14 points
  // The lines sit at dialog-unit y 12, 22 and 32, and are converted to pixels with the box's font.
  int y = 12;
  for (const char* line :
       {"Preparing for quick access", "(This may take a few minutes)", "Please wait..."}) {
    AddText(QString::fromLatin1(line), DialogUnitsToPixels(font, 18, y, 92, 8), font,
            Qt::AlignHCenter | Qt::AlignTop);
    y += 10;
  }
  connect(&waiter_, &WaitCopyDoneThread::CopyDone, this, [this] { OnOk(); });
}

CWaitDlg::~CWaitDlg() { waiter_.Stop(); }

bool CWaitDlg::IsWatching() const { return waiter_.IsRunning(); }

void CWaitDlg::showEvent(QShowEvent* event) {
  CSmallDialog::showEvent(event);
  // Watching starts with the box; a signal given before it opened still ends it.
  if (!waiter_.IsRunning() && !ending_) waiter_.Start();
}

void CWaitDlg::OnCancel() {
  // A second cancel while the box is ending is ignored, so onCancel_ runs at most once.
  if (ending_) return;
  ending_ = true;
  waiter_.Stop();
  if (onCancel_) onCancel_();
  CSmallDialog::OnCancel();
}

void CWaitDlg::done(int result) {
  // done is also reached through OnOk when COPY_DONE arrives. Setting ending_ here stops a later
  // showEvent from starting the watcher again.
  ending_ = true;
  waiter_.Stop();
  CSmallDialog::done(result);
}

}  // namespace korvelle
