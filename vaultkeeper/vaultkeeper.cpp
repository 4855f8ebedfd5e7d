#include "vaultkeeper/vaultkeeper.h"

#include <QApplication>
#include <QFileDialog>
#include <algorithm>
#include <atomic>
#include <ctime>
#include <thread>

#include "platform/named_event.h"
#include "platform/registry.h"
#include "vaultkeeper/index_cache.h"
#include "vaultkeeper/span_file.h"

namespace korvelle::vault {
namespace {

void PutPosition(std::int64_t position, std::int32_t* high, std::int32_t* low) {
  SplitPosition(position, high, low);
}

std::shared_ptr<const FileIndex> IndexOne(const BackupFile& file) {
  auto source = FileSource::Open(file.path);
  if (!source) {
    Diagnose("cannot open " + file.path);
    return nullptr;
  }
  std::optional<FileScan> scan = IndexCache::Load(file.path, source->Size(), source->MtimeNs());
  if (!scan || scan->layout != file.layout) {
    scan = RecordScanner::Scan(*source, file.layout);
    if (scan->damagedStretches > 0) {
      Diagnose(file.path + ": passed " + std::to_string(scan->damagedStretches) +
               " damaged stretch(es)");
    }
    if (!IndexCache::Store(file.path, source->MtimeNs(), *scan))
      Diagnose("cannot write the index cache for " + file.path);
  }
  return FileIndex::Build(file.path, std::move(*scan), SpanFile::Read(file.path));
}

}  // namespace

std::shared_ptr<const MediumIndex> CVaultkeeper::IndexFiles(int mediaIndex,
                                                            const std::vector<BackupFile>& files) {
  std::vector<std::shared_ptr<const FileIndex>> indexes(files.size());
  std::atomic<std::size_t> next{0};
  auto work = [&] {
    for (std::size_t i; (i = next.fetch_add(1)) < files.size();) indexes[i] = IndexOne(files[i]);
  };
  const std::size_t threads =
      std::min<std::size_t>(files.size(), std::max(1u, std::thread::hardware_concurrency()));
  std::vector<std::thread> pool;
  for (std::size_t t = 1; t < threads; ++t) pool.emplace_back(work);
  work();
  for (std::thread& t : pool) t.join();
  std::erase(indexes, nullptr);
  return MediumIndex::Build(mediaIndex, std::move(indexes));
}

std::shared_ptr<const MediumIndex> CVaultkeeper::Published() const {
  std::lock_guard guard(publishLock_);
  return medium_;
}

void CVaultkeeper::Publish(std::shared_ptr<const MediumIndex> medium) {
  std::shared_ptr<const MediumIndex> old;
  {
    std::lock_guard guard(publishLock_);
    old = std::exchange(medium_, std::move(medium));
  }
  // `old` is freed here, outside the lock; a reader still holding it keeps it alive.
}

std::vector<BackupFile> CVaultkeeper::FindFiles(int mediaIndex) {
  if (mediaIndex >= 0 && mediaIndex <= 2) {
    std::string looked;
    const auto folder = MediumLocator::FolderFor(mediaIndex, &looked);
    if (!folder) {
      Diagnose(std::string("no ") + kMediumNames[mediaIndex] + " medium found: " + looked);
      return {};
    }
    auto files = MediumLocator::ListBackupFiles(*folder);
    if (files.empty())
      Diagnose(std::string("no backup files in ") + *folder + " (" + looked + ")");
    return files;
  }
  if (mediaIndex != 3) return {};
  std::string path;
  if (auto preset = Registry::GetString(Hive::CurrentUser, kSettingsKey, kOpenFileValueName)) {
    path = *preset;  // an empty value stands for a cancelled choice
  } else if (qobject_cast<QApplication*>(QCoreApplication::instance())) {
    path = QFileDialog::getOpenFileName(nullptr, QStringLiteral("Open a backup file"))
               .toUtf8()
               .toStdString();
  } else {
    Diagnose("no file chooser without a running application");
  }
  if (path.empty()) return {};
  if (!MediumLocator::PathCanTravel(path)) {
    Diagnose("the path cannot be passed on (256 bytes or more, 0x1E, invalid UTF-8 or \"null\"): " +
             path.substr(0, 200));
    return {};
  }
  const auto layout = MediumLocator::ProbeFile(path);
  if (!layout) {
    Diagnose("not a backup file: " + path);
    return {};
  }
  return {{path, *layout}};
}

HRESULT CVaultkeeper::ConnectMedia(std::int32_t mediaIndex) {
  std::lock_guard guard(connectLock_);
  std::vector<BackupFile> files = FindFiles(mediaIndex);
  if (files.empty()) {
    Publish(nullptr);
    return S_FALSE;
  }
  // The source reads every file of a medium with one recorder type.
  const RecordLayout layout = files.front().layout;
  std::erase_if(files, [&](const BackupFile& f) {
    if (f.layout == layout) return false;
    Diagnose("left out a backup file of the other record layout: " + f.path);
    return true;
  });
  std::unique_ptr<NamedEvent> copyDone;
  if (mediaIndex == 2 && layout == RecordLayout::Short) {
    copyDone = NamedEvent::Open("COPY_DONE");
    if (copyDone) copyDone->Reset();
  }
  auto medium = IndexFiles(mediaIndex, files);
  const std::int32_t recordDate = medium->RecordDate();
  Publish(std::move(medium));
  if (recordDate > 0) {
    std::time_t t = recordDate;
    std::tm tm{};
    gmtime_r(&t, &tm);
    std::lock_guard context(contextLock_);
    if (!haveMonth_) year_ = tm.tm_year + 1900, month_ = tm.tm_mon + 1;
    if (!haveDay_) day_ = tm.tm_mday;
  }
  if (copyDone) copyDone->Set();
  return S_OK;
}

HRESULT CVaultkeeper::DisconnectMedia() {
  std::lock_guard guard(connectLock_);
  Publish(nullptr);
  return S_OK;
}

HRESULT CVaultkeeper::GetDvrType(std::int32_t mediaIndex, std::int32_t* dvrType) {
  if (!dvrType) return S_FALSE;
  *dvrType = 0;
  if (const auto m = Published(); m && m->MediaIndex() == mediaIndex) {
    *dvrType = m->DvrType();
    return S_OK;
  }
  if (mediaIndex < 0 || mediaIndex > 2) return S_OK;
  std::string looked;
  const auto folder = MediumLocator::FolderFor(mediaIndex, &looked);
  if (!folder) return S_OK;
  const auto files = MediumLocator::ListBackupFiles(*folder);
  if (!files.empty()) *dvrType = files.front().layout == RecordLayout::Short ? 2 : 1;
  return S_OK;
}

HRESULT CVaultkeeper::GetDefaultChannel(std::int32_t* channel) {
  if (!channel) return S_FALSE;
  const auto m = Published();
  *channel = m ? m->DefaultChannel() : 0;
  return S_OK;
}

HRESULT CVaultkeeper::GetRecordDate(std::int32_t* date) {
  if (!date) return S_FALSE;
  const auto m = Published();
  *date = m ? m->RecordDate() : 0;
  return S_OK;
}

std::int64_t CVaultkeeper::DayStart() {
  std::lock_guard guard(contextLock_);
  return UtcDayStart(year_, month_, day_);
}

HRESULT CVaultkeeper::GetDayState(std::int32_t year, std::int32_t month, std::uint32_t* dayState) {
  if (!dayState) return S_FALSE;
  {
    std::lock_guard guard(contextLock_);
    year_ = year, month_ = month, haveMonth_ = true;
  }
  const auto m = Published();
  *dayState = m ? m->DayState(year, month) : 0;
  return S_OK;
}

HRESULT CVaultkeeper::GetTimeState(std::int32_t day, std::string* timeState) {
  if (!timeState) return S_FALSE;
  {
    std::lock_guard guard(contextLock_);
    day_ = day, haveDay_ = true;
  }
  const auto m = Published();
  *timeState = m ? m->TimeState(DayStart()) : std::string();
  return S_OK;
}

HRESULT CVaultkeeper::GetFileData(std::int32_t hour, std::int32_t minute, std::int32_t second,
                                  std::string* fileData) {
  if (!fileData) return S_FALSE;
  // Hour 24 and second -1 arrive here: the time is counted, not checked.
  const std::int64_t time = DayStart() + std::int64_t{hour} * 3600 + std::int64_t{minute} * 60 + second;
  if (const auto m = Published()) {
    *fileData = m->FileData(time);
  } else {
    fileData->clear();
    for (int ch = 0; ch < kChannelCount; ++ch) *fileData += std::to_string(ch) + "\x1Enull\x1E-1\x1E";
  }
  return S_OK;
}

HRESULT CVaultkeeper::GetPositionAtTime(const std::string& path, std::int32_t time,
                                        std::int32_t channel, std::int32_t* high,
                                        std::int32_t* low) {
  if (!high || !low) return S_FALSE;
  std::int64_t position = kNoPosition;
  if (const auto m = Published())
    if (const FileIndex* f = m->FileByPath(path)) position = f->PositionAtTime(channel, time);
  PutPosition(position, high, low);
  return S_OK;
}

HRESULT CVaultkeeper::GetPreviousPosition(const std::string& path, std::int32_t time,
                                          std::int32_t high, std::int32_t low,
                                          std::int32_t channel, std::int32_t* outHigh,
                                          std::int32_t* outLow) {
  if (!outHigh || !outLow) return S_FALSE;
  std::int64_t position = kNoPosition;
  if (const auto m = Published())
    if (const FileIndex* f = m->FileByPath(path))
      position = f->PreviousPosition(channel, time, JoinPosition(high, low));
  PutPosition(position, outHigh, outLow);
  return S_OK;
}

HRESULT CVaultkeeper::GetNextPosition(const std::string& path, std::int32_t time,
                                      std::int32_t high, std::int32_t low, std::int32_t channel,
                                      std::int32_t* outHigh, std::int32_t* outLow) {
  if (!outHigh || !outLow) return S_FALSE;
  std::int64_t position = kNoPosition;
  if (const auto m = Published())
    if (const FileIndex* f = m->FileByPath(path))
      position = f->NextPosition(channel, time, JoinPosition(high, low));
  PutPosition(position, outHigh, outLow);
  return S_OK;
}

}  // namespace korvelle::vault
