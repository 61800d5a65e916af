#include "platform/stream/stream.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "../support/temp_dir.h"
#include "../support/temp_tree.h"
#include "platform/stream/file_target.h"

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
  const testing::TempDir temp;
  const std::filesystem::path dir = temp.Path();
  const std::string target = (dir / "out.bin").string();
  WriteFileAtomically(target, "abc", 3);
  WriteFileAtomically(target, "de", 2);
  EXPECT_EQ(ReadWholeFile(target), (std::vector<uint8_t>{'d', 'e'}));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 1);
  EXPECT_THROW(WriteFileAtomically((dir / "missing" / "x").string(), "a", 1), EStreamError);
  EXPECT_THROW(ReadWholeFile((dir / "missing").string()), EStreamError);
  EXPECT_THROW(ReadWholeFile(dir.string()), EStreamError);
}

// A write dropped without Install leaves the target as it was and no file beside it; one that
// is installed holds what was written wherever it went in the file.
TEST(StreamTest, AtomicWriteTakesEffectOnlyWhenInstalled) {
  const testing::TempDir temp;
  const std::filesystem::path dir = temp.Path();
  const std::string target = (dir / "out.bin").string();
  WriteFileAtomically(target, "old", 3);
  {
    TAtomicFileWrite dropped(target);
    dropped.Stream().WriteBuffer("new", 3);
  }
  EXPECT_EQ(ReadWholeFile(target), (std::vector<uint8_t>{'o', 'l', 'd'}));
  {
    TAtomicFileWrite dropped((dir / "fresh.bin").string());
    dropped.Stream().WriteBuffer("new", 3);
  }
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 1);
  TAtomicFileWrite file(target);
  file.Stream().SetPosition(2);
  file.Stream().WriteBuffer("cd", 2);
  file.Stream().SetPosition(0);
  file.Stream().WriteBuffer("ab", 2);
  EXPECT_EQ(ReadWholeFile(target), (std::vector<uint8_t>{'o', 'l', 'd'}));
  file.Install();
  EXPECT_EQ(ReadWholeFile(target), (std::vector<uint8_t>{'a', 'b', 'c', 'd'}));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 1);
  EXPECT_THROW(TAtomicFileWrite((dir / "missing" / "x").string()), EStreamError);
}

// A process killed in the middle of a save leaves neither the target nor a part of it, whether the
// save makes a new file or replaces one; the replaced file keeps its old bytes.
TEST(StreamTest, AtomicWriteKilledHalfWayLeavesNothing) {
  const testing::TempDir temp;
  const std::filesystem::path dir = temp.Path();
  const std::string old_file = (dir / "old.jpg").string();
  WriteFileAtomically(old_file, "old", 3);
  for (const std::string& target : {(dir / "new.jpg").string(), old_file}) {
    SCOPED_TRACE(target);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      WriteFileAtomically(target, [](TStream& out) {
        out.WriteBuffer("half", 4);
        ::kill(::getpid(), SIGKILL);
      });
      std::_Exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
      names.push_back(entry.path().filename().string());
    }
    EXPECT_EQ(names, std::vector<std::string>{"old.jpg"});
    EXPECT_EQ(ReadWholeFile(old_file), (std::vector<uint8_t>{'o', 'l', 'd'}));
  }
}

// A link stays a link and the file it names gets the bytes, still through a temporary beside
// that file; the replaced file keeps its permissions.
TEST(StreamTest, AtomicWriteGoesThroughSymbolicLinks) {
  testing::TempTree tree;
  const auto real = tree.File("real/photo.jpg", 4);
  std::filesystem::permissions(
      real, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  std::filesystem::create_symlink("real/photo.jpg", tree.Root() / "near.jpg");
  std::filesystem::create_symlink(tree.Root() / "near.jpg", tree.Root() / "far.jpg");
  WriteFileAtomically((tree.Root() / "far.jpg").string(), "xyz", 3);
  EXPECT_TRUE(std::filesystem::is_symlink(tree.Root() / "far.jpg"));
  EXPECT_TRUE(std::filesystem::is_symlink(tree.Root() / "near.jpg"));
  EXPECT_EQ(ReadWholeFile(real.string()), (std::vector<uint8_t>{'x', 'y', 'z'}));
  EXPECT_EQ(std::filesystem::status(real).permissions(),
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(tree.Root() / "real"), {}), 1);
  // A dangling link names the file to be made.
  std::filesystem::create_symlink("real/new.jpg", tree.Root() / "dangling.jpg");
  WriteFileAtomically((tree.Root() / "dangling.jpg").string(), "n", 1);
  EXPECT_EQ(ReadWholeFile((tree.Root() / "real" / "new.jpg").string()), std::vector<uint8_t>{'n'});
  std::filesystem::create_symlink("loop.jpg", tree.Root() / "loop.jpg");
  EXPECT_THROW(WriteFileAtomically((tree.Root() / "loop.jpg").string(), "a", 1), EStreamError);
}

// A file the user may not write is refused, as the save dialog refuses it, directly or through a
// link. Checked in a child process as an ordinary user (root may write everything).
TEST(StreamTest, AtomicWriteRefusesReadOnlyFiles) {
  testing::TempTree tree;
  const auto locked = tree.File("locked.jpg", 4);
  std::filesystem::create_symlink(locked, tree.Root() / "link.jpg");
  testing::OpenToEveryone(tree.Root());
  std::filesystem::permissions(
      locked, std::filesystem::perms::owner_read | std::filesystem::perms::others_read);
  EXPECT_EXIT(
      {
        testing::BecomeOrdinaryUser();
        int refused = 0;
        for (const char* name : {"locked.jpg", "link.jpg"}) {
          const std::string path = (tree.Root() / name).string();
          refused += IsReadOnlyFile(path) ? 1 : 0;
          try {
            WriteFileAtomically(path, "a", 1);
          } catch (const EStreamError&) {
            ++refused;
          }
        }
        const bool kept = ReadWholeFile(locked.string()).size() == 4;
        const bool writable = !IsReadOnlyFile((tree.Root() / "new.jpg").string());
        std::_Exit(refused == 4 && kept && writable ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

// Everything is written through a pipe and read back whole; a device that refuses (the always
// full one) gives nothing written and says why in errno.
// Rows go to and from files as runs of blocks, many to a system call: in order, across the
// calls' limit of 1024 blocks, with empty blocks among them, and after partial transfers.
TEST(StreamTest, BlocksMoveInOrderAsOneRunOfBytes) {
  std::vector<std::vector<uint8_t>> data(2500);
  std::string expected;
  for (size_t i = 0; i < data.size(); ++i) {
    data[i].assign(i % 7, static_cast<uint8_t>(i * 31));
    expected.append(data[i].begin(), data[i].end());
  }
  std::vector<TConstBlock> out;
  for (const auto& d : data) out.push_back({d.data(), d.size()});
  const testing::TempDir temp;
  const std::string file = temp.File("blocks.bin");
  WriteFileAtomically(file, [&](TStream& s) { s.WriteBlocks(out.data(), out.size()); });
  const std::vector<uint8_t> written = ReadWholeFile(file);
  EXPECT_EQ(std::string(written.begin(), written.end()), expected);

  const auto read_back = [&](TStream& s) {
    std::vector<std::vector<uint8_t>> back(data.size());
    std::vector<TBlock> in;
    for (size_t i = 0; i < back.size(); ++i) {
      back[i].resize(data[i].size());
      in.push_back({back[i].data(), back[i].size()});
    }
    s.ReadBlocks(in.data(), in.size());
    EXPECT_EQ(back, data);
    uint8_t one = 0;
    const TBlock past{&one, 1};
    EXPECT_THROW(s.ReadBlocks(&past, 1), EStreamError);
  };
  TFileStream file_stream(file, TFileMode::fmOpenRead);
  read_back(file_stream);
  TMemoryStream memory(written);
  read_back(memory);

  // A pipe takes a little at a time, so writev stops part of the way into a block.
  int pipe_fds[2];
  ASSERT_EQ(::pipe(pipe_fds), 0);
  std::vector<uint8_t> big(300 * 1001);
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<uint8_t>(i % 251);
  std::vector<uint8_t> drained;
  std::thread reader([&] {
    uint8_t chunk[4096];
    ssize_t n = 0;
    while ((n = ::read(pipe_fds[0], chunk, sizeof chunk)) > 0)
      drained.insert(drained.end(), chunk, chunk + n);
  });
  {
    std::vector<TConstBlock> rows;
    for (size_t i = 0; i < 300; ++i) rows.push_back({big.data() + i * 1001, 1001});
    TFileStream pipe_end("/dev/fd/" + std::to_string(pipe_fds[1]), TFileMode::fmCreate);
    ::close(pipe_fds[1]);
    pipe_end.WriteBlocks(rows.data(), rows.size());
  }
  reader.join();
  ::close(pipe_fds[0]);
  EXPECT_EQ(drained, big);
}

TEST(StreamTest, WriteAllWritesEverythingOrSaysWhyNot) {
  int pipe_fds[2];
  ASSERT_EQ(::pipe(pipe_fds), 0);
  const std::string text(1000, 'p');
  EXPECT_EQ(WriteAll(pipe_fds[1], text.data(), text.size()), text.size());
  ::close(pipe_fds[1]);
  std::string back(text.size() + 1, '\0');
  EXPECT_EQ(::read(pipe_fds[0], back.data(), back.size()), static_cast<ssize_t>(text.size()));
  ::close(pipe_fds[0]);
  back.resize(text.size());
  EXPECT_EQ(back, text);

  const int full = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
  ASSERT_GE(full, 0) << "/dev/full is missing";
  errno = 0;
  EXPECT_EQ(WriteAll(full, text.data(), text.size()), 0u);
  EXPECT_EQ(errno, ENOSPC);
  ::close(full);
}

}  // namespace
}  // namespace pelora
