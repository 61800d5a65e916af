#pragma once

// Work the user can stop: it is handed a stop token, looks at it between bands of rows (or
// between folders, or between trials) and, once a stop is asked for, ends by raising
// ECancelled. Whoever started it then knows the work did not finish and drops what it made.

#include <exception>
#include <stop_token>

namespace pelora {

class ECancelled : public std::exception {
 public:
  const char* what() const noexcept override { return "cancelled"; }
};

inline void ThrowIfStopped(const std::stop_token& stop) {
  if (stop.stop_requested()) throw ECancelled();
}

}  // namespace pelora
