// The search dialog's handlers: commands, spinner labels, the path box's keys and wheel,
// the table's pointer and buttons, and the caption as status line.

#include <QAction>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMouseEvent>
#include <QWheelEvent>
#include <algorithm>

#include "platform/fs/path_ops.h"
#include "platform/fs/paths.h"
#include "platform/shell/clipboard_text.h"
#include "search/qt/dlg_find.h"
#include "search/search_syntax.h"
#include "search/spinner_labels.h"
#include "toolkit/qt/speed_button.h"
#include "toolkit/qt/widget_helpers.h"

namespace pelora {
namespace {

// Turns a UTF-8 std::string into the QString the widgets take.
QString Q(const std::string& text) {
  return QString::fromStdString(text);
}

// The folder part of a path without its trailing "\" ("C:\a\b.txt" gives "C:\a").
std::string FolderPart(const std::string& path) {
  return StripTrailingBackslashes(ExtractFilePath(path));
}

}  // namespace

// Wires the paint boxes to their painters and routes input into eventFilter and the command
// handlers. findChildren only finds what exists at call time, so the controls and menus must
// already be built; a widget or action added later gets no filter and no handler.
void TDlgFind::BindEvents() {
  Client->OnPaint = [this](QPainter& p) { PaintForm(p); };
  TablePB->OnPaint = [this](QPainter& p) { PaintTableFrame(p); };
  PicturePB->OnPaint = [this](QPainter& p) { PaintPictureFrame(p); };
  TablePB->OnMouseUp = [this](QMouseEvent* e) {
    MouseUpEvent(TablePB, e->button(), e->modifiers(), e->position().toPoint());
  };
  // The filter on every control lets eventFilter see label clicks, Enter events for hints and
  // wheel turns that the controls would otherwise take themselves.
  for (QWidget* widget : Client->findChildren<QWidget*>()) widget->installEventFilter(this);
  Client->installEventFilter(this);
  // The path box's text field gets its own filter, so ShortcutOverride and Enter events on it
  // reach eventFilter as well.
  FindPathCombo->lineEdit()->installEventFilter(this);
  ResultList.Surface()->installEventFilter(this);
  // Each action of the dialog, popup items included, goes through MenuEvent when triggered and
  // shows its hint when hovered.
  for (QAction* item : findChildren<QAction*>()) {
    connect(item, &QAction::triggered, this, [this, item] { MenuEvent(item); });
    connect(item, &QAction::hovered, this, [this, item] { ShowHintOf(item); });
  }
  for (QMenu* menu : findChildren<QMenu*>()) {
    // Entering a menu clears the caption; the hovered item's hint then shows there.
    connect(menu, &QMenu::aboutToShow, this, [this] { SetCaption(QString()); });
  }
  // Before the table menu opens, moving into a subfolder is enabled only when the selected row is
  // an existing folder. The path label shows the row's folder, for example "C:\a" for
  // "C:\a\b.txt", or the current directory when there is no row or that folder is gone.
  connect(TablePopupMenu, &QMenu::aboutToShow, this, [this] {
    const std::optional<std::string> s = RowPath(ResultList.SelectedIndex());
    const std::string path = s.value_or(std::string());
    TblMoveToSubfolderM->setEnabled(!path.empty() && DirectoryExists(path));
    const std::string folder = FolderPart(path);
    UpdatePathLabel(!folder.empty() && DirectoryExists(folder) ? folder : GetCurrentDir());
  });
  connect(ExecSearchSB, &QToolButton::clicked, this, [this] { NotifyEvent(ExecSearchSB); });
  connect(RefFolderSB, &QToolButton::clicked, this, [this] { NotifyEvent(RefFolderSB); });
  // Each check button's click goes through NotifyEvent, which lets CheckButtons do the toggling.
  for (int i = 0; i < CheckButtons.Count(); ++i) {
    TSpeedButton* button = CheckButtons.ButtonAt(i);
    connect(button, &QToolButton::clicked, this, [this, button] { NotifyEvent(button); });
  }
}

// Maps the two speed buttons onto their menu commands, so they obey the same guard against running
// while searching_ is set.
void TDlgFind::NotifyEvent(QObject* sender) {
  if (sender == ExecSearchSB) {
    MenuEvent(EditExecSearchM);
  } else if (sender == RefFolderSB) {
    MenuEvent(EditRefFolderM);
  } else if (sender == TablePB) {
    UpdatePathLabel(RowPath(ResultList.SelectedIndex()));
  } else if (auto* button = qobject_cast<TSpeedButton*>(sender)) {
    CheckButtons.Toggle(button);
  }
}

// Every command is dropped while a search runs. `selected` is the selected row's path, or empty
// when no row is selected.
void TDlgFind::MenuEvent(QAction* sender) {
  if (searching_) return;
  const std::string selected = RowPath(ResultList.SelectedIndex()).value_or(std::string());
  if (sender == QuitM) {
    CloseWith(QDialog::Rejected);
  } else if (sender == SelectFileM) {
    // With no row selected, the select command does nothing. In a non-modal window the path is
    // stored but the window stays open.
    if (selected.empty()) return;
    SelectedPath = selected;
    if (Modal) CloseWith(QDialog::Accepted);
  } else if (sender == EditCopyM) {
    // With no row selected, the current folder is copied instead.
    CopyTextToClipboard(selected.empty() ? CurrentFolder() : selected);
  } else if (sender == EditExecSearchM) {
    StartSearch();
  } else if (sender == EditInitOptionM) {
    InitOptions();
  } else if (sender == EditClearTableM) {
    ClearResults();
  } else if (sender == EditRefFolderM || sender == EditRefSubfolderM) {
    BrowseFolderCommand(sender == EditRefSubfolderM);
  } else if (sender == HelpShowExampleM) {
    QMessageBox box(QMessageBox::NoIcon, Q(kSearchExampleCaption), Q(kSearchExampleText),
                    QMessageBox::Ok);
    box.setObjectName("SearchExampleBox");
    box.exec();
  } else if (sender == OpStepByFolderM || sender == ViewAloneDirM ||
             sender == ViewPreviewPictureM || sender->actionGroup() == order_group_) {
    // The item's check mark has been set by the menu; the table follows it.
    RebuildTable();
  } else {
    // Anything else goes to the table commands; an action they do not know is ignored there.
    TableCommand(sender);
  }
}

// `s` is the selected row's path and `folder` is the folder holding it; both are empty when there
// is no row.
void TDlgFind::TableCommand(QAction* sender) {
  const std::string s = RowPath(ResultList.SelectedIndex()).value_or(std::string());
  const std::string folder = FolderPart(s);
  if (sender == TblMoveToParentM) {
    // For the row "C:\a\b.txt", `folder` is "C:\a" and the parent listed is "C:". Without a row,
    // the current folder's parent is listed.
    const std::string f = folder.empty() ? CurrentFolder() : folder;
    ListFolder(FolderPart(f), kKindBits);
  } else if (sender == TblMoveToSubfolderM) {
    // This lists the row itself; the popup enables the item only when the row is an existing
    // folder.
    ListFolder(s, kKindBits);
  } else if (sender == TblShowContentsOfDirM || sender == EditMoveCurrentDirM) {
    ListFolder(folder.empty() ? CurrentFolder() : folder, kKindBits);
  } else if (sender == TblShowSubfolderOfDirM) {
    // Lists the same folder as the command above, but only its folders and drives.
    ListFolder(folder.empty() ? CurrentFolder() : folder, kKindFolder | kKindDrive);
  }
}

void TDlgFind::ShowHintOf(QObject* sender) {
  QString hint;
  if (auto* item = qobject_cast<QAction*>(sender)) {
    hint = item->statusTip();
  } else if (auto* widget = qobject_cast<QWidget*>(sender)) {
    // The path box's text field is part of the box and shows the box's hint.
    if (widget == FindPathCombo->lineEdit()) widget = FindPathCombo;
    hint = widget->statusTip();
  }
  // The long part of a hint follows a "|" when it has two parts.
  const qsizetype bar = hint.indexOf('|');
  // A hint such as "Find|Starts the search" shows only "Starts the search"; a hint without a bar
  // shows whole.
  SetCaption(bar >= 0 ? hint.mid(bar + 1) : hint);
}

void TDlgFind::SetCaption(const QString& text) {
  // An empty title would show the application's name in its place.
  setWindowTitle(text.isEmpty() ? QStringLiteral(" ") : text);
}

void TDlgFind::MouseUpEvent(QObject* sender, Qt::MouseButton button, Qt::KeyboardModifiers shift,
                            QPoint pos) {
  // A plain left click steps forward (+1). A Shift-left click or any other button steps back (-1).
  const int step = button == Qt::LeftButton && !(shift & Qt::ShiftModifier) ? 1 : -1;
  auto* label = qobject_cast<QLabel*>(sender);
  if (sender == FileSize1L || sender == FileSize2L) {
    if (button == Qt::LeftButton) {
      // Size labels step on a left click and go back to the first size step on a right click; a
      // middle click leaves them as they are.
      label->setText(Q(StepSizeLabel(label->text().toStdString(), step)));
    } else if (button == Qt::RightButton) {
      label->setText(Q(kSizeSteps[0]));
    }
  } else if (sender == FileDate1L || sender == FileDate2L) {
    // The click's x position goes to StepDateLabel along with the step. When it returns nothing,
    // the label stays unchanged.
    const auto text = StepDateLabel(label->text().toStdString(), pos.x(), step);
    if (text) label->setText(Q(*text));
  } else if (sender == DateTypeL) {
    const int index = StepDateType(label->text().toStdString(), step);
    label->setText(Q(kDateTypeTexts[index]));
    // Tag holds index + 1, which gives the 1 to 3 codes that DateTag reads.
    label->setProperty("Tag", index + 1);
  } else if (sender == TablePB && button == Qt::RightButton) {
    PopupTableMenu();
  }
}

void TDlgFind::PopupTableMenu() {
  TablePopupMenu->popup(QCursor::pos());
}

bool TDlgFind::IsShortcutKey(const QKeyEvent* event) const {
  // Matches the pressed key combination against each enabled action's primary shortcut.
  const QKeySequence pressed(event->keyCombination());
  for (const QAction* item : findChildren<QAction*>()) {
    if (item->isEnabled() && !item->shortcut().isEmpty() && item->shortcut() == pressed) {
      return true;
    }
  }
  return false;
}

bool TDlgFind::eventFilter(QObject* watched, QEvent* event) {
  // During a search the whole application's events pass through here, and FilterSearchInput
  // consumes the window's input before any other case.
  if (searching_ && FilterSearchInput(watched, event)) return true;
  const bool in_combo = watched == FindPathCombo || watched == FindPathCombo->lineEdit();
  switch (event->type()) {
    case QEvent::ShortcutOverride:
      // The dialog's menu shortcuts come before the path box's own editing keys (Ctrl+C,
      // Ctrl+A, Ctrl+Z ...), as the menus of the platform did.
      if (in_combo && IsShortcutKey(static_cast<QKeyEvent*>(event))) {
        // Ignoring the override keeps the text field from claiming the key, so the key goes on to
        // the matching menu action. Returning true keeps the field from seeing the event at all.
        event->ignore();
        return true;
      }
      break;
    case QEvent::KeyPress:
      // Keys reach the path box itself first; its line edit only sees what the box passes on.
      if (watched == FindPathCombo) return ComboKey(static_cast<QKeyEvent*>(event));
      break;
    case QEvent::Wheel:
      // Turns over the path box, the client area or the list all go to Wheel, which picks what to
      // step from the pointer's position.
      if (in_combo || watched == Client || watched == ResultList.Surface()) {
        const auto* wheel = static_cast<QWheelEvent*>(event);
        Wheel(wheel->angleDelta().y(), wheel->globalPosition().toPoint());
        event->accept();
        return true;
      }
      break;
    case QEvent::MouseButtonRelease:
      if (qobject_cast<QLabel*>(watched) != nullptr) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        // Releases on any label arrive here; MouseUpEvent acts only on the size, date and
        // date-type labels.
        MouseUpEvent(watched, mouse->button(), mouse->modifiers(), mouse->position().toPoint());
      }
      break;
    case QEvent::MouseButtonDblClick:
      // A double click on a row chooses it, as the select command does.
      if (watched == ResultList.Surface() &&
          DoubleClickChoosesRow(*static_cast<QMouseEvent*>(event))) {
        return true;
      }
      break;
    case QEvent::MouseMove:
      if (watched == Client) {
        ShowHintOf(this);
        // Moving over the bare client area gives the path box the focus, so that the arrow and
        // page keys drive the table through ComboKey.
        if (FindPathCombo->isEnabled()) FindPathCombo->setFocus();
        UpdatePathLabel(RowPath(ResultList.SelectedIndex()));
      }
      break;
    case QEvent::Enter:
      if (watched != Client && watched != ResultList.Surface()) ShowHintOf(watched);
      break;
    default:
      break;
  }
  return QDialog::eventFilter(watched, event);
}

void TDlgFind::keyPressEvent(QKeyEvent* event) {
  // No key closes the window: Esc only stops a running search.
  if (event->key() == Qt::Key_Escape) {
    if (searching_) RequestStop();
    // Accepting Esc here keeps QDialog from treating it as reject and closing the window.
    event->accept();
    return;
  }
  QDialog::keyPressEvent(event);
}

void TDlgFind::mouseMoveEvent(QMouseEvent* event) {
  ShowHintOf(this);
  QDialog::mouseMoveEvent(event);
}

bool TDlgFind::ComboKey(const QKeyEvent* event) {
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    if (!FindPathCombo->currentText().isEmpty()) MenuEvent(EditExecSearchM);
    return true;
  }
  // Both values are at least 1 so that a step is never zero. Home and End step by the item count,
  // and MoveSelection clamps this. For example, with 200 rows and row 50 selected, Home gives 50 -
  // 200, which clamps to 0.
  const int page = std::max(1, ResultList.VisibleRows());
  const int all = std::max(1, ResultList.ItemCount());
  switch (event->key()) {
    case Qt::Key_Up:
      MoveSelection(-1);
      break;
    case Qt::Key_Down:
      MoveSelection(1);
      break;
    case Qt::Key_PageUp:
      MoveSelection(-page);
      break;
    case Qt::Key_PageDown:
      MoveSelection(page);
      break;
    case Qt::Key_Home:
      MoveSelection(-all);
      break;
    case Qt::Key_End:
      MoveSelection(all);
      break;
    default:
      break;
  }
  // The key then goes on to the path box as well.
  return false;
}

void TDlgFind::MoveSelection(int step) {
  if (!ResultList.IsShowing()) return;
  const int d = ResultList.SelectedIndex();
  const int top = ResultList.TopIndex();
  // The target stays within the rows 0 to ItemCount - 1.
  const int target = std::clamp(d + step, 0, ResultList.ItemCount() - 1);
  if (target != d) {
    ResultList.SetSelectedIndex(target);
    // The list scrolls just far enough to show the new row.
    if (target < ResultList.TopIndex()) {
      ResultList.SetTopIndex(target);
    } else if (ResultList.LastVisibleIndex() < target) {
      // The list scrolls only as far as needed. For example, with top 10, last visible row 29 and
      // target 32, the new top is 13.
      ResultList.SetTopIndex(ResultList.TopIndex() + target - ResultList.LastVisibleIndex());
    }
  }
  const bool moved = ResultList.SelectedIndex() != d;
  if (moved || ResultList.TopIndex() != top) ResultList.RepaintList();
  TRect rect;
  if (moved && ResultList.ItemRect(ResultList.SelectedIndex(), rect)) {
    // The hit test one pixel inside the row's rectangle turns that rectangle back into the row
    // index that the path label and preview use.
    const int row = ResultList.HitTest(rect.Left + 1, rect.Top + 1);
    UpdatePathLabel(RowPath(row));
    ShowPreview(row, false);
  }
}

void TDlgFind::Wheel(int delta, QPoint global) {
  // The accumulator keeps partial turns between calls; nothing happens until at least one whole
  // notch has built up.
  const int n = WheelNotchesFromDelta(delta, wheel_accumulator_);
  if (n == 0) return;
  if (ResultList.IsShowing() && TablePB->rect().contains(TablePB->mapFromGlobal(global))) {
    // A positive notch count lowers the top index, so the list scrolls toward its first row.
    ResultList.SetTopIndex(ResultList.TopIndex() - n);
    ResultList.RepaintList();
    const TPoint p = ResultList.PointerPos();
    UpdatePathLabel(RowPath(ResultList.HitTest(p.x, p.y)));
  }
  for (QLabel* label : {FileSize1L, FileSize2L, FileDate1L, FileDate2L, DateTypeL}) {
    const QPoint local = label->mapFromGlobal(global);
    if (!label->rect().contains(local)) continue;
    for (int i = 0; i < std::abs(n); ++i) {
      // Each notch over a label is replayed as a click at the pointer, with Shift held for
      // positive counts. Through MouseUpEvent's Shift rule, the two turning directions therefore
      // step the label opposite ways.
      ClickControl(label, n > 0 ? unsigned{ssShift} : 0u, local.x(), local.y());
    }
  }
}

bool TDlgFind::DoubleClickChoosesRow(const QMouseEvent& mouse) {
  if (mouse.button() != Qt::LeftButton || !ResultList.IsShowing()) return false;
  const QPoint p = mouse.position().toPoint();
  // The position strip scrolls; it holds no row to choose.
  if (ResultList.IsStripShown() && p.x() >= ResultList.StripRect().Left) return false;
  const int row = ResultList.HitTest(p.x(), p.y());
  // Only a double click on the row that is already selected chooses it; a double click elsewhere
  // goes on to the list.
  if (row < 0 || row != ResultList.SelectedIndex()) return false;
  MenuEvent(SelectFileM);
  return true;
}

void TDlgFind::ListMovedTo(int x, int y) {
  const int row = ResultList.HitTest(x, y);
  if (row >= 0) {
    UpdatePathLabel(RowPath(row));
  } else {
    // Off the rows, the label shows the text kept in its status tip.
    UpdatePathLabel(PathL->statusTip().toStdString());
  }
}

void TDlgFind::ListButton(Qt::MouseButton button, bool pressed, int x, int y) {
  // Pressing any button but the left one opens the table menu.
  if (pressed && button != Qt::LeftButton) {
    PopupTableMenu();
    return;
  }
  if (button != Qt::LeftButton) return;
  // A left press previews the row under the pointer as pressed; the release previews the selected
  // row.
  ShowPreview(pressed ? ResultList.HitTest(x, y) : ResultList.SelectedIndex(), pressed);
}

}  // namespace pelora
