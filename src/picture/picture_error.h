#pragma once

#include <string>

#include "platform/bitmap/graphic.h"

namespace pelora {

// The picture module's one exception: what() is one of the fixed texts below, or one built from
// them. A failure it stands for in place of another keeps that one as its nested exception
// (RaiseInPlaceOf). It is an EInvalidGraphic, as every picture class's failure is.
class EDIBUtilsError : public EInvalidGraphic {
 public:
  using EInvalidGraphic::EInvalidGraphic;
};

// Raises EDIBUtilsError with `text` while a failure is being handled; that failure becomes the
// nested exception of the one raised.
[[noreturn]] void RaiseInPlaceOf(const std::string& text);

// The fixed texts of the picture module, each written once.
namespace picture_text {

// The bitmap reader and its converters.
inline constexpr char kLoadDIB[] = "LoadDIBFromStream: ";
inline constexpr char kInvalidFileType[] = "Invalid file-type";
inline constexpr char kInvalidHeaderSize[] = "Invalid size of bitmap-header";
inline constexpr char kInvalidBitCount[] = "Invalid bit-count";
inline constexpr char kConvert4BitRLE[] = "Convert4BitRLETo4BitRGB";
inline constexpr char kConvert8BitRLE[] = "Convert8BitRLETo8BitRGB";
inline constexpr char kBadCombination[] = ": Invalid bitcount - compression combination";
inline constexpr char kBadRLEData[] = ": Bad RLE data ";
inline constexpr char kBadRLE8Run[] = "Convert8BitRLETo8BitRGB: Bad RLE Data 4";
inline constexpr char kTooFewPixels[] = "DIB32_16ToDIB24: Too few source pixel-data";
inline constexpr char kInvalidMasks[] = "DIB32_16ToDIB24: Invalid masks";
inline constexpr char kShortBits[] = "TBitmapEX: short TSepDIB.BIts size";

// The banded bitmap.
inline constexpr char kScanLineRange[] = "TBigBitmap.GetScanline: Index is out of Range";
inline constexpr char kSetBitmapsScanLine[] = "TBigBitmap.SetBitmaps: too large scanline size";
inline constexpr char kSetupBitmaps[] = "TBigBitmap::SetupBitmaps:";
inline constexpr char kLoadScanLine[] = "TBigBitmap.LoadFromStream: too large scanline";
inline constexpr char kLoadFromStream[] = "TBigBitmap.LoadFromStream:";
inline constexpr char kClipboardInvalid[] = "TBigBitmap.LoadFromClipboard: Invalid data";
inline constexpr char kClipboardData[] = "Invalid Clipbboard Data";
inline constexpr char kCannotAllocate[] = "Cannot Allocate Memory";
inline constexpr char kCannotLock[] = "Cannnot Lock Memory for CLipboard";
inline constexpr char kSaveToClipboard[] = "error";
inline constexpr char kAssignCopy[] = "err";

// The picture routes.
inline constexpr char kIOError[] = "IO Error";

}  // namespace picture_text

}  // namespace pelora
