/*
 * Checks that WalkRunLength decodes the same run-length data differently under its strict and
 * tolerant policies. Walk records every pixel the walker reports into a grid of characters and
 * appends the name of the fault it ended at. Each case in the table then compares one string per
 * policy.
 */
#include "platform/bitmap/run_length.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pelora {
namespace {

// What a walk left: its rows as hex digits ('.' where nothing was put, one column past the
// width for a 4-bit padding nibble), then the fault it ended at, if any.
std::string Walk(const std::vector<uint8_t>& data, const TRunLengthShape& shape,
                 TRunLengthPolicy policy) {
  // One column past the width catches a pad nibble: in the 4-bit odd-width case only strict fills
  // column 5 with '6'.
  const size_t columns = static_cast<size_t>(shape.width) + 1;
  std::vector<std::string> rows(static_cast<size_t>(shape.height), std::string(columns, '.'));
  std::string fault = "none";
  WalkRunLength(
      data, shape, policy,
      [&](int64_t x, int64_t row, uint8_t index) {
        // at() throws if a reported pixel lies outside the grid, so an out-of-range write fails
        // the test instead of corrupting memory.
        char& pixel = rows.at(static_cast<size_t>(row)).at(static_cast<size_t>(x));
        EXPECT_EQ(pixel, '.') << "pixel " << x << " of row " << row << " put twice";
        // Only the low nibble is shown, so an 8-bit index of 0x12 would print as '2'.
        pixel = "0123456789ABCDEF"[index & 15];
      },
      [&](TRunLengthFault code) {
        // Indexed by the fault's numeric value, so this order must match the enumerators of
        // TRunLengthFault.
        const char* const names[] = {"run", "end of line", "delta", "absolute"};
        fault = names[static_cast<int>(code)];
      });
  std::string text;
  for (const std::string& row : rows) text += row + "/";
  return text + fault;
}

struct TWalkCase {
  const char* what;
  TRunLengthShape shape;
  std::vector<uint8_t> data;
  const char* strict;
  const char* tolerant;
};

// The same data walked by both rules: the file reader refuses what GDI cuts off.
TEST(RunLengthTest, StrictRefusesWhatTolerantCutsOff) {
  // In "run past the row" a run of 5 pixels of index 7 meets a 3-wide row. Strict puts nothing and
  // stops with a run fault. Tolerant cuts it to "777." and goes on to the end-of-bitmap code 0, 1.
  const TWalkCase cases[] = {
      {"well formed",
       {8, 4, 2},
       {2, 5, 0, 0, 0, 3, 1, 2, 3, 0, 0, 1},  // run, eol, odd absolute
       "55.../123../none",
       "55.../123../none"},
      {"4-bit nibbles", {4, 4, 1}, {3, 0x9A, 0, 1}, "9A9../none", "9A9../none"},
      {"run past the row", {8, 3, 1}, {5, 7, 0, 1}, "..../run", "777./none"},
      {"end of line past the bottom",
       {8, 2, 1},
       {1, 4, 0, 0, 0, 0, 1, 5},
       "4../end of line",
       "4../none"},
      {"delta past the right edge",
       {8, 4, 2},
       {1, 1, 0, 2, 5, 0, 1, 9, 0, 1},
       "1..../...../delta",
       "1..../...../none"},
      {"delta below the last row",
       {8, 4, 2},
       {1, 1, 0, 2, 0, 5, 1, 9, 0, 1},
       "1..../...../delta",
       "1..../...../none"},
      {"odd absolute run skips its pad byte",
       {8, 4, 1},
       {0, 3, 0xA, 0xB, 0xC, 0, 1, 0xD, 0, 1},
       "ABCD./none",
       "ABCD./none"},
      {"4-bit odd width: strict fills the pad nibble",
       {4, 5, 1},
       {0, 5, 0x12, 0x34, 0x50, 0, 1, 0x66, 0, 1},
       "123456/none",
       "12345./none"},
      {"absolute run past the row",
       {8, 2, 1},
       {0, 3, 1, 2, 3, 0, 0, 1},
       ".../absolute",
       "12./none"},
      {"missing end of bitmap: strict stops three bytes short",
       {8, 2, 2},
       {2, 1, 0, 0, 2, 2},
       "11./.../none",
       "11./22./none"},
      {"delta operands missing", {8, 2, 1}, {1, 1, 0, 2, 3}, "1../delta", "1../delta"},
      {"absolute run longer than the data",
       {8, 8, 1},
       {0, 5, 1, 2},
       "........./absolute",
       "........./absolute"},
  };
  for (const TWalkCase& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Walk(c.data, c.shape, TRunLengthPolicy::kStrict), c.strict);
    EXPECT_EQ(Walk(c.data, c.shape, TRunLengthPolicy::kTolerant), c.tolerant);
  }
}

}  // namespace
}  // namespace pelora
