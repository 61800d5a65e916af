// A successful pelora-cli run writes nothing to stderr, also where no desktop session gives it
// a runtime folder (services, containers, cron jobs).
#include <gtest/gtest.h>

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

}  // namespace
}  // namespace pelora
