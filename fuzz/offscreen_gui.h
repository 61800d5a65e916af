#pragma once

#include <QGuiApplication>
#include <cstdlib>

namespace pelora::fuzz {

// One GUI application on Qt's offscreen platform for the whole fuzzing run: fonts, image
// plug-ins and painting work as in the programs, without a display.
inline void StartOffscreenGui() {
  if (QGuiApplication::instance() != nullptr) return;
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  static int argc = 1;
  static char name[] = "fuzz";
  static char* argv[] = {name, nullptr};
  new QGuiApplication(argc, argv);  // lives as long as the fuzzer
}

}  // namespace pelora::fuzz
