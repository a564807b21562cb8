// Case mappings: the ASCII lower case that names and words are compared in,
// and how it stands to ICU's full Unicode mapping.
#include <gtest/gtest.h>

#include <string>

#include "text/case_mapping.h"

namespace quorlin::text {
namespace {

TEST(AsciiLowercase, OnlyCapitalLettersChange) {
  struct Case {
    std::string text;
    std::string lower;
  };
  const Case cases[] = {
      {"", ""},
      {"FFT", "fft"},
      {"Float64", "float64"},
      {"numpy.Int32", "numpy.int32"},
      {"AZ@[`{az", "az@[`{az"},          // the bytes around A-Z and a-z stay
      {"\xC3\x84pfel", "\xC3\x84pfel"},  // UTF-8 bytes stay: \u00C4 is not lowered
      {std::string("A\0B", 3), std::string("a\0b", 3)},
  };
  for (const Case& c : cases) EXPECT_EQ(ascii_lowercase(c.text), c.lower);
}

// On ASCII text the full Unicode mapping lowers byte by byte as well, which
// lets ASCII names skip ICU.
TEST(AsciiLowercase, AgreesWithTheUnicodeMappingOnEveryAsciiByte) {
  for (int byte = 1; byte < 0x80; ++byte) {
    const std::string one(1, static_cast<char>(byte));
    EXPECT_EQ(ascii_lowercase(one), unicode_lowercase(one)) << byte;
    EXPECT_EQ(ascii_lowercase(static_cast<char>(byte)), ascii_lowercase(one)[0]) << byte;
  }
  for (int byte = 0x80; byte < 0x100; ++byte) {
    EXPECT_EQ(ascii_lowercase(static_cast<char>(byte)), static_cast<char>(byte)) << byte;
  }
}

}  // namespace
}  // namespace quorlin::text
