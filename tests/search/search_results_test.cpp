// The results table: rows, the five orders, the row text, entries that vanished or begin
// with a dot, and the preview's fitting rectangle.
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../support/temp_tree.h"
#include "search/search_results.h"
#include "search/search_run.h"
#include "search/text_helpers.h"

namespace pelora {
namespace {

using testing::SetFileTimes;
using testing::TempTree;

// Finds everything in the tree (files and folders, subfolders, folder rows) and returns the
// table in `order`, as the displayed rows' paths.
std::vector<std::string> Displayed(const TempTree& tree, ViewOrder order, Results* kept = nullptr,
                                   const std::function<void()>& before_sort = {}) {
  Results results;
  SearchFilter filter;
  filter.Kinds = 0x98;
  filter.Subfolders = 1;
  RunSearch(tree.Win("*"), filter, SearchControls{}, results);
  // The hook runs after the search has gathered the names and before the table reads their
  // entries, so a test can remove a file in between.
  if (before_sort) before_sort();
  ResultTable table;
  table.Rebuild(results, order, kDateLastWrite);
  std::vector<std::string> rows;
  // Rows whose entry vanished come back as an empty path, so the dereference holds for every row
  // in range.
  for (int64_t k = 0; k < static_cast<int64_t>(table.RowCount()); ++k) {
    rows.push_back(*table.RowPath(k));
  }
  // Copied after the hook, so the kept results still name any removed entries.
  if (kept != nullptr) *kept = results;
  return rows;
}

TEST(SearchResultsOrder, NameOrderPutsUpperCaseFirst) {
  TempTree tree;
  tree.File("a.txt");
  tree.File("B.txt");
  // Name order compares bytes: 'B' (0x42) sorts before 'a' (0x61).
  EXPECT_EQ(Displayed(tree, ViewOrder::kName),
            (std::vector<std::string>{tree.Win("B.txt"), tree.Win("a.txt")}));
}

TEST(SearchResultsOrder, SortedOrdersKeepNameOrderOnTies) {
  TempTree tree;
  tree.File("big", 1000);
  tree.File("small", 999);
  tree.File("same1", 999);
  tree.File("README", 5);
  tree.File("a.BMP", 5);
  tree.File("b.bmp", 5);
  tree.Folder("sub");
  const struct {
    ViewOrder order;
    std::vector<std::string> rows;
  } cases[] = {
      {ViewOrder::kSize, {"sub", "README", "a.BMP", "b.bmp", "same1", "small", "big"}},
      {ViewOrder::kExtension, {"README", "big", "same1", "small", "sub", "a.BMP", "b.bmp"}},
      {ViewOrder::kAttribute, {"README", "a.BMP", "b.bmp", "big", "same1", "small", "sub"}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> expected;
    for (const std::string& name : c.rows) expected.push_back(tree.Win(name));
    // Ties fall back to name order. In size order the folder leads, then the three 5-byte files,
    // then the 999-byte ones, then 1000. By extension, names without one come first, and "a.BMP"
    // and "b.bmp" tie despite their case. By attribute, the files come before the folder.
    EXPECT_EQ(Displayed(tree, c.order), expected) << static_cast<int>(c.order);
  }
}

TEST(SearchResultsOrder, DateOrderIsByTheChosenTime) {
  TempTree tree;
  const std::filesystem::path late = tree.File("a-late");
  const std::filesystem::path early = tree.File("b-early");
  ASSERT_TRUE(SetFileTimes(late, 1200000000));
  ASSERT_TRUE(SetFileTimes(early, 1100000000));
  // Date order rises with the time kind given to Rebuild, here the last write.
  EXPECT_EQ(Displayed(tree, ViewOrder::kDate),
            (std::vector<std::string>{tree.Win("b-early"), tree.Win("a-late")}));
}

TEST(SearchResultsOrder, VanishedEntriesComeFirstWithEmptyPaths) {
  TempTree tree;
  tree.File("a", 5);
  const std::filesystem::path gone = tree.File("b", 1);
  tree.File("c", 3);
  const std::vector<std::string> rows =
      Displayed(tree, ViewOrder::kSize, nullptr, [&] { std::filesystem::remove(gone); });
  // The file removed before sorting takes the first row with an empty path; the others stay in
  // size order, 3 bytes before 5.
  EXPECT_EQ(rows, (std::vector<std::string>{"", tree.Win("c"), tree.Win("a")}));
  // A vanished entry has no row text.
  EXPECT_FALSE(RowText(tree.Win("b"), kDateLastWrite).has_value());
}

TEST(SearchResultsOrder, DotFilesAreListedAndReadAgainAsThemselves) {
  TempTree tree;
  tree.File(".profile", 2048);
  tree.File("profile", 1);
  // The 2048-byte dot file sorts after the 1-byte file, so it was gathered like any other name.
  EXPECT_EQ(Displayed(tree, ViewOrder::kSize),
            (std::vector<std::string>{tree.Win("profile"), tree.Win(".profile")}));
  const std::optional<std::string> text = RowText(tree.Win(".profile"), kDateLastWrite);
  ASSERT_TRUE(text.has_value());
  // The text after the leading dot is shown upper-cased as the extension, and the name itself is
  // printed unchanged.
  EXPECT_TRUE(text->ends_with("           2,048 __ha PROFILE .profile")) << *text;
}

TEST(SearchResultsText, RowTextColumns) {
  TempTree tree;
  const std::filesystem::path photo = tree.File("photo.jpg");
  // resize_file gives the file 123,456,789 bytes without writing them.
  std::filesystem::resize_file(photo, 123456789);
  ASSERT_TRUE(SetFileTimes(photo, 1116170999));
  const TFileTime time = UnixToFileTime(1116170999, 0);
  // The expected date and time go through the same helpers RowText is compared with, so the test
  // holds whatever time conversion they apply.
  const std::string expected = FileTimeDateText(time, "%d-%.2d%.2d") + "-" +
                               FileTimeTimeText(time, "%.2d%.2d") +
                               "     123,456,789 ___a JPG photo.jpg";
  EXPECT_EQ(RowText(tree.Win("photo.jpg"), kDateLastWrite), expected);
  tree.File("sub/x", 7);
  const std::optional<std::string> folder = RowText(tree.Win("sub"), kDateLastWrite);
  ASSERT_TRUE(folder.has_value());
  // The folder's size column reads 7, the size of the one file under it.
  EXPECT_TRUE(folder->ends_with("               7d____     sub")) << *folder;
}

TEST(SearchResultsText, CountText) {
  EXPECT_EQ(ResultCountText(0), "検索結果: 0個");
  EXPECT_EQ(ResultCountText(12), "検索結果: 12個");
}

TEST(SearchResultsTable, RowPathOutsideTheTableIsNothing) {
  Results results;
  results.AddNames("C:\\x\\", {"a", "b"});
  results.AddFolderRow("C:\\x\\f");
  // Names added after a folder row are not counted: the results stay at three rows.
  results.AddNames("C:\\x\\", {"ignored"});
  ResultTable table;
  table.Rebuild(results, ViewOrder::kName, kDateLastWrite);
  EXPECT_EQ(results.RowCount(), 3u);
  EXPECT_EQ(table.RowPath(0), "C:\\x\\a");
  EXPECT_EQ(table.RowPath(2), "C:\\x\\f");
  EXPECT_FALSE(table.RowPath(-1).has_value());
  // Index -1 and index 3, one past the last row, both give nothing.
  EXPECT_FALSE(table.RowPath(3).has_value());
}

TEST(SearchResultsPreview, FittingRectangle) {
  const struct {
    int w, h, W, H;
    TRect rect;
  } cases[] = {
      {50, 200, 100, 95, {38, 0, 62, 95}},        {90, 90, 100, 95, {5, 2, 95, 92}},
      {400, 100, 100, 95, {0, 35, 100, 60}},      {100, 95, 100, 95, {0, 0, 100, 95}},
      {2147483647, 1, 100, 95, {0, 47, 100, 47}},
  };
  for (const auto& c : cases) {
    // The picture keeps its proportions and is centred. 50x200 in 100x95 scales by 95/200 to about
    // 24 wide, so its left edge is (100-24)/2 = 38. 90x90 is not enlarged and sits at offsets 5
    // and 2. 400x100 becomes 100x25 with its top at 35. A width of 2147483647 leaves a height of 0
    // at 47 without overflowing.
    EXPECT_EQ(FitPreviewRect(c.w, c.h, c.W, c.H), c.rect) << c.w << "x" << c.h;
  }
}

}  // namespace
}  // namespace pelora
