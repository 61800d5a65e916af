#pragma once

// What the window shows and measures, apart from the widgets that show it: the source picture,
// its JPEG rendition (or another codec's), the temporary file the rendition was measured
// through, the options it was made with and the picture's information text. The views draw
// what the session holds and follow its signals; nothing else keeps a picture of its own.
//
// A job reads the session's pictures only through a copy made before it starts (an edit, the
// preview) or while the window is held (the decoding of an opened picture), so nothing the
// session replaces can be under a worker's feet.

#include <QObject>
#include <QString>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "picture/qt/preview.h"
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

class TPictureSession : public QObject {
  Q_OBJECT
 public:
  explicit TPictureSession(QObject* parent = nullptr);
  ~TPictureSession() override;

  // ---- the source picture ----
  TGraphic* Source() const { return source_.get(); }
  bool SourceEmpty() const { return source_ == nullptr || source_->Empty(); }
  // Installs a new source picture (none removes it). The old one is freed only after the views
  // were told, so none of them paints a freed picture.
  void SetSource(std::unique_ptr<TGraphic> picture);
  // Gives the source picture away (the session then has none), to be changed and set again.
  std::unique_ptr<TGraphic> TakeSource();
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

  // ---- the options the rendition is made with ----
  const TPreviewOptions& Options() const { return options_; }
  void SetOptions(const TPreviewOptions& options);

 signals:
  // A new source picture, or none.
  void SourceChanged();
  // The same source picture, changed in place.
  void SourceRedrawn();
  void InformationChanged();
  // A new rendition, or none.
  void RenditionChanged();
  void OptionsChanged();

 private:
  std::unique_ptr<TGraphic> source_;
  uint64_t source_generation_ = 0;
  QString information_;
  std::unique_ptr<TGraphic> rendition_;
  std::optional<TCodecRendition> codec_rendition_;
  TTemporaryJpeg temporary_;
  TPreviewOptions options_;
};

}  // namespace pelora
