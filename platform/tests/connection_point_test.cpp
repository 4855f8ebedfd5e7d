/*
 * Tests ConnectionPoint with Recorder sinks that log "name:value" and can run an onEvent hook
 * inside a fire. The hooks advise and unadvise during the fire, so the test can check the order of
 * the calls and which sinks a change made mid-fire reaches.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/connection_point.h"

namespace {

struct ISink {
  virtual void Event(int value) = 0;
  virtual ~ISink() = default;
};

struct Recorder : ISink {
  Recorder(std::string name, std::vector<std::string>* log) : name(std::move(name)), log(log) {}
  void Event(int value) override {
    log->push_back(name + ":" + std::to_string(value));
    if (onEvent) onEvent();
  }
  std::string name;
  std::vector<std::string>* log;
  std::function<void()> onEvent;
  // Filled in by Advise and later handed to Unadvise.
  std::uint32_t cookie = 0;
};

TEST(ConnectionPoint, FiresInAdviseOrderAndSurvivesUnadviseDuringFire) {
  korvelle::ConnectionPoint<ISink> cp;
  std::vector<std::string> log;
  Recorder a("a", &log), b("b", &log), c("c", &log);
  ASSERT_EQ(cp.Advise(&a, &a.cookie), S_OK);
  ASSERT_EQ(cp.Advise(&b, &b.cookie), S_OK);
  ASSERT_EQ(cp.Advise(&c, &c.cookie), S_OK);
  EXPECT_NE(a.cookie, b.cookie);

  // a unadvises itself, b unadvises c (which must then not be called), and a late
  // newcomer is not called in the fire that added it.
  Recorder late("late", &log);
  a.onEvent = [&] { cp.Unadvise(a.cookie); };
  b.onEvent = [&] {
    cp.Unadvise(c.cookie);
    cp.Advise(&late, &late.cookie);
  };
  cp.Fire([](ISink* s) { s->Event(1); });
  // a logs and removes itself; b logs, removes c and advises late; c is then skipped, and late is
  // not reached in this fire.
  EXPECT_EQ(log, (std::vector<std::string>{"a:1", "b:1"}));

  log.clear();
  b.onEvent = nullptr;
  cp.Fire([](ISink* s) { s->Event(2); });
  // In the next fire a is gone, and b and late are called in advise order.
  EXPECT_EQ(log, (std::vector<std::string>{"b:2", "late:2"}));

  // a's cookie was already removed, so CONNECT_E_NOCONNECTION; a null sink is refused with
  // E_POINTER.
  EXPECT_EQ(cp.Unadvise(a.cookie), CONNECT_E_NOCONNECTION);
  std::uint32_t cookie;
  EXPECT_EQ(cp.Advise(nullptr, &cookie), E_POINTER);
}

}  // namespace
