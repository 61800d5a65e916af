/*
 * Measures and owner-draws menu-bar items in two phases. Until the first DrawItem, sizes come from
 * the caption font or an 8-pixel menu font. That first call only records the painter's font as the
 * menu font and asks for a new measurement. Later calls mark the item's state with an edge, paint
 * an inset, optionally framed and coloured caption box, and write the caption, restoring the
 * device context's colours at the end.
 */
#include "toolkit/qt/draw_menu_item.h"

#include <QFontInfo>
#include <QFontMetrics>
#include <QPainter>
#include <cmath>
#include <cstdlib>

#include "platform/gdi/device_context.h"
#include "platform/gdi/sys_colors.h"
#include "toolkit/qt/my_dc_pen.h"

namespace pelora {

namespace {

// Frame kinds are compared as whole values of these three bits, so 0x30 draws no frame. Any set
// bit still adds 2 to the measured size and fills the box.
constexpr uint32_t kFrameBits = 0x70;
constexpr uint32_t kRaisedFrame = 0x10;
constexpr uint32_t kSunkenFrame = 0x20;
constexpr uint32_t kLineFrame = 0x40;
constexpr uint32_t kLeftAligned = 1u << 16;
constexpr uint32_t kRightAligned = 1u << 18;
constexpr uint32_t kWidthGrowsByTag = 1u << 20;
constexpr uint32_t kWidthIsTag = 1u << 21;
constexpr uint32_t kCheckBoxes = 1u << 22;

// The text and background colours the style's colour bits choose, if any.
bool BoxColours(uint32_t flags, COLORREF& text, COLORREF& background) {
  // The bits are tested in this order, so with several colour bits set the lowest one wins.
  if (flags & 0x400) {
    text = GetSysColor(COLOR_WINDOWTEXT);
    background = GetSysColor(COLOR_WINDOW);
  } else if (flags & 0x800) {
    text = GetSysColor(COLOR_INFOTEXT);
    background = GetSysColor(COLOR_INFOBK);
  } else if (flags & 0x1000) {
    text = RGB(0, 0, 0);
    background = RGB(255, 255, 255);
  } else {
    return false;
  }
  return true;
}

QColor ToQColor(COLORREF c) {
  return QColor(GetRValue(c), GetGValue(c), GetBValue(c));
}

TRect ToTRect(const QRect& r) {
  // QRect's right and bottom are inclusive and TRect's are exclusive: QRect(0, 0, 10, 10) has
  // right() 9, giving Right 10.
  return Rect(r.left(), r.top(), r.right() + 1, r.bottom() + 1);
}

}  // namespace

QSize MenuCheckMarkDimensions() {
  return {13, 13};
}

KWDrawMenuItem::KWDrawMenuItem(uint32_t style_flags, std::optional<QFont> caption_font)
    : style_flags_(style_flags), caption_font_(std::move(caption_font)) {}

QFont KWDrawMenuItem::MeasureFont() const {
  if (caption_font_) return *caption_font_;
  QFont font = menu_font_;
  if (menu_font_height_ == 0) font.setPixelSize(8);
  return font;
}

QSize KWDrawMenuItem::MeasureItem(const QString& caption, int tag) const {
  const QFontMetrics metrics(MeasureFont());
  int cx = metrics.horizontalAdvance(caption);
  const int cy = metrics.height();
  if ((style_flags_ & kWidthIsTag) && tag > 1) cx = tag;
  const int frame = (style_flags_ & kFrameBits) != 0 ? 2 : 0;
  int width = cx + frame;
  // The tag may shrink the width, but never below 1: caption 40 plus frame 2 with tag -50 gives 1.
  if ((style_flags_ & kWidthGrowsByTag) && tag != 0) width = std::max(1, width + tag);
  return {width, cy + frame};
}

int KWDrawMenuItem::CaptionFontSize() const {
  const int menu_size = FontCaptured() ? std::abs(menu_font_height_) : MeasureFont().pixelSize();
  if (!caption_font_) return menu_size;
  return std::min(QFontInfo(*caption_font_).pixelSize(), menu_size);
}

int KWDrawMenuItem::LeftInset() const {
  // This is 13 with check boxes, else 13 x 0.25 = 3.25, truncated to 3.
  return static_cast<int>(MenuCheckMarkDimensions().width() *
                          ((style_flags_ & kCheckBoxes) ? 1.0 : 0.25));
}

int KWDrawMenuItem::RightInset(int font_size) {
  return static_cast<int>(font_size * 0.25);
}

int KWDrawMenuItem::BarItemRoom() const {
  return LeftInset() + RightInset(CaptionFontSize());
}

bool KWDrawMenuItem::DrawItem(QPainter& painter, const QRect& item, const QString& caption,
                              TMenuItemDrawState state) {
  // The menu font is known only once the menu bar draws: the first draw takes it and has the
  // items measured anew with it instead of drawing.
  if (menu_font_height_ == 0) {
    // Stored as a character height, negative as a logical font gives it.
    menu_font_ = painter.font();
    // At least 1 pixel, so the stored height is never 0 and the capture happens only once.
    menu_font_height_ = -std::max(1, QFontInfo(menu_font_).pixelSize());
    if (OnRemeasure) OnRemeasure();
    return false;
  }
  const int font_size = CaptionFontSize();
  TDeviceContext dc(painter, OBJ_DC);
  MyDCPen pen(&dc);
  const COLORREF old_text = dc.GetTextColor();
  const COLORREF old_background = dc.GetBkColor();
  dc.SetTextColor(GetSysColor(state.enabled ? COLOR_MENUTEXT : COLOR_GRAYTEXT));
  dc.SetBkColor(GetSysColor(COLOR_MENU));

  TRect whole = ToTRect(item);
  if (state.open) {
    dc.DrawEdge(whole, BDR_SUNKENOUTER, BF_RECT);
  } else if (state.under_pointer) {
    dc.DrawEdge(whole, BDR_RAISEDINNER, BF_RECT);
  } else {
    // Wipes out an edge drawn before.
    dc.FrameRect(whole, pen.SetBrush(BS_SOLID, dc.GetBkColor()));
  }

  QFont font = painter.font();
  if (caption_font_) {
    font = *caption_font_;
    // This only ever shrinks the font, since font_size is already the smaller of the caption and
    // menu font sizes.
    if (QFontInfo(font).pixelSize() > font_size) font.setPixelSize(font_size);
  }

  TRect box = whole;
  box.Left += LeftInset();
  box.Right -= RightInset(font_size);
  const uint32_t frame = style_flags_ & kFrameBits;
  if (frame != 0) {
    COLORREF text = dc.GetTextColor();
    COLORREF background = dc.GetBkColor();
    // Disabled items keep grey text on the menu colour and get no fill, only the frame.
    if (state.enabled && BoxColours(style_flags_, text, background)) {
      dc.SetTextColor(text);
      dc.SetBkColor(background);
    }
    if (state.enabled) dc.FillRect(box, pen.SetBrush(BS_SOLID, dc.GetBkColor()));
    bool framed = true;
    if (frame == kRaisedFrame) {
      // A copy, so whatever DrawEdge does with its rectangle leaves box as it was.
      TRect edge = box;
      dc.DrawEdge(edge, BDR_RAISEDINNER, BF_RECT);
    } else if (frame == kSunkenFrame) {
      TRect edge = box;
      dc.DrawEdge(edge, BDR_SUNKENOUTER, BF_RECT);
    } else if (frame == kLineFrame) {
      dc.FrameRect(box, pen.SetBrush(BS_SOLID, dc.GetTextColor()));
    } else {
      framed = false;
    }
    if (framed) box = InflatedRect(box, 1);
  }

  int align = Qt::AlignHCenter;
  if (style_flags_ & kLeftAligned) {
    align = Qt::AlignLeft;
  } else if (style_flags_ & kRightAligned) {
    align = Qt::AlignRight;
  }
  painter.save();
  painter.setFont(font);
  // The pen takes the device context's text colour, which is the box text colour when one was
  // chosen above.
  painter.setPen(ToQColor(dc.GetTextColor()));
  painter.drawText(QRect(box.Left, box.Top, box.Width(), box.Height()),
                   align | Qt::AlignVCenter | Qt::TextSingleLine | Qt::TextShowMnemonic, caption);
  painter.restore();
  dc.SetTextColor(old_text);
  dc.SetBkColor(old_background);
  return true;
}

}  // namespace pelora
