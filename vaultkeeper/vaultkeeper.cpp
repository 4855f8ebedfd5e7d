/*
 * Connects a medium and answers the player's questions from an index of its backup files.
 * ConnectMedia finds the files, either indexing them on worker threads (from the index cache or by
 * scanning and storing) or, for medium 2 in the Short layout, publishing an early index at once
 * and building the full one on a cancellable background thread. Each medium is published behind
 * publishLock_ as a shared pointer, so readers keep theirs while a newer one replaces it. Position
 * queries use only a prepared medium. The year, month and day that the time queries count from
 * come from GetDayState and GetTimeState, or else from the medium's record date.
 */
#include "vaultkeeper/vaultkeeper.h"

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <ctime>
#include <mutex>
#include <thread>

#include "platform/named_event.h"
#include "platform/registry.h"
#include "vaultkeeper/file_chooser.h"
#include "vaultkeeper/index_cache.h"
#include "vaultkeeper/span_file.h"

namespace korvelle::vault {
namespace {

// Hands a 64-bit position, kNoPosition included, back through the two 32-bit out-parameters the
// interface uses; the inputs of GetPreviousPosition and GetNextPosition come in through
// JoinPosition.
void PutPosition(std::int64_t position, std::int32_t* high, std::int32_t* low) {
  SplitPosition(position, high, low);
}

// A CD/DVD is read by one thread in pieces small enough that a cancel is seen within a few
// tens of milliseconds even at optical speeds.
constexpr std::size_t kDiscBufferSize = 512u << 10;

// The file's index from its cache (intervals now, tables on first lookup), or null when there
// is no matching one.
std::shared_ptr<const FileIndex> FromCache(const BackupFile& file, const FileStamp& stamp) {
  // A cache entry stored under another layout than the one the file was listed with counts as
  // missing, so the file is scanned again.
  std::optional<CachedIndex> cached = IndexCache::Open(file.path, stamp);
  if (!cached || cached->layout != file.layout) return nullptr;
  return FileIndex::Lazy(file.path, cached->layout, cached->size, std::move(cached->intervals),
                         std::move(cached->tables), SpanFile::Read(file.path));
}

// Uses the stamp taken when the file was listed, or else stats the path, without opening the file;
// with no stamp there is no cached index.
std::shared_ptr<const FileIndex> CachedIndexOf(const BackupFile& file) {
  const auto stamp = file.listed ? file.listed : FileStamp::OfPath(file.path);
  return stamp ? FromCache(file, *stamp) : nullptr;
}

// Null when the file cannot be read or the scan was cancelled (a cancelled scan is not cached).
// The first store of a connect (`swept` is the connect's) first clears away what killed writers
// left in the cache folder.
std::shared_ptr<const FileIndex> IndexOne(const BackupFile& file, std::once_flag* swept,
                                          const std::atomic<bool>* cancel = nullptr,
                                          std::size_t bufferSize = FileSource::kScanBufferSize) {
  // The stamp comes from the opened source, so the cache lookup, the scan and the store all refer
  // to the same state of the file.
  auto source = FileSource::Open(file.path, bufferSize, file.listed);
  if (!source) {
    Diagnose("cannot open " + file.path);
    return nullptr;
  }
  if (auto index = FromCache(file, source->Stamp())) return index;
  FileScan scan = RecordScanner::Scan(*source, file.layout, cancel);
  // Returns before Store, so a scan cut short never reaches the cache.
  if (cancel && cancel->load()) return nullptr;
  if (scan.damagedStretches > 0) {
    Diagnose(file.path + ": passed " + std::to_string(scan.damagedStretches) +
             " damaged stretch(es)");
  }
  // Once stored, the scan is dropped and the tables come back from the cache as they are
  // looked up: memory follows what is looked up, not what is recorded.
  std::call_once(*swept, IndexCache::RemoveAbandonedWrites);
  // Read back from the cache right after storing so the lazy index is returned. If the store or
  // the read-back fails, the index is built from the scan still in memory: the file is still
  // offered, only not cached.
  if (IndexCache::Store(file.path, source->Stamp(), scan)) {
    if (auto index = FromCache(file, source->Stamp())) return index;
  } else {
    Diagnose("cannot write the index cache for " + file.path);
  }
  return FileIndex::Build(file.path, std::move(scan), SpanFile::Read(file.path));
}

}  // namespace

// Workers share the files through an atomic counter. Each result goes into the file's own slot, so
// the order of the files is kept. The calling thread works too, which is why the pool starts at t
// = 1.
std::shared_ptr<const MediumIndex> CVaultkeeper::IndexFiles(int mediaIndex,
                                                            const std::vector<BackupFile>& files) {
  std::vector<std::shared_ptr<const FileIndex>> indexes(files.size());
  std::atomic<std::size_t> next{0};
  std::once_flag swept;
  auto work = [&] {
    // fetch_add hands each index to exactly one thread. The loop ends once the counter passes the
    // last file.
    for (std::size_t i; (i = next.fetch_add(1)) < files.size();)
      indexes[i] = IndexOne(files[i], &swept);
  };
  // For example, 3 files on 8 cores give 3 threads (2 started plus the caller). A
  // hardware_concurrency of 0 still gives one.
  const std::size_t threads =
      std::min<std::size_t>(files.size(), std::max(1u, std::thread::hardware_concurrency()));
  std::vector<std::thread> pool;
  for (std::size_t t = 1; t < threads; ++t) pool.emplace_back(work);
  work();
  for (std::thread& t : pool) t.join();
  // Files that could not be opened drop out here; the remaining ones keep their order.
  std::erase(indexes, nullptr);
  return MediumIndex::Build(mediaIndex, std::move(indexes));
}

// cancel is read between files by Prepare and during the scan by IndexOne. thread is joined by
// StopPreparation before this object is freed.
struct CVaultkeeper::Preparation {
  std::atomic<bool> cancel{false};
  std::thread thread;
};

CVaultkeeper::CVaultkeeper() = default;

// Taking connectLock_ keeps this from overlapping a connect or disconnect. The join keeps a
// preparation thread from outliving the object it writes to.
CVaultkeeper::~CVaultkeeper() {
  std::lock_guard guard(connectLock_);
  StopPreparation();
}

std::shared_ptr<const MediumIndex> CVaultkeeper::Published() const {
  std::lock_guard guard(publishLock_);
  return medium_;
}

// Null while only an early index is published, so the position queries answer kNoPosition until
// Prepare publishes the full medium.
std::shared_ptr<const MediumIndex> CVaultkeeper::Prepared() const {
  auto m = Published();
  return m && m->Prepared() ? m : nullptr;
}

void CVaultkeeper::Publish(std::shared_ptr<const MediumIndex> medium) {
  std::shared_ptr<const MediumIndex> old;
  {
    std::lock_guard guard(publishLock_);
    old = std::exchange(medium_, std::move(medium));
  }
  // `old` is freed here, outside the lock; a reader still holding it keeps it alive.
}

// Indexes 0 to 2 list a medium's folder; index 3 takes a single chosen file; any other index gives
// no files.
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
  // A value in the registry is used instead of showing the chooser.
  if (auto preset = Registry::GetString(Hive::CurrentUser, kSettingsKey, kOpenFileValueName)) {
    path = *preset;  // an empty value stands for a cancelled choice
  } else {
    path = ChooseBackupFile();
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
  // A single file, with the layout found by probing it.
  return {{path, *layout}};
}

// Fills in only the parts of the date that the caller has not chosen. The record date is read as
// seconds in UTC; 0 or less is ignored.
void CVaultkeeper::TakeDateContext(std::int32_t recordDate) {
  if (recordDate <= 0) return;
  std::time_t t = recordDate;
  std::tm tm{};
  gmtime_r(&t, &tm);
  std::lock_guard context(contextLock_);
  // haveMonth_ guards the year as well, since GetDayState sets both together.
  if (!haveMonth_) year_ = tm.tm_year + 1900, month_ = tm.tm_mon + 1;
  if (!haveDay_) day_ = tm.tm_mday;
}

// Any running preparation is stopped first, so its thread cannot publish over this connect. No
// files publishes null and returns S_FALSE.
HRESULT CVaultkeeper::ConnectMedia(std::int32_t mediaIndex) {
  std::lock_guard guard(connectLock_);
  StopPreparation();
  std::vector<BackupFile> files = FindFiles(mediaIndex);
  if (files.empty()) {
    Publish(nullptr);
    return S_FALSE;
  }
  // The source reads every file of a medium with one recorder type.
  const RecordLayout layout = files.front().layout;
  // The first file decides the layout. Files of the other layout are dropped, not indexed
  // separately.
  std::erase_if(files, [&](const BackupFile& f) {
    if (f.layout == layout) return false;
    Diagnose("left out a backup file of the other record layout: " + f.path);
    return true;
  });
  // Returns S_OK before the full index exists; the queries then see the early index until Prepare
  // replaces it.
  if (mediaIndex == 2 && layout == RecordLayout::Short)
    return StartPreparation(mediaIndex, std::move(files));
  auto medium = IndexFiles(mediaIndex, files);
  TakeDateContext(medium->RecordDate());
  Publish(std::move(medium));
  return S_OK;
}

// cached keeps one slot per file: a found cache index, or null. Prepare scans only the null slots
// and reuses the rest. Files without one are offered early from their side-file spans.
std::shared_ptr<const MediumIndex> CVaultkeeper::EarlyIndex(
    int mediaIndex, const std::vector<BackupFile>& files,
    std::vector<std::shared_ptr<const FileIndex>>* cached) {
  // A cached index answers exactly what the prepared medium will; a side file may differ
  // where the records do (frames before a key frame, damage, times that go back).
  cached->assign(files.size(), nullptr);
  std::vector<std::shared_ptr<const FileIndex>> early;
  for (std::size_t i = 0; i < files.size(); ++i) {
    (*cached)[i] = CachedIndexOf(files[i]);
    early.push_back((*cached)[i] ? (*cached)[i]
                                 : FileIndex::FromSideSpans(files[i].path, files[i].layout,
                                                            SpanFile::Read(files[i].path)));
  }
  return MediumIndex::Build(mediaIndex, std::move(early), false);
}

HRESULT CVaultkeeper::StartPreparation(int mediaIndex, std::vector<BackupFile> files) {
  // The event is opened once and reset at each start, so a waiter sees it set only after this
  // preparation publishes.
  if (!copyDone_) copyDone_ = NamedEvent::Open("COPY_DONE");
  if (copyDone_) copyDone_->Reset();
  std::vector<std::shared_ptr<const FileIndex>> cached;
  auto medium = EarlyIndex(mediaIndex, files, &cached);
  TakeDateContext(medium->RecordDate());
  Publish(std::move(medium));
  // p stays valid for the thread because StopPreparation joins before it resets preparation_.
  preparation_ = std::make_unique<Preparation>();
  Preparation* p = preparation_.get();
  // The files and the cached indexes are moved into the thread, which owns them from here on.
  p->thread = std::thread([this, p, mediaIndex, files = std::move(files),
                           cached = std::move(cached)]() mutable {
    Prepare(p, mediaIndex, files, std::move(cached));
  });
  return S_OK;
}

void CVaultkeeper::Prepare(Preparation* p, int mediaIndex, const std::vector<BackupFile>& files,
                           std::vector<std::shared_ptr<const FileIndex>> indexes) {
  // One file after the other: an optical drive reads fastest without seeking between files.
  std::once_flag swept;
  for (std::size_t i = 0; i < files.size(); ++i) {
    // Checked between files as well as inside each scan, so a cancel never starts the next file.
    if (p->cancel.load()) return;
    if (!indexes[i]) indexes[i] = IndexOne(files[i], &swept, &p->cancel, kDiscBufferSize);
  }
  std::erase(indexes, nullptr);
  std::shared_ptr<const MediumIndex> medium = MediumIndex::Build(mediaIndex, std::move(indexes));
  const std::int32_t recordDate = medium->RecordDate();
  {
    // Checked under the publishing lock: a disconnect that cancelled us publishes after the
    // join, so a cancelled preparation never publishes.
    std::lock_guard guard(publishLock_);
    if (p->cancel.load()) return;
    // The old medium leaves through the swap into the local and is freed after the lock is
    // released, as in Publish.
    std::swap(medium_, medium);
  }
  TakeDateContext(recordDate);  // for a disc whose files had neither cache nor side file
  if (copyDone_) copyDone_->Set();  // not replaced while a preparation runs
}

// Callers hold connectLock_, so no new preparation can start during the join.
void CVaultkeeper::StopPreparation() {
  if (!preparation_) return;
  preparation_->cancel = true;
  if (preparation_->thread.joinable()) preparation_->thread.join();
  preparation_.reset();
}

// Dropping the event makes the next preparation open it again.
HRESULT CVaultkeeper::DisconnectMedia() {
  std::lock_guard guard(connectLock_);
  StopPreparation();
  copyDone_.reset();
  Publish(nullptr);
  return S_OK;
}

// A published medium with the same index answers directly. Otherwise the folder is only listed,
// not indexed: 2 for the Short layout, 1 for the other, 0 when nothing is found. The result is
// S_OK even then.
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

// haveMonth_ stops a later record date from overriding the year and month chosen here.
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

// The time state is counted from the day set here together with the year and month from
// GetDayState or the record date.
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
  // For example, 01:02:03 gives DayStart() + 3723. Without a medium, each channel gets its number
  // followed by null and -1, with 0x1E after each field.
  if (const auto m = Published()) {
    *fileData = m->FileData(time);
  } else {
    fileData->clear();
    for (int ch = 0; ch < kChannelCount; ++ch) *fileData += std::to_string(ch) + "\x1Enull\x1E-1\x1E";
  }
  return S_OK;
}

// An unknown path or a medium that is not yet prepared gives kNoPosition, still with S_OK.
HRESULT CVaultkeeper::GetPositionAtTime(const std::string& path, std::int32_t time,
                                        std::int32_t channel, std::int32_t* high,
                                        std::int32_t* low) {
  if (!high || !low) return S_FALSE;
  std::int64_t position = kNoPosition;
  if (const auto m = Prepared())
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
  if (const auto m = Prepared())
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
  if (const auto m = Prepared())
    if (const FileIndex* f = m->FileByPath(path))
      position = f->NextPosition(channel, time, JoinPosition(high, low));
  PutPosition(position, outHigh, outLow);
  return S_OK;
}

}  // namespace korvelle::vault
