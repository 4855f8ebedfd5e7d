/*
 * Checks how export folders are read from and written to the registry. A key with no usable folder
 * yields the home folder and stores it under "Path". A stored folder comes back unchanged.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <string>

#include "common/export_folders.h"
#include "platform/registry.h"

using korvelle::Hive;
using korvelle::Registry;

namespace {

// This test expects nothing usable under either key, so it relies on running before the next test,
// which stores a folder under one of them.
TEST(ExportFolders, AnUnreadableFolderBecomesTheHomeFolderAndIsStored) {
  for (const char* key : {korvelle::kConvertFilePositionKey, korvelle::kConvertCurFramePositionKey}) {
    const std::string home = QDir::homePath().toStdString();
    EXPECT_EQ(korvelle::ReadExportFolder(key), home);
    EXPECT_EQ(Registry::GetString(Hive::LocalMachine, key, "Path"), home);
  }
}

TEST(ExportFolders, AStoredFolderIsUsedWhateverItsLength) {
  // The folder is 405 characters long.
  const std::string longFolder = "/tmp/" + std::string(400, 'x');
  ASSERT_TRUE(korvelle::WriteExportFolder(korvelle::kConvertCurFramePositionKey, longFolder));
  EXPECT_EQ(korvelle::ReadExportFolder(korvelle::kConvertCurFramePositionKey), longFolder);
  EXPECT_EQ(Registry::GetString(Hive::LocalMachine,
                                "Software/Velmora/Korvelle/ConvertCurFramePosition", "Path"),
            longFolder);
}

}  // namespace
