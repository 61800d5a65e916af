#pragma once

#include <string>

#include "platform/bitmap/bitmap.h"
#include "platform/stream/stream.h"

namespace pelora {

// The plain loader of Windows bitmap files into a platform bitmap: the program's own DIB reader
// (as TBitmapEX), believing every byte from the pixel offset to the end of the stream rather
// than the size the file header states. A refused file leaves the bitmap as it was.
void LoadBitmapFromStream(TBitmap& bitmap, TStream& stream);
void LoadBitmapFromFile(TBitmap& bitmap, const std::string& path);

}  // namespace pelora
