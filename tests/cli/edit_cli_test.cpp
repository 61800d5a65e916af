// pelora-cli edit with operations, run as a user runs it, on small pictures made here.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "../imaging/pictures.h"
#include "../support/run_command.h"
#include "../support/temp_dir.h"
#include "imaging/edit_table.h"
#include "picture/bitmap_ex.h"

namespace pelora {
namespace {

namespace fs = std::filesystem;

class EditCliTest : public ::testing::Test {
 protected:
  // Saves `picture` as in.bmp and runs "edit in.bmp -o out.bmp OPS".
  testing::CommandRun Edit(const TBitmap& picture, const std::string& ops) {
    picture.SaveToFile(dir_.File("in.bmp"));
    // `ops` is appended unquoted, so it splits into words as a shell would split it. Quotes inside
    // it, as in "rotate '90 度'", keep one argument together.
    return testing::RunProgram(PELORA_CLI_PATH,
                               "edit " + testing::ShellQuoted(dir_.File("in.bmp")) + " -o " +
                                   testing::ShellQuoted(Out().string()) + " " + ops,
                               dir_.Path());
  }
  fs::path Out() const { return dir_.File("out.bmp"); }
  // After a failed run, this may load an older out.bmp, so tests of failures remove the file
  // before each run.
  TBitmapEX Result() const {
    TBitmapEX b;
    b.LoadFromFile(Out().string());
    return b;
  }

  testing::TempDir dir_;
};

TEST_F(EditCliTest, FiguresOfTheOperations) {
  struct Case {
    TBitmap picture;
    std::string ops;
    std::string facts;
  };
  // A rotated picture's box is the rounded bounding box of the turned rectangle. For 40×26 at
  // 120°, the width is 40·0.5 + 26·0.866 ≈ 42.5 → 43, and the height is 40·0.866 + 26·0.5 ≈ 47.6 →
  // 48. Trim bounds are inclusive: "trim 10 10 50 50" gives 41×41. Resizing an 8-bit picture to a
  // new size gives 24 bits, while resizing to the same size keeps 8.
  const Case cases[] = {
      {testing::Gradient(3, 2), "rotate-left", "width: 2\nheight: 3\nbits: 24\ncolors: 0\n"},
      {testing::Gradient(100, 100), "rotate 45", "width: 141\nheight: 141\nbits: 24\ncolors: 0\n"},
      {testing::Gradient(4, 2), "rotate '90 度'", "width: 2\nheight: 4\nbits: 24\ncolors: 0\n"},
      {testing::Gradient(40, 26), "rotate 120", "width: 43\nheight: 48\nbits: 24\ncolors: 0\n"},
      {testing::Gradient(40, 26), "rotate 180", "width: 40\nheight: 26\nbits: 24\ncolors: 0\n"},
      {testing::Gradient(40, 26), "rotate -100", "width: 33\nheight: 44\nbits: 24\ncolors: 0\n"},
      {testing::Indexed(9, 5, TPixelFormat::pf8bit), "mirror-v rotate-right fisheye",
       "width: 5\nheight: 9\nbits: 8\ncolors: 256\n"},
      {testing::Indexed(7, 5, TPixelFormat::pf4bit), "trim 3 0 6 2",
       "width: 4\nheight: 3\nbits: 4\ncolors: 16\n"},
      {testing::Indexed(16, 3, TPixelFormat::pf1bit), "trim 3 0 10 2",
       "width: 16\nheight: 3\nbits: 1\ncolors: 2\n"},
      {testing::Gradient(60, 60), "trim 10 10 50 50",
       "width: 41\nheight: 41\nbits: 24\ncolors: 0\n"},
      {testing::Indexed(6, 4, TPixelFormat::pf8bit), "resize 6 4",
       "width: 6\nheight: 4\nbits: 8\ncolors: 256\n"},
      {testing::Indexed(6, 4, TPixelFormat::pf8bit), "resize 3 2",
       "width: 3\nheight: 2\nbits: 24\ncolors: 0\n"},
      {testing::Uniform(9, 7, 77), "reduce 256 --no-diffusion",
       "width: 9\nheight: 7\nbits: 4\ncolors: 1\n"},
  };
  for (const Case& c : cases) {
    const testing::CommandRun r = Edit(c.picture, c.ops);
    EXPECT_EQ(r.code, 0) << c.ops;
    EXPECT_EQ(r.out, c.facts) << c.ops;
  }
}

// A 2-pixel row of 0 and 255 is widened to 4 pixels. Smoothing gives the in-between values 64 and
// 191, while the plain resize repeats each pixel twice. On a uniform 100 picture, the filters
// change only the border: soften lowers the edges and sharpen raises the edge columns of row 1.
TEST_F(EditCliTest, PixelsOfResizeAndFilters) {
  ASSERT_EQ(Edit(testing::Grey({{0, 255}}), "resize 4 1 --smooth").code, 0);
  EXPECT_EQ(testing::BlueRow(Result(), 0), (std::vector<int>{0, 64, 191, 255}));
  ASSERT_EQ(Edit(testing::Grey({{0, 255}}), "resize 4 1").code, 0);
  EXPECT_EQ(testing::BlueRow(Result(), 0), (std::vector<int>{0, 0, 255, 255}));
  ASSERT_EQ(Edit(testing::Uniform(5, 4, 100), "soften").code, 0);
  EXPECT_EQ(testing::BlueRow(Result(), 0), (std::vector<int>{52, 72, 72, 72, 52}));
  ASSERT_EQ(Edit(testing::Uniform(5, 4, 100), "sharpen").code, 0);
  EXPECT_EQ(testing::BlueRow(Result(), 1), (std::vector<int>{200, 100, 100, 100, 200}));
}

TEST_F(EditCliTest, ReductionNeverGivesMoreColoursThanAsked) {
  const TBitmap picture = testing::Gradient(64, 48);
  for (const std::string method : {"octree", "variance", "range"}) {
    // Median cut splits at least twice, so it is asked for four colours or more.
    for (const int colors : {method == "octree" ? 3 : 4, 16, 17, 100, 256}) {
      const testing::CommandRun r =
          Edit(picture, "reduce " + std::to_string(colors) + " --method " + method);
      ASSERT_EQ(r.code, 0) << method << " " << colors;
      const TBitmapEX out = Result();
      EXPECT_LE(out.Palette().size(), static_cast<size_t>(colors)) << method << " " << colors;
      EXPECT_EQ(out.BitCount(), out.Palette().size() <= 16 ? 4 : 8);
    }
  }
}

TEST_F(EditCliTest, BadOperationsAreUsageErrorsWithoutOutput) {
  for (const std::string ops : {"spin", "rotate", "reduce 300", "resize 0 5", "emboss 9 1",
                                "trim 1 1 1 5", "fisheye 99 1", "reduce 16 --method popular"}) {
    // The output is removed first, so the existence check reflects only this run.
    fs::remove(Out());
    EXPECT_EQ(Edit(testing::Gradient(10, 8), ops).code, 2) << ops;
    EXPECT_FALSE(fs::exists(Out())) << ops;
  }
}

TEST_F(EditCliTest, HelpListsEveryOperationOfTheTable) {
  const testing::CommandRun help = testing::RunProgram(PELORA_CLI_PATH, "edit --help", dir_.Path());
  ASSERT_EQ(help.code, 0);
  for (const TEditOperation& op : EditOperations()) {
    // Each synopsis must appear at the start of an indented help line, so an operation added to
    // the table without help text fails here.
    EXPECT_NE(help.out.find("\n  " + EditSynopsis(op)), std::string::npos) << op.name;
  }
}

}  // namespace
}  // namespace pelora
