#include "platform/colour/icc.h"

#include <lcms2.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "platform/bitmap/row_bands.h"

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

// The linear-light steps of the table that puts the sRGB curve back: fine enough that the
// darkest levels, where the curve is steepest, land on Little CMS's own result.
constexpr int kEncodeSteps = 1 << 14;

using Matrix = std::array<std::array<double, 3>, 3>;

// The matrix of a profile's colorant tags: linear red, green and blue to the D50 connection
// space; none when a tag is missing.
std::optional<Matrix> Colorants(void* profile) {
  const cmsTagSignature tags[3] = {cmsSigRedColorantTag, cmsSigGreenColorantTag,
                                   cmsSigBlueColorantTag};
  Matrix m{};
  for (int c = 0; c < 3; ++c) {
    const auto* xyz = static_cast<const cmsCIEXYZ*>(cmsReadTag(profile, tags[c]));
    if (xyz == nullptr) return std::nullopt;
    m[0][c] = xyz->X;
    m[1][c] = xyz->Y;
    m[2][c] = xyz->Z;
  }
  return m;
}

std::optional<Matrix> Inverse(const Matrix& m) {
  const double det = m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
                     m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
                     m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
  if (std::fabs(det) < 1e-9) return std::nullopt;
  Matrix r{};
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) {
      // The cofactor of (j, i), over the determinant.
      const int a = (j + 1) % 3, b = (j + 2) % 3, c = (i + 1) % 3, d = (i + 2) % 3;
      r[i][j] = (m[a][c] * m[b][d] - m[a][d] * m[b][c]) / det;
    }
  }
  return r;
}

}  // namespace

struct TSRGBConversion::TMatrixShaper {
  std::array<std::array<float, 256>, 3> linear{};  // red, green, blue levels to linear light
  std::array<std::array<float, 3>, 3> matrix{};    // linear light to sRGB's linear light
  std::array<uint8_t, kEncodeSteps + 1> encode{};  // sRGB's linear light to its levels

  // None unless the profile is curves and colorants only (no table for any intent) and the
  // result agrees with Little CMS's `transform` within one level over a grid of colours.
  static std::unique_ptr<const TMatrixShaper> Make(void* in, void* srgb, void* transform);

  void Convert(const uint8_t* in, uint8_t* out, size_t pixels) const {
    // Local copies: `out` may alias anything, which would make the compiler reload the tables'
    // addresses and the matrix after every byte written.
    const std::array<std::array<float, 3>, 3> m = matrix;
    const float* red = linear[0].data();
    const float* green = linear[1].data();
    const float* blue = linear[2].data();
    const uint8_t* levels = encode.data();
    const auto level = [levels](float v) {
      v = v > 0.0f ? v : 0.0f;
      v = v < 1.0f ? v : 1.0f;
      return levels[static_cast<int>(v * kEncodeSteps + 0.5f)];
    };
    for (size_t i = 0; i < pixels; ++i, in += 3, out += 3) {
      const float r = red[in[2]], g = green[in[1]], b = blue[in[0]];
      const uint8_t new_r = level(m[0][0] * r + m[0][1] * g + m[0][2] * b);
      const uint8_t new_g = level(m[1][0] * r + m[1][1] * g + m[1][2] * b);
      const uint8_t new_b = level(m[2][0] * r + m[2][1] * g + m[2][2] * b);
      out[0] = new_b;
      out[1] = new_g;
      out[2] = new_r;
    }
  }
};

std::unique_ptr<const TSRGBConversion::TMatrixShaper> TSRGBConversion::TMatrixShaper::Make(
    void* in, void* srgb, void* transform) {
  const cmsTagSignature tables[] = {cmsSigAToB0Tag, cmsSigAToB1Tag, cmsSigAToB2Tag,
                                    cmsSigDToB0Tag, cmsSigDToB1Tag, cmsSigDToB2Tag};
  if (!cmsIsMatrixShaper(in) || cmsGetColorSpace(in) != cmsSigRgbData) return nullptr;
  for (const cmsTagSignature tag : tables) {
    if (cmsIsTag(in, tag)) return nullptr;
  }
  const std::optional<Matrix> from = Colorants(in);
  const std::optional<Matrix> to = Colorants(srgb);
  const std::optional<Matrix> back = to ? Inverse(*to) : std::nullopt;
  const auto* srgb_curve = static_cast<const cmsToneCurve*>(cmsReadTag(srgb, cmsSigRedTRCTag));
  if (!from || !back || srgb_curve == nullptr) return nullptr;
  auto shaper = std::make_unique<TMatrixShaper>();
  const cmsTagSignature curves[3] = {cmsSigRedTRCTag, cmsSigGreenTRCTag, cmsSigBlueTRCTag};
  for (int c = 0; c < 3; ++c) {
    const auto* curve = static_cast<const cmsToneCurve*>(cmsReadTag(in, curves[c]));
    if (curve == nullptr) return nullptr;
    for (int level = 0; level < 256; ++level) {
      shaper->linear[c][level] = cmsEvalToneCurveFloat(curve, static_cast<float>(level) / 255);
    }
    for (int k = 0; k < 3; ++k) {
      double sum = 0;
      for (int j = 0; j < 3; ++j) sum += (*back)[c][j] * (*from)[j][k];
      shaper->matrix[c][k] = static_cast<float>(sum);
    }
  }
  cmsToneCurve* reversed = cmsReverseToneCurve(srgb_curve);
  if (reversed == nullptr) return nullptr;
  for (int step = 0; step <= kEncodeSteps; ++step) {
    const float level = cmsEvalToneCurveFloat(reversed, static_cast<float>(step) / kEncodeSteps);
    shaper->encode[static_cast<size_t>(step)] =
        static_cast<uint8_t>(std::clamp(std::lround(level * 255.0f), 0L, 255L));
  }
  cmsFreeToneCurve(reversed);
  // Little CMS stays the judge: a profile whose result differs anywhere on the grid keeps its
  // conversion.
  constexpr int kGrid = 18;
  std::vector<uint8_t> grid;
  for (int r = 0; r < kGrid; ++r) {
    for (int g = 0; g < kGrid; ++g) {
      for (int b = 0; b < kGrid; ++b) {
        for (const int level : {b, g, r}) grid.push_back(static_cast<uint8_t>(level * 15));
      }
    }
  }
  const size_t pixels = grid.size() / 3;
  std::vector<uint8_t> ours(grid.size()), theirs(grid.size());
  shaper->Convert(grid.data(), ours.data(), pixels);
  cmsDoTransform(transform, grid.data(), theirs.data(), static_cast<cmsUInt32Number>(pixels));
  for (size_t i = 0; i < grid.size(); ++i) {
    if (std::abs(ours[i] - theirs[i]) > 1) return nullptr;
  }
  return shaper;
}

TSRGBConversion::TSRGBConversion(void* transform, std::unique_ptr<const TMatrixShaper> shaper)
    : transform_(transform), shaper_(std::move(shaper)) {}

std::unique_ptr<TSRGBConversion> TSRGBConversion::Make(const uint8_t* profile, size_t size,
                                                       TColourData data) {
  const Profile in = OpenProfile(profile, size);
  if (!in) return nullptr;
  // Held as a number: a crafted profile's colour space can be any 32 bits, which are no value
  // of Little CMS's enumeration.
  const uint32_t space = cmsGetColorSpace(in.get());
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
  // The fourth byte of a palette entry is copied, not converted. Without the one-pixel cache
  // the transform keeps no state between calls, so bands of one picture may share it across
  // threads.
  const cmsUInt32Number flags =
      cmsFLAGS_NOCACHE | (data == TColourData::kBGRQuad ? cmsFLAGS_COPY_ALPHA : 0);
  cmsHTRANSFORM transform =
      cmsCreateTransform(in.get(), in_type, out.get(), out_type, INTENT_PERCEPTUAL, flags);
  if (transform == nullptr) return nullptr;
  std::unique_ptr<const TMatrixShaper> shaper =
      data == TColourData::kBGR ? TMatrixShaper::Make(in.get(), out.get(), transform) : nullptr;
  return std::unique_ptr<TSRGBConversion>(new TSRGBConversion(transform, std::move(shaper)));
}

TSRGBConversion::~TSRGBConversion() {
  cmsDeleteTransform(transform_);
}

void TSRGBConversion::Convert(const uint8_t* in, uint8_t* out, size_t pixels) const {
  if (shaper_) {
    shaper_->Convert(in, out, pixels);
    return;
  }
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

void TSRGBConversion::ConvertRows(const uint8_t* in, size_t in_stride, uint8_t* out,
                                  size_t out_stride, size_t width, size_t rows) const {
  ForEachRowBand(rows, width, [&](size_t first, size_t count) {
    for (size_t y = first; y < first + count; ++y) {
      Convert(in + y * in_stride, out + y * out_stride, width);
    }
  });
}

void ConvertToSRGB(TBitmap& picture24, const uint8_t* profile, size_t size) {
  const std::unique_ptr<const TSRGBConversion> conversion =
      TSRGBConversion::Make(profile, size, TColourData::kBGR);
  if (!conversion || picture24.Empty()) return;
  conversion->ConvertRows(picture24.ScanLine(0), picture24.Stride(), picture24.ScanLine(0),
                          picture24.Stride(), static_cast<size_t>(picture24.Width()),
                          static_cast<size_t>(picture24.Height()));
}

std::vector<uint8_t> CodePointProfile(int primaries, int transfer) {
  // White and red, green and blue as x, y (H.273 table 2); D65 unless said otherwise.
  struct Primaries {
    int code;
    cmsCIExyY white;
    cmsCIExyYTRIPLE rgb;
  };
  constexpr cmsCIExyY kD65 = {0.3127, 0.3290, 1};
  static const Primaries kPrimaries[] = {
      {1, kD65, {{0.640, 0.330, 1}, {0.300, 0.600, 1}, {0.150, 0.060, 1}}},         // BT.709, sRGB
      {4, {0.310, 0.316, 1}, {{0.67, 0.33, 1}, {0.21, 0.71, 1}, {0.14, 0.08, 1}}},  // BT.470 M
      {5, kD65, {{0.640, 0.330, 1}, {0.290, 0.600, 1}, {0.150, 0.060, 1}}},         // BT.601 625
      {6, kD65, {{0.630, 0.340, 1}, {0.310, 0.595, 1}, {0.155, 0.070, 1}}},         // BT.601 525
      {7, kD65, {{0.630, 0.340, 1}, {0.310, 0.595, 1}, {0.155, 0.070, 1}}},         // SMPTE 240
      {9, kD65, {{0.708, 0.292, 1}, {0.170, 0.797, 1}, {0.131, 0.046, 1}}},         // BT.2020
      {11, {0.314, 0.351, 1}, {{0.680, 0.320, 1}, {0.265, 0.690, 1}, {0.150, 0.060, 1}}},  // DCI
      {12, kD65, {{0.680, 0.320, 1}, {0.265, 0.690, 1}, {0.150, 0.060, 1}}},  // Display P3
  };
  // Transfer characteristics as Little CMS's parametric curve type 4 (a power with a linear
  // foot): exponent, a, b, c, d for Y = (aX + b)^g above d and cX below it. BT.709's family of
  // curves is shown with sRGB's, as viewers show it.
  struct Transfer {
    int code;
    std::array<cmsFloat64Number, 5> curve;
  };
  constexpr std::array<cmsFloat64Number, 5> kSRGB = {2.4, 1 / 1.055, 0.055 / 1.055, 1 / 12.92,
                                                     0.04045};
  static const Transfer kTransfers[] = {
      {13, kSRGB},
      {1, kSRGB},
      {6, kSRGB},
      {14, kSRGB},
      {15, kSRGB},
      {4, {2.2, 1, 0, 0, 0}},  // gamma 2.2
      {5, {2.8, 1, 0, 0, 0}},  // gamma 2.8
      {8, {1, 1, 0, 0, 0}},    // linear
  };
  // Unspecified values are taken for sRGB's, as every viewer takes them.
  if (primaries == 2) primaries = 1;
  if (transfer == 2) transfer = 13;
  const auto p = std::find_if(std::begin(kPrimaries), std::end(kPrimaries),
                              [&](const Primaries& e) { return e.code == primaries; });
  const auto t = std::find_if(std::begin(kTransfers), std::end(kTransfers),
                              [&](const Transfer& e) { return e.code == transfer; });
  if (p == std::end(kPrimaries) || t == std::end(kTransfers)) return {};
  // sRGB's own primaries and curve need no conversion.
  if (primaries == 1 && t->curve == kSRGB) return {};
  cmsToneCurve* curve = cmsBuildParametricToneCurve(nullptr, 4, t->curve.data());
  if (curve == nullptr) return {};
  cmsToneCurve* curves[3] = {curve, curve, curve};
  const Profile profile(cmsCreateRGBProfile(&p->white, &p->rgb, curves));
  cmsFreeToneCurve(curve);
  if (!profile) return {};
  const std::string description =
      "primaries " + std::to_string(primaries) + ", transfer " + std::to_string(transfer);
  cmsMLU* text = cmsMLUalloc(nullptr, 1);
  cmsMLUsetASCII(text, "en", "US", description.c_str());
  cmsWriteTag(profile.get(), cmsSigProfileDescriptionTag, text);
  cmsMLUfree(text);
  cmsUInt32Number size = 0;
  if (!cmsSaveProfileToMem(profile.get(), nullptr, &size)) return {};
  std::vector<uint8_t> bytes(size);
  if (!cmsSaveProfileToMem(profile.get(), bytes.data(), &size)) return {};
  return bytes;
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
