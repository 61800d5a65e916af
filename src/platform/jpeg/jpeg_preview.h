#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/jpeg/jpeg_image.h"

namespace pelora {

// The quality box's number rule: a whole number (optionally signed, or hexadecimal after "$" or
// "0x", surrounding blanks allowed) limited to 0..255; anything else gives no value.
std::optional<uint8_t> QualityFromText(const std::string& text);

// The system's temporary folder with its trailing separator: TMPDIR, else /tmp/.
std::string TemporaryFolder();

// Writes the bytes to a new temporary file "GOMI~" + n + extension (0 <= n < 100000, the
// extension with its dot) in the temporary folder, exclusively and readable only by its owner,
// drawing n again while a file of that name exists; returns its name. Raises EStreamError
// (leaving no file) on failure.
std::string WriteTemporaryFile(const std::vector<uint8_t>& bytes, std::string_view extension);

struct TRoundTripResult {
  std::string file_name;  // the new temporary file
  int64_t file_size = 0;  // its size as the file system reports it
};

// What every codec's round trip shares: writes the bytes to a new temporary file, reads that file
// back and hands what was read to `decode`, then looks up the file's size. On failure no new
// file is left behind and the exception goes on; on success the file is the caller's.
TRoundTripResult WriteAndReadBack(const std::vector<uint8_t>& bytes, std::string_view extension,
                                  const std::function<void(std::vector<uint8_t> back)>& decode);
// The same for a round trip that keeps no file: the file is deleted once its size is known, and
// the size is returned.
int64_t PassThroughTemporaryFile(const std::vector<uint8_t>& bytes, std::string_view extension,
                                 const std::function<void(std::vector<uint8_t> back)>& decode);

// The end of the preview run, for a picture J that has taken its source: compresses J, deletes
// the previous temporary file (and empties `previous_file`), writes the bytes to a new temporary
// file, reads that file back at full scale and decodes it. On failure no new temporary file is
// left behind and the exception goes on.
TRoundTripResult CompressThroughTemporaryFile(TJPEGImage& j, std::string& previous_file);

}  // namespace pelora
