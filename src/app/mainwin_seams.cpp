// The file search plugs into the main window here. Until it is in, the command does nothing.

#include "app/mainwin.h"

namespace pelora {

void TMainWin::FileSearchCommand() {}

}  // namespace pelora
