#pragma once

#include <cstdint>
#include <functional>

namespace pelora {

// Work over the rows of a picture cut into contiguous parts, one thread each. The parts only
// ever split where a row ends, and every caller adds the parts' results up in row order, so a
// figure comes out the same to the last bit whatever the number of parts.

// How many parts: `requested` when above 0; else one for each core the machine offers when the
// picture has enough pixels to repay starting threads, and one otherwise. Never more than
// `rows`, never fewer than one.
int RowPartCount(int requested, int64_t pixels, int rows);

struct TRowRange {
  int begin = 0;
  int end = 0;
};

// Part `part` of `parts` nearly equal contiguous parts of the rows 0 .. rows - 1.
TRowRange RowPart(int part, int parts, int rows);

// Runs work(part) for part 0 .. parts - 1: part 0 on the calling thread, every other part on a
// thread of its own. Returns when all have ended; the first failure of any part is raised then.
void RunRowParts(int parts, const std::function<void(int part)>& work);

}  // namespace pelora
