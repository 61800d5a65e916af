#pragma once

#include <QApplication>

namespace pelora::testing {

// One application object for the whole test program, made when a test first needs it.
inline void EnsureApplication() {
  if (qApp != nullptr) return;
  static int argc = 1;
  static char name[] = "test";
  static char* argv[] = {name, nullptr};
  new QApplication(argc, argv);  // lives for the rest of the test run
}

}  // namespace pelora::testing
