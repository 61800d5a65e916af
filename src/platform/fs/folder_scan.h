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
  // cannot be opened or read (missing, no permission, too long a path).
  bool Open(const std::string& posix_folder);
  // Releases the folder; the names stay readable.
  void Close();

  size_t Size() const { return entries_.size(); }
  const std::string& Name(size_t i) const { return entries_[i].name; }

  // The entries a pattern selects, as an enumeration selects them: the name itself when it
  // holds no wildcards and exists, else every name matching it with letter case ignored.
  std::vector<size_t> Select(std::string_view pattern);
  // The kind bit of an entry as an enumeration describes it (links followed): 0x10 for a
  // folder, 0x80 otherwise, 0 when it cannot be examined. Needs the folder open.
  uint32_t KindOf(size_t i) const;
  // The whole description of an entry (ReadFileInfoAt). Needs the folder open.
  bool Examine(size_t i, TFileInfo& info) const;
  // Whether an entry is a folder itself, not a symbolic link to one. Needs the folder open.
  bool IsRealFolder(size_t i) const;

 private:
  struct Entry {
    std::string name;
    unsigned char type;  // the directory's d_type
  };
  bool AtDriveRoot();

  int dir_fd_ = -1;
  std::string folder_;
  int at_root_ = -1;  // unknown until asked
  std::vector<Entry> entries_;
};

}  // namespace pelora
