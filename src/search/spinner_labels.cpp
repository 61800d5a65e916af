/*
 * Turns one click on a search-dialog spinner label into the label's next value. Size and date-type
 * texts are found by exact match in their tables and moved with CyclicIX. A date text is read back
 * into three numbers, the field chosen by the click's x is wrapped within its range, and the text
 * is rebuilt.
 */
#include "search/spinner_labels.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "toolkit/geometry.h"

namespace pelora {
namespace {

template <size_t N>
int IndexOf(const std::array<const char*, N>& table, std::string_view text) {
  for (size_t i = 0; i < N; ++i) {
    if (text == table[i]) return static_cast<int>(i);
  }
  return -1;
}

// `value` stepped within first..first + count - 1, cyclically.
int Cycled(int value, int step, int first, int count) {
  // The value is shifted to a zero base before wrapping. Year 2049 + 1 gives 99 + 1 = 100, which
  // wraps to 0, so 1950. Month 0 - 1 gives -2, which wraps to 10, so 11.
  return first + static_cast<int>(CyclicIX(value - first + step, static_cast<unsigned>(count)));
}

}  // namespace

bool ReadThreeNumbers(std::string_view text, int& a, int& b, int& c) {
  std::vector<int> numbers;
  for (size_t i = 0; i < text.size() && numbers.size() < 3;) {
    if (text[i] < '0' || text[i] > '9') {
      ++i;
      continue;
    }
    int value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
      // The check runs before each digit is added, so a five-digit run still reads and a sixth
      // digit makes the call fail.
      if (value > 9999) return false;
      value = value * 10 + (text[i] - '0');
    }
    numbers.push_back(value);
  }
  if (numbers.size() < 3) return false;
  a = numbers[0];
  b = numbers[1];
  c = numbers[2];
  return true;
}

std::string StepSizeLabel(std::string_view text, int step) {
  const int index = IndexOf(kSizeSteps, text);
  return kSizeSteps[CyclicIX(std::max(index, 0) + step, kSizeSteps.size())];
}

std::string DateLabelText(int year, int month, int day) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%04d年%02d月%02d日", year, month, day);
  return buffer;
}

std::optional<std::string> StepDateLabel(std::string_view text, int x, int step) {
  int year = 0, month = 0, day = 0;
  if (!ReadThreeNumbers(text, year, month, day)) return std::nullopt;
  if (x < 40) {
    year = Cycled(year, step, 1950, 100);
  } else if (x >= 70) {
    day = Cycled(day, step, 1, 31);
  } else {
    month = Cycled(month, step, 1, 12);
  }
  return DateLabelText(year, month, day);
}

int StepDateType(std::string_view text, int step) {
  return static_cast<int>(CyclicIX(IndexOf(kDateTypeTexts, text) + step, kDateTypeTexts.size()));
}

}  // namespace pelora
