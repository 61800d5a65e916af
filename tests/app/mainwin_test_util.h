#pragma once

#include <QApplication>
#include <QTest>
#include <memory>

#include "app/mainwin.h"

namespace pelora::testing {

// A shown main window whose form client has the design size 492 × 441.
inline std::unique_ptr<TMainWin> ShownMainWin() {
  auto window = std::make_unique<TMainWin>();
  window->show();
  EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  QApplication::processEvents();
  return window;
}

// Puts a picture into the upper view as opening it would; with `preview` the rendition follows.
inline void ShowPicture(TMainWin& w, TBitmap picture, bool preview = false) {
  w.Image0->SetGraphic(std::make_unique<TBitmap>(std::move(picture)));
  w.LayoutImage(w.Image0);
  if (preview) w.SetJPEGOptions(nullptr);
  QApplication::processEvents();
}

// The upper view's picture, a bitmap.
inline const TBitmap& Source(const TMainWin& w) {
  return dynamic_cast<const TBitmap&>(*w.Image0->Graphic());
}

// Resizes the window so that its client area (below the menu bar) gets the given size.
inline void ResizeClient(TMainWin& window, int width, int height) {
  const int menu = window.height() - window.ClientPanel->height();
  window.resize(width, height + menu);
  QApplication::processEvents();
}

}  // namespace pelora::testing
