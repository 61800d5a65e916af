#pragma once

#include <QApplication>
#include <QComboBox>
#include <QTest>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "../platform/jpeg_test_util.h"
#include "app/mainwin.h"
#include "mainwin_test_access.h"
#include "platform/fs/paths.h"

namespace pelora::testing {

// A control or menu item of the window found as a user finds it, by its name (the program's
// own name for it). A window without one of that name and kind fails the test at once: the
// exception ends the test and is reported as its failure.
template <class T>
T* Child(const QObject& window, const char* name) {
  T* found = window.findChild<T*>(QString::fromLatin1(name));
  if (found == nullptr) {
    throw std::logic_error(std::string("the window has no ") + T::staticMetaObject.className() +
                           " named " + name);
  }
  return found;
}

// A menu item of the window, by its name.
inline QAction* Item(const QObject& window, const char* name) {
  return Child<QAction>(window, name);
}

// Waits until the window's jobs have ended: the one that holds the window, the preview runs
// it led to and the commands that waited for them.
inline void Settle(TMainWin& w) {
  EXPECT_TRUE(QTest::qWaitFor([&] { return !w.Busy() && !w.PreviewRunning(); }, 60000));
  QApplication::processEvents();
}

// A command of the Edit, View or Help menu as the menu gives it, run to its end.
inline void RunMenu(TMainWin& w, QAction* item) {
  Access(w).RunCommand(item);
  Settle(w);
}

// A menu item chosen, its command run to its end.
inline void Trigger(TMainWin& w, QAction* item) {
  item->trigger();
  Settle(w);
}

// A command of the File or Drive menu, run to its end.
inline void RunFileMenu(TMainWin& w, QAction* item) {
  Access(w).RunCommand(item);
  Settle(w);
}

// Opens a picture file as the file list does, to its end.
inline void Open(TMainWin& w, const QString& file_name) {
  Access(w).OpenPicture(file_name);
  Settle(w);
}

// A shown main window whose form client has the design size 492 × 441.
inline std::unique_ptr<TMainWin> ShownMainWin() {
  auto window = std::make_unique<TMainWin>();
  window->show();
  EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  QApplication::processEvents();
  return window;
}

// A shown main window whose temporary JPEG files go to a folder of the test's own.
class ShownWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("TMPDIR", tmp_.Path().c_str(), 1);
    window_ = ShownMainWin();
  }
  void TearDown() override {
    window_.reset();
    unsetenv("TMPDIR");
  }
  // How many temporary JPEG files the window has left in its temporary folder.
  int GomiFiles() const {
    int n = 0;
    for (const auto& e : std::filesystem::directory_iterator(tmp_.Path())) {
      n += e.path().filename().string().rfind("GOMI~", 0) == 0 ? 1 : 0;
    }
    return n;
  }
  TempDir tmp_;
  TempDir dir_;
  std::unique_ptr<TMainWin> window_;
};

// Puts a picture into the upper view as opening it would; with `preview` the rendition follows.
inline void ShowPicture(TMainWin& w, TBitmap picture, bool preview = false) {
  Access(w).Session().SetSource(std::make_unique<TBitmap>(std::move(picture)));
  Access(w).LayoutImage(Child<TImage>(w, "Image0"));
  if (preview) Access(w).SetJPEGOptions();
  Settle(w);
}

// The session's options changed by `change`, as a control's own slot changes them.
inline void ChangeOptions(TMainWin& w, const std::function<void(TSessionOptions&)>& change) {
  Access(w).Session().ChangeOptions(change);
}

// The upper view's picture, a bitmap.
inline const TBitmap& Source(TMainWin& w) {
  return dynamic_cast<const TBitmap&>(*Access(w).Session().Source());
}

// Resizes the window so that its client area (below the menu bar) gets the given size.
inline void ResizeClient(TMainWin& window, int width, int height) {
  const int menu = window.height() - Child<TAlignPanel>(window, "ClientPanel")->height();
  window.resize(width, height + menu);
  QApplication::processEvents();
}

// A shown window with a 121 × 87 bitmap file open and its rendition made, the temporary
// folder its own. `Base` is ::testing::Test or a ::testing::TestWithParam.
template <class Base>
class OpenedPictureTest : public Base {
 protected:
  void SetUp() override {
    setenv("TMPDIR", tmp_.Path().c_str(), 1);
    window_ = ShownMainWin();
    source_ = TestPicture(121, 87);
    source_.SaveToFile(dir_.File("src.bmp"));
    Open(*window_, QString::fromStdString(ToWindowsPath(dir_.File("src.bmp"))));
  }
  void TearDown() override {
    window_.reset();
    unsetenv("TMPDIR");
  }
  // The session's quality set and the preview run to its end.
  void Recompress(int quality) {
    ChangeOptions(*window_, [quality](TSessionOptions& o) {
      o.jpeg.quality = static_cast<uint8_t>(quality);
    });
    Access(*window_).SetJPEGOptions();
    Settle(*window_);
  }

  TempDir tmp_;
  TempDir dir_;
  std::unique_ptr<TMainWin> window_;
  TBitmap source_;
};

}  // namespace pelora::testing
