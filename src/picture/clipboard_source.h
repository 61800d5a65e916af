#pragma once

#include <cstdint>

#include "picture/global_memory.h"

namespace pelora {

// Clipboard format numbers the program reads and offers: plain text, a device bitmap and a
// packed device-independent bitmap (info header, colours, pixels).
inline constexpr uint16_t CF_TEXT = 1;
inline constexpr uint16_t CF_BITMAP = 2;
inline constexpr uint16_t CF_DIB = 8;

// The system clipboard as a picture class reads it: opened, asked for the block of one format,
// closed again.
class TClipboardSource {
 public:
  virtual ~TClipboardSource() = default;
  virtual bool Open() = 0;
  // The clipboard's block of the format; a block that holds no memory when there is none.
  virtual TGlobalMemory GetAsHandle(uint16_t format) = 0;
  virtual void Close() = 0;
};

}  // namespace pelora
