#pragma once
// A scripted file manager for tests: it answers every IVaultkeeper call from tables that the
// test fills, logs every call in order, and may be called from any number of threads at once.
//
//   auto vault = korvelle::testing::FakeVaultkeeper::Create();
//   vault->AnswerPositionAtTime(1709280000, 3, 4096);      // time, channel -> position
//   vault->AnswerNextPosition(96, 8192);                   // from position -> position
//   vault->AnswerPreviousPosition(8192, korvelle::kNoPosition);
//   reader.SetVaultkeeperObject(vault.Get());
//   ...
//   EXPECT_EQ(vault->CallCount(korvelle::testing::VaultCall::GetNextPosition), 1);
//   EXPECT_EQ(vault->Calls()[0].ToString(), "GetPositionAtTime(a.bin, 1709280000, 3)");
//
// Position calls (GetPositionAtTime, GetPreviousPosition, GetNextPosition) are answered by
// the first matching rule in the order added; a rule's unset fields match anything, and a rule
// with a use count stops matching once used up. Without a matching rule the answer is
// kNoPosition (-1 : -2) with S_OK. Positions are joined and split with JoinPosition and
// SplitPosition, so a rule may give offsets from 2 GiB up.
//
// The other calls answer from keyed tables (day state by year and month, time state by day,
// file data by hour, minute and second, recorder type by media index) or from single values;
// unset entries answer 0, an empty string, or the defaults listed below. Any call can be made
// to fail with SetResult. The fake keeps no "month/day last asked" context of its own.
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "common/ivaultkeeper.h"

namespace korvelle::testing {

enum class VaultCall {
  GetDayState,
  GetTimeState,
  GetFileData,
  GetPositionAtTime,
  GetPreviousPosition,
  GetNextPosition,
  ConnectMedia,
  DisconnectMedia,
  GetDvrType,
  GetDefaultChannel,
  GetRecordDate,
};
const char* VaultCallName(VaultCall call);

// One call as it came in. Unused fields stay at their defaults.
struct LoggedCall {
  VaultCall Method = VaultCall::GetDayState;
  std::string Path;                          // position calls
  std::int32_t Time = 0;                     // position calls
  std::int32_t Channel = 0;                  // position calls
  std::int64_t Position = kNoPosition;       // the position given (previous / next only)
  std::vector<std::int32_t> Args;            // every integer in-parameter, in order
  std::thread::id Thread;                    // the calling thread
  // E.g. "GetNextPosition(a.bin, 1709280000, 96, 3)": the in-parameters, the position
  // joined, in the interface's order.
  std::string ToString() const;
};

// A rule for the three position calls. Unset fields match anything.
struct PositionRule {
  VaultCall Method = VaultCall::GetPositionAtTime;
  std::optional<std::string> Path;
  std::optional<std::int32_t> Time;
  std::optional<std::int32_t> Channel;
  std::optional<std::int64_t> From;  // the joined position given (previous / next only)
  std::int64_t Answer = kNoPosition;
  HRESULT Result = S_OK;  // a failure leaves the out-parameters untouched
  int Uses = -1;          // how many calls it answers; -1: any number
};

class FakeVaultkeeper final : public ComObject<IVaultkeeper> {
 public:
  // The one reference belongs to the returned pointer.
  static ComPtr<FakeVaultkeeper> Create();

  // ---- Scripting (any thread, any time) ----
  void AddPositionRule(PositionRule rule);
  // Shorthands: unset fields match anything.
  void AnswerPositionAtTime(std::int32_t time, std::int32_t channel, std::int64_t answer);
  void AnswerNextPosition(std::int64_t from, std::int64_t answer);
  void AnswerPreviousPosition(std::int64_t from, std::int64_t answer);
  void ClearPositionRules();

  void SetDayState(std::int32_t year, std::int32_t month, std::uint32_t dayState);
  void SetTimeState(std::int32_t day, std::string timeState);
  void SetFileData(std::int32_t hour, std::int32_t minute, std::int32_t second,
                   std::string fileData);
  void SetDvrType(std::int32_t mediaIndex, std::int32_t dvrType);  // unset: 1
  void SetDefaultChannel(std::int32_t channel);                     // default 0
  void SetRecordDate(std::int32_t date);                            // default 0 (none)
  // Makes every later call of that method return `result` (S_OK restores the tables). A
  // failing call leaves its out-parameters untouched.
  void SetResult(VaultCall method, HRESULT result);

  // Runs on the calling thread after a call is logged and before it is answered, outside the
  // fake's lock: a test can block a caller here or watch calls as they come.
  void SetCallHook(std::function<void(const LoggedCall&)> hook);

  // ---- Inspection ----
  std::vector<LoggedCall> Calls() const;
  int CallCount(VaultCall method) const;
  void ClearCalls();
  // Whether ConnectMedia succeeded last without a DisconnectMedia since; the index connected.
  bool Connected() const;
  std::int32_t ConnectedMedia() const;

  // ---- IVaultkeeper ----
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

 private:
  FakeVaultkeeper() = default;
  ~FakeVaultkeeper() override = default;

  // Logs the call, runs the hook; returns the scripted result of the method.
  HRESULT Enter(LoggedCall call);
  HRESULT Position(LoggedCall call, std::int32_t* high, std::int32_t* low);

  mutable std::mutex mutex_;
  std::vector<PositionRule> rules_;
  std::map<std::pair<std::int32_t, std::int32_t>, std::uint32_t> dayStates_;
  std::map<std::int32_t, std::string> timeStates_;
  std::map<std::tuple<std::int32_t, std::int32_t, std::int32_t>, std::string> fileData_;
  std::map<std::int32_t, std::int32_t> dvrTypes_;
  std::int32_t defaultChannel_ = 0;
  std::int32_t recordDate_ = 0;
  std::map<VaultCall, HRESULT> results_;
  std::function<void(const LoggedCall&)> hook_;
  std::vector<LoggedCall> calls_;
  bool connected_ = false;
  std::int32_t connectedMedia_ = -1;
};

}  // namespace korvelle::testing
