#pragma once
// The registry: hives, key paths and value names as the components know them, kept in INI
// files. HKEY_CLASSES_ROOT (the class registry) lives in the installation's own file beside
// this library (KORVELLE_CLASSES overrides it); every other hive lives in the user's file
// (KORVELLE_REGISTRY, default ~/.config/korvelle/registry.ini).
//
// Key paths take either separator ("Software\Velmora\Korvelle" or "Software/Velmora/...").
// The empty value name is the key's default value. A file that cannot be read or parsed
// reads as empty, is never overwritten, and is reported once on stderr.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace korvelle {

enum class Hive { ClassesRoot, CurrentUser, LocalMachine };

class Registry {
 public:
  static std::optional<std::string> GetString(Hive hive, std::string_view key,
                                              std::string_view value);
  static bool SetString(Hive hive, std::string_view key, std::string_view value,
                        std::string_view data);
  static std::optional<std::uint32_t> GetDword(Hive hive, std::string_view key,
                                               std::string_view value);
  static bool SetDword(Hive hive, std::string_view key, std::string_view value,
                       std::uint32_t data);
  static bool DeleteValue(Hive hive, std::string_view key, std::string_view value);
  // Removes the key with all its values and subkeys.
  static bool DeleteKey(Hive hive, std::string_view key);

  // The file that holds a hive.
  static std::string FilePath(Hive hive);
};

}  // namespace korvelle
