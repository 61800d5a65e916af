/*
 * Formats picture metadata for the window and for pelora-cli info: a combined EXIF and profile
 * summary, a per-kind byte breakdown and the profile line.
 */
#include "picture/metadata_text.h"

namespace pelora {

std::string MetadataSummary(const TPictureMetadata& metadata) {
  std::string text;
  // An orientation other than 1 counts even without EXIF bytes, so a plug-in orientation of 6
  // alone gives "EXIF 6".
  if (metadata.bytes.exif > 0 || metadata.orientation != 1) {
    text = "EXIF " + std::to_string(metadata.orientation);
  }
  if (metadata.has_icc) {
    if (!text.empty()) text += " · ";
    text += metadata.icc_description.empty() ? "ICC" : metadata.icc_description;
  }
  return text;
}

std::string MetadataBytesText(const TMetadataBytes& bytes) {
  return std::to_string(bytes.Total()) + " (exif " + std::to_string(bytes.exif) + ", icc " +
         std::to_string(bytes.icc) + ", xmp " + std::to_string(bytes.xmp) + ", comment " +
         std::to_string(bytes.comment) + ")";
}

std::string IccLineText(const TPictureMetadata& metadata) {
  if (!metadata.has_icc) return "none";
  return metadata.icc_description.empty() ? "unnamed" : metadata.icc_description;
}

}  // namespace pelora
