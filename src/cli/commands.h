#pragma once

#include <cstdint>
#include <string>
#include <vector>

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

int RunInfo(const Args& args);
// The operations of `pelora-cli edit`, one line each, for its help.
std::string EditOperationsHelp();
int RunEdit(const Args& args);
int RunJpeg(const Args& args);
int RunFind(const Args& args);

// Makes ready what loading the picture file needs (a GUI application for metafile text).
void PrepareToLoad(const std::string& path);

}  // namespace pelora::cli
