/*
 * Lets a test script the answers to the three position queries and then inspect what was asked.
 * Script or Answer fill the list of lines. Each query goes through Lookup, which logs it, keeps
 * its path and channel, and hands back the first matching line's answer as high and low halves.
 * One mutex guards the lines, the log and the last path. The failure switch is read on every
 * query, after the call is already logged.
 */
#pragma once
// A file manager for the reader's tests: answers the three position calls from a script and
// logs every call as "at t=<time>", "prev t=<time> p=<position>" or "next t=... p=...".
// A call without a matching line answers -2 (no position).
#include <atomic>
#include <climits>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "common/ivaultkeeper.h"

namespace korvelle::testing {

class ScriptedVaultkeeper : public ComObject<IVaultkeeper> {
 public:
  enum class Call { At, Previous, Next };
  // Lookup also passes this as the `given` of every At query, though At lines match on their call
  // alone.
  static constexpr std::int64_t kAnyPosition = INT64_MIN;
  struct Line {
    Call call;
    std::int64_t given;   // position asked about (kAnyPosition: any; ignored for At)
    std::int64_t answer;  // position answered
  };

  // Replaces every earlier line, those added by Answer included; order matters because Lookup
  // takes the first match.
  void Script(std::vector<Line> lines) {
    std::lock_guard guard(mutex_);
    lines_ = std::move(lines);
  }
  // Appends, so this line loses to any earlier line of the same call that also matches.
  void Answer(Call call, std::int64_t given, std::int64_t answer) {
    std::lock_guard guard(mutex_);
    lines_.push_back({call, given, answer});
  }
  // Every call fails with E_FAIL from now on.
  void FailAll(bool fail) { fail_ = fail; }
  // Returns a copy taken under the lock, so later calls do not change it.
  std::vector<std::string> Log() {
    std::lock_guard guard(mutex_);
    return log_;
  }
  void ClearLog() {
    std::lock_guard guard(mutex_);
    log_.clear();
  }
  std::string LastPath() {
    std::lock_guard guard(mutex_);
    return lastPath_;
  }
  // -1 until the first position call.
  std::int32_t LastChannel() const { return lastChannel_; }

  HRESULT GetPositionAtTime(const std::string& path, std::int32_t time, std::int32_t channel,
                            std::int32_t* high, std::int32_t* low) override {
    // The time only reaches the log, so the first At line answers every At call, whatever the
    // time.
    return Lookup(Call::At, path, time, kAnyPosition, channel, high, low,
                  "at t=" + std::to_string(time));
  }
  HRESULT GetPreviousPosition(const std::string& path, std::int32_t time, std::int32_t high,
                              std::int32_t low, std::int32_t channel, std::int32_t* outHigh,
                              std::int32_t* outLow) override {
    // The joined position is both compared with a line's `given` and printed in the log entry.
    const std::int64_t p = JoinPosition(high, low);
    return Lookup(Call::Previous, path, time, p, channel, outHigh, outLow,
                  "prev t=" + std::to_string(time) + " p=" + std::to_string(p));
  }
  HRESULT GetNextPosition(const std::string& path, std::int32_t time, std::int32_t high,
                          std::int32_t low, std::int32_t channel, std::int32_t* outHigh,
                          std::int32_t* outLow) override {
    const std::int64_t p = JoinPosition(high, low);
    return Lookup(Call::Next, path, time, p, channel, outHigh, outLow,
                  "next t=" + std::to_string(time) + " p=" + std::to_string(p));
  }

  // These calls are not scripted: they answer E_NOTIMPL and leave no log entry.
  HRESULT GetDayState(std::int32_t, std::int32_t, std::uint32_t*) override { return E_NOTIMPL; }
  HRESULT GetTimeState(std::int32_t, std::string*) override { return E_NOTIMPL; }
  HRESULT GetFileData(std::int32_t, std::int32_t, std::int32_t, std::string*) override {
    return E_NOTIMPL;
  }
  HRESULT ConnectMedia(std::int32_t) override { return E_NOTIMPL; }
  HRESULT DisconnectMedia() override { return E_NOTIMPL; }
  HRESULT GetDvrType(std::int32_t, std::int32_t*) override { return E_NOTIMPL; }
  HRESULT GetDefaultChannel(std::int32_t*) override { return E_NOTIMPL; }
  HRESULT GetRecordDate(std::int32_t*) override { return E_NOTIMPL; }

 private:
  // The time parameter is unnamed because matching ignores it. Logging and keeping the path and
  // channel come before the failure check, so a failed call still appears in Log.
  HRESULT Lookup(Call call, const std::string& path, std::int32_t, std::int64_t given,
                 std::int32_t channel, std::int32_t* high, std::int32_t* low, std::string entry) {
    std::lock_guard guard(mutex_);
    log_.push_back(std::move(entry));
    lastPath_ = path;
    lastChannel_ = channel;
    if (fail_) return E_FAIL;
    // Without a match the call still returns S_OK, with this position.
    std::int64_t answer = kNoPosition;
    for (const Line& line : lines_) {
      // Example: with lines {Next, 100, 200} and {Next, kAnyPosition, 300}, next with p=100
      // answers 200 and with p=150 answers 300.
      if (line.call == call &&
          (call == Call::At || line.given == kAnyPosition || line.given == given)) {
        answer = line.answer;
        break;
      }
    }
    SplitPosition(answer, high, low);
    return S_OK;
  }

  std::mutex mutex_;
  std::vector<Line> lines_;
  std::vector<std::string> log_;
  std::string lastPath_;
  std::int32_t lastChannel_ = -1;
  // Atomic because FailAll writes it without taking the mutex.
  std::atomic<bool> fail_{false};
};

}  // namespace korvelle::testing
