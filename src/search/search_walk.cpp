// The wildcard walk of FindFiles::Search: a search path reduced to folder-level patterns.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <deque>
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

bool BeginsWithDot(std::string_view name) {
  return !name.empty() && name[0] == '.';
}

// One component of the pattern as the walk takes it: the leading dots of a component are
// read as those of a typed path's last part ("." stays, ".." climbs to the parent, any other
// leading "." is dropped, "..." climbs), so that "fa\..\fb\*" walks what "fb\*" walks.
struct Step {
  bool climb = false;
  std::string name;  // empty: the folder itself (after the climb, if any)
};

Step ReadStep(std::string_view component) {
  Step step;
  while (BeginsWithDot(component)) {
    if (component == "..") {
      step.climb = true;
      component = {};
    } else {
      component.remove_prefix(1);
    }
  }
  step.name = std::string(component);
  return step;
}

// Calls `take` with each component of `path` after its drive, in one pass; empty components
// ("a\\b") are passed over, as the platform's paths pass them.
template <typename Take>
void ForEachComponent(std::string_view path, Take take) {
  std::string_view rest = path.substr(ExtractFileDrive(path).size());
  while (!rest.empty()) {
    const size_t cut = std::min(rest.find('\\'), rest.size());
    if (cut > 0) take(rest.substr(0, cut));
    rest.remove_prefix(std::min(cut + 1, rest.size()));
  }
}

// The pattern split at its backslashes: "c:\win*\*.bmp" gives the drive "c:" and the steps
// "win*", "*.bmp". A root-relative pattern ("\dir\*") is taken on the current drive.
std::string SplitPattern(std::string_view pattern, std::vector<Step>& steps) {
  std::string drive = ExtractFileDrive(pattern);
  if (drive.empty() && pattern.starts_with('\\')) drive = CurrentDrive();
  ForEachComponent(pattern, [&](std::string_view c) { steps.push_back(ReadStep(c)); });
  return drive;
}

// A folder part without wildcards with its "." and ".." components applied by text, as the
// platform's paths apply them: "C:\Data\fa\..\fb\" gives "C:\Data\fb\". Names beginning
// with "." stay, so that a folder such as ".config" can be listed by its path.
std::string WithDotsApplied(std::string_view folder) {
  std::vector<std::string_view> parts;
  ForEachComponent(folder, [&](std::string_view c) {
    if (c == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (c != ".") {
      parts.push_back(c);
    }
  });
  const std::string drive = ExtractFileDrive(folder);
  std::string out = drive;
  if (folder.substr(drive.size()).starts_with('\\')) out += '\\';
  for (const std::string_view part : parts) {
    out += part;
    out += '\\';
  }
  return out;
}

// The walk keeps the path of the folder it stands in, as a Windows path and as a POSIX path,
// in one buffer each that grows and shrinks with the descent, and keeps its own stack of
// folders instead of recursing, so that no depth of tree exhausts the thread's stack. A
// sub-folder is opened from its parent's open descriptor (the kernel then looks up one name,
// not a whole path); at most kMaxOpen descriptors stay open, and one let go is opened again
// as ".." of its sub-folder when the walk comes back to it. Memory and time per folder then
// do not grow with the depth of the tree.
class Walker {
 public:
  Walker(uint32_t mask, bool subfolders, const SearchHandler& handler, std::vector<Step> steps,
         std::string drive)
      : mask_(FindFiles::NormalizeMask(mask)),
        subfolders_(subfolders),
        handler_(handler),
        steps_(std::move(steps)),
        win_(std::move(drive)),
        posix_(ToPosixPath(win_ + "\\")) {}

  Walk Run() {
    if (posix_.empty()) return Walk::kGoOn;
    if (Visit(AT_FDCWD, posix_, 0, false) == Walk::kStop) return Walk::kStop;
    while (!levels_.empty()) {
      Level& level = levels_.back();
      if (level.next == level.folders.size()) {
        Leave();
        continue;
      }
      const std::string& folder = level.folders[level.next++];
      win_.resize(level.win_size);
      posix_.resize(level.posix_size);
      win_ += '\\';
      win_ += folder;
      if (posix_.back() != '/') posix_ += '/';
      posix_ += folder;
      if (level.fd < 0) {
        // The way back through ".." failed (the folder was moved meanwhile): by its path.
        level.fd = open(posix_.substr(0, level.posix_size).c_str(), kOpenFlags);
        if (level.fd >= 0) ++open_;
      }
      if (Visit(level.fd, folder, level.step, !level.links) == Walk::kStop) return Walk::kStop;
    }
    return Walk::kGoOn;
  }

 private:
  static constexpr int kOpenFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
  static constexpr size_t kMaxOpen = 128;  // an eighth of the usual descriptor limit

  // A folder whose sub-folders are being walked, or a climb to undo.
  struct Level {
    std::vector<std::string> folders;  // sub-folders still to walk, in enumeration order
    size_t next = 0;
    size_t step = 0;      // the step each sub-folder is walked with
    bool links = false;   // a sub-folder may be a symbolic link (a step the user spelt out)
    bool real = false;    // a real sub-folder of the level below: ".." leads back there
    int fd = -1;          // the folder, open; -1 when let go
    size_t win_size = 0;  // the buffers' lengths at this folder
    size_t posix_size = 0;
    std::string climbed_win;  // what a climb took off the buffers, put back at the end
    std::string climbed_posix;
  };

  // What one reading of a folder tells about the last step.
  struct LastScan {
    bool any_match = false;     // an entry the step selects matches the mask
    bool names_folder = false;  // the step spells out an existing folder
    std::vector<std::string> subfolders;
  };

  // Walks steps[k..] from the folder at win_ / posix_, reached as `name` from the open
  // folder `at_fd` (or as posix_ itself with AT_FDCWD); `real` when it is a real folder of
  // the level on top of the stack.
  Walk Visit(int at_fd, const std::string& name, size_t k, bool real) {
    while (steps_[k].name.empty()) {
      if (steps_[k].climb) {
        Climb();
        at_fd = AT_FDCWD;
      }
      if (k + 1 == steps_.size()) return ReportFolderItself();
      ++k;
    }
    TFolderScan scan;
    const bool readable = scan.Open(at_fd == AT_FDCWD ? posix_ : name, at_fd);
    Level level;
    level.real = real && at_fd != AT_FDCWD;
    if (k + 1 < steps_.size()) {
      if (readable) level.folders = FoldersMatching(scan, steps_[k].name);
      level.step = k + 1;
      level.links = !HasWildcards(steps_[k].name);
    } else {
      LastScan last;
      if (readable) last = ScanLast(scan, steps_[k].name);
      const FolderPattern pattern{win_ + "\\", posix_, scan.Fd(), steps_[k].name, false};
      if (!handler_(pattern, last.any_match ? mask_ : 0)) return Walk::kStop;
      level.folders = std::move(last.subfolders);
      level.step = k;
    }
    if (level.folders.empty()) return Walk::kGoOn;
    level.fd = scan.Release();
    level.win_size = win_.size();
    level.posix_size = posix_.size();
    levels_.push_back(std::move(level));
    LetGoIfTooMany();
    return Walk::kGoOn;
  }

  // Takes the buffers up to the parent folder (a root stays where it is); the level pushed
  // puts them back when the walk below it is done.
  void Climb() {
    Level level;
    level.win_size = win_.size();
    level.posix_size = posix_.size();
    const size_t win_cut = win_.rfind('\\');
    if (win_cut != std::string::npos) {
      const size_t posix_cut = posix_.rfind('/');
      const size_t posix_keep = posix_cut == 0 ? 1 : posix_cut;
      level.climbed_win = win_.substr(win_cut);
      level.climbed_posix = posix_.substr(posix_keep);
      win_.resize(win_cut);
      posix_.resize(posix_keep);
      level.win_size = win_.size();
      level.posix_size = posix_.size();
    }
    levels_.push_back(std::move(level));
  }

  // A pattern whose last step is "." or "..": the folder reached is the one entry looked
  // for, in its parent (the drive itself at a root).
  Walk ReportFolderItself() {
    const size_t win_cut = win_.rfind('\\');
    if (win_cut == std::string::npos) {
      const FolderPattern drive{"", "", -1, win_, true};
      FindFiles probe;
      const bool found = probe.OpenIn(drive, mask_);
      probe.Close();
      return handler_(drive, found ? mask_ : 0) ? Walk::kGoOn : Walk::kStop;
    }
    const size_t posix_cut = posix_.rfind('/');
    const std::string parent_posix = posix_.substr(0, posix_cut == 0 ? 1 : posix_cut);
    const int fd = open(parent_posix.c_str(), kOpenFlags);
    const FolderPattern itself{win_.substr(0, win_cut + 1), parent_posix, fd,
                               win_.substr(win_cut + 1), true};
    FindFiles probe;
    const bool found = fd >= 0 && probe.OpenIn(itself, mask_);
    probe.Close();
    const bool go_on = handler_(itself, found ? mask_ : 0);
    if (fd >= 0) close(fd);
    return go_on ? Walk::kGoOn : Walk::kStop;
  }

  // Ends the level on top: the buffers return to its folder (and to where a climb took
  // them from), and the folder below gets its descriptor back from this one's "..".
  void Leave() {
    Level& level = levels_.back();
    win_.resize(level.win_size);
    posix_.resize(level.posix_size);
    win_ += level.climbed_win;
    posix_ += level.climbed_posix;
    const int fd = level.fd;
    const bool real = level.real;
    levels_.pop_back();
    if (fd >= 0) {
      --open_;
      if (!levels_.empty() && levels_.back().fd < 0 && real) {
        levels_.back().fd = openat(fd, "..", kOpenFlags);
        if (levels_.back().fd >= 0) ++open_;
      }
      close(fd);
    }
  }

  // Counts the level just pushed and, past kMaxOpen, lets go of the lowest descriptor that
  // the level above it can give back as "..".
  void LetGoIfTooMany() {
    if (levels_.back().fd >= 0) ++open_;
    for (size_t i = 0; open_ > kMaxOpen && i + 1 < levels_.size(); ++i) {
      Level& level = levels_[i];
      if (level.fd >= 0 && levels_[i + 1].real) {
        close(level.fd);
        level.fd = -1;
        --open_;
      }
    }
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
        if (scan.IsWalkedInto(i)) out.subfolders.push_back(scan.Name(i));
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
  std::vector<Step> steps_;
  std::string win_;
  std::string posix_;  // empty when the drive is unknown
  std::deque<Level> levels_;
  size_t open_ = 0;  // descriptors the levels hold
};

}  // namespace

bool FindFiles::Search(std::string_view typed, uint32_t mask, bool subfolders,
                       const SearchHandler& handler) {
  if (typed.empty()) return false;
  const std::string pattern = NormalizeSearchPath(typed);
  if (pattern.empty() || pattern.starts_with("\\\\")) return true;
  if (!subfolders) {
    const std::string path = StripTrailingBackslashes(pattern);
    const FolderPattern direct{WithDotsApplied(ExtractFilePath(path)), "", -1,
                               ExtractFileName(path), false};
    FindFiles probe;
    const bool found = probe.OpenIn(direct, mask);
    probe.Close();
    if (found) {
      handler(direct, probe.Mask());
      return true;
    }
  }
  std::vector<Step> steps;
  std::string drive = SplitPattern(pattern, steps);
  if (steps.empty() || drive.empty()) return true;
  Walker walker(mask, subfolders, handler, std::move(steps), std::move(drive));
  return walker.Run() == Walk::kGoOn;
}

}  // namespace pelora
