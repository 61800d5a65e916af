#include "platform/stream/stream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <limits>
#include <string>

#include "platform/stream/file_target.h"

namespace pelora {

namespace {

// Moves `count` bytes by calls of `step(done)` (a read or write of the rest), going on after
// interruptions, until all have moved or the descriptor gives no more; returns the bytes moved.
template <typename Step>
size_t MoveAll(size_t count, Step step) {
  size_t done = 0;
  while (done < count) {
    const ssize_t n = step(done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  return done;
}

// Moves the blocks in order by calls of `step(iov, n)` (a readv or writev of up to IOV_MAX
// blocks), going on after interruptions and partial transfers; returns whether all moved.
template <typename Block, typename Step>
bool MoveAllBlocks(const Block* blocks, size_t count, Step step) {
  constexpr size_t kBlocksPerCall = 1024;  // IOV_MAX on Linux
  std::array<iovec, kBlocksPerCall> iov{};
  size_t first = 0;   // the first block not wholly moved
  size_t offset = 0;  // bytes of it already moved
  for (;;) {
    while (first < count && blocks[first].size == offset) {
      ++first;
      offset = 0;
    }
    if (first == count) return true;
    size_t n = 0;
    for (size_t i = first; i < count && n < iov.size(); ++i, ++n) {
      const size_t skip = i == first ? offset : 0;
      // iovec has no const member for writing; writev only reads through it.
      iov[n] = {const_cast<uint8_t*>(blocks[i].data) + skip, blocks[i].size - skip};
    }
    const ssize_t moved = step(iov.data(), static_cast<int>(n));
    if (moved < 0 && errno == EINTR) continue;
    if (moved <= 0) return false;
    size_t left = static_cast<size_t>(moved);
    while (left > 0) {
      const size_t rest = blocks[first].size - offset;
      if (left < rest) {
        offset += left;
        break;
      }
      left -= rest;
      ++first;
      offset = 0;
    }
  }
}

bool WriteAllBlocks(int fd, const TConstBlock* blocks, size_t count) {
  return MoveAllBlocks(blocks, count,
                       [&](const iovec* iov, int n) { return ::writev(fd, iov, n); });
}

int Whence(TSeekOrigin origin) {
  if (origin == TSeekOrigin::soCurrent) return SEEK_CUR;
  if (origin == TSeekOrigin::soEnd) return SEEK_END;
  return SEEK_SET;
}

std::string ErrnoText(const std::string& what, const std::string& path) {
  return what + " \"" + path + "\": " + std::strerror(errno);
}

}  // namespace

size_t WriteAll(int fd, const void* buffer, size_t count) {
  const auto* in = static_cast<const uint8_t*>(buffer);
  return MoveAll(count, [&](size_t done) { return ::write(fd, in + done, count - done); });
}

void TStream::ReadBuffer(void* buffer, size_t count) {
  if (count != 0 && Read(buffer, count) != count) throw EStreamError("Stream read error");
}

void TStream::WriteBuffer(const void* buffer, size_t count) {
  if (count != 0 && Write(buffer, count) != count) throw EStreamError("Stream write error");
}

void TStream::ReadBlocks(const TBlock* blocks, size_t count) {
  for (size_t i = 0; i < count; ++i) ReadBuffer(blocks[i].data, blocks[i].size);
}

void TStream::WriteBlocks(const TConstBlock* blocks, size_t count) {
  for (size_t i = 0; i < count; ++i) WriteBuffer(blocks[i].data, blocks[i].size);
}

int64_t TStream::Size() {
  const int64_t pos = Position();
  const int64_t end = Seek(0, TSeekOrigin::soEnd);
  Seek(pos, TSeekOrigin::soBeginning);
  return end;
}

int64_t TStream::Remaining() {
  const int64_t rest = Size() - Position();
  return rest < 0 ? 0 : rest;
}

size_t TMemoryStream::Read(void* buffer, size_t count) {
  if (pos_ >= data_.size()) return 0;
  const size_t n = std::min(count, data_.size() - pos_);
  std::memcpy(buffer, data_.data() + pos_, n);
  pos_ += n;
  return n;
}

size_t TMemoryStream::Write(const void* buffer, size_t count) {
  if (count == 0) return 0;
  if (pos_ + count > data_.size()) data_.resize(pos_ + count);
  std::memcpy(data_.data() + pos_, buffer, count);
  pos_ += count;
  return count;
}

int64_t TMemoryStream::Seek(int64_t offset, TSeekOrigin origin) {
  int64_t base = 0;
  if (origin == TSeekOrigin::soCurrent) base = static_cast<int64_t>(pos_);
  if (origin == TSeekOrigin::soEnd) base = static_cast<int64_t>(data_.size());
  const int64_t target = base + offset;
  pos_ = target < 0 ? 0 : static_cast<size_t>(target);
  return static_cast<int64_t>(pos_);
}

void TMemoryStream::SetSize(size_t size) {
  data_.resize(size);
  if (pos_ > size) pos_ = size;
}

void TMemoryStream::Clear() {
  data_.clear();
  pos_ = 0;
}

void TMemoryStream::LoadFromFile(const std::string& path) {
  data_ = ReadWholeFile(path);
  pos_ = 0;
}

void TMemoryStream::SaveToFile(const std::string& path) const {
  WriteFileAtomically(path, data_.data(), data_.size());
}

TFileStream::TFileStream(const std::string& path, TFileMode mode) {
  int flags = O_RDONLY;
  if (mode == TFileMode::fmCreate) flags = O_WRONLY | O_CREAT | O_TRUNC;
  if (mode == TFileMode::fmOpenReadWrite) flags = O_RDWR;
  fd_ = ::open(path.c_str(), flags | O_CLOEXEC, 0644);
  if (fd_ < 0) throw EStreamError(ErrnoText("Cannot open file", path));
  struct stat st {};
  if (mode == TFileMode::fmOpenRead && ::fstat(fd_, &st) == 0 && S_ISDIR(st.st_mode)) {
    ::close(fd_);
    fd_ = -1;
    errno = EISDIR;
    throw EStreamError(ErrnoText("Cannot open file", path));
  }
}

TFileStream::~TFileStream() {
  if (fd_ >= 0) ::close(fd_);
}

void TFileStream::ReadBlocks(const TBlock* blocks, size_t count) {
  if (!MoveAllBlocks(blocks, count,
                     [&](const iovec* iov, int n) { return ::readv(fd_, iov, n); })) {
    throw EStreamError("Stream read error");
  }
}

void TFileStream::WriteBlocks(const TConstBlock* blocks, size_t count) {
  if (!WriteAllBlocks(fd_, blocks, count)) throw EStreamError("Stream write error");
}

size_t TFileStream::Read(void* buffer, size_t count) {
  auto* out = static_cast<uint8_t*>(buffer);
  return MoveAll(count, [&](size_t done) { return ::read(fd_, out + done, count - done); });
}

size_t TFileStream::Write(const void* buffer, size_t count) {
  return WriteAll(fd_, buffer, count);
}

int64_t TFileStream::Seek(int64_t offset, TSeekOrigin origin) {
  const off_t r = ::lseek(fd_, offset, Whence(origin));
  if (r < 0) throw EStreamError("Stream seek error");
  return r;
}

std::vector<uint8_t> ReadWholeFile(const std::string& path) {
  TFileStream file(path, TFileMode::fmOpenRead);
  const int64_t size = file.Size();
  if (size < 0 || static_cast<uint64_t>(size) > std::numeric_limits<size_t>::max() / 2) {
    throw EStreamError("File too large: \"" + path + "\"");
  }
  std::vector<uint8_t> bytes(static_cast<size_t>(size));
  file.ReadBuffer(bytes.data(), bytes.size());
  return bytes;
}

namespace {

// A stream over a file descriptor it does not own, for writing the temporary file.
class TDescriptorStream : public TStream {
 public:
  explicit TDescriptorStream(int fd) : fd_(fd) {}
  size_t Read(void*, size_t) override { return 0; }
  size_t Write(const void* buffer, size_t count) override { return WriteAll(fd_, buffer, count); }
  void WriteBlocks(const TConstBlock* blocks, size_t count) override {
    if (!WriteAllBlocks(fd_, blocks, count)) throw EStreamError("Stream write error");
  }
  int64_t Seek(int64_t offset, TSeekOrigin origin) override {
    return ::lseek(fd_, offset, Whence(origin));
  }

 private:
  int fd_;
};

}  // namespace

std::string FollowLinks(const std::string& path) {
  std::string target = path;
  // As many links as the system itself follows before it gives up with ELOOP.
  for (int hops = 0; hops < 40; ++hops) {
    std::string link(4096, '\0');
    const ssize_t n = ::readlink(target.c_str(), link.data(), link.size());
    if (n <= 0) return target;
    link.resize(static_cast<size_t>(n));
    if (link.front() == '/') {
      target = link;
    } else {
      const size_t slash = target.rfind('/');
      target = (slash == std::string::npos ? std::string() : target.substr(0, slash + 1)) + link;
    }
  }
  errno = ELOOP;
  throw EStreamError(ErrnoText("Cannot write file", path));
}

bool IsReadOnlyFile(const std::string& path) {
  const std::string target = FollowLinks(path);
  struct stat st {};
  if (::stat(target.c_str(), &st) != 0) return false;
  return ::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0 &&
         (errno == EACCES || errno == EROFS || errno == EPERM);
}

namespace {

// The folder part of a path, for opening a file in it ("." for a bare name).
std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// The process's file mode mask, read without setting it: umask() can only read it by changing it
// for a moment, which would give another thread's new file the wrong mode meanwhile.
mode_t CurrentUmask() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("Umask:", 0) == 0)
      return static_cast<mode_t>(std::stoul(line.substr(6), nullptr, 8));
  }
  const mode_t m = ::umask(0);
  ::umask(m);
  return m;
}

// A file being written for a target: unnamed in the target's folder where the system allows
// (O_TMPFILE), so that a process killed while writing leaves nothing; else a named temporary
// beside the target (mkstemp), removed on every failure this process sees.
class TPendingFile {
 public:
  explicit TPendingFile(const std::string& target) : target_(target) {
    // Naming an unnamed file needs its /proc link (linkat with AT_EMPTY_PATH needs privilege).
    if (::access("/proc/self/fd", X_OK) == 0) {
      fd_ = ::open(FolderOf(target).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    }
    if (fd_ < 0) {
      name_ = target + ".XXXXXX";
      fd_ = ::mkstemp(name_.data());
      if (fd_ < 0) name_.clear();
    }
  }
  ~TPendingFile() {
    if (fd_ >= 0) ::close(fd_);
    if (!name_.empty()) ::unlink(name_.c_str());
  }
  TPendingFile(const TPendingFile&) = delete;
  TPendingFile& operator=(const TPendingFile&) = delete;

  int Fd() const { return fd_; }

  // Syncs the file and puts it in the target's place; false with errno set on failure. An
  // unnamed file that makes a new target is linked straight to its name; one that replaces a
  // file gets a name beside it first, since only a rename replaces in one step.
  bool Install(bool replaces) {
    if (::fsync(fd_) != 0) return false;
    if (name_.empty()) {
      const std::string link = "/proc/self/fd/" + std::to_string(fd_);
      if (!replaces) {
        if (LinkAs(link, target_)) return Close();
        if (errno != EEXIST) return false;
      }
      for (unsigned attempt = 0; name_.empty(); ++attempt) {
        const std::string name =
            target_ + ".~" + std::to_string(::getpid()) + "-" + std::to_string(attempt);
        if (LinkAs(link, name)) {
          name_ = name;
        } else if (errno != EEXIST || attempt == 1000) {
          return false;
        }
      }
    }
    if (!Close() || ::rename(name_.c_str(), target_.c_str()) != 0) return false;
    name_.clear();
    return true;
  }

 private:
  static bool LinkAs(const std::string& link, const std::string& name) {
    return ::linkat(AT_FDCWD, link.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0;
  }
  bool Close() {
    const int fd = fd_;
    fd_ = -1;
    return ::close(fd) == 0;
  }

  std::string target_;
  std::string name_;  // the temporary's name while it has one
  int fd_ = -1;
};

}  // namespace

struct TAtomicFileWrite::TState {
  explicit TState(const std::string& target) : pending(target), out(pending.Fd()) {}
  std::string path;
  bool replaces = false;
  TPendingFile pending;
  TDescriptorStream out;
};

TAtomicFileWrite::TAtomicFileWrite(const std::string& path) {
  // A link stays a link: the file it names is replaced.
  const std::string target = FollowLinks(path);
  if (IsReadOnlyFile(target)) {
    errno = EACCES;
    throw EStreamError(ErrnoText("Cannot write file", path));
  }
  struct stat existing {};
  const bool replaces = ::stat(target.c_str(), &existing) == 0 && S_ISREG(existing.st_mode);
  state_ = std::make_unique<TState>(target);
  if (state_->pending.Fd() < 0) throw EStreamError(ErrnoText("Cannot create file", path));
  state_->path = path;
  state_->replaces = replaces;
  // A replaced file keeps its permissions; a new one gets the usual ones.
  ::fchmod(state_->pending.Fd(), replaces ? existing.st_mode & 07777 : 0644 & ~CurrentUmask());
}

TAtomicFileWrite::~TAtomicFileWrite() = default;

TStream& TAtomicFileWrite::Stream() {
  return state_->out;
}

void TAtomicFileWrite::Install() {
  if (!state_->pending.Install(state_->replaces)) {
    if (errno == 0) errno = EIO;
    throw EStreamError(ErrnoText("Cannot write file", state_->path));
  }
}

void WriteFileAtomically(const std::string& path, const std::function<void(TStream&)>& write) {
  TAtomicFileWrite file(path);
  write(file.Stream());
  file.Install();
}

void WriteFileAtomically(const std::string& path, const void* data, size_t size) {
  WriteFileAtomically(path, [&](TStream& out) { out.WriteBuffer(data, size); });
}

}  // namespace pelora
