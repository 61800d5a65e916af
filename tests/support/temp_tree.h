#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/fs/drives.h"
#include "platform/fs/paths.h"

namespace pelora::testing {

// A real folder tree under the system's temporary folder, removed again at the end. While it
// lives the drive list is the stubbed mount table `mounts` (only "/" by default), so its
// Windows paths are predictable, and the current directory is restored afterwards.
class TempTree {
 public:
  explicit TempTree(std::string mounts = "/dev/vda / ext4 rw 0 0\n") {
    SetMountTableSource([mounts] { return mounts; });
    std::string templ = (std::filesystem::temp_directory_path() / "pelora-XXXXXX").string();
    root_ = mkdtemp(templ.data());
    old_cwd_ = std::filesystem::current_path();
  }
  ~TempTree() {
    std::error_code ec;
    std::filesystem::current_path(old_cwd_, ec);
    for (const auto& entry : std::filesystem::recursive_directory_iterator(
             root_, std::filesystem::directory_options::skip_permission_denied, ec)) {
      std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_all,
                                   std::filesystem::perm_options::add, ec);
    }
    std::filesystem::permissions(root_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(root_, ec);
    SetMountTableSource(nullptr);
  }
  TempTree(const TempTree&) = delete;
  TempTree& operator=(const TempTree&) = delete;

  // Creates a file of `size` bytes (folders on the way included).
  std::filesystem::path File(const std::string& relative, size_t size = 0) {
    const std::filesystem::path path = root_ / relative;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << std::string(size, 'x');
    return path;
  }
  std::filesystem::path Folder(const std::string& relative) {
    const std::filesystem::path path = root_ / relative;
    std::filesystem::create_directories(path);
    return path;
  }
  const std::filesystem::path& Root() const { return root_; }
  // The Windows path of the tree's root, or of `relative` (a Windows path) inside it:
  // Win("a\\b.txt") gives "C:\tmp\pelora-ab12\a\b.txt".
  std::string Win(const std::string& relative = "") const {
    const std::string root = ToWindowsPath(root_.string());
    return relative.empty() ? root : root + "\\" + relative;
  }

 private:
  std::filesystem::path root_;
  std::filesystem::path old_cwd_;
};

// Sets the access and modification times of `path` to `unix_seconds`; false when that fails.
[[nodiscard]] inline bool SetFileTimes(const std::filesystem::path& path, int64_t unix_seconds) {
  const timespec times[2] = {{unix_seconds, 0}, {unix_seconds, 0}};
  return utimensat(AT_FDCWD, path.c_str(), times, 0) == 0;
}

inline bool RunningAsRoot() {
  return geteuid() == 0;
}

// For the forked child of a death test: root gives up its rights and becomes the unprivileged
// user "nobody", so checks of what a user may not do hold whoever runs the tests.
inline void BecomeOrdinaryUser() {
  if (geteuid() != 0) return;
  if (setgid(65534) != 0 || setuid(65534) != 0) std::_Exit(3);
}

// Lets every user reach the tree's files (the tree's folder is the owner's alone at first).
inline void OpenToEveryone(const std::filesystem::path& folder) {
  using std::filesystem::perms;
  std::filesystem::permissions(folder, perms::owner_all | perms::group_read | perms::group_exec |
                                           perms::others_read | perms::others_exec);
}

}  // namespace pelora::testing
