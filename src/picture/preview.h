#pragma once

// The JPEG comparison without widgets: the rendition takes the source picture with the chosen
// options, goes through a real JPEG file in the temporary folder and comes back decoded; the
// file's size is looked up as the file list would find it. The main window shows what a run
// reports and `pelora-cli jpeg` prints it, so both give the same figures.
//
// Use:
//   TJPEGImage j;                                  // the rendition
//   TakePreviewSource(j, source, options);           // source: std::shared_ptr<TGraphic>
//   const TPreviewFigures f = RunPreviewRoundTrip(j, temporary);  // temporary: TTemporaryJpeg
//   if (f.size >= 0) show f.size, f.width × f.height

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/bitmap/graphic.h"
#include "platform/jpeg/jpeg_image.h"

namespace pelora {

// The options of the control strip and the View menu.
struct TPreviewOptions {
  uint8_t quality = 64;
  bool grayscale = false;
  bool best_speed = false;  // "read priority speed"
  bool smoothing = true;
  bool progressive_encoding = false;
  bool progressive_display = false;
  bool eight_bit = false;                     // decoding of a JPEG source
  TJPEGScale scale = TJPEGScale::jsFullSize;  // decoding of a JPEG source
  uint32_t background = 0xFFFFFF;             // under a metafile source, 0xRRGGBB
  bool operator==(const TPreviewOptions&) const = default;
};

// J takes the options for the source's rendition: quality, coding and decoding, a 24-bit
// rendition.
void SetPreviewOptions(TJPEGImage& j, const TPreviewOptions& o);

// J takes the options (SetPreviewOptions) and then the source: a bitmap's pixels shared (the round
// trip puts the rendition in their place and never writes into them; when J holds the only share,
// the rendition can take their memory), an icon as its 24-bit drawing, a metafile rendered at its
// natural size over the background, a JPEG picture lending its data. A JPEG source shares the
// decoding options, and the rendition then decodes with the chosen pixel format and scale; any
// other source gives a 24-bit rendition. Returns whether the source is a JPEG picture. Raises
// EDIBUtilsError when the source cannot be taken.
bool TakePreviewSource(TJPEGImage& j, const std::shared_ptr<TGraphic>& source,
                       const TPreviewOptions& o);

// The one temporary JPEG file of the comparison, known by its full Windows name (empty when
// there is none). The file goes with the object unless it was deleted or handed on before.
class TTemporaryJpeg {
 public:
  TTemporaryJpeg() = default;
  explicit TTemporaryJpeg(std::string windows_name) : name_(std::move(windows_name)) {}
  TTemporaryJpeg(const TTemporaryJpeg&) = delete;
  TTemporaryJpeg& operator=(const TTemporaryJpeg&) = delete;
  TTemporaryJpeg(TTemporaryJpeg&& other) noexcept : name_(std::move(other.name_)) {
    other.name_.clear();
  }
  TTemporaryJpeg& operator=(TTemporaryJpeg&& other) noexcept;
  ~TTemporaryJpeg() { Delete(); }

  const std::string& Name() const { return name_; }
  bool Empty() const { return name_.empty(); }
  // The file's POSIX path while it exists.
  std::optional<std::string> Existing() const;
  // Deletes the file if it exists; the name becomes empty.
  void Delete();
  // Forgets the name without deleting the file and returns its POSIX path while it exists.
  std::optional<std::string> Release();

 private:
  std::string name_;
};

// Runs `work` to its end, on whichever thread the caller chooses, and passes its exception on.
using TPreviewRunner = std::function<void(const std::function<void()>& work)>;

struct TPreviewFigures {
  int64_t size = -1;  // bytes of the new file as the file list finds it; -1 when not found
  int width = 0;      // of the decoded rendition
  int height = 0;
};

// The round trip of a J that has taken its source: the previous temporary file's name is given
// up, then (through `runner`, here when none) J is compressed, the previous file deleted, the
// bytes written to a new temporary file, read back at full scale and decoded. The new file is
// looked up by its Windows name; when found it becomes `temporary` and its size is reported.
// On failure no new file is left and the exception goes on.
TPreviewFigures RunPreviewRoundTrip(TJPEGImage& j, TTemporaryJpeg& temporary,
                                    const TPreviewRunner& runner = {});

}  // namespace pelora
