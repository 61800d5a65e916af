/*
 * Builds the texts of the search table's columns: grouped numbers, local dates and times,
 * attribute letters and table lookups. Dates and times both go through LocalDosTime, which
 * converts the file time to Unix seconds and then to local time, and turns down years outside
 * 1980..2107. Formatted sizes each result with a measuring snprintf call before writing it.
 */
#include "search/text_helpers.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <iterator>
#include <vector>

namespace pelora {
namespace {

template <typename... Args>
std::string Formatted(const char* format, Args... args) {
  // A null buffer of size 0 makes snprintf return only the needed length. A format error
  // (negative) or an empty result gives an empty string.
  const int length = std::snprintf(nullptr, 0, format, args...);
  if (length <= 0) return {};
  std::vector<char> buffer(static_cast<size_t>(length) + 1);
  std::snprintf(buffer.data(), buffer.size(), format, args...);
  return std::string(buffer.data(), static_cast<size_t>(length));
}

// The local broken-down time of a file time, when the DOS date format can hold it.
bool LocalDosTime(TFileTime time, std::tm& local) {
  const time_t seconds = static_cast<time_t>(FileTimeToUnixSeconds(time));
  if (localtime_r(&seconds, &local) == nullptr) return false;
  const int year = local.tm_year + 1900;
  return year >= 1980 && year <= 2107;
}

}  // namespace

std::string GroupedNumberText(int64_t value, bool /*grouping*/, int width) {
  const bool negative = value < 0;
  // The negation is done in unsigned arithmetic, so INT64_MIN's magnitude 9223372036854775808 fits
  // without overflow.
  uint64_t magnitude = negative ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
  // Written from the right into a fixed buffer (20 digits, 6 commas and a sign at most), so the
  // text is never shifted in place.
  char digits[32];
  char* const end = std::end(digits);
  char* first = end;
  int count = 0;
  do {
    // A comma goes before every third digit already written. 1234 writes 4, 3, 2, then ',' and 1,
    // giving "1,234". The do-while makes 0 give "0".
    if (count > 0 && count % 3 == 0) *--first = ',';
    *--first = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
    ++count;
  } while (magnitude > 0);
  if (negative) *--first = '-';
  const auto length = static_cast<size_t>(end - first);
  // A negative width counts as 0. The text is never cut when it is longer than the width.
  const size_t target = static_cast<size_t>(std::clamp(width, 0, kMaxNumberTextWidth));
  std::string text(target > length ? target - length : 0, ' ');
  text.append(first, end);
  return text;
}

std::string FileTimeDateText(TFileTime time, const char* format) {
  std::tm local{};
  if (!LocalDosTime(time, local)) return kNoDosTimeText;
  return Formatted(format != nullptr ? format : "%4d年%.2d月%.2d日", local.tm_year + 1900,
                   local.tm_mon + 1, local.tm_mday);
}

std::string FileTimeTimeText(TFileTime time, const char* format) {
  std::tm local{};
  if (!LocalDosTime(time, local)) return kNoDosTimeText;
  return Formatted(format != nullptr ? format : "%.2d時%.2d分", local.tm_hour, local.tm_min);
}

std::string AttributeText(uint32_t attributes) {
  std::string text(6, ' ');
  text[0] = (attributes & FILE_ATTRIBUTE_DIRECTORY) ? 'd' : ' ';
  text[1] = (attributes & FILE_ATTRIBUTE_READONLY) ? 'r' : '_';
  text[2] = (attributes & FILE_ATTRIBUTE_SYSTEM) ? 's' : '_';
  text[3] = (attributes & FILE_ATTRIBUTE_HIDDEN) ? 'h' : '_';
  text[4] = (attributes & FILE_ATTRIBUTE_ARCHIVE) ? 'a' : '_';
  text[5] = (attributes & FILE_ATTRIBUTE_TEMPORARY) ? 't' : ' ';
  return text;
}

int PictureExtensionCode(std::string_view extension) {
  static constexpr const char* kTable[] = {"TXT", "BAT", "DOC", "RTF", "BMP", "DIB",
                                           "ICO", "WMF", "EMF", "GIF", "JPG", "JPEG"};
  if (extension.starts_with('.')) extension.remove_prefix(1);
  // At most 259 characters are upper-cased. A longer extension cannot match any entry anyway.
  std::string upper(extension.substr(0, 259));
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  for (size_t i = 0; i < std::size(kTable); ++i) {
    if (upper == kTable[i]) return static_cast<int>(i) + 1;
  }
  return 0;
}

int IndexOfText(const char* const* table, const char* text) {
  if (table == nullptr || text == nullptr) return -1;
  // The end mark is checked before comparing, so entries after an empty one are never looked at.
  for (int i = 0; table[i] != nullptr && table[i][0] != '\0'; ++i) {
    if (std::strcmp(table[i], text) == 0) return i;
  }
  return -1;
}

}  // namespace pelora
