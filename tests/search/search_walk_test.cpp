// The wildcard walk and the reading of the typed search text, on real temporary trees.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../support/temp_tree.h"
#include "platform/fs/paths.h"
#include "search/find_files.h"
#include "search/search_syntax.h"

namespace pelora {
namespace {

using testing::TempTree;

// One handler call: the folder pattern given and the attribute mask passed with it. Defaulted
// equality lets whole call lists be compared.
struct Call {
  std::string pattern;
  uint32_t mask;
  friend bool operator==(const Call&, const Call&) = default;
};

// Runs a search and records every handler call; the handler answers `answer`.
std::vector<Call> Walk(const std::string& pattern, uint32_t mask, bool subfolders,
                       bool answer = true, bool* result = nullptr) {
  std::vector<Call> calls;
  const bool walked =
      FindFiles::Search(pattern, mask, subfolders, [&](const FolderPattern& p, uint32_t m) {
        calls.push_back({p.Text(), m});
        return answer;
      });
  // The walk's own result is written out only when a pointer is given, since most tests check the
  // calls alone.
  if (result != nullptr) *result = walked;
  return calls;
}

// Keeps only the patterns, for tests where the masks do not matter.
std::vector<std::string> Patterns(const std::vector<Call>& calls) {
  std::vector<std::string> out;
  for (const Call& call : calls) out.push_back(call.pattern);
  return out;
}

// The tree holds top files, a two-level folder, a folder without .txt files, a dot-named folder,
// and a file starting with "f" beside folders "fa" and "fb". The root is made current so relative
// patterns resolve in it.
class SearchWalk : public ::testing::Test {
 protected:
  void SetUp() override {
    tree.File("top.txt");
    tree.File("a/b/deep.txt");
    tree.File("a/x.bin");
    tree.File("c/y.txt");
    tree.File(".git/objects/hidden.txt");
    tree.File("fa/one.txt");
    tree.File("fb/two.txt");
    tree.File("fb/sub/three.txt");
    tree.File("file.txt");
    ASSERT_TRUE(SetCurrentDir(tree.Win()));
  }
  TempTree tree;
};

TEST_F(SearchWalk, StarWithSubfoldersIsDepthFirstPreOrderAndSkipsDotFolders) {
  const std::vector<std::string> expected = {
      tree.Win("*"),     tree.Win("a\\*"),  tree.Win("a\\b\\*"),   tree.Win("c\\*"),
      tree.Win("fa\\*"), tree.Win("fb\\*"), tree.Win("fb\\sub\\*")};
  // Each folder is reported before its subfolders, siblings in name order, and ".git" is skipped:
  // seven folders in all.
  EXPECT_EQ(Patterns(Walk("*", 0x98, true)), expected);
}

TEST_F(SearchWalk, WildcardFolderComponentGivesOneCallPerMatchingFolder) {
  const std::vector<Call> calls = Walk("f*\\*.txt", 0x80, false);
  // "f*" also matches the file "file.txt", but only folders give a call.
  const std::vector<Call> expected = {{tree.Win("fa\\*.txt"), 0x80}, {tree.Win("fb\\*.txt"), 0x80}};
  EXPECT_EQ(calls, expected);
}

TEST_F(SearchWalk, DotFoldersAreNeverEntered) {
  for (const bool subfolders : {false, true}) {
    for (const std::string& call : Patterns(Walk("*\\*.txt", 0x80, subfolders))) {
      // This holds both with subfolders and without.
      EXPECT_EQ(call.find(".git"), std::string::npos) << call;
    }
  }
}

TEST_F(SearchWalk, MaskIsZeroWhereNothingMatches) {
  const std::vector<Call> calls = Walk("*.txt", 0x80, true);
  // There is one call per walked folder, matching or not: seven.
  ASSERT_EQ(calls.size(), 7u);
  EXPECT_EQ(calls[0], (Call{tree.Win("*.txt"), 0x80}));
  // "a" holds only x.bin, so its call comes with mask 0, yet the walk still goes on into "a\b".
  EXPECT_EQ(calls[1], (Call{tree.Win("a\\*.txt"), 0}));
  EXPECT_EQ(calls[2], (Call{tree.Win("a\\b\\*.txt"), 0x80}));
}

TEST_F(SearchWalk, AttributeBitsDoNotLimitTheFoldersWalkedThrough) {
  tree.File("a/b/.secret.txt");
  const std::vector<Call> calls = Walk("*.txt", 0x80 | 0x02, true);
  ASSERT_EQ(calls.size(), 7u);
  // At the top, whose .txt files are not hidden, the mask drops to 0. All seven folders are still
  // visited, and 0x82 appears where the hidden .secret.txt lies.
  EXPECT_EQ(calls[0].mask, 0u);
  EXPECT_EQ(calls[2], (Call{tree.Win("a\\b\\*.txt"), 0x82}));
}

TEST_F(SearchWalk, StoppingAtTheFirstPatternOpensNothingMore) {
  bool walked = true;
  const std::vector<Call> calls = Walk("*", 0x98, true, false, &walked);
  EXPECT_EQ(calls.size(), 1u);
  // A false answer to the first pattern ends the walk at once, and the walk returns false.
  EXPECT_FALSE(walked);
  EXPECT_EQ(Walk("zz*\\*", 0x98, true, false, &walked).size(), 0u);
  // A folder step matching nothing gives no call and still counts as a finished walk.
  EXPECT_TRUE(walked);
}

TEST_F(SearchWalk, DirectPatternGetsExactlyOneCallWhateverItsAnswer) {
  for (const bool answer : {true, false}) {
    const std::vector<Call> calls = Walk("a\\x.bin", 0, false, answer);
    const std::vector<Call> expected = {{tree.Win("a\\x.bin"), 0x98}};
    // A pattern naming one entry is reported once, with mask 0x98 whatever mask was passed, so the
    // answer has nothing further to stop.
    EXPECT_EQ(calls, expected);
  }
}

TEST_F(SearchWalk, ExistingFolderNamedExactlyIsReportedAloneEvenWithSubfolders) {
  const std::vector<Call> calls = Walk(tree.Win("a"), 0x98, true);
  const std::vector<Call> expected = {{tree.Win("a"), 0x98}};
  // Naming an existing folder reports that folder alone, without walking into it even with
  // subfolders on.
  EXPECT_EQ(calls, expected);
}

TEST_F(SearchWalk, NamePartIsLookedForBelowEveryFolder) {
  const std::vector<Call> calls = Walk("three.txt", 0x80, true);
  ASSERT_EQ(calls.size(), 7u);
  // A bare name is looked for in each of the seven folders, the last being where three.txt lies.
  EXPECT_EQ(calls.back(), (Call{tree.Win("fb\\sub\\three.txt"), 0x80}));
}

TEST_F(SearchWalk, RelativeClimbsResolveAgainstTheCurrentFolder) {
  tree.File("A/B/keep");
  tree.File("x");
  ASSERT_TRUE(SetCurrentDir(tree.Win("A\\B")));
  // Two climbs from A\B reach the tree's root.
  EXPECT_EQ(Patterns(Walk("..\\..\\x", 0x98, false)), std::vector<std::string>{tree.Win("x")});
  ASSERT_TRUE(SetCurrentDir("C:\\"));
  EXPECT_EQ(Patterns(Walk("..\\..\\tmp", 0x98, false)), std::vector<std::string>{"C:\\tmp"});
}

TEST_F(SearchWalk, LetterCaseOfComponentsIsIgnored) {
  EXPECT_EQ(Patterns(Walk("FB\\SUB\\*.TXT", 0x80, false)),
            std::vector<std::string>{tree.Win("FB\\SUB\\*.TXT")});
  // Exact components keep the typed letters. Wildcard components take the folder's own spelling,
  // and the last part stays as typed.
  EXPECT_EQ(Patterns(Walk("F?\\S*\\*.TXT", 0x80, false)),
            std::vector<std::string>{tree.Win("fb\\sub\\*.TXT")});
}

TEST_F(SearchWalk, SymbolicLinkLoopIsListedButNeverEntered) {
  std::filesystem::create_directory_symlink(tree.Root(), tree.Root() / "a" / "loop");
  std::filesystem::create_directory_symlink(tree.Root() / "c", tree.Root() / "c2");
  const std::vector<std::string> patterns = Patterns(Walk("*", 0x98, true));
  // The walk enters neither link: the folders reported are the same seven as without them.
  EXPECT_EQ(patterns.size(), 7u);
  for (const std::string& p : patterns) EXPECT_EQ(p.find("loop"), std::string::npos) << p;
  // A link the user spells out is followed: a finite list of names cannot loop.
  const std::vector<Call> named = {{tree.Win("c2\\*.txt"), 0x80}};
  EXPECT_EQ(Walk("c2\\*.txt", 0x80, true), named);
}

// Runs `check` where permissions hold: in this process, or, for root, in a child process
// that has become the unprivileged user 65534 ("nobody").
bool WithoutPrivileges(const std::function<bool()>& check) {
  // Only root needs a child process; for other users permissions already hold.
  if (!testing::RunningAsRoot()) return check();
  const pid_t pid = fork();
  if (pid == 0) {
    // The group is changed first, because after setuid the process would no longer be allowed to
    // change it.
    const bool dropped = setgid(65534) == 0 && setuid(65534) == 0;
    // _exit ends the child without running the parent's exit handlers, and its status carries the
    // check's result back.
    _exit(dropped && check() ? 0 : 1);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  // Only a normal exit with status 0 counts; a crash or a failed drop of privileges is a failure.
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST_F(SearchWalk, UnreadableFolderCountsAsEmptyAndTheWalkGoesOn) {
  // The root is opened to others so that the unprivileged user can reach it.
  ASSERT_EQ(chmod(tree.Root().c_str(), 0755), 0);
  ASSERT_EQ(chmod((tree.Root() / "a").c_str(), 0), 0);
  const std::vector<Call> expected = {
      {tree.Win("*.txt"), 0x80},     {tree.Win("a\\*.txt"), 0},
      {tree.Win("c\\*.txt"), 0x80},  {tree.Win("fa\\*.txt"), 0x80},
      {tree.Win("fb\\*.txt"), 0x80}, {tree.Win("fb\\sub\\*.txt"), 0x80}};
  // "a" is reported with mask 0 like an empty folder, and "a\b" is never reached; the other
  // folders are walked as usual.
  EXPECT_TRUE(WithoutPrivileges([&] { return Walk("*.txt", 0x80, true) == expected; }));
}

TEST_F(SearchWalk, PathsPastThreeHundredCharactersAreWalked) {
  std::string deep;
  // Twelve levels of 30 letters plus a separator give 372 characters of folders above far.txt.
  for (int i = 0; i < 12; ++i) deep += std::string(30, static_cast<char>('k' + i)) + "/";
  tree.File(deep + "far.txt");
  const std::vector<Call> calls = Walk("far.txt", 0x80, true);
  ASSERT_FALSE(calls.empty());
  // The deepest call's pattern is longer than 300 characters and still finds the file.
  EXPECT_GT(calls.back().pattern.size(), 300u);
  EXPECT_EQ(calls.back().mask, 0x80u);
}

TEST_F(SearchWalk, ChainsDeeperThanTheOpenFoldersKeptAreWalkedWhole) {
  std::string deep;
  for (int i = 0; i < 300; ++i) deep += "d/";
  tree.File(deep + "bottom.png");
  const std::vector<Call> calls = Walk("*.png", 0x80, true);
  // The tree's seven folders plus 300 nested "d" levels each get one call.
  ASSERT_EQ(calls.size(), 7u + 300u);
  const auto bottom = std::find_if(calls.begin(), calls.end(), [](const Call& c) {
    return c.pattern.ends_with("\\d\\*.png") && c.mask == 0x80;
  });
  ASSERT_NE(bottom, calls.end());
  // The bottom pattern holds 300 "\d" steps, so it is more than 600 characters long.
  EXPECT_GT(bottom->pattern.size(), 600u);
}

// "." and ".." steps anywhere in a pattern are read as those of a typed path's last part:
// "." stays, ".." climbs, "..." climbs too, and a leading "." of a name is dropped.
TEST_F(SearchWalk, StepsInTheMiddleOfAPatternAreNormalised) {
  const struct {
    const char* typed;
    const char* same_as;
  } cases[] = {
      {"fa\\..\\fb\\*", "fb\\*"},      {".\\*", "*"},
      {"fb\\.\\sub\\*", "fb\\sub\\*"}, {"fb\\sub\\..\\*.txt", "fb\\*.txt"},
      {"fb\\...\\fa\\*", "fa\\*"},     {"fb\\..\\.f*\\*.txt", "f*\\*.txt"},
      {"f*\\..\\c\\*", "c\\*"},
  };
  for (const bool subfolders : {false, true}) {
    for (const auto& c : cases) {
      const std::vector<std::string> expected = Patterns(Walk(c.same_as, 0x98, subfolders));
      ASSERT_FALSE(expected.empty()) << c.same_as;
      std::vector<std::string> walked = Patterns(Walk(c.typed, 0x98, subfolders));
      // A wildcard step before ".." reaches its parent once for every folder it matches.
      walked.erase(std::unique(walked.begin(), walked.end()), walked.end());
      EXPECT_EQ(walked, expected) << c.typed << (subfolders ? " with subfolders" : "");
    }
  }
}

TEST_F(SearchWalk, WildcardsIgnoreCaseBeyondAscii) {
  tree.File("\xc3\x84pfel/rot.txt");
  tree.File("\xef\xbc\xa1\xef\xbc\xa2/wide.txt");  // full-width "AB"
  // A first letter that differs from the folder's only in case outside ASCII still matches, and
  // the call uses the folder's own spelling.
  EXPECT_EQ(Patterns(Walk("\xc3\xa4*\\*.txt", 0x80, false)),
            std::vector<std::string>{tree.Win("\xc3\x84pfel\\*.txt")});
  EXPECT_EQ(Patterns(Walk("\xef\xbd\x81?\\*.txt", 0x80, false)),
            std::vector<std::string>{tree.Win("\xef\xbc\xa1\xef\xbc\xa2\\*.txt")});
}

// Linear in the pattern's length: a pattern of a million characters is split and walked at
// once (a quadratic split took minutes over it).
TEST_F(SearchWalk, LongPatternsAreSplitInOnePass) {
  std::string climbs;
  // 250,000 climbs make 750,000 characters. substr(3) drops the drive and its separator, and the
  // climbs stop at the root, so the pattern comes down to fa\*.
  for (int i = 0; i < 250000; ++i) climbs += "..\\";
  EXPECT_EQ(Patterns(Walk(climbs + tree.Win("fa\\*").substr(3), 0x98, false)),
            std::vector<std::string>{tree.Win("fa\\*")});
  std::string steps = tree.Win("fa");
  for (int i = 0; i < 250000; ++i) steps += "\\.\\*";
  // The pattern is a million characters long. "fa" holds only a file, so the first "*" folder step
  // matches nothing and no call is made.
  EXPECT_TRUE(Walk(steps, 0x98, true).empty());
}

TEST_F(SearchWalk, EmptyPatternEndsAtOnce) {
  bool walked = true;
  EXPECT_TRUE(Walk("", 0x98, true, true, &walked).empty());
  // An empty pattern makes no call and returns false.
  EXPECT_FALSE(walked);
}

TEST(SearchText, TypedTextIsReadAsTheDialogReadsIt) {
  using Kind = SearchRequest::Kind;
  const struct {
    const char* text;
    bool button;
    Kind kind;
    const char* pattern;
    bool subfolders;
  } cases[] = {
      {".", true, Kind::kListCurrent, "", false},
      {"..", true, Kind::kListParent, "", false},
      {"a/b", false, Kind::kSearch, "a*\\b", false},
      {"a//b", true, Kind::kSearch, "a*\\*\\b", true},
      {"c:\\p/m/t/dot", false, Kind::kSearch, "c:\\p*\\m*\\t*\\dot", false},
      {"c:\\win*\\*.bmp<", true, Kind::kSearch, "c:\\win*\\*.bmp", false},
      {"c:\\win*\\*.bmp>", false, Kind::kSearch, "c:\\win*\\*.bmp", true},
      {"x<>", false, Kind::kSearch, "x<", true},
      {"...", false, Kind::kSearch, "...", false},
  };
  for (const auto& c : cases) {
    // "." and ".." with the button list the current or parent folder. Each "/" ends a component
    // with "*", and "//" adds a "*" step. A final "<" or ">" sets subfolders off or on and is
    // removed, so in "x<>" only the last character is read. "..." stays a plain pattern.
    const SearchRequest request = ReadSearchText(c.text, c.button);
    EXPECT_EQ(request.kind, c.kind) << c.text;
    EXPECT_EQ(request.pattern, c.pattern) << c.text;
    EXPECT_EQ(request.subfolders, c.subfolders) << c.text;
  }
}

TEST(SearchText, ExampleBoxHasSixteenLinesEachEndedByALineFeed) {
  const std::string text = kSearchExampleText;
  // Sixteen line feeds, one ending each line including the last.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 16);
  EXPECT_TRUE(text.ends_with("    c:\\p*\\m*\\t*\\*dot \n"));
  EXPECT_TRUE(text.starts_with("・検索パスは、相対パスか絶対パスで指定します。\n"));
}

}  // namespace
}  // namespace pelora
