#include <QGuiApplication>

#include "cli/commands.h"
#include "picture/qt/picture_route.h"
#include "picture/qt/preview.h"

namespace pelora::cli {

void PrepareToLoad(const std::string& path) {
  if (PictureRoute(path) != TPictureRoute::kMetafile) return;
  if (QGuiApplication::instance() != nullptr) return;
  // Metafile text needs the fonts of a GUI application; the command never shows a window.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  static int argc = 1;
  static char name[] = "pelora-cli";
  static char* argv[] = {name, nullptr};
  // Lives until the process ends; the command's pictures may use it to the last line.
  static QGuiApplication* application = new QGuiApplication(argc, argv);
  (void)application;
}

std::shared_ptr<const TBitmap> TakeSourceFile(const std::string& path, TJPEGImage& j,
                                              const TPreviewOptions& options) {
  PrepareToLoad(path);
  std::unique_ptr<TGraphic> source = LoadPicture(path);
  // The command has no view to keep the source in, so the pixels move instead of copying.
  TakePreviewSource(j, *source, options, TSourceHandover::kMove);
  j.DIBNeeded();
  return j.DecodedBitmap();
}

}  // namespace pelora::cli
