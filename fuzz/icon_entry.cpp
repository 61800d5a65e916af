// Feeds arbitrary bytes to the icon reader: the choice among an icon file's entries (32 × 32,
// else the largest), the chosen entry read through Qt's plug-in, and its drawing over white.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <vector>

#include "fuzz/offscreen_gui.h"
#include "picture/qt/picture_route.h"
#include "platform/stream/stream.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  pelora::fuzz::StartOffscreenGui();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  try {
    pelora::TMemoryStream stream(std::vector<uint8_t>(data, data + size));
    pelora::TIcon icon;
    icon.LoadFromStream(stream);
    icon.Draw24();
  } catch (const std::exception&) {
    // Refusing the bytes with a message is the expected outcome.
  }
  return 0;
}
