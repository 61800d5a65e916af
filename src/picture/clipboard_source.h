#pragma once

#include <cstdint>

#include "picture/global_memory.h"

namespace pelora {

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
