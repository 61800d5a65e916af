#include "cli/edit_ops.h"

namespace pelora::cli {

TBitmap ApplyEditOperations(TBitmap picture, const Args& args, size_t first) {
  if (first < args.size()) throw UsageError{"unknown operation \"" + args[first] + "\""};
  return picture;
}

}  // namespace pelora::cli
