/*
 * Finds the folder of each medium and lists its backup files. FolderFor takes the settings value
 * first; otherwise it tries mounted volumes of the matching kind and returns the first one where
 * ListBackupFiles finds anything. ListBackupFiles walks a folder on one file system, sorts the
 * paths, and reuses cached probe answers for files whose stamp is unchanged. It probes the rest
 * and writes the answers back to IndexCache when any of them changed. Diagnose and LastDiagnostic
 * share one kept line under a mutex.
 */
#include "vaultkeeper/medium_locator.h"

#include <sys/stat.h>

#include <QStorageInfo>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <unordered_map>

#include "platform/registry.h"
#include "platform/regular_file.h"
#include "vaultkeeper/index_cache.h"
#include "vaultkeeper/probe_source.h"
#include "vaultkeeper/record_scanner.h"

namespace korvelle::vault {
namespace fs = std::filesystem;
namespace {

// Written only by Diagnose and read only by LastDiagnostic, each time under g_diagnosticLock.
std::mutex g_diagnosticLock;
std::string g_lastDiagnostic;

// Files probed per volume while looking for a medium.
constexpr std::size_t kDiscoveryProbeLimit = 64;

// Rejects stray continuation bytes, truncated sequences, overlong forms, surrogates and code
// points above U+10FFFF. For example, "\xC0\x80" decodes to 0 with n = 1, which is below 0x80, so
// it is refused.
bool ValidUtf8(const std::string& s) {
  std::size_t i = 0;
  while (i < s.size()) {
    const auto c = static_cast<unsigned char>(s[i]);
    int n = 0;
    std::uint32_t cp = 0;
    if (c < 0x80) {
      ++i;
      continue;
    } else if ((c & 0xE0) == 0xC0) {
      n = 1, cp = c & 0x1Fu;
    } else if ((c & 0xF0) == 0xE0) {
      n = 2, cp = c & 0x0Fu;
    } else if ((c & 0xF8) == 0xF0) {
      n = 3, cp = c & 0x07u;
    } else {
      return false;
    }
    // The last continuation byte sits at i + n, so it must lie before the end.
    if (i + static_cast<std::size_t>(n) >= s.size()) return false;
    for (int k = 1; k <= n; ++k) {
      const auto d = static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]);
      if ((d & 0xC0) != 0x80) return false;
      cp = cp << 6 | (d & 0x3Fu);
    }
    if ((n == 1 && cp < 0x80) || (n == 2 && cp < 0x800) || (n == 3 && cp < 0x10000) ||
        cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
      return false;
    i += static_cast<std::size_t>(n) + 1;
  }
  return true;
}

// The first line of a small file, such as a sysfs attribute.
std::string ReadSmallFile(const std::string& path) {
  // A file that cannot be read gives an empty string, so it never compares equal to "1".
  const std::string text = ReadRegularFile(path, 4096).value_or(std::string());
  return text.substr(0, text.find('\n'));
}

}  // namespace

// Only the kept copy is guarded; the stderr write happens before the lock is taken.
void Diagnose(const std::string& line) {
  std::fprintf(stderr, "Vaultkeeper: %s\n", line.c_str());
  std::lock_guard guard(g_diagnosticLock);
  g_lastDiagnostic = line;
}

std::string LastDiagnostic() {
  std::lock_guard guard(g_diagnosticLock);
  return g_lastDiagnostic;
}

bool MediumLocator::PathCanTravel(const std::string& path) {
  return !path.empty() && path.size() < 256 && path != "null" &&
         path.find('\x1E') == std::string::npos && path.find('\0') == std::string::npos &&
         ValidUtf8(path);
}

std::optional<RecordLayout> MediumLocator::ProbeFile(const std::string& path) {
  auto source = ProbeSource::Open(path);
  if (!source) return std::nullopt;
  return RecordScanner::ProbeLayout(*source);
}

std::vector<BackupFile> MediumLocator::ListBackupFiles(const std::string& folder, std::size_t limit) {
  std::vector<std::string> candidates;
  std::error_code ec;
  const auto options = fs::directory_options::skip_permission_denied;
  struct stat rootStat {};
  // A folder that cannot be statted lists nothing; its device number bounds the walk below.
  if (::stat(folder.c_str(), &rootStat) != 0) return {};
  for (auto it = fs::recursive_directory_iterator(folder, options, ec);
       !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    std::error_code e1;
    if (it->is_directory(e1)) {
      // Two levels, and never into another file system (such as /proc under a root volume).
      struct stat st {};
      // Directories at depth 0 are not cut, so their contents are listed, but nothing deeper is
      // entered.
      if (it.depth() >= 1 || ::stat(it->path().c_str(), &st) != 0 || st.st_dev != rootStat.st_dev)
        it.disable_recursion_pending();
      continue;
    }
    std::error_code e2;
    if (!it->is_regular_file(e2)) continue;
    const std::string p = it->path().string();
    if (p.size() >= 4 && p.compare(p.size() - 4, 4, ".eve") == 0) continue;  // side files
    candidates.push_back(p);
  }
  // Sorting makes the limit apply to the first paths in path order and keeps the result in that
  // order.
  std::sort(candidates.begin(), candidates.end());
  // The answers of the last probes stand for the files unchanged since (same stamp: size,
  // modification and change times, and where the file system cannot vouch for a change, the
  // print of the content): a medium's other files are probed once, not at every connect. The
  // listing never leaves the folder's file system, so one look at its type does for all.
  const std::int64_t fileSystem = FileStamp::FileSystemType(folder);
  std::unordered_map<std::string, ProbeAnswer> known;
  for (ProbeAnswer& a : IndexCache::ProbeAnswers(folder)) known.emplace(a.path, std::move(a));
  std::vector<ProbeAnswer> answers;
  bool changed = false;
  std::vector<BackupFile> files;
  std::size_t probed = 0;
  for (const std::string& p : candidates) {
    const auto it = known.find(p);
    // Paths past the limit are neither statted nor probed. Their cached answers are carried over
    // so that the store below does not drop them.
    if (probed++ >= limit) {
      if (it != known.end()) answers.push_back(std::move(it->second));  // not looked at now
      continue;
    }
    struct stat st {};
    if (::stat(p.c_str(), &st) != 0) continue;
    // This is the cheap path: stat times and size alone are enough when the file system vouches
    // for them.
    if (it != known.end() && FileStamp::Vouched(fileSystem, st) &&
        it->second.stamp == FileStamp::Of(st)) {
      answers.push_back(std::move(it->second));
    } else {
      auto source = ProbeSource::Open(p);
      if (!source) continue;
      // The full stamp can include the content print, so a file whose times changed but whose
      // content did not keeps its answer.
      if (it != known.end() && it->second.stamp == source->Stamp()) {
        answers.push_back(std::move(it->second));
      } else {
        answers.push_back({p, source->Stamp(), RecordScanner::ProbeLayout(*source)});
        changed = true;
      }
    }
    // A file found not to be a backup file keeps its answer, so it is not probed again, but it is
    // not listed.
    const auto layout = answers.back().layout;
    if (!layout) continue;
    if (!PathCanTravel(p)) {
      Diagnose("left out a backup file whose path cannot be passed on (256 bytes or more, "
               "0x1E, invalid UTF-8 or \"null\"): " + p.substr(0, 200));
      continue;
    }
    files.push_back({p, *layout, answers.back().stamp});
  }
  // The count differs when cached files are gone or failed stat or open. For example, 5 known and
  // 4 answers triggers a store even with no new probe.
  if (changed || answers.size() != known.size()) IndexCache::StoreProbeAnswers(folder, answers);
  return files;
}

int MediumLocator::VolumeKind(const std::string& device, const std::string& fileSystemType) {
  if (device.rfind("/dev/", 0) != 0) return -1;
  if (fileSystemType == "iso9660" || fileSystemType == "udf") return 2;
  // /sys/class/block/<name> is the partition or the disk; the disk carries "removable".
  const std::string name = device.substr(device.rfind('/') + 1);
  std::error_code ec;
  // canonical follows the sysfs link to the device node. For /dev/sdb1 it gives .../sdb/sdb1,
  // whose parent sdb carries "removable".
  const fs::path node = fs::canonical("/sys/class/block/" + name, ec);
  if (ec) return 0;
  for (const fs::path& p : {node, node.parent_path()}) {
    if (ReadSmallFile((p / "removable").string()) == "1") return 1;
  }
  // As a fallback, a node reached through a USB bus counts as removable.
  return node.string().find("/usb") != std::string::npos ? 1 : 0;
}

std::optional<std::string> MediumLocator::FolderFor(int mediaIndex, std::string* looked) {
  if (mediaIndex < 0 || mediaIndex > 2) return std::nullopt;
  const std::string value = kMediumValueNames[mediaIndex];
  const std::string where =
      std::string("HKEY_CURRENT_USER\\") + kSettingsKey + "\\" + value;
  if (auto folder = Registry::GetString(Hive::CurrentUser, kSettingsKey, value);
      folder && !folder->empty()) {
    if (looked) *looked = where + " = " + *folder;
    return *folder;
  }
  // Media 0, 1 and 2 look for volumes of kinds 0, 1 and 2; an External HDD is kind 0, "other".
  const int wanted = mediaIndex == 0 ? 0 : (mediaIndex == 1 ? 1 : 2);
  std::string volumes;
  for (const QStorageInfo& v : QStorageInfo::mountedVolumes()) {
    if (!v.isValid() || !v.isReady()) continue;
    const std::string root = v.rootPath().toStdString();
    if (VolumeKind(v.device().toStdString(), v.fileSystemType().toStdString()) != wanted) continue;
    volumes += (volumes.empty() ? "" : ", ") + root;
    // Only the first kDiscoveryProbeLimit files are probed, and the probes fill the cache for
    // later listings.
    if (!ListBackupFiles(root, kDiscoveryProbeLimit).empty()) {
      if (looked) *looked = "mounted volume " + root;
      return root;
    }
  }
  if (looked) {
    *looked = where + " is not set; mounted " + kMediumNames[mediaIndex] + " volumes searched: " +
              (volumes.empty() ? std::string("none") : volumes);
  }
  return std::nullopt;
}

}  // namespace korvelle::vault
