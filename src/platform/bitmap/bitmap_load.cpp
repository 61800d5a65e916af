/*
 * Reading a bitmap from a stream here always raises EInvalidGraphic.
 */
#include "platform/bitmap/bitmap.h"

namespace pelora {

void TBitmap::LoadFromStream(TStream& /*stream*/) {
  throw EInvalidGraphic("Bitmap image is not valid");
}

}  // namespace pelora
