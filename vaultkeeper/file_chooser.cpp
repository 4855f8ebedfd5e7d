/*
 * Asks for a backup file through an open dialog on the GUI thread; returns the path as UTF-8,
 * empty without a QApplication.
 */
#include "vaultkeeper/file_chooser.h"

#include <QApplication>
#include <QFileDialog>
#include <QThread>

#include "vaultkeeper/medium_locator.h"

namespace korvelle::vault {

std::string ChooseBackupFile() {
  auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
  if (!app) {
    Diagnose("no file chooser without a running application");
    return {};
  }
  const auto ask = [] {
    return QFileDialog::getOpenFileName(nullptr, QStringLiteral("Open a backup file"));
  };
  QString path;
  // A blocking queued call from the GUI thread would deadlock, so there the dialog runs directly.
  if (QThread::currentThread() == app->thread()) {
    path = ask();
  } else {
    QMetaObject::invokeMethod(app, ask, Qt::BlockingQueuedConnection, &path);
  }
  return path.toUtf8().toStdString();
}

}  // namespace korvelle::vault
