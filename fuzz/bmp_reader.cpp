// Feeds arbitrary bytes to the Windows bitmap reader, its converters and the loaders built on it.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <vector>

#include "picture/big_bitmap.h"
#include "picture/bitmap_ex.h"
#include "picture/bitmap_load.h"
#include "picture/dib.h"

namespace {

void ConvertAll(const pelora::TSepDIB& dib) {
  using Converter = void (*)(const pelora::TSepDIB&, pelora::TSepDIB&);
  for (Converter convert :
       {Converter{pelora::Convert4BitRLETo4BitRGB}, Converter{pelora::Convert8BitRLETo8BitRGB},
        Converter{pelora::DIB32_16ToDIB24}}) {
    try {
      pelora::TSepDIB out;
      convert(dib, out);
      pelora::MakePalette(out);
    } catch (const std::exception&) {
      // Refusing the bytes with a message is the expected outcome.
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<uint8_t> bytes(data, data + size);
  try {
    pelora::TMemoryStream stream(bytes);
    pelora::TSepDIB dib;
    pelora::LoadDIBFromStream(dib, stream, true);
    pelora::MakePalette(dib);
    ConvertAll(dib);
  } catch (const std::exception&) {
  }
  try {
    pelora::TMemoryStream stream(bytes);
    pelora::TBitmapEX bitmap;
    bitmap.LoadFromStream(stream);
  } catch (const std::exception&) {
  }
  try {
    pelora::TMemoryStream stream(bytes);
    pelora::TBitmap bitmap;
    pelora::LoadBitmapFromStream(bitmap, stream);
  } catch (const std::exception&) {
  }
  // The rows of a file read a few at a time, as a round trip that never holds the picture does.
  try {
    if (auto rows =
            pelora::TBitmapFileRows::FromStream(std::make_unique<pelora::TMemoryStream>(bytes))) {
      constexpr int kBand = 4;
      std::vector<uint8_t> band(kBand * rows->Stride());
      for (int y = 0; y < rows->Height(); y += kBand) {
        rows->Read(y, std::min(kBand, rows->Height() - y), band.data());
      }
    }
  } catch (const std::exception&) {
  }
  try {
    pelora::TMemoryStream stream(bytes);
    pelora::TBigBitmap big;
    big.LoadFromStream(stream);
    uint16_t format = 0;
    pelora::TGlobalMemory block;
    big.SaveToClipboardFormat(format, block);
  } catch (const std::exception&) {
  }
  // The same bytes past a file header, as a clipboard block.
  try {
    const size_t skip = size < 14 ? size : 14;
    pelora::TGlobalMemory block = pelora::TGlobalMemory::Alloc(size - skip);
    std::copy(data + skip, data + size, block.Lock());
    block.Unlock();
    pelora::TBigBitmap big;
    big.LoadFromClipboardFormat(pelora::CF_DIB, block);
  } catch (const std::exception&) {
  }
  return 0;
}
