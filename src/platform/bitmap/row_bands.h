#pragma once

#include <cstddef>
#include <functional>

namespace pelora {

// Runs `work(first, count)` over rows 0..rows-1 split into bands, one for each core, at the
// same time; a block of fewer pixels than a thread is worth runs as one band on the calling
// thread. `work` must touch each band's own output only.
void ForEachRowBand(size_t rows, size_t pixels_per_row,
                    const std::function<void(size_t first, size_t count)>& work);

}  // namespace pelora
