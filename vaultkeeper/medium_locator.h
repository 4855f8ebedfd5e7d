#pragma once
// Where the media are: a folder per medium from the settings, else a mounted volume of the
// medium's kind that holds backup files. Never mounts anything and never runs a command.
#include <optional>
#include <string>
#include <vector>

#include "common/backup_record.h"
#include "vaultkeeper/file_stamp.h"

namespace korvelle::vault {

// Settings under HKEY_CURRENT_USER "Software\Velmora\Vaultkeeper".
inline constexpr const char* kSettingsKey = "Software\\Velmora\\Vaultkeeper";
// Value names: the folder of media 0-2, and the file that medium 3 opens without a dialog.
inline constexpr const char* kMediumValueNames[3] = {"ExternalHdd", "UsbMemory", "CdDvd"};
inline constexpr const char* kOpenFileValueName = "OpenFile";
inline constexpr const char* kMediumNames[3] = {"External HDD", "USB Memory", "CD/DVD"};

struct BackupFile {
  std::string path;
  RecordLayout layout = RecordLayout::Long;
  // Its stamp as the listing took it (with the print where one was taken), if it did.
  std::optional<FileStamp> listed;
};

class MediumLocator {
 public:
  // The folder of medium 0-2; nothing when none is found. `looked` says where it looked.
  static std::optional<std::string> FolderFor(int mediaIndex, std::string* looked);
  // The backup files in the folder and its subfolders (two levels), recognised by their first
  // records, in path order. Paths that could not travel through the callers are left out, each
  // with a diagnostic line.
  static std::vector<BackupFile> ListBackupFiles(const std::string& folder, std::size_t limit = SIZE_MAX);
  // Whether the path can travel in the file-data string and the source's path: under 256
  // bytes, valid UTF-8, no 0x1E or zero byte, not "null".
  static bool PathCanTravel(const std::string& path);
  // The layout of a backup file; nothing when it is not one.
  static std::optional<RecordLayout> ProbeFile(const std::string& path);
  // Which medium kind a mounted volume is: 2 optical, 1 removable, 0 other; -1 not a device.
  static int VolumeKind(const std::string& device, const std::string& fileSystemType);
};

// One diagnostic line on stderr, also kept as the last one (for tests).
void Diagnose(const std::string& line);
std::string LastDiagnostic();

}  // namespace korvelle::vault
