// Time from an Edit command to the new rendition in the main window, against the operation
// alone and the JPEG preview alone, on a 20-megapixel picture (5472 × 3648). Run offscreen:
//   QT_QPA_PLATFORM=offscreen build/bench/bench_edit_window [repeats]
// Prints one line per command: operation, preview, command and what the command adds.
#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>

#include "../tests/app/mainwin_test_access.h"
#include "app/mainwin.h"
#include "imaging/edit_table.h"

namespace {

pelora::TBitmap Photo() {
  constexpr int kWidth = 5472;
  constexpr int kHeight = 3648;
  pelora::TBitmap bitmap(kWidth, kHeight, pelora::TPixelFormat::pf24bit);
  for (int y = 0; y < kHeight; ++y) {
    uint8_t* p = bitmap.ScanLine(y);
    for (int x = 0; x < kWidth; ++x, p += 3) {
      p[0] = static_cast<uint8_t>(x * 255 / kWidth);
      p[1] = static_cast<uint8_t>(y * 255 / kHeight);
      p[2] = static_cast<uint8_t>((x ^ y) * 7);
    }
  }
  return bitmap;
}

double Milliseconds(const QElapsedTimer& timer) {
  return static_cast<double>(timer.nsecsElapsed()) / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  const int repeats = argc > 1 ? std::max(1, std::atoi(argv[1])) : 1;
  pelora::TMainWin window;
  window.show();
  pelora::TMainWinTestAccess access(window);
  auto* upper = window.findChild<pelora::TImage*>("Image0");
  const pelora::TBitmap photo = Photo();
  // The window's work runs as jobs; a figure is taken when the last of them has ended.
  const auto settle = [&] {
    while (window.Busy() || window.PreviewRunning()) {
      QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    }
  };
  const auto show = [&](pelora::TBitmap picture) {
    access.Session().SetSource(std::make_unique<pelora::TBitmap>(std::move(picture)));
    access.LayoutImage(upper);
    settle();
  };
  struct Command {
    const char* item;
    const char* operation;
  };
  const Command commands[] = {{"EditRotateL90M", "rotate-left"},
                              {"EditHorzMirrorM", "mirror-h"},
                              {"EditFisheyeCtM", "fisheye"},
                              {"FilterSoftenM", "soften"},
                              {"FilterOutlinedM", "outline"}};
  std::printf("%-12s %12s %12s %12s %12s\n", "command", "operation", "preview", "command", "added");
  for (const Command& c : commands) {
    auto* item = window.findChild<QAction*>(c.item);
    if (item == nullptr) {
      std::fprintf(stderr, "the window has no menu item %s\n", c.item);
      return 1;
    }
    const pelora::TEditOperation& operation = *pelora::FindEditOperation(c.operation);
    double op_ms = 0;
    double preview_ms = 0;
    double command_ms = 0;
    for (int r = 0; r < repeats; ++r) {
      pelora::TBitmap picture = photo;
      QElapsedTimer timer;
      timer.start();
      pelora::ApplyEditOperation(operation, picture, pelora::DefaultEditValues(operation));
      op_ms += Milliseconds(timer);

      show(std::move(picture));
      timer.start();
      access.SetJPEGOptions();
      settle();
      preview_ms += Milliseconds(timer);

      show(photo);
      timer.start();
      access.RunCommand(item);
      settle();
      command_ms += Milliseconds(timer);
    }
    op_ms /= repeats;
    preview_ms /= repeats;
    command_ms /= repeats;
    std::printf("%-12s %9.0f ms %9.0f ms %9.0f ms %9.0f ms\n", c.operation, op_ms, preview_ms,
                command_ms, command_ms - op_ms - preview_ms);
  }
  return 0;
}
