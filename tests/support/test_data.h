#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>

namespace pelora::testing {

// The path of a file or folder under the repository's tests/data. A missing one throws, so the
// test fails naming the path instead of reading nothing and going astray.
inline std::string TestData(const std::string& relative) {
  const std::filesystem::path path = std::filesystem::path(PELORA_TEST_DATA) / relative;
  if (!std::filesystem::exists(path)) {
    throw std::runtime_error("test data missing: " + path.string() +
                             " (every corpus the tests read lives in the repository's tests/data)");
  }
  return path.string();
}

}  // namespace pelora::testing
