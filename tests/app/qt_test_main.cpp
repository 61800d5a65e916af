// Widget tests need one application object for the whole run; they draw offscreen.
#include <gtest/gtest.h>

#include <QApplication>
#include <QStyleFactory>

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  QApplication::setApplicationName("KW-Pelora");
  if (QStyle* classic = QStyleFactory::create("Windows")) QApplication::setStyle(classic);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
