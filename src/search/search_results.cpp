/*
 * Keeps search results as folders mapped to their found names, and flattens them into row paths in
 * map order. For any order but name, Rebuild also sorts a permutation by a text key read from each
 * entry on disk, and RowPath maps a shown row through it. Also formats a row's text and the count
 * caption, and fits a preview picture into a box.
 */
#include "search/search_results.h"

#include <algorithm>
#include <cctype>
#include <climits>

#include "platform/fs/path_ops.h"
#include "search/find_files.h"
#include "search/text_helpers.h"

namespace pelora {
namespace {

constexpr uint32_t kAllKinds = kKindFile | kKindFolder | kKindDrive;

// The time shown for an entry: for files the one the date type names, for folders and
// drives the creation time.
TFileTime ShownTime(const FindFiles& entry, uint8_t date_type) {
  const TWin32FindData& data = entry.FindData();
  if ((entry.Attributes() & kKindBits) != kKindFile) return data.ftCreationTime;
  if (date_type == kDateLastWrite) return data.ftLastWriteTime;
  if (date_type == kDateLastAccess) return data.ftLastAccessTime;
  return data.ftCreationTime;
}

std::string UpperExtension(const std::string& name) {
  std::string ext = ExtractFileExt(name);
  for (char& c : ext) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return ext;
}

// The table compares these keys as plain strings.
std::string DateKey(TFileTime time) {
  return FileTimeDateText(time, "%d-%.2d%.2d") + "-" + FileTimeTimeText(time, "%.2d%.2d");
}

// Truncation toward zero, held inside the range of int for absurd picture sizes.
int TruncToInt(double value) {
  return static_cast<int>(std::clamp(value, double{INT_MIN}, double{INT_MAX}));
}

std::string SizeText(const FindFiles& entry) {
  return GroupedNumberText(static_cast<int64_t>(entry.GetSize()), true, 16);
}

}  // namespace

// map_[folder] creates the entry. Names are stored only when it has none yet, so a later call for
// a folder that already has names changes nothing.
void Results::AddNames(const std::string& folder, const std::set<std::string>& names) {
  Names& list = map_[folder];
  if (list.empty()) list.assign(names.begin(), names.end());
}

size_t Results::RowCount() const {
  size_t rows = 0;
  // A folder without names still takes one row, for the folder itself.
  for (const auto& [key, names] : map_) rows += names.empty() ? 1 : names.size();
  return rows;
}

std::vector<std::string> Results::RowPaths() const {
  std::vector<std::string> rows;
  rows.reserve(RowCount());
  for (const auto& [key, names] : map_) {
    if (names.empty()) rows.push_back(key);
    // The key and name are joined with no separator added.
    for (const std::string& name : names) rows.push_back(key + name);
  }
  return rows;
}

std::optional<std::string> SortKey(const std::string& path, ViewOrder order, uint8_t date_type) {
  FindFiles entry;
  // An entry that cannot be opened gives nothing. Name order gives an empty key, though Rebuild
  // never asks for one.
  if (!entry.OpenEntry(path, kAllKinds)) return std::nullopt;
  entry.Close();
  switch (order) {
    case ViewOrder::kAttribute:
      return AttributeText(entry.FindData().dwFileAttributes);
    case ViewOrder::kExtension:
      return UpperExtension(entry.Name());
    case ViewOrder::kSize:
      return SizeText(entry);
    case ViewOrder::kDate:
      return DateKey(ShownTime(entry, date_type));
    case ViewOrder::kName:
      break;
  }
  return std::string();
}

void ResultTable::Rebuild(const Results& results, ViewOrder order, uint8_t date_type) {
  rows_ = results.RowPaths();
  display_order_.clear();
  // In name order there is no permutation, and rows show in map order.
  if (order == ViewOrder::kName) return;
  struct Record {
    uint32_t row;
    std::string key;
  };
  std::vector<Record> records;
  records.reserve(rows_.size());
  for (size_t j = 0; j < rows_.size(); ++j) {
    std::optional<std::string> key = SortKey(rows_[j], order, date_type);
    // An unreadable entry gets the empty key, so the stable sort puts it among any other empty
    // keys, ahead of non-empty ones, keeping their original order.
    records.push_back(key ? Record{static_cast<uint32_t>(j), std::move(*key)}
                          : Record{kVanishedRow, std::string()});
  }
  std::stable_sort(records.begin(), records.end(),
                   [](const Record& a, const Record& b) { return a.key < b.key; });
  display_order_.reserve(records.size());
  for (const Record& record : records) display_order_.push_back(record.row);
}

std::optional<std::string> ResultTable::RowPath(int64_t row) const {
  if (row < 0 || static_cast<uint64_t>(row) >= rows_.size()) return std::nullopt;
  auto index = static_cast<size_t>(row);
  if (!display_order_.empty()) {
    if (index >= display_order_.size()) return std::nullopt;
    // A vanished row gives an empty path rather than nothing, so callers can tell it from an
    // out-of-range row.
    if (display_order_[index] == kVanishedRow) return std::string();
    index = display_order_[index];
  }
  return rows_[index];
}

std::optional<std::string> RowText(const std::string& path, uint8_t date_type) {
  FindFiles entry;
  if (!entry.OpenEntry(path, kAllKinds)) return std::nullopt;
  entry.Close();
  const TFileTime time = ShownTime(entry, date_type);
  std::string ext = UpperExtension(entry.Name());
  // The dot is removed and short extensions are padded to three characters: ".c" becomes "C  ".
  if (!ext.empty()) ext.erase(0, 1);
  if (ext.size() < 3) ext.resize(3, ' ');
  return DateKey(time) + SizeText(entry) + AttributeText(entry.FindData().dwFileAttributes) + ext +
         " " + entry.Name();
}

std::string ResultCountText(size_t rows) {
  return "検索結果: " + std::to_string(rows) + "個";
}

TRect FitPreviewRect(int w, int h, int W, int H, double rounding) {
  // A picture that fits is centred unscaled: 100x50 in a 200x200 box gives left 50 and top 75.
  if (w <= W && h <= H) {
    const int left = (W - w) / 2;
    const int top = (H - h) / 2;
    return {left, top, left + w, top + h};
  }
  const double a = static_cast<double>(h) / w;
  const double b = static_cast<double>(H) / W;
  // A picture relatively wider than the box fills its width; otherwise it fills its height.
  if (a < b) {
    const int top = TruncToInt((H - W * a) * 0.5);
    return {0, top, W, TruncToInt(top + W * a + rounding)};
  }
  // A height-to-width ratio at or below the threshold would make H / a huge, so the whole box is
  // used instead.
  if (a > 2.220446e-16) {
    const int left = TruncToInt((W - H / a) * 0.5);
    return {left, 0, TruncToInt(left + H / a + rounding), H};
  }
  return {0, 0, W, H};
}

}  // namespace pelora
