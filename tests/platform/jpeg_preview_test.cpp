/*
 * Tests the JPEG preview helpers: parsing a quality typed as text, and the round trip that
 * compresses a picture and writes it to a private temporary file. TemporaryFolderTest points
 * TMPDIR at a fresh TempDir for each test and restores the earlier value or absence afterwards.
 * GomiFiles lists what a test left in that folder.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "jpeg_test_util.h"
#include "platform/jpeg/jpeg_preview.h"

namespace pelora {
namespace {

// Decimal or hex with "$" or "0x" is accepted, with surrounding spaces and a sign. Results clamp
// to 0..255, so even the int32 limits give 255 and 0. Trailing junk, a bare sign or prefix, a
// fraction or a value beyond int32 gives nothing.
TEST(QualityFromText, FollowsTheQualityBoxRules) {
  const struct {
    const char* text;
    std::optional<uint8_t> quality;
  } cases[] = {
      {"64", 64},          {"0", 0},
      {"255", 255},        {"300", 255},
      {"-5", 0},           {"-7", 0},
      {" 12 ", 12},        {"+9", 9},
      {"$FF", 255},        {"0x10", 16},
      {"abc", {}},         {"", {}},
      {"12a", {}},         {"1.5", {}},
      {"-", {}},           {"$", {}},
      {"99999999999", {}}, {"2147483647", 255},
      {"-2147483648", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(QualityFromText(c.text), c.quality) << c.text;
}

class TemporaryFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* old = std::getenv("TMPDIR");
    if (old != nullptr) saved_ = old;
    had_ = old != nullptr;
    setenv("TMPDIR", dir_.Path().c_str(), 1);
  }
  void TearDown() override {
    if (had_) {
      setenv("TMPDIR", saved_.c_str(), 1);
    } else {
      unsetenv("TMPDIR");
    }
  }
  std::vector<std::string> GomiFiles() const {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir_.Path())) {
      names.push_back(e.path().filename().string());
    }
    return names;
  }
  testing::TempDir dir_;
  std::string saved_;
  bool had_ = false;
};

TEST_F(TemporaryFolderTest, RoundTripLeavesExactlyOnePrivateFileOfTheMeasuredBytes) {
  TJPEGImage j;
  j.Assign(testing::TestPicture(40, 30));
  std::string previous;
  // The first round trip has no earlier file to remove. It must leave a GOMI~*.jpg with mode 0600
  // whose size and bytes match what is reported and held in j.
  const TRoundTripResult first = CompressThroughTemporaryFile(j, previous);
  EXPECT_EQ(first.file_name.rfind(dir_.Path() + "/GOMI~", 0), 0u);
  EXPECT_EQ(first.file_name.substr(first.file_name.size() - 4), ".jpg");
  struct stat st {};
  ASSERT_EQ(stat(first.file_name.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(first.file_size, st.st_size);
  EXPECT_EQ(testing::FileBytes(first.file_name), j.Data());
  EXPECT_TRUE(j.HasBitmap());
  EXPECT_EQ(j.Bitmap().Width(), 40);

  // Handing over the earlier name makes the next round trip delete that file and clear the name,
  // so only one file remains.
  previous = first.file_name;
  j.SetCompressionQuality(20);
  const TRoundTripResult second = CompressThroughTemporaryFile(j, previous);
  EXPECT_TRUE(previous.empty());
  EXPECT_EQ(GomiFiles().size(), 1u);
  EXPECT_TRUE(std::filesystem::exists(second.file_name));
}

TEST_F(TemporaryFolderTest, MissingFolderFailsWithoutLeavingAFile) {
  // Both a missing folder and an overlong 300-character TMPDIR must throw without creating
  // anything.
  setenv("TMPDIR", (dir_.Path() + "/missing").c_str(), 1);
  TJPEGImage j;
  j.Assign(testing::TestPicture(8, 8));
  std::string previous;
  EXPECT_THROW(CompressThroughTemporaryFile(j, previous), EStreamError);
  setenv("TMPDIR", std::string(300, 'x').c_str(), 1);
  EXPECT_THROW(WriteTemporaryFile({1, 2, 3}, ".jpg"), EStreamError);
  EXPECT_TRUE(GomiFiles().empty());
}

TEST_F(TemporaryFolderTest, EmptyPictureFailsWithoutLeavingAFile) {
  TJPEGImage j;
  std::string previous;
  EXPECT_THROW(CompressThroughTemporaryFile(j, previous), EJPEGError);
  EXPECT_TRUE(GomiFiles().empty());
}

}  // namespace
}  // namespace pelora
