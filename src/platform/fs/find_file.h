#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/fs/file_info.h"

namespace pelora {

// Windows error codes the enumeration reports.
inline constexpr int32_t ERROR_SUCCESS = 0;
inline constexpr int32_t ERROR_FILE_NOT_FOUND = 2;
inline constexpr int32_t ERROR_PATH_NOT_FOUND = 3;
inline constexpr int32_t ERROR_ACCESS_DENIED = 5;
inline constexpr int32_t ERROR_NO_MORE_FILES = 18;
inline constexpr int32_t ERROR_INVALID_NAME = 123;

struct TFindEntry {
  std::string name;  // the entry's name in its folder, as spelt on disk
  TFileInfo info;
};

// Sorts names in the order enumerations hand them out: "." and ".." first, then the names
// with letter case ignored, ties by their bytes.
void SortInEnumerationOrder(std::vector<std::string>& names);

// Whether a POSIX folder is the mount point of a drive (where "." and ".." are not listed).
bool IsDriveRoot(const std::string& posix_folder);

// Pattern-based directory enumeration in the manner of FindFirstFile / FindNextFile /
// FindClose. The pattern is a Windows path whose last component may hold "*" and "?"
// ("C:\Data\*.txt"); its folder part is resolved with letter case ignored and must not hold
// wildcards. Entries come sorted by name with case ignored, "." and ".." first (they are left
// out at a drive's root, as there). POSIX names holding "\" cannot be Windows names and are
// skipped; entries that cannot be examined (vanished, no permission) are skipped too.
// Errors: 2 nothing matches, 3 folder missing, 5 folder not readable, 18 no more entries,
// 123 wildcards in the folder part or a NUL in the pattern.
class TFindFile {
 public:
  TFindFile() = default;
  TFindFile(const TFindFile&) = delete;
  TFindFile& operator=(const TFindFile&) = delete;
  ~TFindFile() { Close(); }

  // Starts an enumeration (closing any earlier one); true with the first entry. With
  // `literal_folder` the folder part is a path an enumeration handed out, whose names may
  // hold "*" or "?" themselves.
  bool First(std::string_view windows_pattern, TFindEntry& entry, bool literal_folder = false);
  // Starts an enumeration of `name` (a pattern, or with `exact` one entry's own name) in a
  // folder given as an open descriptor, which is copied, or as a POSIX path when `folder_fd`
  // is -1: nothing is read back from a Windows path's text.
  bool FirstIn(int folder_fd, const std::string& posix_folder, std::string_view name, bool exact,
               TFindEntry& entry);
  // The next entry; false at the end (error 18) or when not open.
  bool Next(TFindEntry& entry);
  void Close();
  bool IsOpen() const { return dir_fd_ >= 0; }
  // The error of the last First or Next that failed; 0 after one that succeeded.
  int32_t LastError() const { return error_; }

 private:
  // Lists `name` in the open folder `fd`, which the enumeration takes over.
  bool Start(int fd, const std::string& posix_folder, std::string_view name, bool exact,
             TFindEntry& entry);
  // Examines the remaining names until one can be read; `denied` tells whether permission
  // kept any of them out.
  bool Deliver(TFindEntry& entry, bool& denied);

  int dir_fd_ = -1;
  std::vector<std::string> names_;
  size_t next_ = 0;
  int32_t error_ = ERROR_SUCCESS;
};

}  // namespace pelora
