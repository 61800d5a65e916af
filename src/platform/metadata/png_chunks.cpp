#include "platform/metadata/png_chunks.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <string_view>

#include "platform/input_limits.h"

namespace pelora {
namespace {

constexpr uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
// Length, type and CRC around each chunk's data.
constexpr size_t kChunkFrame = 12;

uint32_t BigEndian32(const uint8_t* p) {
  return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3];
}

// The zlib stream of an iCCP chunk (after its keyword and method byte), inflated.
std::vector<uint8_t> InflateProfile(const uint8_t* data, size_t size) {
  std::vector<uint8_t> out;
  z_stream z{};
  if (inflateInit(&z) != Z_OK) return out;
  z.next_in = const_cast<Bytef*>(data);
  z.avail_in = static_cast<uInt>(std::min<size_t>(size, UINT32_MAX));
  int status = Z_OK;
  while (status == Z_OK) {
    if (out.size() >= kMaxIccBytes) break;
    const size_t used = out.size();
    out.resize(std::min(kMaxIccBytes, used + 64 * 1024));
    z.next_out = out.data() + used;
    z.avail_out = static_cast<uInt>(out.size() - used);
    status = inflate(&z, Z_NO_FLUSH);
    out.resize(out.size() - z.avail_out);
  }
  inflateEnd(&z);
  if (status != Z_STREAM_END) out.clear();
  return out;
}

// The data after a chunk's keyword (Latin-1, 1..79 bytes, ended by a zero byte).
std::string_view Keyword(const uint8_t* data, size_t size, size_t& after) {
  const auto* end = static_cast<const uint8_t*>(std::memchr(data, 0, std::min<size_t>(size, 80)));
  if (end == nullptr) return {};
  after = static_cast<size_t>(end - data) + 1;
  return {reinterpret_cast<const char*>(data), static_cast<size_t>(end - data)};
}

}  // namespace

TEmbeddedMetadata ReadPNGMetadata(const uint8_t* data, size_t size) {
  TEmbeddedMetadata m;
  if (data == nullptr || size < sizeof kSignature ||
      std::memcmp(data, kSignature, sizeof kSignature) != 0) {
    return m;
  }
  size_t at = sizeof kSignature;
  while (size - at >= kChunkFrame) {
    const uint32_t length = BigEndian32(data + at);
    if (length > size - at - kChunkFrame) break;
    const std::string_view type(reinterpret_cast<const char*>(data + at + 4), 4);
    const uint8_t* body = data + at + 8;
    const uint64_t whole = uint64_t{length} + kChunkFrame;
    if (type == "IEND") break;
    if (type == "eXIf") {
      if (m.exif.empty()) m.exif.assign(body, body + length);
      m.bytes.exif += whole;
    } else if (type == "iCCP") {
      size_t after = 0;
      Keyword(body, length, after);
      // The keyword, then the compression method (0, zlib), then the profile.
      if (after > 0 && after < length && body[after] == 0 && m.icc.empty()) {
        m.icc = InflateProfile(body + after + 1, length - after - 1);
      }
      m.bytes.icc += whole;
    } else if (type == "iTXt" || type == "tEXt" || type == "zTXt") {
      size_t after = 0;
      const std::string_view keyword = Keyword(body, length, after);
      if (type == "iTXt" && keyword == "XML:com.adobe.xmp") {
        // Compression flag and method, then language tag and translated keyword, each ended
        // by a zero byte; only an uncompressed packet is taken.
        size_t text = after + 2;
        for (int field = 0; field < 2 && text < length; ++field) {
          const auto* zero =
              static_cast<const uint8_t*>(std::memchr(body + text, 0, length - text));
          text = zero == nullptr ? length : static_cast<size_t>(zero - body) + 1;
        }
        if (after + 2 <= length && body[after] == 0 && text < length && m.xmp.empty()) {
          m.xmp.assign(body + text, body + length);
        }
        m.bytes.xmp += whole;
      } else {
        m.bytes.comment += whole;
      }
    }
    at += static_cast<size_t>(whole);
  }
  return m;
}

}  // namespace pelora
