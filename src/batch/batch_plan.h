#pragma once

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace pelora {

// The K-th of M parts of a batch (1 <= K <= M); 1/1 is the whole batch.
struct TShard {
  int index = 1;
  int count = 1;
};

// The hash that shards a batch: 64-bit FNV-1a over the bytes of the path relative to its input,
// with "/" between the names. It depends on nothing but that text, so every machine that walks
// the same library puts each picture in the same part.
uint64_t ShardHash(std::string_view relative);
// Whether the picture with that relative path belongs to the shard: hash mod M is K - 1.
bool InShard(std::string_view relative, TShard shard);

// One picture of a batch.
struct TBatchItem {
  std::string source;    // the path it is read from: the input as named, then the relative path
  std::string relative;  // below its input folder ("/" between names); the name for a file input
  std::string output;  // OUT_DIR, the relative path with the output's extension instead of its own
  std::string error;   // why it fails before any work (an input that cannot be read, a clash)
};

struct TBatchPlan {
  std::string out_dir;
  std::vector<TBatchItem> items;  // the pictures of the shard, input by input in walk order
  size_t others = 0;  // files that are no pictures, and links to folders (listed, not entered)
};

// Whether a file name names a picture the batch takes.
using TPictureNameTest = std::function<bool(std::string_view name)>;

// Walks the inputs (files, and folders through every sub-folder by the walk's rules: folders
// whose names begin with "." are skipped and links to folders are counted but never entered; a
// link named as an input is followed), keeps the pictures of the shard and gives each its output
// under `out_dir` with `extension` (".jpg"). The folder `out_dir` is never walked, so outputs
// inside an input folder are not taken as inputs on the next run. An input that cannot be read
// becomes an item with its error; so does a picture whose output another picture of the whole
// batch (all shards) already has, so that no output is written twice.
TBatchPlan PlanBatch(const std::vector<std::string>& inputs, const std::string& out_dir,
                     std::string_view extension, TShard shard, const TPictureNameTest& is_picture);

// The output folder is one of the input folders: every output would replace its source.
class EOutFolderIsInput : public std::runtime_error {
 public:
  explicit EOutFolderIsInput(std::string input_folder)
      : std::runtime_error("the output folder is the input folder " + input_folder),
        input(std::move(input_folder)) {}
  std::string input;
};

// Makes `out_dir` with its parents before a batch. Raises EOutFolderIsInput when it is one of
// the inputs, std::runtime_error when it cannot be made.
void PrepareOutFolder(const std::vector<std::string>& inputs, const std::string& out_dir);

}  // namespace pelora
