/*
 * Translates between the program's Windows paths and POSIX paths through the cached drive list.
 * ToPosixPath maps a drive letter to its mount point and normalizes the rest by text.
 * ToWindowsPath picks the drive with the deepest mount point that holds a path.
 * ResolveExistingPath then recovers the on-disk spelling one component at a time, with letter case
 * ignored. The current-directory, temp-folder and existence helpers are built from these, and
 * relative inputs depend on the process's current directory.
 */
#include "platform/fs/paths.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <vector>

#include "platform/fs/drives.h"
#include "platform/fs/wildcard.h"

namespace pelora {
namespace {

std::vector<std::string> SplitComponents(std::string_view text, std::string_view separators) {
  std::vector<std::string> parts;
  size_t start = 0;
  // Empty components are dropped, so runs of separators count as one: "a\\b\" gives {"a", "b"}.
  // When no separator remains, end is the text's size and start moves past it, ending the loop.
  while (start <= text.size()) {
    const size_t end = std::min(text.find_first_of(separators, start), text.size());
    if (end > start) parts.emplace_back(text.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

// Drops "." and resolves ".." by text, never above the first component.
std::vector<std::string> Normalized(const std::vector<std::string>& parts) {
  std::vector<std::string> out;
  for (const std::string& part : parts) {
    if (part == ".") continue;
    if (part == "..") {
      // A ".." with nothing left to remove is dropped: {"..", "a"} gives {"a"}.
      if (!out.empty()) out.pop_back();
      continue;
    }
    out.push_back(part);
  }
  return out;
}

std::string JoinPosix(std::string_view root, const std::vector<std::string>& parts) {
  std::string out(root);
  for (const std::string& part : parts) {
    if (out.empty() || out.back() != '/') out += '/';
    out += part;
  }
  // Joining nothing onto an empty root still gives "/"; "/mnt/d" joined with {"a"} gives
  // "/mnt/d/a".
  return out.empty() ? "/" : out;
}

std::string ProcessDirectory() {
  std::vector<char> buffer(4096);
  // getcwd fails with ERANGE when the buffer is too short, so the buffer doubles from 4096 bytes
  // until it fits. It gives up past 1 MiB or on any other error.
  while (getcwd(buffer.data(), buffer.size()) == nullptr) {
    if (errno != ERANGE || buffer.size() > (1u << 20)) return {};
    buffer.resize(buffer.size() * 2);
  }
  return buffer.data();
}

bool Exists(const std::string& posix_path) {
  struct stat st {};
  // This uses lstat, so a dangling link still counts as existing.
  return lstat(posix_path.c_str(), &st) == 0;
}

// The case-insensitive match of `name` in `folder`, the smallest one when several differ
// only in case, so the choice does not depend on the order of the directory.
std::optional<std::string> FindIgnoringCase(const std::string& folder, const std::string& name) {
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) return std::nullopt;
  std::optional<std::string> found;
  while (const dirent* entry = readdir(dir)) {
    const std::string_view candidate = entry->d_name;
    // Ties among case variants go to the byte-wise smallest, so "Data" wins over "data".
    if (SameNameIgnoringCase(candidate, name) && (!found || candidate < *found)) {
      found = std::string(candidate);
    }
  }
  closedir(dir);
  return found;
}

}  // namespace

std::string ToPosixPath(std::string_view windows_path) {
  if (windows_path.empty() || windows_path.find('\0') != std::string_view::npos) return {};
  std::string text(windows_path);
  std::replace(text.begin(), text.end(), '/', '\\');
  // Network paths map to no drive.
  if (text.starts_with("\\\\")) return {};
  char letter = 0;
  std::string_view rest = text;
  // "C:dir" takes this branch too, so its remainder is placed under C:'s root rather than under a
  // current folder on C:.
  if (text.size() >= 2 && std::isalpha(static_cast<unsigned char>(text[0])) && text[1] == ':') {
    letter = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
    rest.remove_prefix(2);
  } else if (text[0] == '\\') {
    const std::string drive = CurrentDrive();
    if (drive.empty()) return {};
    letter = drive[0];
  } else {
    const std::string current = GetCurrentDir();
    if (current.empty()) return {};
    // A relative path is retried with the current directory in front of it.
    return ToPosixPath(current + "\\" + text);
  }
  for (const TDriveInfo& drive : CachedDrives()) {
    if (drive.letter == letter) {
      return JoinPosix(drive.mountPoint, Normalized(SplitComponents(rest, "\\")));
    }
  }
  return {};
}

std::string ToWindowsPath(std::string_view posix_path) {
  std::string absolute(posix_path);
  // A relative path is made absolute against the process directory before splitting, and ".." is
  // then resolved by text.
  if (absolute.empty() || absolute[0] != '/') absolute = ProcessDirectory() + "/" + absolute;
  const std::vector<std::string> parts = Normalized(SplitComponents(absolute, "/"));
  const TDriveInfo* best = nullptr;
  size_t best_depth = 0;
  const std::vector<TDriveInfo> drives = CachedDrives();
  for (const TDriveInfo& drive : drives) {
    const std::vector<std::string> mount = SplitComponents(drive.mountPoint, "/");
    // A drive is tried only when its mount point is deeper than the best found so far. "/" has no
    // components and so matches every path, but it gives way to a deeper mount such as "/mnt/d"
    // for "/mnt/d/x".
    if (mount.size() > parts.size() || (best != nullptr && mount.size() <= best_depth)) continue;
    if (std::equal(mount.begin(), mount.end(), parts.begin())) {
      best = &drive;
      best_depth = mount.size();
    }
  }
  if (best == nullptr) return {};
  std::string out = best->root;
  for (size_t i = best_depth; i < parts.size(); ++i) {
    if (parts[i].find('\\') != std::string::npos) return {};
    // The root may already end in "\" (as "C:\" does), so a separator is added only when missing.
    if (out.back() != '\\') out += '\\';
    out += parts[i];
  }
  return out;
}

std::optional<std::string> ResolveExistingPath(std::string_view posix_path) {
  std::string path(posix_path);
  if (path.empty()) return std::nullopt;
  if (Exists(path)) return path;
  // A relative path is rebuilt under ".", so when a component needs a case-insensitive lookup the
  // result begins with "./".
  std::string current = path[0] == '/' ? "/" : ".";
  for (const std::string& part : SplitComponents(path, "/")) {
    std::string next = JoinPosix(current, {part});
    // Each component is tried as spelt first, so only a missing one costs a directory scan. No
    // match, or a folder that cannot be read, ends the walk with nothing.
    if (!Exists(next)) {
      const std::optional<std::string> match = FindIgnoringCase(current, part);
      if (!match) return std::nullopt;
      next = JoinPosix(current, {*match});
    }
    current = std::move(next);
  }
  return current;
}

std::optional<std::string> ResolveWindowsPath(std::string_view windows_path) {
  const std::string posix = ToPosixPath(windows_path);
  if (posix.empty()) return std::nullopt;
  return ResolveExistingPath(posix);
}

std::string GetCurrentDir() {
  const std::string cwd = ProcessDirectory();
  return cwd.empty() ? std::string() : ToWindowsPath(cwd);
}

bool SetCurrentDir(std::string_view windows_path) {
  const std::optional<std::string> posix = ResolveWindowsPath(windows_path);
  return posix && chdir(posix->c_str()) == 0;
}

std::string CurrentDrive() {
  const std::string current = GetCurrentDir();
  // When the current directory cannot be expressed as a Windows path, "C:" is assumed.
  return current.size() >= 2 ? current.substr(0, 2) : std::string("C:");
}

std::string GetTempFolder() {
  std::string folder;
  const char* tmpdir = std::getenv("TMPDIR");
  struct stat st {};
  // TMPDIR is used only when it is absolute and names an existing folder. Otherwise, or when it
  // maps to no drive, /tmp is used.
  if (tmpdir != nullptr && tmpdir[0] == '/' && stat(tmpdir, &st) == 0 && S_ISDIR(st.st_mode)) {
    folder = ToWindowsPath(tmpdir);
  }
  if (folder.empty()) folder = ToWindowsPath("/tmp");
  if (folder.back() != '\\') folder += '\\';
  return folder;
}

bool DirectoryExists(std::string_view windows_path) {
  const std::optional<std::string> posix = ResolveWindowsPath(windows_path);
  struct stat st {};
  // stat follows links, so a link to a folder counts as a folder.
  return posix && stat(posix->c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool PathExists(std::string_view windows_path) {
  return ResolveWindowsPath(windows_path).has_value();
}

}  // namespace pelora
