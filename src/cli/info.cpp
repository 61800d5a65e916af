// pelora-cli info: the facts of a picture file, one "key: value" a line.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "cli/args.h"
#include "cli/commands.h"
#include "picture/dib.h"
#include "picture/extension.h"
#include "picture/hover_text.h"
#include "picture/metadata_text.h"
#include "picture/picture_load.h"

namespace pelora::cli {

namespace {

int PrintBitmapInfo(const std::string& path, uint64_t bytes) {
  TSepDIB dib;
  {
    TFileStream file(path, TFileMode::fmOpenRead);
    LoadDIBFromStream(dib, file, false);
  }
  const TBitmapInfoHeader& h = dib.Header;
  const bool rle = h.biCompression == BI_RLE8 || h.biCompression == BI_RLE4;
  std::printf("kind: bmp\nwidth: %d\nheight: %lld\nbits: %d\ncolors: %zu\nbytes: %llu\n", h.biWidth,
              std::llabs(static_cast<long long>(h.biHeight)), h.biBitCount, MakePalette(dib).size(),
              static_cast<unsigned long long>(bytes));
  std::printf("rle: %s\nhover: %s\n", rle ? "yes" : "no", FileListHoverText(path, bytes).c_str());
  return kExitOk;
}

// How the picture is shown (turned upright, profile converted) and what else the file holds.
void PrintMetadataInfo(const std::string& path) {
  const TPictureMetadata m = DescribeFileMetadata(path);
  std::printf("orientation: %d\nicc: %s\nmetadata: %s\n", m.orientation, IccLineText(m).c_str(),
              MetadataBytesText(m.bytes).c_str());
}

// Every other kind is loaded by the main window's routes and described as it holds it.
int PrintPictureInfo(const std::string& path, uint64_t bytes) {
  PrepareToLoad(path);
  const std::unique_ptr<TGraphic> graphic = LoadPicture(path);
  const TPictureFacts facts = DescribePicture(*graphic);
  std::printf("kind: %s\nwidth: %d\nheight: %d\nbits: %d\ncolors: %zu\nbytes: %llu\n",
              PictureKind(*graphic, path).c_str(), graphic->Width(), graphic->Height(), facts.bits,
              facts.colors, static_cast<unsigned long long>(bytes));
  return kExitOk;
}

}  // namespace

int RunInfo(const Args& args) {
  std::string path;
  size_t files = 0;
  for (ArgReader r(args); r.Next(); ++files) {
    if (r.IsOption()) throw UsageError{"unknown option \"" + r.Word() + "\""};
    path = r.Word();
  }
  if (files != 1) throw UsageError{"info takes exactly one FILE"};
  const uint64_t bytes = std::filesystem::file_size(path);
  const int status = PictureExtensionKind(path) == "bmp" ? PrintBitmapInfo(path, bytes)
                                                         : PrintPictureInfo(path, bytes);
  PrintMetadataInfo(path);
  return status;
}

}  // namespace pelora::cli
