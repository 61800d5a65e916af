#pragma once

#include <string>

#include "platform/metadata/metadata.h"

namespace pelora {

// The short form the window's texts show of what a picture file says about its showing:
// "EXIF 6 · Adobe RGB (1998)". "EXIF n" when the file has EXIF or an orientation, n being the
// orientation; the profile's description ("ICC" when it gives none) when it has a profile;
// empty when it has neither.
std::string MetadataSummary(const TPictureMetadata& metadata);

// The value of `pelora-cli info`'s "metadata:" line: the total bytes, then each kind's,
// "15178 (exif 12034, icc 3144, xmp 0, comment 0)".
std::string MetadataBytesText(const TMetadataBytes& bytes);

// The value of its "icc:" line: the profile's description, "unnamed" for a profile without
// one, "none" without a profile.
std::string IccLineText(const TPictureMetadata& metadata);

}  // namespace pelora
