// Linked into every fuzz target: before the fuzzer starts, pictures are held to the small
// fuzzing pixel limit (see input_limits.h), while the tests of the same build keep the real one.
#include "platform/input_limits.h"

namespace {

struct LowerPictureLimit {
  LowerPictureLimit() { pelora::g_picture_pixel_limit = pelora::kFuzzPicturePixelLimit; }
} lower_picture_limit;

}  // namespace
