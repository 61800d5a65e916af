/*
 * Turns text typed as a search path into an absolute Windows-style path. Blanks around it are
 * trimmed, relative text is joined to the current directory, and leading dot steps are applied to
 * its folder.
 */
#include "search/search_path.h"

#include <cctype>

#include "platform/fs/path_ops.h"
#include "platform/fs/paths.h"

namespace pelora {
namespace {

// Every byte up to the space, and DEL, counts as blank.
bool IsBlankOrControl(char c) {
  return static_cast<unsigned char>(c) <= ' ' || c == 0x7F;
}

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && IsBlankOrControl(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlankOrControl(text.back())) text.remove_suffix(1);
  return text;
}

// Absolute means a leading backslash, or a letter followed by ":".
bool IsAbsolute(std::string_view text) {
  return text.starts_with('\\') ||
         (text.size() >= 2 && std::isalpha(static_cast<unsigned char>(text[0])) && text[1] == ':');
}

}  // namespace

std::string NormalizeSearchPath(std::string_view typed) {
  const std::string_view text = Trimmed(typed);
  if (text.empty()) return {};
  std::string folder;
  std::string_view rest;
  if (IsAbsolute(text)) {
    folder = ExtractFileDir(text);
    // A bare root such as "C:\" has no directory part, so the current directory's drive is used.
    if (folder.empty()) folder = ExtractFileDrive(GetCurrentDir());
    rest = text.substr(ExtractFilePath(text).size());
  } else {
    folder = GetCurrentDir();
    rest = text;
  }
  // The leading steps are taken off a view, so that a long run of them costs its length.
  while (!rest.empty() && rest[0] == '.') {
    if (rest.starts_with("..\\")) {
      rest.remove_prefix(3);
      folder = ExtractFileDir(folder);
    } else if (rest == "..") {
      rest = {};
      folder = ExtractFileDir(folder);
    } else if (rest.starts_with(".\\")) {
      rest.remove_prefix(2);
    } else {
      // Any other leading dot is dropped one at a time, so "..cfg" becomes "cfg".
      rest.remove_prefix(1);
    }
  }
  // A folder emptied by ".." steps gives an empty result.
  if (folder.empty()) return {};
  folder = StripTrailingBackslashes(folder);
  return rest.empty() ? folder : folder + "\\" + std::string(rest);
}

}  // namespace pelora
