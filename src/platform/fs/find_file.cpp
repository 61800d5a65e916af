/*
 * Implements FindFirstFile-style enumeration over a POSIX folder. First splits a Windows pattern
 * into a resolved folder and a last-component pattern, and FirstIn opens that folder or copies a
 * given descriptor. Start then fixes the whole list up front: either the one literal name, or
 * every matching name sorted in enumeration order. Deliver hands the names out one at a time,
 * describing each through the open descriptor and skipping any that cannot be read, so Next only
 * moves an index. Close resets the descriptor, list and index together, and each start calls it
 * first.
 */
#include "platform/fs/find_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <optional>

#include "platform/fs/drives.h"
#include "platform/fs/path_ops.h"
#include "platform/fs/paths.h"
#include "platform/fs/wildcard.h"

namespace pelora {
namespace {

// Names of `dir_fd` that match `pattern`, or nothing with errno set when it cannot be read.
std::optional<std::vector<std::string>> MatchingNames(int dir_fd, std::string_view pattern,
                                                      bool at_root) {
  // fdopendir takes over the descriptor it is given, and closedir closes it. A copy is therefore
  // handed over, so `dir_fd` stays open for examining names later.
  const int copy = dup(dir_fd);
  if (copy < 0) return std::nullopt;
  DIR* dir = fdopendir(copy);
  if (dir == nullptr) {
    close(copy);
    return std::nullopt;
  }
  // The copy shares its position with the original, which a walk may have read to the end.
  rewinddir(dir);
  std::vector<std::string> names;
  // readdir returns null both at the end and on error, and only a changed errno tells the two
  // apart. So errno is cleared first and saved before closedir can overwrite it.
  errno = 0;
  while (const dirent* entry = readdir(dir)) {
    const std::string_view name = entry->d_name;
    const bool dot_entry = name == "." || name == "..";
    // "." and ".." are dropped only at a drive's root; elsewhere they are kept when the pattern
    // matches them, as "*" does.
    if ((dot_entry && at_root) || name.find('\\') != std::string_view::npos) continue;
    if (MatchesWildcard(name, pattern)) names.emplace_back(name);
  }
  const int read_error = errno;
  closedir(dir);
  if (read_error != 0) {
    errno = read_error;
    return std::nullopt;
  }
  return names;
}

struct TOrderKey {
  int rank;
  std::string folded;
  size_t index;
};

}  // namespace

// Each name gets a key made of a rank (0 for ".", 1 for "..", 2 otherwise), its std::toupper form
// and its index, so each string is moved only once after sorting. Example: {"b", "a", "..", "A"}
// sorts to "..", "A", "a", "b", because "A" and "a" fold alike and their bytes break the tie.
void SortInEnumerationOrder(std::vector<std::string>& names) {
  // The folded names are made once, not in every comparison.
  std::vector<TOrderKey> keys;
  keys.reserve(names.size());
  for (size_t i = 0; i < names.size(); ++i) {
    const std::string& n = names[i];
    std::string folded(n);
    for (char& c : folded) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    keys.push_back({n == "." ? 0 : n == ".." ? 1 : 2, std::move(folded), i});
  }
  std::sort(keys.begin(), keys.end(), [&](const TOrderKey& a, const TOrderKey& b) {
    if (a.rank != b.rank) return a.rank < b.rank;
    if (a.folded != b.folded) return a.folded < b.folded;
    return names[a.index] < names[b.index];
  });
  std::vector<std::string> sorted;
  sorted.reserve(names.size());
  for (const TOrderKey& key : keys) sorted.push_back(std::move(names[key.index]));
  names = std::move(sorted);
}

// The folder is compared by exact text with each cached drive's mount point, so it counts as a
// root only when spelt as the drive list spells it.
bool IsDriveRoot(const std::string& posix_folder) {
  const std::vector<TDriveInfo> drives = CachedDrives();
  return std::any_of(drives.begin(), drives.end(),
                     [&](const TDriveInfo& d) { return d.mountPoint == posix_folder; });
}

bool TFindFile::First(std::string_view windows_pattern, TFindEntry& entry, bool literal_folder) {
  Close();
  std::string pattern(windows_pattern);
  // "/" counts as a separator like "\", so the split into folder and name below sees both.
  std::replace(pattern.begin(), pattern.end(), '/', '\\');
  const std::string folder = ExtractFilePath(pattern);
  const std::string name = ExtractFileName(pattern);
  // A folder part with wildcards is refused unless it came from an earlier enumeration; both this
  // and an embedded NUL give error 123.
  if ((!literal_folder && HasWildcards(folder)) || pattern.find('\0') != std::string::npos) {
    error_ = ERROR_INVALID_NAME;
    return false;
  }
  // An empty folder part, as in "*.txt", means the current directory. Resolving matches each
  // folder component with letter case ignored.
  const std::optional<std::string> posix_folder =
      ResolveWindowsPath(folder.empty() ? GetCurrentDir() : folder);
  if (!posix_folder) {
    error_ = ERROR_PATH_NOT_FOUND;
    return false;
  }
  return FirstIn(-1, *posix_folder, name, false, entry);
}

bool TFindFile::FirstIn(int folder_fd, const std::string& posix_folder, std::string_view name,
                        bool exact, TFindEntry& entry) {
  Close();
  // The caller's descriptor is copied with close-on-exec set, so the enumeration can close its own
  // copy without touching the caller's.
  const int fd = folder_fd >= 0 ? fcntl(folder_fd, F_DUPFD_CLOEXEC, 0)
                                : open(posix_folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    // Only EACCES is reported as access denied; any other failure to open counts as a missing
    // folder.
    error_ = errno == EACCES ? ERROR_ACCESS_DENIED : ERROR_PATH_NOT_FOUND;
    return false;
  }
  return Start(fd, posix_folder, name, exact, entry);
}

bool TFindFile::Start(int fd, const std::string& posix_folder, std::string_view name, bool exact,
                      TFindEntry& entry) {
  // The enumeration owns the descriptor from here on, so every failure path below releases it
  // through Close.
  dir_fd_ = fd;
  if (name.empty()) {
    Close();
    error_ = ERROR_FILE_NOT_FOUND;
    return false;
  }
  const std::string name_text(name);
  struct stat st {};
  const bool at_root = IsDriveRoot(posix_folder);
  const bool dot_entry = name == "." || name == "..";
  // A name without wildcards, or any name under `exact`, is first looked up byte for byte, and
  // when it exists it is the only result. If it is missing, a non-exact start falls through to the
  // scan, where MatchesWildcard can find the same name in another letter case. An exact start
  // instead keeps an empty list and ends in error 2.
  if ((exact || !HasWildcards(name)) &&
      fstatat(fd, name_text.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && !(dot_entry && at_root)) {
    names_ = {name_text};
  } else if (!exact) {
    std::optional<std::vector<std::string>> names = MatchingNames(fd, name, at_root);
    if (!names) {
      const int read_error = errno;
      Close();
      error_ = read_error == EACCES ? ERROR_ACCESS_DENIED : ERROR_PATH_NOT_FOUND;
      return false;
    }
    names_ = std::move(*names);
    SortInEnumerationOrder(names_);
  }
  bool denied = false;
  // If no name can be delivered, none of the listed names could be read: the result is error 5 if
  // permission blocked at least one, else error 2.
  if (Deliver(entry, denied)) return true;
  Close();
  error_ = denied ? ERROR_ACCESS_DENIED : ERROR_FILE_NOT_FOUND;
  return false;
}

bool TFindFile::Next(TFindEntry& entry) {
  if (!IsOpen()) {
    error_ = ERROR_NO_MORE_FILES;
    return false;
  }
  bool denied = false;
  return Deliver(entry, denied);
}

bool TFindFile::Deliver(TFindEntry& entry, bool& denied) {
  while (next_ < names_.size()) {
    // The index advances before the name is examined, so an unreadable name is skipped for good
    // and the next call resumes after it.
    const std::string& name = names_[next_++];
    if (ReadFileInfoAt(dir_fd_, name, entry.info)) {
      entry.name = name;
      error_ = ERROR_SUCCESS;
      return true;
    }
    denied = denied || errno == EACCES;
  }
  error_ = ERROR_NO_MORE_FILES;
  return false;
}

void TFindFile::Close() {
  if (dir_fd_ >= 0) close(dir_fd_);
  dir_fd_ = -1;
  names_.clear();
  next_ = 0;
}

}  // namespace pelora
