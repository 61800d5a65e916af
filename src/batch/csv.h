#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace pelora {

// One line of a CSV file (RFC 4180): fields that hold a comma, a double quote, a line break or
// blanks at either end are quoted, with their double quotes doubled; the line ends in CR LF.
std::string CsvLine(const std::vector<std::string>& fields);

}  // namespace pelora
