#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace pelora {

// A colour as the platform passes it: 0x00BBGGRR.
using COLORREF = uint32_t;
constexpr COLORREF RGB(uint8_t r, uint8_t g, uint8_t b) {
  return uint32_t{r} | (uint32_t{g} << 8) | (uint32_t{b} << 16);
}
constexpr uint8_t GetRValue(COLORREF c) {
  return static_cast<uint8_t>(c);
}
constexpr uint8_t GetGValue(COLORREF c) {
  return static_cast<uint8_t>(c >> 8);
}
constexpr uint8_t GetBValue(COLORREF c) {
  return static_cast<uint8_t>(c >> 16);
}

// Pen styles.
inline constexpr int PS_SOLID = 0;
inline constexpr int PS_DASH = 1;
inline constexpr int PS_DOT = 2;
inline constexpr int PS_DASHDOT = 3;
inline constexpr int PS_DASHDOTDOT = 4;
inline constexpr int PS_NULL = 5;
inline constexpr int PS_INSIDEFRAME = 6;

// Brush styles and hatches.
inline constexpr uint32_t BS_SOLID = 0;
inline constexpr uint32_t BS_NULL = 1;
inline constexpr uint32_t BS_HOLLOW = BS_NULL;
inline constexpr uint32_t BS_HATCHED = 2;
inline constexpr int HS_HORIZONTAL = 0;
inline constexpr int HS_VERTICAL = 1;
inline constexpr int HS_FDIAGONAL = 2;
inline constexpr int HS_BDIAGONAL = 3;
inline constexpr int HS_CROSS = 4;
inline constexpr int HS_DIAGCROSS = 5;

// Object types, as GetObjectType reports them.
inline constexpr uint32_t OBJ_PEN = 1;
inline constexpr uint32_t OBJ_BRUSH = 2;
inline constexpr uint32_t OBJ_DC = 3;
inline constexpr uint32_t OBJ_METADC = 4;
inline constexpr uint32_t OBJ_FONT = 6;
inline constexpr uint32_t OBJ_MEMDC = 10;
inline constexpr uint32_t OBJ_ENHMETADC = 12;

struct LOGBRUSH {
  uint32_t lbStyle = BS_SOLID;
  COLORREF lbColor = 0;
  int lbHatch = 0;
};

// The parts of a logical font this program uses. lfHeight in pixels: negative gives the
// character height, positive the cell height; both are taken as the pixel size.
struct LOGFONT {
  int lfHeight = 0;
  int lfWeight = 400;  // 700 is bold
  bool lfItalic = false;
  bool lfUnderline = false;
  bool lfStrikeOut = false;
  std::string lfFaceName;  // UTF-8
};

// GDI objects. A device context refers to the objects selected into it and never owns them;
// whoever created an object deletes it (destroys the unique_ptr), after selecting it out.
class TGdiPen {
 public:
  TGdiPen(int style, int width, COLORREF color) : style_(style), width_(width), color_(color) {}
  int Style() const { return style_; }
  int Width() const { return width_; }
  COLORREF Color() const { return color_; }

 private:
  int style_;
  int width_;
  COLORREF color_;
};

class TGdiBrush {
 public:
  explicit TGdiBrush(const LOGBRUSH& lb) : brush_(lb) {}
  const LOGBRUSH& Log() const { return brush_; }

 private:
  LOGBRUSH brush_;
};

class TGdiFont {
 public:
  explicit TGdiFont(LOGFONT lf) : font_(std::move(lf)) {}
  const LOGFONT& Log() const { return font_; }

 private:
  LOGFONT font_;
};

// Creation fails (nullptr) for a style the platform does not know.
std::unique_ptr<TGdiPen> CreatePen(int style, int width, COLORREF color);
std::unique_ptr<TGdiBrush> CreateBrushIndirect(const LOGBRUSH& brush);
std::unique_ptr<TGdiBrush> CreateSolidBrush(COLORREF color);
std::unique_ptr<TGdiFont> CreateFontIndirect(const LOGFONT& font);

// Stock objects a fresh device context starts with.
const TGdiPen* StockBlackPen();
const TGdiBrush* StockWhiteBrush();
const TGdiFont* StockSystemFont();

}  // namespace pelora
