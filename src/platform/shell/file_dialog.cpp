/*
 * Shows Qt's non-native open or save dialog from an OPENFILENAME-style record and writes the
 * user's choice back into that same record. RunDialog turns the record's flags, filters, folder
 * and proposed name into dialog settings, then runs the dialog again until the user cancels or
 * picks a name that passes the read-only check. The filter list comes from QtFilterText split on
 * ";;", so its positions match record.filters one for one; ChosenFilter relies on that to map the
 * dialog's selection back to an index. TakeDialogResult then converts the POSIX choice to a
 * Windows path, checks it against maxFile, and sets filterIndex and OFN_EXTENSIONDIFFERENT.
 */
#include "platform/shell/file_dialog.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QStringList>
#include <algorithm>
#include <string_view>

#include "platform/fs/path_ops.h"
#include "platform/fs/paths.h"
#include "platform/fs/wildcard.h"
#include "platform/stream/file_target.h"

namespace pelora {
namespace {

// Counts code points rather than bytes by skipping UTF-8 continuation bytes (10xxxxxx): "é" is
// 0xC3 0xA9, and only 0xC3 is counted, giving 1.
size_t CharacterCount(std::string_view text) {
  return static_cast<size_t>(std::count_if(text.begin(), text.end(), [](char c) {
    return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  }));
}

// Turns ";"-separated patterns into Qt's space-separated form, trimming each one and dropping
// empty ones: " *.jpg;;*.*" gives "*.jpg *".
QString QtPatterns(const std::string& patterns) {
  QStringList out;
  for (const QString& p : QString::fromStdString(patterns).split(';', Qt::SkipEmptyParts)) {
    out << (p.trimmed() == "*.*" ? QStringLiteral("*") : p.trimmed());
  }
  return out.join(' ');
}

// The index of the filter the dialog ends on (from 0), or -1; the dialog may report the display
// text alone, since it shows no more.
int ChosenFilter(const TOpenFileName& record, const QStringList& filters,
                 const QFileDialog& dialog) {
  const QString chosen = dialog.selectedNameFilter();
  for (qsizetype i = 0; i < filters.size(); ++i) {
    // Matches either the full Qt filter text or the record's bare display text, because
    // HideNameFilterDetails may make the dialog report only the latter.
    if (filters[i] == chosen ||
        (static_cast<size_t>(i) < record.filters.size() &&
         QString::fromStdString(record.filters[static_cast<size_t>(i)].first) == chosen)) {
      return static_cast<int>(i);
    }
  }
  return -1;
}

// The message the system's save dialog gives for a read-only file before it asks again.
constexpr char kReadOnlyText[] = "このファイルは読み取り専用です。\n別の名前を指定してください。";

bool RunDialog(TOpenFileName& record, bool save) {
  QFileDialog dialog(record.owner, QString::fromStdString(record.title));
  dialog.setOption(QFileDialog::DontUseNativeDialog, true);
  // The filters show their display texts alone, as the system's dialog does.
  dialog.setOption(QFileDialog::HideNameFilterDetails, true);
  dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  if (save) {
    dialog.setFileMode(QFileDialog::AnyFile);
    // Without OFN_OVERWRITEPROMPT, choosing an existing file is accepted with no confirmation.
    if (!(record.flags & OFN_OVERWRITEPROMPT)) {
      dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
    }
  } else {
    // Only OFN_FILEMUSTEXIST restricts opening to existing files; otherwise any typed name is
    // returned.
    dialog.setFileMode((record.flags & OFN_FILEMUSTEXIST) ? QFileDialog::ExistingFile
                                                          : QFileDialog::AnyFile);
  }
  if (!record.defaultExt.empty())
    dialog.setDefaultSuffix(QString::fromStdString(record.defaultExt));
  const QStringList filters =
      QString::fromStdString(QtFilterText(record.filters)).split(";;", Qt::SkipEmptyParts);
  dialog.setNameFilters(filters);
  // filterIndex counts from 1; a value outside 1..size leaves Qt's default selection, which is the
  // first filter.
  if (record.filterIndex >= 1 && record.filterIndex <= filters.size()) {
    dialog.selectNameFilter(filters[record.filterIndex - 1]);
  }
  if (!record.initialDir.empty()) {
    const std::string dir = ToPosixPath(record.initialDir);
    // A folder that ToPosixPath cannot convert yields an empty string, and the dialog's default
    // folder is kept.
    if (!dir.empty()) dialog.setDirectory(QString::fromStdString(dir));
  }
  if (!record.file.empty()) {
    // A bare name is proposed in the dialog's folder; a path names its own.
    const bool bare = record.file.find_first_of("\\/:") == std::string::npos;
    dialog.selectFile(QString::fromStdString(bare ? record.file : ToPosixPath(record.file)));
  }
  for (;;) {
    // On cancel the record is left exactly as it came in.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
    const std::string chosen = dialog.selectedFiles().first().toStdString();
    if ((record.flags & OFN_NOREADONLYRETURN) && IsReadOnlyFile(chosen)) {
      QMessageBox box(QMessageBox::NoIcon, QApplication::applicationName(),
                      QString::fromStdString(ToWindowsPath(chosen)) + "\n" + kReadOnlyText,
                      QMessageBox::Ok, record.owner);
      box.exec();
      // After the message the same dialog is shown again, keeping its folder and filter.
      continue;
    }
    // TakeDialogResult can still refuse the name, for example when it is too long, and the call
    // then returns false.
    return TakeDialogResult(record, chosen, ChosenFilter(record, filters, dialog));
  }
}

}  // namespace

TOpenFileName InitOpenFileName(QWidget* owner, std::string file, size_t max_file,
                               std::vector<TFileFilter> filters, std::string initial_dir,
                               std::string default_ext, std::string title, uint32_t flags) {
  TOpenFileName record;
  record.owner = owner;
  record.filters = std::move(filters);
  record.filterIndex = 1;
  record.file = std::move(file);
  record.maxFile = max_file;
  record.initialDir = std::move(initial_dir);
  record.title = std::move(title);
  record.flags = flags;
  record.defaultExt = std::move(default_ext);
  return record;
}

std::string QtFilterText(const std::vector<TFileFilter>& filters) {
  QStringList parts;
  for (const auto& [display, patterns] : filters) {
    parts << QString::fromStdString(display) + " (" + QtPatterns(patterns) + ")";
  }
  return parts.join(";;").toStdString();
}

bool TakeDialogResult(TOpenFileName& record, const std::string& posix_name, int filter_index) {
  const std::string name = ToWindowsPath(posix_name);
  // The +1 counts the terminator the old buffer held, so maxFile 260 accepts at most 259 code
  // points.
  if (name.empty() || CharacterCount(name) + 1 > record.maxFile) return false;
  record.file = name;
  // A filter index of -1 (no match) keeps the previous filterIndex.
  if (filter_index >= 0) record.filterIndex = filter_index + 1;
  // Cleared first so that a flag left over from an earlier call on the same record does not
  // survive.
  record.flags &= ~OFN_EXTENSIONDIFFERENT;
  const std::string ext = ExtractFileExt(name);
  if (!record.defaultExt.empty() &&
      !SameNameIgnoringCase(ext.empty() ? ext : ext.substr(1), record.defaultExt)) {
    record.flags |= OFN_EXTENSIONDIFFERENT;
  }
  return true;
}

bool GetOpenFileName(TOpenFileName& record) {
  return RunDialog(record, false);
}

bool GetSaveFileName(TOpenFileName& record) {
  return RunDialog(record, true);
}

}  // namespace pelora
