#pragma once

// A light scrolling list with owner-drawn rows and its own position strip. The list owns a
// borderless surface that it lays over a place of its owner's window; the owner paints the
// rows through a handler and is told of pointer moves and button events. Everything the list
// draws or measures is in the surface's coordinates (list coordinates). The list never takes
// the keyboard focus: its owner moves the selection and the first visible row itself.

#include <Qt>
#include <cstdint>
#include <functional>
#include <string>

#include "platform/gdi/canvas.h"
#include "toolkit/geometry.h"

class QWidget;
class QPainter;
class QRegion;

namespace pelora {

// Items numbered first, first + step, ... (count of them).
struct FlyNumbers {
  int32_t first = 0;
  int32_t count = 0;
  int32_t step = 1;
};

class KWFlySurface;

class KWFly {
 public:
  // State bits a row is drawn with: the selected row is marked and current.
  static constexpr uint8_t kStateMarked = 0x01;
  static constexpr uint8_t kStateCurrent = 0x10;
  // Mode word while numbered items are shown embedded in a parent.
  static constexpr uint16_t kModeNumbered = 0x80;
  static constexpr uint16_t kModeEmbedded = 0x08;

  // Paints one row: canvas, item index, state bits, row rectangle, item text.
  using DrawItemHandler =
      std::function<void(TCanvas&, int index, uint8_t state, const TRect&, const std::string&)>;
  // After every pointer move over the list: list, x, y, tag.
  using MoveHandler = std::function<void(KWFly&, int x, int y, int tag)>;
  // On every button press (pressed) and release over the list.
  using ButtonHandler = std::function<void(KWFly&, Qt::MouseButton, int tag, bool pressed, int x,
                                           int y, Qt::KeyboardModifiers)>;

  KWFly();
  ~KWFly();
  KWFly(const KWFly&) = delete;
  KWFly& operator=(const KWFly&) = delete;

  QWidget* Surface() const;
  // The surface's font; rows are painted in it.
  TCanvasFont& Font() { return font_; }

  // ---- configuration (each returns the list, for chaining) ----
  // Row height = max(row, 5); the font height becomes `height`, or without one (0) the row
  // height x 0.95 rounded for rows of 11 pixels or more, else the row height.
  KWFly& SetRowMetrics(int row, int height);
  // 0 removes the frame (the surface narrows by its width), 1..3 are 3-D frame kinds with a
  // 1-pixel frame (the surface widens by 2 when it had none); other values change nothing.
  KWFly& SetFrameStyle(int style);
  KWFly& SetListWidth(int width);
  KWFly& SetTopMargin(int pixels);
  KWFly& SetTextMargin(int pixels);
  // 1 means the system's scroll-bar width.
  KWFly& SetStripWidth(int pixels);
  // 0 shows all items (at most 255).
  KWFly& SetVisibleRows(int rows);
  KWFly& SetSelectedIndex(int index);
  int SelectedIndex() const { return selected_; }
  // The surface's colour; also the background of unselected rows.
  KWFly& SetListColor(TColor color);
  KWFly& SetDrawItemHandler(DrawItemHandler handler);
  KWFly& SetMoveHandler(MoveHandler handler, int tag);
  KWFly& SetButtonHandler(ButtonHandler handler, int tag);

  // ---- showing and closing ----
  // Shows the items on `parent` at (x, y): returns the mode word (0x88), 0 when it cannot be
  // placed, or -1 for an empty item set. A showing list is closed first.
  int ShowNumbered(const FlyNumbers& numbers, QWidget* parent, int x, int y);
  void Close();
  bool IsShowing() const { return mode_ != 0; }

  // ---- queries and actions (closed lists answer with nothing) ----
  // The item count, or -1 when there are none.
  int ItemCount() const { return count_ != 0 ? count_ : -1; }
  // Decimal text of the item's number; empty outside the items.
  std::string ItemText(int index) const;
  // The row rectangle of a visible item; false when closed or the item is not visible.
  bool ItemRect(int index, TRect& rect) const;
  int LastVisibleIndex() const;
  int TopIndex() const { return top_; }
  // Only while showing: the first visible row, clamped to the items.
  void SetTopIndex(int index);
  // The row at a point, or -1. A point in the position strip scrolls the list there and gives
  // the item at that height, the strip's top and bottom 5 % giving the first and last item.
  int HitTest(int x, int y);
  // The mouse pointer in list coordinates.
  TPoint PointerPos() const;
  void RepaintList();

  // ---- geometry, for the owner and for tests ----
  int VisibleRows() const { return visible_rows_; }
  int RowHeight() const { return row_height_; }
  int StripWidth() const { return strip_width_; }
  int FrameWidth() const { return frame_width_; }
  int HotIndex() const { return hot_; }
  int ListTop() const { return top_margin_ + frame_width_; }
  int ListHeight() const { return visible_rows_ * row_height_; }
  bool IsStripShown() const { return strip_width_ > 1 && visible_rows_ < count_; }
  TRect StripRect() const;
  TRect ThumbRect() const;
  // max(system vertical scroll-bar width, 6), shared by all lists.
  static int SystemStripWidth();

 private:
  friend class KWFlySurface;

  int Width() const;
  int Height() const;
  TRect RowRect(int index) const;
  void RepaintRow(int index);
  void Paint(QPainter& painter, const QRegion& area);
  void DrawRow(TCanvas& canvas, int index);
  void PointerMoved(int x, int y);
  void ButtonPressed(Qt::MouseButton button, int x, int y, Qt::KeyboardModifiers shift);
  void ButtonReleased(Qt::MouseButton button, int x, int y, Qt::KeyboardModifiers shift);
  // A wheel turn over the surface; (global_x, global_y) is the pointer on the screen.
  void Wheel(int delta, int global_x, int global_y);

  KWFlySurface* surface_;
  TCanvasFont font_;
  TColor list_color_ = clBtnFace;
  int32_t count_ = 0;
  TColor selection_color_ = clHighlight;
  int32_t step_ = 1;
  int32_t first_ = -1;
  uint8_t frame_style_ = 2;
  uint8_t frame_width_ = 1;
  uint16_t mode_ = 0;
  uint8_t visible_rows_ = 0;
  uint8_t strip_width_ = 10;
  uint8_t top_margin_ = 7;
  uint8_t text_margin_ = 2;
  uint8_t row_height_ = 15;
  int32_t top_ = 0;
  int32_t hot_ = -1;
  int32_t selected_ = -1;
  DrawItemHandler draw_handler_;
  MoveHandler move_handler_;
  ButtonHandler button_handler_;
  int32_t tag_ = 0;
  bool mouse_installed_ = false;
};

}  // namespace pelora
