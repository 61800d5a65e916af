// Widget tests need one application object for the whole run, set up as the program sets up
// its own; they draw offscreen.
#include <gtest/gtest.h>

#include <QApplication>

#include "app/application.h"

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
#ifdef PELORA_TEST_SCALE_FACTOR
  // Some tests run on a screen with more device pixels than pixels.
  qputenv("QT_SCALE_FACTOR", PELORA_TEST_SCALE_FACTOR);
#endif
  QApplication app(argc, argv);
  pelora::PrepareApplication();
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
