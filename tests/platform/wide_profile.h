#pragma once

#include <cstdint>
#include <vector>

namespace pelora::testing {

// Adobe RGB (1998)'s primaries and white with its gamma, or (`parametric`) with an sRGB-like
// curve with a linear foot: both kinds of tone curve a camera profile has. Written by Little CMS
// as a file would embed it.
std::vector<uint8_t> WideProfile(bool parametric);

}  // namespace pelora::testing
