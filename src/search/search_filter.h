#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/fs/file_info.h"

namespace pelora {

class FindFiles;

// Which time a date condition applies to (the date-type label's tag).
inline constexpr uint8_t kDateNone = 0;
inline constexpr uint8_t kDateCreation = 1;
inline constexpr uint8_t kDateLastWrite = 2;
inline constexpr uint8_t kDateLastAccess = 3;

// The conditions of one search. Zero means "no condition" for every limit.
struct SearchFilter {
  uint32_t Kinds = 0x80;     // 0x80 files, 0x10 folders, 0x08 drives
  uint32_t Attributes = 0;   // 0, or any of 0x01, 0x02, 0x04, 0x20 (any one is enough)
  uint8_t DateType = 0;      // kDateNone .. kDateLastAccess
  TFileTime DateFrom = 0;    // entries on or after it
  TFileTime DateBefore = 0;  // entries strictly before it
  int64_t MinSize = 0;       // files of at least this size
  int64_t MaxSize = 0;       // files smaller than this size
  uint8_t Subfolders = 0;

  void Reset() { *this = SearchFilter{}; }
};

// Whether the entry `entry` is positioned on passes the filter: its kind is in Kinds; with
// Attributes, one of its attribute bits is; its time of the chosen type (creation for files
// and folders, last write and last access for files only) lies in [DateFrom, DateBefore);
// a file's size lies in [MinSize, MaxSize). An entry without such a time passes the dates.
bool MatchesFilter(const SearchFilter& filter, const FindFiles& entry);

// The value of a size label: the number before the first of "KB", "MB", "GB" found after the
// first character, times 1024, 1024² or 1024³ ("4MB" gives 4194304). Nothing for a label
// without a unit ("--") or whose number cannot be read or overflows.
std::optional<int64_t> ReadSizeLabel(std::string_view label);

// The date of a label that reads as three numbers (year, month, day: "2005年05月15日" or
// "2005-05-15") as the file time of that day's 00:00 UTC. A day the month does not have is
// lowered while it is above 27 ("2005年02月31日" gives 2005-02-28). Nothing when the label does
// not read as three numbers or names no date.
std::optional<TFileTime> ReadDateLabel(std::string_view label);

// The states of the dialog's condition controls, from which a search's filter is made.
struct SearchConditions {
  bool files = true;
  bool folders = true;
  bool subfolders = true;
  bool readOnly = false;
  bool hidden = false;
  bool system = false;
  bool archive = false;
  std::string minSizeLabel = "--";
  std::string maxSizeLabel = "--";
  bool useDateFrom = false;
  std::string dateFromLabel;
  bool useDateBefore = false;
  std::string dateBeforeLabel;
  uint8_t dateTypeTag = kDateLastWrite;
};

// The filter a search runs with. Neither files nor folders counts as files (the dialog
// checks its files button then); folders bring drives along. Labels that cannot be read set
// no limit. `subfolders` is the flag after the typed text's "<" / ">" rule.
SearchFilter MakeSearchFilter(const SearchConditions& conditions, bool subfolders);

}  // namespace pelora
