#pragma once

#include <QDialog>
#include <memory>

#include "toolkit/geometry.h"
#include "toolkit/qt/framer.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QRadioButton;

namespace pelora {

class KWRadioRing;
class KWSlideKnob;
class TAnimateBitmap;
class TSpeedButton;

// The edit dialog: one form with three pages, each framed into view when it is shown. The
// resize / colour-reduction page and the emboss page are modal; the busy page is a modeless
// window shaped to its title bar, borders and one animation frame, shown while a long edit
// runs. One instance lives for the whole run; every control keeps its state between uses.
//
// A long edit goes like this (on the user-interface thread):
//   dialog.ShowBusyAnimation(at);
//   job.Start(operation on a copy, end);   // toolkit/qt/job.h; the window goes on painting
//   ... and in the job's end: dialog.CloseDialog(kCloseCancel);
class TSizeF : public QDialog {
  Q_OBJECT
 public:
  enum TPage { kPageNone = 0, kPageResize = 2, kPageEmboss = 3, kPageBusy = 4 };

  explicit TSizeF(QWidget* parent = nullptr);
  ~TSizeF() override;

  // The resize / reduce-colour page, placed centred on the pointer with its top 25 pixels
  // above it. True after OK: width and height are the chosen size (sizes of 0 or less are
  // taken as 1 when the page opens; OK refuses a size beyond the picture-pixel limit) and
  // colors the number typed or chosen in NumColorCombo, or -1 for "変更なし" or any text not
  // starting with a digit.
  bool ShowResizeDialog(int& width, int& height, int& colors);
  // The emboss page, placed as the resize page. True after OK: direction is the light ring's
  // position 0 .. 7 (0 upper right, counter-clockwise) and depth the knob's value 1 .. 5.
  bool ShowEmbossDialog(int& direction, int& depth);
  // Shows the busy page modeless and on top at the screen point `at` and starts its
  // animation (a frame every 300 ms on a background thread).
  void ShowBusyAnimation(TPoint at);
  // Closes the form with `result` (1 OK, 2 cancel) if it is visible; closing stops the
  // animation (its thread is joined) and gives the window back its normal shape.
  void CloseDialog(int result);

  TPage Page() const { return page_; }
  const TAnimateBitmap* Animation() const { return animation_.get(); }
  // The form's hint after it has closed.
  const QString& Hint() const { return hint_; }

  // Controls whose state the edit commands read after an OK, and the others for tests.
  QLabel* WidthTitle;
  QComboBox* WidthCombo;
  QLabel* HeightTitle;
  QComboBox* HeightCombo;
  QCheckBox* KeepAspectCB;
  QCheckBox* AnalogCB;
  QLabel* NumColorTitle;
  QComboBox* NumColorCombo;
  QCheckBox* NoMachbandCB;
  QRadioButton* ReduceColorRB1;
  QRadioButton* ReduceColorRB2;
  QRadioButton* ReduceColorRB3;
  TSpeedButton* OkSB;
  TSpeedButton* CancelSB;
  QWidget* EmbossLightPB;
  QWidget* EmbossVolumePB;
  QWidget* SizeFramePB;
  QWidget* EmbossFramePB;
  QWidget* AnimateFramePB;
  KWRadioRing& LightRing() { return *light_ring_; }
  KWSlideKnob& DepthKnob() { return *depth_knob_; }

  // What a size box holds as its committed value (the Tag of the box).
  int CommittedWidth() const { return width_tag_; }
  int CommittedHeight() const { return height_tag_; }
  // Commits the size box as leaving it, choosing an item or Enter (which also confirms) do.
  void CommitSizeBox(QComboBox* box);

 public slots:
  // Closes with the result the page was given (OK, cancel or, by the close box, cancel).
  void done(int) override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  // Enter confirms the resize and emboss pages as their OK button does.
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void BuildControls();
  void BuildResizePage();
  void BuildEmbossPage();
  // Closes what is showing, then frames the page's controls into a client area of the
  // frame's size under `caption`.
  void SelectPage(TPage page, QWidget* frame, const QString& caption, bool on_top);
  int ShowModalAtPointer();
  void SetSizeBox(QComboBox* box, int value);
  void Ok();
  // False, with a message that gives the limit, when the chosen size has more pixels than a
  // picture may have.
  bool SizeWithinLimit();

  TPage page_ = kPageNone;
  int close_result_ = 2;
  double aspect_ = 1.0;
  int width_tag_ = 320;
  int height_tag_ = 240;
  QString hint_;
  KWFramer framer_;
  std::unique_ptr<KWRadioRing> light_ring_;
  std::unique_ptr<KWSlideKnob> depth_knob_;
  std::unique_ptr<TAnimateBitmap> animation_;
};

// Result codes of the dialog.
inline constexpr int kCloseOk = 1;
inline constexpr int kCloseCancel = 2;

// The leading unsigned decimal number of a text, or -1 when it does not start with a digit or
// the number does not fit a signed 32-bit value.
int LeadingNumber(const QString& text);

}  // namespace pelora
