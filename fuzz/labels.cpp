// Feeds arbitrary text to the readers of the search dialog's size and date labels and to their
// click steps. The first two bytes choose the pointer's x and the step; the rest is the label.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "fuzz/fuzz_input.h"
#include "search/search_filter.h"
#include "search/spinner_labels.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace pelora;
  if (size < 2) return 0;
  const int x = data[0];
  const int step = static_cast<int8_t>(data[1]);
  const std::string_view label = fuzz::AsText(data + 2, size - 2);
  if (const std::optional<int64_t> bytes = ReadSizeLabel(label)) fuzz::Require(*bytes >= 0);
  ReadDateLabel(label);
  const std::string size_step = StepSizeLabel(label, step);
  fuzz::Require(ReadSizeLabel(size_step).has_value() || size_step == kSizeSteps[0]);
  const int type = StepDateType(label, step);
  fuzz::Require(type >= 0 && type < static_cast<int>(kDateTypeTexts.size()));
  if (const std::optional<std::string> date = StepDateLabel(label, x, step)) {
    int year = 0, month = 0, day = 0;
    fuzz::Require(ReadThreeNumbers(*date, year, month, day));
    ReadDateLabel(*date);
  }
  return 0;
}
