/*
 * Checks the picture edit operations in two ways. As command words, ApplyEditWords reads and
 * applies them in one go. As the operation table, FindEditOperation names an entry, ReadEditValues
 * or DefaultEditValues fill its TEditValues, CheckEditValues and ApplyEditOperation check and run
 * them, and the entry's run does the work. The tests pin geometry, palette and pixel-format rules,
 * argument errors and their exact messages. Row by row over kEdgeCases, they also pin how each
 * operation meets an empty or 1 × 1 picture, a stop request and a device bitmap. A new table entry
 * needs a row in kEdgeCases, or EveryOperationHasARow fails.
 */
#include "imaging/edit_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <iterator>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "imaging/filters.h"
#include "imaging/quarter_turn.h"
#include "pictures.h"
#include "platform/cancel.h"

namespace pelora {
namespace {

using Args = std::vector<std::string>;

using pelora::testing::Gradient;
using pelora::testing::Indexed;
using pelora::testing::SamePixels;

// Takes the picture by value, so the caller's bitmap is never changed; ApplyEditWords edits the
// copy by the words from index `first` on, which lets a test skip words that name files.
TBitmap Apply(TBitmap picture, const Args& ops, size_t first = 0) {
  ApplyEditWords(picture, ops, first);
  return picture;
}

TEST(EditOpsTest, NoOperationKeepsThePicture) {
  const TBitmap src = Indexed(5, 3, TPixelFormat::pf4bit);
  // With first at 3 the three file words are skipped and no word is left, so the pixels come back
  // unchanged.
  EXPECT_TRUE(SamePixels(Apply(src, {"in.bmp", "-o", "out.bmp"}, 3), src));
}

TEST(EditOpsTest, QuarterTurnsAndMirrorsInOrder) {
  const TBitmap src = Gradient(3, 2);
  // A left quarter turn swaps the sides: 3 × 2 becomes 2 × 3.
  const TBitmap left = Apply(src, {"rotate-left"});
  EXPECT_EQ(left.Width(), 2);
  EXPECT_EQ(left.Height(), 3);
  EXPECT_TRUE(SamePixels(Apply(src, {"rotate-left", "rotate-right"}), src));
  // A half turn undoes both mirrors taken together, so the three in a row give back the source.
  EXPECT_TRUE(SamePixels(Apply(src, {"rotate-180", "mirror-h", "mirror-v"}), src));
  // The word operation must give the same pixels as a direct RotateBitmapQuarter call.
  EXPECT_TRUE(SamePixels(Apply(src, {"rotate-right"}), *RotateBitmapQuarter(src, 2)));
}

TEST(EditOpsTest, PalettePicturesKeepTheirPaletteThroughRemaps) {
  const TBitmap src = Indexed(6, 4, TPixelFormat::pf8bit);
  // Each of these must leave an 8-bit picture 8-bit with its palette exactly as it was, the free
  // rotation and the fisheye included.
  for (const Args& ops : {Args{"rotate-left"}, Args{"mirror-v"}, Args{"rotate", "33"},
                          Args{"fisheye"}, Args{"fisheye", "1", "2"}}) {
    const TBitmap out = Apply(src, ops);
    EXPECT_EQ(out.PixelFormat(), TPixelFormat::pf8bit) << ops[0];
    EXPECT_EQ(out.Palette(), src.Palette()) << ops[0];
  }
}

TEST(EditOpsTest, AngleTextRule) {
  const TBitmap src = Gradient(30, 20);
  // An angle that is not a number changes nothing rather than failing, while a missing angle is a
  // usage error.
  EXPECT_TRUE(SamePixels(Apply(src, {"rotate", "abc"}), src));
  // A leading plus sign and text after the number are both accepted, so "+15" and "15 度" give one
  // picture, while the minus of "-15" does count.
  EXPECT_TRUE(SamePixels(Apply(src, {"rotate", "+15"}), Apply(src, {"rotate", "15 度"})));
  EXPECT_FALSE(SamePixels(Apply(src, {"rotate", "+15"}), Apply(src, {"rotate", "-15 度"})));
  // A 90-degree rotation of 30 × 20 comes out 20 wide.
  EXPECT_EQ(Apply(src, {"rotate", "90"}).Width(), 20);
}

TEST(EditOpsTest, FiltersWorkIn24Bits) {
  const TBitmap src = Indexed(7, 5, TPixelFormat::pf4bit);
  // The filters take a 4-bit source and return 24 bits; soften must equal filtering a 24-bit copy
  // made beforehand.
  for (const char* op : {"soften", "sharpen", "outline", "laplacian"}) {
    EXPECT_EQ(Apply(src, {op}).PixelFormat(), TPixelFormat::pf24bit) << op;
  }
  TBitmap as24 = src;
  as24.SetPixelFormat(TPixelFormat::pf24bit);
  EXPECT_TRUE(SamePixels(Apply(src, {"soften"}), *FilterBitmap(as24, TSoftenPixel{})));
}

TEST(EditOpsTest, EmbossDepthIsLimitedByTheFilter) {
  const TBitmap src = Gradient(12, 12);
  // Depth 9 acts as 5 and depth 0 as 1, so the filter holds depth to 1 .. 5, even though the word
  // check accepts 9 and refuses only 40000.
  EXPECT_TRUE(SamePixels(Apply(src, {"emboss", "3", "9"}), Apply(src, {"emboss", "3", "5"})));
  EXPECT_TRUE(SamePixels(Apply(src, {"emboss", "3", "0"}), Apply(src, {"emboss", "3", "1"})));
  // Directions 3 and 7 must differ, which shows the direction word reaches the filter.
  EXPECT_FALSE(SamePixels(Apply(src, {"emboss", "3", "2"}), Apply(src, {"emboss", "7", "2"})));
}

TEST(EditOpsTest, ResizeOnlyWhenTheSizeChanges) {
  const TBitmap src = Indexed(6, 4, TPixelFormat::pf8bit);
  // Asking for the present size leaves the picture as it was, 8-bit and all, even with --smooth.
  EXPECT_TRUE(SamePixels(Apply(src, {"resize", "6", "4", "--smooth"}), src));
  const TBitmap nearest = Apply(src, {"resize", "3", "2"});
  EXPECT_EQ(nearest.Width(), 3);
  EXPECT_EQ(nearest.PixelFormat(), TPixelFormat::pf24bit);
  // Halving both sides maps destination (1, 1) to source (2, 2).
  EXPECT_EQ(nearest.PixelColor(1, 1), src.PixelColor(2, 2));
  // mirror-h after --smooth is read as a further operation, so the flag ends the resize's words
  // without swallowing the next word.
  const TBitmap smooth = Apply(src, {"resize", "12", "8", "--smooth", "mirror-h"});
  EXPECT_EQ(smooth.Width(), 12);
  EXPECT_EQ(smooth.PixelFormat(), TPixelFormat::pf24bit);
}

TEST(EditOpsTest, ReduceMethodsAndDefaults) {
  const TBitmap src = Gradient(40, 30);
  struct Case {
    Args ops;
    size_t max_colors;
  };
  // The bounds pinned here need not equal the count asked: range with 6 allows at most 4 colours,
  // variance with 255 at most 128, and octree with 2 up to 3. A bare "reduce 16" takes the default
  // method.
  for (const Case& c : {Case{{"reduce", "16"}, 16}, Case{{"reduce", "6", "--method", "range"}, 4},
                        Case{{"reduce", "255", "--no-diffusion", "--method", "variance"}, 128},
                        Case{{"reduce", "2", "--method", "octree"}, 3},
                        Case{{"reduce", "100", "--method", "octree", "--no-diffusion"}, 100}}) {
    const TBitmap out = Apply(src, c.ops);
    EXPECT_LE(out.Palette().size(), c.max_colors) << c.ops[1];
    EXPECT_GE(out.Palette().size(), 1u);
    // The result's bit depth follows its palette: up to 16 colours give 4 bits, more give 8.
    EXPECT_EQ(out.BitCount(), out.Palette().size() <= 16 ? 4 : 8);
  }
}

TEST(EditOpsTest, TrimFollowsTheByteRules) {
  const TBitmap four = Indexed(7, 5, TPixelFormat::pf4bit);
  // In 4 bits two pixels share a byte, so the cut from x 3 starts at x 2, the start of that byte,
  // and keeps a width of 4.
  const TBitmap cut = Apply(four, {"trim", "3", "0", "6", "2"});
  EXPECT_EQ(cut.Width(), 4);
  EXPECT_EQ(cut.Height(), 3);
  EXPECT_EQ(cut.PixelValue(0, 0), four.PixelValue(2, 0));
  const TBitmap one = Indexed(16, 3, TPixelFormat::pf1bit);
  // In a 1-bit picture 16 wide, the cut from x 3 to 10 keeps the whole width of 16.
  EXPECT_EQ(Apply(one, {"trim", "3", "0", "10", "2"}).Width(), 16);
  const TBitmap rgb = Gradient(60, 60);
  // In 24 bits both corner columns are kept: 10 to 50 gives 41 columns.
  EXPECT_EQ(Apply(rgb, {"trim", "10", "10", "50", "50"}).Width(), 41);
  // Corners in reverse order are accepted, and x 60 on a picture 60 wide lies one past the last
  // column, so the whole width stays.
  EXPECT_EQ(Apply(rgb, {"trim", "60", "60", "0", "0"}).Width(), 60);
  // A one-bit cut inside the last partial byte leaves the picture as it was.
  const TBitmap narrow = Indexed(20, 3, TPixelFormat::pf1bit);
  EXPECT_TRUE(SamePixels(Apply(narrow, {"trim", "17", "0", "18", "2"}), narrow));
}

TEST(EditOpsTest, BadArgumentsAreUsageErrors) {
  const TBitmap src = Gradient(10, 8);
  // Each row breaks one rule: an unknown name, a missing or non-whole number, a zero size, a
  // colour count outside 1 .. 256, an unknown or missing method, an emboss direction past 7 or a
  // far too large depth, too few trim numbers, corners that match in x or y or fall outside, a
  // fisheye point outside the 10 × 8 picture or missing its Y, and a flag the operation does not
  // take.
  for (const Args& ops : {Args{"spin"},
                          Args{"rotate"},
                          Args{"resize", "5"},
                          Args{"resize", "0", "5"},
                          Args{"resize", "5", "x"},
                          Args{"resize", "5", "5.5"},
                          Args{"reduce"},
                          Args{"reduce", "0"},
                          Args{"reduce", "257"},
                          Args{"reduce", "16", "--method", "popular"},
                          Args{"reduce", "16", "--method"},
                          Args{"emboss", "8", "1"},
                          Args{"emboss", "3"},
                          Args{"emboss", "3", "40000"},
                          Args{"trim", "1", "1", "5"},
                          Args{"trim", "1", "1", "1", "5"},
                          Args{"trim", "1", "1", "5", "1"},
                          Args{"trim", "0", "0", "11", "2"},
                          Args{"trim", "-1", "0", "4", "2"},
                          Args{"fisheye", "10", "2"},
                          Args{"fisheye", "3"},
                          Args{"fisheye", "-1", "2"},
                          Args{"soften", "--smooth"}}) {
    // The row's first word and its count of words name the failing case in the report.
    EXPECT_THROW(Apply(src, ops), EEditArgument) << ops[0] << " " << ops.size();
  }
}

TEST(EditTable, NamesAreUniqueAndEveryOperationRuns) {
  // Every entry must have a run function and help text, and FindEditOperation must return that
  // very entry, compared by address.
  std::vector<std::string_view> names;
  for (const TEditOperation& op : EditOperations()) {
    EXPECT_NE(op.run, nullptr) << op.name;
    EXPECT_FALSE(op.help.empty()) << op.name;
    EXPECT_EQ(FindEditOperation(op.name), &op);
    names.push_back(op.name);
  }
  // Sorting puts equal names side by side, so adjacent_find finding none proves the names unique.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(std::adjacent_find(names.begin(), names.end()), names.end());
  EXPECT_EQ(FindEditOperation("spin"), nullptr);
}

TEST(EditTable, SynopsesShowTheParameters) {
  const struct {
    const char* name;
    const char* synopsis;
  } cases[] = {{"rotate-left", "rotate-left"},
               {"rotate", "rotate DEGREES"},
               {"fisheye", "fisheye [X Y]"},
               {"emboss", "emboss DIRECTION DEPTH"},
               {"resize", "resize WIDTH HEIGHT [--smooth]"},
               {"reduce", "reduce COLOURS [--method octree|variance|range] [--no-diffusion]"},
               {"trim", "trim X1 Y1 X2 Y2"}};
  // A synopsis lists each parameter in capitals, optional parts in brackets and method choices
  // split by bars.
  for (const auto& c : cases) EXPECT_EQ(EditSynopsis(*FindEditOperation(c.name)), c.synopsis);
}

TEST(EditTable, ArgumentErrorsNameTheOperationAndTheValue) {
  const TBitmap src = Gradient(10, 8);
  const struct {
    Args ops;
    const char* message;
  } cases[] = {
      {{"spin"}, "unknown operation \"spin\""},
      {{"rotate"}, "rotate: DEGREES is missing"},
      {{"fisheye", "10", "2"}, "fisheye: X must be a whole number from 0 to 9, not \"10\""},
      {{"reduce", "16", "--method"}, "reduce: the method after --method is missing"},
      {{"reduce", "16", "--method", "popular"},
       "reduce: --method must be octree, variance or range, not \"popular\""},
      {{"trim", "1", "1", "1", "5"}, "trim: the corners must differ in both x and y"},
  };
  for (const auto& c : cases) {
    // ADD_FAILURE marks a row that threw nothing; an exception of another type escapes and fails
    // the test by itself.
    try {
      Apply(src, c.ops);
      ADD_FAILURE() << c.message;
    } catch (const EEditArgument& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
  }
}

// The window fills the values from its dialogs and clicks instead of reading words.
TEST(EditTable, ValuesFilledInCodeGiveWhatTheWordsGive) {
  const TBitmap src = Gradient(30, 20);
  const TEditOperation& resize = *FindEditOperation("resize");
  // Values come in the operation's parameter order. For resize, index 0 is the width, 1 the height
  // and 2 the --smooth flag, which counts as set when `given` is true.
  TEditValues values = DefaultEditValues(resize);
  values[0].number = 15;
  values[1].number = 10;
  values[2].given = true;
  TBitmap picture = src;
  EXPECT_TRUE(ApplyEditOperation(resize, picture, values));
  EXPECT_TRUE(SamePixels(picture, Apply(src, {"resize", "15", "10", "--smooth"})));

  const TEditOperation& reduce = *FindEditOperation("reduce");
  // Left unset, reduce's method is variance, the one a bare "reduce 16" uses.
  EXPECT_EQ(DefaultEditValues(reduce)[1].word, "variance");

  const TEditOperation& trim = *FindEditOperation("trim");
  TEditValues corners = DefaultEditValues(trim);
  // x1 and x2 are both 10, so the corners match in x and the cut is refused.
  corners[0].number = corners[1].number = 10;
  corners[2].number = 10;
  corners[3].number = 15;
  picture = src;
  // A refused cut returns false rather than throwing, and the picture is left as it was.
  EXPECT_FALSE(ApplyEditOperation(trim, picture, corners));
  EXPECT_TRUE(SamePixels(picture, src));
  // CheckEditValues gives the refusal as text, worded as the argument exceptions are.
  EXPECT_EQ(CheckEditValues(trim, corners, 30, 20),
            "trim: the corners must differ in both x and y");
  // X2 may reach the width itself, 30, one past the last column; 31 is out of range.
  corners[2].number = 31;
  EXPECT_EQ(CheckEditValues(trim, corners, 30, 20),
            "trim: X2 must be a whole number from 0 to 30, not \"31\"");
}

// What every operation does at the edges of its input, one row per way of calling it: an empty
// picture gives nothing, a 1 × 1 picture gives a picture, and a device bitmap gives what its
// 24-bit copy gives. `red` is the red of the result of a 1 × 1 picture of grey 100 (-1: not
// fixed by the operation's rule).
struct TEdgeCase {
  Args words;
  int red;
  int width = 1;
  int height = 1;
};

// A 1 × 1 grey 100 with black all round gives soften 20, the centre weight 0.20 times 100, and
// sharpen and laplacian 255. Rotate and fisheye have several rows, which test names tell apart by
// the row index.
const TEdgeCase kEdgeCases[] = {
    {{"rotate-left"}, 100},
    {{"rotate-180"}, 100},
    {{"rotate-right"}, 100},
    {{"mirror-h"}, 100},
    {{"mirror-v"}, 100},
    {{"rotate", "33"}, 100},
    {{"rotate", "45"}, 100},
    {{"fisheye"}, 100},
    {{"fisheye", "0", "0"}, 100},
    {{"soften"}, 20},
    {{"sharpen"}, 255},
    {{"outline"}, -1},
    {{"laplacian"}, 255},
    {{"emboss", "2", "5"}, 100},
    {{"emboss", "0", "5"}, -1},
    {{"resize", "3", "2"}, 100, 3, 2},
    {{"resize", "2", "2", "--smooth"}, 100, 2, 2},
    {{"reduce", "3", "--method", "octree"}, 100},
    {{"reduce", "256"}, -1},
    {{"reduce", "4", "--method", "range", "--no-diffusion"}, -1},
    {{"trim", "0", "0", "1", "1"}, 100},
};

class EditEdges : public ::testing::TestWithParam<TEdgeCase> {
 protected:
  // The row's first word names the operation. ValuesFor reads the words after it against the given
  // picture's size, so range checks such as trim's corners are made for that picture.
  const TEditOperation& Op() const { return *FindEditOperation(GetParam().words[0]); }
  TEditValues ValuesFor(const TBitmap& picture) const {
    size_t next = 1;
    return ReadEditValues(Op(), GetParam().words, next, picture.Width(), picture.Height());
  }
};

TEST_P(EditEdges, EmptyPictureGivesNothing) {
  const TBitmap dot = testing::Uniform(1, 1, 100);
  // run is called directly on an empty bitmap, with values read for a 1 × 1 picture so that the
  // trim row's corners pass their check; it must refuse rather than produce a picture.
  EXPECT_FALSE(Op().run(TBitmap(), ValuesFor(dot), {}));
}

TEST_P(EditEdges, OnePixelPicture) {
  TBitmap picture = testing::Uniform(1, 1, 100);
  ASSERT_TRUE(ApplyEditOperation(Op(), picture, ValuesFor(picture)));
  // Only the resize rows change the 1 × 1 size, and red is checked only where the row fixes it.
  EXPECT_EQ(picture.Width(), GetParam().width);
  EXPECT_EQ(picture.Height(), GetParam().height);
  if (GetParam().red >= 0) {
    EXPECT_EQ(picture.PixelColor(0, 0).rgbRed, GetParam().red);
  }
}

// A stop asked for ends every operation but the quick cut with ECancelled, the picture (here
// an 8-bit one, which the filters would convert) exactly as it was.
TEST_P(EditEdges, AStopEndsItAndLeavesThePicture) {
  TBitmap picture = Gradient(40, 30);
  picture.SetPixelFormat(TPixelFormat::pf8bit);
  const TBitmap before = picture;
  const TEditValues values = ValuesFor(picture);
  std::stop_source stop;
  stop.request_stop();
  if (GetParam().words[0] == "trim") {
    EXPECT_TRUE(ApplyEditOperation(Op(), picture, values, stop.get_token()));
    return;
  }
  EXPECT_THROW(ApplyEditOperation(Op(), picture, values, stop.get_token()), ECancelled);
  // Format and pixels must both survive, so no operation may convert or write into the picture
  // before it sees the stop.
  EXPECT_EQ(picture.PixelFormat(), TPixelFormat::pf8bit);
  EXPECT_TRUE(SamePixels(picture, before));
}

TEST_P(EditEdges, DeviceBitmapGivesWhatItsTwentyFourBitCopyGives) {
  TBitmap device = Gradient(5, 5);
  // The bmDDB handle type makes a device bitmap. Its result must equal that of the same gradient
  // left ordinary and must not stay in pfDevice format.
  device.SetHandleType(THandleType::bmDDB);
  TBitmap plain = Gradient(5, 5);
  // Values are read once, against the device bitmap's 5 × 5 size, and used for both runs.
  const TEditValues values = ValuesFor(device);
  ASSERT_TRUE(ApplyEditOperation(Op(), device, values));
  ASSERT_TRUE(ApplyEditOperation(Op(), plain, values));
  EXPECT_EQ(device.PixelFormat(), plain.PixelFormat());
  EXPECT_NE(device.PixelFormat(), TPixelFormat::pfDevice);
  EXPECT_TRUE(SamePixels(device, plain));
}

INSTANTIATE_TEST_SUITE_P(EveryOperation, EditEdges, ::testing::ValuesIn(kEdgeCases),
                         [](const ::testing::TestParamInfo<TEdgeCase>& info) {
                           // Test names must be identifiers, so the index goes first and each
                           // non-alphanumeric character becomes an underscore: row 0, rotate-left,
                           // is named 0_rotate_left.
                           std::string name = std::to_string(info.index) + "_";
                           for (const char c : info.param.words[0])
                             name += std::isalnum(c) ? c : '_';
                           return name;
                         });

TEST(EditEdgesTable, EveryOperationHasARow) {
  // Each table entry needs at least one row in kEdgeCases, so a new operation cannot skip the edge
  // tests.
  for (const TEditOperation& op : EditOperations()) {
    EXPECT_TRUE(std::any_of(std::begin(kEdgeCases), std::end(kEdgeCases), [&](const TEdgeCase& c) {
      return c.words[0] == op.name;
    })) << op.name;
  }
}

}  // namespace
}  // namespace pelora
