// A successful pelora-cli run writes nothing to stderr, also where no desktop session gives it
// a runtime folder (services, containers, cron jobs).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../platform/jpeg_test_util.h"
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
      const std::string err = tmp.File("stderr.txt");
      std::string line = command;
      if (const size_t out = line.find("OUT"); out != std::string::npos) {
        line.replace(out, 3, tmp.File("out"));
      }
      const int code = testing::RunCommand("env -u XDG_RUNTIME_DIR TMPDIR=" + tmp.Path() + " " +
                                           PELORA_CLI + " " + line + " >/dev/null 2>" + err);
      EXPECT_EQ(code, 0);
      const std::vector<uint8_t> written = testing::FileBytes(err);
      EXPECT_EQ(std::string(written.begin(), written.end()), "");
    }
  }
}

}  // namespace
}  // namespace pelora
