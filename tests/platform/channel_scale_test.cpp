#include "platform/bitmap/channel_scale.h"

#include <gtest/gtest.h>

namespace pelora {
namespace {

// Each reader keeps its own rounding; the same channel value shows where the rules part.
struct TScaleCase {
  uint32_t mask;
  uint32_t pixel;
  uint8_t rounded_down;
  uint8_t nearest;
  uint8_t repeated;
};

TEST(ChannelScaleTest, EachRuleScalesAsItsReaderAlwaysHas) {
  const TScaleCase cases[] = {
      {0x001F, 16, 131, 132, 132},              // 5 bits, the middle value
      {0x001F, 3, 24, 25, 24},                  // 5 bits where nearest and repeated part
      {0x001F, 31, 255, 255, 255},              // 5 bits, full scale
      {0x07E0, 32 << 5, 129, 130, 130},         // 6 bits in the middle of the word
      {0x00FF00, 0x123456, 0x34, 0x34, 0x34},   // 8 bits pass unchanged
      {0x3FF00000, 0x20000000, 128, 128, 128},  // 10 bits keep their top 8
      {0x3FF00000, 0x00300000, 0, 1, 0},        // 10 bits, a low value
      {0, 0xFFFFFFFF, 0, 0, 0},                 // no mask, no channel
  };
  for (const TScaleCase& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << "mask 0x" << c.mask << " pixel 0x" << c.pixel);
    EXPECT_EQ(TChannelScale(c.mask, TChannelRule::kTopBitsRoundedDown)(c.pixel), c.rounded_down);
    EXPECT_EQ(TChannelScale(c.mask, TChannelRule::kNearest)(c.pixel), c.nearest);
    EXPECT_EQ(TChannelScale(c.mask, TChannelRule::kRepeatedBits)(c.pixel), c.repeated);
  }
}

TEST(ChannelScaleTest, MaskedPixelsTakeTheDefaultMasks) {
  const uint8_t row16[] = {0x00, 0x00, 0xFF, 0x7F};  // black, then white in 5-5-5
  const TMaskedPixel p16(DefaultDibMasks(16), TChannelRule::kTopBitsRoundedDown);
  EXPECT_EQ(p16(DibPixelValue(row16, 16, 1)), (TRGBQuad{255, 255, 255, 0}));
  EXPECT_EQ(p16(DibPixelValue(row16, 16, 0)), (TRGBQuad{0, 0, 0, 0}));
  const uint8_t row32[] = {0x10, 0x20, 0x30, 0x40};  // blue, green, red, unused
  const TMaskedPixel p32(DefaultDibMasks(32), TChannelRule::kNearest);
  EXPECT_EQ(p32(DibPixelValue(row32, 32, 0)), (TRGBQuad{0x10, 0x20, 0x30, 0}));
}

// The stored value of one pixel, for every bit count a DIB row can have.
TEST(ChannelScaleTest, DibPixelValueReadsEachBitCount) {
  const uint8_t row[] = {0xB4, 0x1E, 0x30, 0x40, 0x50, 0x60, 0x70, 0x80};
  struct {
    int bits;
    size_t x;
    uint32_t value;
  } const cases[] = {
      {1, 0, 1},       {1, 1, 0},         {1, 5, 1},  // 0xB4 = 1011 0100
      {2, 0, 2},       {2, 3, 0},                     // 10 11 01 00
      {4, 0, 0xB},     {4, 1, 0x4},       {4, 3, 0xE},         {8, 2, 0x30},
      {16, 1, 0x4030}, {24, 1, 0x605040}, {32, 1, 0x80706050}, {7, 0, 0},  // no such bit count
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DibPixelValue(row, c.bits, c.x), c.value) << c.bits << " bits, pixel " << c.x;
  }
}

}  // namespace
}  // namespace pelora
