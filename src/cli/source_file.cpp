#include <string>

#include "cli/commands.h"
#include "picture/picture_desktop.h"
#include "picture/picture_load.h"

namespace pelora::cli {

void PrepareToLoad(const std::string& path) {
  if (PictureRoute(path) == TPictureRoute::kMetafile) PictureDesktop().PrepareForMetafiles();
}

std::shared_ptr<const TBitmap> TakeSourceFile(const std::string& path, TJPEGImage& j,
                                              const TPreviewOptions& options) {
  PrepareToLoad(path);
  // The command has no view to keep the source in: J holds its only share.
  TakePreviewSource(j, LoadPicture(path), options);
  j.DIBNeeded();
  return j.DecodedBitmap();
}

}  // namespace pelora::cli
