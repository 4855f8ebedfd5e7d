#pragma once
// The file manager: connects a medium, indexes its backup files (or loads their cached
// scans) and answers every question about days, times, files and positions from the
// published index. The index of a medium is immutable and replaced as a whole, so the
// user-interface thread and the stream source's threads may call at the same time.
//
// A CD/DVD of the short layout is prepared in the background: ConnectMedia answers the day
// and time questions at once (from cached indexes or the side files) and indexes the records
// on a thread of its own, then publishes the whole index and sets "COPY_DONE". Until then the
// position questions answer none without waiting.
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "common/ivaultkeeper.h"
#include "platform/named_event.h"
#include "vaultkeeper/medium_index.h"
#include "vaultkeeper/medium_locator.h"

namespace korvelle::vault {

class CVaultkeeper final : public ComObject<IVaultkeeper> {
 public:
  CVaultkeeper();
  ~CVaultkeeper() override;

  HRESULT GetDayState(std::int32_t year, std::int32_t month, std::uint32_t* dayState) override;
  HRESULT GetTimeState(std::int32_t day, std::string* timeState) override;
  HRESULT GetFileData(std::int32_t hour, std::int32_t minute, std::int32_t second,
                      std::string* fileData) override;
  HRESULT GetPositionAtTime(const std::string& path, std::int32_t time, std::int32_t channel,
                            std::int32_t* high, std::int32_t* low) override;
  HRESULT GetPreviousPosition(const std::string& path, std::int32_t time, std::int32_t high,
                              std::int32_t low, std::int32_t channel, std::int32_t* outHigh,
                              std::int32_t* outLow) override;
  HRESULT GetNextPosition(const std::string& path, std::int32_t time, std::int32_t high,
                          std::int32_t low, std::int32_t channel, std::int32_t* outHigh,
                          std::int32_t* outLow) override;
  HRESULT ConnectMedia(std::int32_t mediaIndex) override;
  HRESULT DisconnectMedia() override;
  HRESULT GetDvrType(std::int32_t mediaIndex, std::int32_t* dvrType) override;
  HRESULT GetDefaultChannel(std::int32_t* channel) override;
  HRESULT GetRecordDate(std::int32_t* date) override;

  // The index answering now (null when nothing is connected).
  std::shared_ptr<const MediumIndex> Published() const;
  // Indexes the files (cached scans where they still match), several files at once.
  static std::shared_ptr<const MediumIndex> IndexFiles(int mediaIndex,
                                                       const std::vector<BackupFile>& files);
  // What a CD/DVD answers while it is prepared: each file from its cache where it matches
  // (those indexes are put in `cached`, null elsewhere), else from its side file. Not prepared.
  static std::shared_ptr<const MediumIndex> EarlyIndex(
      int mediaIndex, const std::vector<BackupFile>& files,
      std::vector<std::shared_ptr<const FileIndex>>* cached);

 private:
  struct Preparation;

  void Publish(std::shared_ptr<const MediumIndex> medium);
  // The medium whose positions may be asked, or null.
  std::shared_ptr<const MediumIndex> Prepared() const;
  void TakeDateContext(std::int32_t recordDate);
  HRESULT StartPreparation(int mediaIndex, std::vector<BackupFile> files);
  void Prepare(Preparation* preparation, int mediaIndex, const std::vector<BackupFile>& files,
               std::vector<std::shared_ptr<const FileIndex>> indexes);
  // Cancels a running preparation and waits for its thread (under connectLock_).
  void StopPreparation();
  std::vector<BackupFile> FindFiles(int mediaIndex);
  std::int64_t DayStart();

  mutable std::mutex publishLock_;
  std::shared_ptr<const MediumIndex> medium_;
  std::mutex connectLock_;
  std::unique_ptr<Preparation> preparation_;  // under connectLock_
  // "COPY_DONE", held from a disc's preparation until the disconnect: a named event lives only
  // while someone holds it, and the wait box may open it after the preparation set it.
  std::unique_ptr<NamedEvent> copyDone_;  // under connectLock_

  // Date context: GetTimeState gets only a day and GetFileData no date at all.
  std::mutex contextLock_;
  std::int64_t year_ = 1970, month_ = 1, day_ = 1;
  bool haveMonth_ = false, haveDay_ = false;
};

}  // namespace korvelle::vault
