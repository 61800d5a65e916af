#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/geometry/geometry.h"
#include "search/search_filter.h"

namespace pelora {

// What a search found: folder keys in byte order, each with the names found there in byte
// order. A folder in which entries were found is keyed by its path ending in "\"
// ("C:\Data\"); a found folder shown as a row of its own by its full path without it
// ("C:\Data\photos"), with no names. Rows keep no file data: a row is only its path.
class Results {
 public:
  using Names = std::vector<std::string>;

  void Clear() { map_.clear(); }
  bool Empty() const { return map_.empty(); }
  const std::map<std::string, Names>& Map() const { return map_; }

  // Adds a found folder as a row of its own (nothing when it is there already).
  void AddFolderRow(const std::string& full_path) { map_.try_emplace(full_path); }
  // Adds the names found in `folder` (a key ending in "\"); a folder already holding names
  // keeps them.
  void AddNames(const std::string& folder, const std::set<std::string>& names);

  // The number of rows: one per name, and one per key without names.
  size_t RowCount() const;
  // The full path of every row in name order (key + name, or the key alone).
  std::vector<std::string> RowPaths() const;

 private:
  std::map<std::string, Names> map_;
};

// The orders of the results table.
enum class ViewOrder { kName, kAttribute, kExtension, kSize, kDate };

// The row number of an entry that no longer exists, in a display order.
inline constexpr uint32_t kVanishedRow = UINT32_MAX;

// The results as the table shows them: the rows in name order and, in the other orders,
// the display order (displayed row k shows name-order row DisplayOrder()[k]). Sort keys are
// read again from the file system on every Rebuild; entries that vanished come first with
// empty keys and show empty rows.
class ResultTable {
 public:
  // Takes the rows of `results` and sorts them; `date_type` is the date-type label's tag,
  // which chooses the time shown and sorted by for files (folders use their creation time).
  void Rebuild(const Results& results, ViewOrder order, uint8_t date_type);

  size_t RowCount() const { return rows_.size(); }
  // Empty in name order.
  const std::vector<uint32_t>& DisplayOrder() const { return display_order_; }
  // The full path of a displayed row: nothing for a row outside the table, "" for an entry
  // that vanished before the table was sorted.
  std::optional<std::string> RowPath(int64_t row) const;

 private:
  std::vector<std::string> rows_;
  std::vector<uint32_t> display_order_;
};

// The sort key of the entry at `path` in `order` (read again now), or nothing when the entry
// no longer exists. Name order has no key.
std::optional<std::string> SortKey(const std::string& path, ViewOrder order, uint8_t date_type);

// The table's text for the entry at `path`, read again now ("2005-0515-1530     123,456,789
// ___a JPG photo.jpg"), or nothing when the entry no longer exists.
std::optional<std::string> RowText(const std::string& path, uint8_t date_type);

// "検索結果: N個", the count the path label shows after a search.
std::string ResultCountText(size_t rows);

// Where a picture of w × h goes in a preview box of W × H: at natural size and centred when
// it fits, else scaled to fill the box's width or height with its shape kept
// (50 × 200 in 100 × 95 gives 38, 0, 62, 95). `rounding` is what is added before the far
// edge is truncated (0.499 for pictures; 0.49999 for the GIF preview).
TRect FitPreviewRect(int w, int h, int W, int H, double rounding = 0.499);

}  // namespace pelora
