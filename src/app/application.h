#pragma once

// The application object: how the program sets it up at start, and its standard exception
// box: a failure that ends a user command is shown with its message and the program carries on.

#include <exception>

namespace pelora {

// Title, icon, the classic look the window was designed for, and the toolkit's own Japanese
// texts, so that its dialogs and buttons (message boxes, file, colour and print dialogs) speak
// the program's language. Where the system has no Japanese translation of the toolkit those
// stay English and nothing else changes. Needs the application object; call it before the
// first window is made.
void PrepareApplication();

void ShowExceptionBox(const std::exception& error);

// Runs one handler; an exception that leaves it is shown in the exception box.
template <class F>
void Guarded(F&& handler) {
  try {
    handler();
  } catch (const std::exception& error) {
    ShowExceptionBox(error);
  }
}

}  // namespace pelora
