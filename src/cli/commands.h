#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "imaging/rendition_metrics.h"
#include "picture/preview.h"
#include "platform/jpeg/target_quality.h"

namespace pelora::cli {

// Exit codes of every command: 0 success, 1 failure, 2 usage error.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailure = 1;
inline constexpr int kExitUsage = 2;

// Raised for bad arguments; the message is printed after "usage error: ".
struct UsageError {
  std::string message;
};

using Args = std::vector<std::string>;

// The value of --background: RRGGBB in hexadecimal, as a colour picker writes it.
uint32_t ParseBackground(const std::string& text);
// A figure with that many decimals, "inf" for an infinite one, or "-" where none can be given
// (as the size label shows "-").
std::string FigureText(const std::optional<double>& value, int decimals);

// The value of a byte-count option such as --target-size: a whole number of bytes.
int64_t ParseByteCount(const std::string& option, const std::string& text);
// The value of --quality and its kin, by the quality box's number rule.
uint8_t ParseQuality(const std::string& option, const std::string& text);

// The `psnr:` and `ssim:` lines (and `butteraugli:`), each "-" where no figure can be given.
void PrintMetrics(const TRenditionMetrics& metrics, bool with_butteraugli);

int RunInfo(const Args& args);
// The operations of `pelora-cli edit`, one line each, for its help.
std::string EditOperationsHelp();
int RunEdit(const Args& args);
int RunJpeg(const Args& args);
int RunFind(const Args& args);
int RunCompare(const Args& args);
int RunBatch(const Args& args);

// Opens the desktop's picture routes (and Qt with them) at their first use; raises
// EDIBUtilsError when they cannot be.
void OpenDesktopModule();
// Makes ready what loading the picture file needs (a GUI application for metafile text).
void PrepareToLoad(const std::string& path);
// Loads the picture file and lets the preview's JPEG picture J take it with the options, as the
// window's preview does; returns the pixels J compresses (decoded first for a JPEG source).
std::shared_ptr<const TBitmap> TakeSourceFile(const std::string& path, TJPEGImage& j,
                                              const TPreviewOptions& options);

}  // namespace pelora::cli
