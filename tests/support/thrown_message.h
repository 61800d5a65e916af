#pragma once

#include <exception>
#include <string>

namespace pelora::testing {

// The message of what `f` raises, or "" when it returns.
template <typename F>
std::string ThrownMessage(F f) {
  try {
    f();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "";
}

}  // namespace pelora::testing
