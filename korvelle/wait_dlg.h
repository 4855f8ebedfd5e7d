#pragma once
// CWaitDlg: the box shown while the file manager prepares a CD/DVD for quick access,
// 450 x 130, three centred lines and Cancel (no OK). It ends with 1 when the file manager
// signals "COPY_DONE" and with 2 on Cancel, its close button or Esc; Enter does nothing.
//
// Cancel first gives the main window its connect command (which disconnects the medium),
// then ends the box.
#include <QTimer>
#include <functional>
#include <memory>

#include "korvelle/small_dialog.h"
#include "korvelle/wait_copy_done_thread.h"

namespace korvelle {

class CWaitDlg : public CSmallDialog {
  Q_OBJECT

 public:
  // onCancel: the main window's connect command, run before a cancelled box ends.
  CWaitDlg(QWidget* parent, std::function<void()> onCancel);
  ~CWaitDlg() override;

  void OnCancel() override;
  void done(int result) override;
  // Whether the box watches "COPY_DONE" now (only while it is up).
  bool IsWatching() const;

 protected:
  bool EnterMeansOk() const override { return false; }
  void showEvent(QShowEvent* event) override;

 private:
  std::function<void()> onCancel_;
  WaitCopyDoneThread waiter_;
  bool ending_ = false;
};

}  // namespace korvelle
