#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>

#include "platform/jpeg/jpeg_codec.h"

namespace pelora {

// The end of a quality range at which a rule holds: a byte budget holds for the low qualities, a
// floor on the seen quality for the high ones.
enum class TQualityEnd { kLow, kHigh };

struct TQualityBoundary {
  // The quality on the rule's side next to where it stops holding: the highest that holds for a
  // rule of the low end, the lowest for one of the high end. Nothing when no quality holds.
  std::optional<int> quality;
  int trials = 0;  // how often the rule was asked
};

// Finds where a rule that holds at one end of lowest..highest stops holding by halving the range,
// so it asks the rule about log2(highest - lowest + 2) times. The quality found was asked and
// holds; its neighbour outside the rule's side was asked and fails (unless it lies outside the
// range). Every quality search of the program goes through this one.
TQualityBoundary HalveQualityRange(int lowest, int highest, TQualityEnd holds_at,
                                   const std::function<bool(int)>& holds);

struct TTargetQuality {
  // The highest quality whose file is at most the budget; nothing when even the lowest quality
  // is larger.
  std::optional<int> quality;
  int64_t size = 0;  // the file size at that quality (at the lowest when nothing fits)
  int encodes = 0;   // compressions the search took
};

// The search every codec's byte budget goes through: the highest quality of lowest..highest whose
// size, as `size_at` gives it, is at most `max_bytes`, so the next quality up gives more (or it is
// `highest`). The size is taken to grow with the quality.
TTargetQuality FindHighestQualityWithin(int lowest, int highest, int64_t max_bytes,
                                        const std::function<int64_t(int quality)>& size_at);

// Finds the quality for a byte budget by halving the range 1..100, so it takes about
// log2(100) compressions. The quality found gives at most `max_bytes` and the next quality up
// gives more (or it is 100). Every other setting is taken from `settings`. Raises ECancelled
// before the next compression once `stop` is asked for.
TTargetQuality FindTargetQuality(const TBitmap& picture, TJPEGCompressSettings settings,
                                 int64_t max_bytes, const std::stop_token& stop = {});

// The quality a byte budget's search found; when even the lowest quality gives more, raises
// std::runtime_error saying what it gives, after `prefix`.
int FoundQuality(const TTargetQuality& found, int lowest, int64_t budget,
                 const std::string& prefix = "");

}  // namespace pelora
