// A successful pelora-cli run writes nothing to stderr, also where no desktop session gives it
// a runtime folder (services, containers, cron jobs).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "../support/run_command.h"
#include "../support/scoped_env.h"
#include "../support/temp_dir.h"
#include "../support/test_data.h"

namespace pelora {
namespace {

TEST(QuietCli, SuccessWritesNothingToStderrWithoutASession) {
  for (const char* file : {"metafiles/imagemagick/clock.wmf", "picture/small.gif",
                           "jpeg/testorig.jpg", "bmpsuite/g/rgb24.bmp"}) {
    const std::string source = testing::TestData(file);
    for (const std::string& command :
         {"info " + source, "jpeg " + source + " -o OUT.jpg", "edit " + source + " -o OUT.bmp"}) {
      SCOPED_TRACE(command);
      // A fresh temporary folder each time, so no runtime folder exists from an earlier run.
      const testing::TempDir tmp;
      std::string line = command;
      if (const size_t out = line.find("OUT"); out != std::string::npos) {
        line.replace(out, 3, tmp.File("out"));
      }
      const testing::ScopedEnv no_session("XDG_RUNTIME_DIR", std::nullopt);
      const testing::ScopedEnv tmpdir("TMPDIR", tmp.Path());
      const testing::CommandRun run = testing::RunProgram(PELORA_CLI, line, tmp.Path());
      EXPECT_EQ(run.code, 0);
      EXPECT_EQ(run.err, "");
    }
  }
}

// The WebP, AVIF and JPEG XL libraries (and the AV1 coders and highway under them) are opened
// at the first picture of their codec, and Qt with the desktop's picture routes at the first
// picture that needs them: a JPEG round trip or an edit of a bitmap maps neither, while a
// comparison in WebP opens libwebp and a GIF opens Qt (whose own image plug-ins may bring the
// codecs' libraries). The dynamic loader's own account lists every library a run opened.
TEST(QuietCli, OnlyARunThatNeedsALibraryOpensIt) {
  const std::string bitmap = testing::TestData("bmpsuite/g/rgb24.bmp");
  const std::string gif = testing::TestData("picture/small.gif");
  struct TCase {
    std::string args;
    bool opens_webp;
    bool opens_qt;
  };
  for (const TCase& c : {TCase{"jpeg " + bitmap + " -o OUT.jpg --metrics", false, false},
                         TCase{"edit " + bitmap + " -o OUT.bmp", false, false},
                         TCase{"compare " + bitmap + " --codecs jpeg,webp", true, false},
                         TCase{"info " + gif, false, true}}) {
    SCOPED_TRACE(c.args);
    const testing::TempDir tmp;
    std::string line = c.args;
    if (const size_t out = line.find("OUT"); out != std::string::npos) {
      line.replace(out, 3, tmp.File("out"));
    }
    const testing::ScopedEnv account("LD_DEBUG", "files");
    const testing::ScopedEnv account_file("LD_DEBUG_OUTPUT", tmp.File("loader"));
    const testing::CommandRun run = testing::RunProgram(PELORA_CLI, line, tmp.Path());
    ASSERT_EQ(run.code, 0) << run.err;
    std::string opened;
    for (const auto& entry : std::filesystem::directory_iterator(tmp.Path())) {
      if (entry.path().filename().string().starts_with("loader")) {
        opened += testing::FileText(entry.path().string());
      }
    }
    ASSERT_NE(opened.find("libjpeg"), std::string::npos) << "the loader's account is empty";
    EXPECT_EQ(opened.find("libQt6Gui") != std::string::npos, c.opens_qt);
    EXPECT_EQ(opened.find("libQt6Core") != std::string::npos, c.opens_qt);
    // Qt's own image plug-ins bring the libraries of their formats.
    if (c.opens_qt) continue;
    EXPECT_EQ(opened.find("libwebp.so") != std::string::npos, c.opens_webp);
    if (!c.opens_webp) {
      for (const char* library : {"libavif", "libjxl", "libhwy", "libaom", "libdav1d"}) {
        EXPECT_EQ(opened.find(library), std::string::npos) << library;
      }
    }
  }
}

}  // namespace
}  // namespace pelora
