/*
 * Plans a batch in one pass. Planner walks each input depth first, listing a folder's pictures
 * before its sub-folders, and gives each picture its output path. Output clashes are checked over
 * all pictures before Keep drops those outside the shard, so every shard of a batch sees the same
 * clashes. PrepareOutFolder is a separate step that makes and checks the output folder.
 */
#include "batch/batch_plan.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <unordered_map>

#include "picture/extension.h"
#include "platform/fs/find_file.h"
#include "platform/fs/folder_scan.h"

namespace pelora {
namespace {

// A folder as the file system knows it, whatever path leads there.
struct FolderId {
  dev_t device = 0;
  ino_t inode = 0;
  bool known = false;
};

FolderId IdOf(const std::string& path) {
  struct stat st {};
  // A path that cannot be stat'ed gives an unknown id that matches no folder, so an output folder
  // that does not exist yet excludes nothing.
  if (::stat(path.c_str(), &st) != 0) return {};
  return {st.st_dev, st.st_ino, true};
}

std::string Join(const std::string& folder, const std::string& name) {
  if (folder.empty()) return name;
  return folder.back() == '/' ? folder + name : folder + "/" + name;
}

// "photos/" and "photos" are the same input; "/" stays "/".
std::string WithoutTrailingSlashes(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

std::string OutputName(const std::string& relative, std::string_view extension) {
  // The extension is cut by length only: as many trailing characters as LowerExtension returns for
  // the path are dropped, and then `extension` is appended.
  return relative.substr(0, relative.size() - LowerExtension(relative).size()) +
         std::string(extension);
}

class Planner {
 public:
  Planner(const std::string& out_dir, std::string_view extension, TShard shard,
          const TPictureNameTest& is_picture)
      : out_dir_(out_dir),
        out_id_(IdOf(out_dir)),
        extension_(extension),
        shard_(shard),
        is_picture_(is_picture) {}

  void Input(const std::string& named) {
    const std::string input = WithoutTrailingSlashes(named);
    struct stat st {};
    if (::stat(input.c_str(), &st) != 0) {
      // For an input without '/', rfind gives npos and npos + 1 wraps to 0, so the whole input
      // serves as the name.
      Fail(input, input.substr(input.rfind('/') + 1), std::strerror(errno));
    } else if (S_ISDIR(st.st_mode)) {
      // The output folder named as an input is skipped without being counted.
      if (!IsOutputFolder(st)) Folder(input, "");
    } else {
      const std::string name = input.substr(input.rfind('/') + 1);
      if (is_picture_(name)) {
        Add(input, name);
      } else {
        ++plan_.others;
      }
    }
  }

  TBatchPlan Take() {
    plan_.out_dir = out_dir_;
    return std::move(plan_);
  }

 private:
  bool IsOutputFolder(const struct stat& st) const {
    return out_id_.known && st.st_dev == out_id_.device && st.st_ino == out_id_.inode;
  }

  void Folder(const std::string& path, const std::string& relative) {
    TFolderScan scan;
    if (!scan.Open(path, AT_FDCWD)) {
      Fail(path, relative, std::string("Cannot read the folder: ") + std::strerror(errno));
      return;
    }
    std::vector<std::string> files;
    std::vector<std::string> folders;
    for (size_t i = 0; i < scan.Size(); ++i) {
      const std::string& name = scan.Name(i);
      if (name == "." || name == "..") continue;
      if (scan.KindOf(i) != FILE_ATTRIBUTE_DIRECTORY) {
        if (is_picture_(name)) {
          files.push_back(name);
        } else {
          ++plan_.others;
        }
      } else if (scan.IsWalkedInto(i)) {
        struct stat st {};
        // A sub-folder whose identity cannot be read is still walked; only one proven to be the
        // output folder is left out.
        if (::fstatat(scan.Fd(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 ||
            !IsOutputFolder(st)) {
          folders.push_back(name);
        }
      } else if (name.front() != '.') {
        ++plan_.others;
      }
    }
    scan.Close();
    // Files come before sub-folders, each group in SortInEnumerationOrder's order, so a folder's
    // own pictures are listed before any deeper ones.
    SortInEnumerationOrder(files);
    SortInEnumerationOrder(folders);
    for (const std::string& name : files) Add(Join(path, name), Join(relative, name));
    for (const std::string& name : folders) Folder(Join(path, name), Join(relative, name));
  }

  void Add(const std::string& source, const std::string& relative) {
    TBatchItem item{source, relative, Join(out_dir_, OutputName(relative, extension_)), {}};
    // The map spans every shard: with shard 2 of 4, a clash with a picture kept only by shard 1
    // still marks this item. The first source met keeps the output.
    const auto [first, fresh] = outputs_.emplace(item.output, source);
    if (!fresh) item.error = "The output " + item.output + " is that of " + first->second;
    Keep(std::move(item));
  }

  void Fail(const std::string& source, const std::string& relative, const std::string& error) {
    Keep({source, relative, {}, error});
  }

  void Keep(TBatchItem item) {
    if (InShard(item.relative, shard_)) plan_.items.push_back(std::move(item));
  }

  std::string out_dir_;
  FolderId out_id_;
  std::string extension_;
  TShard shard_;
  const TPictureNameTest& is_picture_;
  std::unordered_map<std::string, std::string> outputs_;  // output, its first source
  TBatchPlan plan_;
};

}  // namespace

uint64_t ShardHash(std::string_view relative) {
  uint64_t hash = 0xcbf29ce484222325ULL;
  for (const char c : relative) {
    // FNV-1a order: each byte is XORed in before the multiply. The byte is taken as unsigned, so
    // the signedness of char cannot change the hash.
    hash ^= static_cast<unsigned char>(c);
    hash *= 0x100000001b3ULL;
  }
  return hash;
}

bool InShard(std::string_view relative, TShard shard) {
  // Example: with shard 2 of 4, a path whose hash leaves remainder 1 when divided by 4 is kept.
  // The count must be at least 1, as TShard requires.
  return ShardHash(relative) % static_cast<uint64_t>(shard.count) ==
         static_cast<uint64_t>(shard.index - 1);
}

TBatchPlan PlanBatch(const std::vector<std::string>& inputs, const std::string& out_dir,
                     std::string_view extension, TShard shard, const TPictureNameTest& is_picture) {
  Planner planner(out_dir, extension, shard, is_picture);
  for (const std::string& input : inputs) planner.Input(input);
  return planner.Take();
}

void PrepareOutFolder(const std::vector<std::string>& inputs, const std::string& out_dir) {
  std::error_code error;
  // The error is kept rather than thrown, so a folder that already exists is accepted; the error
  // only explains a failure found by the stat below.
  std::filesystem::create_directories(out_dir, error);
  struct stat out {};
  if (::stat(out_dir.c_str(), &out) != 0 || !S_ISDIR(out.st_mode)) {
    throw std::runtime_error("Cannot make the folder " + out_dir +
                             (error ? ": " + error.message() : std::string()));
  }
  for (const std::string& input : inputs) {
    struct stat in {};
    // Comparing device and inode catches the same folder under another name, for instance with a
    // trailing slash or through a link. An input that cannot be stat'ed is passed over here.
    if (::stat(input.c_str(), &in) == 0 && in.st_dev == out.st_dev && in.st_ino == out.st_ino) {
      throw EOutFolderIsInput(input);
    }
  }
}

}  // namespace pelora
