/*
 * Parses the quality box's text and runs compressed bytes through temporary files.
 * WriteTemporaryFile creates a file under a newly drawn name. WriteAndReadBack writes the bytes,
 * reads them back through the caller's callback and records the file size.
 * PassThroughTemporaryFile then deletes that file, and CompressThroughTemporaryFile uses it to
 * reload a TJPEGImage from its own compressed bytes. The new file is unlinked whenever a step
 * after its creation throws.
 */
#include "platform/jpeg/jpeg_preview.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <limits>

#include "platform/stream/stream.h"

namespace pelora {

std::optional<uint8_t> QualityFromText(const std::string& text) {
  size_t pos = 0;
  size_t end = text.size();
  while (pos < end && std::isspace(static_cast<unsigned char>(text[pos]))) ++pos;
  while (end > pos && std::isspace(static_cast<unsigned char>(text[end - 1]))) --end;
  bool negative = false;
  // The sign is noted and skipped; later a negative number of any size gives 0.
  if (pos < end && (text[pos] == '-' || text[pos] == '+')) negative = text[pos++] == '-';
  int base = 10;
  if (pos < end && text[pos] == '$') {
    base = 16;
    ++pos;
  } else if (end - pos > 2 && text[pos] == '0' && (text[pos + 1] == 'x' || text[pos + 1] == 'X')) {
    base = 16;
    pos += 2;
  }
  // Nothing left after the sign or prefix, as in "", "-" or "$", gives no value.
  if (pos == end) return std::nullopt;
  int64_t value = 0;
  for (; pos < end; ++pos) {
    const int c = std::tolower(static_cast<unsigned char>(text[pos]));
    int digit = -1;
    if (c >= '0' && c <= '9') digit = c - '0';
    if (base == 16 && c >= 'a' && c <= 'f') digit = c - 'a' + 10;
    if (digit < 0) return std::nullopt;
    value = value * base + digit;
    // A number beyond a 32-bit integer is no number to the box either.
    if (value > std::numeric_limits<int32_t>::max() + int64_t{negative ? 1 : 0}) {
      return std::nullopt;
    }
  }
  if (negative) return uint8_t{0};
  // For example "$1F" gives 31, "300" gives 255 and "-7" gives 0.
  return static_cast<uint8_t>(value > 255 ? 255 : value);
}

std::string TemporaryFolder() {
  const char* env = std::getenv("TMPDIR");
  // An empty TMPDIR counts as unset, which also keeps back() below from meeting an empty string.
  std::string folder = env != nullptr && *env != '\0' ? env : "/tmp";
  if (folder.back() != '/') folder += '/';
  return folder;
}

namespace {

// The folder name must leave room for the file name, as the system's 260-character limit did.
constexpr size_t kMaxPath = 260;
// Names are drawn from 0..99999, and the loop below makes this many draws.
constexpr int kNameRange = 100000;

}  // namespace

std::string WriteTemporaryFile(const std::vector<uint8_t>& bytes, std::string_view extension) {
  const std::string folder = TemporaryFolder();
  if (folder.size() >= kMaxPath) throw EStreamError("The temporary folder name is too long");
  std::srand(static_cast<unsigned>(std::time(nullptr)));
  // Each draw that meets an existing file draws again; after as many draws as there are names
  // the folder is taken to be unusable.
  for (int attempt = 0; attempt < kNameRange; ++attempt) {
    const std::string name =
        folder + "GOMI~" + std::to_string(std::rand() % kNameRange) + std::string(extension);
    // O_EXCL makes the open fail with EEXIST when the name exists, so an existing file is never
    // opened or overwritten.
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0 && errno == EEXIST) continue;
    if (fd < 0) throw EStreamError("Cannot create " + name + ": " + std::strerror(errno));
    if (WriteAll(fd, bytes.data(), bytes.size()) != bytes.size()) {
      // The reason is taken before close and unlink, which may change errno.
      const std::string reason = std::strerror(errno);
      ::close(fd);
      ::unlink(name.c_str());
      throw EStreamError("Cannot write " + name + ": " + reason);
    }
    if (::close(fd) != 0) {
      ::unlink(name.c_str());
      throw EStreamError("Cannot write " + name + ": " + std::strerror(errno));
    }
    return name;
  }
  throw EStreamError("No free temporary file name in " + folder);
}

TRoundTripResult WriteAndReadBack(const std::vector<uint8_t>& bytes, std::string_view extension,
                                  const std::function<void(std::vector<uint8_t> back)>& decode) {
  TRoundTripResult result;
  // The name is set before the try so the handler can delete the file.
  result.file_name = WriteTemporaryFile(bytes, extension);
  try {
    decode(ReadWholeFile(result.file_name));
    // The size is looked up only after decode has returned; a throw from decode or from stat
    // deletes the file.
    struct stat st {};
    if (::stat(result.file_name.c_str(), &st) != 0) {
      throw EStreamError("Cannot read " + result.file_name + ": " + std::strerror(errno));
    }
    result.file_size = st.st_size;
  } catch (...) {
    ::unlink(result.file_name.c_str());
    throw;
  }
  return result;
}

int64_t PassThroughTemporaryFile(const std::vector<uint8_t>& bytes, std::string_view extension,
                                 const std::function<void(std::vector<uint8_t> back)>& decode) {
  const TRoundTripResult written = WriteAndReadBack(bytes, extension, decode);
  ::unlink(written.file_name.c_str());
  return written.file_size;
}

TRoundTripResult CompressThroughTemporaryFile(TJPEGImage& j, std::string& previous_file) {
  // Compressing first makes Data() hold the bytes being written.
  j.Compress();
  if (!previous_file.empty()) ::unlink(previous_file.c_str());
  // Emptied before the new file is written, so if writing fails the caller holds no name of a
  // deleted file.
  previous_file.clear();
  return WriteAndReadBack(j.Data(), ".jpg", [&](std::vector<uint8_t> back) {
    // This runs inside WriteAndReadBack's try, so an exception from loading or decoding also
    // deletes the new file.
    j.FreeBitmap();
    j.SetScale(TJPEGScale::jsFullSize);
    j.LoadFromBytes(std::move(back));
    j.DIBNeeded();
  });
}

}  // namespace pelora
