/*
 * Builds a wide-gamut RGB profile with Little CMS and serializes it to bytes, closing the profile
 * afterwards.
 */
#include "wide_profile.h"

#include <gtest/gtest.h>
#include <lcms2.h>

namespace pelora::testing {
namespace {

// A profile in memory, as a file would embed it.
std::vector<uint8_t> Saved(cmsHPROFILE profile) {
  // The first save with a null buffer only reports the size; the second fills a buffer of that
  // size.
  cmsUInt32Number size = 0;
  EXPECT_TRUE(cmsSaveProfileToMem(profile, nullptr, &size));
  std::vector<uint8_t> bytes(size);
  EXPECT_TRUE(cmsSaveProfileToMem(profile, bytes.data(), &size));
  cmsCloseProfile(profile);
  return bytes;
}

}  // namespace

std::vector<uint8_t> WideProfile(bool parametric) {
  cmsCIExyY white;
  cmsWhitePointFromTemp(&white, 6504);
  const cmsCIExyYTRIPLE primaries = {{0.64, 0.33, 1}, {0.21, 0.71, 1}, {0.15, 0.06, 1}};
  const cmsFloat64Number foot[5] = {2.4, 1.0 / 1.055, 0.055 / 1.055, 1.0 / 12.92, 0.04045};
  cmsToneCurve* curve =
      parametric ? cmsBuildParametricToneCurve(nullptr, 4, foot) : cmsBuildGamma(nullptr, 2.2);
  // All three channels share one curve, so it is freed once.
  cmsToneCurve* curves[3] = {curve, curve, curve};
  cmsHPROFILE profile = cmsCreateRGBProfile(&white, &primaries, curves);
  cmsFreeToneCurve(curve);
  return Saved(profile);
}

}  // namespace pelora::testing
