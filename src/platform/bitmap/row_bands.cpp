#include "platform/bitmap/row_bands.h"

#include <algorithm>
#include <thread>
#include <vector>

namespace pelora {

void ForEachRowBand(size_t rows, size_t pixels_per_row,
                    const std::function<void(size_t first, size_t count)>& work) {
  if (rows == 0) return;
  // Below about 65 000 pixels a band, starting a thread costs more than it saves.
  constexpr size_t kPixelsPerBand = size_t{1} << 16;
  const size_t cores = std::max(1U, std::thread::hardware_concurrency());
  const size_t bands =
      std::clamp(rows * pixels_per_row / kPixelsPerBand, size_t{1}, std::min(cores, rows));
  const size_t per_band = (rows + bands - 1) / bands;
  std::vector<std::jthread> helpers;
  for (size_t first = per_band; first < rows; first += per_band) {
    helpers.emplace_back(work, first, std::min(per_band, rows - first));
  }
  work(0, std::min(per_band, rows));
}

}  // namespace pelora
