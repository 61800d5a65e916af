/*
 * Tests the label-stepping helpers behind the spinner controls. Size labels move through a fixed
 * cycle in which "--" sits between 4GB and 1KB. Date labels step the year, month or day chosen by
 * the pointer's x position, and each part wraps within its range. Date-type names turn through a
 * cycle of three.
 */
#include "search/spinner_labels.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace pelora {
namespace {

TEST(SpinnerLabels, SizeStepsCycle) {
  struct Case {
    const char* text;
    int step;
    const char* result;
  };
  // Text not in the cycle steps as though it sat at its edge: forward gives 1KB, backward gives
  // 4GB. 256MB steps straight to 1GB.
  const std::vector<Case> cases = {
      {"4GB", 1, "--"},   {"--", -1, "4GB"},  {"--", 1, "1KB"},    {"1MB", 1, "4MB"},
      {"4MB", -1, "1MB"}, {"junk", 1, "1KB"}, {"junk", -1, "4GB"}, {"256MB", 1, "1GB"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(StepSizeLabel(c.text, c.step), c.result) << c.text << " " << c.step;
  }
}

TEST(SpinnerLabels, DateStepsByThePartUnderThePointer) {
  struct Case {
    const char* text;
    int x;
    int step;
    const char* result;
  };
  // The pairs tested at each bound show the split: x 0 to 39 picks the year, 40 to 69 the month,
  // 70 to 99 the day. Years wrap between 2049 and 1950, months between 12 and 1, and days between
  // 31 and 1.
  const std::vector<Case> cases = {
      {"2049年01月01日", 0, 1, "1950年01月01日"},  {"1950年01月01日", 39, -1, "2049年01月01日"},
      {"2005年12月15日", 40, 1, "2005年01月15日"}, {"2005年01月15日", 69, -1, "2005年12月15日"},
      {"2005年02月31日", 70, 1, "2005年02月01日"}, {"2005年02月01日", 99, -1, "2005年02月31日"},
      {"2005年02月28日", 80, 1, "2005年02月29日"},  // the day is not checked against the month
  };
  for (const Case& c : cases) {
    EXPECT_EQ(StepDateLabel(c.text, c.x, c.step), std::string(c.result)) << c.text << " " << c.x;
  }
  // Text missing the day part, empty text, and a year of nine digits all give no label.
  EXPECT_FALSE(StepDateLabel("2005年05月", 80, 1));
  EXPECT_FALSE(StepDateLabel("", 0, 1));
  EXPECT_FALSE(StepDateLabel("123456789年1月1日", 0, 1));
}

TEST(SpinnerLabels, DateTypeCycle) {
  EXPECT_STREQ(kDateTypeTexts[StepDateType("更新日", 1)], "最終アクセス日");
  EXPECT_STREQ(kDateTypeTexts[StepDateType("最終アクセス日", 1)], "作成日");
  EXPECT_STREQ(kDateTypeTexts[StepDateType("作成日", 1)], "更新日");
  EXPECT_STREQ(kDateTypeTexts[StepDateType("作成日", -1)], "最終アクセス日");
  // Text that names no date type gives index 0.
  EXPECT_EQ(StepDateType("?", 1), 0);
}

TEST(SpinnerLabels, DateLabelText) {
  // The year is zero-padded to four digits, and the month and day to two each.
  EXPECT_EQ(DateLabelText(2004, 5, 15), "2004年05月15日");
  EXPECT_EQ(DateLabelText(99, 1, 2), "0099年01月02日");
}

}  // namespace
}  // namespace pelora
