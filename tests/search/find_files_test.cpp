/*
 * Tests FindFiles, which walks the entries matching a backslash-form pattern, filtered by a mask
 * of kind and attribute bits. Error() reads 0 while an entry is current. List shows the usual
 * loop: read the entry, call Next, stop on a nonzero error, then Close. The fixture builds a small
 * tree under a temporary root, and TDriveProp and GetDiskFreeSpaceEx64 are checked last.
 */
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../support/temp_tree.h"
#include "platform/fs/drives.h"
#include "platform/fs/path_ops.h"
#include "platform/fs/paths.h"
#include "search/drive_prop.h"
#include "search/find_files.h"

namespace pelora {
namespace {

using testing::TempTree;

struct Listed {
  std::string name;
  uint32_t kind;
  friend bool operator==(const Listed&, const Listed&) = default;
};

std::vector<Listed> List(const std::string& pattern, uint32_t mask) {
  std::vector<Listed> out;
  FindFiles ff(pattern, mask);
  while (ff.Error() == 0) {
    // Only the kind bits are kept, so extra attribute bits do not break the comparisons.
    out.push_back({ff.Name(), ff.Attributes() & kKindBits});
    ff.Next();
  }
  ff.Close();
  return out;
}

// Files of known sizes, a hidden file, nested folders and a folder that holds only folders.
class FindFilesTree : public ::testing::Test {
 protected:
  void SetUp() override {
    tree.File("a.txt", 3);
    tree.File("b.TXT", 4000);
    tree.File(".profile", 10);
    tree.File("pic.jpg", 7);
    tree.File("sub/c.txt", 100);
    tree.File("sub/deep/d.txt", 1000);
    tree.Folder("onlyfolders/x");
  }
  TempTree tree;
};

TEST_F(FindFilesTree, GivesFullPathsAndNames) {
  // *.txt matches b.TXT too, so names compare without regard to case.
  FindFiles ff(tree.Win("*.txt"), 0x80);
  ASSERT_EQ(ff.Error(), 0);
  EXPECT_EQ(ff.FullPath(), tree.Win("a.txt"));
  EXPECT_EQ(ff.FindData().cFileName, tree.Win("a.txt"));
  EXPECT_EQ(ff.Name(), "a.txt");
  EXPECT_EQ(ff.GetSize(), 3u);
  // The reported attributes hold more bits than the mask 0x80 asked for.
  EXPECT_EQ(ff.Attributes(), 0xA0u);
  EXPECT_EQ(ff.Mask(), 0x80u);
  ASSERT_TRUE(ff.Next());
  EXPECT_EQ(ff.FullPath(), tree.Win("b.TXT"));
  EXPECT_EQ(ff.GetSize(), 4000u);
  EXPECT_FALSE(ff.Next());
  // After the last match Error turns to 18; a further Next gives -1, and GetSize then reads 0.
  EXPECT_EQ(ff.Error(), 18);
  EXPECT_FALSE(ff.Next());
  EXPECT_EQ(ff.Error(), -1);
  EXPECT_EQ(ff.GetSize(), 0u);
}

TEST_F(FindFilesTree, MasksSelectKindsAndAnyOfTheAttributes) {
  const std::string all = tree.Win("*");
  const std::vector<Listed> everything = {{".", 0x10},       {"..", 0x10},    {".profile", 0x80},
                                          {"a.txt", 0x80},   {"b.TXT", 0x80}, {"onlyfolders", 0x10},
                                          {"pic.jpg", 0x80}, {"sub", 0x10}};
  // Masks 63, 0x98 and 0 all list every entry, with . and .. among the folders.
  EXPECT_EQ(List(all, 63), everything);
  EXPECT_EQ(List(all, 0x98), everything);
  EXPECT_EQ(List(all, 0), everything);
  EXPECT_EQ(List(all, 0x10),
            (std::vector<Listed>{{".", 0x10}, {"..", 0x10}, {"onlyfolders", 0x10}, {"sub", 0x10}}));
  // Adding 0x02 to the file bit narrows the files to .profile, the one starting with a dot; 0x02
  // alone gives the same.
  EXPECT_EQ(List(all, 0x80 | 0x02), (std::vector<Listed>{{".profile", 0x80}}));
  EXPECT_EQ(List(all, 0x02), (std::vector<Listed>{{".profile", 0x80}}));
  EXPECT_EQ(List(all, 0x80 | 0x20).size(), 4u);
  // Any of the chosen attributes is enough: hidden or system (a pipe), which no user escapes.
  ASSERT_EQ(mkfifo((tree.Root() / "pipe").c_str(), 0600), 0);
  EXPECT_EQ(List(all, 0x80 | 0x02 | 0x04),
            (std::vector<Listed>{{".profile", 0x80}, {"pipe", 0x80}}));
  EXPECT_EQ(List(all, 0x04), (std::vector<Listed>{{"pipe", 0x80}}));
  // No folder carries 0x04, and . and .. drop out too.
  EXPECT_EQ(List(all, 0x10 | 0x04), (std::vector<Listed>{}));
  FindFiles ff(all, 63);
  // The constructor stores 63 as 0x98, and Open with 0x02 replaces the mask with 0x9A.
  EXPECT_EQ(ff.Mask(), 0x98u);
  ff.Open(all, 0x02);
  EXPECT_EQ(ff.Mask(), 0x9Au);
}

// Read-only or hidden: either is enough. Checked in a child process as an ordinary user, for
// whom a file without write permission is read-only (root may write everything).
TEST_F(FindFilesTree, ReadOnlyOrHiddenListsEither) {
  const std::string all = tree.Win("*");
  testing::OpenToEveryone(tree.Root());
  for (const char* name : {"a.txt", "b.TXT", ".profile"}) {
    // Full permissions keep these three writable even for the ordinary user, so only pic.jpg is
    // read-only below.
    std::filesystem::permissions(tree.Root() / name, std::filesystem::perms::all);
  }
  std::filesystem::permissions(tree.Root() / "pic.jpg", std::filesystem::perms::owner_read |
                                                            std::filesystem::perms::others_read);
  const auto lists_either = [&] {
    const std::vector<Listed> either = {{".profile", 0x80}, {"pic.jpg", 0x80}};
    const std::vector<Listed> read_only = {{"pic.jpg", 0x80}};
    // With 0x01 alone only pic.jpg is listed; adding 0x02 brings in .profile as well.
    return List(all, 0x80 | 0x01 | 0x02) == either && List(all, 0x80 | 0x01) == read_only;
  };
  EXPECT_EXIT(
      {
        testing::BecomeOrdinaryUser();
        std::_Exit(lists_either() ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST_F(FindFilesTree, FolderSizeSumsOnlyItsOwnFiles) {
  struct Case {
    const char* folder;
    uint64_t size;
  };
  for (const Case& c : {Case{"sub", 100}, Case{"sub\\deep", 1000}, Case{"onlyfolders", 0}}) {
    FindFiles ff(tree.Win(c.folder), 0x10);
    ASSERT_EQ(ff.Error(), 0) << c.folder;
    // sub counts 100, not 1100, because the file in deep is left out; onlyfolders gives 0.
    EXPECT_EQ(ff.GetSize(), c.size) << c.folder;
  }
}

TEST_F(FindFilesTree, DriveEntryOnlyWithTheDriveBit) {
  // Three spellings of drive C, one with a doubled backslash, each give one drive entry whose
  // FullPath is the pattern without its trailing backslashes.
  for (const char* pattern : {"C:\\", "C:", "c:\\\\"}) {
    FindFiles ff(pattern, 0x98);
    ASSERT_EQ(ff.Error(), 0) << pattern;
    EXPECT_EQ(ff.FullPath(), StripTrailingBackslashes(pattern));
    EXPECT_EQ(ff.Attributes(), 0x08u);
    EXPECT_EQ(ff.FindData().cAlternateFileName, ff.FullPath());
    EXPECT_EQ(ff.GetSize(), TDriveProp("C:").GetTotalBytes());
    EXPECT_GT(ff.GetSize(), 0u);
    EXPECT_FALSE(ff.Next());
    EXPECT_EQ(ff.Error(), -1);
  }
  // Without 0x08 the mask finds no drive entry, so Error is -1 at once.
  FindFiles none("C:\\", 0x90);
  EXPECT_EQ(none.Error(), -1);
  EXPECT_TRUE(List("C:", 0x90).empty());
}

TEST_F(FindFilesTree, ErrorsOfMissingEntries) {
  FindFiles idle;
  EXPECT_EQ(idle.Error(), -1);
  EXPECT_FALSE(idle.Next());
  EXPECT_EQ(idle.GetSize(), 0u);
  FindFiles missing(tree.Win("nothing.here"), 0x98);
  // A missing name gives 2, a missing folder in the path gives 3, and an empty pattern gives -1.
  EXPECT_EQ(missing.Error(), 2);
  FindFiles no_folder(tree.Win("gone\\*.txt"), 0x98);
  EXPECT_EQ(no_folder.Error(), 3);
  FindFiles empty("", 0x98);
  EXPECT_EQ(empty.Error(), -1);
  // Only folders match a file pattern's mask: the enumeration ends with "no more files".
  FindFiles wrong_kind(tree.Win("*.txt"), 0x10);
  EXPECT_EQ(wrong_kind.Error(), 18);
}

TEST_F(FindFilesTree, HostilePatternsGiveErrors) {
  // A huge name, thousands of stars, an embedded NUL, thousands of backslashes, a network share,
  // wildcards in folder parts and "?:" must each give an error and no entry.
  const std::vector<std::string> patterns = {
      tree.Win(std::string(100000, 'a')),
      tree.Win(std::string(5000, '*') + "z"),
      tree.Win("a.txt") + std::string(1, '\0') + "x",
      std::string(3000, '\\'),
      "\\\\server\\share\\*",
      tree.Win("*\\*\\*"),
      "?:\\*",
  };
  for (const std::string& pattern : patterns) {
    FindFiles ff(pattern, 63);
    EXPECT_NE(ff.Error(), 0) << pattern.substr(0, 60);
    EXPECT_FALSE(ff.Next());
  }
}

TEST_F(FindFilesTree, LeadingDotOfTheLastPartIsDropped) {
  tree.File("profile", 1);
  // Both .profile and profile exist, and the pattern ".profile" yields "profile".
  FindFiles ff(tree.Win(".profile"), 0x98);
  ASSERT_EQ(ff.Error(), 0);
  EXPECT_EQ(ff.Name(), "profile");
}

TEST_F(FindFilesTree, RelativePatternsUseTheCurrentFolder) {
  ASSERT_TRUE(SetCurrentDir(tree.Win("sub")));
  EXPECT_EQ(List("*.txt", 0x80), (std::vector<Listed>{{"c.txt", 0x80}}));
  // ..\A.TXT is resolved against sub and reported in the stored case, as a.txt.
  FindFiles ff("..\\A.TXT", 0x80);
  ASSERT_EQ(ff.Error(), 0);
  EXPECT_EQ(ff.FullPath(), tree.Win("a.txt"));
}

TEST_F(FindFilesTree, OpenStartsOverAndCloseKeepsTheError) {
  FindFiles ff(tree.Win("*.txt"), 0x80);
  ASSERT_EQ(ff.Error(), 0);
  // Close ends the walk but keeps Error at 0 until Next, which returns false and sets -1.
  ff.Close();
  EXPECT_EQ(ff.Error(), 0);
  EXPECT_FALSE(ff.Next());
  EXPECT_EQ(ff.Error(), -1);
  // Open starts a new walk on the same object and returns true when an entry is found.
  EXPECT_TRUE(ff.Open(tree.Win("sub\\*.txt"), 0x80));
  EXPECT_EQ(ff.Name(), "c.txt");
}

TEST(DriveProp, RootAndCapacity) {
  TempTree tree("/dev/vda / ext4 rw 0 0\n/dev/sdb1 /media/usb vfat rw 0 0\n");
  // Extra trailing backslashes collapse to one in RootPath.
  const TDriveProp c("C:\\\\\\");
  EXPECT_EQ(c.RootPath, "C:\\");
  EXPECT_EQ(c.DriveType, DRIVE_FIXED);
  EXPECT_GT(c.GetTotalBytes(), 0u);
  EXPECT_LE(c.GetFreeBytes(), c.GetTotalBytes());
  EXPECT_GT(c.BytesPerSector, 0u);
  // D: is in the table but not mounted here: a valid type with sizes 0.
  const TDriveProp d("d:");
  EXPECT_EQ(d.DriveType, DRIVE_REMOVABLE);
  EXPECT_EQ(d.GetTotalBytes(), 0u);
  const TDriveProp folder("C:\\tmp");
  // A path below a drive root gets one backslash added, has type DRIVE_NO_ROOT_DIR and sizes of 0.
  // The unknown letter Q: gets the same type.
  EXPECT_EQ(folder.RootPath, "C:\\tmp\\");
  EXPECT_EQ(folder.DriveType, DRIVE_NO_ROOT_DIR);
  EXPECT_EQ(folder.GetTotalBytes(), 0u);
  EXPECT_EQ(TDriveProp("Q:").DriveType, DRIVE_NO_ROOT_DIR);

  uint64_t total = 0;
  // The free-space call returns the same total as the TotalBytes field, and unused outputs may be
  // null. A drive without a root gives false.
  EXPECT_TRUE(GetDiskFreeSpaceEx64("C:\\", nullptr, &total, nullptr));
  EXPECT_EQ(total, c.TotalBytes);
  EXPECT_FALSE(GetDiskFreeSpaceEx64("Q:\\", nullptr, nullptr, nullptr));
}

}  // namespace
}  // namespace pelora
