/*
 * Sets up the preview's JPEG picture from a source graphic with the user's options, then
 * compresses it through a temporary file and reports its dimensions and file size. TTemporaryJpeg
 * names at most one such file and deletes it when it is replaced or deleted.
 */
#include "picture/preview.h"

#include <cstdio>
#include <utility>

#include "picture/picture_load.h"
#include "platform/fs/find_file.h"
#include "platform/fs/paths.h"
#include "platform/jpeg/jpeg_preview.h"

namespace pelora {

namespace {

// The size the file list shows for a file of that exact Windows name, or -1.
int64_t LookUpFileSize(const std::string& windows_name) {
  TFindFile find;
  TFindEntry entry;
  if (!find.First(windows_name, entry)) return -1;
  // Directories and volume labels give -1, as does a name that matches no entry.
  if ((entry.info.attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_VOLUME)) != 0) return -1;
  return static_cast<int64_t>(entry.info.size);
}

}  // namespace

void SetPreviewOptions(TJPEGImage& j, const TPreviewOptions& o) {
  j.SetCompressionQuality(o.quality);
  j.SetGrayscale(o.grayscale);
  j.SetPerformance(o.best_speed ? TJPEGPerformance::jpBestSpeed : TJPEGPerformance::jpBestQuality);
  j.SetSmoothing(o.smoothing);
  j.SetProgressiveEncoding(o.progressive_encoding);
  j.SetProgressiveDisplay(o.progressive_display);
  // Output always starts at 24 bits; only TakePreviewSource, for a JPEG source, may switch it to 8
  // bits.
  j.SetPixelFormat(TJPEGPixelFormat::jf24Bit);
}

bool TakePreviewSource(TJPEGImage& j, const std::shared_ptr<TGraphic>& source,
                       const TPreviewOptions& o) {
  SetPreviewOptions(j, o);
  if (source->Kind() == TGraphicKind::kIcon) {
    j.Assign(PictureDesktop().DrawIcon(*source));
  } else {
    TakeSourcePicture(j, source, o.background);
  }
  // For a source that is not a JPEG, j keeps 24-bit output and its scale is never set.
  auto* jpeg = GraphicAs<TJPEGImage>(source.get());
  if (jpeg == nullptr) return false;
  // The source JPEG takes the same decode settings that j just took from the options.
  jpeg->SetPerformance(j.Performance());
  jpeg->SetSmoothing(j.Smoothing());
  jpeg->SetProgressiveEncoding(j.ProgressiveEncoding());
  jpeg->SetProgressiveDisplay(j.ProgressiveDisplay());
  j.SetPixelFormat(o.eight_bit ? TJPEGPixelFormat::jf8Bit : TJPEGPixelFormat::jf24Bit);
  j.SetScale(o.scale);
  return true;
}

TTemporaryJpeg& TTemporaryJpeg::operator=(TTemporaryJpeg&& other) noexcept {
  if (this != &other) {
    Delete();
    // Deletes the file this object names first; other is left naming nothing, so it can no longer
    // delete the moved file.
    name_ = std::exchange(other.name_, std::string());
  }
  return *this;
}

std::optional<std::string> TTemporaryJpeg::Existing() const {
  if (name_.empty()) return std::nullopt;
  return ResolveWindowsPath(name_);
}

void TTemporaryJpeg::Delete() {
  if (const std::optional<std::string> file = Release()) std::remove(file->c_str());
}

std::optional<std::string> TTemporaryJpeg::Release() {
  std::optional<std::string> file = Existing();
  // The name is dropped whatever Existing gave, so the file is now the caller's to keep or remove.
  name_.clear();
  return file;
}

TPreviewFigures RunPreviewRoundTrip(TJPEGImage& j, TTemporaryJpeg& temporary,
                                    const TPreviewRunner& runner) {
  // Released first, so the temporary names nothing while the run replaces the previous file.
  std::string previous = temporary.Release().value_or(std::string());
  TRoundTripResult result;
  // runner must run work to its end before it returns, because result is read straight after.
  const auto work = [&] { result = CompressThroughTemporaryFile(j, previous); };
  try {
    if (runner) {
      runner(work);
    } else {
      work();
    }
  } catch (...) {
    // Nothing names the last file any more, so a run that fails before replacing it deletes it.
    if (!previous.empty()) std::remove(previous.c_str());
    throw;
  }
  TPreviewFigures figures;
  figures.width = j.Width();
  figures.height = j.Height();
  const std::string name = ToWindowsPath(result.file_name);
  figures.size = LookUpFileSize(name);
  if (figures.size >= 0) {
    // The temporary has named nothing since its release above, so this assignment deletes no file.
    temporary = TTemporaryJpeg(name);
  } else {
    // A file the window cannot name would outlive the run.
    std::remove(result.file_name.c_str());
  }
  return figures;
}

}  // namespace pelora
