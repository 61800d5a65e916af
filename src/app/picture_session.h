#pragma once

// What the window shows and measures, apart from the widgets that show it: the source picture,
// its JPEG rendition (or another codec's), the temporary file the rendition was measured
// through, the options the comparison is made with and the picture's information text. The
// views draw what the session holds and follow its signals; nothing else keeps a picture of its
// own. The controls write each option they hold into the session as it changes and show the
// session's options when they change from elsewhere; a preview run reads them here.
//
// A job reads the session's pictures only through a share or copy taken before it starts (an
// edit, the preview) or while the window is held (the decoding of an opened picture), so
// nothing the session replaces can be under a worker's feet. A bitmap source is shared, not
// copied: nothing changes it in place (an edit or a conversion puts a new picture in its place).

#include <QObject>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "picture/preview.h"
#include "platform/bitmap/bitmap.h"
#include "platform/bitmap/graphic.h"
#include "platform/codec/codec.h"

namespace pelora {

// What a preview run in another codec than JPEG made.
struct TCodecRendition {
  TCodec codec = TCodec::kJpeg;
  int quality = 0;
  std::vector<uint8_t> file;  // the bytes of the temporary file, as read back
  int64_t size = 0;           // the file's size as the file system reported it
  std::shared_ptr<const TBitmap> rendition;
};

// The options of the comparison, as the control strip, the View menu and the metafile
// background colour choose them: the JPEG options (quality, grey, the read options, pixel
// format, scale, background), the coding's optimisation and the codec the lower view compares
// in.
struct TSessionOptions {
  TPreviewOptions jpeg;
  bool optimize_coding = false;
  TCodec codec = TCodec::kJpeg;
  // Another codec than JPEG holds to the JPEG file's size instead of taking the quality.
  bool same_size = false;
  bool operator==(const TSessionOptions&) const = default;
};

class TPictureSession : public QObject {
  Q_OBJECT
 public:
  explicit TPictureSession(QObject* parent = nullptr);
  ~TPictureSession() override;

  // ---- the source picture ----
  TGraphic* Source() const { return source_.get(); }
  // The source picture, shared with a job that reads it while the window goes on.
  const std::shared_ptr<TGraphic>& SharedSource() const { return source_; }
  bool SourceEmpty() const { return source_ == nullptr || source_->Empty(); }
  // Installs a new source picture (none removes it). The old one is freed only after the views
  // were told (and the jobs sharing it are done), so none of them paints a freed picture.
  void SetSource(std::unique_ptr<TGraphic> picture);
  // To be called after the source picture was changed in place (a JPEG decoded anew).
  void SourceUpdated();
  // Counts the source pictures installed, so that who waited can tell whether the one it knew
  // is still there.
  uint64_t SourceGeneration() const { return source_generation_; }
  // The source's information text (file name, size, bytes, metadata; or the clipboard's).
  const QString& Information() const { return information_; }
  void SetInformation(const QString& text);

  // ---- the rendition ----
  TGraphic* Rendition() const { return rendition_.get(); }
  bool RenditionEmpty() const { return rendition_ == nullptr || rendition_->Empty(); }
  void SetRendition(std::unique_ptr<TGraphic> picture);
  // The last run's file and rendition in the shown codec, when that is not JPEG.
  const std::optional<TCodecRendition>& CodecRendition() const { return codec_rendition_; }
  void SetCodecRendition(std::optional<TCodecRendition> shown);
  // The one temporary JPEG file the rendition was measured through. A preview run borrows it
  // (it moves out and back), so only the user-interface thread ever touches it here.
  TTemporaryJpeg& TemporaryJpeg() { return temporary_; }
  const TTemporaryJpeg& TemporaryJpeg() const { return temporary_; }

  // ---- the options the next rendition is made with ----
  const TSessionOptions& Options() const { return options_; }
  // Signals only when something changed, so a control that shows the options it wrote ends
  // there.
  void SetOptions(const TSessionOptions& options);
  // The options with `change` made to them, as one control changes its own.
  void ChangeOptions(const std::function<void(TSessionOptions&)>& change);

 signals:
  // A new source picture, or none.
  void SourceChanged();
  // The same source picture, changed in place.
  void SourceRedrawn();
  void InformationChanged();
  // A new rendition, or none.
  void RenditionChanged();
  // The options changed; the controls show them.
  void OptionsChanged();

 private:
  std::shared_ptr<TGraphic> source_;
  uint64_t source_generation_ = 0;
  QString information_;
  std::unique_ptr<TGraphic> rendition_;
  std::optional<TCodecRendition> codec_rendition_;
  TTemporaryJpeg temporary_;
  TSessionOptions options_;
};

}  // namespace pelora
