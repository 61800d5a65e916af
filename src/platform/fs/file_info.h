#pragma once

#include <cstdint>
#include <ctime>
#include <string>

namespace pelora {

// The Windows file attribute bits this program works with.
inline constexpr uint32_t FILE_ATTRIBUTE_READONLY = 0x01;
inline constexpr uint32_t FILE_ATTRIBUTE_HIDDEN = 0x02;
inline constexpr uint32_t FILE_ATTRIBUTE_SYSTEM = 0x04;
inline constexpr uint32_t FILE_ATTRIBUTE_VOLUME = 0x08;  // also the kind bit of a drive entry
inline constexpr uint32_t FILE_ATTRIBUTE_DIRECTORY = 0x10;
inline constexpr uint32_t FILE_ATTRIBUTE_ARCHIVE = 0x20;
inline constexpr uint32_t FILE_ATTRIBUTE_NORMAL = 0x80;
inline constexpr uint32_t FILE_ATTRIBUTE_TEMPORARY = 0x100;
// Marks a symbolic link, as Windows marks its links and junctions; a walk over folders can
// leave such folders out to avoid cycles.
inline constexpr uint32_t FILE_ATTRIBUTE_REPARSE_POINT = 0x400;

// A file time: 100-nanosecond intervals since 1601-01-01 00:00 UTC (Windows FILETIME).
using TFileTime = uint64_t;

// Seconds from 1601-01-01 to 1970-01-01.
inline constexpr int64_t kFileTimeEpochOffsetSeconds = 11644473600;

// Unix time (seconds, nanoseconds) to a file time; times before 1601 give 0, times past the
// 64-bit range give the largest value.
TFileTime UnixToFileTime(int64_t seconds, int64_t nanoseconds);
// File time to Unix seconds (truncating the fraction).
int64_t FileTimeToUnixSeconds(TFileTime time);

// What the enumeration reports about one directory entry, in Windows terms.
struct TFileInfo {
  uint32_t attributes = 0;
  uint64_t size = 0;  // 0 for folders
  TFileTime creationTime = 0;
  TFileTime lastAccessTime = 0;
  TFileTime lastWriteTime = 0;
};

// Reads the entry `name` of the open POSIX folder `dir_fd` (name "." or ".." allowed):
// folder 0x10 for directories; read-only 0x01 when the user may not write it; hidden 0x02
// for names beginning with "." (but not "." and ".." themselves); system 0x04 for devices,
// sockets and pipes; archive 0x20 for regular files. Symbolic links are followed (a dangling
// link is described by itself) and get 0x400 besides. Creation time is the birth time where the
// file system keeps one, else the change time. Returns false when the entry cannot be examined.
bool ReadFileInfoAt(int dir_fd, const std::string& name, TFileInfo& info);

// The same for a whole POSIX path; the hidden bit comes from its last component.
bool ReadPathInfo(const std::string& posix_path, TFileInfo& info);

}  // namespace pelora
