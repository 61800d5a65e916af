// pelora-cli find, run as a user runs it, on a real temporary tree, and compared with GNU find.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "../support/run_command.h"
#include "../support/temp_dir.h"
#include "../support/temp_tree.h"

namespace pelora {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;
using testing::TempTree;

// The exit code and output lines of a command run in a folder of the tree.
struct TRun {
  int code;
  std::vector<std::string> lines;
};

class FindCli : public ::testing::Test {
 protected:
  // Runs `program` with `args` in `dir`; its output is kept outside the tree.
  TRun Run(const fs::path& dir, const std::string& program, const std::string& args) const {
    const testing::CommandRun run = testing::RunProgram(program, args, output_.Path(), dir);
    return {run.code, run.OutLines()};
  }
  TRun Find(const fs::path& dir, const std::string& args) const {
    return Run(dir, PELORA_CLI_PATH, "find " + args);
  }

  void SetUp() override {
    tree.File("anchor");
    tree.File("a.txt", 3);
    tree.File("B.TXT", 2000);
    tree.File("photos/c.txt", 5);
    tree.File(".git/d.txt");
    const TRun anchor = Find(tree.Root(), "anchor --no-subfolders");
    ASSERT_FALSE(anchor.lines.empty());
    const std::string& line = anchor.lines.front();
    ASSERT_TRUE(line.starts_with("path: ") && line.ends_with("\\anchor")) << line;
    win_root_ = line.substr(6, line.size() - 6 - 6);
  }

  // The paths of the run's "path: " lines, relative to the tree, with "/" between names.
  std::vector<std::string> Paths(const TRun& run) const {
    std::vector<std::string> out;
    for (const std::string& line : run.lines) {
      if (!line.starts_with("path: ")) continue;
      std::string path = line.substr(6);
      if (path.starts_with(win_root_)) path.erase(0, win_root_.size());
      std::replace(path.begin(), path.end(), '\\', '/');
      out.push_back(path);
    }
    return out;
  }

  TempTree tree;
  TempDir output_;
  std::string win_root_;  // the tree as pelora-cli names it, ending in "\"
};

TEST_F(FindCli, DefaultsAreFilesAndFoldersWithSubfoldersInNameOrder) {
  const TRun run = Find(tree.Root(), "'*'");
  EXPECT_EQ(run.code, 0);
  const std::vector<std::string> expected = {"B.TXT", "a.txt", "anchor", "photos", "photos/c.txt"};
  EXPECT_EQ(Paths(run), expected);
  EXPECT_EQ(run.lines.back(), "count: 5");
}

TEST_F(FindCli, OptionsNarrowAndOrder) {
  const struct {
    const char* args;
    std::vector<std::string> paths;
  } cases[] = {
      {"'*' --files", {"B.TXT", "a.txt", "anchor", "photos/c.txt"}},
      {"'*' --folders", {"photos"}},
      {"'*' --no-subfolders --files", {"B.TXT", "a.txt", "anchor"}},
      {"'*<' --files", {"B.TXT", "a.txt", "anchor"}},
      {"'*.txt' --order size", {"a.txt", "photos/c.txt", "B.TXT"}},
      {"'*.txt' --min-size 1KB", {"B.TXT"}},
      {"'*' --no-alone-folders --files --folders",
       {"B.TXT", "a.txt", "anchor", "photos", "photos/c.txt"}},
      {"'p*/*.txt' --no-subfolders", {"photos/c.txt"}},
  };
  for (const auto& c : cases) {
    const TRun run = Find(tree.Root(), c.args);
    EXPECT_EQ(run.code, 0) << c.args;
    EXPECT_EQ(Paths(run), c.paths) << c.args;
  }
}

TEST_F(FindCli, RowsAreTheTableText) {
  const TRun run = Find(tree.Root(), "'B.TXT' --rows --no-subfolders");
  ASSERT_EQ(run.lines.size(), 2u);
  EXPECT_TRUE(run.lines[0].starts_with("row: ")) << run.lines[0];
  EXPECT_TRUE(run.lines[0].ends_with("           2,000 ___a TXT B.TXT")) << run.lines[0];
  EXPECT_EQ(run.lines[1], "count: 1");
}

TEST_F(FindCli, NothingFoundIsNoError) {
  const TRun run = Find(tree.Root(), "'nothing*'");
  EXPECT_EQ(run.code, 0);
  EXPECT_EQ(run.lines, std::vector<std::string>{"count: 0"});
}

TEST_F(FindCli, DotListsTheCurrentFolder) {
  const TRun run = Find(tree.Root() / "photos", ". --files --min-size 1GB");
  EXPECT_EQ(run.code, 0);
  ASSERT_EQ(run.lines.size(), 2u);
  EXPECT_TRUE(run.lines[0].ends_with("\\photos\\c.txt")) << run.lines[0];
}

TEST_F(FindCli, BadArgumentsAreUsageErrors) {
  for (const char* args : {"", "'*' --order colour", "'*' --min-size big", "'*' --from 2005-13-40",
                           "'*' --date-type born", "'*' --bogus", "a b", "'*' --max-size"}) {
    EXPECT_EQ(Find(tree.Root(), args).code, 2) << args;
  }
}

// The same set of paths as GNU find, less what lies under folders beginning with "." (never
// entered) and with links to files counted as files (links are followed); a link loop ends.
TEST_F(FindCli, SameFilesAsGnuFind) {
  tree.File("pics/one.png");
  tree.File("pics/Two.PNG");
  tree.File("pics/deep/er/three.png");
  tree.File("pics/.cache/four.png");
  tree.File(".hidden/five.png");
  tree.File("pics/.six.png");
  tree.File("pics/notpng.txt");
  tree.Folder("pics/folder.png");
  fs::create_directory_symlink(tree.Root(), tree.Root() / "pics" / "loop");
  fs::create_symlink(tree.Root() / "pics" / "one.png", tree.Root() / "linked.png");
  const TRun ours = Find(tree.Root(), "'*.png' --files");
  ASSERT_EQ(ours.code, 0);
  const TRun theirs = Run(tree.Root(), "find", ". -iname '*.png' -xtype f -not -path '*/.*/*'");
  ASSERT_EQ(theirs.code, 0);
  std::set<std::string> expected;
  for (const std::string& line : theirs.lines) expected.insert(line.substr(2));
  const std::vector<std::string> paths = Paths(ours);
  EXPECT_EQ(std::set<std::string>(paths.begin(), paths.end()), expected);
  EXPECT_EQ(expected.size(), 5u);
}

TEST_F(FindCli, NamesWithLineEndsStayOnOneLine) {
  tree.File("odd/new\nline.txt");
  tree.File("odd/100%.txt");
  tree.File("odd/tab\there.txt");
  const TRun run = Find(tree.Root(), "'odd\\*' --files");
  EXPECT_EQ(run.code, 0);
  const std::vector<std::string> expected = {"odd/100%25.txt", "odd/new%0Aline.txt",
                                             "odd/tab%09here.txt"};
  EXPECT_EQ(Paths(run), expected);
  EXPECT_EQ(run.lines.size(), 4u);
  const TRun rows = Find(tree.Root(), "'odd\\new*' --files --rows");
  ASSERT_EQ(rows.lines.size(), 2u);
  EXPECT_TRUE(rows.lines[0].ends_with(" new%0Aline.txt")) << rows.lines[0];
}

TEST_F(FindCli, DoubleDashEndsTheOptions) {
  tree.File("-x.txt");
  tree.File("--y.txt");
  const TRun run = Find(tree.Root(), "--files --no-subfolders -- '-*'");
  EXPECT_EQ(run.code, 0);
  EXPECT_EQ(Paths(run), (std::vector<std::string>{"--y.txt", "-x.txt"}));
  EXPECT_EQ(Find(tree.Root(), "--files -- '--y*' --no-subfolders").code, 2);  // a second TEXT
  EXPECT_EQ(Find(tree.Root(), "'-x*'").code, 2);                              // an unknown option
}

// A chain of folders "d", `depth` deep, with `leaf` at the bottom, made and removed one name
// at a time: its paths are longer than the system's limit for a path.
class FolderChain {
 public:
  FolderChain(const fs::path& root, int depth, const char* leaf) : leaf_(leaf) {
    fs::create_directory(root);
    int fd = open(root.c_str(), O_RDONLY | O_DIRECTORY);
    for (int i = 0; i < depth && fd >= 0; ++i) {
      mkdirat(fd, "d", 0755);
      const int next = openat(fd, "d", O_RDONLY | O_DIRECTORY);
      close(fd);
      fd = next;
    }
    if (fd >= 0) close(openat(fd, leaf, O_WRONLY | O_CREAT, 0644));
    bottom_ = fd;
  }
  ~FolderChain() {
    if (bottom_ < 0) return;
    unlinkat(bottom_, leaf_.c_str(), 0);
    int fd = bottom_;
    while (true) {
      const int parent = openat(fd, "..", O_RDONLY | O_DIRECTORY);
      close(fd);
      if (parent < 0 || unlinkat(parent, "d", AT_REMOVEDIR) != 0) {
        if (parent >= 0) close(parent);
        break;
      }
      fd = parent;
    }
  }
  FolderChain(const FolderChain&) = delete;
  FolderChain& operator=(const FolderChain&) = delete;
  bool Made() const { return bottom_ >= 0; }

 private:
  std::string leaf_;
  int bottom_ = -1;
};

// The walk keeps its own stack: a chain 3,000 folders deep is walked whole with a 1 MB stack.
TEST_F(FindCli, ChainThreeThousandDeepWorksWithASmallStack) {
  FolderChain chain(tree.Root() / "chain", 3000, "f.png");
  ASSERT_TRUE(chain.Made());
  const std::string command =
      "ulimit -s 1024 && exec " + testing::ShellQuoted(PELORA_CLI_PATH) + " find '*.png' --files";
  const TRun run = Run(tree.Root() / "chain", "bash", "-c " + testing::ShellQuoted(command));
  EXPECT_EQ(run.code, 0);
  ASSERT_EQ(run.lines.size(), 2u);
  std::string bottom;
  for (int i = 0; i < 3000; ++i) bottom += "\\d";
  EXPECT_TRUE(run.lines[0].ends_with(bottom + "\\f.png")) << run.lines[0].substr(0, 200);
  EXPECT_EQ(run.lines[1], "count: 1");
}

}  // namespace
}  // namespace pelora
