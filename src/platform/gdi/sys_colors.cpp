/*
 * Answers system colour indices from the running Qt application's palette when the index has a
 * palette role, and from a fixed classic grey scheme otherwise. It also resolves VCL colours,
 * which are either plain RGB or flagged system indices, into COLORREF values.
 */
#include "platform/gdi/sys_colors.h"

#include <QGuiApplication>
#include <QPalette>

namespace pelora {
namespace {

COLORREF FromQColor(const QColor& c) {
  // The alpha channel is dropped.
  return RGB(static_cast<uint8_t>(c.red()), static_cast<uint8_t>(c.green()),
             static_cast<uint8_t>(c.blue()));
}

// Fallback used when there is no GUI application or the index has no role; indices not listed
// here, text colours among them, give black.
COLORREF ClassicColor(int index) {
  switch (index) {
    case COLOR_SCROLLBAR:
    case COLOR_BTNFACE:
    case COLOR_MENU:
      return RGB(192, 192, 192);
    case COLOR_BACKGROUND:
      return RGB(0, 128, 128);
    case COLOR_WINDOW:
    case COLOR_BTNHIGHLIGHT:
    case COLOR_HIGHLIGHTTEXT:
      return RGB(255, 255, 255);
    case COLOR_HIGHLIGHT:
      return RGB(0, 0, 128);
    case COLOR_BTNSHADOW:
    case COLOR_GRAYTEXT:
      return RGB(128, 128, 128);
    case COLOR_3DLIGHT:
      return RGB(223, 223, 223);
    case COLOR_INFOBK:
      return RGB(255, 255, 225);
    default:
      return RGB(0, 0, 0);
  }
}

// Returns false for indices without a role, which then take ClassicColor.
bool PaletteRole(int index, QPalette::ColorRole& role) {
  switch (index) {
    case COLOR_SCROLLBAR:
    case COLOR_BTNFACE:
    case COLOR_MENU:
      role = QPalette::Button;
      return true;
    case COLOR_WINDOW:
      role = QPalette::Base;
      return true;
    case COLOR_WINDOWTEXT:
    case COLOR_MENUTEXT:
      role = QPalette::Text;
      return true;
    case COLOR_HIGHLIGHT:
      role = QPalette::Highlight;
      return true;
    case COLOR_HIGHLIGHTTEXT:
      role = QPalette::HighlightedText;
      return true;
    case COLOR_BTNSHADOW:
      role = QPalette::Dark;
      return true;
    case COLOR_BTNTEXT:
      role = QPalette::ButtonText;
      return true;
    case COLOR_BTNHIGHLIGHT:
      role = QPalette::Light;
      return true;
    case COLOR_3DDKSHADOW:
      role = QPalette::Shadow;
      return true;
    case COLOR_3DLIGHT:
      role = QPalette::Midlight;
      return true;
    case COLOR_INFOTEXT:
      role = QPalette::ToolTipText;
      return true;
    case COLOR_INFOBK:
      role = QPalette::ToolTipBase;
      return true;
    default:
      return false;
  }
}

}  // namespace

COLORREF GetSysColor(int index) {
  QPalette::ColorRole role{};
  // qGuiApp is null while no QGuiApplication exists.
  if (qGuiApp == nullptr || !PaletteRole(index, role)) return ClassicColor(index);
  if (index == COLOR_GRAYTEXT) {
    return FromQColor(QGuiApplication::palette().color(QPalette::Disabled, QPalette::Text));
  }
  // Takes the role's colour from the Active colour group.
  return FromQColor(QGuiApplication::palette().color(QPalette::Active, role));
}

COLORREF ColorToRGB(TColor color) {
  // The top bit makes the value negative and the low byte is the index: clBtnFace, 0x8000000F,
  // looks up index 15.
  if (color < 0) return GetSysColor(static_cast<int>(static_cast<uint32_t>(color) & 0xFF));
  // Only the low three bytes are kept, so clNone, 0x1FFFFFFF, gives 0xFFFFFF.
  return static_cast<COLORREF>(color) & 0xFFFFFF;
}

}  // namespace pelora
