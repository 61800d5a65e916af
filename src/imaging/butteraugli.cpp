/*
 * Measures the butteraugli distance between two pictures of equal size through libjxl, whose
 * functions come from a table that is loaded lazily. Each call creates its own API object and
 * thread runner, owned by unique_ptrs whose deleters call the matching destroy functions. It then
 * packs both pictures into unpadded RGB bytes and returns the result's largest distance. A size
 * mismatch, empty pictures, or a failed create or compute raise exceptions.
 */
#include "imaging/butteraugli.h"

#include <jxl/butteraugli.h>
#include <jxl/thread_parallel_runner.h>

#include <memory>
#include <vector>

#include "imaging/bgr_rows.h"
#include "imaging/metrics.h"
#include "platform/codec/lazy_library.h"

namespace pelora {
namespace {

// The libjxl functions this file calls, from the libraries opened at the first distance.
// clang-format off
#define BUTTERAUGLI_FUNCTIONS(X) \
  X(JxlButteraugliApiCreate) \
  X(JxlButteraugliApiDestroy) \
  X(JxlButteraugliApiSetHFAsymmetry) \
  X(JxlButteraugliApiSetIntensityTarget) \
  X(JxlButteraugliApiSetParallelRunner) \
  X(JxlButteraugliCompute) \
  X(JxlButteraugliResultDestroy) \
  X(JxlButteraugliResultGetMaxDistance) \
  X(JxlThreadParallelRunner) \
  X(JxlThreadParallelRunnerCreate) \
  X(JxlThreadParallelRunnerDefaultNumWorkerThreads) \
  X(JxlThreadParallelRunnerDestroy)
// clang-format on
PELORA_LAZY_TABLE(TButteraugli, Butteraugli, "butteraugli", BUTTERAUGLI_FUNCTIONS,
                  PELORA_SONAME_JXL, PELORA_SONAME_JXL_THREADS)

struct ApiDeleter {
  void operator()(JxlButteraugliApi* api) const { Butteraugli().JxlButteraugliApiDestroy(api); }
};
struct ResultDeleter {
  void operator()(JxlButteraugliResult* result) const {
    Butteraugli().JxlButteraugliResultDestroy(result);
  }
};
struct RunnerDeleter {
  void operator()(void* runner) const { Butteraugli().JxlThreadParallelRunnerDestroy(runner); }
};

// The library takes whole pictures as red, green, blue bytes without row padding.
std::vector<uint8_t> PackedRgb(const TBitmap& picture) {
  // TBgrRows yields blue, green, red, so each pixel is swapped here: the row bytes 10, 20, 30
  // become 30, 20, 10.
  TBgrRows rows(picture);
  const size_t width = static_cast<size_t>(picture.Width());
  // Exactly width × 3 bytes a row, with no row padding, as the pixel format below declares.
  std::vector<uint8_t> rgb(width * 3 * static_cast<size_t>(picture.Height()));
  uint8_t* out = rgb.data();
  for (int y = 0; y < picture.Height(); ++y) {
    const uint8_t* in = rows.Row(y);
    for (size_t x = 0; x < width; ++x, in += 3, out += 3) {
      out[0] = in[2];
      out[1] = in[1];
      out[2] = in[0];
    }
  }
  return rgb;
}

}  // namespace

// In this build the library is always taken as available; failures surface as exceptions from
// ButteraugliDistance.
bool ButteraugliAvailable() {
  return true;
}

double ButteraugliDistance(const TBitmap& reference, const TBitmap& distorted) {
  // Both checks run before any call into the library table.
  if (reference.Width() != distorted.Width() || reference.Height() != distorted.Height()) {
    throw EPictureSizeMismatch("butteraugli: the pictures differ in size");
  }
  // The sizes already match, so an empty reference means both pictures are empty.
  if (reference.Empty()) throw EButteraugliError("butteraugli: the pictures are empty");
  const std::unique_ptr<JxlButteraugliApi, ApiDeleter> api(
      Butteraugli().JxlButteraugliApiCreate(nullptr));
  const std::unique_ptr<void, RunnerDeleter> runner(Butteraugli().JxlThreadParallelRunnerCreate(
      nullptr, Butteraugli().JxlThreadParallelRunnerDefaultNumWorkerThreads()));
  // A null API object or runner stops here; the unique_ptr that did get made still frees its
  // object.
  if (!api || !runner) throw EButteraugliError("butteraugli: libjxl could not start");
  Butteraugli().JxlButteraugliApiSetParallelRunner(api.get(), Butteraugli().JxlThreadParallelRunner,
                                                   runner.get());
  Butteraugli().JxlButteraugliApiSetHFAsymmetry(api.get(), 1.0f);
  Butteraugli().JxlButteraugliApiSetIntensityTarget(api.get(), 80.0f);

  const std::vector<uint8_t> a = PackedRgb(reference);
  const std::vector<uint8_t> b = PackedRgb(distorted);
  // Three channels of 8-bit values with alignment 0, so rows are taken as packed, matching
  // PackedRgb.
  const JxlPixelFormat format{3, JXL_TYPE_UINT8, JXL_NATIVE_ENDIAN, 0};
  const std::unique_ptr<JxlButteraugliResult, ResultDeleter> result(
      Butteraugli().JxlButteraugliCompute(api.get(), static_cast<uint32_t>(reference.Width()),
                                          static_cast<uint32_t>(reference.Height()), &format,
                                          a.data(), a.size(), &format, b.data(), b.size()));
  if (!result) throw EButteraugliError("butteraugli: libjxl refused the pictures");
  // Read while the result is still owned; its deleter frees it when the function returns.
  return Butteraugli().JxlButteraugliResultGetMaxDistance(result.get());
}

}  // namespace pelora
