/*
 * Holds device-independent bitmaps in memory: rows padded to 4 bytes, a palette at 8 bits and
 * fewer, and red, green and blue masks at 16 and 32 bits. CheckPixelAllocation vets every size
 * before Allocate reserves the block. A format change builds a new bitmap of the target format and
 * fills it through ConvertFrom, which takes a fast path for palette or 888 sources and otherwise
 * goes pixel by pixel through PixelColor and SetPixelColor. SaveToStream writes the BMP headers,
 * then the rows from the last ScanLine back to the first.
 */
#include "platform/bitmap/bitmap.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <string>
#include <unordered_map>

#include "platform/bitmap/bmp_header.h"
#include "platform/bitmap/channel_scale.h"
#include "platform/bitmap/colour_table.h"

namespace pelora {

namespace {

constexpr std::array<uint32_t, 3> kMasks555{0x7C00, 0x03E0, 0x001F};
constexpr std::array<uint32_t, 3> kMasks565{0xF800, 0x07E0, 0x001F};
constexpr std::array<uint32_t, 3> kMasks888{0xFF0000, 0x00FF00, 0x0000FF};

// Reads the field under mask from a packed pixel value as an 8-bit level, through TChannelScale
// with its repeated-bits rule.
uint8_t Extract(uint32_t v, uint32_t mask) {
  return TChannelScale(mask, TChannelRule::kRepeatedBits)(v);
}

// Puts an 8-bit level into the field of mask. A wider field takes it shifted left (10 bits: 200
// becomes 800); a narrower one keeps its top bits. With 0x07E0 the shift is 5 and the width 6, so
// 200 >> 2 = 50 is stored as 50 << 5 = 1600.
uint32_t Insert(uint8_t c, uint32_t mask) {
  // For a zero mask, countr_zero would give 32 and the shifts below would be undefined, so such a
  // channel adds nothing.
  if (mask == 0) return 0;
  const int shift = std::countr_zero(mask);
  const int width = std::popcount(mask >> shift);
  const uint32_t v = width >= 8 ? static_cast<uint32_t>(c) << (width - 8) : c >> (8 - width);
  return (v << shift) & mask;
}

// Uses squared RGB distance. The first of equally near entries wins, an exact match ends the
// search, and an empty palette gives index 0.
int NearestIndex(const std::vector<TRGBQuad>& palette, TRGBQuad c) {
  int best = 0;
  int best_d = std::numeric_limits<int>::max();
  for (size_t i = 0; i < palette.size(); ++i) {
    const int db = palette[i].rgbBlue - c.rgbBlue;
    const int dg = palette[i].rgbGreen - c.rgbGreen;
    const int dr = palette[i].rgbRed - c.rgbRed;
    const int d = db * db + dg * dg + dr * dr;
    if (d < best_d) {
      best_d = d;
      best = static_cast<int>(i);
      if (d == 0) break;
    }
  }
  return best;
}

// 0xRRGGBB with rgbReserved left out; it serves as the key of ConvertFrom's cache.
uint32_t PackRGB(TRGBQuad c) {
  return (uint32_t{c.rgbRed} << 16) | (uint32_t{c.rgbGreen} << 8) | c.rgbBlue;
}

}  // namespace

// Rows are padded to whole 32-bit words: 3 pixels at 24 bits are 72 bits, rounded up to 96, so 12
// bytes.
int64_t DIBRowBytes(int bit_count, int64_t width) {
  return ((int64_t{bit_count} * width + 31) / 32) * 4;
}

// Depths below 8 pack pixels from the high bits down: at 4 bits, pixel 5 is the low nibble of byte
// 2. Wider values are read little-endian, and any other depth reads 0.
uint32_t DibPixelValue(const uint8_t* row, int bits_per_pixel, size_t x) {
  switch (bits_per_pixel) {
    case 1:
      return (row[x >> 3] >> (7 - (x & 7))) & 1;
    case 2:
      return (row[x >> 2] >> (6 - 2 * (x & 3))) & 3;
    case 4:
      return (x & 1) ? (row[x >> 1] & 0x0F) : (row[x >> 1] >> 4);
    case 8:
      return row[x];
    case 16:
      return row[2 * x] | (uint32_t{row[2 * x + 1]} << 8);
    case 24:
      return row[3 * x] | (uint32_t{row[3 * x + 1]} << 8) | (uint32_t{row[3 * x + 2]} << 16);
    case 32:
      return row[4 * x] | (uint32_t{row[4 * x + 1]} << 8) | (uint32_t{row[4 * x + 2]} << 16) |
             (uint32_t{row[4 * x + 3]} << 24);
    default:
      return 0;
  }
}

// Returns the pixel block's byte size, padded rows times height, or throws EBitmapSizeError. The
// limit check divides instead of multiplying, so width × height cannot overflow: 1000 × 2000
// against a limit of 1,000,000 fails because 2000 > 1,000,000 / 1000.
size_t CheckPixelAllocation(int64_t width, int64_t height, int bits_per_pixel,
                            int64_t pixel_limit) {
  // Declared to return size_t so each check can be written as return fail(...), although it always
  // throws.
  const auto fail = [&](const std::string& why) -> size_t {
    throw EBitmapSizeError("Cannot create a bitmap of " + std::to_string(width) + " x " +
                           std::to_string(height) + " pixels at " + std::to_string(bits_per_pixel) +
                           " bits: " + why);
  };
  if (width < 0 || height < 0) return fail("negative size");
  if (bits_per_pixel <= 0 || bits_per_pixel > 32) return fail("invalid bit count");
  if (width > std::numeric_limits<int32_t>::max() || height > std::numeric_limits<int32_t>::max())
    return fail("size out of range");
  if (width != 0 && height > pixel_limit / width) {
    return fail("more than the limit of " + std::to_string(pixel_limit) + " pixels");
  }
  const uint64_t row_bits = static_cast<uint64_t>(width) * static_cast<uint64_t>(bits_per_pixel);
  const uint64_t stride = ((row_bits + 31) / 32) * 4;
  // stride × height must fit in size_t as well as under the pixel limit; this matters where size_t
  // has 32 bits.
  if (height != 0 && stride > std::numeric_limits<size_t>::max() / static_cast<uint64_t>(height)) {
    return fail("size overflows");
  }
  return static_cast<size_t>(stride * static_cast<uint64_t>(height));
}

void TReadableGraphic::LoadFromFile(const std::string& path) {
  TFileStream file(path, TFileMode::fmOpenRead);
  LoadFromStream(file);
}

void TGraphic::SaveToFile(const std::string& path) const {
  WriteFileAtomically(path, [this](TStream& out) { SaveToStream(out); });
}

// pfDevice and pfCustom are held at 32 bits, and pf15bit and pf16bit both take two bytes.
int TBitmap::BitsOf(TPixelFormat format) {
  switch (format) {
    case TPixelFormat::pf1bit:
      return 1;
    case TPixelFormat::pf4bit:
      return 4;
    case TPixelFormat::pf8bit:
      return 8;
    case TPixelFormat::pf15bit:
    case TPixelFormat::pf16bit:
      return 16;
    case TPixelFormat::pf24bit:
      return 24;
    case TPixelFormat::pf32bit:
    case TPixelFormat::pfDevice:
      return 32;
    case TPixelFormat::pfCustom:
      return 32;
  }
  // Reached only by a value outside the listed enumerators, which is treated as 24 bits.
  return 24;
}

std::vector<TRGBQuad> TBitmap::DefaultPalette(int bits_per_pixel) {
  std::vector<TRGBQuad> pal;
  if (bits_per_pixel == 1) {
    pal = {RGBQuad(0, 0, 0), RGBQuad(255, 255, 255)};
  } else if (bits_per_pixel == 4) {
    // The sixteen colours of the VGA palette, in the order Windows uses.
    static constexpr uint8_t kVga[16][3] = {
        {0, 0, 0},     {128, 0, 0},     {0, 128, 0},     {128, 128, 0},  {0, 0, 128}, {128, 0, 128},
        {0, 128, 128}, {128, 128, 128}, {192, 192, 192}, {255, 0, 0},    {0, 255, 0}, {255, 255, 0},
        {0, 0, 255},   {255, 0, 255},   {0, 255, 255},   {255, 255, 255}};
    for (const auto& c : kVga) pal.push_back(RGBQuad(c[0], c[1], c[2]));
  } else if (bits_per_pixel == 8) {
    // A 6 x 6 x 6 colour cube followed by a ramp of 40 greys.
    for (int r = 0; r < 6; ++r)
      for (int g = 0; g < 6; ++g)
        for (int b = 0; b < 6; ++b)
          pal.push_back(RGBQuad(static_cast<uint8_t>(r * 51), static_cast<uint8_t>(g * 51),
                                static_cast<uint8_t>(b * 51)));
    // Spreads 40 greys from 0 to 255, rounding to the nearest level: i = 1 gives 274 / 39 = 7, and
    // i = 39 gives 255.
    for (int i = 0; i < 40; ++i) {
      const auto v = static_cast<uint8_t>((i * 255 + 19) / 39);
      pal.push_back(RGBQuad(v, v, v));
    }
  }
  return pal;
}

// Only a nonzero size gets a block, so a bitmap with a zero side has no pixels. With
// kWrittenByCaller, only the padding at the end of each row is cleared, so saved rows carry no
// stray bytes.
void TBitmap::Allocate(int width, int height, int bits, TPixelFill fill) {
  const size_t bytes = CheckPixelAllocation(width, height, bits);
  TPixelBlock pixels;
  if (bytes != 0) {
    pixels = AllocatePixelBlock(bytes, fill == TPixelFill::kZero);
    if (!pixels) {
      throw EBitmapSizeError("Cannot create a bitmap of " + std::to_string(width) + " x " +
                             std::to_string(height) + " pixels: out of memory");
    }
  }
  // The fields change only once the block is in hand, so a throw above leaves the bitmap as it
  // was.
  pixels_ = std::move(pixels);
  width_ = width;
  height_ = height;
  bits_ = bits;
  stride_ = static_cast<size_t>(DIBRowBytes(bits, width));
  const size_t used = (static_cast<size_t>(width) * static_cast<size_t>(bits) + 7) / 8;
  if (fill == TPixelFill::kWrittenByCaller && used < stride_) {
    for (int y = 0; y < height; ++y) std::memset(ScanLine(y) + used, 0, stride_ - used);
  }
}

// Masks and palette follow the format: 555 for pf15bit, 565 for pf16bit, 888 for every 32-bit
// format (pfDevice and pfCustom included), and the default palette at 8 bits or fewer.
TBitmap::TBitmap(int width, int height, TPixelFormat format, TPixelFill fill) : format_(format) {
  const int bits = BitsOf(format);
  Allocate(width, height, bits, fill);
  if (format == TPixelFormat::pf15bit) masks_ = kMasks555;
  if (format == TPixelFormat::pf16bit) masks_ = kMasks565;
  if (bits == 32) masks_ = kMasks888;
  if (bits <= 8) palette_ = DefaultPalette(bits);
}

TBitmap::TBitmap(const TBitmap& other)
    : width_(other.width_),
      height_(other.height_),
      bits_(other.bits_),
      format_(other.format_),
      masks_(other.masks_),
      stride_(other.stride_),
      palette_(other.palette_) {
  // A source without pixels leaves pixels_ null. Otherwise a new block of the same size is copied
  // byte for byte, and a failed allocation raises std::bad_alloc.
  if (other.pixels_) {
    pixels_ = AllocatePixelBlock(other.ImageSize(), false);
    if (!pixels_) throw std::bad_alloc();
    std::memcpy(pixels_.get(), other.pixels_.get(), other.ImageSize());
  }
}

TBitmap& TBitmap::operator=(const TBitmap& other) {
  if (this != &other) {
    // Copying first and then moving leaves this bitmap untouched if the copy throws.
    TBitmap copy(other);
    *this = std::move(copy);
  }
  return *this;
}

// Drops the pixels and the size but keeps bits, format, masks and palette.
void TBitmap::FreeImage() {
  pixels_.reset();
  width_ = height_ = 0;
  stride_ = 0;
}

// Rebuilds at the new size and keeps the overlap: the first min(height) rows, each with
// min(stride) bytes. A bitmap with no bit count yet takes its format's.
void TBitmap::SetSize(int width, int height) {
  if (width == width_ && height == height_ && pixels_) return;
  TBitmap resized;
  resized.format_ = format_;
  resized.masks_ = masks_;
  resized.palette_ = palette_;
  resized.Allocate(width, height, bits_ == 0 ? BitsOf(format_) : bits_);
  const int rows = std::min(height, height_);
  const size_t bytes = std::min(resized.stride_, stride_);
  for (int y = 0; y < rows; ++y) std::memcpy(resized.ScanLine(y), ScanLine(y), bytes);
  // A bitmap that had no palette or masks gets the defaults for its depth; 16 bits default to 555
  // here.
  if (resized.palette_.empty() && resized.bits_ <= 8)
    resized.palette_ = DefaultPalette(resized.bits_);
  if (resized.masks_ == std::array<uint32_t, 3>{} && resized.bits_ >= 16) {
    resized.masks_ = resized.bits_ == 16 ? kMasks555 : kMasks888;
  }
  *this = std::move(resized);
}

// Entries beyond what the depth can index are dropped: a 20-entry palette at 4 bits keeps 16. With
// no bits yet, or above 8 bits, up to 256 are kept.
void TBitmap::SetPalette(std::vector<TRGBQuad> palette) {
  size_t cap = 256;
  if (bits_ != 0 && bits_ <= 8) cap = size_t{1} << bits_;
  if (palette.size() > cap) palette.resize(cap);
  palette_ = std::move(palette);
}

uint32_t TBitmap::PixelValue(int x, int y) const {
  return DibPixelValue(ScanLine(y), bits_, static_cast<size_t>(x));
}

TRGBQuad TBitmap::PixelColor(int x, int y) const {
  const uint32_t v = PixelValue(x, y);
  // An index past the end of the palette reads as an all-zero quad, which is black.
  if (bits_ <= 8) return v < palette_.size() ? palette_[v] : TRGBQuad{};
  if (bits_ == 24) {
    return TRGBQuad{static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8),
                    static_cast<uint8_t>(v >> 16), 0};
  }
  // Masks are ordered red, green, blue, while TRGBQuad holds blue, green, red; hence the reversed
  // indices.
  return TRGBQuad{Extract(v, masks_[2]), Extract(v, masks_[1]), Extract(v, masks_[0]), 0};
}

void TBitmap::SetPixelColor(int x, int y, TRGBQuad c) {
  uint8_t* row = ScanLine(y);
  switch (bits_) {
    case 1: {
      // Pixel x is bit 7 - x % 8 of byte x / 8, and only the low bit of the nearest index is
      // stored.
      const uint8_t bit = static_cast<uint8_t>(0x80 >> (x & 7));
      if (NearestIndex(palette_, c) & 1)
        row[x >> 3] |= bit;
      else
        row[x >> 3] &= ~bit;
      break;
    }
    case 4: {
      const auto i = static_cast<uint8_t>(NearestIndex(palette_, c) & 0x0F);
      uint8_t& b = row[x >> 1];
      b = (x & 1) ? static_cast<uint8_t>((b & 0xF0) | i)
                  : static_cast<uint8_t>((b & 0x0F) | (i << 4));
      break;
    }
    case 8:
      row[x] = static_cast<uint8_t>(NearestIndex(palette_, c));
      break;
    // 16-bit pixels are stored low byte first, matching DibPixelValue.
    case 16: {
      const uint32_t v = Insert(c.rgbRed, masks_[0]) | Insert(c.rgbGreen, masks_[1]) |
                         Insert(c.rgbBlue, masks_[2]);
      row[2 * x] = static_cast<uint8_t>(v);
      row[2 * x + 1] = static_cast<uint8_t>(v >> 8);
      break;
    }
    case 24:
      row[3 * x] = c.rgbBlue;
      row[3 * x + 1] = c.rgbGreen;
      row[3 * x + 2] = c.rgbRed;
      break;
    case 32: {
      const uint32_t v = Insert(c.rgbRed, masks_[0]) | Insert(c.rgbGreen, masks_[1]) |
                         Insert(c.rgbBlue, masks_[2]);
      std::memcpy(row + 4 * x, &v, 4);
      break;
    }
    default:
      break;
  }
}

// Fills this bitmap, already allocated in its target format, from source. Only this bitmap's
// width_ and height_ bound the loops, so source must be at least that large.
void TBitmap::ConvertFrom(const TBitmap& source) {
  const int w = width_;
  const int h = height_;
  // For a palette source going to 24 bits, a 256-entry table is indexed by pixel value; indices
  // past the source palette read black.
  if (bits_ == 24 && source.bits_ <= 8) {
    std::array<TRGBQuad, 256> lut{};
    std::copy_n(source.palette_.begin(), std::min<size_t>(256, source.palette_.size()),
                lut.begin());
    for (int y = 0; y < h; ++y) {
      uint8_t* out = ScanLine(y);
      for (int x = 0; x < w; ++x) {
        const TRGBQuad c = lut[source.PixelValue(x, y) & 0xFF];
        out[3 * x] = c.rgbBlue;
        out[3 * x + 1] = c.rgbGreen;
        out[3 * x + 2] = c.rgbRed;
      }
    }
    return;
  }
  // A 32-bit 888 source already holds blue, green and red in its first three bytes, so each pixel
  // is a 3-byte copy.
  if (bits_ == 24 && source.bits_ == 32 && source.masks_ == kMasks888) {
    for (int y = 0; y < h; ++y) {
      const uint8_t* in = source.ScanLine(y);
      uint8_t* out = ScanLine(y);
      for (int x = 0; x < w; ++x) std::memcpy(out + 3 * x, in + 4 * x, 3);
    }
    return;
  }
  // The 4-bit and 1-bit branches OR indices into the row, so they rely on the rows starting at
  // zero; at 1 bit, only index 0 or 1 can show.
  if (bits_ <= 8) {
    // Nearest-colour search is costly; photographs repeat colours, so remember each answer.
    std::unordered_map<uint32_t, uint8_t> nearest;
    for (int y = 0; y < h; ++y) {
      uint8_t* row = ScanLine(y);
      for (int x = 0; x < w; ++x) {
        const TRGBQuad c = source.PixelColor(x, y);
        auto it = nearest.find(PackRGB(c));
        if (it == nearest.end()) {
          it = nearest.emplace(PackRGB(c), static_cast<uint8_t>(NearestIndex(palette_, c))).first;
        }
        const uint8_t i = it->second;
        if (bits_ == 8) {
          row[x] = i;
        } else if (bits_ == 4) {
          row[x >> 1] |= (x & 1) ? i : static_cast<uint8_t>(i << 4);
        } else if (i & 1) {
          row[x >> 3] |= static_cast<uint8_t>(0x80 >> (x & 7));
        }
      }
    }
    return;
  }
  // Any other pair of formats goes pixel by pixel, reading a colour and writing it in this
  // bitmap's format.
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) SetPixelColor(x, y, source.PixelColor(x, y));
}

// Returns this bitmap itself when it is already pf24bit; otherwise returns copy, converted to 24
// bits. The result must not outlive copy or this bitmap.
const TBitmap& TBitmap::As24Bit(TBitmap& copy) const {
  if (format_ == TPixelFormat::pf24bit) return *this;
  copy = *this;
  copy.SetPixelFormat(TPixelFormat::pf24bit);
  return copy;
}

// The 0 × 0 constructor supplies the target's masks and default palette. At palette depths, this
// bitmap's own palette replaces the default. Allocate then sizes the result and ConvertFrom fills
// it; a bitmap without pixels only changes format.
void TBitmap::SetPixelFormat(TPixelFormat format) {
  if (format == format_) return;
  TBitmap converted(0, 0, format);
  if (BitsOf(format) <= 8 && !palette_.empty()) converted.SetPalette(palette_);
  converted.Allocate(width_, height_, BitsOf(format));
  if (pixels_) converted.ConvertFrom(*this);
  *this = std::move(converted);
}

// bmDDB makes the bitmap pfDevice. Any other type turns a pfDevice bitmap into 24 bits and leaves
// other formats alone.
void TBitmap::SetHandleType(THandleType type) {
  if (type == THandleType::bmDDB) {
    SetPixelFormat(TPixelFormat::pfDevice);
  } else if (format_ == TPixelFormat::pfDevice) {
    SetPixelFormat(TPixelFormat::pf24bit);
  }
}

// Masks that match a standard layout give its named format (555 as pf15bit, 565 as pf16bit, 888 as
// pf32bit); any other masks give pfCustom. ConvertFrom then repacks every pixel into the new
// layout.
void TBitmap::SetCustomFormat(int bits_per_pixel, std::array<uint32_t, 3> masks) {
  if (bits_per_pixel != 16 && bits_per_pixel != 32) {
    throw EInvalidGraphic("TBitmap: a custom format needs 16 or 32 bits per pixel");
  }
  TBitmap converted;
  converted.format_ = TPixelFormat::pfCustom;
  if (bits_per_pixel == 16 && masks == kMasks555) converted.format_ = TPixelFormat::pf15bit;
  if (bits_per_pixel == 16 && masks == kMasks565) converted.format_ = TPixelFormat::pf16bit;
  if (bits_per_pixel == 32 && masks == kMasks888) converted.format_ = TPixelFormat::pf32bit;
  converted.masks_ = masks;
  converted.Allocate(width_, height_, bits_per_pixel);
  if (pixels_) converted.ConvertFrom(*this);
  *this = std::move(converted);
}

// A pfDevice bitmap is saved through a 24-bit copy. Masks are written when the layout is not 555
// at 16 bits or not 888 at 32 bits; otherwise the colour table is written, which is empty above 8
// bits.
void TBitmap::SaveToStream(TStream& stream) const {
  if (format_ == TPixelFormat::pfDevice) {
    TBitmap dib(*this);
    dib.SetPixelFormat(TPixelFormat::pf24bit);
    dib.SaveToStream(stream);
    return;
  }
  // A bitmap that was never allocated (bit count 0) is described as 24-bit.
  const int bits = bits_ == 0 ? 24 : bits_;
  const bool bitfields = bits == 16 ? masks_ != kMasks555 : (bits == 32 && masks_ != kMasks888);
  TBmpHeaderFields fields;
  fields.width = width_;
  fields.height = height_;
  fields.bit_count = static_cast<uint16_t>(bits);
  fields.size_image = static_cast<uint32_t>(ImageSize());
  fields.pixel_bytes = fields.size_image;
  if (bitfields) {
    fields.masks = masks_;
  } else {
    fields.colours = ColourTableEntries(*this);
    fields.palette = palette_;
  }
  const std::vector<uint8_t> head = BmpHeaders(fields);
  // The headers and the rows, bottom row first, go out as one run of blocks.
  std::vector<TConstBlock> blocks;
  blocks.reserve(static_cast<size_t>(height_) + 1);
  blocks.push_back({head.data(), head.size()});
  for (int y = height_ - 1; y >= 0; --y) blocks.push_back({ScanLine(y), stride_});
  stream.WriteBlocks(blocks.data(), blocks.size());
}

// Returns the palette's size, raised to cover the highest index a pixel uses. A 4-bit bitmap with
// a 10-entry palette whose pixels reach index 12 gets 13 entries. The scan stops after the first
// row in which the count reaches 1 << bits.
uint32_t ColourTableEntries(const TBitmap& bitmap) {
  const int bits = bitmap.BitCount();
  if (bits == 0 || bits > 8) return 0;
  uint32_t entries = static_cast<uint32_t>(bitmap.Palette().size());
  const uint32_t full = uint32_t{1} << bits;
  for (int y = 0; y < bitmap.Height() && entries < full; ++y) {
    for (int x = 0; x < bitmap.Width(); ++x)
      entries = std::max(entries, bitmap.PixelValue(x, y) + 1);
  }
  return entries;
}

}  // namespace pelora
