#pragma once

#include <string>
#include <string_view>

namespace pelora {

// Path helpers on Windows paths ("C:\Data\a.txt"); "\" and the colon of a drive ("C:") are
// the separators. A colon anywhere else belongs to a name, as POSIX names may hold one.

// Removes every trailing "\" ("C:\" gives "C:", "\\" gives "").
std::string StripTrailingBackslashes(std::string_view path);
// Adds one "\" unless the text is empty or already ends in "\".
std::string AppendBackslash(std::string_view path);

// The folder part with its trailing separator ("C:\a\b.txt" gives "C:\a\").
std::string ExtractFilePath(std::string_view path);
// The folder part without its trailing "\", except at a root: "c:\a\b" gives "c:\a",
// "c:\a" gives "c:\", "c:\" stays "c:\".
std::string ExtractFileDir(std::string_view path);
// The last component ("C:\a\b.txt" gives "b.txt").
std::string ExtractFileName(std::string_view path);
// The extension with its dot ("b.txt" gives ".txt"; none gives "").
std::string ExtractFileExt(std::string_view path);
// The drive part: "C:" of "C:\a", "\\server\share" of "\\server\share\a"; else "".
std::string ExtractFileDrive(std::string_view path);

// The path with its extension replaced by `extension` ("jpg" or ".jpg"). Empty when the
// extension is "." alone or holds a further ".", or when the path has no file name:
// "C:\pic\a.bmp" with "jpg" gives "C:\pic\a.jpg"; "C:\pic\" gives "".
std::string ChangeExtension(std::string_view path, std::string_view extension);

}  // namespace pelora
