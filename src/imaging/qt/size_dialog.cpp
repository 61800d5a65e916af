/*
 * Builds every control of TSizeF on one sheet, lifts the sheet far above the client area and hides
 * it. SelectPage frames one page's frame widget into view with framer_ and shows its controls;
 * done hides them and unframes again. The width and height boxes keep a committed value in
 * width_tag_ and height_tag_. CommitSizeBox parses the text, restores the tag when the text is
 * invalid, and with the aspect kept derives the other box from aspect_. Ok commits the focused
 * box, checks the pixel limit on the resize page and closes. The busy page loads its animation
 * strip once and shapes the window around one frame.
 */
#include "imaging/qt/size_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCursor>
#include <QEvent>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QRadioButton>
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <numbers>

#include "picture/bitmap_ex.h"
#include "platform/input_limits.h"
#include "platform/stream/stream.h"
#include "toolkit/qt/animate_bitmap.h"
#include "toolkit/qt/radio_ring.h"
#include "toolkit/qt/slide_knob.h"
#include "toolkit/qt/speed_button.h"
#include "toolkit/qt/widget_helpers.h"
#include "toolkit/qt/window_region.h"

namespace pelora {
namespace {

// Every control is designed on one sheet; the pages are the three frames.
constexpr QRect kSizeFrame(0, 0, 252, 135);
constexpr QRect kEmbossFrame(170, 60, 181, 110);
constexpr QRect kAnimateFrame(0, 200, 100, 52);
// The whole sheet, and how far up it is kept out of sight.
constexpr int kSheetLift = 4096;
const TRect kSheet = Rect(-100, -100, 2048, 1536);

constexpr TPoint kAnimationAt{20, 10};
constexpr int kFrameDelay = 300;
// The strip holds this many frames stacked vertically; each frame is the strip height divided by
// three.
constexpr int kBusyFrames = 3;

// Creates a child owned by parent and gives it its name, geometry and tooltip. Text is set only
// when T has setText(QString), so plain QWidget frames take none.
template <class T>
T* Put(QWidget* parent, const char* name, QRect at, const char* text = nullptr,
       const char* hint = nullptr) {
  auto* control = new T(parent);
  control->setObjectName(name);
  control->setGeometry(at);
  if constexpr (requires(T * c) { c->setText(QString()); }) {
    if (text != nullptr) control->setText(QString::fromUtf8(text));
  }
  if (hint != nullptr) control->setToolTip(QString::fromUtf8(hint));
  return control;
}

// Editable, but typed text is never added as an item.
QComboBox* PutCombo(QWidget* parent, const char* name, QRect at, const char* hint) {
  auto* box = Put<QComboBox>(parent, name, at, nullptr, hint);
  box->setEditable(true);
  box->setInsertPolicy(QComboBox::NoInsert);
  return box;
}

// Rounds halves down as kRoundBias does, then clamps to 1 .. INT_MAX. Example: 0.3 gives 1, and
// 320 / (4/3) gives 240.
int Scaled(double v) {
  return static_cast<int>(std::clamp(v + 0.49999999999, 1.0, static_cast<double>(INT_MAX)));
}

}  // namespace

// Reads digits up to the first non-digit: "640x" gives 640, while "abc" and "" give -1. Checking
// after every digit keeps value below INT_MAX × 10 + 9, which fits long long.
int LeadingNumber(const QString& text) {
  long long value = 0;
  int digits = 0;
  for (const QChar c : text) {
    if (c < u'0' || c > u'9') break;
    value = value * 10 + (c.unicode() - u'0');
    if (value > INT_MAX) return -1;
    ++digits;
  }
  return digits > 0 ? static_cast<int>(value) : -1;
}

TSizeF::TSizeF(QWidget* parent) : QDialog(parent) {
  QFont font(QStringLiteral("IPAGothic"));
  font.setPixelSize(12);
  setFont(font);
  BuildControls();
  // Moves every control inside kSheet up by kSheetLift, so that none lies in the client area until
  // it is framed.
  MoveControlsInRect(this, kSheet, 0, -kSheetLift);
  // Controls out of sight are hidden too, so that the keyboard cannot reach them.
  for (QWidget* control : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) control->hide();
}

TSizeF::~TSizeF() {
  // The animation is stopped before its frame is unframed.
  if (animation_) animation_->Stop();
  framer_.Unframe();
}

void TSizeF::BuildControls() {
  SizeFramePB = Put<QWidget>(this, "SizeFramePB", kSizeFrame);
  EmbossFramePB = Put<QWidget>(this, "EmbossFramePB", kEmbossFrame);
  AnimateFramePB = Put<QWidget>(this, "AnimateFramePB", kAnimateFrame);
  BuildResizePage();
  BuildEmbossPage();
  // OK and Cancel lie inside both the resize frame and the emboss frame.
  OkSB = Put<TSpeedButton>(this, "OkSB", QRect(176, 68, 70, 26), "ＯＫ", "処理を実行する");
  CancelSB = Put<TSpeedButton>(this, "CancelSB", QRect(176, 100, 70, 26), "キャンセル",
                               "キャンセルして閉じる");
  OkSB->setToolButtonStyle(Qt::ToolButtonTextOnly);
  CancelSB->setToolButtonStyle(Qt::ToolButtonTextOnly);
  connect(OkSB, &QToolButton::clicked, this, &TSizeF::Ok);
  connect(CancelSB, &QToolButton::clicked, this, [this] { CloseDialog(kCloseCancel); });
  // The frames go to the bottom of the sibling stack so that they stay behind the controls drawn
  // over them.
  for (QWidget* frame : {SizeFramePB, EmbossFramePB, AnimateFramePB}) frame->lower();
}

void TSizeF::BuildResizePage() {
  WidthTitle = Put<QLabel>(this, "WidthTitle", QRect(8, 4, 72, 14), "幅 pixel");
  WidthCombo = PutCombo(this, "WidthCombo", QRect(8, 20, 72, 22), "幅をpixel単位で指定する");
  HeightTitle = Put<QLabel>(this, "HeightTitle", QRect(88, 4, 72, 14), "高 pixel");
  HeightCombo = PutCombo(this, "HeightCombo", QRect(88, 20, 72, 22), "高さをpixel単位で指定する");
  SetSizeBox(WidthCombo, 320);
  SetSizeBox(HeightCombo, 240);
  KeepAspectCB = Put<QCheckBox>(this, "KeepAspectCB", QRect(8, 46, 104, 18), "縦横比を維持",
                                "元画像の縦横比を維持するか否か");
  AnalogCB = Put<QCheckBox>(this, "AnalogCB", QRect(114, 46, 104, 18), "アナログ風味",
                            "アナログ的に滑らかに拡大/縮小するか否か "
                            "※拡大時にJaggyを低減し、縮小時に細線が途切れないが、contrastが"
                            "少し低下する。処理時間大");
  KeepAspectCB->setChecked(true);
  AnalogCB->setChecked(true);
  NumColorTitle = Put<QLabel>(this, "NumColorTitle", QRect(8, 72, 30, 14), "色数");
  NumColorCombo =
      PutCombo(this, "NumColorCombo", QRect(40, 68, 84, 22), "色数を指定する(3から256の範囲)");
  // Item 0, "変更なし", starts with no digit, so LeadingNumber reads it as -1.
  for (const char* item : {"変更なし", "4", "6", "8", "10", "12", "14", "16", "24", "32", "40",
                           "48", "64", "80", "96", "128", "192", "256"}) {
    NumColorCombo->addItem(QString::fromUtf8(item));
  }
  NoMachbandCB = Put<QCheckBox>(this, "NoMachbandCB", QRect(8, 94, 120, 18), "machband抑制",
                                "減色に伴うマッハバンドの低減処理を為すか否か");
  NoMachbandCB->setChecked(true);
  ReduceColorRB1 = Put<QRadioButton>(this, "ReduceColorRB1", QRect(8, 114, 70, 18), "減色法",
                                     "減色方法を選択する");
  ReduceColorRB2 = Put<QRadioButton>(this, "ReduceColorRB2", QRect(80, 114, 18, 18), nullptr,
                                     "減色方法を選択する");
  ReduceColorRB3 = Put<QRadioButton>(this, "ReduceColorRB3", QRect(100, 114, 18, 18), nullptr,
                                     "減色方法を選択する");
  ReduceColorRB2->setChecked(true);

  for (QComboBox* box : {WidthCombo, HeightCombo}) {
    // Filters both the box and its line edit, so a FocusOut from either one commits the box in
    // eventFilter.
    box->installEventFilter(this);
    box->lineEdit()->installEventFilter(this);
    connect(box->lineEdit(), &QLineEdit::returnPressed, this, [this, box] { CommitSizeBox(box); });
    connect(box, &QComboBox::textActivated, this, [this, box] { CommitSizeBox(box); });
  }
  // Turning the check on re-derives the height from the committed width; turning it off changes
  // nothing.
  connect(KeepAspectCB, &QCheckBox::toggled, this, [this](bool on) {
    if (on) CommitSizeBox(WidthCombo);
  });
}

void TSizeF::BuildEmbossPage() {
  EmbossLightPB =
      Put<QWidget>(this, "EmbossLightPB", QRect(262, 86, 55, 55), nullptr, "光源の方向を設定する");
  EmbossVolumePB =
      Put<QWidget>(this, "EmbossVolumePB", QRect(326, 86, 19, 55), nullptr, "陰影の深みを設定する");
  light_ring_ = std::make_unique<KWRadioRing>(8, std::numbers::pi / 4);
  light_ring_->Style = 4;
  light_ring_->Text = "光源";
  light_ring_->Attach(EmbossLightPB);
  depth_knob_ = std::make_unique<KWSlideKnob>(1, 5, 1);
  depth_knob_->Style = 132;
  depth_knob_->Ticks = 4;
  depth_knob_->Attach(EmbossVolumePB);
}

void TSizeF::SetSizeBox(QComboBox* box, int value) {
  (box == WidthCombo ? width_tag_ : height_tag_) = value;
  box->setEditText(QString::number(value));
}

void TSizeF::CommitSizeBox(QComboBox* box) {
  const bool width = box == WidthCombo;
  const int tag = width ? width_tag_ : height_tag_;
  const int value = LeadingNumber(box->currentText());
  // Zero, no leading digit or an overflow all restore the last committed value; for example "0"
  // goes back to the tag.
  if (value <= 0) {
    box->setEditText(QString::number(tag));
    return;
  }
  SetSizeBox(box, value);
  if (!KeepAspectCB->isChecked()) return;
  // Example: with aspect 4/3, a width of 800 sets the height to Scaled(600.0) = 600, and a height
  // of 600 sets the width to 800.
  if (width) {
    SetSizeBox(HeightCombo, Scaled(value / aspect_));
  } else {
    SetSizeBox(WidthCombo, Scaled(value * aspect_));
  }
}

bool TSizeF::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::FocusOut) {
    for (QComboBox* box : {WidthCombo, HeightCombo}) {
      if (watched == box || watched == box->lineEdit()) CommitSizeBox(box);
    }
  }
  return QDialog::eventFilter(watched, event);
}

void TSizeF::SelectPage(TPage page, QWidget* frame, const QString& caption, bool on_top) {
  // Closes any page still showing and resets page_ through done. The result is then reset to
  // cancel, so closing by the close box gives cancel.
  CloseDialog(kCloseCancel);
  page_ = page;
  close_result_ = kCloseCancel;
  setWindowFlag(Qt::WindowStaysOnTopHint, on_top);
  setWindowFlag(Qt::MSWindowsFixedSizeDialogHint, true);
  setWindowTitle(caption);
  // The client area takes the frame's size, and framer_ lays the frame's controls over it from the
  // origin.
  setFixedSize(frame->size());
  framer_.Frame(frame, this, TPoint{0, 0});
  for (QWidget* control : framer_.Framed()) control->show();
}

int TSizeF::ShowModalAtPointer() {
  const QPoint pointer = QCursor::pos();
  // Centred across the pointer, with the top 25 pixels above it.
  return ShowFormModalAt(this, pointer.x() - width() / 2, pointer.y() - 25, 0);
}

bool TSizeF::ShowResizeDialog(int& width, int& height, int& colors) {
  // Clamped before aspect_ is computed, so the division never sees zero.
  width = std::max(width, 1);
  height = std::max(height, 1);
  SelectPage(kPageResize, SizeFramePB, QString::fromUtf8("サイズ変更または減色処理"), false);
  // Offers half, the same and double the size: 640 gives 320, 640 and 1280. Half is at least 1 and
  // double stops at INT_MAX.
  for (auto [box, value] : {std::pair{WidthCombo, width}, std::pair{HeightCombo, height}}) {
    box->clear();
    box->addItems({QString::number(std::max(value / 2, 1)), QString::number(value),
                   QString::number(value > INT_MAX / 2 ? INT_MAX : value * 2)});
    SetSizeBox(box, value);
  }
  aspect_ = static_cast<double>(width) / height;
  // The colour count goes back to "変更なし" on every opening.
  NumColorCombo->setCurrentIndex(0);
  NumColorCombo->setEditText(NumColorCombo->itemText(0));
  if (ShowModalAtPointer() != kCloseOk) return false;
  // Taken from the tags rather than the text; Ok has already committed a box that still held
  // focus.
  width = width_tag_;
  height = height_tag_;
  colors = LeadingNumber(NumColorCombo->currentText());
  return true;
}

bool TSizeF::ShowEmbossDialog(int& direction, int& depth) {
  SelectPage(kPageEmboss, EmbossFramePB, QString::fromUtf8("エンボス効果処理"), false);
  if (ShowModalAtPointer() != kCloseOk) return false;
  direction = light_ring_->Position();
  depth = depth_knob_->Value();
  return true;
}

void TSizeF::ShowBusyAnimation(TPoint at) {
  SelectPage(kPageBusy, AnimateFramePB, QStringLiteral("KW Pelora"), true);
  // The strip is loaded once and reused by every later busy page.
  if (!animation_) {
    QFile file(QStringLiteral(":/pelora/busy.bmp"));
    file.open(QIODevice::ReadOnly);
    const QByteArray bytes = file.readAll();
    TMemoryStream stream(std::vector<uint8_t>(bytes.begin(), bytes.end()));
    TBitmapEX strip;
    strip.LoadFromStream(stream);
    animation_ = std::make_unique<TAnimateBitmap>();
    animation_->Assign(strip);
    animation_->Vertical = true;
    animation_->FrameSize = strip.Height() / kBusyFrames;
    animation_->Delay = kFrameDelay;
  }
  ShowFormAt(this, at.x, at.y, 0);
  // Only the title bar, the borders and one animation frame are left to see.
  const QRect frame = frameGeometry();
  const QPoint client = geometry().topLeft();
  KWRegion shape;
  // Copy takes the whole window frame in client coordinates, including the title bar and borders.
  // Xor cuts out the client area, and Or adds back the rectangle of one animation frame.
  shape.Combine(Rect(frame.left() - client.x(), frame.top() - client.y(),
                     frame.right() + 1 - client.x(), frame.bottom() + 1 - client.y()),
                KWRegion::TCombine::Copy);
  shape.Combine(Rect(0, 0, width(), height()), KWRegion::TCombine::Xor);
  shape.Combine(Rect(kAnimationAt.x, kAnimationAt.y, kAnimationAt.x + animation_->Width(),
                     kAnimationAt.y + animation_->FrameSize),
                KWRegion::TCombine::Or);
  // The shape stays until done calls clearMask.
  shape.HandTo(this);
  animation_->Play(this, kAnimationAt, QSize(), 0);
}

void TSizeF::CloseDialog(int result) {
  // Does nothing when hidden, so SelectPage can call it whether or not a page is showing.
  if (!isVisible()) return;
  close_result_ = result;
  // done ignores its argument and closes with close_result_.
  done(result);
}

void TSizeF::Ok() {
  // A box that still holds focus has had no FocusOut yet, so its text is committed here first.
  if (QWidget* focused = focusWidget()) {
    if (focused == WidthCombo || WidthCombo->isAncestorOf(focused)) CommitSizeBox(WidthCombo);
    if (focused == HeightCombo || HeightCombo->isAncestorOf(focused)) CommitSizeBox(HeightCombo);
  }
  if (page_ == kPageResize && !SizeWithinLimit()) return;
  CloseDialog(kCloseOk);
}

bool TSizeF::SizeWithinLimit() {
  const int64_t limit = PicturePixelLimit();
  // Uses a 64-bit product, since 50000 × 50000 would overflow int.
  if (int64_t{width_tag_} * height_tag_ <= limit) return true;
  // Shown without a loop of its own: the page stays open for a smaller size.
  auto* message = new QMessageBox(
      QMessageBox::Warning, windowTitle(),
      QString::fromUtf8("画像が大きすぎます。幅×高さは %1 画素以内にしてください").arg(limit),
      QMessageBox::Ok, this);
  message->setObjectName("SizeLimitMessage");
  // open() does not block, and the box deletes itself once it is closed.
  message->setAttribute(Qt::WA_DeleteOnClose);
  message->open();
  return false;
}

void TSizeF::keyPressEvent(QKeyEvent* event) {
  const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
  // Only the resize and emboss pages confirm on Enter; on other pages QDialog handles the key.
  if (enter && (page_ == kPageResize || page_ == kPageEmboss)) {
    Ok();
    return;
  }
  QDialog::keyPressEvent(event);
}

void TSizeF::done(int) {
  // Removes the busy page's window shape before any page is shown again.
  clearMask();
  if (animation_) animation_->Stop();
  // Hidden and unframed controls go back out of sight, where the keyboard cannot reach them.
  for (QWidget* control : framer_.Framed()) control->hide();
  framer_.Unframe();
  page_ = kPageNone;
  hint_ = QStringLiteral(" KW-Pelora");
  // Closing through reject also lands here, and it yields close_result_, which is cancel unless Ok
  // or CloseDialog set another value.
  QDialog::done(close_result_);
}

}  // namespace pelora
