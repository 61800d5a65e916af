// Time from an Edit command to the new rendition in the main window, against the operation
// alone and the JPEG preview alone, on a 20-megapixel picture (5472 × 3648). Run offscreen:
//   QT_QPA_PLATFORM=offscreen build/bench/bench_edit_window [repeats]
// Prints one line per command: operation, preview, command and what the command adds.
#include <QApplication>
#include <QElapsedTimer>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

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
  const pelora::TBitmap photo = Photo();
  const auto install = [&] {
    window.Image0->SetGraphic(std::make_unique<pelora::TBitmap>(photo));
    window.LayoutImage(window.Image0);
    QApplication::processEvents();
  };
  struct Command {
    QAction* pelora::TMainWin::*item;
    const char* operation;
  };
  const Command commands[] = {{&pelora::TMainWin::EditRotateL90M, "rotate-left"},
                              {&pelora::TMainWin::EditHorzMirrorM, "mirror-h"},
                              {&pelora::TMainWin::EditFisheyeCtM, "fisheye"},
                              {&pelora::TMainWin::FilterSoftenM, "soften"},
                              {&pelora::TMainWin::FilterOutlinedM, "outline"}};
  std::printf("%-12s %12s %12s %12s %12s\n", "command", "operation", "preview", "command", "added");
  for (const Command& c : commands) {
    double op_ms = 0;
    double preview_ms = 0;
    double command_ms = 0;
    for (int r = 0; r < repeats; ++r) {
      pelora::TBitmap picture = photo;
      QElapsedTimer timer;
      timer.start();
      pelora::ApplyEditOperation(
          *pelora::FindEditOperation(c.operation), picture,
          pelora::DefaultEditValues(*pelora::FindEditOperation(c.operation)));
      op_ms += Milliseconds(timer);

      window.Image0->SetGraphic(std::make_unique<pelora::TBitmap>(std::move(picture)));
      timer.start();
      window.SetJPEGOptions(nullptr);
      preview_ms += Milliseconds(timer);

      install();
      timer.start();
      window.MenuEvent(window.*c.item);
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
