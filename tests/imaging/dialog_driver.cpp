// Drives the edit dialog in a real window for the end-to-end script: a plain window that
// paints itself, and over it the resize page ("resize"), the emboss page ("emboss") or the
// busy page during an octree reduction of a large picture to 256 colours with diffusion
// ("busy [megapixels]"). Prints what the dialog returned, then ends.
#include <QApplication>
#include <QPainter>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "imaging/qt/size_dialog.h"
#include "imaging/reduce_colors.h"
#include "toolkit/qt/animate_bitmap.h"
#include "toolkit/qt/job.h"

namespace {

// A window filled with one colour, so that a screenshot shows whether it is painted.
class TPaintedWindow : public QWidget {
 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.fillRect(rect(), QColor(0, 128, 128));
  }
};

pelora::TBitmap Picture(int megapixels) {
  const int width = 5472 * megapixels / 20;
  const int height = 3648;
  pelora::TBitmap bitmap(width, height, pelora::TPixelFormat::pf24bit);
  for (int y = 0; y < height; ++y) {
    uint8_t* p = bitmap.ScanLine(y);
    for (int x = 0; x < width; ++x, p += 3) {
      p[0] = static_cast<uint8_t>(x * 255 / width);
      p[1] = static_cast<uint8_t>(y * 255 / height);
      p[2] = static_cast<uint8_t>((x ^ y) & 255);
    }
  }
  return bitmap;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  const std::string page = argc > 1 ? argv[1] : "resize";
  TPaintedWindow window;
  window.setWindowTitle("Dialog driver");
  window.setGeometry(100, 100, 600, 400);
  window.show();
  pelora::TSizeF dialog;
  pelora::TJob job;
  QTimer::singleShot(300, [&] {
    if (page == "resize") {
      int w = 640, h = 480, colors = 0;
      const bool ok = dialog.ShowResizeDialog(w, h, colors);
      std::printf("resize %s %d %d %d\n", ok ? "ok" : "cancel", w, h, colors);
    } else if (page == "emboss") {
      int direction = 0, depth = 0;
      const bool ok = dialog.ShowEmbossDialog(direction, depth);
      std::printf("emboss %s %d %d\n", ok ? "ok" : "cancel", direction, depth);
    } else {
      const int megapixels = argc > 2 ? std::atoi(argv[2]) : 20;
      const pelora::TBitmap picture = Picture(megapixels);
      const QPoint at = window.mapToGlobal(QPoint(0, 0));
      dialog.ShowBusyAnimation(pelora::TPoint{at.x(), at.y()});
      std::printf("busy started\n");
      std::fflush(stdout);
      auto reduced = std::make_shared<std::optional<pelora::TBitmap>>();
      job.Start(
          [picture, reduced](std::stop_token) {
            *reduced = pelora::ReduceColorsOctree(picture, 256, true);
          },
          [&, reduced](pelora::TJobEnd, std::exception_ptr) {
            dialog.CloseDialog(pelora::kCloseCancel);
            const bool running = dialog.Animation()->Running();
            std::printf("busy done %zu colours, animation thread %s\n",
                        *reduced ? (*reduced)->Palette().size() : 0, running ? "running" : "ended");
            std::fflush(stdout);
            app.exit(running || !*reduced ? 1 : 0);
          });
      return;
    }
    std::fflush(stdout);
    app.exit(0);
  });
  return app.exec();
}
