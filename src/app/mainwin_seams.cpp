// Picture loading, the JPEG preview, saving, the mouse tools and the edit commands plug into
// the main window here. Until they are in, opening a file only names it in the caption and
// the other commands do nothing.

#include "app/mainwin.h"

namespace pelora {

void TMainWin::OpenPicture(const QString& file_name) {
  setWindowTitle(file_name);
}

void TMainWin::LayoutImage(TImage*) {}

bool TMainWin::IsPictureEmpty(const TImage* view) const {
  return view->Graphic() == nullptr || view->Graphic()->Empty();
}

TBitmap* TMainWin::ToBitmapPicture(TImage* view, TPixelFormat, std::optional<uint32_t>) {
  return dynamic_cast<TBitmap*>(view->Graphic());
}

std::unique_ptr<TBitmap> TMainWin::MetafileToBitmap(const TMetafile*, TPixelFormat,
                                                    std::optional<uint32_t>, std::optional<QSize>) {
  return nullptr;
}

bool TMainWin::AssignMetafileToJpeg(TJPEGImage&, const TMetafile&, std::optional<uint32_t>) {
  return false;
}

void TMainWin::SyncScrollHook(Qt::Orientation) {}

void TMainWin::SetJPEGOptions(QObject*) {}

void TMainWin::StartDragEvent(QObject*) {}

bool TMainWin::DragOverEvent(QObject*, QObject*, QPoint) {
  return false;
}

void TMainWin::MouseDownEvent(QObject*, Qt::MouseButton, Qt::KeyboardModifiers, QPoint) {}

void TMainWin::MouseMoveEvent(QObject*, Qt::KeyboardModifiers, QPoint) {}

void TMainWin::MouseUpEvent(QObject*, Qt::MouseButton, Qt::KeyboardModifiers, QPoint) {}

void TMainWin::PaintEvent(QObject*, QPainter&) {}

void TMainWin::FileCommand(QObject*) {}

bool TMainWin::EditCommand(QObject*) {
  return true;
}

void TMainWin::FileSearchCommand() {}

void TMainWin::TrimAndPickKeys(QChar&) {}

void TMainWin::AngleAndGlassKeys(QObject*, QChar&) {}

}  // namespace pelora
