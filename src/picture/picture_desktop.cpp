/*
 * Keeps the desktop in an atomic pointer and, on first demand, opens it through the registered
 * opener while holding a mutex.
 */
#include "picture/picture_desktop.h"

#include <atomic>
#include <mutex>

#include "picture/picture_error.h"

namespace pelora {
namespace {

std::atomic<const TPictureDesktop*> g_desktop{nullptr};
std::atomic<void (*)()> g_opener{nullptr};

}  // namespace

void UsePictureDesktop(const TPictureDesktop& desktop) {
  g_desktop.store(&desktop);
}

void SetPictureDesktopOpener(void (*open)()) {
  g_opener.store(open);
}

const TPictureDesktop& PictureDesktop() {
  if (const TPictureDesktop* desktop = g_desktop.load()) return *desktop;
  // Opened once, by whichever thread asks first; the others wait for it.
  static std::mutex opening;
  const std::lock_guard<std::mutex> lock(opening);
  // Checked again under the lock, so a thread that waited finds the desktop set and does not run
  // the opener a second time.
  if (g_desktop.load() == nullptr) {
    if (void (*open)() = g_opener.load()) open();
  }
  if (const TPictureDesktop* desktop = g_desktop.load()) return *desktop;
  // Reached when no opener is registered or the opener set no desktop; the next call tries the
  // opener again.
  throw EDIBUtilsError("The desktop's picture routes are not available");
}

}  // namespace pelora
