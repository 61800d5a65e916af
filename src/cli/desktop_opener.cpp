// pelora-cli opens the desktop's picture routes, and Qt with them, only when a picture or a
// command needs them (see picture/picture_desktop.h).
#include <dlfcn.h>

#include <filesystem>
#include <string>

#include "cli/commands.h"
#include "picture/picture_desktop.h"
#include "picture/picture_error.h"

namespace pelora::cli {

namespace {

// The desktop module's file: beside the program in a build folder, else where it is installed,
// found from the program's own path (never from the environment or the working folder).
std::string DesktopModulePath() {
  constexpr char kModule[] = "pelora-cli-desktop.so";
  std::error_code error;
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
  const std::filesystem::path folder = program.parent_path();
  const std::filesystem::path beside = folder / kModule;
  if (std::filesystem::exists(beside, error)) return beside.string();
  return (folder / PELORA_DESKTOP_MODULE_DIR / kModule).lexically_normal().string();
}

}  // namespace

void OpenDesktopModule() {
  const std::string path = DesktopModulePath();
  void* module = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (module == nullptr) {
    const char* reason = ::dlerror();
    throw EDIBUtilsError("The desktop's picture routes cannot be loaded (" +
                         std::string(reason != nullptr ? reason : path) + ")");
  }
  using TEntry = const TPictureDesktop* (*)();
  const auto entry = reinterpret_cast<TEntry>(::dlsym(module, "pelora_cli_desktop"));
  if (entry == nullptr) {
    throw EDIBUtilsError("The desktop's picture routes cannot be loaded (" + path + ")");
  }
  UsePictureDesktop(*entry());
}

}  // namespace pelora::cli
