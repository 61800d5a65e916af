// The mouse tools and the edit commands plug into the main window here. Until they are in,
// those commands do nothing.

#include "app/mainwin.h"

namespace pelora {

void TMainWin::StartDragEvent(QObject*) {}

bool TMainWin::DragOverEvent(QObject*, QObject*, QPoint) {
  return false;
}

void TMainWin::MouseDownEvent(QObject*, Qt::MouseButton, Qt::KeyboardModifiers, QPoint) {}

void TMainWin::MouseMoveEvent(QObject* sender, Qt::KeyboardModifiers, QPoint pos) {
  if (sender == FileListBox1) ShowFileListHover(pos);
}

void TMainWin::MouseUpEvent(QObject*, Qt::MouseButton, Qt::KeyboardModifiers, QPoint) {}

void TMainWin::PaintEvent(QObject*, QPainter&) {}

bool TMainWin::EditCommand(QObject* sender) {
  ClipboardCommand(sender);
  return true;
}

void TMainWin::FileSearchCommand() {}

void TMainWin::TrimAndPickKeys(QChar&) {}

void TMainWin::AngleAndGlassKeys(QObject*, QChar&) {}

}  // namespace pelora
