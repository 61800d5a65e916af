#pragma once

// The window's test interface: what the tests drive and read apart from the widgets, which
// the window keeps private. Each call is the one the window's own slot makes, so a test runs
// a command, a control's event or a mouse move exactly as the user's action would.

#include <QAction>
#include <QPixmap>
#include <QPoint>
#include <QPointF>
#include <QPrinter>
#include <QString>
#include <array>
#include <string>

#include "app/mainwin.h"

namespace pelora {

class TMainWinTestAccess {
 public:
  explicit TMainWinTestAccess(TMainWin& w) : w_(w) {}

  // The pictures, the temporary JPEG file, the options and the information the views show.
  TPictureSession& Session() { return *w_.session_; }
  // A menu item's command as choosing the item runs it, enabled or not.
  void RunCommand(QAction* item) { w_.RunCommand(item); }
  // A run of the preview with the session's options.
  void SetJPEGOptions() { w_.SetJPEGOptions(); }
  // The resize / colour-reduction / emboss dialog and busy page, a window of its own (none
  // before the first Edit, View or Help command).
  TSizeF* SizeF() { return w_.SizeF.get(); }
  bool IsPictureEmpty(const TImage* view) const { return w_.IsPictureEmpty(view); }

  // The routines the commands share.
  void OpenPicture(const QString& file_name) { w_.OpenPicture(file_name); }
  void OpenChosenFile(const QString& name) { w_.OpenChosenFile(name); }
  void LayoutImage(TImage* view) { w_.LayoutImage(view); }
  void OwnerDrawMenuBarItems() { w_.OwnerDrawMenuBarItems(); }
  void PrintPicture() { w_.PrintPicture(); }
  QPrinter& Printer() { return w_.Printer(); }
  void SaveAs(const std::string& chosen) { w_.SaveAs(chosen); }
  // The check-mark pictures the View toggles wear, the toggles in their order, and what draws
  // the owner-drawn menu-bar items.
  const QPixmap& UncheckedMark() const { return w_.UncheckedMark; }
  const QPixmap& CheckedMark() const { return w_.CheckedMark; }
  const std::array<QAction*, 9>& ViewToggleItems() const { return w_.ViewToggleItems; }
  const KWDrawMenuItem& MenuDrawer() const { return w_.MenuDrawer; }
  // The trim frame's corners and the last step of a drag.
  QPoint& TrimPoint1() { return w_.TrimPoint1; }
  QPoint& TrimPoint2() { return w_.TrimPoint2; }
  QPoint& DragLastPos() { return w_.DragLastPos; }

  // The controls' events.
  void FolderClicked() { w_.FolderClicked(); }
  void FileClicked() { w_.FileClicked(); }
  void AngleBoxLeft() { w_.AngleBoxLeft(); }
  void SplitterMovedEvent(QObject* control) { w_.SplitterMovedEvent(control); }
  void ProgressEvent(QObject* control, TProgressStage stage, int percent) {
    w_.ProgressEvent(control, stage, percent);
  }

  // Mouse moves and drags, positions in the control's pixels.
  void FollowWithGlass(TImage* view, QPointF pos) { w_.FollowWithGlass(view, pos); }
  void TrimMouseMove(QPointF pos) { w_.TrimMouseMove(pos); }
  void GlassMouseMove() { w_.GlassMouseMove(); }
  bool DragOverEvent(QObject* target, QObject* source, QPoint pos) {
    return w_.DragOverEvent(target, source, pos);
  }

 private:
  TMainWin& w_;
};

// The test interface of a window.
inline TMainWinTestAccess Access(TMainWin& w) {
  return TMainWinTestAccess(w);
}

}  // namespace pelora
