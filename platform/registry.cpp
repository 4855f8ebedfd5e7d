/*
 * Implements the Registry over QSettings INI files, one file per hive as FilePath chooses. Each
 * call opens the hive's file afresh through Open, which refuses an unreadable or non-INI file,
 * then reads or writes one entry and syncs; nothing is cached between calls. Keys become nested
 * INI groups under the hive's name, and values are kept as text whose tags tell DWORDs from
 * strings.
 */
#include "platform/registry.h"

#include <QSettings>
#include <QString>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <set>
#include <sstream>

#include "platform/module.h"
#include "platform/regular_file.h"

namespace korvelle {
namespace {

// Values are stored as text: DWORDs as "dword:0000000a", strings as they are, with "str:"
// put in front of a string that would otherwise read as a tagged value.
constexpr std::string_view kDwordTag = "dword:";
constexpr std::string_view kStringTag = "str:";

const char* HiveName(Hive hive) {
  switch (hive) {
    case Hive::ClassesRoot: return "HKEY_CLASSES_ROOT";
    case Hive::CurrentUser: return "HKEY_CURRENT_USER";
    case Hive::LocalMachine: return "HKEY_LOCAL_MACHINE";
  }
  // Reached only for a value outside the enum's three members.
  return "HKEY_UNKNOWN";
}

QString GroupPath(Hive hive, std::string_view key) {
  QString path = QString::fromLatin1(HiveName(hive));
  QString k = QString::fromUtf8(key.data(), static_cast<qsizetype>(key.size()));
  // Backslashes become slashes and empty parts are dropped, so "CLSID\{x}\" and "/CLSID//{x}" both
  // give "HKEY_CLASSES_ROOT/CLSID/{x}".
  k.replace(QLatin1Char('\\'), QLatin1Char('/'));
  for (const QString& part : k.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
    path += QLatin1Char('/');
    path += part;
  }
  return path;
}

QString ValueKey(Hive hive, std::string_view key, std::string_view value) {
  // The empty value name is stored under the entry "@".
  const QString name =
      value.empty() ? QStringLiteral("@")
                    : QString::fromUtf8(value.data(), static_cast<qsizetype>(value.size()));
  return GroupPath(hive, key) + QLatin1Char('/') + name;
}

// QSettings reads almost anything; a file that is not plainly INI is treated as damaged so
// that it is neither believed nor overwritten.
bool LooksLikeIni(const std::string& text) {
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    // Dropping a trailing carriage return lets CRLF files pass; any other control character except
    // tab rejects the whole file.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    for (unsigned char c : line) {
      if (c < 0x20 && c != '\t') return false;
    }
    const auto first = line.find_first_not_of(" \t");
    // Blank lines and lines starting with ';' or '#' are accepted as they are.
    if (first == std::string::npos || line[first] == ';' || line[first] == '#') continue;
    if (line[first] == '[') {
      if (line.find(']', first) == std::string::npos) return false;
      continue;
    }
    // Any line that is not a section header or a comment must hold an '=' to count as an entry.
    if (line.find('=') == std::string::npos) return false;
  }
  return true;
}

std::mutex g_reportMutex;
std::set<std::string> g_reported;

void Report(const std::string& file, const char* what) {
  std::lock_guard lock(g_reportMutex);
  // insert tells whether the file was new to the set, so each file is reported once per process;
  // the mutex guards the set against concurrent callers.
  if (g_reported.insert(file).second) {
    std::fprintf(stderr, "korvelle: registry file %s cannot be %s; it is left as it is\n",
                 file.c_str(), what);
  }
}

// Opens the hive's file; nothing when it cannot be trusted (reported once per file). Only a
// regular file is handed to QSettings: a FIFO or a device there would block its read.
std::unique_ptr<QSettings> Open(Hive hive) {
  const std::string file = Registry::FilePath(hive);
  std::error_code ec;
  // A missing file reads as empty text and is still opened, so a first write creates it; an error
  // while checking counts as present and leaves the decision to ReadRegularFile.
  const bool missing = !std::filesystem::exists(file, ec) && !ec;  // an empty registry
  const std::optional<std::string> text = missing ? std::string() : ReadRegularFile(file);
  if (!text) {
    Report(file, "read");
    return nullptr;
  }
  auto s = std::make_unique<QSettings>(QString::fromStdString(file), QSettings::IniFormat);
  // Both tests must pass: the text test on the bytes read, and QSettings' own status after its
  // parse.
  if (!LooksLikeIni(*text) || s->status() != QSettings::NoError) {
    Report(file, s->status() == QSettings::AccessError ? "read" : "parsed");
    return nullptr;
  }
  return s;
}

std::optional<std::string> ReadRaw(Hive hive, std::string_view key, std::string_view value) {
  auto s = Open(hive);
  if (!s) return std::nullopt;
  const QVariant v = s->value(ValueKey(hive, key, value));
  if (!v.isValid()) return std::nullopt;
  // Every value is written as a string, so toString gives back the raw tagged text.
  return v.toString().toStdString();
}

bool WriteRaw(Hive hive, std::string_view key, std::string_view value, const std::string& raw) {
  auto s = Open(hive);
  if (!s) return false;
  s->setValue(ValueKey(hive, key, value), QString::fromStdString(raw));
  // sync writes the file at once and updates status, which decides the result.
  s->sync();
  return s->status() == QSettings::NoError;
}

std::string EnvOr(const char* name, const std::string& fallback) {
  const char* v = std::getenv(name);
  return v && *v ? std::string(v) : fallback;
}

}  // namespace

std::string Registry::FilePath(Hive hive) {
  if (hive == Hive::ClassesRoot) {
    std::string dir = ModulePath(reinterpret_cast<const void*>(&Registry::FilePath));
    // Keeps everything up to and including the last slash, the library's directory; a path without
    // a slash gives an empty directory, so the file name stands alone.
    dir = dir.substr(0, dir.find_last_of('/') + 1);
    return EnvOr("KORVELLE_CLASSES", dir + "korvelle-classes.ini");
  }
  // Without XDG_CONFIG_HOME the file is $HOME/.config/korvelle/registry.ini, or
  // /tmp/.config/korvelle/registry.ini when HOME is unset too.
  const std::string config =
      EnvOr("XDG_CONFIG_HOME", EnvOr("HOME", "/tmp") + "/.config");
  return EnvOr("KORVELLE_REGISTRY", config + "/korvelle/registry.ini");
}

std::optional<std::string> Registry::GetString(Hive hive, std::string_view key,
                                               std::string_view value) {
  auto raw = ReadRaw(hive, key, value);
  if (!raw) return std::nullopt;
  // The escape prefix is removed, so a stored "str:dword:1" reads as "dword:1"; a DWORD value does
  // not read as a string.
  if (raw->starts_with(kStringTag)) return raw->substr(kStringTag.size());
  if (raw->starts_with(kDwordTag)) return std::nullopt;
  return raw;
}

bool Registry::SetString(Hive hive, std::string_view key, std::string_view value,
                         std::string_view data) {
  std::string raw(data);
  // Data that itself starts with a tag gets "str:" in front, so "dword:5" is stored as
  // "str:dword:5" and GetString returns it unchanged.
  if (raw.starts_with(kStringTag) || raw.starts_with(kDwordTag)) raw.insert(0, kStringTag);
  return WriteRaw(hive, key, value, raw);
}

std::optional<std::uint32_t> Registry::GetDword(Hive hive, std::string_view key,
                                                std::string_view value) {
  auto raw = ReadRaw(hive, key, value);
  if (!raw || !raw->starts_with(kDwordTag)) return std::nullopt;
  const std::string hex = raw->substr(kDwordTag.size());
  // At most eight hex digits, so the parsed number always fits 32 bits before the cast.
  if (hex.empty() || hex.size() > 8) return std::nullopt;
  char* end = nullptr;
  const unsigned long v = std::strtoul(hex.c_str(), &end, 16);
  // Any character strtoul did not consume rejects the value; "dword:0000000a" gives 10.
  if (*end != '\0') return std::nullopt;
  return static_cast<std::uint32_t>(v);
}

bool Registry::SetDword(Hive hive, std::string_view key, std::string_view value,
                        std::uint32_t data) {
  char buf[16];
  // Eight zero-padded hex digits, so 10 is written "dword:0000000a"; the 14 characters and
  // terminator fit the buffer.
  std::snprintf(buf, sizeof buf, "dword:%08x", static_cast<unsigned>(data));
  return WriteRaw(hive, key, value, buf);
}

bool Registry::DeleteValue(Hive hive, std::string_view key, std::string_view value) {
  auto s = Open(hive);
  if (!s) return false;
  s->remove(ValueKey(hive, key, value));
  s->sync();
  return s->status() == QSettings::NoError;
}

bool Registry::DeleteKey(Hive hive, std::string_view key) {
  auto s = Open(hive);
  if (!s) return false;
  // Removing the group takes all its entries and subgroups with it.
  s->remove(GroupPath(hive, key));
  s->sync();
  return s->status() == QSettings::NoError;
}

}  // namespace korvelle
