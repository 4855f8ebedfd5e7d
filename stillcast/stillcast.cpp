/*
 * Checks the arguments, the backup file and its side file before any window exists, then runs the
 * export dialog modally. retVal becomes 1 only when the dialog ends with kResultCurrentFrame.
 */
#include "stillcast/stillcast.h"

#include <sys/stat.h>

#include <QApplication>

#include "stillcast/export_interval.h"
#include "stillcast/frame_export_dlg.h"
#include "stillcast/span_file.h"

namespace korvelle::stillcast {

HRESULT CStillcast::JpgConvert(const std::string& bstrInputFile, std::int32_t DvrType,
                               std::int32_t nChannelIndex, std::int32_t TimeOffset, int* retVal) {
  if (retVal == nullptr) return E_POINTER;
  *retVal = 0;
  DialogDate date;
  if (!DialogDateOf(TimeOffset, &date)) return E_FAIL;
  struct stat st {};
  if (bstrInputFile.empty() || ::stat(bstrInputFile.c_str(), &st) != 0) return E_FAIL;
  const std::optional<SpanFile> span = SpanFile::Read(bstrInputFile);
  if (!span) return E_FAIL;
  // The dialog needs a widget application; with a core-only application or none, the call fails
  // instead.
  if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) return E_FAIL;

  CFrameExportDlg dialog(QApplication::activeWindow());
  dialog.SetBackupFile(bstrInputFile, *span);
  dialog.SetExportParameters(DvrType, nChannelIndex, date);
  dialog.Initialise();
  *retVal = dialog.exec() == CFrameExportDlg::kResultCurrentFrame ? 1 : 0;
  return S_OK;
}

}  // namespace korvelle::stillcast
