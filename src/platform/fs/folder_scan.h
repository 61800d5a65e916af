#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/fs/file_info.h"

namespace pelora {

// One reading of a POSIX folder for a walk over many folders: every name with the kind the
// directory itself records, so that a walk examines only the entries it needs instead of
// describing each one. The names are those an enumeration of the folder gives (TFindFile):
// names holding "\" are left out, and so are "." and ".." at a drive's root.
class TFolderScan {
 public:
  TFolderScan() = default;
  TFolderScan(const TFolderScan&) = delete;
  TFolderScan& operator=(const TFolderScan&) = delete;
  ~TFolderScan() { Close(); }

  // Reads the folder's names and keeps it open for the questions below; false when it
  // cannot be opened or read (missing, no permission, too long a path). `path` is taken
  // relative to the open folder `at_fd` (the kernel then looks up one name, not a whole
  // path), or as usual with AT_FDCWD.
  bool Open(const std::string& path, int at_fd);
  // Releases the folder; the names stay readable.
  void Close();

  size_t Size() const { return entries_.size(); }
  const std::string& Name(size_t i) const { return entries_[i].name; }

  // The entries a pattern selects, as an enumeration selects them: the name itself when it
  // holds no wildcards and exists, else every name matching it with letter case ignored.
  // `posix_folder` is the folder's whole path, asked only when "." or ".." is selected.
  std::vector<size_t> Select(std::string_view pattern, const std::string& posix_folder) const;
  // The kind bit of an entry as an enumeration describes it (links followed): 0x10 for a
  // folder, 0x80 otherwise, 0 when it cannot be examined. Needs the folder open.
  uint32_t KindOf(size_t i) const;
  // The whole description of an entry (ReadFileInfoAt). Needs the folder open.
  bool Examine(size_t i, TFileInfo& info) const;
  // Whether an entry is a folder itself, not a symbolic link to one. Needs the folder open.
  bool IsRealFolder(size_t i) const;
  // Whether a walk through every sub-folder goes into the entry: a folder itself (a link to one
  // is listed, never entered, so every walk ends) whose name does not begin with ".".
  bool IsWalkedInto(size_t i) const { return Name(i).front() != '.' && IsRealFolder(i); }
  // The open folder's descriptor, to open its sub-folders from; -1 when closed.
  int Fd() const { return dir_fd_; }
  // Hands the open folder's descriptor over to the caller (-1 when closed); the names stay.
  int Release() {
    const int fd = dir_fd_;
    dir_fd_ = -1;
    return fd;
  }

 private:
  struct Entry {
    std::string name;
    unsigned char type;  // the directory's d_type
  };

  int dir_fd_ = -1;
  std::vector<Entry> entries_;
};

}  // namespace pelora
