#include "platform/colour/icc.h"

#include <lcms2.h>

#include <algorithm>

namespace pelora {
namespace {

struct ProfileCloser {
  void operator()(void* p) const {
    if (p != nullptr) cmsCloseProfile(p);
  }
};
using Profile = std::unique_ptr<void, ProfileCloser>;

Profile OpenProfile(const uint8_t* data, size_t size) {
  // Little CMS reads the profile's tags lazily and checks every offset against the memory block.
  if (data == nullptr || size < 132 || size > 0xFFFFFFFFu) return Profile(nullptr);
  return Profile(cmsOpenProfileFromMem(data, static_cast<cmsUInt32Number>(size)));
}

// sRGB's grey: the D50 white with the sRGB tone curve, which is what an sRGB screen shows for
// equal red, green and blue.
Profile SRGBGrey() {
  const cmsFloat64Number kSRGBCurve[5] = {2.4, 1.0 / 1.055, 0.055 / 1.055, 1.0 / 12.92, 0.04045};
  cmsToneCurve* curve = cmsBuildParametricToneCurve(nullptr, 4, kSRGBCurve);
  if (curve == nullptr) return Profile(nullptr);
  Profile grey(cmsCreateGrayProfile(cmsD50_xyY(), curve));
  cmsFreeToneCurve(curve);
  return grey;
}

}  // namespace

std::unique_ptr<TSRGBConversion> TSRGBConversion::Make(const uint8_t* profile, size_t size,
                                                       TColourData data) {
  const Profile in = OpenProfile(profile, size);
  if (!in) return nullptr;
  const cmsColorSpaceSignature space = cmsGetColorSpace(in.get());
  cmsUInt32Number in_type = 0;
  cmsUInt32Number out_type = TYPE_BGR_8;
  Profile out;
  switch (data) {
    case TColourData::kBGR:
      if (space != cmsSigRgbData) return nullptr;
      in_type = TYPE_BGR_8;
      break;
    case TColourData::kBGRQuad:
      if (space != cmsSigRgbData) return nullptr;
      in_type = TYPE_BGRA_8;
      out_type = TYPE_BGRA_8;
      break;
    case TColourData::kGrey:
      if (space != cmsSigGrayData) return nullptr;
      in_type = TYPE_GRAY_8;
      out_type = TYPE_GRAY_8;
      out = SRGBGrey();
      break;
    case TColourData::kCMYK:
    case TColourData::kCMYKInverted:
      if (space != cmsSigCmykData) return nullptr;
      in_type = data == TColourData::kCMYK ? TYPE_CMYK_8 : TYPE_CMYK_8_REV;
      break;
  }
  if (!out) out.reset(cmsCreate_sRGBProfile());
  if (!out) return nullptr;
  // The fourth byte of a palette entry is copied, not converted.
  const cmsUInt32Number flags = data == TColourData::kBGRQuad ? cmsFLAGS_COPY_ALPHA : 0;
  cmsHTRANSFORM transform =
      cmsCreateTransform(in.get(), in_type, out.get(), out_type, INTENT_PERCEPTUAL, flags);
  if (transform == nullptr) return nullptr;
  return std::unique_ptr<TSRGBConversion>(new TSRGBConversion(transform));
}

TSRGBConversion::~TSRGBConversion() {
  cmsDeleteTransform(transform_);
}

void TSRGBConversion::Convert(const uint8_t* in, uint8_t* out, size_t pixels) const {
  // Little CMS counts pixels in 32 bits.
  constexpr size_t kChunk = size_t{1} << 30;
  const size_t in_bytes = T_BYTES(cmsGetTransformInputFormat(transform_)) *
                          (T_CHANNELS(cmsGetTransformInputFormat(transform_)) +
                           T_EXTRA(cmsGetTransformInputFormat(transform_)));
  const size_t out_bytes = T_BYTES(cmsGetTransformOutputFormat(transform_)) *
                           (T_CHANNELS(cmsGetTransformOutputFormat(transform_)) +
                            T_EXTRA(cmsGetTransformOutputFormat(transform_)));
  while (pixels > 0) {
    const size_t n = std::min(pixels, kChunk);
    cmsDoTransform(transform_, in, out, static_cast<cmsUInt32Number>(n));
    in += n * in_bytes;
    out += n * out_bytes;
    pixels -= n;
  }
}

std::string IccDescription(const uint8_t* profile, size_t size) {
  const Profile p = OpenProfile(profile, size);
  if (!p) return {};
  char text[256] = {};
  const cmsUInt32Number n =
      cmsGetProfileInfoASCII(p.get(), cmsInfoDescription, "en", "US", text, sizeof text);
  if (n == 0) return {};
  std::string description(text);
  // A description is one line; control characters of a crafted profile never reach the output.
  std::replace_if(
      description.begin(), description.end(),
      [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; }, ' ');
  return description;
}

void PlainCMYKToBGR(const uint8_t* in, uint8_t* out, size_t pixels, bool inverted) {
  for (size_t i = 0; i < pixels; ++i, in += 4, out += 3) {
    // What is left of white under each ink, 255 = no ink.
    const unsigned c = inverted ? in[0] : 255u - in[0];
    const unsigned m = inverted ? in[1] : 255u - in[1];
    const unsigned y = inverted ? in[2] : 255u - in[2];
    const unsigned k = inverted ? in[3] : 255u - in[3];
    out[0] = static_cast<uint8_t>((y * k + 127) / 255);
    out[1] = static_cast<uint8_t>((m * k + 127) / 255);
    out[2] = static_cast<uint8_t>((c * k + 127) / 255);
  }
}

}  // namespace pelora
