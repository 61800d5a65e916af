#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "search/find_files.h"
#include "search/search_filter.h"
#include "search/search_results.h"

namespace pelora {

// The caption of the per-folder question box.
inline constexpr const char* kStepConfirmCaption = " [検索処理] 中間経過";

// What the search dialog lends a search run. A dialog may run the search on a worker thread:
// the callbacks are then called on that thread and must reach the user-interface thread
// themselves (an atomic flag for the stop request, a blocking call for the question).
struct SearchControls {
  // Found folders become rows of their own (the view's "folder rows" toggle).
  bool aloneFolders = true;
  // Ask after every found folder and every folder with results (the step-by-folder option).
  bool stepByFolder = false;
  // Asked at every progress point (a folder-level pattern without matches) unless
  // stepByFolder is set; true stops the search. May be empty.
  std::function<bool()> stopRequested;
  // Asked with the question box's text when stepByFolder is set; true (OK) goes on, false
  // stops the search. The walk waits for the answer. Empty means OK.
  std::function<bool(const std::string& text)> confirm;
  // Told every folder-level pattern the walk reaches, before it is enumerated. May be empty.
  std::function<void(const std::string& pattern)> progress;
};

// The handler a search gives the walk: enumerates each folder-level pattern, filters the
// entries and collects them into `results`.
class SearchCollector {
 public:
  SearchCollector(const SearchFilter& filter, const SearchControls& controls, Results& results)
      : filter_(filter), controls_(controls), results_(results) {}

  // One folder-level pattern `p` with the walk's mask `m` (0: nothing matches). False stops
  // the search; the names gathered in `p` are then dropped. Found entries are keyed by the
  // pattern's folder and their own names.
  bool SearchFolderHandler(const FolderPattern& p, uint32_t m);
  bool Stopped() const { return stopped_; }

 private:
  bool Ask(const std::string& text);

  const SearchFilter& filter_;
  const SearchControls& controls_;
  Results& results_;
  bool stopped_ = false;
};

// One search of `pattern` (a search path, read as FindFiles::Search reads it) with `filter`:
// `results` is emptied and filled. True when the walk ran to its end, false when it was
// stopped or ended by an error (the results gathered until then stay).
bool RunSearch(std::string_view pattern, const SearchFilter& filter, const SearchControls& controls,
               Results& results);

// Makes `folder` the current directory and lists all of it with `kinds` (0x98 everything,
// 0x18 folders only), without conditions, subfolders or questions. False, with nothing
// changed, when the folder is empty or cannot be made current. Changes the process's
// current directory: no other thread may depend on it meanwhile.
bool ListFolder(std::string_view folder, uint32_t kinds, const SearchControls& controls,
                Results& results);

// The question asked for a found folder: its path and the two button lines.
std::string FolderConfirmText(const std::string& full_path);
// The question asked after a folder with results: the folder, its first name and how many
// more ("C:\Data\\n  a.txt , 他2個\n ...").
std::string NamesConfirmText(const std::string& folder, const std::string& first, size_t count);

// The search texts that found something, newest first, at most 12, for this run only.
class SearchHistory {
 public:
  static constexpr size_t kMaxEntries = 12;
  // Records a text whose search found something and gives the text the path box shows
  // afterwards: a new text goes on top (the oldest falls off past 12); a known one (letter
  // case ignored, as the box finds it) moves to the top in its first spelling.
  std::string Remember(const std::string& text);
  const std::vector<std::string>& Entries() const { return entries_; }

 private:
  std::vector<std::string> entries_;
};

}  // namespace pelora
