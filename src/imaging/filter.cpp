/*
 * Keeps the sliding window of eleven padded rows that FilterBitmap moves over a 24-bit source.
 * Each buffer is a zero-filled copy of one source row, and moving down a row rotates buffer
 * pointers instead of copying rows.
 */
#include "imaging/filter.h"

#include <algorithm>
#include <cstring>

namespace pelora {

TFilterWindow::TFilterWindow(const TBitmap& source)
    : source_(source),
      row_bytes_(3 * static_cast<size_t>(source.Width()) + 6 * kReach),
      storage_(row_bytes_ * kRows) {
  for (int i = 0; i < kRows; ++i) rows_[i] = storage_.data() + row_bytes_ * static_cast<size_t>(i);
}

void TFilterWindow::Load(uint8_t* buffer, int row) const {
  // Clearing the buffer first makes the margins, and rows outside the picture, black.
  std::memset(buffer, 0, row_bytes_);
  if (row >= 0 && row < source_.Height()) {
    std::memcpy(buffer + 3 * kReach, source_.ScanLine(row),
                3 * static_cast<size_t>(source_.Width()));
  }
}

void TFilterWindow::Start() {
  for (int i = 0; i < kRows; ++i) Load(rows_[i], i - kReach);
  // The window centred on row 0 holds rows −5..5, so the next row to load is 6.
  next_row_ = kReach + 1;
  offset_ = 3 * kReach;
}

void TFilterWindow::NextRow() {
  std::rotate(rows_.begin(), rows_.begin() + 1, rows_.end());
  Load(rows_[kRows - 1], next_row_++);
  offset_ = 3 * kReach;
}

}  // namespace pelora
