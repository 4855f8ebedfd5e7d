#pragma once
// A FAT32 or exFAT file system, as on a USB stick, in an image file of the test's: mounted by
// the kernel where it has the driver (as root), else exFAT through FUSE (exfat-fuse on a loop
// device). Where neither can be mounted, Mount says why, for the test to skip with.
#include <fcntl.h>
#include <spawn.h>
#include <sys/statfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

extern char** environ;

namespace korvelle::vault::vaulttest {

class FatVolume {
 public:
  enum class Kind { Fat32, Exfat };

  // The image and mount point go in `folder`; a kept one is used again by the next volume of
  // that folder (a benchmark's medium is written once).
  FatVolume(Kind kind, const std::string& folder, bool kept = false, std::string size = "128M")
      : kind_(kind), folder_(folder), size_(std::move(size)), kept_(kept) {
    if (!kept_) std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(Root());
    made_ = kept_ && std::filesystem::exists(folder_ + "/made");
  }
  ~FatVolume() {
    Unmount();
    if (!kept_) std::filesystem::remove_all(folder_);
  }
  FatVolume(const FatVolume&) = delete;
  FatVolume& operator=(const FatVolume&) = delete;

  const char* Name() const { return kind_ == Kind::Fat32 ? "FAT32" : "exFAT"; }
  std::string Root() const { return folder_ + "/mnt"; }
  // How it is mounted ("kernel", "exfat-fuse"), or why it is not.
  const std::string& How() const { return how_; }

  // Makes the file system (once) and mounts it.
  bool Mount() {
    if (mounted_) return true;
    const std::string image = folder_ + "/image";
    if (!made_) {
      const std::string mkfs = kind_ == Kind::Fat32 ? "mkfs.vfat -F 32" : "mkfs.exfat";
      std::filesystem::remove(image);
      if (!Run("truncate -s " + size_ + " " + Quote(image)) ||
          !Run(mkfs + " " + Quote(image) + " >/dev/null 2>&1")) {
        how_ = std::string("cannot make a ") + Name() + " image (" + mkfs + ")";
        return false;
      }
      made_ = Run("touch " + Quote(folder_ + "/made"));
    }
    const std::string type = kind_ == Kind::Fat32 ? "vfat" : "exfat";
    if (::geteuid() == 0 && Run("mount -t " + type + " -o loop " + Quote(image) + " " +
                                Quote(Root()) + " 2>/dev/null")) {
      mounted_ = Mounted(), how_ = "kernel";
    } else if (kind_ == Kind::Exfat && ::geteuid() == 0) {
      loop_ = Output("losetup -f --show " + Quote(image) + " 2>/dev/null");
      // In the foreground (its debug mode), as a child: its exit after the unmount says that
      // everything is on the image before the next mount.
      const std::string root = Root();
      const char* argv[] = {"mount.exfat-fuse", "-d", loop_.c_str(), root.c_str(), nullptr};
      posix_spawn_file_actions_t actions;
      posix_spawn_file_actions_init(&actions);
      posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
      posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
      if (loop_.empty() ||
          posix_spawnp(&fuse_, argv[0], &actions, nullptr, const_cast<char**>(argv), environ) != 0)
        fuse_ = -1;
      posix_spawn_file_actions_destroy(&actions);
      for (int i = 0; fuse_ > 0 && i < 1000 && !Mounted(); ++i) {
        if (::waitpid(fuse_, nullptr, WNOHANG) == fuse_) fuse_ = -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
      mounted_ = fuse_ > 0 && Mounted();
      how_ = "exfat-fuse";
    }
    if (!mounted_) {
      how_ = std::string("no ") + Name() + " file system can be mounted here (kernel: mount -t " +
             type + (::geteuid() == 0 ? "" : " needs root") + "; FUSE: " +
             (kind_ == Kind::Fat32 ? "none that holds up (fusefat 0.1a hangs in reads)"
                                   : "exfat-fuse on a loop device, as root") +
             ")";
      Unmount();
    }
    return mounted_;
  }

  // Unmounts it, with everything written to the image.
  void Unmount() {
    if (mounted_) {
      Run("umount " + Quote(Root()) + " 2>/dev/null");
      mounted_ = false;
    }
    if (fuse_ > 0) {
      ::waitpid(fuse_, nullptr, 0);
      fuse_ = -1;
    }
    if (!loop_.empty()) {
      Run("losetup -d " + Quote(loop_) + " 2>/dev/null");
      loop_.clear();
    }
  }

 private:
  static std::string Quote(const std::string& s) { return "'" + s + "'"; }
  static bool Run(const std::string& command) { return std::system(command.c_str()) == 0; }
  static std::string Output(const std::string& command) {
    std::string out;
    if (FILE* p = ::popen(command.c_str(), "r")) {
      char buffer[256];
      while (std::fgets(buffer, sizeof buffer, p)) out += buffer;
      ::pclose(p);
    }
    while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
    return out;
  }
  bool Mounted() const {
    struct statfs fs {};
    if (::statfs(Root().c_str(), &fs) != 0) return false;
    const auto t = static_cast<long long>(fs.f_type) & 0xFFFFFFFF;
    return t == 0x4d44 || t == 0x2011BAB0 || t == 0x65735546;
  }

  Kind kind_;
  std::string folder_;
  std::string size_;
  bool kept_;
  std::string how_;
  std::string loop_;
  pid_t fuse_ = -1;
  bool made_ = false, mounted_ = false;
};

}  // namespace korvelle::vault::vaulttest
