#pragma once

// The values of the search dialog's click-and-wheel spinner labels and how one click steps
// them: the size limits, the two dates and the date type.

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace pelora {

// The size label values, "--" (no limit) first.
inline constexpr std::array<const char*, 18> kSizeSteps = {
    "--",    "1KB",   "2KB", "4KB", "8KB",  "16KB", "32KB",  "64KB", "128KB",
    "256KB", "512KB", "1MB", "4MB", "16MB", "64MB", "256MB", "1GB",  "4GB"};

// The date-type label values; the label's tag is the index + 1 (1 creation, 2 last write,
// 3 last access).
inline constexpr std::array<const char*, 3> kDateTypeTexts = {"作成日", "更新日", "最終アクセス日"};

// The size label after one step (+1 or -1), cyclic over kSizeSteps; an unknown text counts
// as "--". "4GB" + 1 gives "--", "--" - 1 gives "4GB".
std::string StepSizeLabel(std::string_view text, int step);

// The first three runs of decimal digits of a label (year, month, day of a date label); false
// when it has fewer, or a run past 9999.
bool ReadThreeNumbers(std::string_view text, int& a, int& b, int& c);

// A date label's text ("%04d年%02d月%02d日").
std::string DateLabelText(int year, int month, int day);

// The date label after one step at the pointer's x inside the label: below 40 the year
// (cyclic within 1950..2049), 70 or more the day (1..31, not checked against the month),
// else the month (1..12). Nothing when the text does not read as three numbers.
std::optional<std::string> StepDateLabel(std::string_view text, int x, int step);

// The index of the date type after one step (cyclic over the three; an unknown text counts
// as -1, so that +1 gives the first).
int StepDateType(std::string_view text, int step);

}  // namespace pelora
