#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <new>
#include <optional>
#include <string>
#include <sys/mman.h>
#include <sys/mount.h>
#include <thread>

#include "platform/named_event.h"
#include "platform/shared_memory_block.h"
#include "platform/object_names.h"
#include "platform/single_instance_lock.h"
#include "platform/testing/lock_waiters.h"
#include "platform/testing/test_environment.h"

using korvelle::NamedEvent;
using korvelle::ObjectFileName;
using korvelle::SharedMemoryBlock;
using korvelle::SingleInstanceLock;

namespace {

// Runs fn in a child process that then waits to be killed; returns its pid once fn is done.
template <class Fn>
pid_t SpawnHolder(Fn fn) {
  int fds[2];
  if (pipe(fds) != 0) return -1;
  const pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    fn();
    char ok = 1;
    (void)!write(fds[1], &ok, 1);
    for (;;) pause();
  }
  close(fds[1]);
  char ok = 0;
  (void)!read(fds[0], &ok, 1);
  close(fds[0]);
  return pid;
}

void KillHard(pid_t pid) {
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
}

// Runs fn in a child process and returns its exit status.
template <class Fn>
int RunChild(Fn fn) {
  const pid_t pid = fork();
  if (pid == 0) _exit(fn());
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int32_t* Words(const SharedMemoryBlock& b) { return static_cast<int32_t*>(b.data()); }

TEST(SharedMemoryBlock, FirstLiveUserZeroesLaterUsersKeepValues) {
  // A previous, dead user left values behind.
  {
    auto stale = SharedMemoryBlock::Open("Block", 16);
    ASSERT_TRUE(stale);
    Words(*stale)[1] = 99;
  }
  const pid_t holder = SpawnHolder([] {
    auto b = SharedMemoryBlock::Open("Block", 16).release();  // kept until killed
    Words(*b)[0] = 1234;
  });
  auto second = SharedMemoryBlock::Open("Block", 16);
  ASSERT_TRUE(second);
  EXPECT_FALSE(second->zeroed());
  EXPECT_EQ(Words(*second)[0], 1234) << "kept for a second process";
  EXPECT_EQ(Words(*second)[1], 0) << "the stale value was zeroed by the first live user";

  auto third = SharedMemoryBlock::Open("Block", 16);  // a later user in the same process
  EXPECT_FALSE(third->zeroed());
  EXPECT_EQ(Words(*third)[0], 1234);

  second.reset();
  third.reset();
  KillHard(holder);
  auto after = SharedMemoryBlock::Open("Block", 16);
  ASSERT_TRUE(after);
  EXPECT_TRUE(after->zeroed());
  EXPECT_EQ(Words(*after)[0], 0) << "zeroed again after the only user was killed";
}

// A full /dev/shm (a filled 64 kB tmpfs in a mount namespace of a child's own): blocks and
// events cannot be made, and that is an answer with its reason, not a SIGBUS at the first
// write. Skipped where no mount namespace can be made.
TEST(SharedMemoryBlock, AFullDevShmIsAnErrorNotASignal) {
  enum { kRefused = 0, kMade = 1, kNoNamespace = 2, kNoReason = 3 };
  int status = 0;
  const pid_t pid = fork();
  if (pid == 0) {
    if (unshare(CLONE_NEWNS) != 0 ||
        mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        mount("korvelle-full", "/dev/shm", "tmpfs", 0, "size=64k") != 0)
      _exit(kNoNamespace);
    if (FILE* filler = fopen("/dev/shm/filler", "w")) {
      static char zeros[4096];
      while (fwrite(zeros, 1, sizeof zeros, filler) == sizeof zeros && fflush(filler) == 0) {
      }
      fclose(filler);
    }
    std::string error;
    if (SharedMemoryBlock::Open("Korvelle_PlaybackTime", 16, &error)) _exit(kMade);
    if (error.find("/dev/shm/") == std::string::npos ||
        error.find(strerror(ENOSPC)) == std::string::npos)
      _exit(kNoReason);
    _exit(NamedEvent::Open("COPY_DONE") ? kMade : kRefused);
  }
  waitpid(pid, &status, 0);
  ASSERT_FALSE(WIFSIGNALED(status)) << "ended by signal " << WTERMSIG(status);
  if (WEXITSTATUS(status) == kNoNamespace) GTEST_SKIP() << "no mount namespace can be made here";
  EXPECT_EQ(WEXITSTATUS(status), kRefused);
}

TEST(SingleInstanceLock, HeldOnceAndReleasedByKill) {
  const pid_t holder = SpawnHolder([] { SingleInstanceLock::TryAcquire("Velmora DVR Korvelle 1.0").release(); });
  EXPECT_FALSE(SingleInstanceLock::TryAcquire("Velmora DVR Korvelle 1.0"));
  EXPECT_TRUE(SingleInstanceLock::TryAcquire("another name"));
  KillHard(holder);
  auto mine = SingleInstanceLock::TryAcquire("Velmora DVR Korvelle 1.0");
  EXPECT_TRUE(mine);
  EXPECT_FALSE(SingleInstanceLock::TryAcquire("Velmora DVR Korvelle 1.0")) << "one holder per process too";
  mine.reset();
  EXPECT_TRUE(SingleInstanceLock::TryAcquire("Velmora DVR Korvelle 1.0"));
}

// XDG_RUNTIME_DIR set to a folder, or unset, for as long as it lives.
class RuntimeDirSetting {
 public:
  explicit RuntimeDirSetting(const std::optional<std::string>& dir) {
    if (const char* now = std::getenv("XDG_RUNTIME_DIR")) saved_ = now;
    Put(dir);
  }
  ~RuntimeDirSetting() { Put(saved_); }

  static void Put(const std::optional<std::string>& dir) {
    if (dir) {
      setenv("XDG_RUNTIME_DIR", dir->c_str(), 1);
    } else {
      unsetenv("XDG_RUNTIME_DIR");
    }
  }

 private:
  std::optional<std::string> saved_;
};

// Another session of the same namespace (another login, sudo -E, an ssh shell without a
// runtime folder) shares every named object with the first: its start finds the instance
// taken, and the blocks and events it opens keep what the first put there.
TEST(NamedObjects, ScopedByTheNamespaceAloneNotTheSession) {
  const std::string base = korvelle::testing::TempDir() + "/runtime";
  const std::string firstDir = base + "-first", otherDir = base + "-other";
  std::filesystem::create_directories(firstDir);
  std::filesystem::create_directories(otherDir);
  struct Case {
    const char* what;
    std::optional<std::string> dir;
  };
  for (const Case& c : {Case{"the same runtime folder", firstDir},
                        Case{"another runtime folder", otherDir},
                        Case{"no runtime folder", std::nullopt}}) {
    SCOPED_TRACE(c.what);
    const pid_t first = SpawnHolder([&] {
      RuntimeDirSetting::Put(firstDir);
      SingleInstanceLock::TryAcquire("Velmora DVR Korvelle 1.0").release();
      auto* block = SharedMemoryBlock::Open("Korvelle_PlaybackTime", 16).release();
      Words(*block)[0] = 1710403200;
      Words(*block)[3] = 14;  // the day the first one's timeline shows
      NamedEvent::Open("COPY_DONE").release()->Set();
    });
    {
      RuntimeDirSetting second(c.dir);
      std::string error;
      EXPECT_FALSE(SingleInstanceLock::TryAcquire("Velmora DVR Korvelle 1.0", &error))
          << "a second instance";
      EXPECT_EQ(error, "") << "the lock is held, not broken";
      auto block = SharedMemoryBlock::Open("Korvelle_PlaybackTime", 16);
      ASSERT_TRUE(block);
      EXPECT_FALSE(block->zeroed());
      EXPECT_EQ(Words(*block)[0], 1710403200);
      EXPECT_EQ(Words(*block)[3], 14);
      auto event = NamedEvent::Open("COPY_DONE");
      ASSERT_TRUE(event);
      EXPECT_TRUE(event->IsSet());
    }
    KillHard(first);
  }
}

bool InDevShm(const std::string& objectName, const char* kind = "") {
  return std::filesystem::exists("/dev/shm/" + ObjectFileName(objectName) + kind);
}

// The last user of a name to let go removes its object from /dev/shm; while any other user
// (in this process or another) still holds it, the object and what is in it stay, and a later
// opener shares it. The instance lock's object goes with its holder, not with a start that
// found it held.
TEST(NamedObjects, TheLastUserToLetGoRemovesTheObject) {
  {
    SCOPED_TRACE("a block");
    auto a = SharedMemoryBlock::Open("Gone", 16);
    auto b = SharedMemoryBlock::Open("Gone", 16);
    ASSERT_TRUE(a && b);
    Words(*a)[0] = 77;
    EXPECT_EQ(RunChild([] { return SharedMemoryBlock::Open("Gone", 16) ? 0 : 1; }), 0);
    a.reset();
    EXPECT_TRUE(InDevShm("Gone")) << "held by another user";
    auto c = SharedMemoryBlock::Open("Gone", 16);
    ASSERT_TRUE(c);
    EXPECT_FALSE(c->zeroed());
    EXPECT_EQ(Words(*c)[0], 77) << "shared with the users still there";
    b.reset();
    c.reset();
    EXPECT_FALSE(InDevShm("Gone")) << "after the last user";
    auto d = SharedMemoryBlock::Open("Gone", 16);
    ASSERT_TRUE(d);
    EXPECT_TRUE(d->zeroed());
    EXPECT_TRUE(InDevShm("Gone"));
  }
  EXPECT_FALSE(InDevShm("Gone"));
  {
    SCOPED_TRACE("an event");
    auto e = NamedEvent::Open("GONE_EVENT");
    ASSERT_TRUE(e);
    EXPECT_TRUE(InDevShm("GONE_EVENT.event"));
    e.reset();
    EXPECT_FALSE(InDevShm("GONE_EVENT.event"));
  }
  {
    SCOPED_TRACE("the instance lock");
    auto held = SingleInstanceLock::TryAcquire("Gone lock");
    ASSERT_TRUE(held);
    EXPECT_EQ(RunChild([] { return SingleInstanceLock::TryAcquire("Gone lock") ? 1 : 0; }), 0)
        << "a second start";
    EXPECT_TRUE(InDevShm("Gone lock", ".lock")) << "a second start leaves the holder's lock";
    EXPECT_EQ(RunChild([] { return SingleInstanceLock::TryAcquire("Gone lock") ? 1 : 0; }), 0)
        << "a third start: still held";
    held.reset();
    EXPECT_FALSE(InDevShm("Gone lock", ".lock"));
    EXPECT_TRUE(SingleInstanceLock::TryAcquire("Gone lock"));
  }
  EXPECT_FALSE(InDevShm("Gone lock", ".lock"));
}

// Processes that open and close one name as fast as they can, many at once: an opener that
// finds its object just removed by the last user (or holder) opens the name again. Without
// that, one left alone on a removed object shares nothing with the users of the name's next
// object (and removes it from under them): two hold the lock at once, and a block's users
// miss each other's writes. The race is a matter of microseconds, so rounds go on until one
// shows it or enough have passed.
TEST(NamedObjects, OpenersRacingTheLastUserShareOneObject) {
  constexpr int kProcesses = 8, kOpens = 400, kRounds = 100;
  // Across the processes: how many hold the lock, and each one's block session (odd while it
  // holds the block, which then has the same number in that process's word).
  struct Shared {
    std::int32_t holders;
    std::int32_t session[kProcesses];
  };
  void* memory = mmap(nullptr, sizeof(Shared), PROT_READ | PROT_WRITE,
                      MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(memory, MAP_FAILED);
  auto* shared = new (memory) Shared{};
  const auto at = [](std::int32_t& word) { return std::atomic_ref<std::int32_t>(word); };
  enum { kFine = 0, kOpenFailed = 1, kNotShared = 2 };
  const struct {
    const char* what;
    const char* name;
    const char* kind;  // the object's name ends so
    std::function<int(int)> churn;  // in process `me`
  } cases[] = {
      {"a block", "Churn", "",
       [&](int me) {
         for (int i = 0; i < kOpens; ++i) {
           auto block = SharedMemoryBlock::Open("Churn", sizeof(Shared::session));
           if (!block) return int{kOpenFailed};
           std::int32_t* words = Words(*block);
           const std::int32_t mine = 2 * i + 1;
           at(words[me]).store(mine);
           at(shared->session[me]).store(mine);
           // Another process that holds its block through the look wrote its number in ours.
           for (int other = 0; other < kProcesses; ++other) {
             const std::int32_t before = at(shared->session[other]).load();
             if (other == me || before % 2 == 0) continue;
             const std::int32_t seen = at(words[other]).load();
             if (at(shared->session[other]).load() == before && seen != before)
               return int{kNotShared};
           }
           at(shared->session[me]).store(mine + 1);
         }
         return int{kFine};
       }},
      {"the instance lock", "Churn lock", ".lock",
       [&](int) {
         for (int i = 0; i < kOpens; ++i) {
           if (auto lock = SingleInstanceLock::TryAcquire("Churn lock")) {
             if (at(shared->holders).fetch_add(1) != 0) return int{kNotShared};
             at(shared->holders).fetch_sub(1);
           }
         }
         return int{kFine};
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    bool shown = false;  // each case stops at its first fault
    for (int round = 0; round < kRounds && !shown; ++round) {
      *shared = Shared{};
      pid_t pids[kProcesses];
      for (int p = 0; p < kProcesses; ++p) {
        pids[p] = fork();
        if (pids[p] == 0) _exit(c.churn(p));
      }
      for (const pid_t pid : pids) {
        int status = -1;
        waitpid(pid, &status, 0);
        ASSERT_TRUE(WIFEXITED(status)) << "round " << round;
        const int outcome = WEXITSTATUS(status);
        EXPECT_NE(outcome, kOpenFailed) << "round " << round;
        EXPECT_NE(outcome, kNotShared)
            << "two users of the name held two objects at once, round " << round;
        shown = shown || outcome != kFine;
      }
      const bool left = InDevShm(c.name, c.kind);
      EXPECT_FALSE(left) << "an object stayed behind, round " << round;
      shown = shown || left;
      shm_unlink(("/" + ObjectFileName(c.name) + c.kind).c_str());
    }
  }
  munmap(memory, sizeof(Shared));
}

// Only another holder keeps the lock from a start; a lock that cannot be made says why.
TEST(SingleInstanceLock, AFailureIsToldApartFromAnotherHolder) {
  const std::string blocker = "/dev/shm/" + ObjectFileName("Unmakeable lock") + ".lock";
  std::filesystem::create_directories(blocker);  // the object's name is taken by a folder
  std::string error;
  EXPECT_FALSE(SingleInstanceLock::TryAcquire("Unmakeable lock", &error));
  EXPECT_NE(error.find(ObjectFileName("Unmakeable lock") + ".lock"), std::string::npos) << error;
  std::filesystem::remove(blocker);

  auto mine = SingleInstanceLock::TryAcquire("Unmakeable lock", &error);
  EXPECT_TRUE(mine);
  EXPECT_EQ(error, "");
  EXPECT_FALSE(SingleInstanceLock::TryAcquire("Unmakeable lock", &error));
  EXPECT_EQ(error, "");
  shm_unlink(("/" + ObjectFileName("Unmakeable lock") + ".lock").c_str());
}

// A holder that is closing lets the next start wait for it and take the lock once it has let
// go; while that start waits, any other ends at once, as it does while the holder runs.
TEST(SingleInstanceLock, AStartWaitsForAClosingHolder) {
  const std::string object = "/dev/shm/" + ObjectFileName("Closing lock") + ".lock";
  // The waiting start is forked before the holder exists: a child that shared the holder's
  // descriptor would keep its lock.
  int go[2], took[2];
  ASSERT_EQ(pipe(go), 0);
  ASSERT_EQ(pipe(took), 0);
  const pid_t waiter = fork();
  if (waiter == 0) {
    char start = 0;
    (void)!read(go[0], &start, 1);
    auto mine = SingleInstanceLock::TryAcquire("Closing lock");
    const char got = mine ? 1 : 0;
    (void)!write(took[1], &got, 1);
    for (;;) pause();
  }
  struct Reap {
    pid_t pid;
    ~Reap() {
      if (pid > 0) KillHard(pid);
    }
  } reap{waiter};
  close(go[0]);
  close(took[1]);
  auto holder = SingleInstanceLock::TryAcquire("Closing lock");
  ASSERT_TRUE(holder);
  const auto otherStartEnds = [] {
    return RunChild([] { return SingleInstanceLock::TryAcquire("Closing lock") ? 1 : 0; }) == 0;
  };
  EXPECT_TRUE(otherStartEnds()) << "while the holder runs";

  holder->Closing();
  (void)!write(go[1], "1", 1);
  close(go[1]);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!korvelle::testing::SomeoneWaitsToLock(object) &&
         std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_TRUE(korvelle::testing::SomeoneWaitsToLock(object)) << "the start does not wait";
  EXPECT_TRUE(otherStartEnds()) << "while a start waits for the closing holder";

  holder.reset();
  char got = 0;
  EXPECT_EQ(read(took[0], &got, 1), 1);
  close(took[0]);
  EXPECT_EQ(got, 1) << "the waiting start took the lock";
  EXPECT_FALSE(SingleInstanceLock::TryAcquire("Closing lock")) << "while the new holder runs";
  KillHard(waiter);
  reap.pid = -1;
  EXPECT_TRUE(SingleInstanceLock::TryAcquire("Closing lock")) << "after the new holder died";
}

TEST(NamedEvent, ManualResetAcrossProcesses) {
  auto event = NamedEvent::Open("COPY_DONE");
  ASSERT_TRUE(event);
  EXPECT_FALSE(event->IsSet());
  EXPECT_FALSE(event->Wait(0));
  EXPECT_FALSE(event->Wait(20));

  // Another process sets it; it stays set (manual reset) until reset.
  EXPECT_EQ(RunChild([] {
              auto e = NamedEvent::Open("COPY_DONE");
              if (!e) return 1;
              e->Set();
              return 0;
            }),
            0);
  EXPECT_TRUE(event->Wait(1000));
  EXPECT_TRUE(event->IsSet());
  event->Reset();
  EXPECT_FALSE(event->IsSet());

  // A waiter in another process is woken by a set in this one.
  const pid_t pid = fork();
  if (pid == 0) {
    auto e = NamedEvent::Open("COPY_DONE");
    _exit(e && e->Wait(10000) ? 0 : 1);
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  event->Set();
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST(NamedEvent, WaitingThreadWakesOnSet) {
  auto event = NamedEvent::Open("Wakeup");
  ASSERT_TRUE(event);
  std::atomic<bool> woke{false};
  std::thread waiter([&] { woke = event->Wait(-1); });
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  event->Set();
  waiter.join();
  EXPECT_TRUE(woke);
}

}  // namespace
