#pragma once

#include <QFont>
#include <QRect>
#include <QSize>
#include <QString>
#include <cstdint>
#include <functional>
#include <optional>

class QPainter;

namespace pelora {

// The state of one menu-bar item as the menu bar reports it for a draw.
struct TMenuItemDrawState {
  bool enabled = true;
  bool open = false;           // its menu is open (the item is pressed)
  bool under_pointer = false;  // the mouse pointer lies inside the item (edges included)
};

// Measures and draws chosen items of a menu bar itself: a box with a frame around a caption,
// raised while the pointer is over the item and sunken while its menu is open. The style flags
// choose the frame kind (0x10 raised edge, 0x20 sunken edge, 0x40 a 1-pixel frame in the text
// colour; any other combination draws none), the box colours (0x400 window text on window,
// 0x800 info text on info background, 0x1000 black on white; the first set wins), the caption's
// alignment (bit 16 left, bit 18 right, else centred) and the measured width (bit 20 adds the
// item's tag, bit 21 takes the tag as caption width).
class KWDrawMenuItem {
 public:
  KWDrawMenuItem(uint32_t style_flags, std::optional<QFont> caption_font);

  // Width and height of an item with the caption as stored (an ampersand counts as a
  // character), in the caption font, else the menu font (8 pixels high until it is captured).
  QSize MeasureItem(const QString& caption, int tag = 0) const;

  // The room a menu bar gives a bar item beyond its measured size: the caption box's insets
  // from the item's edges, so that the caption is never cut.
  int BarItemRoom() const;

  // Draws the item into `item` of the painter's device. The very first draw only takes the
  // menu font from the painter, asks for a new measurement through OnRemeasure and draws
  // nothing (false); every later draw draws (true).
  bool DrawItem(QPainter& painter, const QRect& item, const QString& caption,
                TMenuItemDrawState state);
  // Called when the menu font was captured: the items must be measured again.
  std::function<void()> OnRemeasure;

  bool FontCaptured() const { return menu_font_height_ != 0; }
  // The captured menu font's height in pixels (negative: character height), 0 until captured.
  int MenuFontHeight() const { return menu_font_height_; }

 private:
  QFont MeasureFont() const;
  // The font size the caption box's right inset follows: the caption font's, no larger than
  // the menu font's, else the menu font's.
  int CaptionFontSize() const;
  // The caption box's insets from the item's left and right edges.
  int LeftInset() const;
  static int RightInset(int font_size);

  uint32_t style_flags_;
  std::optional<QFont> caption_font_;
  QFont menu_font_;
  int menu_font_height_ = 0;
};

// The style word of the main window's two menu-bar items: a 1-pixel frame in the text colour,
// window text on window, centred caption.
inline constexpr uint32_t kMainWinMenuStyle = 58852416;

// The size of a menu check mark.
QSize MenuCheckMarkDimensions();

}  // namespace pelora
