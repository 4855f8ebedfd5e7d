#pragma once
// Folders that refuse new files the way a user's export folder does, also for root, whom
// permission bits do not stop: a folder that is missing, one on a read-only file system and
// one on a full file system (a small tmpfs filled up to its last page, so that a file is
// begun and then cut off). Where this machine cannot mount, a read-only folder falls back to
// permission bits (not for root) and a full one to a file size limit of the process
// (RLIMIT_FSIZE, SIGXFSZ ignored) while the object lives.
#include <string>

namespace korvelle::testing {

class UnwritableFolder {
 public:
  enum class Kind { Missing, ReadOnly, Full };

  // `base` must not exist yet or be an empty folder; the unwritable folder is at Path(),
  // inside it.
  UnwritableFolder(Kind kind, const std::string& base);
  ~UnwritableFolder();
  UnwritableFolder(const UnwritableFolder&) = delete;
  UnwritableFolder& operator=(const UnwritableFolder&) = delete;

  // False when this machine cannot make such a folder; Why() says what failed.
  bool Ready() const { return ready_; }
  const std::string& Why() const { return why_; }
  const std::string& Path() const { return path_; }
  static const char* Name(Kind kind);

 private:
  void MakeReadOnly();
  void MakeFull();

  Kind kind_;
  std::string base_;
  std::string path_;
  bool ready_ = false;
  bool mounted_ = false;
  bool limited_ = false;
  bool chmodded_ = false;
  std::string why_;
};

}  // namespace korvelle::testing
