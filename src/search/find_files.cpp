/*
 * Runs one folder-level enumeration at a time over TFindFile. Each raw entry becomes a
 * TWin32FindData whose cFileName is the folder prefix plus the entry name, and entries the
 * normalized mask rejects are skipped. Every Open variant goes through Reset, which closes the
 * previous enumeration and sets Error() to -1, then through Started, which records the first entry
 * or the find error. A bare drive such as "C:" is answered without enumerating, as one entry sized
 * by the drive's capacity.
 */
#include "search/find_files.h"

#include "platform/fs/path_ops.h"
#include "search/drive_prop.h"
#include "search/search_path.h"

namespace pelora {

uint32_t FindFiles::NormalizeMask(uint32_t mask) {
  // 63 sets every attribute bit plus 0x08 and 0x10 but not 0x80; it is read as everything and
  // becomes the three kind bits with no attribute restriction.
  if (mask == 63) return kKindFile | kKindFolder | kKindDrive;
  return (mask & kKindBits) == 0 ? mask | kKindBits : mask;
}

bool FindFiles::MatchesMask(uint32_t attributes, uint32_t mask) {
  if ((attributes & mask & kKindBits) == 0) return false;
  // Example: mask 0x81 (files, read-only) accepts a file with attributes 0xA1 but not one with
  // 0x80; a mask with no attribute bits accepts any file.
  return (mask & kAttributeBits) == 0 || (attributes & mask & kAttributeBits) != 0;
}

bool FindFiles::Open(std::string_view pattern_text, uint32_t mask) {
  if (pattern_text.empty()) return OpenPath({}, mask, false);
  return OpenPath(StripTrailingBackslashes(NormalizeSearchPath(pattern_text)), mask, false);
}

bool FindFiles::OpenEntry(std::string_view full_path, uint32_t mask) {
  const std::string path = StripTrailingBackslashes(full_path);
  const std::string wanted = ExtractFileName(path);
  if (!OpenPath(path, mask, true)) return false;
  // A name holding wildcards, or differing from another only in case, selects several.
  while (Name() != wanted) {
    // When the exact spelling is never reached, the enumeration is reopened, so the caller is left
    // on its first match instead of past the end.
    if (!Next()) return OpenPath(path, mask, true);
  }
  return true;
}

bool FindFiles::OpenIn(const FolderPattern& pattern, uint32_t mask) {
  if (pattern.fd < 0 && pattern.posix.empty()) {
    return pattern.exact ? OpenEntry(pattern.Text(), mask) : Open(pattern.Text(), mask);
  }
  Reset(mask, pattern.folder);
  TFindEntry entry;
  return Started(find_.FirstIn(pattern.fd, pattern.posix, pattern.name, pattern.exact, entry),
                 entry);
}

void FindFiles::Reset(uint32_t mask, std::string folder) {
  find_.Close();
  error_ = -1;
  data_ = TWin32FindData{};
  attributes_ = 0;
  mask_ = NormalizeMask(mask);
  folder_ = std::move(folder);
}

bool FindFiles::Started(bool found, const TFindEntry& entry) {
  if (!found) {
    error_ = find_.LastError();
    return false;
  }
  error_ = 0;
  Take(entry);
  // The first entry may fail the mask; Next then reads on until one matches or the enumeration
  // ends.
  return MatchesMask(attributes_, mask_) || Next();
}

bool FindFiles::OpenPath(const std::string& pattern, uint32_t mask, bool literal_folder) {
  Reset(mask, ExtractFilePath(pattern));
  if (pattern.empty()) return false;
  // A pattern that is only a drive part names the drive itself.
  if (ExtractFileDrive(pattern) == pattern) {
    if ((mask_ & kKindDrive) == 0) return false;
    const uint64_t capacity = TDriveProp(pattern).GetTotalBytes();
    error_ = 0;
    attributes_ = kKindDrive;
    data_.dwFileAttributes = kKindDrive;
    data_.cFileName = pattern;
    data_.cAlternateFileName = pattern;
    data_.nFileSizeHigh = static_cast<uint32_t>(capacity >> 32);
    data_.nFileSizeLow = static_cast<uint32_t>(capacity);
    return true;
  }
  TFindEntry entry;
  return Started(find_.First(pattern, entry, literal_folder), entry);
}

bool FindFiles::Next() {
  if (!find_.IsOpen()) {
    error_ = -1;
    return false;
  }
  TFindEntry entry;
  while (find_.Next(entry)) {
    Take(entry);
    if (MatchesMask(attributes_, mask_)) return true;
  }
  error_ = find_.LastError();
  find_.Close();
  return false;
}

void FindFiles::Take(const TFindEntry& entry) {
  const uint32_t raw = entry.info.attributes;
  // An entry with no kind bit is a plain file, so 0x80 is added for mask tests, while
  // dwFileAttributes keeps the raw value.
  attributes_ = (raw & kKindBits) == 0 ? raw | kKindFile : raw;
  data_.dwFileAttributes = raw;
  data_.ftCreationTime = entry.info.creationTime;
  data_.ftLastAccessTime = entry.info.lastAccessTime;
  data_.ftLastWriteTime = entry.info.lastWriteTime;
  data_.nFileSizeHigh = static_cast<uint32_t>(entry.info.size >> 32);
  data_.nFileSizeLow = static_cast<uint32_t>(entry.info.size);
  data_.cFileName = folder_ + entry.name;
  data_.cAlternateFileName.clear();
}

uint64_t FindFiles::GetSize() const {
  if (error_ != 0) return 0;
  if ((attributes_ & kKindFolder) == 0) {
    return (uint64_t{data_.nFileSizeHigh} << 32) | data_.nFileSizeLow;
  }
  uint64_t total = 0;
  // The entry's own path, taken as it is: its names may hold "*" or begin with ".".
  FindFiles inner;
  inner.OpenPath(data_.cFileName + "\\*", kKindBits, true);
  while (inner.Error() == 0) {
    if ((inner.Attributes() & kKindFolder) == 0) total += inner.GetSize();
    inner.Next();
  }
  inner.Close();
  return total;
}

std::string FindFiles::Name() const {
  const std::string& path = data_.cFileName;
  // Full paths built by Take start with folder_, so the name is the rest; a path no longer than
  // the prefix yields an empty name.
  return path.size() > folder_.size() ? path.substr(folder_.size()) : std::string();
}

}  // namespace pelora
