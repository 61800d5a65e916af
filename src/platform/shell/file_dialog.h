#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class QWidget;

namespace pelora {

// Flags of the open / save dialogs.
inline constexpr uint32_t OFN_READONLY = 0x1;
inline constexpr uint32_t OFN_OVERWRITEPROMPT = 0x2;
inline constexpr uint32_t OFN_HIDEREADONLY = 0x4;
inline constexpr uint32_t OFN_NOCHANGEDIR = 0x8;
inline constexpr uint32_t OFN_EXTENSIONDIFFERENT = 0x400;
inline constexpr uint32_t OFN_PATHMUSTEXIST = 0x800;
inline constexpr uint32_t OFN_FILEMUSTEXIST = 0x1000;
inline constexpr uint32_t OFN_NOREADONLYRETURN = 0x8000;

// One filter: display text and patterns separated by ";" ("*.jpg;*.jpeg").
using TFileFilter = std::pair<std::string, std::string>;

// The record our open and save dialogs take, in the manner of OPENFILENAME. Paths are Windows
// paths (UTF-8). After a dialog: `file` holds the chosen full name, `filterIndex` the chosen
// filter (from 1), and `flags` has OFN_EXTENSIONDIFFERENT when the chosen name's extension
// differs from `defaultExt`.
struct TOpenFileName {
  QWidget* owner = nullptr;
  std::vector<TFileFilter> filters;
  int filterIndex = 1;
  std::string file;        // initial name in, chosen full name out
  size_t maxFile = 260;    // longest name accepted, as the buffer size was
  std::string initialDir;  // empty: the dialog's default folder
  std::string title;
  uint32_t flags = 0;
  std::string defaultExt;  // without dot; added to a chosen name that has no extension
};

// A record with every field set from the arguments, the filter index at 1.
TOpenFileName InitOpenFileName(QWidget* owner, std::string file, size_t max_file,
                               std::vector<TFileFilter> filters, std::string initial_dir,
                               std::string default_ext, std::string title, uint32_t flags);

// The filter text of a Qt file dialog ("JPEG (*.jpg *.jpeg);;All (*)"): "*.*" becomes "*".
std::string QtFilterText(const std::vector<TFileFilter>& filters);

// Runs the file-open or file-save dialog on the record; false when the user cancels or the
// chosen name is longer than maxFile or cannot be written as a Windows path. With
// OFN_NOREADONLYRETURN a read-only file is refused with the system's message and the dialog is
// shown again. A `file` without folder is proposed in the dialog's folder.
bool GetOpenFileName(TOpenFileName& record);
bool GetSaveFileName(TOpenFileName& record);

// What the dialog returned turned into the record's outputs (split out for testing): the
// POSIX name the user chose and the index of the filter chosen (from 0).
bool TakeDialogResult(TOpenFileName& record, const std::string& posix_name, int filter_index);

}  // namespace pelora
