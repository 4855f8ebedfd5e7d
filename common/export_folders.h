#pragma once
// The two export folders, kept in the registry under HKEY_LOCAL_MACHINE and shared by the
// multi-channel viewer (saved frames) and the export dialog (both folders).
#include <string>

namespace korvelle {

inline constexpr const char* kConvertFilePositionKey =
    "Software\\Velmora\\Korvelle\\ConvertFilePosition";
inline constexpr const char* kConvertCurFramePositionKey =
    "Software\\Velmora\\Korvelle\\ConvertCurFramePosition";
inline constexpr const char* kExportFolderValue = "Path";

// The folder used when none is stored: the user's home folder.
std::string DefaultExportFolder();

// The folder stored under key. When none can be read, the default is written there and
// used. A stored folder is used as it stands, whatever its length.
std::string ReadExportFolder(const char* key);

// Stores folder under key at once; false when the registry cannot be written.
bool WriteExportFolder(const char* key, const std::string& folder);

}  // namespace korvelle
