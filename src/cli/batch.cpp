// pelora-cli batch: many pictures through the preview's round trip, mirrored under one folder.
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "batch/batch_run.h"
#include "batch/csv.h"
#include "cli/args.h"
#include "cli/commands.h"
#include "picture/extension.h"
#include "picture/picture_desktop.h"
#include "platform/stream/stream.h"

namespace pelora::cli {
namespace {

using Status = TBatchOutcome::Status;

// More jobs than this would only queue at the memory gate.
constexpr int kMaxJobs = 1024;
// Upper bound on M in --shard K/M; K is then held to 1..M.
constexpr int kMaxShards = 1000000;

// What ParseOptions gathers; rule_given is set by the first quality-choosing option, so that a
// second one is refused.
struct BatchOptions {
  std::vector<std::string> inputs;
  std::string out_dir;
  std::string report;
  TBatchSettings settings;
  TShard shard;
  bool rule_given = false;
};

// Counts the CPUs this process may run on (its affinity mask), not the machine's total; it is at
// least 1, and 1 when the call fails. This is the default for --jobs.
int Cores() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
  return 1;
}

// Digits only, so there is no sign, space or "+", and at most 9 of them, so stoi cannot overflow
// int (999999999 < 2^31). For example, "--jobs 0" fails the low bound of 1, and "12a" fails before
// stoi is reached.
int ParseWhole(const std::string& option, const std::string& text, int low, int high) {
  if (text.empty() || text.size() > 9 ||
      text.find_first_not_of("0123456789") != std::string::npos || std::stoi(text) < low ||
      std::stoi(text) > high) {
    throw UsageError{option + " takes a whole number " + std::to_string(low) + ".." +
                     std::to_string(high) + ", not \"" + text + "\""};
  }
  return std::stoi(text);
}

// The whole text must be the number: "0.9x" converts 3 of its 4 characters and is refused. stod's
// throw on no number or out of range counts as nothing used. The bound is open below and closed
// above, so "--target-ssim 1" passes and "0" fails; NaN fails the comparison.
double ParseFigure(const std::string& option, const std::string& text, double above,
                   double at_most) {
  size_t used = 0;
  double value = 0.0;
  try {
    value = std::stod(text, &used);
  } catch (const std::exception&) {
    used = 0;
  }
  if (used == 0 || used != text.size() || !(value > above && value <= at_most)) {
    throw UsageError{option + " takes a number above " + FigureText(above, 0) + " and at most " +
                     FigureText(at_most, 0) + ", not \"" + text + "\""};
  }
  return value;
}

// M is parsed first so that it can bound K: "3/2" fails on K. Only the first slash splits, so in
// "1/2/3" M is "2/3", which fails the digit check.
TShard ParseShard(const std::string& text) {
  const size_t slash = text.find('/');
  if (slash == std::string::npos) throw UsageError{"--shard takes K/M, not \"" + text + "\""};
  TShard shard;
  shard.count = ParseWhole("--shard's M", text.substr(slash + 1), 1, kMaxShards);
  shard.index = ParseWhole("--shard's K", text.substr(0, slash), 1, shard.count);
  return shard;
}

// jobs starts at the usable core count; every other setting keeps TBatchSettings' defaults until
// an option changes it.
BatchOptions ParseOptions(const Args& args) {
  BatchOptions o;
  o.settings.jobs = Cores();
  // Called by each of the four quality rules; a second call throws even when it repeats the same
  // option.
  const auto rule = [&](TQualityRule::Kind kind) {
    if (o.rule_given) {
      throw UsageError{
          "--quality, --target-size, --target-ssim and --target-butteraugli choose the quality "
          "each; give one"};
    }
    o.rule_given = true;
    o.settings.rule.kind = kind;
  };
  for (ArgReader r(args); r.Next();) {
    const std::string& a = r.Word();
    // Every word that is not an option is an input, so any number of them may be given, and in any
    // place.
    if (!r.IsOption()) {
      o.inputs.push_back(a);
    } else if (a == "-o") {
      o.out_dir = r.Value();
    } else if (a == "--quality") {
      rule(TQualityRule::Kind::kQuality);
      o.settings.quality = ParseQuality(a, r.Value());
    } else if (a == "--target-size") {
      rule(TQualityRule::Kind::kTargetSize);
      o.settings.rule.bytes = ParseByteCount(a, r.Value());
    } else if (a == "--target-ssim") {
      rule(TQualityRule::Kind::kTargetSsim);
      o.settings.rule.figure = ParseFigure(a, r.Value(), 0.0, 1.0);
    } else if (a == "--target-butteraugli") {
      rule(TQualityRule::Kind::kTargetButteraugli);
      o.settings.rule.figure = ParseFigure(a, r.Value(), 0.0, 1000.0);
    } else if (a == "--codec") {
      const std::string& name = r.Value();
      const std::optional<TCodec> codec = CodecByName(name);
      if (!codec) throw UsageError{"--codec takes jpeg, webp, avif or jxl, not \"" + name + "\""};
      o.settings.codec = *codec;
    } else if (a == "--keep-metadata") {
      o.settings.keep_metadata = true;
    } else if (a == "--jobs") {
      o.settings.jobs = ParseWhole(a, r.Value(), 1, kMaxJobs);
    } else if (a == "--shard") {
      o.shard = ParseShard(r.Value());
    } else if (a == "--report") {
      o.report = r.Value();
    } else if (a == "--force") {
      o.settings.force = true;
    } else {
      throw UsageError{"unknown option " + a};
    }
  }
  if (o.inputs.empty()) throw UsageError{"IN is missing"};
  if (o.out_dir.empty()) throw UsageError{"-o OUT_DIR is missing"};
  // Only the JPEG writer puts metadata into a file yet; the others would silently drop it.
  if (o.settings.keep_metadata && o.settings.codec != TCodec::kJpeg) {
    throw UsageError{"--keep-metadata goes with --codec jpeg only"};
  }
  return o;
}

// kFailed falls out of the switch to the shared "failed" at the end.
const char* StatusName(Status status) {
  switch (status) {
    case Status::kDone:
      return "done";
    case Status::kSkipped:
      return "skipped";
    case Status::kFailed:
      break;
  }
  return "failed";
}

// What the command tells as the pictures end: a progress line on a terminal, one block of
// `key: value` lines a picture otherwise; each failure also on stderr.
class Teller {
 public:
  // Sums, once at the start, the on-disk sizes of all sources for the time-left estimate; a source
  // that stat cannot read adds nothing.
  Teller(const TBatchPlan& plan, bool terminal) : plan_(plan), terminal_(terminal) {
    for (const TBatchItem& item : plan.items) {
      struct stat st {};
      if (::stat(item.source.c_str(), &st) == 0) total_bytes_ += st.st_size;
    }
  }

  // Runs once per finished picture through controls.finished. finished_bytes_ counts every
  // picture, but worked_bytes_ leaves out skipped ones so that they do not make the rate look
  // faster. On a failure the progress line is cleared and stdout flushed before stderr is written,
  // so the two do not run into one line.
  void Finished(size_t index, const TBatchOutcome& outcome) {
    const TBatchItem& item = plan_.items[index];
    ++finished_;
    finished_bytes_ += outcome.before;
    if (outcome.status != Status::kSkipped) worked_bytes_ += outcome.before;
    if (outcome.status == Status::kDone) saved_ += outcome.before - outcome.after;
    if (outcome.status == Status::kFailed) {
      if (terminal_) std::fputs("\r\033[K", stdout);
      std::fflush(stdout);
      std::fprintf(stderr, "pelora-cli batch: %s: %s\n", item.source.c_str(),
                   outcome.error.c_str());
    }
    if (terminal_) {
      Progress();
    } else {
      Block(item, outcome);
    }
    std::fflush(stdout);
  }

  void End() {
    if (terminal_ && finished_ > 0) std::fputs("\n", stdout);
  }

 private:
  // Time left is seconds per worked byte times the bytes not yet finished: 10 s over 5,000,000
  // worked bytes, with 20,000,000 in total and 5,000,000 finished, gives 2e-6 × 15,000,000 = 30 s.
  // It shows "-" until a picture that was not skipped ends, and the clamp keeps a negative
  // remainder from showing.
  void Progress() {
    const double elapsed =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
    std::string left = "-";
    if (worked_bytes_ > 0) {
      const double rate = elapsed / static_cast<double>(worked_bytes_);
      left =
          FigureText(
              rate * static_cast<double>(std::max<int64_t>(0, total_bytes_ - finished_bytes_)), 0) +
          " s";
    }
    std::printf("\r\033[K%zu/%zu files, %lld bytes saved, %s left", finished_, plan_.items.size(),
                static_cast<long long>(saved_), left.c_str());
  }

  // Source, output and error pass through OneLine so each stays on one line; a blank line ends the
  // block. Width, height, quality and the metrics appear only for a done picture, and after is
  // left out for a failed one.
  static void Block(const TBatchItem& item, const TBatchOutcome& o) {
    std::printf("file: %s\n", OneLine(item.source).c_str());
    if (!item.output.empty()) std::printf("output: %s\n", OneLine(item.output).c_str());
    std::printf("status: %s\n", StatusName(o.status));
    if (!o.kind.empty()) std::printf("kind: %s\n", o.kind.c_str());
    if (o.status == Status::kDone) {
      std::printf("width: %d\nheight: %d\nquality: %d\n", o.width, o.height, o.quality.value_or(0));
    }
    std::printf("before: %lld\n", static_cast<long long>(o.before));
    if (o.status != Status::kFailed) std::printf("after: %lld\n", static_cast<long long>(o.after));
    if (o.status == Status::kDone) {
      std::printf("psnr: %s\nssim: %s\n", FigureText(o.metrics.psnr, 4).c_str(),
                  FigureText(o.metrics.ssim, 6).c_str());
    }
    std::printf("seconds: %s\n", FigureText(o.seconds, 3).c_str());
    if (o.status == Status::kFailed) std::printf("error: %s\n", OneLine(o.error).c_str());
    std::printf("\n");
  }

  // A reference: the plan must outlive the Teller, as it does in RunBatch, where the plan is
  // declared first.
  const TBatchPlan& plan_;
  const bool terminal_;
  const std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
  int64_t total_bytes_ = 0;
  int64_t finished_bytes_ = 0;
  int64_t worked_bytes_ = 0;
  int64_t saved_ = 0;
  size_t finished_ = 0;
};

// Row i pairs outcomes[i] with plan.items[i]; fields with no meaning for the status are empty. The
// file is written whole, once, after every picture has ended.
void WriteReport(const std::string& path, const TBatchPlan& plan,
                 const std::vector<TBatchOutcome>& outcomes) {
  std::string text = CsvLine({"path", "kind", "width", "height", "quality", "bytes_before",
                              "bytes_after", "psnr", "ssim", "seconds", "error", "status"});
  for (size_t i = 0; i < outcomes.size(); ++i) {
    const TBatchOutcome& o = outcomes[i];
    const bool done = o.status == Status::kDone;
    const auto figure = [&](const std::optional<double>& value, int decimals) {
      return done ? FigureText(value, decimals) : std::string();
    };
    text += CsvLine({plan.items[i].source, o.kind, done ? std::to_string(o.width) : "",
                     done ? std::to_string(o.height) : "",
                     done ? std::to_string(o.quality.value_or(0)) : "", std::to_string(o.before),
                     o.status == Status::kFailed ? "" : std::to_string(o.after),
                     figure(o.metrics.psnr, 4), figure(o.metrics.ssim, 6), FigureText(o.seconds, 3),
                     o.error, StatusName(o.status)});
  }
  WriteFileAtomically(path, text.data(), text.size());
}

}  // namespace

int RunBatch(const Args& args) {
  // The order matters: options, then the output folder, the plan, Qt's routes on this thread, the
  // metafile application, and only then the jobs.
  BatchOptions o = ParseOptions(args);
  try {
    PrepareOutFolder(o.inputs, o.out_dir);
  } catch (const EOutFolderIsInput& e) {
    throw UsageError{"OUT_DIR is the input folder " + e.input +
                     "; the outputs would replace the sources"};
  }
  const TBatchPlan plan = PlanBatch(o.inputs, o.out_dir, CodecInfo(o.settings.codec).extension,
                                    o.shard, IsBatchPicture);
  // The jobs ask the desktop's routes for picture sizes from threads of their own; Qt takes the
  // thread that first uses it for its main thread, so the routes are opened here, on the main one.
  PictureDesktop();
  for (const TBatchItem& item : plan.items) {
    // Metafile text needs the GUI application, made here before any job starts.
    if (PictureRoute(item.source) == TPictureRoute::kMetafile) {
      PrepareToLoad(item.source);
      break;
    }
  }
  // stdout being a terminal chooses the progress line; otherwise each picture gets its block.
  Teller teller(plan, ::isatty(STDOUT_FILENO) == 1);
  TBatchControls controls;
  controls.finished = [&](size_t index, const TBatchOutcome& outcome) {
    teller.Finished(index, outcome);
  };
  const std::vector<TBatchOutcome> outcomes = pelora::RunBatch(plan, o.settings, controls);
  teller.End();
  if (!o.report.empty()) WriteReport(o.report, plan, outcomes);

  // The printout reads count[0], [1] and [2] as done, skipped and failed, the status's values as
  // integers.
  size_t count[3] = {0, 0, 0};
  int64_t before = 0;
  int64_t after = 0;
  for (const TBatchOutcome& outcome : outcomes) {
    ++count[static_cast<int>(outcome.status)];
    // Only done pictures add to the before and after totals; skipped and failed ones count just in
    // their status.
    if (outcome.status != Status::kDone) continue;
    before += outcome.before;
    after += outcome.after;
  }
  std::printf("files: %zu\ndone: %zu\nskipped: %zu\nfailed: %zu\nothers: %zu\n", outcomes.size(),
              count[0], count[1], count[2], plan.others);
  std::printf("before: %lld\nafter: %lld\n", static_cast<long long>(before),
              static_cast<long long>(after));
  // Any failed picture makes the whole run fail, even if others were done.
  return count[2] == 0 ? kExitOk : kExitFailure;
}

}  // namespace pelora::cli
