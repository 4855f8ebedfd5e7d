// Writes the settings the demo runs with into the settings file (KORVELLE_REGISTRY): the
// demo medium as the external hard disk, and both export folders.
//   kvdemosettings MEDIUM_FOLDER EXPORT_FOLDER
#include <cstdio>
#include <filesystem>
#include <string>

#include "common/export_folders.h"
#include "platform/registry.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: kvdemosettings MEDIUM_FOLDER EXPORT_FOLDER\n");
    return 2;
  }
  std::error_code ec;
  const std::string medium = std::filesystem::absolute(argv[1], ec).lexically_normal().string();
  const std::string exports = std::filesystem::absolute(argv[2], ec).lexically_normal().string();
  if (!std::filesystem::is_directory(medium, ec)) {
    std::fprintf(stderr, "kvdemosettings: %s is not a folder\n", medium.c_str());
    return 1;
  }
  std::filesystem::create_directories(exports, ec);
  const bool ok =
      korvelle::Registry::SetString(korvelle::Hive::CurrentUser, "Software\\Velmora\\Vaultkeeper",
                                    "ExternalHdd", medium) &&
      korvelle::WriteExportFolder(korvelle::kConvertFilePositionKey, exports) &&
      korvelle::WriteExportFolder(korvelle::kConvertCurFramePositionKey, exports);
  if (!ok) {
    std::fprintf(stderr, "kvdemosettings: cannot write %s\n",
                 korvelle::Registry::FilePath(korvelle::Hive::CurrentUser).c_str());
    return 1;
  }
  return 0;
}
