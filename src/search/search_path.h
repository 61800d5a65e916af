#pragma once

#include <string>
#include <string_view>

namespace pelora {

// Resolves a typed search path against the current directory: blanks and control characters
// around it are removed; a relative text is joined to the current directory; leading ".\" and
// "..\" steps of the last part are applied (a parent of a root is the root) and any other
// leading "." of it is dropped. With "C:\Data" current: "*" gives "C:\Data\*", "..\f*" gives
// "C:\f*", "C:\Data\.cfg" gives "C:\Data\cfg", "C:\" gives "C:".
std::string NormalizeSearchPath(std::string_view text);

}  // namespace pelora
