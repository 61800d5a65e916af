// A search run: the per-folder collection into the results, the questions and the stop
// request, the folder listing and the history of search texts.
#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../support/temp_tree.h"
#include "platform/fs/path_ops.h"
#include "platform/fs/paths.h"
#include "search/search_run.h"

namespace pelora {
namespace {

using testing::TempTree;

// Rebuilds the results in name order and returns each row's path.
std::vector<std::string> NameOrderRows(const Results& results) {
  ResultTable table;
  table.Rebuild(results, ViewOrder::kName, kDateLastWrite);
  std::vector<std::string> rows;
  for (int64_t k = 0; k < static_cast<int64_t>(table.RowCount()); ++k)
    rows.push_back(*table.RowPath(k));
  return rows;
}

// 0x98 lets both files and folders through, and Subfolders 1 makes the search go below the
// starting folder.
SearchFilter AllKinds(bool subfolders) {
  SearchFilter filter;
  filter.Kinds = 0x98;
  filter.Subfolders = subfolders ? 1 : 0;
  return filter;
}

// Each test gets a fresh tree: two top files, a folder holding one file, and a dot-named folder.
// The results start empty.
class SearchRunTree : public ::testing::Test {
 protected:
  void SetUp() override {
    tree.File("a.txt");
    tree.File("z.txt");
    tree.File("photos/b.txt");
    tree.File(".git/config");
  }
  TempTree tree;
  Results results;
};

TEST_F(SearchRunTree, NameOrderWithFolderRows) {
  SearchControls controls;
  EXPECT_TRUE(RunSearch(tree.Win("*"), AllKinds(true), controls, results));
  const std::vector<std::string> expected = {tree.Win("a.txt"), tree.Win("z.txt"),
                                             tree.Win("photos"), tree.Win("photos\\b.txt")};
  // With folder rows on, a folder is listed after the names of the folder it sits in and ahead of
  // its own contents. The dot-named folder is neither listed nor entered.
  EXPECT_EQ(NameOrderRows(results), expected);
}

TEST_F(SearchRunTree, NameOrderWithoutFolderRows) {
  SearchControls controls;
  controls.aloneFolders = false;
  EXPECT_TRUE(RunSearch(tree.Win("*"), AllKinds(true), controls, results));
  const std::vector<std::string> expected = {tree.Win("a.txt"), tree.Win("photos"),
                                             tree.Win("z.txt"), tree.Win("photos\\b.txt")};
  // With folder rows off, "photos" is sorted among the top folder's file names instead.
  EXPECT_EQ(NameOrderRows(results), expected);
}

TEST_F(SearchRunTree, StepByFolderAsksWithTheFirstNameAndTheCount) {
  tree.File("photos/c.txt");
  tree.File("photos/d.txt");
  std::vector<std::string> asked;
  SearchControls controls;
  controls.stepByFolder = true;
  controls.stopRequested = [] { return true; };  // ignored while asking step by step
  controls.confirm = [&](const std::string& text) {
    asked.push_back(text);
    return true;
  };
  SearchFilter files;
  EXPECT_TRUE(RunSearch(tree.Win("photos\\*"), files, controls, results));
  const std::vector<std::string> expected = {
      tree.Win("photos\\") + "\n  b.txt , 他2個\n [ OK ]=検索継続\n[キャンセル]=停止"};
  // One question is asked for the folder holding matches. It gives the folder's path, the first
  // name found, and the count of the rest: two here, for c.txt and d.txt.
  EXPECT_EQ(asked, expected);
}

TEST_F(SearchRunTree, CancelInAQuestionStopsAndDropsThatFoldersNames) {
  SearchControls controls;
  controls.stepByFolder = true;
  std::vector<std::string> asked;
  controls.confirm = [&](const std::string& text) {
    asked.push_back(text);
    return false;
  };
  // Cancelling a question makes RunSearch return false.
  EXPECT_FALSE(RunSearch(tree.Win("*"), AllKinds(true), controls, results));
  EXPECT_EQ(asked, std::vector<std::string>{FolderConfirmText(tree.Win("photos"))});
  // A question about a folder row has no name line, only the path and the two choices.
  EXPECT_EQ(asked[0], tree.Win("photos") + "\n [ OK ]=検索継続\n[キャンセル]=停止");
  // The folder's row came before the question; "a.txt", gathered in the same folder, is
  // dropped.
  EXPECT_EQ(NameOrderRows(results), std::vector<std::string>{tree.Win("photos")});
}

TEST_F(SearchRunTree, StopRequestIsHeardAtTheFirstFolderWithoutMatches) {
  tree.File("empty/nothing.bin");
  tree.File("later/c.txt");
  int asked = 0;
  SearchControls controls;
  // The callback counts its calls and answers true to every one.
  controls.stopRequested = [&] { return ++asked > 0; };
  SearchFilter files;
  files.Subfolders = 1;
  EXPECT_FALSE(RunSearch(tree.Win("*.txt"), files, controls, results));
  // The stop request is polled once, at "empty", the first folder with no match. The top folder's
  // matches gathered before it are kept, and "later" and "photos" are never reached.
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(NameOrderRows(results),
            (std::vector<std::string>{tree.Win("a.txt"), tree.Win("z.txt")}));
}

TEST_F(SearchRunTree, ListFolderListsEverythingAndMakesItCurrent) {
  SearchControls controls;
  controls.stepByFolder = true;
  controls.confirm = [](const std::string&) -> bool {
    ADD_FAILURE() << "asked";
    return true;
  };
  // The confirm callback fails the test if called, so listing never asks, even with step by step
  // on.
  EXPECT_TRUE(ListFolder(tree.Win(), 0x98, controls, results));
  // ListFolder makes the listed folder the current one.
  EXPECT_EQ(GetCurrentDir(), tree.Win());
  const std::vector<std::string> expected = {tree.Win("a.txt"), tree.Win("z.txt"),
                                             tree.Win("photos")};
  // Only the folder's own entries appear: "photos" is listed but not entered, and the dot folder
  // is left out.
  EXPECT_EQ(NameOrderRows(results), expected);
  EXPECT_FALSE(ListFolder(tree.Win("missing"), 0x98, controls, results));
  // A folder that does not exist fails and leaves the current folder as it was.
  EXPECT_EQ(GetCurrentDir(), tree.Win());
  // An empty path fails as well.
  EXPECT_FALSE(ListFolder("", 0x98, controls, results));
}

TEST(SearchHistoryTest, ThirteenthTextDropsTheOldestAndKnownTextsMoveUp) {
  SearchHistory history;
  for (int i = 1; i <= 13; ++i) {
    // Appended rather than "t" + ..., which GCC 12 at -O3 wrongly reports as an overlapping copy.
    std::string text = "t";
    text += std::to_string(i);
    EXPECT_EQ(history.Remember(text), text);
  }
  // The history holds 12 texts with the newest first, so "t1" has been dropped and "t2" is now the
  // oldest.
  ASSERT_EQ(history.Entries().size(), 12u);
  EXPECT_EQ(history.Entries().front(), "t13");
  EXPECT_EQ(history.Entries().back(), "t2");
  // A text already kept, matched without regard to case, moves to the front and keeps its stored
  // spelling, so "T5" returns "t5". The count stays at 12.
  EXPECT_EQ(history.Remember("T5"), "t5");
  EXPECT_EQ(history.Entries().front(), "t5");
  EXPECT_EQ(history.Entries()[1], "t13");
  EXPECT_EQ(history.Entries().size(), 12u);
}

// Names that Windows paths could misread: a colon past the drive, wildcards in folder names,
// a line feed, letters outside ASCII. Every row is the folder walked plus the entry's own
// name, and reads back as itself.
TEST(SearchRunNames, EveryRowIsTheFolderWalkedAndTheEntrysName) {
  TempTree tree;
  tree.File("man/Algorithm::Diff.3pm.gz", 3);
  tree.File("man/zz.gz", 4);
  tree.File("c:d/inner.txt", 5);
  tree.File("st*r/in.txt", 6);
  tree.File("star/other.txt", 7);
  tree.File("q?/x.txt", 8);
  tree.File("new\nline/n.txt", 9);
  tree.File("\xc3\x84pfel/a.txt", 10);
  Results results;
  EXPECT_TRUE(RunSearch(tree.Win("*"), AllKinds(true), SearchControls{}, results));
  std::vector<std::string> expected;
  for (const char* row :
       {"c:d", "c:d\\inner.txt", "man", "man\\Algorithm::Diff.3pm.gz", "man\\zz.gz", "new\nline",
        "new\nline\\n.txt", "q?", "q?\\x.txt", "st*r", "st*r\\in.txt", "star", "star\\other.txt",
        "\xc3\x84pfel", "\xc3\x84pfel\\a.txt"}) {
    expected.push_back(tree.Win(row));
  }
  std::vector<std::string> rows = NameOrderRows(results);
  // Both sides are sorted, since only the set of rows matters here, not the table's order.
  std::sort(rows.begin(), rows.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(rows, expected);
  for (const std::string& row : rows) {
    const std::optional<std::string> text = RowText(row, kDateLastWrite);
    ASSERT_TRUE(text) << row;
    const std::string name = ExtractFileName(row);
    ASSERT_GT(text->size(), name.size()) << *text;
    EXPECT_TRUE(text->ends_with(name)) << *text;
    // Each row text ends in a space and the entry's own name, so names with colons, wildcards or
    // line feeds are kept whole.
    EXPECT_EQ((*text)[text->size() - name.size() - 1], ' ') << *text;
  }
  // Size 6 shows the row was read from "st*r" itself and not from "star", whose file has 7 bytes.
  EXPECT_TRUE(RowText(tree.Win("st*r\\in.txt"), kDateLastWrite)->find(" 6 ") != std::string::npos);
}

TEST(SearchRunNames, FolderNamedWithWildcardsIsListedAlone) {
  TempTree tree;
  tree.File("st*r/in.txt");
  tree.File("star/other.txt");
  tree.File("q?/x.txt");
  tree.File("qq/y.txt");
  for (const char* folder : {"st*r", "q?"}) {
    Results results;
    // ListFolder takes the wildcard characters in the folder's name literally.
    ASSERT_TRUE(ListFolder(tree.Win(folder), 0x98, SearchControls{}, results)) << folder;
    const std::vector<std::string> rows = NameOrderRows(results);
    ASSERT_EQ(rows.size(), 1u) << folder;
    // Its only row lies in the named folder, not in "star" or "qq", which those wildcards would
    // match.
    EXPECT_EQ(ExtractFileDir(rows[0]), tree.Win(folder));
  }
}

// Steps in the middle of a pattern are read as those of a typed path: "fa\..\fb\*" finds
// what "fb\*" finds.
TEST(SearchRunNames, DotStepsInTheMiddleFindWhatTheirResultFinds) {
  TempTree tree;
  tree.File("fa/one.txt");
  tree.File("fb/two.txt");
  tree.File("fb/sub/three.txt");
  // The relative patterns below resolve against the tree's root.
  ASSERT_TRUE(SetCurrentDir(tree.Win()));
  for (const bool subfolders : {false, true}) {
    Results plain;
    Results stepped;
    RunSearch("fb\\*", AllKinds(subfolders), SearchControls{}, plain);
    RunSearch("fa\\..\\fb\\*", AllKinds(subfolders), SearchControls{}, stepped);
    // A non-empty plain result keeps the comparison from passing on two empty tables.
    EXPECT_FALSE(plain.Empty());
    EXPECT_EQ(NameOrderRows(stepped), NameOrderRows(plain)) << subfolders;
  }
}

}  // namespace
}  // namespace pelora
