/*
 * Binary search over quality ranges. HalveQualityRange keeps one quality that holds and one that
 * fails and asks the rule about the middle until the two are adjacent. FindHighestQualityWithin
 * turns a byte budget into such a rule and keeps the sizes it sees. FindTargetQuality supplies
 * JPEG compression as the size function, and FoundQuality turns the result into a quality or an
 * error.
 */
#include "platform/jpeg/target_quality.h"

#include <algorithm>
#include <cstdlib>
#include <stdexcept>

#include "platform/cancel.h"

namespace pelora {

TQualityBoundary HalveQualityRange(int lowest, int highest, TQualityEnd holds_at,
                                   const std::function<bool(int)>& holds) {
  // Invariant: `held` holds and `failed` fails; the qualities just outside the range stand for
  // "none known".
  int held = holds_at == TQualityEnd::kLow ? lowest - 1 : highest + 1;
  int failed = holds_at == TQualityEnd::kLow ? highest + 1 : lowest - 1;
  TQualityBoundary found;
  // The loop ends once held and failed are adjacent; each middle lies strictly between them, so
  // every trial narrows the gap.
  while (std::abs(held - failed) > 1) {
    // With 1..100 at the low end, held 0 and failed 101 give a first middle of 50; if 50 holds,
    // the next middle is 50 + 51 / 2 = 75.
    const int middle = std::min(held, failed) + std::abs(held - failed) / 2;
    ++found.trials;
    if (holds(middle)) {
      held = middle;
    } else {
      failed = middle;
    }
  }
  // A held still outside the range is its starting value, so no quality of the range held.
  if (held >= lowest && held <= highest) found.quality = held;
  return found;
}

TTargetQuality FindHighestQualityWithin(int lowest, int highest, int64_t max_bytes,
                                        const std::function<int64_t(int quality)>& size_at) {
  int64_t fits_size = 0;
  int64_t smallest_tried = 0;
  const TQualityBoundary boundary =
      HalveQualityRange(lowest, highest, TQualityEnd::kLow, [&](int quality) {
        const int64_t size = size_at(quality);
        (size <= max_bytes ? fits_size : smallest_tried) = size;
        return size <= max_bytes;
      });
  TTargetQuality found;
  found.quality = boundary.quality;
  found.size = boundary.quality ? fits_size : smallest_tried;
  found.encodes = boundary.trials;
  return found;
}

TTargetQuality FindTargetQuality(const TBitmap& picture, TJPEGCompressSettings settings,
                                 int64_t max_bytes, const std::stop_token& stop) {
  // A 24-bit copy is made once here rather than in every compression.
  TBitmap converted;
  const TBitmap& pixels = picture.As24Bit(converted);
  return FindHighestQualityWithin(1, 100, max_bytes, [&](int quality) {
    ThrowIfStopped(stop);
    // settings is taken by value, so the caller's copy keeps its quality.
    settings.quality = static_cast<uint8_t>(quality);
    return static_cast<int64_t>(CompressJPEG(pixels, settings).size());
  });
}

int FoundQuality(const TTargetQuality& found, int lowest, int64_t budget,
                 const std::string& prefix) {
  if (found.quality) return *found.quality;
  // For lowest 1, budget 5000 and a smallest size of 7200 this reads "no quality 1..100 gives a
  // file of at most 5000 bytes (quality 1 gives 7200)" after the prefix.
  throw std::runtime_error(prefix + "no quality " + std::to_string(lowest) +
                           "..100 gives a file of at most " + std::to_string(budget) +
                           " bytes (quality " + std::to_string(lowest) + " gives " +
                           std::to_string(found.size) + ")");
}

}  // namespace pelora
