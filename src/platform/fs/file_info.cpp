/*
 * Describes one file in Windows terms from statx. Examine stats the entry without following links,
 * then replaces the figures with the target's when a link's target can be read. It tests
 * writability with faccessat, then fills attributes, size and three file times converted from Unix
 * time. ReadFileInfoAt names an entry within an open folder descriptor, while ReadPathInfo passes
 * a whole path against AT_FDCWD.
 */
#include "platform/fs/file_info.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <limits>

namespace pelora {
namespace {

// File times count 100-nanosecond intervals.
constexpr int64_t kIntervalsPerSecond = 10'000'000;

TFileTime FromStatxTime(const struct statx_timestamp& t) {
  return UnixToFileTime(t.tv_sec, t.tv_nsec);
}

// At most one kind bit is set; a symbolic link gets none, and only a dangling link still has
// S_IFLNK here.
uint32_t AttributesOf(const struct statx& st, bool writable, const std::string& name) {
  uint32_t attributes = 0;
  const mode_t kind = st.stx_mode & S_IFMT;
  if (kind == S_IFDIR) {
    attributes |= FILE_ATTRIBUTE_DIRECTORY;
  } else if (kind == S_IFREG) {
    attributes |= FILE_ATTRIBUTE_ARCHIVE;
  } else if (kind != S_IFLNK) {
    attributes |= FILE_ATTRIBUTE_SYSTEM;  // devices, sockets and pipes
  }
  if (!writable) attributes |= FILE_ATTRIBUTE_READONLY;
  if (!name.empty() && name[0] == '.' && name != "." && name != "..") {
    attributes |= FILE_ATTRIBUTE_HIDDEN;
  }
  return attributes;
}

bool Examine(int dir_fd, const std::string& path, const std::string& name, TFileInfo& info) {
  struct statx st {};
  const unsigned mask =
      STATX_TYPE | STATX_MODE | STATX_SIZE | STATX_ATIME | STATX_MTIME | STATX_CTIME | STATX_BTIME;
  // On failure `info` is left unchanged.
  if (statx(dir_fd, path.c_str(), AT_SYMLINK_NOFOLLOW, mask, &st) != 0) return false;
  const bool link = (st.stx_mode & S_IFMT) == S_IFLNK;
  if (link) {
    // A link is described by its target; a dangling one by itself.
    struct statx target {};
    // For a dangling link this stat fails and the link's own figures stay.
    if (statx(dir_fd, path.c_str(), 0, mask, &target) == 0) st = target;
  }
  // faccessat follows links and uses the effective IDs, so a dangling link counts as read-only.
  const bool writable = faccessat(dir_fd, path.c_str(), W_OK, AT_EACCESS) == 0;
  info.attributes = AttributesOf(st, writable, name) | (link ? FILE_ATTRIBUTE_REPARSE_POINT : 0);
  info.size = (info.attributes & FILE_ATTRIBUTE_DIRECTORY) ? 0 : st.stx_size;
  info.lastWriteTime = FromStatxTime(st.stx_mtime);
  info.lastAccessTime = FromStatxTime(st.stx_atime);
  // stx_mask reports whether the file system filled in the birth time; ctime is the inode change
  // time.
  info.creationTime =
      (st.stx_mask & STATX_BTIME) ? FromStatxTime(st.stx_btime) : FromStatxTime(st.stx_ctime);
  return true;
}

}  // namespace

TFileTime UnixToFileTime(int64_t seconds, int64_t nanoseconds) {
  if (seconds < -kFileTimeEpochOffsetSeconds) return 0;
  // Unix time 0 gives 11644473600 seconds, so 116,444,736,000,000,000 intervals.
  const auto since_1601 = static_cast<uint64_t>(seconds + kFileTimeEpochOffsetSeconds);
  // One second below the limit keeps the product plus a fraction of up to 9,999,999 inside 64
  // bits.
  const uint64_t max_seconds = std::numeric_limits<uint64_t>::max() / kIntervalsPerSecond - 1;
  if (since_1601 > max_seconds) return std::numeric_limits<uint64_t>::max();
  return since_1601 * kIntervalsPerSecond +
         static_cast<uint64_t>(std::max<int64_t>(0, nanoseconds) / 100);
}

int64_t FileTimeToUnixSeconds(TFileTime time) {
  return static_cast<int64_t>(time / kIntervalsPerSecond) - kFileTimeEpochOffsetSeconds;
}

bool ReadFileInfoAt(int dir_fd, const std::string& name, TFileInfo& info) {
  return Examine(dir_fd, name, name, info);
}

bool ReadPathInfo(const std::string& posix_path, TFileInfo& info) {
  // "/a/.x" yields ".x", which is hidden; a trailing slash yields an empty name, which is not.
  const size_t slash = posix_path.find_last_of('/');
  const std::string name = slash == std::string::npos ? posix_path : posix_path.substr(slash + 1);
  return Examine(AT_FDCWD, posix_path, name, info);
}

}  // namespace pelora
