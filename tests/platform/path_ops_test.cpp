/*
 * Checks the path string helpers with tables of inputs and expected results: trimming and adding
 * trailing backslashes, splitting a path into folder, name, extension and drive, replacing an
 * extension, and turning a search pattern into a full path. The search-path tests first set the
 * process's current folder, because relative patterns are resolved against it.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../support/temp_tree.h"
#include "platform/fs/path_ops.h"
#include "platform/fs/paths.h"
#include "search/search_path.h"

namespace pelora {
namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;

TEST(PathOps, BackslashHelpers) {
  // Every trailing backslash goes: "a\b\\" becomes "a\b", and "\\" alone becomes empty.
  for (const auto& [in, out] :
       Pairs{{"C:\\", "C:"}, {"\\\\", ""}, {"a\\b\\\\", "a\\b"}, {"", ""}}) {
    EXPECT_EQ(StripTrailingBackslashes(in), out) << in;
  }
  // A backslash is added only when one is missing, and an empty string stays empty.
  for (const auto& [in, out] : Pairs{{"C:", "C:\\"}, {"C:\\", "C:\\"}, {"", ""}, {"a", "a\\"}}) {
    EXPECT_EQ(AppendBackslash(in), out) << in;
  }
}

TEST(PathOps, ExtractParts) {
  struct Case {
    const char* path;
    const char* file_path;
    const char* dir;
    const char* name;
    const char* ext;
    const char* drive;
  };
  // The path keeps its final backslash and the folder drops it, except at a root such as "c:\".
  // The extension is taken from the name alone, so "a.b\c" has none.
  const std::vector<Case> cases = {
      {"c:\\a\\b.txt", "c:\\a\\", "c:\\a", "b.txt", ".txt", "c:"},
      {"c:\\a", "c:\\", "c:\\", "a", "", "c:"},
      {"c:\\", "c:\\", "c:\\", "", "", "c:"},
      {"c:x.y.z", "c:", "c:", "x.y.z", ".z", "c:"},
      {"a.b\\c", "a.b\\", "a.b", "c", "", ""},
      {"\\\\srv\\share\\f.jpg", "\\\\srv\\share\\", "\\\\srv\\share", "f.jpg", ".jpg",
       "\\\\srv\\share"},
      {"name.", "", "", "name.", ".", ""},
      // A colon past the drive belongs to a name, as POSIX names may hold one.
      {"C:\\man\\Algorithm::Diff.3pm.gz", "C:\\man\\", "C:\\man", "Algorithm::Diff.3pm.gz", ".gz",
       "C:"},
      {"C:\\a:b\\c", "C:\\a:b\\", "C:\\a:b", "c", "", "C:"},
      {"C:\\x:\\f", "C:\\x:\\", "C:\\x:", "f", "", "C:"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(ExtractFilePath(c.path), c.file_path);
    EXPECT_EQ(ExtractFileDir(c.path), c.dir);
    EXPECT_EQ(ExtractFileName(c.path), c.name);
    EXPECT_EQ(ExtractFileExt(c.path), c.ext);
    EXPECT_EQ(ExtractFileDrive(c.path), c.drive);
  }
}

TEST(PathOps, ChangeExtension) {
  struct Case {
    const char* path;
    const char* ext;
    const char* result;
  };
  // An empty result means no change: there is no name, the new extension holds a dot past its
  // first character, or the name is only an extension.
  const std::vector<Case> cases = {
      {"C:\\pic\\a.bmp", "jpg", "C:\\pic\\a.jpg"},
      {"C:\\pic\\a", ".jpg", "C:\\pic\\a.jpg"},
      {"C:\\pic\\", "jpg", ""},
      {"C:\\pic\\a.bmp", "j.pg", ""},
      {"C:\\pic\\a.bmp", ".", ""},
      {"C:\\pic\\a.bmp", ".j.pg", ""},
      {"C:\\pic\\a.b.bmp", "jpg", "C:\\pic\\a.b.jpg"},
      {"C:\\pic\\.bmp", "jpg", ""},
      {"a.bmp", "", "a."},
      {"C:\\p.d\\a", "jpg", "C:\\p.d\\a.jpg"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ChangeExtension(c.path, c.ext), c.result) << c.path << " + " << c.ext;
  }
}

TEST(NormalizeSearchPath, ResolvesAgainstTheCurrentFolder) {
  testing::TempTree tree;
  tree.Folder("Data");
  // Each expectation below depends on this current folder, so the test stops if it cannot be set.
  ASSERT_TRUE(SetCurrentDir(tree.Win("Data")));
  const std::string data = tree.Win("Data");
  const std::string parent = tree.Win();
  // Input is trimmed, a name's leading dot is dropped (".txt" gives "txt"), and "..." acts as
  // "..".
  const Pairs cases = {
      {"*", data + "\\*"},
      {"f*\\*.txt", data + "\\f*\\*.txt"},
      {"..\\f*", parent + "\\f*"},
      {".\\a\\b", data + "\\a\\b"},
      {"c:\\win*\\*.bmp", "c:\\win*\\*.bmp"},
      {"  \t*.jpg \n", data + "\\*.jpg"},
      {".txt", data + "\\txt"},
      {"...", parent},
      {"..", parent},
      {".", data},
      {"C:\\Data\\.cfg", "C:\\Data\\cfg"},
      {"C:\\", "C:"},
      {"c:\\..\\x", "c:\\..\\x"},
      {"c:x", "c:\\x"},
      {"\\dir\\*", "\\dir\\*"},
      {"", ""},
      {"   ", ""},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(NormalizeSearchPath(in), out) << in;
}

TEST(NormalizeSearchPath, ParentOfTheRootIsTheRoot) {
  testing::TempTree tree;
  // Going up from a root stays at that root, so "..\..\x" gives "C:\x".
  ASSERT_TRUE(SetCurrentDir("C:\\"));
  EXPECT_EQ(NormalizeSearchPath("..\\..\\x"), "C:\\x");
  EXPECT_EQ(NormalizeSearchPath("*"), "C:\\*");
}

}  // namespace
}  // namespace pelora
