/*
 * Runs a TBatchPlan on several threads, the caller's among them, which take items in turn through
 * an atomic counter. Each job waits at a memory gate for its estimated need, then loads,
 * recompresses and writes one picture. Outcomes are stored in plan order under a mutex that also
 * serialises the finished callback. An output that is a link, not a regular file, or one of the
 * batch's sources is refused; one newer than its source is skipped unless forced.
 */
#include "batch/batch_run.h"

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>
#include <utility>

#include "batch/memory_gate.h"
#include "picture/extension.h"
#include "picture/picture_load.h"
#include "platform/stream/stream.h"

namespace pelora {
namespace {

using Clock = std::chrono::steady_clock;

// libjxl's butteraugli keeps some thirty planes of floats of the picture at once.
constexpr uint64_t kButteraugliBytesPerPixel = 120;

// What a codec's coder keeps besides the pictures, a pixel. Measured as one job's peak over a
// JPEG job's on a 4.5 MP photograph with two coder threads (WebP 4, AVIF 17, JPEG XL 51 bytes a
// pixel), with a margin.
uint64_t CoderBytesPerPixel(TCodec codec) {
  // Any codec not matched by a return below, JPEG XL among them, falls through to the largest
  // figure.
  switch (codec) {
    case TCodec::kJpeg:
      return 0;
    case TCodec::kWebP:
      return 6;
    case TCodec::kAvif:
      return 24;
    case TCodec::kJxl:
      break;
  }
  return 64;
}
// Reckoned for a picture whose header tells no size (a metafile): its file this many times.
constexpr uint64_t kUnknownSizeFactor = 16;

bool Newer(const struct stat& a, const struct stat& b) {
  // Seconds decide first and nanoseconds only on a tie; equal times are not newer, so such an
  // output is made again.
  if (a.st_mtim.tv_sec != b.st_mtim.tv_sec) return a.st_mtim.tv_sec > b.st_mtim.tv_sec;
  return a.st_mtim.tv_nsec > b.st_mtim.tv_nsec;
}

// Makes the folders of the relative path under OUT_DIR one by one. A name that is already there
// must be a folder itself: through a link the output would land outside OUT_DIR.
void MakeOutputFolders(const std::string& out_dir, const std::string& relative) {
  std::string folder = out_dir;
  // Only the names before each '/' are made, because the last name is the output file. Example:
  // "a/b/c.jpg" makes OUT_DIR/a and then OUT_DIR/a/b.
  for (size_t start = 0, slash; (slash = relative.find('/', start)) != std::string::npos;
       start = slash + 1) {
    folder += '/';
    folder.append(relative, start, slash - start);
    struct stat st {};
    // lstat does not follow links, so a link to a folder fails the folder test.
    if (::lstat(folder.c_str(), &st) == 0) {
      if (S_ISDIR(st.st_mode)) continue;
      throw EStreamError("The output folder " + folder + " is no plain folder");
    }
    // EEXIST is accepted because another job may make the same folder between the lstat and the
    // mkdir.
    if (::mkdir(folder.c_str(), 0777) != 0 && errno != EEXIST) {
      throw EStreamError("Cannot make the folder " + folder + ": " + std::strerror(errno));
    }
  }
}

class BatchRunner {
 public:
  BatchRunner(const TBatchPlan& plan, const TBatchSettings& settings,
              const TBatchControls& controls)
      : plan_(plan),
        settings_(settings),
        controls_(controls),
        gate_(controls.memory_budget != 0 ? controls.memory_budget : AvailableMemory()),
        outcomes_(plan.items.size()) {
    // Every outcome starts failed with this error, and an item no thread takes after a stop keeps
    // it.
    for (TBatchOutcome& o : outcomes_) o.error = "not started";
    for (const TBatchItem& item : plan.items) {
      struct stat st {};
      // Sources are recorded by device and inode, so an output that is one of them under another
      // name is refused later.
      if (::stat(item.source.c_str(), &st) == 0) sources_.emplace(st.st_dev, st.st_ino);
    }
  }

  std::vector<TBatchOutcome> Run() {
    const int jobs =
        std::max(1, std::min<int>(settings_.jobs, static_cast<int>(plan_.items.size())));
    std::vector<std::thread> threads;
    for (int i = 1; i < jobs; ++i) threads.emplace_back([this] { Work(); });
    Work();
    for (std::thread& t : threads) t.join();
    return std::move(outcomes_);
  }

 private:
  void Work() {
    for (;;) {
      if (controls_.stop && controls_.stop()) return;
      // The atomic increment gives each index to exactly one thread.
      const size_t index = next_++;
      if (index >= plan_.items.size()) return;
      const Clock::time_point start = Clock::now();
      TBatchOutcome outcome;
      try {
        Picture(plan_.items[index], outcome);
      } catch (const std::exception& e) {
        outcome.status = TBatchOutcome::Status::kFailed;
        outcome.error = e.what();
      }
      outcome.seconds = std::chrono::duration<double>(Clock::now() - start).count();
      // The lock also makes the callback run one call at a time.
      const std::lock_guard lock(mutex_);
      outcomes_[index] = outcome;
      if (controls_.finished) controls_.finished(index, outcome);
    }
  }

  void Picture(const TBatchItem& item, TBatchOutcome& outcome) {
    // Errors found while planning become failures here, with their message.
    if (!item.error.empty()) throw std::runtime_error(item.error);
    struct stat source {};
    if (::stat(item.source.c_str(), &source) != 0) {
      throw EStreamError("Cannot read " + item.source + ": " + std::strerror(errno));
    }
    outcome.before = source.st_size;
    struct stat existing {};
    if (::lstat(item.output.c_str(), &existing) == 0) {
      if (!S_ISREG(existing.st_mode)) {
        throw EStreamError("The output " + item.output + " is no plain file");
      }
      if (sources_.count({existing.st_dev, existing.st_ino}) != 0) {
        throw EStreamError("The output " + item.output + " is a source of the batch");
      }
      // With force off, an output newer than its source is kept and its size reported.
      if (!settings_.force && Newer(existing, source)) {
        outcome.status = TBatchOutcome::Status::kSkipped;
        outcome.after = existing.st_size;
        return;
      }
    }
    // The admission lives until this method returns or throws, so it covers the load, the
    // recompression and the write.
    const TMemoryAdmission admission(
        gate_,
        EstimateJobMemory(item.source, source.st_size, settings_.codec, settings_.rule.kind));
    std::shared_ptr<TGraphic> picture = LoadPicture(item.source);
    outcome.kind = PictureKind(*picture, item.source);
    TJPEGImage j;
    TPreviewOptions options;
    options.quality = settings_.quality;
    TakePreviewSource(j, picture, options);
    // This share of the loaded picture is dropped before the recompression.
    picture.reset();
    const TRecompressed done = Recompress(j, settings_.codec, settings_.rule, true, false);
    outcome.width = done.figures.width;
    outcome.height = done.figures.height;
    outcome.quality = done.quality;
    outcome.metrics = done.metrics;
    // The pictures were loaded upright, so a kept Orientation says 1.
    const std::vector<uint8_t> file =
        settings_.keep_metadata
            ? WithSourceMetadata(done.file, item.source, TOrientationUse::kFollow)
            : done.file;
    // Folders are made only for pictures that get this far, just before the write.
    MakeOutputFolders(plan_.out_dir, item.relative);
    WriteFileAtomically(item.output, file.data(), file.size());
    outcome.after = static_cast<int64_t>(file.size());
    outcome.status = TBatchOutcome::Status::kDone;
    outcome.error.clear();
  }

  const TBatchPlan& plan_;
  const TBatchSettings& settings_;
  const TBatchControls& controls_;
  TMemoryGate gate_;
  std::set<std::pair<dev_t, ino_t>> sources_;
  std::atomic<size_t> next_{0};
  std::mutex mutex_;
  std::vector<TBatchOutcome> outcomes_;
};

}  // namespace

bool IsBatchPicture(std::string_view name) {
  // Names routed anywhere other than the plug-ins are taken outright.
  if (PictureRoute(name) != TPictureRoute::kPlugins) return true;
  // The plug-in extensions are read once, on the first call that needs them; C++ makes this static
  // initialisation safe across threads.
  static const std::set<std::string> plug_in_extensions = [] {
    const std::vector<std::string> extensions = PictureDesktop().PluginExtensions();
    return std::set<std::string>(extensions.begin(), extensions.end());
  }();
  return plug_in_extensions.count(LowerExtension(name)) != 0;
}

uint64_t EstimateJobMemory(const std::string& path, int64_t file_bytes, TCodec codec,
                           TQualityRule::Kind rule) {
  const std::optional<std::pair<int, int>> size = PictureDesktop().PluginPictureSize(path);
  const uint64_t file = static_cast<uint64_t>(std::max<int64_t>(file_bytes, 0));
  // Example: a file of 1,000,000 bytes whose size is unknown is reckoned at 16,000,000 bytes.
  if (!size) return file * kUnknownSizeFactor;
  const uint64_t pixels = static_cast<uint64_t>(size->first) * static_cast<uint64_t>(size->second);
  // Three 24-bit pictures take 3 bytes a pixel each. Example: 4000 x 3000 is 12,000,000 pixels,
  // giving 108,000,000 bytes plus the file; butteraugli adds 1,440,000,000 and AVIF another
  // 288,000,000.
  uint64_t bytes = 3 * 3 * pixels + file;
  if (rule == TQualityRule::Kind::kTargetButteraugli) bytes += kButteraugliBytesPerPixel * pixels;
  bytes += CoderBytesPerPixel(codec) * pixels;
  return bytes;
}

std::vector<TBatchOutcome> RunBatch(const TBatchPlan& plan, const TBatchSettings& settings,
                                    const TBatchControls& controls) {
  return BatchRunner(plan, settings, controls).Run();
}

}  // namespace pelora
