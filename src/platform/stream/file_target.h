#pragma once

#include <string>

namespace pelora {

// The file a path names once symbolic links are followed (the path itself when it is no link);
// a loop of links raises EStreamError. A file written atomically is written there, so that a
// link stays a link.
std::string FollowLinks(const std::string& path);
// Whether the path (through links) names an existing file the user may not write; such a file
// is refused by the atomic write, as the save dialog refuses it.
bool IsReadOnlyFile(const std::string& path);

}  // namespace pelora
