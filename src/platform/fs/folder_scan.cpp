/*
 * Reads a folder once into a list of names, each with the kind its directory records, then answers
 * questions about those entries through the descriptor it keeps open. Open must come first. Select
 * picks entries the way TFindFile does, while KindOf, IsRealFolder and Examine call fstatat on the
 * kept descriptor only when the recorded kind is not enough. Close or Release give up the
 * descriptor, but the names stay available to Size, Name and Select.
 */
#include "platform/fs/folder_scan.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "platform/fs/find_file.h"
#include "platform/fs/wildcard.h"

namespace pelora {
namespace {

bool IsDotEntry(std::string_view name) {
  return name == "." || name == "..";
}

}  // namespace

bool TFolderScan::Open(const std::string& path, int at_fd) {
  Close();
  entries_.clear();
  const int fd = openat(at_fd, path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  // The directory is read in large blocks straight from the descriptor, without the
  // duplicate descriptor and stream that opendir would add for every folder.
  alignas(dirent64) char block[32768];
  for (;;) {
    // Each call fills the block with whole records and returns the number of bytes used. A return
    // of 0 marks the end of the directory; a negative value is an error, after which the partial
    // list is dropped.
    const ssize_t size = getdents64(fd, block, sizeof block);
    if (size < 0) {
      close(fd);
      entries_.clear();
      return false;
    }
    if (size == 0) break;
    // Records vary in length, and d_reclen gives the distance to the next one. "." and ".." are
    // kept here and are removed by Select only at a drive's root.
    for (ssize_t at = 0; at < size;) {
      const auto* entry = reinterpret_cast<const dirent64*>(block + at);
      const std::string_view name = entry->d_name;
      if (name.find('\\') == std::string_view::npos) {
        entries_.push_back({std::string(name), entry->d_type});
      }
      at += entry->d_reclen;
    }
  }
  // The descriptor is kept only after a complete read, for the fstatat calls made by the questions
  // below.
  dir_fd_ = fd;
  return true;
}

void TFolderScan::Close() {
  if (dir_fd_ >= 0) close(dir_fd_);
  dir_fd_ = -1;
}

std::vector<size_t> TFolderScan::Select(std::string_view pattern,
                                        const std::string& posix_folder) const {
  std::vector<size_t> selected;
  // A literal name is first matched byte for byte. When no entry has exactly that spelling, the
  // wildcard pass finds it with letter case ignored, so "readme" selects "README".
  const bool literal = !HasWildcards(pattern);
  if (literal) {
    for (size_t i = 0; i < entries_.size(); ++i) {
      if (entries_[i].name == pattern) selected.push_back(i);
    }
  }
  if (selected.empty()) {
    for (size_t i = 0; i < entries_.size(); ++i) {
      if (MatchesWildcard(entries_[i].name, pattern)) selected.push_back(i);
    }
  }
  const auto is_dot = [&](size_t i) { return IsDotEntry(entries_[i].name); };
  // IsDriveRoot is consulted only when a dot entry was selected, which saves the drive lookup for
  // most patterns.
  if (std::any_of(selected.begin(), selected.end(), is_dot) && IsDriveRoot(posix_folder)) {
    std::erase_if(selected, is_dot);
  }
  return selected;
}

uint32_t TFolderScan::KindOf(size_t i) const {
  const Entry& entry = entries_[i];
  if (entry.type == DT_DIR) return FILE_ATTRIBUTE_DIRECTORY;
  // A recorded kind other than a link or unknown is final. Only those two need a stat, and that
  // stat follows links, so a link to a folder counts as a folder.
  if (entry.type != DT_LNK && entry.type != DT_UNKNOWN) return FILE_ATTRIBUTE_NORMAL;
  struct stat st {};
  if (fstatat(dir_fd_, entry.name.c_str(), &st, 0) == 0) {
    return S_ISDIR(st.st_mode) ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_NORMAL;
  }
  // A dangling link is described by itself, as a file.
  const bool described = fstatat(dir_fd_, entry.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
  return described ? FILE_ATTRIBUTE_NORMAL : 0;
}

bool TFolderScan::Examine(size_t i, TFileInfo& info) const {
  return ReadFileInfoAt(dir_fd_, entries_[i].name, info);
}

bool TFolderScan::IsRealFolder(size_t i) const {
  const Entry& entry = entries_[i];
  // Unlike KindOf, this does not follow links, so a link to a folder is not reported as a folder.
  if (entry.type != DT_UNKNOWN) return entry.type == DT_DIR;
  struct stat st {};
  return fstatat(dir_fd_, entry.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace pelora
