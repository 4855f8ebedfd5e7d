/*
 * Reads and writes one registry value per export-folder key; a read that finds no folder stores
 * the home folder there, so later reads return it.
 */
#include "common/export_folders.h"

#include <QDir>

#include "platform/registry.h"

namespace korvelle {

std::string DefaultExportFolder() { return QDir::homePath().toStdString(); }

std::string ReadExportFolder(const char* key) {
  // An empty stored string counts as none and is replaced by the default.
  if (auto stored = Registry::GetString(Hive::LocalMachine, key, kExportFolderValue);
      stored && !stored->empty())
    return *stored;
  const std::string folder = DefaultExportFolder();
  // The result is ignored, so the default is returned even when it cannot be stored.
  Registry::SetString(Hive::LocalMachine, key, kExportFolderValue, folder);
  return folder;
}

bool WriteExportFolder(const char* key, const std::string& folder) {
  return Registry::SetString(Hive::LocalMachine, key, kExportFolderValue, folder);
}

}  // namespace korvelle
