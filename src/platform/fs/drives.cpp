/*
 * Builds a Windows-style drive-letter view of the mounts in a Linux mount table. Mount-table text
 * comes from /proc/self/mounts or a source set by SetMountTableSource; it is parsed into entries
 * with octal escapes decoded, each entry is classified, and C: is given to "/" while D: to Z: go
 * to the mounts that get a type. One process-wide state, guarded by a mutex, holds the source and
 * the cached drive list: ListDrives always rereads and replaces the cache, CachedDrives reads only
 * while no cache exists, and setting a source drops the cache. GetDriveType looks letters up in
 * the cached list, and ReadDiskSpace maps statvfs figures onto Windows-style sector and cluster
 * counts.
 */
#include "platform/fs/drives.h"

#include <sys/statvfs.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>
#include <limits>
#include <mutex>
#include <optional>
#include <sstream>

#include "platform/fs/paths.h"

namespace pelora {
namespace {

// The cache stays empty until the first read and again after each source change; the mutex covers
// both fields.
struct TDriveState {
  std::mutex mutex;
  TMountTableSource source;
  std::optional<std::vector<TDriveInfo>> cache;
};

// A function-local static, so it is built on first use.
TDriveState& State() {
  static TDriveState state;
  return state;
}

// If the file cannot be opened, the iterators meet at once and the text is empty, so only C: is
// listed.
std::string ReadProcMounts() {
  std::ifstream in("/proc/self/mounts");
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The mount table writes blanks, tabs, line feeds and backslashes as "\ooo".
std::string DecodeMountField(std::string_view field) {
  std::string out;
  for (size_t i = 0; i < field.size(); ++i) {
    // The bound requires all three digits to exist, e.g. "\040" at i = 0 in a field of size 4 (3 <
    // 4).
    if (field[i] == '\\' && i + 3 < field.size()) {
      const std::string_view digits = field.substr(i + 1, 3);
      if (std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '7'; })) {
        // "040" gives 0 << 6 | 4 << 3 | 0 = 32, a blank; a backslash without three octal digits is
        // kept as it is.
        out += static_cast<char>(((digits[0] - '0') << 6) | ((digits[1] - '0') << 3) |
                                 (digits[2] - '0'));
        // Together with the loop's ++i, this moves past the backslash and its three digits.
        i += 3;
        continue;
      }
    }
    out += field[i];
  }
  return out;
}

// "/mnt" matches "/mnt" and "/mnt/usb" but not "/mntx".
bool StartsWithFolder(std::string_view path, std::string_view folder) {
  return path.starts_with(folder) && (path.size() == folder.size() || path[folder.size()] == '/');
}

bool IsOneOf(std::string_view value, std::initializer_list<std::string_view> set) {
  return std::find(set.begin(), set.end(), value) != set.end();
}

std::vector<TDriveInfo> DrivesFromMounts(const std::vector<TMountEntry>& mounts) {
  std::vector<TDriveInfo> drives;
  drives.push_back({'C', "C:\\", DRIVE_FIXED, "/"});
  char next = 'D';
  for (const TMountEntry& mount : mounts) {
    // Letters D: to Z: give at most 23 drives besides C:; further mounts are dropped.
    if (next > 'Z') break;
    const uint32_t type = DriveTypeOfMount(mount);
    // Mounts of no interest, "/" among them, use up no letter.
    if (type == DRIVE_UNKNOWN) continue;
    // A mount point listed twice keeps the letter of its first line.
    const bool known = std::any_of(drives.begin(), drives.end(), [&](const TDriveInfo& d) {
      return d.mountPoint == mount.mountPoint;
    });
    if (known) continue;
    drives.push_back({next, std::string(1, next) + ":\\", type, mount.mountPoint});
    ++next;
  }
  return drives;
}

// The caller must hold state.mutex; the cache is refreshed and a copy returned.
std::vector<TDriveInfo> ReadDrivesLocked(TDriveState& state) {
  const std::string text = state.source ? state.source() : ReadProcMounts();
  state.cache = DrivesFromMounts(ParseMountTable(text));
  return *state.cache;
}

}  // namespace

// Fields are split on whitespace before decoding, so an escaped blank stays inside its field;
// lines with fewer than three fields are skipped, and the later fields are ignored.
std::vector<TMountEntry> ParseMountTable(std::string_view text) {
  std::vector<TMountEntry> mounts;
  std::istringstream lines{std::string(text)};
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    std::string device, mount_point, fs_type;
    if (!(fields >> device >> mount_point >> fs_type)) continue;
    mounts.push_back({DecodeMountField(device), DecodeMountField(mount_point), fs_type});
  }
  return mounts;
}

// An empty function brings back the /proc reader, as the test of state.source below shows.
void SetMountTableSource(TMountTableSource source) {
  TDriveState& state = State();
  std::lock_guard lock(state.mutex);
  state.source = std::move(source);
  state.cache.reset();
}

uint32_t DriveTypeOfMount(const TMountEntry& mount) {
  const std::string_view fs = mount.fsType;
  const std::string_view at = mount.mountPoint;
  // "/" already belongs to C:, and empty or relative points get no letter.
  if (at.empty() || at[0] != '/' || at == "/") return DRIVE_UNKNOWN;
  // Remote types are checked first, so an nfs share under /mnt is remote, not removable.
  if (IsOneOf(fs, {"nfs", "nfs4", "cifs", "smb3", "smbfs", "sshfs", "fuse.sshfs", "9p",
                   "fuse.rclone", "davfs", "fuse.davfs2", "afs", "ceph", "glusterfs"})) {
    return DRIVE_REMOTE;
  }
  if (IsOneOf(fs, {"iso9660", "udf"})) return DRIVE_CDROM;
  if (fs == "tmpfs" || fs == "ramfs") {
    // tmpfs anywhere else, e.g. /run, gets no letter.
    return (at == "/tmp" || at == "/dev/shm") ? DRIVE_RAMDISK : DRIVE_UNKNOWN;
  }
  if (IsOneOf(fs, {"proc",     "sysfs",       "cgroup",   "cgroup2",    "devpts",
                   "devtmpfs", "securityfs",  "pstore",   "bpf",        "debugfs",
                   "tracefs",  "configfs",    "fusectl",  "mqueue",     "hugetlbfs",
                   "autofs",   "binfmt_misc", "efivarfs", "rpc_pipefs", "nsfs"})) {
    return DRIVE_UNKNOWN;
  }
  if (StartsWithFolder(at, "/media") || StartsWithFolder(at, "/run/media") ||
      StartsWithFolder(at, "/mnt")) {
    // Only folders below these get a letter: /media/usb is removable, /media itself is not.
    return at == "/media" || at == "/run/media" || at == "/mnt" ? DRIVE_UNKNOWN : DRIVE_REMOVABLE;
  }
  return DRIVE_UNKNOWN;
}

std::vector<TDriveInfo> ListDrives() {
  TDriveState& state = State();
  std::lock_guard lock(state.mutex);
  return ReadDrivesLocked(state);
}

std::vector<TDriveInfo> CachedDrives() {
  TDriveState& state = State();
  std::lock_guard lock(state.mutex);
  if (state.cache) return *state.cache;
  return ReadDrivesLocked(state);
}

uint32_t GetDriveType(std::string_view root) {
  // Only "X:" and "X:\" forms are accepted: "d:" becomes "D:\", while "D:\x" yields
  // DRIVE_NO_ROOT_DIR.
  std::string text(root.empty() || root == "\\" ? CurrentDrive() + "\\" : std::string(root));
  if (text.size() == 2) text += '\\';
  if (text.size() != 3 || text[1] != ':' || text[2] != '\\') return DRIVE_NO_ROOT_DIR;
  const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
  for (const TDriveInfo& drive : CachedDrives()) {
    if (drive.letter == letter) return drive.type;
  }
  return DRIVE_NO_ROOT_DIR;
}

bool ReadDiskSpace(std::string_view path, TDiskSpace& space) {
  // Cleared first, so a failure leaves every field zero.
  space = TDiskSpace{};
  const std::optional<std::string> posix = ResolveWindowsPath(path);
  struct statvfs st {};
  if (!posix || statvfs(posix->c_str(), &st) != 0) return false;
  // The fragment size is the unit of the block counts; a zero falls back to the block size.
  const uint64_t unit = st.f_frsize ? st.f_frsize : st.f_bsize;
  space.freeBytesAvailable = static_cast<uint64_t>(st.f_bavail) * unit;
  space.totalBytes = static_cast<uint64_t>(st.f_blocks) * unit;
  space.totalFreeBytes = static_cast<uint64_t>(st.f_bfree) * unit;
  space.bytesPerSector = 512;
  // A unit of 4096 gives 8 sectors of 512; units below 512 give 1.
  space.sectorsPerCluster = static_cast<uint32_t>(std::max<uint64_t>(1, unit / 512));
  const uint64_t cluster = uint64_t{space.sectorsPerCluster} * space.bytesPerSector;
  const auto clamp32 = [](uint64_t v) {
    return static_cast<uint32_t>(std::min<uint64_t>(v, std::numeric_limits<uint32_t>::max()));
  };
  // 20 TiB of 4096-byte clusters is 5,368,709,120, which is clamped to 4,294,967,295.
  space.freeClusters = clamp32(space.totalFreeBytes / cluster);
  space.totalClusters = clamp32(space.totalBytes / cluster);
  return true;
}

}  // namespace pelora
