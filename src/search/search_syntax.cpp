/*
 * Turns the path box's typed text into a SearchRequest: two listing shortcuts, the "/" shorthand
 * and a trailing subfolder marker.
 */
#include "search/search_syntax.h"

namespace pelora {

SearchRequest ReadSearchText(std::string_view text, bool subfolder_button) {
  SearchRequest request;
  if (text == ".") {
    request.kind = SearchRequest::Kind::kListCurrent;
    return request;
  }
  if (text == "..") {
    request.kind = SearchRequest::Kind::kListParent;
    return request;
  }
  std::string pattern;
  pattern.reserve(text.size());
  for (const char c : text) {
    if (c == '/') {
      pattern += "*\\";
    } else {
      pattern += c;
    }
  }
  request.subfolders = subfolder_button;
  // Only one trailing marker is read: "x<>" keeps "<" in the pattern, and ">" alone leaves an
  // empty pattern.
  if (!pattern.empty() && (pattern.back() == '<' || pattern.back() == '>')) {
    request.subfolders = pattern.back() == '>';
    pattern.pop_back();
  }
  request.pattern = std::move(pattern);
  return request;
}

}  // namespace pelora
