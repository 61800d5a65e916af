/*
 * Builds the file list's hover text from the extension and size, and for a .BMP file adds its bit
 * depth, width, height and RLE mark, read from its bitmap headers.
 */
#include "picture/hover_text.h"

#include <cctype>
#include <cstdio>

#include "picture/dib.h"
#include "picture/extension.h"

namespace pelora {

std::string FileListHoverText(const std::string& path, uint64_t size) {
  std::string ext = LowerExtension(path);
  for (char& c : ext) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  char text[512];
  // Whole kilobytes come from integer division, so a file of 2500 bytes gives " .BMP   2KB".
  std::snprintf(text, sizeof text, " %s %3.0f%s", ext.c_str(), static_cast<double>(size / 1000),
                "KB");
  std::string out = text;
  if (ext == ".BMP") {
    TSepDIB dib;
    LoadDIBFromFile(dib, path, false);
    const bool rle = dib.Header.biCompression == BI_RLE8 || dib.Header.biCompression == BI_RLE4;
    std::snprintf(text, sizeof text, " %dbpp-bitmap %d×%d %s", dib.Header.biBitCount,
                  dib.Header.biWidth, dib.Header.biHeight, rle ? "RLE" : " ");
    out += text;
  }
  return out;
}

}  // namespace pelora
