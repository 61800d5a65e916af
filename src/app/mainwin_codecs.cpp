// The comparison in another codec: View "比較形式" picks JPEG, WebP, AVIF or JPEG XL for the
// lower view, and "同じサイズで比較" holds the other codec to the JPEG's file size. The JPEG
// round trip runs as ever; the other codec's round trip follows it in the same preview job, on
// the same pixels, and its rendition stands in the lower view where the JPEG's would be.

#include <QActionGroup>
#include <QMenu>
#include <utility>

#include "app/application.h"
#include "app/mainwin.h"
#include "platform/cancel.h"

namespace pelora {

void TMainWin::CreateCodecItems(QMenu* view) {
  ViewCodec =
      AddSubMenu(view, "ViewCodec", "比較形式", "比較形式|下の画像をどの形式で変換して比べるか");
  QMenu* codecs = SubMenu(ViewCodec);
  ViewCodecJPEG = AddItem(codecs, "ViewCodecJPEG", "JPEG", "JPEG で変換して比べる");
  ViewCodecWebP = AddItem(codecs, "ViewCodecWebP", "WebP", "WebP で変換して比べる");
  ViewCodecAvif = AddItem(codecs, "ViewCodecAvif", "AVIF", "AVIF で変換して比べる");
  ViewCodecJxl = AddItem(codecs, "ViewCodecJxl", "JPEG XL", "JPEG XL で変換して比べる");
  ViewCodecBar = AddSeparator(codecs, "ViewCodecBar");
  ViewSameSize = AddItem(codecs, "ViewSameSize", "同じサイズで比較",
                         "同じサイズで比較するか否か|品質ボックスはJPEGの品質、他の形式はJPEGの"
                         "ファイルサイズ以下で最高の品質");
  auto* group = new QActionGroup(this);
  ViewCodecToggles = {ViewCodecJPEG, ViewCodecWebP, ViewCodecAvif, ViewCodecJxl, ViewSameSize};
  for (QAction* item : ViewCodecToggles) {
    item->setCheckable(true);
    if (item != ViewSameSize) group->addAction(item);
    connect(item, &QAction::triggered, this, [this] {
      if (!Busy()) Guarded([&] { SetJPEGOptions(); });
    });
  }
}

QAction* TMainWin::CodecItem(TCodec codec) const {
  switch (codec) {
    case TCodec::kWebP:
      return ViewCodecWebP;
    case TCodec::kAvif:
      return ViewCodecAvif;
    case TCodec::kJxl:
      return ViewCodecJxl;
    case TCodec::kJpeg:
      break;
  }
  return ViewCodecJPEG;
}

TCodecRendition TMainWin::RunCodecRoundTrip(TCodec codec, const TBitmap& pixels, int quality,
                                            std::optional<int64_t> same_size,
                                            const std::stop_token& stop) {
  TCodecRendition shown;
  shown.codec = codec;
  shown.quality = quality;
  if (same_size) {
    shown.quality = FindCodecQuality(codec, pixels, *same_size, stop)
                        .quality.value_or(CodecInfo(codec).lowest_quality);
  }
  ThrowIfStopped(stop);
  TCodecRoundTrip trip = CodecRoundTrip(codec, pixels, shown.quality);
  ThrowIfStopped(stop);
  shown.file = std::move(trip.file);
  shown.size = trip.file_size;
  shown.rendition = std::make_shared<const TBitmap>(std::move(trip.rendition));
  return shown;
}

}  // namespace pelora
