/*
 * Tests the text helpers used in search results. They cover comma-grouped numbers padded to a
 * width, local date and time texts for file times, six-column attribute letters, codes for picture
 * extensions, and lookup in a text list that an empty string ends. TimeZoneTest saves TZ in SetUp
 * and puts it back in TearDown, so tests can switch zones with Zone partway through.
 */
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/fs/file_info.h"
#include "search/text_helpers.h"

namespace pelora {
namespace {

TEST(GroupedNumberText, AbsurdWidthIsCapped) {
  // An absurd width is cut to kMaxNumberTextWidth, so the text never reaches INT32_MAX characters.
  EXPECT_EQ(GroupedNumberText(1, true, INT32_MAX).size(), static_cast<size_t>(kMaxNumberTextWidth));
}

TEST(GroupedNumberText, GroupsThreeDigits) {
  struct Case {
    int64_t value;
    int width;
    const char* text;
  };
  // Width pads with spaces on the left, counting commas and the sign. For example, 999999 at width
  // 8 is seven characters plus one space. A width at or below the text's length, or a negative
  // one, adds nothing. Both int64 extremes give all their digits.
  const std::vector<Case> cases = {
      {0, 0, "0"},
      {1000, 0, "1,000"},
      {1234567, 0, "1,234,567"},
      {-1500, 0, "-1,500"},
      {999, 16, "             999"},
      {1000000, 0, "1,000,000"},
      {999999, 8, " 999,999"},
      {1001, 2, "1,001"},
      {-7, 3, " -7"},
      {std::numeric_limits<int64_t>::max(), 0, "9,223,372,036,854,775,807"},
      {std::numeric_limits<int64_t>::min(), 0, "-9,223,372,036,854,775,808"},
      {5, -3, "5"},
  };
  for (const Case& c : cases) {
    // The boolean argument must not change any of these texts, so each case is checked with both
    // values.
    EXPECT_EQ(GroupedNumberText(c.value, true, c.width), c.text) << c.value;
    EXPECT_EQ(GroupedNumberText(c.value, false, c.width), c.text) << c.value;
  }
}

// Runs the date texts in a fixed time zone and puts the old one back.
class TimeZoneTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* old = std::getenv("TZ");
    // Records whether TZ existed at all, so TearDown can tell whether to restore it or remove it.
    had_tz_ = old != nullptr;
    if (had_tz_) old_tz_ = old;
  }
  void TearDown() override {
    if (had_tz_) {
      setenv("TZ", old_tz_.c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    // tzset makes the C library reread TZ; without it, later local-time conversions would still
    // use the zone from the test.
    tzset();
  }
  static void Zone(const char* tz) {
    setenv("TZ", tz, 1);
    tzset();
  }
  bool had_tz_ = false;
  std::string old_tz_;
};

TEST_F(TimeZoneTest, DateAndTimeInLocalTime) {
  Zone("JST-9");
  // 23:30 UTC is 08:30 on the next day in JST-9, so the day reads 16 there and 15 in UTC.
  const TFileTime t = UnixToFileTime(1116199800, 0);  // 2005-05-15 23:30:00 UTC
  EXPECT_EQ(FileTimeDateText(t, "%d-%.2d%.2d"), "2005-0516");
  EXPECT_EQ(FileTimeDateText(t), "2005年05月16日");
  EXPECT_EQ(FileTimeTimeText(t, "%.2d%.2d"), "0830");
  EXPECT_EQ(FileTimeTimeText(t), "08時30分");
  Zone("UTC0");
  EXPECT_EQ(FileTimeDateText(t, "%d-%.2d%.2d"), "2005-0515");
  // Neither the 59 seconds nor the fraction of 999 rounds the minute up: 23:30:59 still shows
  // 2330.
  EXPECT_EQ(FileTimeTimeText(UnixToFileTime(1116199859, 999), "%.2d%.2d"), "2330");
}

TEST_F(TimeZoneTest, TimesOutsideTheDosRangeGiveThePlaceholder) {
  Zone("UTC0");
  // Zero, the last second of 1979, 2108-01-01 and the largest value all fall outside the range and
  // give kNoDosTimeText. The first second of 1980 is the earliest time that still prints.
  const std::vector<TFileTime> times = {
      0,
      UnixToFileTime(315532799, 0),   // 1979-12-31 23:59:59
      UnixToFileTime(4354819200, 0),  // 2108-01-01
      std::numeric_limits<TFileTime>::max(),
  };
  for (TFileTime t : times) {
    EXPECT_EQ(FileTimeDateText(t), kNoDosTimeText) << t;
    EXPECT_EQ(FileTimeTimeText(t, "%.2d%.2d"), kNoDosTimeText) << t;
  }
  EXPECT_EQ(FileTimeDateText(UnixToFileTime(315532800, 0), "%d-%.2d%.2d"), "1980-0101");
}

TEST(AttributeText, SixCharacters) {
  // The columns are d (0x10), r (0x01), s (0x04), h (0x02), a (0x20) and t (0x100). An unset
  // middle bit shows as an underscore, while the first and last columns show a space. 0x137 sets
  // all six.
  const std::vector<std::pair<uint32_t, const char*>> cases = {
      {0x20, " ___a "}, {0x10, "d____ "}, {0x00, " ____ "},  {0x01, " r___ "},
      {0x04, " _s__ "}, {0x02, " __h_ "}, {0x100, " ____t"}, {0x137, "drshat"},
  };
  for (const auto& [attributes, text] : cases) EXPECT_EQ(AttributeText(attributes), text);
}

TEST(PictureExtensionCode, TableOfExtensions) {
  // Matching ignores case and accepts the text with or without a leading dot, but only whole names
  // match. So .jpe and jpgx give 0, as do empty text and bare dots. .jpeg and .jpg get different
  // codes.
  const std::vector<std::pair<const char*, int>> cases = {
      {"", 0},     {".jpeg", 12}, {"Gif", 10},  {".jpe", 0}, {"..", 0},   {".txt", 1},
      {"bat", 2},  {".DOC", 3},   {"rtf", 4},   {".bmp", 5}, {"dib", 6},  {".ico", 7},
      {".wmf", 8}, {".emf", 9},   {".JPG", 11}, {".", 0},    {"jpgx", 0},
  };
  for (const auto& [ext, code] : cases) EXPECT_EQ(PictureExtensionCode(ext), code) << ext;
  // A very long text still gives 0.
  EXPECT_EQ(PictureExtensionCode(std::string(100000, 'J')), 0);
}

TEST(IndexOfText, FindsBeforeTheEndMark) {
  // The empty string ends the list, so "after" is never reached.
  const char* const sizes[] = {"--",   "1KB",   "2KB",   "4KB",   "8KB", "16KB", "32KB",
                               "64KB", "128KB", "256KB", "512KB", "1MB", "4MB",  "16MB",
                               "64MB", "256MB", "1GB",   "4GB",   "",    "after"};
  EXPECT_EQ(IndexOfText(sizes, "4MB"), 12);
  EXPECT_EQ(IndexOfText(sizes, "--"), 0);
  EXPECT_EQ(IndexOfText(sizes, "4GB"), 17);
  EXPECT_EQ(IndexOfText(sizes, "after"), -1);
  EXPECT_EQ(IndexOfText(sizes, "4mb"), -1);
  // A null list or a null text each give -1.
  EXPECT_EQ(IndexOfText(nullptr, "4MB"), -1);
  EXPECT_EQ(IndexOfText(sizes, nullptr), -1);
}

}  // namespace
}  // namespace pelora
