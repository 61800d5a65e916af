/*
 * Holds the window's pictures, information text and options; each setter stores its value and
 * emits the matching signal, except SetCodecRendition, which emits nothing.
 */
#include "app/picture_session.h"

#include <utility>

namespace pelora {

TPictureSession::TPictureSession(QObject* parent) : QObject(parent) {}

TPictureSession::~TPictureSession() = default;

void TPictureSession::SetSource(std::unique_ptr<TGraphic> picture) {
  // The old picture lives until the views have let go of it.
  std::shared_ptr<TGraphic> old = std::exchange(source_, std::move(picture));
  // The count rises on every call, even one that removes the picture.
  ++source_generation_;
  emit SourceChanged();
}

void TPictureSession::SourceUpdated() {
  emit SourceRedrawn();
}

void TPictureSession::SetInformation(const QString& text) {
  information_ = text;
  emit InformationChanged();
}

void TPictureSession::SetRendition(std::unique_ptr<TGraphic> picture) {
  // `old` is destroyed only at the closing brace, after the slots connected directly to
  // RenditionChanged have run.
  std::unique_ptr<TGraphic> old = std::exchange(rendition_, std::move(picture));
  emit RenditionChanged();
}

void TPictureSession::SetCodecRendition(std::optional<TCodecRendition> shown) {
  codec_rendition_ = std::move(shown);
}

void TPictureSession::ChangeOptions(const std::function<void(TSessionOptions&)>& change) {
  // The change is made on a copy so that SetOptions can compare it with the current options; a
  // change that alters nothing emits no signal.
  TSessionOptions options = options_;
  change(options);
  SetOptions(options);
}

void TPictureSession::SetOptions(const TSessionOptions& options) {
  if (options == options_) return;
  options_ = options;
  emit OptionsChanged();
}

}  // namespace pelora
