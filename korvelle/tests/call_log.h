#pragma once
// One ordered log of the calls that reach the controls, the file manager and the window, and
// of the events the controls fire; any thread may add to it.
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace korvelle::app::testing {

class CallLog {
 public:
  void Add(std::string entry) {
    std::lock_guard lock(mutex_);
    entries_.push_back(std::move(entry));
  }
  std::vector<std::string> All() const {
    std::lock_guard lock(mutex_);
    return entries_;
  }
  // The entries that begin with one of the prefixes, in order.
  std::vector<std::string> Only(std::initializer_list<std::string_view> prefixes) const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> out;
    for (const std::string& e : entries_) {
      for (std::string_view p : prefixes) {
        if (std::string_view(e).substr(0, p.size()) == p) {
          out.push_back(e);
          break;
        }
      }
    }
    return out;
  }
  void Clear() {
    std::lock_guard lock(mutex_);
    entries_.clear();
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> entries_;
};

}  // namespace korvelle::app::testing
