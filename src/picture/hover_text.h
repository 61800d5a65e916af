#pragma once

#include <cstdint>
#include <string>

namespace pelora {

// The text the main window's file list shows for a file under the mouse: extension, size in
// whole kilobytes (of 1000 bytes) and, for a ".BMP" file, its bit depth, header size and "RLE"
// when its pixels are run-length encoded. Reads only the headers of a bitmap file.
std::string FileListHoverText(const std::string& path, uint64_t size);

}  // namespace pelora
