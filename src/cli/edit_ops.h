#pragma once

#include <cstddef>

#include "cli/commands.h"
#include "platform/bitmap/bitmap.h"

namespace pelora::cli {

// Applies the operations that follow the options of `pelora-cli edit`, starting at args[first],
// in order, exactly as the main window's Edit commands apply them. Raises UsageError for an
// unknown operation or bad arguments.
TBitmap ApplyEditOperations(TBitmap picture, const Args& args, size_t first);

}  // namespace pelora::cli
