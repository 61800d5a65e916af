// The wildcard walk of FindFiles::Search: a search path reduced to folder-level patterns.
#include <span>
#include <vector>

#include "platform/fs/find_file.h"
#include "platform/fs/folder_scan.h"
#include "platform/fs/paths.h"
#include "platform/fs/wildcard.h"
#include "search/find_files.h"
#include "search/path_ops.h"
#include "search/search_path.h"

namespace pelora {
namespace {

enum class Walk { kStop, kGoOn };

std::string JoinWindows(const std::string& prefix, const std::string& name) {
  return prefix.empty() ? name : prefix + "\\" + name;
}

// An empty POSIX folder stands for one that cannot be reached; it is read as empty.
std::string JoinPosix(const std::string& folder, const std::string& name) {
  if (folder.empty()) return {};
  return folder.back() == '/' ? folder + name : folder + "/" + name;
}

bool BeginsWithDot(const std::string& name) {
  return !name.empty() && name[0] == '.';
}

// The pattern split as far as the text changes: "c:\win*\*.bmp" gives "c:" and
// {"win*", "*.bmp"}. A root-relative pattern ("\dir\*") is taken on the current drive.
void SplitPattern(const std::string& pattern, std::string& prefix,
                  std::vector<std::string>& components) {
  std::string text = pattern;
  for (std::string parent = ExtractFileDir(text); parent != text; parent = ExtractFileDir(text)) {
    components.insert(components.begin(), ExtractFileName(text));
    text = parent;
  }
  text = StripTrailingBackslashes(text);
  if (text.empty() && pattern.starts_with('\\')) text = CurrentDrive();
  if (text.empty() || ExtractFileDrive(text) == text) {
    prefix = text;
  } else {
    components.insert(components.begin(), text);
  }
}

class Walker {
 public:
  Walker(uint32_t mask, bool subfolders, const SearchHandler& handler)
      : mask_(FindFiles::NormalizeMask(mask)), subfolders_(subfolders), handler_(handler) {}

  // `posix` is the POSIX folder of the Windows `prefix`, or empty when it has none.
  Walk Components(const std::string& prefix, const std::string& posix,
                  std::span<const std::string> components) {
    const std::string& component = components.front();
    if (components.size() > 1) {
      for (const std::string& name : FoldersMatching(posix, component)) {
        if (Components(JoinWindows(prefix, name), JoinPosix(posix, name), components.subspan(1)) ==
            Walk::kStop) {
          return Walk::kStop;
        }
      }
      return Walk::kGoOn;
    }
    return LastComponent(prefix, posix, components);
  }

 private:
  // Folders of `posix` that `component` selects, in enumeration order, those beginning
  // with "." left out. A wildcard never leads through a symbolic link; a component the user
  // spelt out may, since a finite list of names cannot loop.
  static std::vector<std::string> FoldersMatching(const std::string& posix,
                                                  const std::string& component) {
    std::vector<std::string> names;
    TFolderScan scan;
    if (posix.empty() || !scan.Open(posix)) return names;
    const bool spelt_out = !HasWildcards(component);
    for (const size_t i : scan.Select(component)) {
      if (BeginsWithDot(scan.Name(i))) continue;
      const bool folder =
          spelt_out ? scan.KindOf(i) == FILE_ATTRIBUTE_DIRECTORY : scan.IsRealFolder(i);
      if (folder) names.push_back(scan.Name(i));
    }
    SortInEnumerationOrder(names);
    return names;
  }

  // What one reading of the folder tells about the last component.
  struct LastScan {
    bool any_match = false;     // an entry the component selects matches the mask
    bool names_folder = false;  // the component spells out an existing folder
    std::vector<std::string> subfolders;
  };

  LastScan ScanLast(const std::string& posix, const std::string& component) const {
    LastScan out;
    TFolderScan scan;
    if (posix.empty() || !scan.Open(posix)) return out;
    const bool spelt_out = !HasWildcards(component);
    for (const size_t i : scan.Select(component)) {
      const uint32_t kind = scan.KindOf(i);
      if (spelt_out && kind == FILE_ATTRIBUTE_DIRECTORY) out.names_folder = true;
      if (!out.any_match) out.any_match = Matches(scan, i, kind);
    }
    if (subfolders_ && !out.names_folder) {
      for (size_t i = 0; i < scan.Size(); ++i) {
        if (!BeginsWithDot(scan.Name(i)) && scan.IsRealFolder(i)) {
          out.subfolders.push_back(scan.Name(i));
        }
      }
      SortInEnumerationOrder(out.subfolders);
    }
    return out;
  }

  // Whether entry i matches the mask; its attributes are read only when the mask asks.
  bool Matches(const TFolderScan& scan, size_t i, uint32_t kind) const {
    if (kind == 0) return false;
    if ((mask_ & kAttributeBits) == 0) return FindFiles::MatchesMask(kind, mask_);
    TFileInfo info;
    if (!scan.Examine(i, info)) return false;
    const uint32_t attributes =
        (info.attributes & kKindBits) == 0 ? info.attributes | kKindFile : info.attributes;
    return FindFiles::MatchesMask(attributes, mask_);
  }

  Walk LastComponent(const std::string& prefix, const std::string& posix,
                     std::span<const std::string> components) {
    const std::string& name = components.front();
    const std::string pattern = JoinWindows(prefix, name);
    // The folder is read once, before the handler runs, and closed while it runs.
    const LastScan scan = ScanLast(posix, name);
    if (!handler_(pattern, scan.any_match ? mask_ : 0)) return Walk::kStop;
    for (const std::string& folder : scan.subfolders) {
      if (Components(JoinWindows(prefix, folder), JoinPosix(posix, folder), components) ==
          Walk::kStop) {
        return Walk::kStop;
      }
    }
    return Walk::kGoOn;
  }

  uint32_t mask_;
  bool subfolders_;
  const SearchHandler& handler_;
};

}  // namespace

bool FindFiles::Search(std::string_view typed, uint32_t mask, bool subfolders,
                       const SearchHandler& handler) {
  if (typed.empty()) return false;
  const std::string pattern = NormalizeSearchPath(typed);
  if (pattern.empty() || pattern.starts_with("\\\\")) return true;
  if (!subfolders) {
    FindFiles direct;
    const bool found = direct.Open(pattern, mask);
    direct.Close();
    if (found) {
      handler(pattern, direct.Mask());
      return true;
    }
  }
  std::string prefix;
  std::vector<std::string> components;
  SplitPattern(pattern, prefix, components);
  if (components.empty()) return true;
  const std::string posix = prefix.empty() ? std::string() : ToPosixPath(prefix + "\\");
  Walker walker(mask, subfolders, handler);
  return walker.Components(prefix, posix, components) == Walk::kGoOn;
}

}  // namespace pelora
