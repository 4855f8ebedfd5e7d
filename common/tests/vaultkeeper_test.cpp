/*
 * Tests position joining and the scripted fake vault keeper that stands in for IVaultkeeper in
 * other tests. The first test pins down how JoinPosition and SplitPosition map two 32-bit halves
 * to one 64-bit position. The other tests script the fake through its rules and tables, call it
 * through the interface or directly, and then read back its call log. They check that a failing
 * result leaves out-parameters untouched, that calls are logged from many threads at once, and
 * that the call hook runs without blocking other callers.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <future>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "common/ivaultkeeper.h"
#include "common/testing/fake_vaultkeeper.h"

namespace {

using korvelle::kNoPosition;
using korvelle::testing::FakeVaultkeeper;
using korvelle::testing::PositionRule;
using korvelle::testing::VaultCall;

// Each row is checked both ways, so the join and the split must be exact inverses over the whole
// signed range, including the none value.
TEST(VaultkeeperPosition, JoinsAndSplitsBothHalves) {
  struct Case {
    std::int32_t high;
    std::int32_t low;
    std::int64_t position;
  };
  // The high half is shifted up 32 bits and the low half is read as unsigned, so {7, INT32_MIN +
  // 3} joins as 0x700000000 + 0x80000003 = 0x780000003.
  const Case cases[] = {
      {0, 0, 0},
      {0, 96, 96},
      {0, INT32_MIN, 0x80000000ll},   // 2 GiB: the low half joins as unsigned
      {0, -1, 0xFFFFFFFFll},
      {0, -2, 0xFFFFFFFEll},          // a low half of -2 alone is not "none"
      {1, 5, 0x100000005ll},
      {7, INT32_MIN + 3, 0x780000003ll},
      {-1, -2, kNoPosition},          // -2 as a 64-bit value: none
      {-1, -1, -1},
      {INT32_MAX, -1, INT64_MAX},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.high << " : " << c.low);
    EXPECT_EQ(korvelle::JoinPosition(c.high, c.low), c.position);
    // These start values are not 0, so a split that left either half unwritten would fail even on
    // the all-zero row.
    std::int32_t high = 123, low = 456;
    korvelle::SplitPosition(c.position, &high, &low);
    EXPECT_EQ(high, c.high);
    EXPECT_EQ(low, c.low);
  }
  // JoinPosition must stay constexpr, because this check runs at compile time.
  static_assert(korvelle::JoinPosition(0, INT32_MIN) == 0x80000000ll);
}

// The fake matches a call against its rules by method and, where given, by path or channel, and
// answers kNoPosition when no rule matches.
TEST(FakeVaultkeeper, AnswersPositionsFromItsRules) {
  auto vault = FakeVaultkeeper::Create();
  korvelle::ComPtr<IVaultkeeper> iface = vault.As<IVaultkeeper>();
  ASSERT_TRUE(iface);

  vault->AnswerPositionAtTime(1709280000, 3, 0x180000000ll);  // above 4 GiB
  vault->AnswerNextPosition(96, 8192);
  // Uses = 1 makes the rule run out after one match, so the second identical call below falls
  // through to no position.
  PositionRule once;
  once.Method = VaultCall::GetPreviousPosition;
  once.Path = "b.264";
  once.Answer = 40;
  once.Uses = 1;
  vault->AddPositionRule(once);
  PositionRule failing;
  failing.Method = VaultCall::GetNextPosition;
  failing.Channel = 9;
  // A rule with a failing Result has no Answer; the call returns that result without writing high
  // or low.
  failing.Result = E_FAIL;
  vault->AddPositionRule(failing);

  std::int32_t high = 0, low = 0;
  EXPECT_EQ(iface->GetPositionAtTime("a.264", 1709280000, 3, &high, &low), S_OK);
  EXPECT_EQ(korvelle::JoinPosition(high, low), 0x180000000ll);
  // Another channel: no rule, so no position.
  EXPECT_EQ(iface->GetPositionAtTime("a.264", 1709280000, 4, &high, &low), S_OK);
  EXPECT_EQ(korvelle::JoinPosition(high, low), kNoPosition);
  EXPECT_EQ(iface->GetNextPosition("a.264", 1709280001, 0, 96, 3, &high, &low), S_OK);
  EXPECT_EQ(korvelle::JoinPosition(high, low), 8192);
  // A rule limited to one use answers once.
  EXPECT_EQ(iface->GetPreviousPosition("b.264", 5, 0, 200, 0, &high, &low), S_OK);
  EXPECT_EQ(korvelle::JoinPosition(high, low), 40);
  EXPECT_EQ(iface->GetPreviousPosition("b.264", 5, 0, 200, 0, &high, &low), S_OK);
  EXPECT_EQ(korvelle::JoinPosition(high, low), kNoPosition);
  // A failing rule leaves the out-parameters alone.
  high = 11;
  low = 12;
  EXPECT_EQ(iface->GetNextPosition("a.264", 1, 0, 0, 9, &high, &low), E_FAIL);
  EXPECT_EQ(high, 11);
  EXPECT_EQ(low, 12);

  const auto calls = vault->Calls();
  // Every call is logged, including the one that found no rule and the failing one: six calls in
  // all, in call order.
  ASSERT_EQ(calls.size(), 6u);
  EXPECT_EQ(calls[0].ToString(), "GetPositionAtTime(a.264, 1709280000, 3)");
  // The logged text of GetNextPosition leaves out its third argument, the 0 passed at the call.
  EXPECT_EQ(calls[2].ToString(), "GetNextPosition(a.264, 1709280001, 96, 3)");
  // Index 3 is the first GetPreviousPosition; its Position field holds the 200 that was passed.
  EXPECT_EQ(calls[3].Position, 200);
  EXPECT_EQ(calls[3].Path, "b.264");
  EXPECT_EQ(vault->CallCount(VaultCall::GetPreviousPosition), 2);
  vault->ClearCalls();
  EXPECT_TRUE(vault->Calls().empty());
}

// Unscripted keys answer S_OK with a neutral value (0, an empty string), not an error.
TEST(FakeVaultkeeper, AnswersTheOtherCallsFromItsTables) {
  auto vault = FakeVaultkeeper::Create();
  vault->SetDayState(2024, 3, 0x5u);
  vault->SetTimeState(1, "time state");
  vault->SetFileData(10, 0, 5, "file data");
  vault->SetDvrType(1, 2);
  vault->SetDefaultChannel(4);
  vault->SetRecordDate(1709251200);

  std::uint32_t days = 9;
  EXPECT_EQ(vault->GetDayState(2024, 3, &days), S_OK);
  EXPECT_EQ(days, 0x5u);
  EXPECT_EQ(vault->GetDayState(2024, 4, &days), S_OK);
  EXPECT_EQ(days, 0u);
  std::string text;
  EXPECT_EQ(vault->GetTimeState(1, &text), S_OK);
  EXPECT_EQ(text, "time state");
  EXPECT_EQ(vault->GetFileData(10, 0, 5, &text), S_OK);
  EXPECT_EQ(text, "file data");
  EXPECT_EQ(vault->GetFileData(10, 0, 6, &text), S_OK);
  EXPECT_EQ(text, "");
  std::int32_t value = 0;
  EXPECT_EQ(vault->GetDvrType(1, &value), S_OK);
  EXPECT_EQ(value, 2);
  // Type 0 was never set, yet the answer is 1.
  EXPECT_EQ(vault->GetDvrType(0, &value), S_OK);
  EXPECT_EQ(value, 1);
  EXPECT_EQ(vault->GetDefaultChannel(&value), S_OK);
  EXPECT_EQ(value, 4);
  EXPECT_EQ(vault->GetRecordDate(&value), S_OK);
  EXPECT_EQ(value, 1709251200);

  EXPECT_FALSE(vault->Connected());
  EXPECT_EQ(vault->ConnectMedia(2), S_OK);
  EXPECT_TRUE(vault->Connected());
  EXPECT_EQ(vault->ConnectedMedia(), 2);
  // SetResult makes a method fail without changing state, so the media stays connected until a
  // later call succeeds.
  vault->SetResult(VaultCall::DisconnectMedia, E_FAIL);
  EXPECT_EQ(vault->DisconnectMedia(), E_FAIL);
  EXPECT_TRUE(vault->Connected());
  vault->SetResult(VaultCall::DisconnectMedia, S_OK);
  EXPECT_EQ(vault->DisconnectMedia(), S_OK);
  EXPECT_FALSE(vault->Connected());

  vault->SetResult(VaultCall::GetRecordDate, E_UNEXPECTED);
  value = 77;
  EXPECT_EQ(vault->GetRecordDate(&value), E_UNEXPECTED);
  EXPECT_EQ(value, 77);
  // Direct calls are logged as well: indices 0 and 1 are the two GetDayState calls above.
  EXPECT_EQ(vault->Calls()[2].ToString(), "GetTimeState(1)");
  EXPECT_EQ(vault->Calls()[3].ToString(), "GetFileData(10, 0, 5)");
}

// The reader's streaming threads and the user-interface thread call at once.
TEST(FakeVaultkeeper, TakesCallsFromManyThreadsAtOnce) {
  auto vault = FakeVaultkeeper::Create();
  constexpr int kThreads = 8;
  constexpr int kCalls = 500;
  // Each thread reads its own channel, so a wrong answer can only come from answers crossing
  // between threads.
  for (int t = 0; t < kThreads; ++t) vault->AnswerPositionAtTime(1000, t, 4096ll * (t + 1));
  std::atomic<int> hooked{0};
  vault->SetCallHook([&](const korvelle::testing::LoggedCall&) { ++hooked; });

  std::vector<std::thread> threads;
  std::atomic<int> wrong{0};
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < kCalls; ++i) {
        std::int32_t high = 0, low = 0;
        vault->GetPositionAtTime("a.264", 1000, t, &high, &low);
        if (korvelle::JoinPosition(high, low) != 4096ll * (t + 1)) ++wrong;
        // Adding rules while other threads are reading checks that scripting and answering share
        // the fake's locking.
        if (i % 50 == 0) vault->AnswerNextPosition(i, i + 1);  // scripting while called
      }
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(wrong, 0);
  EXPECT_EQ(vault->CallCount(VaultCall::GetPositionAtTime), kThreads * kCalls);
  // The hook runs once per call: 8 threads × 500 calls = 4000 runs, the same as the logged count.
  EXPECT_EQ(hooked, kThreads * kCalls);
  std::set<std::thread::id> callers;
  for (const auto& c : vault->Calls()) callers.insert(c.Thread);
  // Each log entry records the calling thread, so eight distinct ids show all eight workers were
  // logged.
  EXPECT_EQ(callers.size(), static_cast<std::size_t>(kThreads));
}

// The hook runs outside the fake's lock: a call blocked in it does not hold up other callers.
TEST(FakeVaultkeeper, HookCanHoldOneCallerWhileOthersGoOn) {
  auto vault = FakeVaultkeeper::Create();
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::promise<void> entered;
  // The hook parks the streaming call until release is set; entered tells the main thread that the
  // call has reached the hook.
  vault->SetCallHook([&](const korvelle::testing::LoggedCall& call) {
    if (call.Method == VaultCall::GetNextPosition) {
      entered.set_value();
      released.wait();
    }
  });
  std::thread streaming([&] {
    std::int32_t high = 0, low = 0;
    vault->GetNextPosition("a.264", 1, 0, 0, 0, &high, &low);
  });
  entered.get_future().wait();
  std::int32_t dvrType = 0;
  EXPECT_EQ(vault->GetDvrType(0, &dvrType), S_OK);
  // The parked call is already counted, so the call is logged before the hook runs.
  EXPECT_EQ(vault->CallCount(VaultCall::GetNextPosition), 1);
  // Without this the hook never returns and the join below would block forever.
  release.set_value();
  streaming.join();
}

}  // namespace
