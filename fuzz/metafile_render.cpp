// Plays arbitrary bytes as an EMF or WMF picture into a bitmap by the route the window and
// pelora-cli take (ToBitmapPicture), text included on Qt's offscreen platform.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <vector>

#include "fuzz/offscreen_gui.h"
#include "picture/qt/picture_route.h"
#include "platform/metafile/metafile.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  pelora::fuzz::StartOffscreenGui();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  try {
    auto metafile = std::make_unique<pelora::TMetafile>();
    metafile->LoadFromBytes(std::vector<uint8_t>(data, data + size));
    std::unique_ptr<pelora::TGraphic> picture = std::move(metafile);
    pelora::ToBitmapPicture(picture, pelora::TPixelFormat::pf24bit, 0xFFFFFF);
  } catch (const std::exception&) {
    // Refusing the bytes with a message is the expected outcome.
  }
  return 0;
}
