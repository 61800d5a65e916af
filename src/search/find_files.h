#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/fs/file_info.h"
#include "platform/fs/find_file.h"

namespace pelora {

// Kind and attribute mask bits of an enumeration.
inline constexpr uint32_t kKindFile = 0x80;
inline constexpr uint32_t kKindFolder = 0x10;
inline constexpr uint32_t kKindDrive = 0x08;
inline constexpr uint32_t kKindBits = kKindFile | kKindFolder | kKindDrive;
inline constexpr uint32_t kAttributeBits = 0x27;  // read-only, hidden, system, archive

// The find record of one entry, as WIN32_FIND_DATA holds it; cFileName is the full path.
struct TWin32FindData {
  uint32_t dwFileAttributes = 0;
  TFileTime ftCreationTime = 0;
  TFileTime ftLastAccessTime = 0;
  TFileTime ftLastWriteTime = 0;
  uint32_t nFileSizeHigh = 0;
  uint32_t nFileSizeLow = 0;
  uint32_t dwReserved0 = 0;
  uint32_t dwReserved1 = 0;
  std::string cFileName;
  std::string cAlternateFileName;
};

// One folder-level pattern of a search: an existing folder and the last component to look
// for in it ("C:\Data\fonts\" and "*.txt"). The walk gives the folder as it went there,
// never as text to be read back, so that names holding ":", "*" or "?" stay whole.
struct FolderPattern {
  std::string folder;  // the Windows path, ending in "\"; empty when `name` is a drive ("C:")
  std::string posix;   // the same folder on disk; empty: found from `folder`'s text
  int fd = -1;         // the folder, held open by the walk during the handler call; or -1
  std::string name;    // the last component, wildcards allowed
  bool exact = false;  // `name` is one entry's own name, not a pattern

  // The pattern as one text ("C:\Data\fonts\*.txt"), for showing.
  std::string Text() const { return folder + name; }
};

// Receives each folder-level pattern of a search. `mask` is the search's normalized mask
// when the pattern has at least one matching entry, or 0 when it has none; a call with 0 is
// the walk's progress point, where a caller can look for a stop request. The handler
// enumerates the pattern itself (FindFiles::OpenIn). Returning false stops the whole search
// at once: no further call, no further folder opened.
using SearchHandler = std::function<bool(const FolderPattern& pattern, uint32_t mask)>;

// The program's one enumerator of files, folders and drives. Typical use:
//   FindFiles ff("C:\\Data\\*.jpg", 0x80);
//   while (ff.Error() == 0) { use ff.FullPath(), ff.GetSize() ...; ff.Next(); }
//   ff.Close();
// Error(): 0 while positioned on an entry; -1 before the first Open and for a Next with
// nothing open (after the drive entry or after the end was reported); otherwise the Windows
// error of the call that failed (2 nothing matches, 3 folder missing, 18 no more entries).
class FindFiles {
 public:
  FindFiles() = default;
  FindFiles(std::string_view pattern, uint32_t mask) { Open(pattern, mask); }

  // 63 becomes 0x98 (all kinds, no attribute restriction); a mask without a kind bit gets
  // all three.
  static uint32_t NormalizeMask(uint32_t mask);
  // Whether attributes (with their kind bit) match a normalized mask: the kind must be in the
  // mask and, when the mask has attribute bits, at least one of them must be set.
  static bool MatchesMask(uint32_t attributes, uint32_t mask);

  // Starts over on `pattern` (normalized as a search path); true on a first matching entry.
  // "C:" or "C:\" with the drive bit in the mask gives one drive entry whose size is the
  // drive's capacity.
  bool Open(std::string_view pattern, uint32_t mask);
  // Starts over on the entry at `full_path`, a path an enumeration handed out, taken as it
  // is: no search-path reading, so a name beginning with "." or holding "*" or "?" finds
  // that very entry (the exact spelling first). Used to read a listed entry again.
  bool OpenEntry(std::string_view full_path, uint32_t mask);
  // Starts over on a folder-level pattern a search reported; full paths are the pattern's
  // folder followed by each entry's name.
  bool OpenIn(const FolderPattern& pattern, uint32_t mask);
  // Moves to the next matching entry; true when one was reached.
  bool Next();
  // Releases the enumeration; Error() keeps its value.
  void Close() { find_.Close(); }

  // Size of the entry: 0 when not positioned; for a folder the sum of the files directly
  // in it (sub-folders are not entered); for a drive its capacity.
  uint64_t GetSize() const;
  const std::string& FullPath() const { return data_.cFileName; }
  std::string Name() const;

  // The wildcard walk: reads `pattern` as a search path, reduces it to folder-level patterns
  // and reports each to `handler`, depth-first and pre-order, folders in enumeration order.
  // Any component may hold wildcards; with `subfolders` the last component is also looked
  // for in every folder below. Folders whose names begin with "." are never entered, nor
  // folders reached through a symbolic link by a wildcard or by the subfolder scan (a walk
  // always ends and never walks a tree twice). A pattern without `subfolders` that names
  // matching entries directly gets one handler call (its result ignored). Unreadable folders
  // count as folders without matches. False for an empty pattern or when the handler
  // stopped the search. Runs on the calling thread; safe to run on a worker thread as long
  // as no other thread changes the current directory meanwhile.
  static bool Search(std::string_view pattern, uint32_t mask, bool subfolders,
                     const SearchHandler& handler);

  uint32_t Mask() const { return mask_; }
  // The entry's attributes with exactly one kind bit (0x80 added to plain files).
  uint32_t Attributes() const { return attributes_; }
  int32_t Error() const { return error_; }
  const TWin32FindData& FindData() const { return data_; }

 private:
  void Reset(uint32_t mask, std::string folder);
  bool Started(bool found, const TFindEntry& entry);
  void Take(const TFindEntry& entry);
  bool OpenPath(const std::string& pattern, uint32_t mask, bool literal_folder);

  uint32_t mask_ = 0;
  uint32_t attributes_ = 0;
  int32_t error_ = -1;
  TFindFile find_;
  TWin32FindData data_;
  std::string folder_;  // the enumerated folder, ending in "\": the full paths' first part
};

}  // namespace pelora
