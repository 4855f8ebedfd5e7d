#pragma once
// Which of some files a process opened or read, as the kernel reports it (inotify): a test
// watches a medium's files across a connect. The watch itself neither opens nor reads them.
#include <sys/inotify.h>
#include <unistd.h>

#include <map>
#include <set>
#include <string>
#include <vector>

namespace korvelle::vault::vaulttest {

class FileWatch {
 public:
  explicit FileWatch(const std::vector<std::string>& paths)
      : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
    for (const std::string& p : paths) {
      const int wd = ::inotify_add_watch(fd_, p.c_str(), IN_OPEN | IN_ACCESS);
      if (wd >= 0) names_[wd] = p;
    }
  }
  ~FileWatch() {
    if (fd_ >= 0) ::close(fd_);
  }
  FileWatch(const FileWatch&) = delete;
  FileWatch& operator=(const FileWatch&) = delete;

  // Every path was watched.
  bool Ok(std::size_t paths) const { return fd_ >= 0 && names_.size() == paths; }
  // The watched files opened, and those read, since the watch began.
  std::set<std::string> Opened() { return Drain(), opened_; }
  std::set<std::string> Read() { return Drain(), read_; }

 private:
  void Drain() {
    alignas(inotify_event) char buffer[4096];
    for (;;) {
      const ssize_t n = ::read(fd_, buffer, sizeof buffer);
      if (n <= 0) return;
      for (ssize_t at = 0; at < n;) {
        const auto* e = reinterpret_cast<const inotify_event*>(buffer + at);
        const auto it = names_.find(e->wd);
        if (it != names_.end()) {
          if (e->mask & IN_OPEN) opened_.insert(it->second);
          if (e->mask & IN_ACCESS) read_.insert(it->second);
        }
        at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
      }
    }
  }

  int fd_;
  std::map<int, std::string> names_;
  std::set<std::string> opened_, read_;
};

}  // namespace korvelle::vault::vaulttest
