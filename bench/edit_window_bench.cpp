// On a 20-megapixel picture (5472 × 3648), run offscreen:
//   QT_QPA_PLATFORM=offscreen build/bench/bench_edit_window [repeats]
// First the window's JPEG preview (the rendition decoded and shown as it comes) against the same
// round trip without the window, medians of at least five runs and their ratio. Then the time
// from an Edit command to the new rendition, against the operation alone and the preview alone:
// one line per command with operation, preview, command and what the command adds.
#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "../tests/app/mainwin_test_access.h"
#include "app/mainwin.h"
#include "imaging/edit_table.h"
#include "picture/preview.h"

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

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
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
  {
    show(photo);
    const auto source = std::make_shared<pelora::TBitmap>(photo);
    std::vector<double> window_ms;
    std::vector<double> alone_ms;
    for (int r = 0; r < std::max(repeats, 5); ++r) {
      QElapsedTimer timer;
      timer.start();
      access.SetJPEGOptions();
      settle();
      window_ms.push_back(Milliseconds(timer));
      pelora::TJPEGImage j;
      pelora::TTemporaryJpeg temporary;
      timer.start();
      pelora::TakePreviewSource(j, source, pelora::TPreviewOptions{});
      pelora::RunPreviewRoundTrip(j, temporary);
      alone_ms.push_back(Milliseconds(timer));
    }
    std::printf("preview in the window %6.0f ms, its round trip alone %6.0f ms, ratio %.2f\n\n",
                Median(window_ms), Median(alone_ms), Median(window_ms) / Median(alone_ms));
  }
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
