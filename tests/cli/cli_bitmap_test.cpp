// pelora-cli info and edit on Windows bitmaps, run as a user runs them.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "../support/test_data.h"
#include "picture/bitmap_ex.h"

namespace pelora {
namespace {

namespace fs = std::filesystem;

// A file of the BMP Suite copied into tests/data.
fs::path Suite(const std::string& file) {
  return testing::TestData("bmpsuite/" + file);
}

struct TRun {
  int code;
  std::string out;
  std::string err;
};

std::string Slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class CliBitmapTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("pelora-cli-test-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
            "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  TRun Run(const std::string& args) {
    const std::string command = std::string("'") + PELORA_CLI_PATH + "' " + args + " >'" +
                                (dir_ / "stdout").string() + "' 2>'" + (dir_ / "stderr").string() +
                                "'";
    const int status = std::system(command.c_str());
    return TRun{WEXITSTATUS(status), Slurp(dir_ / "stdout"), Slurp(dir_ / "stderr")};
  }
  std::string Quoted(const fs::path& p) { return "'" + p.string() + "'"; }

  fs::path dir_;
};

TEST_F(CliBitmapTest, InfoPrintsHeaderFactsAndTheHoverText) {
  const TRun r = Run("info " + Quoted(Suite("g/pal8rle.bmp")));
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out,
            "kind: bmp\nwidth: 127\nheight: 64\nbits: 8\ncolors: 252\nbytes: 8788\nrle: yes\n"
            "hover:  .BMP   8KB 8bpp-bitmap 127×64 RLE\n");
  const TRun plain = Run("info " + Quoted(Suite("g/rgb24.bmp")));
  EXPECT_NE(plain.out.find("rle: no\nhover:  .BMP  24KB 24bpp-bitmap 127×64  \n"),
            std::string::npos);
}

TEST_F(CliBitmapTest, InfoFailsOnABrokenOrMissingFile) {
  for (const fs::path& f : {Suite("x/ba-bm.bmp"), dir_ / "missing.bmp"}) {
    const TRun r = Run("info " + Quoted(f));
    EXPECT_EQ(r.code, 1) << f;
    EXPECT_FALSE(r.err.empty());
    EXPECT_TRUE(r.out.empty());
  }
}

TEST_F(CliBitmapTest, EditWithoutOperationsRewritesThePicture) {
  const fs::path out = dir_ / "out.bmp";
  const TRun r = Run("edit " + Quoted(Suite("g/pal4rle.bmp")) + " -o " + Quoted(out));
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out, "width: 127\nheight: 64\nbits: 4\ncolors: 12\n");
  TBitmapEX source;
  source.LoadFromFile(Suite("g/pal4.bmp").string());
  TBitmapEX written;
  written.LoadFromFile(out.string());
  ASSERT_EQ(written.Width(), 127);
  for (int y = 0; y < 64; ++y) {
    for (int x = 0; x < 127; ++x) ASSERT_EQ(written.PixelColor(x, y), source.PixelColor(x, y));
  }
}

TEST_F(CliBitmapTest, EditFailureLeavesNoOutputFile) {
  for (const char* name : {"b/badrle.bmp", "b/reallybig.bmp", "b/shortfile.bmp", "x/ba-bm.bmp"}) {
    const fs::path out = dir_ / "out.bmp";
    const TRun r = Run("edit " + Quoted(Suite(name)) + " -o " + Quoted(out));
    EXPECT_EQ(r.code, 1) << name;
    EXPECT_NE(r.err.find("pelora-cli edit: "), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(out)) << name;
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 2)
        << "only the captured stdout and stderr";
  }
}

TEST_F(CliBitmapTest, EditUsageErrors) {
  const std::string in = Quoted(Suite("g/rgb24.bmp"));
  for (const std::string& args : {std::string("edit"), "edit " + in, "edit " + in + " -o",
                                  "edit " + in + " -o x.bmp --background 12345",
                                  "edit " + in + " --frobnicate -o x.bmp", std::string("info")}) {
    const TRun r = Run(args);
    EXPECT_EQ(r.code, 2) << args;
    EXPECT_NE(r.err.find("usage error"), std::string::npos) << args;
  }
}

}  // namespace
}  // namespace pelora
