// Search conditions: the size and date labels, the filter made of the dialog's controls, and
// the filter applied to entries of a real temporary tree.
#include <filesystem>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "../support/temp_tree.h"
#include "search/find_files.h"
#include "search/search_filter.h"

namespace pelora {
namespace {

using testing::SetFileTimes;
using testing::TempTree;

// Ticks of 100 nanoseconds in one day: 86,400 seconds times 10,000,000.
constexpr TFileTime kPerDay = 864'000'000'000;
// 2005-05-15 00:00 UTC as Unix seconds and as a file time.
constexpr int64_t kMay15Unix = 1116115200;
// File times count 100-nanosecond ticks from 1601, as the date case "1601年01月01日" giving 0
// confirms. The Unix seconds are shifted to that epoch before scaling.
constexpr TFileTime kMay15 = (kMay15Unix + kFileTimeEpochOffsetSeconds) * 10'000'000ull;

// An entry that cannot be opened fails here before reaching MatchesFilter, so a missing path never
// passes.
bool Passes(const SearchFilter& filter, const std::string& path) {
  FindFiles entry(path, 0x98);
  return entry.Error() == 0 && MatchesFilter(filter, entry);
}

TEST(SearchFilterLabels, SizeLabels) {
  const struct {
    const char* label;
    std::optional<int64_t> value;
  } cases[] = {
      {"--", std::nullopt},  {"1KB", 1024},       {"512KB", 524288},
      {"1MB", 1048576},      {"4GB", 4294967296}, {"KB", std::nullopt},
      {"xKB", std::nullopt}, {"3", std::nullopt}, {"99999999999999GB", std::nullopt},
  };
  // Some labels are rejected: a unit with no number, a number with no unit, a letter for the
  // number, and a product past int64 (99999999999999 × 2^30 ≈ 1.1e23). "--" is the control's empty
  // choice.
  for (const auto& c : cases) EXPECT_EQ(ReadSizeLabel(c.label), c.value) << c.label;
}

TEST(SearchFilterLabels, DateLabelsAreMidnightUtcWithImpossibleDaysLowered) {
  const struct {
    const char* label;
    std::optional<TFileTime> value;
  } cases[] = {
      {"2005年05月15日", kMay15},
      {"2005-05-15", kMay15},
      {"2005年02月31日", kMay15 - 76 * kPerDay},   // 2005-02-28
      {"2004年02月31日", kMay15 - 441 * kPerDay},  // 2004-02-29
      {"1601年01月01日", TFileTime{0}},
      {"2005年13月01日", std::nullopt},
      {"2005年04月00日", std::nullopt},
      {"2005年05月", std::nullopt},
      {"--", std::nullopt},
  };
  // An impossible day falls to the month's last day. 2005-02-31 becomes 28 February, 76 days
  // before 15 May (0 + 31 + 30 + 15). 2004-02-31 becomes the leap day, 365 days earlier still, so
  // 441. Month 13, day 0 and a missing day give nothing.
  for (const auto& c : cases) EXPECT_EQ(ReadDateLabel(c.label), c.value) << c.label;
}

TEST(SearchFilterLabels, FilterMadeOfTheControls) {
  SearchConditions none;
  none.files = false;
  none.folders = false;
  // With neither files nor folders checked, the kinds are not left empty but come out as 0x80.
  EXPECT_EQ(MakeSearchFilter(none, true).Kinds, 0x80u);
  SearchConditions folders = none;
  folders.folders = true;
  folders.readOnly = true;
  folders.archive = true;
  const SearchFilter f = MakeSearchFilter(folders, false);
  EXPECT_EQ(f.Kinds, 0x18u);
  // 0x21 holds the bits of the two attribute boxes checked above, read-only and archive.
  EXPECT_EQ(f.Attributes, 0x21u);
  EXPECT_EQ(f.Subfolders, 0);
  SearchConditions sized;
  sized.minSizeLabel = "1KB";
  sized.maxSizeLabel = "1MB";
  sized.useDateFrom = true;
  sized.dateFromLabel = "2005年05月15日";
  sized.dateTypeTag = kDateCreation;
  const SearchFilter s = MakeSearchFilter(sized, true);
  EXPECT_EQ(s.Kinds, 0x98u);
  EXPECT_EQ(s.MinSize, 1024);
  EXPECT_EQ(s.MaxSize, 1048576);
  EXPECT_EQ(s.DateFrom, kMay15);
  // An unused "before" date leaves DateBefore at 0, and the creation tag is carried over as the
  // date type.
  EXPECT_EQ(s.DateBefore, 0u);
  EXPECT_EQ(s.DateType, kDateCreation);
  EXPECT_EQ(MakeSearchFilter(SearchConditions{}, true).DateType, kDateNone);
}

TEST(SearchFilterEntries, SizesLimitFilesOnly) {
  TempTree tree;
  tree.File("s1023", 1023);
  tree.File("s1024", 1024);
  tree.File("s1048575", 1048575);
  tree.File("s1048576", 1048576);
  tree.Folder("folder");
  SearchFilter filter;
  filter.Kinds = 0x98;
  filter.MinSize = 1024;
  filter.MaxSize = 1048576;
  // MinSize is inclusive and MaxSize exclusive: 1023 fails, 1024 and 1048575 pass, 1048576 fails.
  EXPECT_FALSE(Passes(filter, tree.Win("s1023")));
  EXPECT_TRUE(Passes(filter, tree.Win("s1024")));
  EXPECT_TRUE(Passes(filter, tree.Win("s1048575")));
  EXPECT_FALSE(Passes(filter, tree.Win("s1048576")));
  // The size limits are not applied to the folder.
  EXPECT_TRUE(Passes(filter, tree.Win("folder")));
}

TEST(SearchFilterEntries, DatesIncludeFromAndExcludeBefore) {
  TempTree tree;
  ASSERT_TRUE(SetFileTimes(tree.File("may15"), kMay15Unix));
  ASSERT_TRUE(SetFileTimes(tree.Folder("old"), kMay15Unix - 86400));
  SearchFilter from;
  from.Kinds = 0x98;
  from.DateType = kDateLastWrite;
  from.DateFrom = kMay15;
  SearchFilter before = from;
  before.DateFrom = 0;
  before.DateBefore = kMay15;
  // DateFrom is inclusive: a file written exactly at kMay15 passes, while DateBefore excludes that
  // same instant.
  EXPECT_TRUE(Passes(from, tree.Win("may15")));
  EXPECT_FALSE(Passes(before, tree.Win("may15")));
  // Folders have no last-write condition; their creation time (now) is tested.
  EXPECT_TRUE(Passes(before, tree.Win("old")));
  SearchFilter created = before;
  created.DateType = kDateCreation;
  // Judged by its creation time, which is now and so not before 15 May, the folder fails.
  EXPECT_FALSE(Passes(created, tree.Win("old")));
}

TEST(SearchFilterEntries, AnyAttributeIsEnough) {
  TempTree tree;
  tree.File("plain");
  tree.File(".hidden");
  const std::filesystem::path locked = tree.File("locked");
  std::filesystem::permissions(locked, std::filesystem::perms::owner_read);
  SearchFilter filter;
  filter.Kinds = 0x80;
  filter.Attributes = 0x01 | 0x02;
  // Any one listed attribute bit is enough, and the plain file carries neither.
  EXPECT_FALSE(Passes(filter, tree.Win("plain")));
  // The hidden entry is taken from the folder listing, stepping until its name turns up or the
  // listing ends.
  FindFiles hidden(tree.Win("*"), 0x80);
  while (hidden.Error() == 0 && hidden.Name() != ".hidden") hidden.Next();
  EXPECT_TRUE(MatchesFilter(filter, hidden));
  if (!testing::RunningAsRoot()) {
    // File permissions do not bind root, so the read-only case is checked only for other users.
    EXPECT_TRUE(Passes(filter, tree.Win("locked")));
  }
  filter.Kinds = 0x10;
  // With kinds 0x10 the read-only file no longer passes, whatever its attributes.
  EXPECT_FALSE(Passes(filter, tree.Win("locked")));
  // A FindFiles that holds no entry never matches.
  EXPECT_FALSE(MatchesFilter(filter, FindFiles()));
}

}  // namespace
}  // namespace pelora
