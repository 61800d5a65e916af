// The Edit, View and Help commands: each editing command turns the source picture into a bitmap,
// runs its operation and installs the result, after which the rendition is recomputed.

#include <QCursor>

#include "app/mainwin.h"

namespace pelora {

bool TMainWin::EditCommand(QObject* sender) {
  if (ClipboardCommand(sender)) return true;
  if (sender == EditRotateVM) {
    if (!IsPictureEmpty(Image0)) OpenAngleBox();
  } else if (sender == EditFisheyeEM) {
    if (ToBitmapPicture(Image0, TPixelFormat::pf24bit, MetafileBkColor) != nullptr) {
      TrimPB->hide();
      Image0->setCursor(Qt::PointingHandCursor);
    }
  } else if (sender == EditTrimM) {
    if (ToBitmapPicture(Image0, TPixelFormat::pf24bit, MetafileBkColor) != nullptr) {
      TrimPoint1 = TrimPoint2 = QPoint(-1, -1);
      TrimPB->setGeometry(Image0->geometry());
      TrimPB->setCursor(Qt::CrossCursor);
      TrimPB->show();
      TrimPB->raise();
    }
  }
  return true;
}

}  // namespace pelora
