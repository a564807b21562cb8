// The one UTF-8 decoder: which byte sequences it takes, the characters it
// reads from them, and the texts the C interface refuses because of it.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "json/text.h"
#include "quorlin.h"

namespace {

struct ContextDeleter {
  void operator()(QZ_Context* context) const { qz_context_free(context); }
};
using Context = std::unique_ptr<QZ_Context, ContextDeleter>;

std::string last_error(const QZ_Context* context) {
  char* text = qz_context_last_error(context);
  if (!text) return "<NULL>";
  std::string copy(text);
  qz_string_free(text);
  return copy;
}

struct WellFormed {
  const char* bytes;
  char32_t value;
};

// The first and last code point of each sequence length and around the
// surrogates.
constexpr WellFormed kWellFormed[] = {
    {"\x7F", 0x7F},
    {"\xC2\x80", 0x80},
    {"\xDF\xBF", 0x7FF},
    {"\xE0\xA0\x80", 0x800},
    {"\xED\x9F\xBF", 0xD7FF},
    {"\xEE\x80\x80", 0xE000},
    {"\xEF\xBF\xBF", 0xFFFF},
    {"\xF0\x90\x80\x80", 0x10000},
    {"\xF4\x8F\xBF\xBF", 0x10FFFF},
};

constexpr const char* kIllFormed[] = {
    "\xC0\x80",          // overlong U+0000
    "\xC1\xBF",          // overlong U+007F
    "\xE0\x9F\xBF",      // overlong U+07FF
    "\xF0\x8F\xBF\xBF",  // overlong U+FFFF
    "\xED\xA0\x80",      // surrogate U+D800
    "\xED\xBF\xBF",      // surrogate U+DFFF
    "\xF4\x90\x80\x80",  // U+110000
    "\xF5\x80\x80\x80",  // no lead byte beyond F4
    "\xFF",
    "\x80",              // a continuation byte alone
    "\xE2\x82",          // cut off
    "\xE2\x28\xA1",      // second byte no continuation
    "\xF0\x90\x80\x28",  // last byte no continuation
};

TEST(Utf8, WellFormedSequencesDecodeToTheirCodePoint) {
  for (const WellFormed& c : kWellFormed) {
    const std::string bytes = std::string(c.bytes) + "x";
    const quorlin::json::Utf8Character decoded = quorlin::json::decode_utf8(bytes, 0);
    EXPECT_EQ(decoded.value, c.value) << c.bytes;
    EXPECT_EQ(decoded.length, bytes.size() - 1) << c.bytes;
    EXPECT_TRUE(quorlin::json::is_valid_utf8(c.bytes)) << c.bytes;
  }
}

TEST(Utf8, IllFormedSequencesDecodeToNothing) {
  for (const char* bytes : kIllFormed) {
    EXPECT_EQ(quorlin::json::decode_utf8(bytes, 0).length, 0u) << bytes;
    EXPECT_FALSE(quorlin::json::is_valid_utf8(bytes)) << bytes;
    EXPECT_EQ(quorlin::json::decode_utf8(std::string("a") + bytes, 0).length, 1u) << bytes;
  }
}

TEST(Utf8, FormulaTextsMustBeWellFormed) {
  Context context(qz_context_create());
  for (const WellFormed& c : kWellFormed) {
    const std::string json = std::string(R"({"op":"FreeVariable","name":")") + c.bytes + "\"}";
    QZ_Formula* formula = qz_formula_from_json(context.get(), json.c_str());
    EXPECT_NE(formula, nullptr) << c.bytes << " " << last_error(context.get());
    qz_formula_free(formula);
    // Whatever the TeX reader makes of the character, the text is not refused as such.
    qz_formula_free(qz_formula_from_tex(context.get(), (std::string("x+") + c.bytes).c_str()));
    EXPECT_NE(last_error(context.get()), "QZ_STATUS_INVALID_ARGUMENT") << c.bytes;
  }
  for (const char* bytes : kIllFormed) {
    const std::string json = std::string(R"({"op":"FreeVariable","name":")") + bytes + "\"}";
    EXPECT_EQ(qz_formula_from_json(context.get(), json.c_str()), nullptr) << bytes;
    EXPECT_EQ(last_error(context.get()), "QZ_STATUS_INVALID_ARGUMENT") << bytes;
    EXPECT_EQ(qz_formula_from_tex(context.get(), (std::string("x+") + bytes).c_str()), nullptr) << bytes;
    EXPECT_EQ(last_error(context.get()), "QZ_STATUS_INVALID_ARGUMENT") << bytes;
  }
}

TEST(Utf8, TheReaderNamesTheFirstByteOfAnIllFormedSequence) {
  for (const char* bytes : kIllFormed) {
    std::string payload = "<parsed>";
    try {
      quorlin::json::parse(std::string("[\"ab") + bytes + "\"]");
    } catch (const quorlin::QuorlinError& error) {
      payload = error.payload();
    }
    EXPECT_EQ(payload, "invalid unicode code point at line 1 column 5") << bytes;
  }
}

// ASCII is passed over in blocks, so each sequence is placed at every offset
// of a block and of the shorter tail, in texts of every length around them.
TEST(Utf8, SequencesAreCheckedWhereverTheyStandInAsciiText) {
  for (std::size_t before = 0; before < 34; ++before) {
    for (std::size_t after : {0, 1, 7, 8, 15, 16, 17}) {
      const std::string left(before, 'a');
      const std::string right(after, 'z');
      for (const WellFormed& c : kWellFormed) {
        EXPECT_TRUE(quorlin::json::is_valid_utf8(left + c.bytes + right)) << before << " " << c.bytes;
      }
      for (const char* bytes : kIllFormed) {
        EXPECT_FALSE(quorlin::json::is_valid_utf8(left + bytes + right)) << before << " " << bytes;
      }
    }
  }
}

}  // namespace
