/*
 * Tests the layer that presents the POSIX file system in Windows terms. It covers mount-table
 * parsing and drive letters, conversion of paths between drive-letter and POSIX forms, wildcard
 * matching, file times, case-insensitive path lookup, folder listing with Windows error codes,
 * file attributes and disk space. DriveListTest installs a fixed mount table before each of its
 * tests, so the drive letters do not depend on the machine. The tests that use the fixture share
 * this one table.
 */
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../support/temp_tree.h"
#include "platform/fs/drives.h"
#include "platform/fs/file_info.h"
#include "platform/fs/find_file.h"
#include "platform/fs/paths.h"
#include "platform/fs/wildcard.h"

namespace pelora {
namespace {

using testing::TempTree;

// Mount points escape spaces as \040. The expected drives below show which lines get a letter. The
// proc, sysfs, /run and /home lines get none, and neither does the repeated USB stick line.
constexpr const char* kMounts =
    "proc /proc proc rw 0 0\n"
    "/dev/vda / ext4 rw 0 0\n"
    "/dev/vdb /home ext4 rw 0 0\n"
    "/dev/sdb1 /media/user/USB\\040STICK vfat rw 0 0\n"
    "tmpfs /tmp tmpfs rw 0 0\n"
    "tmpfs /run tmpfs rw 0 0\n"
    "server:/export /net/share nfs4 rw 0 0\n"
    "/dev/sr0 /media/cdrom iso9660 ro 0 0\n"
    "sysfs /sys sysfs rw 0 0\n"
    "/dev/sdc1 /mnt/backup ext4 rw 0 0\n"
    "/dev/sdb1 /media/user/USB\\040STICK vfat rw 0 0\n"
    "tmpfs /dev/shm tmpfs rw 0 0\n";

class DriveListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The source is a callable that returns the table's text, so ListDrives and the path
    // conversions see these lines instead of the real table.
    SetMountTableSource([] { return std::string(kMounts); });
  }
  // Clearing the source after each test keeps the fixed table out of tests that don't use this
  // fixture.
  void TearDown() override { SetMountTableSource(nullptr); }
};

TEST(MountTable, DecodesEscapesAndSkipsShortLines) {
  // The octal escapes decode, \040 to a space and \134 to a backslash. "\04" has only two digits
  // and stays as written. The one-word line and the empty line are dropped, but a line of four
  // fields is kept.
  const std::vector<TMountEntry> mounts =
      ParseMountTable("a /x\\040y\\134z ext4 rw 0 0\nbroken\n\nb /q\\04 nfs rw\n");
  ASSERT_EQ(mounts.size(), 2u);
  EXPECT_EQ(mounts[0].mountPoint, "/x y\\z");
  EXPECT_EQ(mounts[0].fsType, "ext4");
  EXPECT_EQ(mounts[1].mountPoint, "/q\\04");
}

TEST_F(DriveListTest, LettersFollowTheMountTable) {
  struct Expected {
    char letter;
    uint32_t type;
    const char* mount;
  };
  // Letters follow table order from C for "/". tmpfs gives RAMDISK, nfs4 gives REMOTE and iso9660
  // gives CDROM. The ext4 mount under /mnt is removable, like the one under /media.
  const std::vector<Expected> expected = {
      {'C', DRIVE_FIXED, "/"},
      {'D', DRIVE_REMOVABLE, "/media/user/USB STICK"},
      {'E', DRIVE_RAMDISK, "/tmp"},
      {'F', DRIVE_REMOTE, "/net/share"},
      {'G', DRIVE_CDROM, "/media/cdrom"},
      {'H', DRIVE_REMOVABLE, "/mnt/backup"},
      {'I', DRIVE_RAMDISK, "/dev/shm"},
  };
  const std::vector<TDriveInfo> drives = ListDrives();
  ASSERT_EQ(drives.size(), expected.size());
  for (size_t i = 0; i < drives.size(); ++i) {
    SCOPED_TRACE(drives[i].mountPoint);
    EXPECT_EQ(drives[i].letter, expected[i].letter);
    EXPECT_EQ(drives[i].root, std::string(1, expected[i].letter) + ":\\");
    EXPECT_EQ(drives[i].type, expected[i].type);
    EXPECT_EQ(drives[i].mountPoint, expected[i].mount);
  }
}

TEST_F(DriveListTest, DriveTypeOfRoots) {
  // The letter may be in either case and the trailing backslash may be left out. Anything other
  // than the root of an assigned letter gives DRIVE_NO_ROOT_DIR, including a subfolder, a UNC
  // share and an unassigned letter.
  const std::vector<std::pair<const char*, uint32_t>> cases = {
      {"C:\\", DRIVE_FIXED},
      {"c:", DRIVE_FIXED},
      {"D:\\", DRIVE_REMOVABLE},
      {"F:\\", DRIVE_REMOTE},
      {"G:\\", DRIVE_CDROM},
      {"E:\\", DRIVE_RAMDISK},
      {"Z:\\", DRIVE_NO_ROOT_DIR},
      {"C:\\home\\", DRIVE_NO_ROOT_DIR},
      {"\\\\srv\\share\\", DRIVE_NO_ROOT_DIR},
      {"nonsense", DRIVE_NO_ROOT_DIR},
  };
  for (const auto& [root, type] : cases) EXPECT_EQ(GetDriveType(root), type) << root;
}

TEST_F(DriveListTest, PathsConvertBothWays) {
  // Both separators are accepted and doubled ones collapse. ".." stops at the drive's mount point,
  // so "D:\..\.." stays at the stick. An unknown letter, a UNC path or empty input gives an empty
  // string.
  const std::vector<std::pair<const char*, const char*>> to_posix = {
      {"C:\\", "/"},
      {"C:", "/"},
      {"c:\\Data\\a.txt", "/Data/a.txt"},
      {"C:/Data//b", "/Data/b"},
      {"C:\\a\\..\\..\\b", "/b"},
      {"D:\\pics\\x.jpg", "/media/user/USB STICK/pics/x.jpg"},
      {"D:\\..\\..", "/media/user/USB STICK"},
      {"F:\\", "/net/share"},
      {"Q:\\x", ""},
      {"\\\\server\\share\\x", ""},
      {"", ""},
  };
  for (const auto& [win, posix] : to_posix) EXPECT_EQ(ToPosixPath(win), posix) << win;
  // The longest mount point that prefixes the path wins, so "/media/user/USB STICK" maps to D:
  // while "/media/user" stays on C:. A backslash inside a POSIX name has no Windows form and gives
  // an empty string.
  const std::vector<std::pair<const char*, const char*>> to_windows = {
      {"/", "C:\\"},
      {"/home/user", "C:\\home\\user"},
      {"/media/user/USB STICK", "D:\\"},
      {"/media/user/USB STICK/a/b", "D:\\a\\b"},
      {"/media/user", "C:\\media\\user"},
      {"/tmp/x", "E:\\x"},
      {"/a/./b/../c", "C:\\a\\c"},
      {"/a/back\\slash", ""},
  };
  for (const auto& [posix, win] : to_windows) EXPECT_EQ(ToWindowsPath(posix), win) << posix;
}

TEST(Wildcard, MatchesLikeTheWindowsFileSystems) {
  struct Case {
    const char* name;
    const char* pattern;
    bool match;
  };
  const std::vector<Case> cases = {
      {"a.txt", "*", true},
      {"a.txt", "*.TXT", true},
      {"A.TXT", "a.txt", true},
      {"a.txt", "?.txt", true},
      {"ab.txt", "?.txt", false},
      {"abc", "a*c", true},
      {"abc", "a*b", false},
      {"", "*", true},
      {"abc", "*.*", true},
      {"abc", "a*.*", true},
      {"a.b.c", "*.c", true},
      {"readme", "*.txt", false},
      {"日本.txt", "??.txt", true},
      {"日本.txt", "?.txt", false},
      {"x", "", false},
      {"aaaaaaaaaaaaaaaaaaaaaaaaaaaaab", "*a*a*a*a*a*a*c", false},
      // Letter case is ignored by Unicode's simple case folding, not only for ASCII.
      {"Ärger.txt", "ä*", true},
      {"ärger.txt", "ÄRGER.TXT", true},
      {"ＡＢＣ.jpg", "ａｂｃ.*", true},
      {"ΣΟΦΙΑ", "σοφια", true},
      {"ς", "Σ", true},
      {"straße", "STRAẞE", true},
      {"\u212A", "k", true},  // the Kelvin sign
      {"ä", "a", false},
      {"ß", "ss", false},  // simple folding: one character stays one
      // A byte that begins no character is one character, equal only to itself.
      {"\xff.txt", "?.txt", true},
      {"\xff", "\xfe", false},
      {"\xc3", "\xc3", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MatchesWildcard(c.name, c.pattern), c.match) << c.name << " ~ " << c.pattern;
  }
}

TEST(FileTime, ConvertsFromUnixTime) {
  // Unix time zero maps to the fixed offset. The pair (1, 500) adds one second, which is
  // 10,000,000 ticks of 100 ns, and 500 ns, which is 5 ticks, giving ...010000005. Out-of-range
  // times clamp to 0 or to UINT64_MAX, and whole seconds round-trip.
  EXPECT_EQ(UnixToFileTime(0, 0), 116444736000000000ull);
  EXPECT_EQ(UnixToFileTime(1, 500), 116444736010000005ull);
  EXPECT_EQ(UnixToFileTime(-kFileTimeEpochOffsetSeconds - 1, 0), 0u);
  EXPECT_EQ(UnixToFileTime(INT64_MAX / 2, 0), UINT64_MAX);
  EXPECT_EQ(FileTimeToUnixSeconds(UnixToFileTime(1116199800, 0)), 1116199800);
}

// ResolveExistingPath returns the spelling found on disk for a path given in any case. It returns
// nothing when a component is missing.
TEST(FsPaths, ResolvesExistingPathsIgnoringCase) {
  TempTree tree;
  tree.File("Data/Sub/Photo.JPG", 3);
  const std::string root = tree.Root().string();
  EXPECT_EQ(ResolveExistingPath(root + "/data/SUB/photo.jpg"), root + "/Data/Sub/Photo.JPG");
  EXPECT_EQ(ResolveExistingPath(root + "/Data/Sub/Photo.JPG"), root + "/Data/Sub/Photo.JPG");
  EXPECT_FALSE(ResolveExistingPath(root + "/data/missing/photo.jpg"));
  EXPECT_TRUE(DirectoryExists(tree.Win("DATA\\sub")));
  EXPECT_FALSE(DirectoryExists(tree.Win("Data\\Sub\\Photo.JPG")));
  EXPECT_TRUE(PathExists(tree.Win("data\\sub\\photo.jpg")));
}

TEST(FsPaths, CurrentDirectoryAndTemporaryFolder) {
  TempTree tree;
  tree.Folder("Work");
  // The folder is set with a lower-case name, but GetCurrentDir reports the spelling on disk. A
  // failed change leaves the current folder where it was.
  ASSERT_TRUE(SetCurrentDir(tree.Win("work")));
  EXPECT_EQ(GetCurrentDir(), tree.Win("Work"));
  EXPECT_EQ(CurrentDrive(), "C:");
  EXPECT_FALSE(SetCurrentDir(tree.Win("missing")));
  EXPECT_EQ(GetCurrentDir(), tree.Win("Work"));

  // TMPDIR is saved and restored so that later tests see the environment unchanged.
  const char* old = std::getenv("TMPDIR");
  const std::string saved = old ? old : "";
  setenv("TMPDIR", tree.Root().c_str(), 1);
  // The temporary folder follows TMPDIR and ends in a backslash. When TMPDIR names a missing
  // folder it falls back to C:\tmp\.
  EXPECT_EQ(GetTempFolder(), tree.Win() + "\\");
  setenv("TMPDIR", (tree.Root() / "missing").c_str(), 1);
  EXPECT_EQ(GetTempFolder(), "C:\\tmp\\");
  if (old) {
    setenv("TMPDIR", saved.c_str(), 1);
  } else {
    unsetenv("TMPDIR");
  }
}

// Drains a search by calling First and then Next until one returns false, keeping the names in
// order. LastError, read after the loop, gives the code that ended it.
std::vector<std::string> NamesOf(const std::string& pattern, int32_t* error = nullptr) {
  std::vector<std::string> names;
  TFindFile find;
  TFindEntry entry;
  bool ok = find.First(pattern, entry);
  while (ok) {
    names.push_back(entry.name);
    ok = find.Next(entry);
  }
  if (error) *error = find.LastError();
  return names;
}

// The listing is sorted, and "*" puts "." and ".." first. A name on disk that contains a backslash
// is never listed. Asking for it by name finds nothing either, since the backslash splits it into
// a folder and a file.
TEST(FindFile, ListsSortedMatchesAndSkipsNamesWithBackslashes) {
  TempTree tree;
  tree.File("b.txt", 5);
  tree.File("A.TXT", 1);
  tree.File("c.jpg");
  tree.File("we\\ird.txt");
  tree.Folder("sub");
  int32_t error = 0;
  EXPECT_EQ(NamesOf(tree.Win("*.txt"), &error), (std::vector<std::string>{"A.TXT", "b.txt"}));
  EXPECT_EQ(error, ERROR_NO_MORE_FILES);
  EXPECT_EQ(NamesOf(tree.Win("*")),
            (std::vector<std::string>{".", "..", "A.TXT", "b.txt", "c.jpg", "sub"}));
  EXPECT_EQ(NamesOf(tree.Win("B.TXT")), (std::vector<std::string>{"b.txt"}));
  EXPECT_TRUE(NamesOf(tree.Win("we\\ird.txt")).empty());
}

TEST(FindFile, ReportsWindowsErrors) {
  TempTree tree;
  tree.File("a.txt");
  // A pattern with no match, or a missing file, gives FILE_NOT_FOUND. A missing folder, a file
  // used as a folder or an unknown drive gives PATH_NOT_FOUND. A wildcard in the folder part gives
  // INVALID_NAME.
  const std::vector<std::pair<std::string, int32_t>> cases = {
      {tree.Win("*.bmp"), ERROR_FILE_NOT_FOUND},
      {tree.Win("missing.txt"), ERROR_FILE_NOT_FOUND},
      {tree.Win("missing\\*"), ERROR_PATH_NOT_FOUND},
      {tree.Win("a.txt\\*"), ERROR_PATH_NOT_FOUND},
      {tree.Win("a*\\x"), ERROR_INVALID_NAME},
      {tree.Win() + "\\", ERROR_FILE_NOT_FOUND},
      {"Q:\\*", ERROR_PATH_NOT_FOUND},
  };
  for (const auto& [pattern, code] : cases) {
    int32_t error = 0;
    EXPECT_TRUE(NamesOf(pattern, &error).empty()) << pattern;
    EXPECT_EQ(error, code) << pattern;
  }
  // Next on a search that was never started returns false instead of listing anything.
  TFindFile never_opened;
  TFindEntry entry;
  EXPECT_FALSE(never_opened.Next(entry));
}

TEST(FindFile, DriveRootHasNoDotEntries) {
  TempTree tree;
  // Only the first name is checked, because the "*" listing above puts dot entries first.
  const std::vector<std::string> names = NamesOf("C:\\*");
  ASSERT_FALSE(names.empty());
  EXPECT_NE(names[0], ".");
  EXPECT_NE(names[0], "..");
}

// A regular file is ARCHIVE, and a leading dot adds HIDDEN. A FIFO is SYSTEM. A symlink is a
// REPARSE_POINT, and a link to a folder is also a DIRECTORY. READONLY is masked out because it
// depends on the user running the test.
TEST(FileInfo, AttributesFollowTheEntryKind) {
  TempTree tree;
  tree.File("plain.txt", 7);
  tree.File(".hidden");
  tree.Folder("dir");
  const std::string root = tree.Root().string();
  ASSERT_EQ(mkfifo((root + "/pipe").c_str(), 0600), 0);
  std::filesystem::create_symlink(root + "/nowhere", root + "/dangling");
  std::filesystem::create_directory_symlink(root + "/dir", root + "/dirlink");
  const std::vector<std::pair<std::string, uint32_t>> cases = {
      {"plain.txt", FILE_ATTRIBUTE_ARCHIVE},
      {".hidden", FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_HIDDEN},
      {"dir", FILE_ATTRIBUTE_DIRECTORY},
      {"pipe", FILE_ATTRIBUTE_SYSTEM},
      {".", FILE_ATTRIBUTE_DIRECTORY},
      {"dangling", FILE_ATTRIBUTE_REPARSE_POINT},
      {"dirlink", FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT},
  };
  for (const auto& [name, attributes] : cases) {
    TFileInfo info;
    ASSERT_TRUE(ReadPathInfo(root + "/" + name, info)) << name;
    EXPECT_EQ(info.attributes & ~FILE_ATTRIBUTE_READONLY, attributes) << name;
  }
  TFileInfo info;
  ASSERT_TRUE(ReadPathInfo(root + "/plain.txt", info));
  EXPECT_EQ(info.size, 7u);
  // The write time must lie after a fixed past instant and the creation time must be set. A
  // missing path makes ReadPathInfo return false.
  EXPECT_GT(info.lastWriteTime, UnixToFileTime(946684800, 0));  // after 2000
  EXPECT_GT(info.creationTime, 0u);
  EXPECT_FALSE(ReadPathInfo(root + "/missing", info));
}

// Checked in a child process as an ordinary user, since root may write everything.
TEST(FileInfo, ReadOnlyWhenTheUserMayNotWrite) {
  // OpenToEveryone lets the dropped-down user reach the tree, and the file is made readable but
  // not writable. The child exits with 1 when the read fails, 2 when the attributes are wrong and
  // 0 only for ARCHIVE with READONLY.
  TempTree tree;
  const auto path = tree.File("locked.txt");
  testing::OpenToEveryone(tree.Root());
  std::filesystem::permissions(
      path, std::filesystem::perms::owner_read | std::filesystem::perms::others_read);
  EXPECT_EXIT(
      {
        testing::BecomeOrdinaryUser();
        TFileInfo info;
        const bool read = ReadPathInfo(path.string(), info);
        std::_Exit(!read                                                                   ? 1
                   : info.attributes == (FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_READONLY) ? 0
                                                                                           : 2);
      },
      ::testing::ExitedWithCode(0), "");
}

// Checked in a child process as an ordinary user, since root reads every folder.
TEST(FindFile, UnreadableFolderIsAccessDenied) {
  // "closed" has no permission bits at all. Listing inside it must report ACCESS_DENIED, not a
  // missing path.
  TempTree tree;
  tree.File("closed/a.txt");
  testing::OpenToEveryone(tree.Root());
  std::filesystem::permissions(tree.Root() / "closed", std::filesystem::perms::none);
  EXPECT_EXIT(
      {
        testing::BecomeOrdinaryUser();
        int32_t error = 0;
        const bool empty = NamesOf(tree.Win("closed\\*"), &error).empty();
        std::_Exit(empty && error == ERROR_ACCESS_DENIED ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST(DiskSpace, ReadsTheFileSystemOfTheRoot) {
  TempTree tree;
  TDiskSpace space;
  // Without the fixture, C: is the real table's "/". Free space can't exceed the total, and space
  // available to the user can't exceed free space.
  ASSERT_TRUE(ReadDiskSpace("C:\\", space));
  EXPECT_GT(space.totalBytes, 0u);
  EXPECT_LE(space.totalFreeBytes, space.totalBytes);
  EXPECT_LE(space.freeBytesAvailable, space.totalFreeBytes);
  EXPECT_EQ(space.bytesPerSector, 512u);
  EXPECT_FALSE(ReadDiskSpace("Q:\\", space));
}

}  // namespace
}  // namespace pelora
