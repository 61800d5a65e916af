// The desktop's picture routes as pelora-cli opens them at their first use (see
// picture/picture_desktop.h): Qt's, with an offscreen application of their own for metafile
// text. Everything else they use, the program that opens them has and lends them.
#include <QString>
#include <QThread>
#include <QtGlobal>

#include "picture/qt/picture_route.h"

namespace {

// Qt's log ("XDG_RUNTIME_DIR not set" outside a desktop session, image plug-ins' and libpng's
// warnings about pictures that load anyway) is not the command's output: a run's result is its
// lines on stdout and, on failure, its one error line on stderr.
void DropQtMessages(QtMsgType, const QMessageLogContext&, const QString&) {}

}  // namespace

extern "C" const pelora::TPictureDesktop* pelora_cli_desktop() {
  qInstallMessageHandler(DropQtMessages);
  // Qt takes the first thread that asks for its thread data for its main thread, whose data
  // lives as long as the program. The routes are opened on the program's main thread: asking
  // here makes it Qt's too, not a job's thread that ends before the program does.
  QThread::currentThread();
  static const pelora::TQtPictureDesktop desktop(true);
  return &desktop;
}
