#include "app/application.h"

#include <QApplication>
#include <QIcon>
#include <QLibraryInfo>
#include <QLocale>
#include <QMessageBox>
#include <QStyleFactory>
#include <QTranslator>

namespace pelora {

namespace {

void InstallToolkitTranslation() {
  // One translator for the whole run; a second start-up installs no second one.
  static bool installed = false;
  if (installed) return;
  auto* translator = new QTranslator(qApp);
  // Every text of the program is Japanese whatever the user's locale, so the toolkit's are too.
  installed = translator->load(QLocale(QLocale::Japanese, QLocale::Japan), "qtbase", "_",
                               QLibraryInfo::path(QLibraryInfo::TranslationsPath)) &&
              QCoreApplication::installTranslator(translator);
  if (!installed) delete translator;
}

}  // namespace

void PrepareApplication() {
  QApplication::setApplicationName("KW-Pelora");
  QApplication::setWindowIcon(QIcon(":/pelora/pelora.png"));
  // The window was designed with the classic desktop look; its controls are sized for it.
  if (QStyle* classic = QStyleFactory::create("Windows")) QApplication::setStyle(classic);
  InstallToolkitTranslation();
}

void ShowExceptionBox(const std::exception& error) {
  QMessageBox::critical(QApplication::activeWindow(), QApplication::applicationName(),
                        QString::fromUtf8(error.what()));
}

}  // namespace pelora
