#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace pelora {

// Raised for failed stream reads, writes and opens; the message names what failed.
class EStreamError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

enum class TSeekOrigin { soBeginning, soCurrent, soEnd };

// Blocks of memory that a stream reads into or writes from in order, as one run of bytes.
struct TBlock {
  uint8_t* data;
  size_t size;
};
struct TConstBlock {
  const uint8_t* data;
  size_t size;
};

// A byte stream in the manner of the platform's TStream: Read/Write move as far as they can,
// ReadBuffer/WriteBuffer insist on the whole count and raise otherwise.
class TStream {
 public:
  virtual ~TStream() = default;
  virtual size_t Read(void* buffer, size_t count) = 0;
  virtual size_t Write(const void* buffer, size_t count) = 0;
  virtual int64_t Seek(int64_t offset, TSeekOrigin origin) = 0;

  void ReadBuffer(void* buffer, size_t count);
  void WriteBuffer(const void* buffer, size_t count);
  // ReadBuffer or WriteBuffer of each block in turn. A stream over a file moves up to a
  // thousand blocks (a picture's rows) in one system call instead of one call each.
  virtual void ReadBlocks(const TBlock* blocks, size_t count);
  virtual void WriteBlocks(const TConstBlock* blocks, size_t count);
  int64_t Position() { return Seek(0, TSeekOrigin::soCurrent); }
  void SetPosition(int64_t pos) { Seek(pos, TSeekOrigin::soBeginning); }
  int64_t Size();
  // Bytes between the position and the end, never negative.
  int64_t Remaining();
};

// A stream over a growable block of memory.
class TMemoryStream : public TStream {
 public:
  TMemoryStream() = default;
  explicit TMemoryStream(std::vector<uint8_t> bytes) : data_(std::move(bytes)) {}
  size_t Read(void* buffer, size_t count) override;
  size_t Write(const void* buffer, size_t count) override;
  int64_t Seek(int64_t offset, TSeekOrigin origin) override;

  const std::vector<uint8_t>& Bytes() const { return data_; }
  std::vector<uint8_t>& Bytes() { return data_; }
  void SetSize(size_t size);
  void Clear();
  void LoadFromFile(const std::string& path);
  void SaveToFile(const std::string& path) const;

 private:
  std::vector<uint8_t> data_;
  size_t pos_ = 0;
};

enum class TFileMode { fmOpenRead, fmCreate, fmOpenReadWrite };

// A stream over a file, by POSIX path.
class TFileStream : public TStream {
 public:
  TFileStream(const std::string& path, TFileMode mode);
  ~TFileStream() override;
  TFileStream(const TFileStream&) = delete;
  TFileStream& operator=(const TFileStream&) = delete;
  size_t Read(void* buffer, size_t count) override;
  size_t Write(const void* buffer, size_t count) override;
  int64_t Seek(int64_t offset, TSeekOrigin origin) override;
  void ReadBlocks(const TBlock* blocks, size_t count) override;
  void WriteBlocks(const TConstBlock* blocks, size_t count) override;

 private:
  int fd_ = -1;
};

// Writes to the descriptor until all is written or it refuses (errno then tells why); returns
// the bytes written.
size_t WriteAll(int fd, const void* buffer, size_t count);

// Reads a whole file into memory; raises EStreamError with the path and reason on failure.
std::vector<uint8_t> ReadWholeFile(const std::string& path);

// A new file written in the target's folder and put in the target's place in one step by
// Install, so a failed write never leaves a half-written target: until then, and for good when
// it is dropped without Install, the target stays as it was. The new file has no name while it
// is written where the file system allows, so that not even a killed process leaves a part of it.
class TAtomicFileWrite {
 public:
  // Raises EStreamError when the new file cannot be made (a read-only target, no folder).
  explicit TAtomicFileWrite(const std::string& path);
  ~TAtomicFileWrite();
  TAtomicFileWrite(const TAtomicFileWrite&) = delete;
  TAtomicFileWrite& operator=(const TAtomicFileWrite&) = delete;

  // The new file, from its start; it can be written anywhere.
  TStream& Stream();
  // Raises EStreamError when the file cannot be completed or put in place.
  void Install();

 private:
  struct TState;
  std::unique_ptr<TState> state_;
};

// Writes bytes to the path through a TAtomicFileWrite.
void WriteFileAtomically(const std::string& path, const void* data, size_t size);
// The same for bytes that `write` puts into the stream it is given, so that a large file never
// has to be held in memory whole.
void WriteFileAtomically(const std::string& path, const std::function<void(TStream&)>& write);

}  // namespace pelora
