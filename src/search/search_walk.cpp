// The wildcard walk of FindFiles::Search: a search path reduced to folder-level patterns.
#include <fcntl.h>

#include <span>
#include <vector>

#include "platform/fs/find_file.h"
#include "platform/fs/folder_scan.h"
#include "platform/fs/path_ops.h"
#include "platform/fs/paths.h"
#include "platform/fs/wildcard.h"
#include "search/find_files.h"
#include "search/search_path.h"

namespace pelora {
namespace {

enum class Walk { kStop, kGoOn };

std::string JoinWindows(const std::string& prefix, const std::string& name) {
  return prefix.empty() ? name : prefix + "\\" + name;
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

// The walk keeps the path of the folder it stands in, as a Windows path and as a POSIX path,
// in one buffer each that grows and shrinks with the descent, and opens a sub-folder from its
// parent's open descriptor while no more than kMaxOpenLevels are open: memory and time per
// folder then do not grow with the depth of the tree.
class Walker {
 public:
  Walker(uint32_t mask, bool subfolders, const SearchHandler& handler, std::string prefix,
         std::string posix)
      : mask_(FindFiles::NormalizeMask(mask)),
        subfolders_(subfolders),
        handler_(handler),
        win_(std::move(prefix)),
        posix_(std::move(posix)) {}

  // Walks `components` from the folder at win_ / posix_, which is reached as `name` from
  // the open folder `at_fd` (or as posix_ itself with AT_FDCWD).
  Walk Components(int at_fd, const std::string& name, std::span<const std::string> components) {
    TFolderScan scan;
    const bool readable = !posix_.empty() && scan.Open(at_fd == AT_FDCWD ? posix_ : name, at_fd);
    if (components.size() > 1) {
      std::vector<std::string> folders;
      if (readable) folders = FoldersMatching(scan, components.front());
      return Descend(scan, folders, components.subspan(1));
    }
    LastScan last;
    if (readable) last = ScanLast(scan, components.front());
    {
      const std::string pattern = JoinWindows(win_, components.front());
      if (!handler_(pattern, last.any_match ? mask_ : 0)) return Walk::kStop;
    }
    return Descend(scan, last.subfolders, components);
  }

 private:
  static constexpr size_t kMaxOpenLevels = 256;  // a quarter of the usual descriptor limit

  // What one reading of a folder tells about the last component.
  struct LastScan {
    bool any_match = false;     // an entry the component selects matches the mask
    bool names_folder = false;  // the component spells out an existing folder
    std::vector<std::string> subfolders;
  };

  // Walks `components` in each of `folders` (names in the folder `scan` has open).
  Walk Descend(TFolderScan& scan, const std::vector<std::string>& folders,
               std::span<const std::string> components) {
    if (folders.empty()) return Walk::kGoOn;
    const bool keep_open = scan.Fd() >= 0 && open_levels_ < kMaxOpenLevels;
    if (!keep_open) scan.Close();
    scan.DropNames();
    open_levels_ += keep_open ? 1 : 0;
    Walk result = Walk::kGoOn;
    const size_t win_size = win_.size();
    const size_t posix_size = posix_.size();
    for (const std::string& folder : folders) {
      win_ = JoinWindows(win_, folder);
      if (posix_.back() != '/') posix_ += '/';
      posix_ += folder;
      result = Components(keep_open ? scan.Fd() : AT_FDCWD, folder, components);
      win_.resize(win_size);
      posix_.resize(posix_size);
      if (result == Walk::kStop) break;
    }
    open_levels_ -= keep_open ? 1 : 0;
    return result;
  }

  // Folders that `component` selects, in enumeration order, those beginning with "." left
  // out. A wildcard never leads through a symbolic link; a component the user spelt out
  // may, since a finite list of names cannot loop.
  std::vector<std::string> FoldersMatching(const TFolderScan& scan,
                                           const std::string& component) const {
    std::vector<std::string> names;
    const bool spelt_out = !HasWildcards(component);
    for (const size_t i : scan.Select(component, posix_)) {
      if (BeginsWithDot(scan.Name(i))) continue;
      const bool folder =
          spelt_out ? scan.KindOf(i) == FILE_ATTRIBUTE_DIRECTORY : scan.IsRealFolder(i);
      if (folder) names.push_back(scan.Name(i));
    }
    SortInEnumerationOrder(names);
    return names;
  }

  LastScan ScanLast(const TFolderScan& scan, const std::string& component) const {
    LastScan out;
    const bool spelt_out = !HasWildcards(component);
    for (const size_t i : scan.Select(component, posix_)) {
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

  uint32_t mask_;
  bool subfolders_;
  const SearchHandler& handler_;
  std::string win_;
  std::string posix_;  // empty when the folder cannot be reached
  size_t open_levels_ = 0;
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
  Walker walker(mask, subfolders, handler, prefix, posix);
  return walker.Components(AT_FDCWD, posix, components) == Walk::kGoOn;
}

}  // namespace pelora
