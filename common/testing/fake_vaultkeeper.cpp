/*
 * Implements the scripted vault by passing every interface method through Enter, which logs the
 * call with its thread, runs the test's hook outside the lock and looks up any forced result for
 * that method. The three position calls then go through Position, which scans the rule list in the
 * order added and spends a use of the first rule that matches. The other getters read keyed tables
 * or single values. Scripting, inspection and the interface methods share one mutex, so a test can
 * script and inspect while callers on other threads are inside a call.
 */
#include "common/testing/fake_vaultkeeper.h"

#include <sstream>
#include <utility>

namespace korvelle::testing {

namespace {

// Builds a log entry from plain integer parameters; for every method except the three position
// calls, ToString prints Args in this order.
LoggedCall Call(VaultCall method, std::vector<std::int32_t> args) {
  LoggedCall call;
  call.Method = method;
  call.Args = std::move(args);
  return call;
}

// Adds the typed fields that Position matches rules against, while Args keeps the raw integers, so
// the log holds both the joined position and its high and low halves.
LoggedCall PositionCall(VaultCall method, const std::string& path, std::int32_t time,
                        std::int32_t channel, std::int64_t position,
                        std::vector<std::int32_t> args) {
  LoggedCall call = Call(method, std::move(args));
  call.Path = path;
  call.Time = time;
  call.Channel = channel;
  call.Position = position;
  return call;
}

}  // namespace

const char* VaultCallName(VaultCall call) {
  switch (call) {
    case VaultCall::GetDayState: return "GetDayState";
    case VaultCall::GetTimeState: return "GetTimeState";
    case VaultCall::GetFileData: return "GetFileData";
    case VaultCall::GetPositionAtTime: return "GetPositionAtTime";
    case VaultCall::GetPreviousPosition: return "GetPreviousPosition";
    case VaultCall::GetNextPosition: return "GetNextPosition";
    case VaultCall::ConnectMedia: return "ConnectMedia";
    case VaultCall::DisconnectMedia: return "DisconnectMedia";
    case VaultCall::GetDvrType: return "GetDvrType";
    case VaultCall::GetDefaultChannel: return "GetDefaultChannel";
    case VaultCall::GetRecordDate: return "GetRecordDate";
  }
  return "?";
}

std::string LoggedCall::ToString() const {
  std::ostringstream out;
  out << VaultCallName(Method) << '(';
  // Position calls print the path and the joined position instead of Args, so the offset reads as
  // one number rather than as its two halves.
  switch (Method) {
    case VaultCall::GetPositionAtTime:
      out << Path << ", " << Time << ", " << Channel;
      break;
    case VaultCall::GetPreviousPosition:
    case VaultCall::GetNextPosition:
      out << Path << ", " << Time << ", " << Position << ", " << Channel;
      break;
    default:
      for (std::size_t i = 0; i < Args.size(); ++i) out << (i ? ", " : "") << Args[i];
      break;
  }
  out << ')';
  return out.str();
}

ComPtr<FakeVaultkeeper> FakeVaultkeeper::Create() {
  return ComPtr<FakeVaultkeeper>::Adopt(new FakeVaultkeeper());
}

// An earlier rule shadows any later rule that matches the same call until the earlier rule's uses
// run out.
void FakeVaultkeeper::AddPositionRule(PositionRule rule) {
  std::lock_guard lock(mutex_);
  rules_.push_back(std::move(rule));
}

// Path stays unset and Uses stays -1, as in the two shorthands below, so the rule answers every
// matching call for as long as it is in the list.
void FakeVaultkeeper::AnswerPositionAtTime(std::int32_t time, std::int32_t channel,
                                           std::int64_t answer) {
  PositionRule rule;
  rule.Method = VaultCall::GetPositionAtTime;
  rule.Time = time;
  rule.Channel = channel;
  rule.Answer = answer;
  AddPositionRule(std::move(rule));
}

void FakeVaultkeeper::AnswerNextPosition(std::int64_t from, std::int64_t answer) {
  PositionRule rule;
  rule.Method = VaultCall::GetNextPosition;
  rule.From = from;
  rule.Answer = answer;
  AddPositionRule(std::move(rule));
}

void FakeVaultkeeper::AnswerPreviousPosition(std::int64_t from, std::int64_t answer) {
  PositionRule rule;
  rule.Method = VaultCall::GetPreviousPosition;
  rule.From = from;
  rule.Answer = answer;
  AddPositionRule(std::move(rule));
}

void FakeVaultkeeper::ClearPositionRules() {
  std::lock_guard lock(mutex_);
  rules_.clear();
}

// A later call with the same key replaces the stored value; the other keyed setters below work the
// same way.
void FakeVaultkeeper::SetDayState(std::int32_t year, std::int32_t month, std::uint32_t dayState) {
  std::lock_guard lock(mutex_);
  dayStates_[{year, month}] = dayState;
}

void FakeVaultkeeper::SetTimeState(std::int32_t day, std::string timeState) {
  std::lock_guard lock(mutex_);
  timeStates_[day] = std::move(timeState);
}

void FakeVaultkeeper::SetFileData(std::int32_t hour, std::int32_t minute, std::int32_t second,
                                  std::string fileData) {
  std::lock_guard lock(mutex_);
  fileData_[{hour, minute, second}] = std::move(fileData);
}

void FakeVaultkeeper::SetDvrType(std::int32_t mediaIndex, std::int32_t dvrType) {
  std::lock_guard lock(mutex_);
  dvrTypes_[mediaIndex] = dvrType;
}

void FakeVaultkeeper::SetDefaultChannel(std::int32_t channel) {
  std::lock_guard lock(mutex_);
  defaultChannel_ = channel;
}

void FakeVaultkeeper::SetRecordDate(std::int32_t date) {
  std::lock_guard lock(mutex_);
  recordDate_ = date;
}

// Setting S_OK stores an entry too, and Enter then answers S_OK for that method, which lets the
// normal tables answer again.
void FakeVaultkeeper::SetResult(VaultCall method, HRESULT result) {
  std::lock_guard lock(mutex_);
  results_[method] = result;
}

void FakeVaultkeeper::SetCallHook(std::function<void(const LoggedCall&)> hook) {
  std::lock_guard lock(mutex_);
  hook_ = std::move(hook);
}

// Returns a copy taken under the lock, so the caller can read it while other threads keep logging.
std::vector<LoggedCall> FakeVaultkeeper::Calls() const {
  std::lock_guard lock(mutex_);
  return calls_;
}

int FakeVaultkeeper::CallCount(VaultCall method) const {
  std::lock_guard lock(mutex_);
  int n = 0;
  for (const LoggedCall& c : calls_) n += c.Method == method;
  return n;
}

void FakeVaultkeeper::ClearCalls() {
  std::lock_guard lock(mutex_);
  calls_.clear();
}

bool FakeVaultkeeper::Connected() const {
  std::lock_guard lock(mutex_);
  return connected_;
}

std::int32_t FakeVaultkeeper::ConnectedMedia() const {
  std::lock_guard lock(mutex_);
  return connectedMedia_;
}

// The call is logged before the hook runs, so a hook that blocks leaves the call already visible
// to Calls. The hook is copied and run without the lock, because a hook that calls back into the
// fake would otherwise deadlock on the non-recursive mutex. The forced result is read after the
// hook, so a hook may change it with SetResult for the call in flight.
HRESULT FakeVaultkeeper::Enter(LoggedCall call) {
  call.Thread = std::this_thread::get_id();
  std::function<void(const LoggedCall&)> hook;
  {
    std::lock_guard lock(mutex_);
    calls_.push_back(call);
    hook = hook_;
  }
  if (hook) hook(call);
  std::lock_guard lock(mutex_);
  const auto it = results_.find(call.Method);
  return it == results_.end() ? S_OK : it->second;
}

// A forced failure is returned before the pointers are checked, so a failing call with null
// out-parameters returns that failure and not E_POINTER.
HRESULT FakeVaultkeeper::Position(LoggedCall call, std::int32_t* high, std::int32_t* low) {
  const HRESULT forced = Enter(call);
  if (FAILED(forced)) return forced;
  if (!high || !low) return E_POINTER;
  std::lock_guard lock(mutex_);
  // GetPositionAtTime carries no input position, so a rule with From set never matches it.
  const bool given = call.Method != VaultCall::GetPositionAtTime;
  for (PositionRule& rule : rules_) {
    // Uses 0 marks a spent rule, -1 never counts down, and a positive count drops by one per
    // answer. For example, Uses 2 answers two calls, and after that the next matching rule or the
    // default takes over.
    if (rule.Method != call.Method || rule.Uses == 0) continue;
    if (rule.Path && *rule.Path != call.Path) continue;
    if (rule.Time && *rule.Time != call.Time) continue;
    if (rule.Channel && *rule.Channel != call.Channel) continue;
    if (rule.From && (!given || *rule.From != call.Position)) continue;
    if (rule.Uses > 0) --rule.Uses;
    // A failing rule still spends its use but leaves the out-parameters unwritten.
    if (FAILED(rule.Result)) return rule.Result;
    SplitPosition(rule.Answer, high, low);
    return rule.Result;
  }
  SplitPosition(kNoPosition, high, low);
  return S_OK;
}

HRESULT FakeVaultkeeper::GetDayState(std::int32_t year, std::int32_t month,
                                     std::uint32_t* dayState) {
  const HRESULT hr = Enter(Call(VaultCall::GetDayState, {year, month}));
  if (FAILED(hr)) return hr;
  if (!dayState) return E_POINTER;
  std::lock_guard lock(mutex_);
  // Returns hr rather than S_OK, so a non-failing code set with SetResult, such as S_FALSE, comes
  // back together with the table value.
  const auto it = dayStates_.find({year, month});
  *dayState = it == dayStates_.end() ? 0 : it->second;
  return hr;
}

HRESULT FakeVaultkeeper::GetTimeState(std::int32_t day, std::string* timeState) {
  const HRESULT hr = Enter(Call(VaultCall::GetTimeState, {day}));
  if (FAILED(hr)) return hr;
  if (!timeState) return E_POINTER;
  std::lock_guard lock(mutex_);
  const auto it = timeStates_.find(day);
  *timeState = it == timeStates_.end() ? std::string() : it->second;
  return hr;
}

HRESULT FakeVaultkeeper::GetFileData(std::int32_t hour, std::int32_t minute, std::int32_t second,
                                     std::string* fileData) {
  const HRESULT hr = Enter(Call(VaultCall::GetFileData, {hour, minute, second}));
  if (FAILED(hr)) return hr;
  if (!fileData) return E_POINTER;
  std::lock_guard lock(mutex_);
  const auto it = fileData_.find({hour, minute, second});
  *fileData = it == fileData_.end() ? std::string() : it->second;
  return hr;
}

HRESULT FakeVaultkeeper::GetPositionAtTime(const std::string& path, std::int32_t time,
                                           std::int32_t channel, std::int32_t* high,
                                           std::int32_t* low) {
  return Position(PositionCall(VaultCall::GetPositionAtTime, path, time, channel, kNoPosition,
                               {time, channel}),
                  high, low);
}

HRESULT FakeVaultkeeper::GetPreviousPosition(const std::string& path, std::int32_t time,
                                             std::int32_t high, std::int32_t low,
                                             std::int32_t channel, std::int32_t* outHigh,
                                             std::int32_t* outLow) {
  return Position(PositionCall(VaultCall::GetPreviousPosition, path, time, channel,
                               JoinPosition(high, low), {time, high, low, channel}),
                  outHigh, outLow);
}

HRESULT FakeVaultkeeper::GetNextPosition(const std::string& path, std::int32_t time,
                                         std::int32_t high, std::int32_t low,
                                         std::int32_t channel, std::int32_t* outHigh,
                                         std::int32_t* outLow) {
  return Position(PositionCall(VaultCall::GetNextPosition, path, time, channel,
                               JoinPosition(high, low), {time, high, low, channel}),
                  outHigh, outLow);
}

// Only an exact S_OK records the connection; any other code, including other success codes, leaves
// the connected state as it was.
HRESULT FakeVaultkeeper::ConnectMedia(std::int32_t mediaIndex) {
  const HRESULT hr = Enter(Call(VaultCall::ConnectMedia, {mediaIndex}));
  if (hr == S_OK) {
    std::lock_guard lock(mutex_);
    connected_ = true;
    connectedMedia_ = mediaIndex;
  }
  return hr;
}

HRESULT FakeVaultkeeper::DisconnectMedia() {
  const HRESULT hr = Enter(Call(VaultCall::DisconnectMedia, {}));
  if (hr == S_OK) {
    std::lock_guard lock(mutex_);
    connected_ = false;
    connectedMedia_ = -1;
  }
  return hr;
}

HRESULT FakeVaultkeeper::GetDvrType(std::int32_t mediaIndex, std::int32_t* dvrType) {
  const HRESULT hr = Enter(Call(VaultCall::GetDvrType, {mediaIndex}));
  if (FAILED(hr)) return hr;
  if (!dvrType) return E_POINTER;
  std::lock_guard lock(mutex_);
  // A media index that was never set answers 1, not 0.
  const auto it = dvrTypes_.find(mediaIndex);
  *dvrType = it == dvrTypes_.end() ? 1 : it->second;
  return hr;
}

HRESULT FakeVaultkeeper::GetDefaultChannel(std::int32_t* channel) {
  const HRESULT hr = Enter(Call(VaultCall::GetDefaultChannel, {}));
  if (FAILED(hr)) return hr;
  if (!channel) return E_POINTER;
  std::lock_guard lock(mutex_);
  *channel = defaultChannel_;
  return hr;
}

HRESULT FakeVaultkeeper::GetRecordDate(std::int32_t* date) {
  const HRESULT hr = Enter(Call(VaultCall::GetRecordDate, {}));
  if (FAILED(hr)) return hr;
  if (!date) return E_POINTER;
  std::lock_guard lock(mutex_);
  *date = recordDate_;
  return hr;
}

}  // namespace korvelle::testing
