#pragma once

#include <QToolButton>

#include "platform/bitmap/bitmap.h"

namespace pelora {

// A flat tool button that never takes the keyboard focus. Its glyph is a bitmap whose
// bottom-left pixel gives the transparent colour. With a group index other than 0 the button
// latches: a click leaves it down until another click (or another button of the same group
// under the same parent) releases it; with group index 0 it springs back after every click.
class TSpeedButton : public QToolButton {
  Q_OBJECT
 public:
  explicit TSpeedButton(QWidget* parent = nullptr);

  // The button keeps its own copy of the glyph.
  void SetGlyph(const TBitmap& glyph);
  const TBitmap& Glyph() const { return glyph_; }

  int GroupIndex() const { return group_index_; }
  void SetGroupIndex(int index);

  bool Down() const { return isChecked(); }
  void SetDown(bool down);

 private:
  void ReleaseOthersInGroup();

  TBitmap glyph_;
  int group_index_ = 0;
};

}  // namespace pelora
