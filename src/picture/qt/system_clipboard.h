#pragma once

#include <QImage>

#include "picture/clipboard_source.h"

namespace pelora {

// A picture as a CF_DIB block (a packed device-independent bitmap, as Qt writes a bitmap file of
// it); a block that holds no memory for a null picture or one Qt cannot write.
TGlobalMemory PictureAsDib(const QImage& image);

// The desktop clipboard's picture as Qt's image readers decode it under our pixel limit instead
// of their 128 MB (a 6000 x 4000 picture of 16-bit channels is over theirs), its channels
// reduced to 8 bits each to the nearest level; null when the clipboard holds none.
QImage ClipboardPicture();

// The desktop clipboard as a source of CF_DIB blocks: a picture on it is handed out as a packed
// device-independent bitmap (info header, colours, pixels), as a Windows clipboard does.
class TSystemClipboard : public TClipboardSource {
 public:
  // False when there is no GUI application, and so no clipboard.
  bool Open() override;
  TGlobalMemory GetAsHandle(uint16_t format) override;
  void Close() override {}
};

}  // namespace pelora
