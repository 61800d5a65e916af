// pelora-cli: the engine of the program without windows, for batch use, benchmarks and checks.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <exception>
#include <stdexcept>
#include <string>

#include "cli/commands.h"
#include "picture/picture_desktop.h"
#include "platform/jpeg/jpeg_preview.h"

namespace pelora::cli {

// Exactly six hex digits are checked first, so stoul cannot fail: "ff8000" gives 0xFF8000.
uint32_t ParseBackground(const std::string& text) {
  if (text.size() != 6 || text.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) {
    throw UsageError{"--background takes RRGGBB in hexadecimal, not \"" + text + "\""};
  }
  return static_cast<uint32_t>(std::stoul(text, nullptr, 16));
}

// At most 18 digits keeps stoll within int64 (999,999,999,999,999,999 < 9.22e18); signs, spaces
// and an empty text are refused.
int64_t ParseByteCount(const std::string& option, const std::string& text) {
  if (text.empty() || text.size() > 18 ||
      text.find_first_not_of("0123456789") != std::string::npos) {
    throw UsageError{option + " takes a number of bytes, not \"" + text + "\""};
  }
  return std::stoll(text);
}

// The accepted range is QualityFromText's; the error names the option that was given.
uint8_t ParseQuality(const std::string& option, const std::string& text) {
  const std::optional<uint8_t> quality = QualityFromText(text);
  if (!quality) throw UsageError{option + " takes a whole number, not \"" + text + "\""};
  return *quality;
}

// No value prints "-" and an infinite one prints "inf"; otherwise a fixed count of decimals is
// used, e.g. 0.98765432 with 6 gives "0.987654".
std::string FigureText(const std::optional<double>& value, int decimals) {
  if (!value) return "-";
  if (std::isinf(*value)) return "inf";
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, *value);
  return text;
}

// The butteraugli line is printed only when asked for, as a value may exist without it.
void PrintMetrics(const TRenditionMetrics& metrics, bool with_butteraugli) {
  std::printf("psnr: %s\nssim: %s\n", FigureText(metrics.psnr, 4).c_str(),
              FigureText(metrics.ssim, 6).c_str());
  if (with_butteraugli) {
    std::printf("butteraugli: %s\n", FigureText(metrics.butteraugli, 4).c_str());
  }
}

}  // namespace pelora::cli

namespace {

using pelora::cli::Args;

// run receives only the words after the command's name; details, when set, is printed after the
// synopsis for per-command help.
struct Command {
  const char* name;
  const char* synopsis;
  int (*run)(const Args&);
  std::string (*details)() = nullptr;  // more help after the synopsis
};

// This order is both the order of the help and the order main searches; synopsis continuation
// lines must begin with a newline and seven spaces, the form PrintUsage rewrites.
constexpr Command kCommands[] = {
    {"info", "info FILE", pelora::cli::RunInfo},
    {"jpeg",
     "jpeg FILE -o OUT.jpg [--quality Q] [--mono] [--progressive] [--pixel-format 24|8]\n"
     "       [--scale 1|2|4|8] [--fast] [--no-smoothing] [--progressive-display]\n"
     "       [--background RRGGBB] [--decoded OUT.bmp] [--optimize]\n"
     "       [--metrics [--butteraugli]] [--target-size BYTES] [--keep-metadata]",
     pelora::cli::RunJpeg},
    {"edit", "edit FILE -o OUT.bmp [--background RRGGBB] [OP [ARGS]] ...", pelora::cli::RunEdit,
     pelora::cli::EditOperationsHelp},
    {"find",
     "find TEXT [--files] [--folders] [--no-subfolders] [--read-only] [--hidden]\n"
     "       [--system] [--archive] [--min-size LABEL] [--max-size LABEL]\n"
     "       [--from YYYY-MM-DD] [--before YYYY-MM-DD]\n"
     "       [--date-type created|modified|accessed] [--no-alone-folders]\n"
     "       [--order name|attr|ext|size|date] [--rows]",
     pelora::cli::RunFind},
    {"compare",
     "compare FILE [--quality Q | --size BYTES | --same-as-jpeg Q]\n"
     "       [--codecs jpeg,webp,avif,jxl] [--metrics [--butteraugli]] [-o DIR]",
     pelora::cli::RunCompare},
    {"batch",
     "batch IN... -o OUT_DIR [--quality Q | --target-size BYTES | --target-ssim S |\n"
     "       --target-butteraugli D] [--codec jpeg|webp|avif|jxl] [--keep-metadata]\n"
     "       [--jobs N] [--shard K/M] [--report FILE.csv] [--force] [--] [IN...]",
     pelora::cli::RunBatch},
};

// Laid out as help2man reads it, so that the manual page made from it shows the second usage
// in its synopsis and each command as a paragraph of its own: a command's continuation lines
// take its own indent and a blank line parts the commands.
void PrintUsage(std::FILE* out) {
  std::fprintf(out, "Usage: pelora-cli COMMAND [ARGS]\n  or:  pelora-cli --help | --version\n");
  std::fprintf(out, "\nCommands:\n");
  bool first = true;
  for (const Command& c : kCommands) {
    std::string synopsis = c.synopsis;
    // Each match of a newline plus seven spaces (8 bytes) becomes a newline plus two spaces (3
    // bytes); stepping by 3 resumes after the replacement, so continuation lines line up with the
    // command's own two-space indent.
    for (size_t at = 0; (at = synopsis.find("\n       ", at)) != std::string::npos; at += 3) {
      synopsis.replace(at, 8, "\n  ");
    }
    // A blank line comes before every command but the first.
    std::fprintf(out, "%s  %s\n", first ? "" : "\n", synopsis.c_str());
    first = false;
  }
}

}  // namespace

int main(int argc, char** argv) {
  // Set before any command runs, so that loading a picture in any command can reach the desktop
  // module.
  pelora::SetPictureDesktopOpener(pelora::cli::OpenDesktopModule);
  // With no command at all, the usage goes to stderr with the usage exit code.
  if (argc < 2) {
    PrintUsage(stderr);
    return pelora::cli::kExitUsage;
  }
  const std::string first = argv[1];
  if (first == "--help" || first == "-h") {
    PrintUsage(stdout);
    return pelora::cli::kExitOk;
  }
  if (first == "--version") {
    std::printf("pelora-cli %s\n", PELORA_VERSION);
    return pelora::cli::kExitOk;
  }
  for (const Command& c : kCommands) {
    if (first != c.name) continue;
    // Per-command help only when it is the sole word after the command; with more words, "--help"
    // goes to the command itself.
    if (argc == 3 && (std::strcmp(argv[2], "--help") == 0 || std::strcmp(argv[2], "-h") == 0)) {
      std::printf("Usage: pelora-cli %s\n", c.synopsis);
      if (c.details != nullptr) std::printf("\n%s", c.details().c_str());
      return pelora::cli::kExitOk;
    }
    // A UsageError prints its message and the synopsis and exits as a usage error; any other
    // std::exception exits as a failure.
    try {
      return c.run(Args(argv + 2, argv + argc));
    } catch (const pelora::cli::UsageError& e) {
      std::fprintf(stderr, "pelora-cli %s: usage error: %s\nUsage: pelora-cli %s\n", c.name,
                   e.message.c_str(), c.synopsis);
      return pelora::cli::kExitUsage;
    } catch (const std::exception& e) {
      std::fprintf(stderr, "pelora-cli %s: %s\n", c.name, e.what());
      return pelora::cli::kExitFailure;
    }
  }
  // Reached only when no entry's name matches the first word.
  std::fprintf(stderr, "pelora-cli: unknown command \"%s\"\n", first.c_str());
  PrintUsage(stderr);
  return pelora::cli::kExitUsage;
}
