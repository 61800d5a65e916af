#pragma once

// The few container and picture controls the main window is built from, with the behaviour
// of the desktop toolkit it was designed in: children aligned to an edge or filling the rest,
// splitters that resize their neighbour, scroll boxes whose range follows their children,
// and an image view that holds one picture.

#include <QFrame>
#include <QImage>
#include <QRegion>
#include <QScrollArea>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

#include "platform/bitmap/graphic.h"

class QPainter;

namespace pelora {

class TBitmap;

enum class TAlign { alNone, alTop, alLeft, alClient };

enum class TBevel { bvNone, bvLowered, bvRaised };

// A panel that places its aligned children: each top- or left-aligned child in turn takes its
// own height or width from what is left, a client-aligned child takes the rest. Unaligned
// children keep their place. The panel's bevels are drawn inside it and narrow the area the
// aligned children share.
class TAlignPanel : public QWidget {
  Q_OBJECT
 public:
  explicit TAlignPanel(QWidget* parent = nullptr);

  void SetBevels(TBevel outer, TBevel inner);
  // Adds an aligned child; the order of the calls is the order of alignment.
  void AddAligned(QWidget* child, TAlign align);
  TAlign AlignOf(const QWidget* child) const;
  // Places the aligned children anew (after one of them changed its height or width).
  void Realign();
  // The area the aligned children share: the panel minus its bevels.
  QRect AlignRect() const;
  int ClientWidth() const { return width(); }
  int ClientHeight() const { return height(); }
  // The aligned child placed before `child` on the same edge, or none.
  QWidget* NeighbourBefore(const QWidget* child) const;
  // Sum of the extents (along the edge of `align`) of the aligned children other than `skip`.
  int AlignedExtentExcept(TAlign align, const QWidget* skip) const;

  // Called after every realignment caused by a change of the panel's own size.
  std::function<void()> OnResize;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  struct TAligned {
    QWidget* widget;
    TAlign align;
  };
  int BevelWidth() const;
  std::vector<TAligned> aligned_;
  TBevel outer_ = TBevel::bvNone;
  TBevel inner_ = TBevel::bvNone;
};

// A bar between an aligned control and the rest of its parent. Dragging it resizes the
// control before it on the same edge; below the minimum size the control snaps shut, and the
// rest of the parent keeps at least the minimum size.
class TSplitter : public QWidget {
  Q_OBJECT
 public:
  TSplitter(TAlignPanel* parent, TAlign align, int extent);

  TAlign Align() const { return align_; }
  int MinSize() const { return min_size_; }
  void SetMinSize(int size) { min_size_ = size; }
  bool Flat() const { return flat_; }
  void SetFlat(bool flat);
  // The proportion the main window keeps for the splitter, per mille of its parent.
  int Tag = 0;
  // Fired after every step that moved the splitter.
  std::function<void(TSplitter*)> OnMoved;

  // Moves the splitter as a drag of `delta` pixels would (used by the mouse and by tests).
  void DragBy(int delta);

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  TAlignPanel* Panel() const;
  TAlign align_;
  int min_size_ = 30;
  bool flat_ = false;
  bool dragging_ = false;
  int drag_start_ = 0;
  int start_size_ = 0;
};

// A scroll box: its range covers the visible children of its content area.
class TScrollBox : public QScrollArea {
  Q_OBJECT
 public:
  explicit TScrollBox(QWidget* parent = nullptr);

  // The widget the scroll box's children live in (scrolled as a whole).
  QWidget* Content() const { return content_; }
  int ClientWidth() const;
  int ClientHeight() const;
  void SetBorder(bool border);
  // Sizes the content to cover its visible children.
  void UpdateRange();
  // A child that floats over the content when it lives there (the magnifying glass): it
  // scrolls with the content but neither widens the range nor is cut off where a picture
  // smaller than the box ends.
  void SetFloatingChild(QWidget* child) { floating_ = child; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  bool viewportEvent(QEvent* event) override;

 private:
  QWidget* content_;
  QWidget* floating_ = nullptr;
};

// The scroll box whose content holds `widget`, or none.
TScrollBox* ScrollBoxOf(const QWidget* widget);

enum class TProgressStage { psStarting, psRunning, psEnding };

// Mouse handlers of a control: sender, button, modifiers, position in the control (fractions
// of a pixel on a screen with more device pixels than pixels).
using TMouseHandler =
    std::function<void(QWidget*, Qt::MouseButton, Qt::KeyboardModifiers, QPointF)>;

// Mouse handlers shared by the picture view and the paint box.
class TMouseControl : public QWidget {
  Q_OBJECT
 public:
  explicit TMouseControl(QWidget* parent);
  TMouseHandler OnMouseDown;
  TMouseHandler OnMouseMove;
  TMouseHandler OnMouseUp;

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
};

// A view of one picture: drawn at its natural size from the top-left corner, or stretched
// over the whole control; with auto-size the control takes the picture's size.
class TImage : public TMouseControl {
  Q_OBJECT
 public:
  explicit TImage(QWidget* parent);
  ~TImage() override;

  TGraphic* Graphic() const { return graphic_; }
  // Shows another picture (none shows nothing). The view does not own it: its owner (the
  // window's picture session) keeps it alive until the view shows another.
  void SetGraphic(TGraphic* graphic);
  // The same for a picture the view shares with its owner, who changes a bitmap only by putting
  // another in its place: a bitmap is then shown from its own pixels.
  void SetGraphic(std::shared_ptr<TGraphic> graphic);
  // To be called after the picture was changed in place.
  void GraphicChanged();
  // The picture's own pixels (a JPEG picture is decoded now when it has none yet), or a null
  // image for a picture without pixels of its own (none, metafile, icon).
  const QImage& PixelImage();
  // A picture of the graphic's size shown in its place (the difference view), or none; the
  // pixels above and the glass then show it too. Installing a new graphic drops it.
  void SetShownInstead(std::shared_ptr<const TBitmap> picture);

  bool AutoSize() const { return auto_size_; }
  void SetAutoSize(bool on);
  bool Stretch() const { return stretch_; }
  void SetStretch(bool on);
  // At natural size one picture pixel is one device pixel: on a screen with more device
  // pixels than pixels the view takes the picture's size divided by that ratio, rounded up.
  QSize NaturalSize(QSize picture) const;
  // A fitted picture's size in device pixels, as the layout worked it out; the control is that
  // divided by the ratio, rounded up.
  void SetFitExtent(QSize device_pixels);
  // The size in device pixels the picture is shown at: its own at natural size, the fitted
  // size when stretched.
  QSize ShownExtent() const;
  // Shows the top `rows` rows of a picture being decoded in the graphic's place, painted at
  // once: the whole picture after a pass of a progressive display, or the rows decoded so far.
  // Rows above `first` are the ones shown before (0 for a new pass or picture). It stays until
  // EndPartial or a new graphic.
  void ShowPartial(const TBitmap& picture, int first, int rows);
  void EndPartial();
  // The image of a picture being decoded (null when none is), of which the top PartialRows()
  // rows have come and the pixels of PartialShown() are shown, and the whole picture's size.
  const QImage& PartialImage() const { return partial_image_; }
  int PartialRows() const { return partial_rows_; }
  const QRegion& PartialShown() const { return partial_done_; }
  QSize PartialFullSize() const { return partial_full_; }
  // The size of the picture shown: the one being decoded while it comes, else the graphic's
  // (empty for none).
  QSize PictureSize() const;
  // Called when a picture being decoded has another size than the one shown before it, so that
  // the owner can lay the view out for it.
  std::function<void(TImage*)> OnComingSize;
  bool IncrementalDisplay() const { return incremental_display_; }
  void SetIncrementalDisplay(bool on) { incremental_display_ = on; }

  // The picture classes report decoding progress through this; it reaches OnProgress.
  void Progress(TProgressStage stage, int percent);
  std::function<void(TImage*, TProgressStage, int)> OnProgress;

  // A painter draws one kind of picture into a rectangle and says whether it knew the kind.
  // Bitmaps are drawn by the view itself; the other picture classes register theirs.
  using TGraphicPainter = std::function<bool(QPainter&, const TGraphic&, const QRectF&)>;
  static void AddGraphicPainter(TGraphicPainter painter);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void ApplyAutoSize();
  // The picture's pixels the view shows now (of a picture being decoded).
  QRect SeenPicturePart() const;
  TGraphic* graphic_ = nullptr;
  std::shared_ptr<TGraphic> shared_graphic_;  // the graphic, when the view shares it
  std::shared_ptr<const TBitmap> shown_instead_;
  QImage partial_image_;
  int partial_rows_ = 0;
  QRegion partial_done_;  // the picture's pixels converted into the image
  QSize partial_full_;
  QImage cache_;
  bool cache_valid_ = false;
  std::weak_ptr<const TBitmap> cached_jpeg_pixels_;
  bool auto_size_ = true;
  bool stretch_ = false;
  QSize fit_extent_;
  bool incremental_display_ = true;
};

// A surface its owner paints (trim layer, magnifier glass).
class TPaintBox : public TMouseControl {
  Q_OBJECT
 public:
  explicit TPaintBox(QWidget* parent);
  int Tag = 0;
  std::function<void(TPaintBox*, QPainter&)> OnPaint;

 protected:
  void paintEvent(QPaintEvent* event) override;
};

}  // namespace pelora
