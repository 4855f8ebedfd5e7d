#pragma once
// A bound on work that might wait on a FIFO. Opening a FIFO for reading waits until a writer
// comes, so a reader that does not expect one would wait for good; the guard plays the writer
// once the work has taken far longer than it should, so that the test fails instead of hanging.
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace korvelle::testing {

// Runs `work` on a thread of its own; false when it had not ended after `limit` (it is then
// released by opening and closing each of `fifos` for writing until it ends).
inline bool EndsWithoutWaitingOnFifos(const std::function<void()>& work,
                                      const std::vector<std::string>& fifos,
                                      std::chrono::milliseconds limit = std::chrono::seconds(20)) {
  std::atomic<bool> done{false};
  std::thread worker([&] {
    work();
    done = true;
  });
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!done && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  const bool ended = done;
  while (!done) {
    for (const std::string& fifo : fifos) {
      // Succeeds only while a reader waits in its open.
      const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
      if (fd >= 0) ::close(fd);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  worker.join();
  return ended;
}

}  // namespace korvelle::testing
