/*
 * Tests `pelora-cli compare`, which codes one source with several codecs and prints one block of
 * "key: value" lines per codec, each block begun by "codec:". The fixture saves a generated 37×29
 * picture as src.bmp. It runs the command in the test's folder with TMPDIR pointed at `tmp_`,
 * keeps the last run in `last_`, and splits its output into blocks. The tests check the figures
 * against the files kept with -o, against reference decoders, cwebp and `pelora-cli jpeg`, and
 * against size budgets. Usage errors must exit with 2 and failures with 1, and neither may leave
 * an output folder or a "GOMI~" entry in `tmp_`.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "../platform/codec_test_util.h"
#include "../platform/jpeg_test_util.h"
#include "../support/scoped_env.h"
#include "picture/qt/picture_route.h"
#include "platform/codec/codec.h"

namespace pelora {
namespace {

using testing::FileBytes;
using Block = std::map<std::string, std::string>;

// pelora-cli compare on a small generated picture (AVIF codes it in milliseconds), run in the
// test's folder with the command's temporary folder in the test's own.
class CompareCommand : public ::testing::Test {
 protected:
  void SetUp() override {
    pixels_ = testing::TestPicture(37, 29);
    src_ = dir_.File("src.bmp");
    pixels_.SaveToFile(src_);
  }
  int Cli(const std::string& args) {
    // TMPDIR is set for this run so that the command's temporary files land in `tmp_`, where
    // `TemporaryFolderEmpty` looks for them.
    const testing::ScopedEnv tmpdir("TMPDIR", tmp_.Path());
    last_ = testing::RunProgram(PELORA_CLI, args, dir_.Path(), dir_.Path());
    return last_.code;
  }
  int Compare(const std::string& args) { return Cli("compare " + args); }
  // The blocks of the last run, each begun by its `codec:` line.
  std::vector<Block> Blocks() const {
    // Lines without ": " are skipped, and lines before the first "codec" line are dropped. Each
    // "codec" key opens a new block, and a repeated key overwrites its block's value. For example,
    // "codec: webp", "size: 812", "codec: jpeg" gives two blocks, the first {codec: webp, size:
    // 812}.
    std::vector<Block> blocks;
    for (const std::string& line : last_.OutLines()) {
      const size_t colon = line.find(": ");
      if (colon == std::string::npos) continue;
      const std::string key = line.substr(0, colon);
      if (key == "codec") blocks.emplace_back();
      if (!blocks.empty()) blocks.back()[key] = line.substr(colon + 2);
    }
    return blocks;
  }
  bool TemporaryFolderEmpty() const {
    for (const auto& entry : std::filesystem::directory_iterator(tmp_.Path())) {
      // `rfind` from position 0 is a prefix test, so only names beginning with "GOMI~" count and
      // other entries in `tmp_` are ignored.
      if (entry.path().filename().string().rfind("GOMI~", 0) == 0) return false;
    }
    return true;
  }
  // The size the command gives for one codec at one quality.
  int64_t SizeAt(const std::string& codec, int quality) {
    // Each call runs a new compare and replaces `last_`, so callers must copy `Blocks()` before
    // calling it. `at` throws when the run printed no block or no size.
    EXPECT_EQ(Compare(src_ + " --codecs " + codec + " --quality " + std::to_string(quality)), 0);
    return std::stoll(Blocks().at(0).at("size"));
  }

  testing::TempDir dir_;
  testing::TempDir tmp_;
  testing::CommandRun last_;
  TBitmap pixels_;
  std::string src_;
};

TEST_F(CompareCommand, KeepsEachFileAndTheReferenceDecodersRendition) {
  const std::string out = dir_.File("out");
  ASSERT_EQ(Compare(src_ + " --quality 70 --metrics -o " + out), 0) << last_.err;
  EXPECT_EQ(last_.err, "");
  const std::vector<Block> blocks = Blocks();
  // Without --codecs, one block is printed per entry of `Codecs()`, in that order.
  ASSERT_EQ(blocks.size(), Codecs().size());
  for (size_t i = 0; i < blocks.size(); ++i) {
    const TCodecInfo& info = Codecs()[i];
    const Block& b = blocks[i];
    SCOPED_TRACE(info.name);
    EXPECT_EQ(b.at("codec"), info.name);
    EXPECT_EQ(b.at("quality"), "70");
    EXPECT_EQ(b.at("width"), "37");
    EXPECT_EQ(b.at("height"), "29");
    // These bounds only check that the metrics are sane. An SSIM below 1.0 shows that every codec
    // was lossy at quality 70.
    EXPECT_GT(std::stod(b.at("psnr")), 10.0);
    EXPECT_GT(std::stod(b.at("ssim")), 0.3);
    EXPECT_LT(std::stod(b.at("ssim")), 1.0);
    const std::string file = out + "/" + std::string(info.name) + std::string(info.extension);
    // The printed size must equal the size on disk of the kept file, which is named by the codec's
    // name and extension.
    EXPECT_EQ(b.at("size"), std::to_string(std::filesystem::file_size(file)));
    // The "<name>.png" kept beside each file is the command's decoded rendition, and it must match
    // the reference decoder's output pixel for pixel.
    const std::unique_ptr<TGraphic> kept = LoadPicture(out + "/" + std::string(info.name) + ".png");
    const auto* rendition = dynamic_cast<const TBitmap*>(kept.get());
    ASSERT_NE(rendition, nullptr);
    EXPECT_EQ(
        testing::DifferingPixels(*rendition, testing::ReferenceRendition(dir_, info.codec, file)),
        0);
  }
  EXPECT_EQ(FileBytes(out + "/webp.webp"), testing::CwebpBytes(dir_, pixels_, 70));
  // The JPEG and its figures are the ones `pelora-cli jpeg` gives.
  ASSERT_EQ(Cli("jpeg " + src_ + " --quality 70 --metrics -o " + dir_.File("j.jpg")), 0);
  EXPECT_EQ(FileBytes(out + "/jpeg.jpg"), FileBytes(dir_.File("j.jpg")));
  // `blocks[0]` is read as the JPEG block here, so this check depends on JPEG being first in
  // `Codecs()`.
  EXPECT_NE(last_.out.find("psnr: " + blocks[0].at("psnr") + "\nssim: " + blocks[0].at("ssim")),
            std::string::npos);
  EXPECT_TRUE(TemporaryFolderEmpty());
}

TEST_F(CompareCommand, SizeBudgetGivesEachCodecItsHighestQualityThatFits) {
  // The budget is the size of the JPEG at quality 50, so at least JPEG can meet it.
  const int64_t budget = SizeAt("jpeg", 50);
  ASSERT_EQ(Compare(src_ + " --codecs avif,webp,jxl,jpeg --size " + std::to_string(budget)), 0);
  const std::vector<Block> blocks = Blocks();
  ASSERT_EQ(blocks.size(), 4u);
  // With --codecs, the blocks follow the order given on the command line.
  const char* order[] = {"avif", "webp", "jxl", "jpeg"};
  for (size_t i = 0; i < blocks.size(); ++i) {
    SCOPED_TRACE(order[i]);
    EXPECT_EQ(blocks[i].at("codec"), order[i]);
    const int quality = std::stoi(blocks[i].at("quality"));
    // "Highest quality that fits" is checked on both sides: the chosen size is within the budget,
    // and one quality step higher is over it. Quality 100 has no step above it.
    EXPECT_LE(std::stoll(blocks[i].at("size")), budget);
    if (quality < 100) {
      EXPECT_GT(SizeAt(order[i], quality + 1), budget);
    }
  }
}

TEST_F(CompareCommand, SameAsJpegUsesTheJpegRenditionsSize) {
  ASSERT_EQ(Compare(src_ + " --same-as-jpeg 60 --codecs webp,jpeg"), 0);
  const std::vector<Block> blocks = Blocks();
  ASSERT_EQ(blocks.size(), 2u);
  EXPECT_EQ(blocks[1].at("quality"), "60");
  // The JPEG size is read before `SizeAt` replaces `last_`.
  const int64_t jpeg = std::stoll(blocks[1].at("size"));
  EXPECT_EQ(jpeg, SizeAt("jpeg", 60));
  EXPECT_LE(std::stoll(blocks[0].at("size")), jpeg);
  // WebP's chosen quality must be the highest one whose file is no larger than the JPEG at quality
  // 60.
  EXPECT_GT(SizeAt("webp", std::stoi(blocks[0].at("quality")) + 1), jpeg);
}

TEST_F(CompareCommand, UsageErrorsLeaveNoFolder) {
  const std::string out = " -o " + dir_.File("out");
  // The cases cover: a quality out of range or not a number, a size mixed with another target, a
  // size with a suffix, an unknown, repeated or empty codec name, an unknown option, two sources,
  // no source, and --codecs without a value. Each must exit with 2 before the output folder is
  // made.
  for (const std::string& args :
       {src_ + " --quality 101", src_ + " --quality x", src_ + " --quality 50 --size 900",
        src_ + " --size 900 --same-as-jpeg 50", src_ + " --size 9k", src_ + " --codecs png",
        src_ + " --codecs webp,webp", src_ + " --codecs webp,", src_ + " --butteraugli",
        src_ + " " + src_, src_ + " --what", std::string("--quality 50"), src_ + " --codecs"}) {
    SCOPED_TRACE(args);
    EXPECT_EQ(Compare(args + out), 2);
    EXPECT_NE(last_.err.find("usage error"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(dir_.File("out")));
  }
}

TEST_F(CompareCommand, DoubleDashEndsTheOptions) {
  pixels_.SaveToFile(dir_.File("-dashed.bmp"));
  const std::string relative = "-dashed.bmp";
  // Without "--", the relative name "-dashed.bmp" is read as an option, so the run is a usage
  // error.
  EXPECT_EQ(Compare(relative + " --codecs webp"), 2);
  ASSERT_EQ(Compare("--codecs webp -- " + relative), 0) << last_.err;
  EXPECT_EQ(Blocks().at(0).at("width"), "37");
}

TEST_F(CompareCommand, FailuresLeaveNoFileBehind) {
  ASSERT_EQ(Compare(src_ + " --codecs webp -o " + dir_.File("w")), 0);
  std::vector<uint8_t> cut = FileBytes(dir_.File("w/webp.webp"));
  // Half of a valid WebP makes a source that fails in the decoder, not in argument parsing.
  cut.resize(cut.size() / 2);
  const std::string webp = dir_.Write("cut.webp", cut);
  const struct {
    std::string args;
    const char* error;
  } cases[] = {
      {src_ + " --size 10", "jpeg: no quality 1..100 gives a file of at most 10 bytes"},
      {src_ + " --size 10 --codecs webp", "webp: no quality 0..100 gives a file of at most 10"},
      {webp, "WebP: "},
      {dir_.File("missing.bmp"), ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    EXPECT_EQ(Compare(c.args + " -o " + dir_.File("out")), 1);
    EXPECT_NE(last_.err.find(c.error), std::string::npos) << last_.err;
    EXPECT_FALSE(std::filesystem::exists(dir_.File("out")));
    // Failures after the temporary folder is in use must clear it too, not only leave no output
    // folder.
    EXPECT_TRUE(TemporaryFolderEmpty());
  }
}

// WebP, AVIF and JPEG XL files open as sources with the reference decoder's pixels.
TEST_F(CompareCommand, CodecFilesOpenAsSources) {
  // The files kept at quality 80 are fed back to info and edit as sources.
  ASSERT_EQ(Compare(src_ + " --codecs webp,avif,jxl --quality 80 -o " + dir_.File("k")), 0);
  for (const char* name : {"webp.webp", "avif.avif", "jxl.jxl"}) {
    SCOPED_TRACE(name);
    const std::string file = dir_.File("k/") + name;
    ASSERT_EQ(Cli("info " + file), 0);
    EXPECT_NE(last_.out.find("width: 37\nheight: 29\n"), std::string::npos) << last_.out;
    ASSERT_EQ(Cli("edit " + file + " -o " + dir_.File("e.bmp")), 0);
    const std::unique_ptr<TGraphic> opened = LoadPicture(dir_.File("e.bmp"));
    const auto* bitmap = dynamic_cast<const TBitmap*>(opened.get());
    ASSERT_NE(bitmap, nullptr);
    // The codec is looked up by the file name's stem, so "avif.avif" gives "avif".
    const TCodec codec = *CodecByName(std::string(name).substr(0, std::string(name).find('.')));
    EXPECT_EQ(testing::DifferingPixels(*bitmap, testing::ReferenceRendition(dir_, codec, file)), 0);
  }
}

}  // namespace
}  // namespace pelora
