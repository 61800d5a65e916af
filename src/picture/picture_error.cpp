/*
 * Outside a catch handler there is no failure to nest, and none is kept.
 */
#include "picture/picture_error.h"

#include <exception>

namespace pelora {

void RaiseInPlaceOf(const std::string& text) {
  std::throw_with_nested(EDIBUtilsError(text));
}

}  // namespace pelora
