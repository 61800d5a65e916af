#pragma once

// Runs a planned batch: each picture through the JPEG round trip at the quality its rule
// chooses, on several threads at once within the memory the machine has, each output written
// whole or not at all.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "batch/batch_plan.h"
#include "batch/recompress.h"

namespace pelora {

// Whether the batch takes a file of that name: the extensions the Open command knows and those
// of the installed image plug-ins, letter case ignored.
bool IsBatchPicture(std::string_view name);

struct TBatchSettings {
  TCodec codec = TCodec::kJpeg;
  TQualityRule rule;
  uint8_t quality = 64;  // with a rule of kind kQuality
  int jobs = 1;
  bool force = false;  // also redo pictures whose output is newer than their source
  // Copy the source's EXIF (Orientation 1, no thumbnail) and XMP into each output (JPEG only).
  bool keep_metadata = false;
};

struct TBatchOutcome {
  enum class Status { kDone, kSkipped, kFailed };
  Status status = Status::kFailed;
  std::string kind;  // as `pelora-cli info` names it; empty when the picture was not loaded
  int width = 0;
  int height = 0;
  std::optional<int> quality;
  int64_t before = 0;  // bytes of the source
  int64_t after = 0;   // bytes of the output file, kept metadata included (also of one kept
                       // from before)
  TRenditionMetrics metrics;
  double seconds = 0.0;
  std::string error;
};

struct TBatchControls {
  // Told of each picture as it ends, one call at a time, on a job's thread.
  std::function<void(size_t item, const TBatchOutcome&)> finished;
  // Asked before each picture; once it says true no more pictures start.
  std::function<bool()> stop;
  // The memory the jobs may take between them (AvailableMemory() when 0).
  uint64_t memory_budget = 0;
};

// Runs every item of the plan on `settings.jobs` threads and gives the outcomes in plan order.
// An item that was never started (after a stop) stays failed with the error "not started".
std::vector<TBatchOutcome> RunBatch(const TBatchPlan& plan, const TBatchSettings& settings,
                                    const TBatchControls& controls);

// The memory one picture's job is reckoned to take at most: three pictures of 24 bits (the
// source, the picture compressed, the rendition) and the file, more for the butteraugli
// distance and for the coders of WebP, AVIF and JPEG XL (measured). The picture's size is read
// from its header.
uint64_t EstimateJobMemory(const std::string& path, int64_t file_bytes, TCodec codec,
                           TQualityRule::Kind rule);

}  // namespace pelora
