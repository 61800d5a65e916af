#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace pelora {

// Drive type codes, as GetDriveType reports them.
inline constexpr uint32_t DRIVE_UNKNOWN = 0;
inline constexpr uint32_t DRIVE_NO_ROOT_DIR = 1;
inline constexpr uint32_t DRIVE_REMOVABLE = 2;
inline constexpr uint32_t DRIVE_FIXED = 3;
inline constexpr uint32_t DRIVE_REMOTE = 4;
inline constexpr uint32_t DRIVE_CDROM = 5;
inline constexpr uint32_t DRIVE_RAMDISK = 6;

// One line of the mount table.
struct TMountEntry {
  std::string device;
  std::string mountPoint;
  std::string fsType;
};

// One drive of the Windows-style view.
struct TDriveInfo {
  char letter = 'C';       // upper case
  std::string root;        // "C:\"
  uint32_t type = 0;       // DRIVE_* code
  std::string mountPoint;  // POSIX folder the drive's root stands for ("/" for C:)
};

// Parses text in the form of /proc/self/mounts (octal escapes such as "\040" decoded).
std::vector<TMountEntry> ParseMountTable(std::string_view text);

// Where the mount table comes from. The default reads /proc/self/mounts; tests give their own
// text. Setting a source (or nullptr for the default) also drops the cached drive list.
using TMountTableSource = std::function<std::string()>;
void SetMountTableSource(TMountTableSource source);

// The drive type a mount gets, or DRIVE_UNKNOWN when it gets no letter: remote file systems
// (nfs, cifs, sshfs ...) are remote, iso9660/udf cd-rom, tmpfs at /tmp or /dev/shm a ram disk,
// anything else mounted under /media, /run/media or /mnt removable.
uint32_t DriveTypeOfMount(const TMountEntry& mount);

// The drives, read afresh from the mount table: C: is "/" (fixed), then D:, E: ... for the
// mounts of interest in mount-table order (one letter per mount point, at most up to Z:).
std::vector<TDriveInfo> ListDrives();

// The drive list as last read (read once on first use); path conversion uses it.
std::vector<TDriveInfo> CachedDrives();

// GetDriveType: the type of the drive whose root is `root` ("C:\" or "C:"; empty or "\" means
// the current drive); DRIVE_NO_ROOT_DIR when it is no drive root or no such drive exists.
uint32_t GetDriveType(std::string_view root);

// Space of the file system that holds `path` (a Windows path), via statvfs.
struct TDiskSpace {
  uint64_t freeBytesAvailable = 0;  // for this user
  uint64_t totalBytes = 0;
  uint64_t totalFreeBytes = 0;
  uint32_t sectorsPerCluster = 0;
  uint32_t bytesPerSector = 0;
  uint32_t freeClusters = 0;   // clamped to 32 bits, as the old call reports them
  uint32_t totalClusters = 0;  // clamped to 32 bits
};
bool ReadDiskSpace(std::string_view path, TDiskSpace& space);

}  // namespace pelora
