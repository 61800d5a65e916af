// pelora-cli info and edit on Windows bitmaps, run as a user runs them.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "../support/run_command.h"
#include "../support/temp_dir.h"
#include "../support/test_data.h"
#include "picture/bitmap_ex.h"

namespace pelora {
namespace {

namespace fs = std::filesystem;

// A file of the BMP Suite copied into tests/data.
fs::path Suite(const std::string& file) {
  // The path names a BMP Suite file under "bmpsuite/" in the test data, and its folder prefix
  // stays part of `file`.
  return testing::TestData("bmpsuite/" + file);
}

class CliBitmapTest : public ::testing::Test {
 protected:
  // The third argument is the folder where the captured stdout and stderr are kept, so every run
  // leaves its capture files in `dir_`. The test in EditFailureLeavesNoOutputFile counts on
  // exactly that.
  testing::CommandRun Run(const std::string& args) {
    return testing::RunProgram(PELORA_CLI_PATH, args, dir_.Path());
  }
  // Arguments are split into words like a shell command line, so every path handed to `Run` is
  // quoted first.
  static std::string Quoted(const fs::path& p) { return testing::ShellQuoted(p.string()); }
  fs::path File(const std::string& name) const { return dir_.File(name); }

  testing::TempDir dir_;
};

TEST_F(CliBitmapTest, InfoPrintsHeaderFactsAndTheHoverText) {
  // The hover line shows the 8788-byte file as "8KB", so the kilobyte figure is not rounded up
  // (8788 / 1024 ≈ 8.6).
  const testing::CommandRun r = Run("info " + Quoted(Suite("g/pal8rle.bmp")));
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out,
            "kind: bmp\nwidth: 127\nheight: 64\nbits: 8\ncolors: 252\nbytes: 8788\nrle: yes\n"
            "hover:  .BMP   8KB 8bpp-bitmap 127×64 RLE\n"
            "orientation: 1\nicc: none\nmetadata: 0 (exif 0, icc 0, xmp 0, comment 0)\n");
  // Only a substring is checked: a file without RLE keeps the compression slot of the hover text
  // as blanks, and the line ends in spaces.
  const testing::CommandRun plain = Run("info " + Quoted(Suite("g/rgb24.bmp")));
  EXPECT_NE(plain.out.find("rle: no\nhover:  .BMP  24KB 24bpp-bitmap 127×64  \n"),
            std::string::npos);
}

TEST_F(CliBitmapTest, InfoFailsOnABrokenOrMissingFile) {
  // A file that fails to decode and a path that does not exist must both end with code 1, an error
  // on stderr and no stdout at all.
  for (const fs::path& f : {Suite("x/ba-bm.bmp"), File("missing.bmp")}) {
    const testing::CommandRun r = Run("info " + Quoted(f));
    EXPECT_EQ(r.code, 1) << f;
    EXPECT_FALSE(r.err.empty());
    EXPECT_TRUE(r.out.empty());
  }
}

TEST_F(CliBitmapTest, EditWithoutOperationsRewritesThePicture) {
  const fs::path out = File("out.bmp");
  // With no operations, the RLE file is decoded and written out again. The loop below expects its
  // pixels to equal those of the uncompressed pal4.bmp.
  const testing::CommandRun r =
      Run("edit " + Quoted(Suite("g/pal4rle.bmp")) + " -o " + Quoted(out));
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out, "width: 127\nheight: 64\nbits: 4\ncolors: 12\n");
  TBitmapEX source;
  source.LoadFromFile(Suite("g/pal4.bmp").string());
  TBitmapEX written;
  written.LoadFromFile(out.string());
  // The width is asserted first so that `PixelColor` is never read outside a smaller written
  // picture.
  ASSERT_EQ(written.Width(), 127);
  for (int y = 0; y < 64; ++y) {
    for (int x = 0; x < 127; ++x) ASSERT_EQ(written.PixelColor(x, y), source.PixelColor(x, y));
  }
}

TEST_F(CliBitmapTest, EditFailureLeavesNoOutputFile) {
  // Every pass writes to the same out.bmp, so the existence check in one pass can only pass if the
  // earlier failures left nothing behind either.
  for (const char* name : {"b/badrle.bmp", "b/reallybig.bmp", "b/shortfile.bmp", "x/ba-bm.bmp"}) {
    const fs::path out = File("out.bmp");
    const testing::CommandRun r = Run("edit " + Quoted(Suite(name)) + " -o " + Quoted(out));
    EXPECT_EQ(r.code, 1) << name;
    EXPECT_NE(r.err.find("pelora-cli edit: "), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(out)) << name;
    // After each pass, only the two capture files may be in `dir_`. Any partial or temporary file
    // left by the failed edit would raise the count.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_.Path()), fs::directory_iterator()), 2)
        << "only the captured stdout and stderr";
  }
}

TEST_F(CliBitmapTest, EditUsageErrors) {
  const std::string in = Quoted(Suite("g/rgb24.bmp"));
  // The cases cover a missing input, a missing -o, an -o without a value, an unreadable
  // --background, an unknown option and info without a file. Each one must exit with 2.
  for (const std::string& args : {std::string("edit"), "edit " + in, "edit " + in + " -o",
                                  "edit " + in + " -o x.bmp --background 12345",
                                  "edit " + in + " --frobnicate -o x.bmp", std::string("info")}) {
    const testing::CommandRun r = Run(args);
    EXPECT_EQ(r.code, 2) << args;
    EXPECT_NE(r.err.find("usage error"), std::string::npos) << args;
  }
}

// Every command reads "--" as the end of its options: a file named "-…" is a file then, and
// without "--" it is an unknown option.
TEST_F(CliBitmapTest, DoubleDashEndsTheOptionsOfEveryCommand) {
  const fs::path dashed = File("-pic.bmp");
  fs::copy_file(Suite("g/rgb24.bmp"), dashed);
  // Only the bare name "-pic.bmp" is passed, and the program runs in `dir_` (fourth argument), so
  // the argument begins with "-".
  const std::string name = Quoted(dashed.filename());
  const struct {
    std::string with_dashes;
    std::string without;
  } cases[] = {
      {"info -- " + name, "info " + name},
      {"jpeg -o out.jpg -- " + name, "jpeg -o out.jpg " + name},
      {"edit -o out.bmp -- " + name + " mirror-h", "edit -o out.bmp " + name + " mirror-h"},
  };
  for (const auto& c : cases) {
    const testing::CommandRun ok =
        testing::RunProgram(PELORA_CLI_PATH, c.with_dashes, dir_.Path(), dir_.Path());
    EXPECT_EQ(ok.code, 0) << c.with_dashes << ": " << ok.err;
    const testing::CommandRun refused =
        testing::RunProgram(PELORA_CLI_PATH, c.without, dir_.Path(), dir_.Path());
    // The same line without "--" must be refused as a usage error, and this holds for info, jpeg
    // and edit alike.
    EXPECT_EQ(refused.code, 2) << c.without;
  }
}

}  // namespace
}  // namespace pelora
