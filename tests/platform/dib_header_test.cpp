#include "platform/bitmap/dib_header.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/bitmap/dib_format.h"

namespace pelora {
namespace {

void Put(std::vector<uint8_t>& bytes, uint32_t value, int size) {
  for (int i = 0; i < size; ++i) bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// Every field of the 40-byte header, little-endian and signed where the structure says so.
TEST(DibHeaderTest, InfoHeaderFieldsAreReadFromTheirPlaces) {
  std::vector<uint8_t> b;
  Put(b, 124, 4);           // a V5 header: only its first 40 bytes are read here
  Put(b, 0xFFFFFF83, 4);    // width -125
  Put(b, 0xFFFFFFC0, 4);    // height -64: rows top down
  Put(b, 1, 2);             // planes
  Put(b, 16, 2);            // bits
  Put(b, BI_BITFIELDS, 4);  // compression
  Put(b, 16000, 4);         // image bytes
  Put(b, 2835, 4);          // 72 dots per inch across
  Put(b, 0x80000000, 4);    // the least int32 down
  Put(b, 300, 4);           // colours used, beyond any palette
  Put(b, 7, 4);             // colours important
  Put(b, 0xAABBCCDD, 4);    // a mask past the 40 bytes
  const TBitmapInfoHeader h = ParseInfoHeader(b.data());
  EXPECT_EQ(h.biSize, 124u);
  EXPECT_EQ(h.biWidth, -125);
  EXPECT_EQ(h.biHeight, -64);
  EXPECT_EQ(h.biPlanes, 1);
  EXPECT_EQ(h.biBitCount, 16);
  EXPECT_EQ(h.biCompression, BI_BITFIELDS);
  EXPECT_EQ(h.biSizeImage, 16000u);
  EXPECT_EQ(h.biXPelsPerMeter, 2835);
  EXPECT_EQ(h.biYPelsPerMeter, INT32_MIN);
  EXPECT_EQ(h.biClrUsed, 300u);
  EXPECT_EQ(h.biClrImportant, 7u);
}

// A core header's 16-bit sizes are unsigned; the rest of the 40-byte form is filled in.
TEST(DibHeaderTest, CoreHeaderBecomesTheInfoForm) {
  struct {
    uint16_t width, height, bits;
    uint32_t colors;
  } const cases[] = {{65535, 2, 1, 2}, {3, 40000, 4, 16}, {1, 1, 8, 256}, {5, 5, 24, 0}};
  for (const auto& c : cases) {
    std::vector<uint8_t> b;
    Put(b, kDibCoreHeaderSize, 4);
    Put(b, c.width, 2);
    Put(b, c.height, 2);
    Put(b, 1, 2);
    Put(b, c.bits, 2);
    const TBitmapInfoHeader h = ParseCoreHeader(b.data());
    SCOPED_TRACE(c.bits);
    EXPECT_EQ(h.biSize, kDibCoreHeaderSize);
    EXPECT_EQ(h.biWidth, c.width);
    EXPECT_EQ(h.biHeight, c.height);
    EXPECT_EQ(h.biPlanes, 1);
    EXPECT_EQ(h.biBitCount, c.bits);
    EXPECT_EQ(h.biCompression, BI_RGB);
    EXPECT_EQ(h.biSizeImage, 0u);
    EXPECT_EQ(h.biXPelsPerMeter, 3780);  // 96 dots per inch
    EXPECT_EQ(h.biYPelsPerMeter, 3780);
    EXPECT_EQ(h.biClrUsed, c.colors);
    EXPECT_EQ(h.biClrImportant, 0u);
  }
}

}  // namespace
}  // namespace pelora
