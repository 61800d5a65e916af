#pragma once

// The application object's standard exception box: a failure that ends a user command is
// shown with its message and the program carries on.

#include <exception>

namespace pelora {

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
