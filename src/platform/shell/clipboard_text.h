#pragma once

#include <string_view>

namespace pelora {

// Puts a UTF-8 text on the clipboard as plain text (CF_TEXT). False for an empty text or when
// there is no GUI application, and so no clipboard.
bool CopyTextToClipboard(std::string_view text);

}  // namespace pelora
