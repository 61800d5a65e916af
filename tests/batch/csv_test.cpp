/*
 * Checks that CsvLine ends each row with CRLF and quotes a field only when it holds a comma,
 * quote, CR or LF, doubling inner quotes; spaces and non-ASCII stay bare.
 */
#include "batch/csv.h"

#include <gtest/gtest.h>

namespace pelora {
namespace {

TEST(CsvLine, QuotesWhatWouldBreakTheFields) {
  const struct {
    std::vector<std::string> fields;
    const char* line;
  } cases[] = {
      {{"a", "1", ""}, "a,1,\r\n"},
      {{"x,y"}, "\"x,y\"\r\n"},
      {{"say \"hi\""}, "\"say \"\"hi\"\"\"\r\n"},
      {{"two\nlines", "cr\r"}, "\"two\nlines\",\"cr\r\"\r\n"},
      {{" padded ", "写真/ä.jpg"}, "\" padded \",写真/ä.jpg\r\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(CsvLine(c.fields), c.line);
}

}  // namespace
}  // namespace pelora
