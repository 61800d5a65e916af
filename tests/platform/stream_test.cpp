#include "platform/stream/stream.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>

namespace pelora {
namespace {

TEST(StreamTest, MemoryStreamReadsOnlyWhatItHas) {
  TMemoryStream s({1, 2, 3});
  uint8_t buf[4] = {};
  EXPECT_EQ(s.Read(buf, 4), 3u);
  s.SetPosition(1);
  EXPECT_EQ(s.Remaining(), 2);
  EXPECT_THROW(s.ReadBuffer(buf, 3), EStreamError);
}

TEST(StreamTest, AtomicWriteReplacesTheTargetAndLeavesNoTemporary) {
  const auto dir = std::filesystem::temp_directory_path() / "pelora_stream_test";
  std::filesystem::create_directories(dir);
  const std::string target = (dir / "out.bin").string();
  WriteFileAtomically(target, "abc", 3);
  WriteFileAtomically(target, "de", 2);
  EXPECT_EQ(ReadWholeFile(target), (std::vector<uint8_t>{'d', 'e'}));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 1);
  EXPECT_THROW(WriteFileAtomically((dir / "missing" / "x").string(), "a", 1), EStreamError);
  EXPECT_THROW(ReadWholeFile((dir / "missing").string()), EStreamError);
  EXPECT_THROW(ReadWholeFile(dir.string()), EStreamError);
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace pelora
