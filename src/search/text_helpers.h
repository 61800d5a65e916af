#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/fs/file_info.h"

namespace pelora {

// Decimal text of `value` with "," between groups of three digits, padded with blanks in
// front to at least `width` characters: 1234567 gives "1,234,567", -1500 gives "-1,500",
// 999 with width 16 gives 13 blanks and "999". `grouping` is kept for the callers' sake;
// both settings give the same text. INT64_MIN gives "-9,223,372,036,854,775,808".
// Widths past kMaxNumberTextWidth are taken as that width.
inline constexpr int kMaxNumberTextWidth = 1024;
std::string GroupedNumberText(int64_t value, bool grouping = true, int width = 0);

// What the date and time texts give for a time the DOS date format cannot hold (before 1980
// or after 2107 in local time, the zero time included).
inline constexpr const char* kNoDosTimeText = "--";

// The local date of a file time as `format` applied to (year, month, day), three ints;
// without a format "%4d年%.2d月%.2d日". The search table passes "%d-%.2d%.2d" ("2005-0515").
std::string FileTimeDateText(TFileTime time, const char* format = nullptr);
// The local time of day as `format` applied to (hours, minutes), two ints; without a format
// "%.2d時%.2d分". Seconds are not shown.
std::string FileTimeTimeText(TFileTime time, const char* format = nullptr);

// Six characters for the attribute bits: "d" folder, then "r" read-only, "s" system,
// "h" hidden, "a" archive ("_" when clear), then "t" temporary (blank when clear).
// A plain archived file gives " ___a ".
std::string AttributeText(uint32_t attributes);

// Position (1..12) of an extension ("jpg", ".JPEG"; one leading dot skipped, case ignored) in
// TXT BAT DOC RTF BMP DIB ICO WMF EMF GIF JPG JPEG, or 0. Picture codes are 5 to 12.
int PictureExtensionCode(std::string_view extension);

// Index of the first entry of `table` equal to `text` (bytes compared), looking only before
// the table's end mark (an empty or null entry); -1 when none is, or when either is null.
int IndexOfText(const char* const* table, const char* text);

}  // namespace pelora
