/*
 * Runs a search or a folder listing and gathers what it finds into Results. RunSearch and
 * ListFolder each hand RunWith a walk. RunWith empties the results and gives that walk a
 * SearchCollector, whose SearchFolderHandler enumerates each folder-level pattern, filters its
 * entries and adds folder rows or names. The collector's stopped_ flag, set by a refused question
 * or a stop request, ends both the enumeration and the walk.
 */
#include "search/search_run.h"

#include <algorithm>
#include <exception>
#include <set>

#include "platform/fs/path_ops.h"
#include "platform/fs/paths.h"
#include "platform/fs/wildcard.h"
#include "search/find_files.h"

namespace pelora {
namespace {

constexpr const char* kConfirmButtons = "\n [ OK ]=検索継続\n[キャンセル]=停止";

bool BeginsWithDot(const std::string& name) {
  return !name.empty() && name[0] == '.';
}

}  // namespace

std::string FolderConfirmText(const std::string& full_path) {
  return full_path + kConfirmButtons;
}

std::string NamesConfirmText(const std::string& folder, const std::string& first, size_t count) {
  // Called with names.size() of a non-empty set: three names beginning with "a.txt" give "a.txt ,
  // 他2個".
  return folder + "\n  " + first + " , 他" + std::to_string(count - 1) + "個" + kConfirmButtons;
}

bool SearchCollector::Ask(const std::string& text) {
  // A refusal sets stopped_, which the enumeration loop, the handler's return and RunWith all
  // read.
  if (!controls_.confirm || controls_.confirm(text)) return true;
  stopped_ = true;
  return false;
}

bool SearchCollector::SearchFolderHandler(const FolderPattern& p, uint32_t m) {
  if (controls_.progress) controls_.progress(p.Text());
  if (m == 0) {
    // Nothing in p matches the search's kinds and attributes, so nothing in it can pass the
    // filter: this is only the progress point.
    if (!controls_.stepByFolder && controls_.stopRequested && controls_.stopRequested()) {
      stopped_ = true;
      return false;
    }
    return true;
  }
  const std::string& folder = p.folder;
  std::set<std::string> names;
  FindFiles entry;
  entry.OpenIn(p, m);
  for (; entry.Error() == 0 && !stopped_; entry.Next()) {
    const std::string name = entry.Name();
    if (name.empty()) continue;
    const uint32_t kind = entry.Attributes() & kKindBits;
    if (kind == kKindFolder || kind == kKindDrive) {
      // Drives skip the dot test. Without aloneFolders a matching folder falls through and is
      // collected as a name, like a file.
      if ((kind == kKindFolder && BeginsWithDot(name)) || !MatchesFilter(filter_, entry)) continue;
      if (controls_.aloneFolders) results_.AddFolderRow(entry.FullPath());
      // After this break, the check below returns false and drops the names gathered in this
      // folder.
      if (controls_.stepByFolder && !Ask(FolderConfirmText(entry.FullPath()))) break;
      if (controls_.aloneFolders) continue;
    } else if (kind != kKindFile || !MatchesFilter(filter_, entry)) {
      continue;
    }
    names.insert(name);
  }
  entry.Close();
  // A stopped folder keeps only the folder rows already added.
  if (stopped_ || names.empty()) return !stopped_;
  results_.AddNames(folder, names);
  // Ask records a refusal in stopped_, which the return reads.
  if (controls_.stepByFolder) Ask(NamesConfirmText(folder, *names.begin(), names.size()));
  return !stopped_;
}

namespace {

// One search run: `walk` reports folder-level patterns to the collector.
bool RunWith(const SearchFilter& filter, const SearchControls& controls, Results& results,
             const std::function<bool(const SearchHandler&)>& walk) {
  results.Clear();
  SearchCollector collector(filter, controls, results);
  try {
    const bool walked = walk(
        [&](const FolderPattern& p, uint32_t m) { return collector.SearchFolderHandler(p, m); });
    // A stop set by the last handler still makes the run false, even when the walk itself
    // finished.
    return walked && !collector.Stopped();
  } catch (const std::exception&) {
    // An error (such as exhausted memory) ends the search with what it found so far.
    return false;
  }
}

}  // namespace

bool RunSearch(std::string_view pattern, const SearchFilter& filter, const SearchControls& controls,
               Results& results) {
  return RunWith(filter, controls, results, [&](const SearchHandler& handler) {
    return FindFiles::Search(pattern, filter.Kinds | filter.Attributes, filter.Subfolders != 0,
                             handler);
  });
}

bool ListFolder(std::string_view folder, uint32_t kinds, const SearchControls& controls,
                Results& results) {
  if (folder.empty() || !SetCurrentDir(folder)) return false;
  SearchFilter filter;
  filter.Kinds = kinds;
  // The copy leaves the caller's controls untouched; a listing never asks questions.
  SearchControls listing = controls;
  listing.stepByFolder = false;
  // The folder is named by its path, not read as a pattern: a name in it may hold "*" or "?".
  const FolderPattern all{StripTrailingBackslashes(folder) + "\\",
                          ResolveWindowsPath(folder).value_or(""), -1, "*", false};
  RunWith(filter, listing, results, [&](const SearchHandler& handler) {
    FindFiles probe;
    // The folder is reported once, with FindFiles' mask, only when it has a POSIX path and holds a
    // matching entry.
    const bool found = !all.posix.empty() && probe.OpenIn(all, kinds);
    probe.Close();
    if (found) handler(all, probe.Mask());
    return true;
  });
  return true;
}

std::string SearchHistory::Remember(const std::string& text) {
  // If "C:\Data\*" is known, remembering "c:\data\*" moves it to the front and returns
  // "C:\Data\*".
  const auto known = std::find_if(entries_.begin(), entries_.end(), [&](const std::string& e) {
    return SameNameIgnoringCase(e, text);
  });
  if (known == entries_.end()) {
    entries_.insert(entries_.begin(), text);
    if (entries_.size() > kMaxEntries) entries_.pop_back();
  } else {
    // Rotating [begin, known + 1) puts known first and moves the entries before it back by one.
    std::rotate(entries_.begin(), known, known + 1);
  }
  return entries_.front();
}

}  // namespace pelora
