/*
 * Decides whether a found entry passes a search's conditions, and builds those conditions from the
 * dialog's control states. Size labels become byte counts and date labels become file times at
 * midnight. MakeSearchFilter leaves any limit whose label cannot be read at zero. MatchesFilter
 * tests the entry's kind, its attributes and its chosen time, then the size for files only.
 */
#include "search/search_filter.h"

#include <charconv>

#include "search/find_files.h"
#include "search/spinner_labels.h"

namespace pelora {
namespace {

// File times count 100-nanosecond intervals: 86,400 s × 10,000,000 per day.
constexpr TFileTime kIntervalsPerDay = 864'000'000'000;

// The time of the chosen type, or nothing when the entry has none of that type.
std::optional<TFileTime> ChosenTime(const SearchFilter& filter, const FindFiles& entry) {
  // Write and access times count only for files, so folders and drives have no time under those
  // types and pass the date limits.
  const uint32_t kind = entry.Attributes() & kKindBits;
  const TWin32FindData& data = entry.FindData();
  switch (filter.DateType) {
    case kDateCreation:
      if (kind == kKindFile || kind == kKindFolder) return data.ftCreationTime;
      return std::nullopt;
    case kDateLastWrite:
      if (kind == kKindFile) return data.ftLastWriteTime;
      return std::nullopt;
    case kDateLastAccess:
      if (kind == kKindFile) return data.ftLastAccessTime;
      return std::nullopt;
    default:
      return std::nullopt;
  }
}

bool IsLeapYear(int year) {
  return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int DaysInMonth(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

// Days from 1601-01-01 to the given date (a proleptic Gregorian civil date).
int64_t DaysSince1601(int year, int month, int day) {
  // Years are counted from March so that February's leap day falls last. For 1601-01-01: y = 1600,
  // era 4, yoe 0, doy 306, doe 306, and 4·146097 + 306 − 584694 = 0.
  const int y = month <= 2 ? year - 1 : year;
  const int era = y / 400;
  const int yoe = y - era * 400;
  const int doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  constexpr int64_t kDays0000To1601 = 584'694;  // 0000-03-01 to 1601-01-01
  return int64_t{era} * 146'097 + doe - kDays0000To1601;
}

// The conversion a system time of that day at midnight gets: nothing for a date the
// calendar does not have or the file time cannot hold.
std::optional<TFileTime> MidnightFileTime(int year, int month, int day) {
  // February 29 passes only in leap years, by DaysInMonth.
  if (year < 1601 || year > 30827 || month < 1 || month > 12) return std::nullopt;
  if (day < 1 || day > DaysInMonth(year, month)) return std::nullopt;
  return static_cast<TFileTime>(DaysSince1601(year, month, day)) * kIntervalsPerDay;
}

}  // namespace

bool MatchesFilter(const SearchFilter& filter, const FindFiles& entry) {
  if (entry.Error() != 0) return false;
  const uint32_t attributes = entry.Attributes();
  // The entry's kind bits must overlap Kinds. With attributes chosen, any one shared bit is
  // enough.
  if ((attributes & kKindBits & filter.Kinds) == 0) return false;
  if (filter.Attributes != 0 && (attributes & filter.Attributes) == 0) return false;
  if (const std::optional<TFileTime> time = ChosenTime(filter, entry)) {
    // A zero limit is off. DateFrom is inclusive and DateBefore exclusive.
    if (filter.DateFrom > 0 && *time < filter.DateFrom) return false;
    if (filter.DateBefore > 0 && *time >= filter.DateBefore) return false;
  }
  // Folders and drives pass without a size test.
  if ((attributes & kKindBits) != kKindFile) return true;
  const auto size = static_cast<int64_t>(entry.GetSize());
  if (filter.MinSize > 0 && size < filter.MinSize) return false;
  return filter.MaxSize <= 0 || size < filter.MaxSize;
}

std::optional<int64_t> ReadSizeLabel(std::string_view label) {
  static constexpr struct {
    const char* unit;
    int shift;
  } kUnits[] = {{"KB", 10}, {"MB", 20}, {"GB", 30}};
  for (const auto& [unit, shift] : kUnits) {
    // The unit is searched from position 1, so at least one character must precede it. from_chars
    // must then consume everything before the unit: "4MB" gives 4 << 20, while "4 MB" fails on the
    // space.
    const size_t at = label.find(unit, 1);
    if (at == std::string_view::npos) continue;
    int64_t number = 0;
    const auto [end, error] = std::from_chars(label.data(), label.data() + at, number);
    if (error != std::errc() || end != label.data() + at || number < 0) return std::nullopt;
    // Shifting a number above INT64_MAX >> shift would overflow, so such a label gives nothing.
    if (number > (INT64_MAX >> shift)) return std::nullopt;
    return number << shift;
  }
  return std::nullopt;
}

std::optional<TFileTime> ReadDateLabel(std::string_view label) {
  int year = 0;
  int month = 0;
  int day = 0;
  if (!ReadThreeNumbers(label, year, month, day)) return std::nullopt;
  std::optional<TFileTime> time = MidnightFileTime(year, month, day);
  while (!time && day > 27) time = MidnightFileTime(year, month, --day);
  return time;
}

SearchFilter MakeSearchFilter(const SearchConditions& c, bool subfolders) {
  SearchFilter filter;
  const bool files = c.files || !c.folders;
  // 0x18 takes folders and drives together.
  filter.Kinds = (files ? 0x80u : 0u) | (c.folders ? 0x18u : 0u);
  filter.Attributes = (c.readOnly ? 0x01u : 0u) | (c.hidden ? 0x02u : 0u) |
                      (c.system ? 0x04u : 0u) | (c.archive ? 0x20u : 0u);
  filter.MaxSize = ReadSizeLabel(c.maxSizeLabel).value_or(0);
  filter.MinSize = ReadSizeLabel(c.minSizeLabel).value_or(0);
  // DateType is set only when a date label reads. With both labels unreadable it keeps its
  // default.
  if (c.useDateBefore) {
    if (const std::optional<TFileTime> before = ReadDateLabel(c.dateBeforeLabel)) {
      filter.DateBefore = *before;
      filter.DateType = c.dateTypeTag;
    }
  }
  if (c.useDateFrom) {
    if (const std::optional<TFileTime> from = ReadDateLabel(c.dateFromLabel)) {
      filter.DateFrom = *from;
      filter.DateType = c.dateTypeTag;
    }
  }
  filter.Subfolders = subfolders ? 1 : 0;
  return filter;
}

}  // namespace pelora
