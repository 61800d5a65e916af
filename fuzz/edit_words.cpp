// Feeds arbitrary words to the edit commands as `pelora-cli edit` reads them, and arbitrary text
// to the angle box's reader. The first three bytes choose the picture's width, height and pixel
// format; the rest, split at blanks, are the words.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_input.h"
#include "imaging/affine.h"
#include "imaging/edit_table.h"

namespace {

std::vector<std::string> Words(std::string_view text) {
  std::vector<std::string> words;
  size_t at = 0;
  while (at < text.size()) {
    const size_t end = text.find_first_of(" \t\n", at);
    const size_t stop = end == std::string_view::npos ? text.size() : end;
    if (stop > at) words.emplace_back(text.substr(at, stop - at));
    at = stop + 1;
  }
  return words;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace pelora;
  if (size < 3) return 0;
  constexpr TPixelFormat kFormats[] = {
      TPixelFormat::pfDevice, TPixelFormat::pf1bit,  TPixelFormat::pf4bit,  TPixelFormat::pf8bit,
      TPixelFormat::pf15bit,  TPixelFormat::pf16bit, TPixelFormat::pf24bit, TPixelFormat::pf32bit};
  TBitmap picture(data[0] % 9, data[1] % 9, TPixelFormat::pf24bit);
  for (int y = 0; y < picture.Height(); ++y) {
    for (int x = 0; x < 3 * picture.Width(); ++x) picture.ScanLine(y)[x] = uint8_t(x * 37 + y * 91);
  }
  picture.SetPixelFormat(kFormats[data[2] % std::size(kFormats)]);
  const std::string_view text = fuzz::AsText(data + 3, size - 3);
  try {
    ApplyEditWords(picture, Words(text), 0);
  } catch (const std::exception&) {
    // A word that names no command or a value it cannot use is refused with a message.
  }
  const double degrees = AngleFromText(text);
  fuzz::Require(!std::isnan(degrees));
  RotateBitmapByAngle(TBitmap(3, 2, TPixelFormat::pf24bit), degrees);
  return 0;
}
