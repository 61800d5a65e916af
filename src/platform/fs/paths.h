#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace pelora {

// The program thinks in Windows paths ("C:\Data\a.txt"); these functions carry them to the
// POSIX file system and back. Drive letters come from the drive list (drives.h): C: is "/".

// Windows path to POSIX path. "/" counts as a separator like "\". A relative path is taken
// against the current directory; "\dir" against the current drive's root; "C:dir" against the
// root of C:. "." and ".." are resolved by text and never climb above the drive's root.
// Empty for an empty text, a text holding a NUL, an unknown drive or a "\\server\share" path.
std::string ToPosixPath(std::string_view windows_path);

// POSIX path to Windows path, through the drive with the longest mount point that holds it
// ("/" gives "C:\", "/home/a" gives "C:\home\a"). A relative path is taken against the
// process's current directory. Empty when a component holds "\", which no Windows name can.
std::string ToWindowsPath(std::string_view posix_path);

// An existing POSIX path as it is spelt on disk: the path itself when it exists, else each
// component looked up with letter case ignored (ASCII). Nothing when some component is
// missing or a folder cannot be read.
std::optional<std::string> ResolveExistingPath(std::string_view posix_path);

// Windows path to an existing POSIX path (ToPosixPath, then ResolveExistingPath).
std::optional<std::string> ResolveWindowsPath(std::string_view windows_path);

// The process's current directory as a Windows path ("C:\home\user"); empty if it cannot be
// expressed.
std::string GetCurrentDir();
// Changes the process's current directory; false when the folder does not exist or cannot be
// entered.
bool SetCurrentDir(std::string_view windows_path);
// The drive part of the current directory ("C:").
std::string CurrentDrive();

// The temporary folder (TMPDIR when it names a folder, else /tmp) as a Windows path ending in
// "\", as GetTempPath gives it.
std::string GetTempFolder();

// Whether a Windows path names an existing folder (letter case ignored).
bool DirectoryExists(std::string_view windows_path);
// Whether a Windows path names an existing entry of any kind (letter case ignored).
bool PathExists(std::string_view windows_path);

}  // namespace pelora
