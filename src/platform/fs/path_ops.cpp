/*
 * Splits and rewrites Windows path text without touching the file system: NameStart finds where
 * the last component begins, and the Extract functions and ChangeExtension cut the text around
 * that point.
 */
#include "platform/fs/path_ops.h"

#include <cctype>

namespace pelora {
namespace {

bool HasDrive(std::string_view path) {
  return path.size() >= 2 && std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':';
}

// Position just after the last "\" or the colon of a drive ("C:"), or 0. A colon anywhere
// else belongs to a name: POSIX names may hold one ("Algorithm::Diff.3pm.gz").
size_t NameStart(std::string_view path) {
  // Examples: "C:\a\b.txt" gives 5, "C:b.txt" gives 2, "b.txt" gives 0.
  const size_t cut = path.find_last_of('\\');
  if (cut != std::string_view::npos) return cut + 1;
  return HasDrive(path) ? 2 : 0;
}

}  // namespace

std::string StripTrailingBackslashes(std::string_view path) {
  while (!path.empty() && path.back() == '\\') path.remove_suffix(1);
  return std::string(path);
}

std::string AppendBackslash(std::string_view path) {
  std::string out(path);
  if (!out.empty() && out.back() != '\\') out += '\\';
  return out;
}

std::string ExtractFilePath(std::string_view path) {
  return std::string(path.substr(0, NameStart(path)));
}

std::string ExtractFileDir(std::string_view path) {
  size_t end = NameStart(path);
  const bool drive_root = end == 3 && HasDrive(path);
  // The trailing "\" is dropped unless the folder is a drive root or the "\" is doubled. So
  // "c:\a\b" cuts at 5, then 4, to "c:\a", while "\\x" stays "\\" because path[end - 2] is also
  // "\".
  if (end > 1 && path[end - 1] == '\\' && path[end - 2] != '\\' && !drive_root) --end;
  return std::string(path.substr(0, end));
}

std::string ExtractFileName(std::string_view path) {
  return std::string(path.substr(NameStart(path)));
}

std::string ExtractFileExt(std::string_view path) {
  const std::string_view name = path.substr(NameStart(path));
  const size_t dot = name.find_last_of('.');
  return dot == std::string_view::npos ? std::string() : std::string(name.substr(dot));
}

std::string ExtractFileDrive(std::string_view path) {
  if (HasDrive(path)) return std::string(path.substr(0, 2));
  // Example: in "\\srv\share\a" the server ends at 5 and the share at 11, giving "\\srv\share".
  // With no further "\" the whole text is the drive, and "\\\" with an empty server gives "".
  if (path.starts_with("\\\\")) {
    const size_t server_end = path.find('\\', 2);
    if (server_end == std::string_view::npos || server_end == 2) return {};
    const size_t share_end = path.find('\\', server_end + 1);
    return std::string(path.substr(0, share_end));
  }
  return {};
}

std::string ChangeExtension(std::string_view path, std::string_view extension) {
  std::string ext(extension);
  // A bare "jpg" gains its dot. A text that holds a dot must start with it and hold no other, so
  // ".", "j.pg" and ".a.b" all give "".
  if (ext.find('.') == std::string::npos) {
    ext = "." + ext;
  } else if (ext[0] != '.' || ext.size() == 1 || ext.find('.', 1) != std::string::npos) {
    return {};
  }
  std::string_view base = path;
  base.remove_suffix(ExtractFileExt(path).size());
  // A path whose name is only an extension, such as "C:\pic\.bmp", has no name left once the
  // extension is removed, and gives "".
  if (ExtractFileName(base).empty()) return {};
  return std::string(base) + ext;
}

}  // namespace pelora
