// Reading records in tests: the failure text of a read, from a parsed value
// (no position) or straight from text (with its position).
#pragma once

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "error/error.h"
#include "json/record.h"
#include "json/text.h"

namespace quorlin::testing {

// The display text of the reader's failure, or "<read>" when T reads. Every
// reader failure is InvalidJson.
template <class T>
std::string failure_from_value(std::string_view text) {
  try {
    json::decode<T>(json::parse(text));
  } catch (const QuorlinError& error) {
    EXPECT_EQ(error.kind(), QuorlinError::Kind::InvalidJson);
    return error.display();
  }
  return "<read>";
}

template <class T>
std::string failure_from_text(std::string_view text) {
  try {
    json::read_from_text<T>(text);
  } catch (const QuorlinError& error) {
    EXPECT_EQ(error.kind(), QuorlinError::Kind::InvalidJson);
    return error.display();
  }
  return "<read>";
}

// Checks an enumeration's text table against its words, given in row order:
// every value writes its word, the word reads back as that value (from a
// parsed value, from text and by parse_enum), the words are distinct, and a
// word in another case or with a character more or less names no value.
template <class E>
void expect_enum_words(const std::vector<std::pair<E, std::string_view>>& rows) {
  std::set<std::string_view> words;
  for (const auto& [value, word] : rows) {
    const std::string quoted = "\"" + std::string(word) + "\"";
    EXPECT_TRUE(words.insert(word).second) << word;
    EXPECT_EQ(json::enum_name(value), word);
    EXPECT_EQ(json::to_compact(json::Codec<E>::to_value(value)), quoted);
    EXPECT_EQ(json::to_text(value), quoted);
    EXPECT_EQ(json::parse_enum<E>(word), value) << word;
    EXPECT_EQ(json::decode<E>(json::parse(quoted)), value) << word;
    EXPECT_EQ(json::read_from_text<E>(quoted), value) << word;
    std::string lower(word);
    for (char& c : lower) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    if (lower != word) {
      EXPECT_FALSE(json::parse_enum<E>(lower).has_value()) << lower;
    }
    EXPECT_FALSE(json::parse_enum<E>(std::string(word) + "_")) << word;
    EXPECT_FALSE(json::parse_enum<E>(word.substr(0, word.size() - 1))) << word;
  }
  EXPECT_EQ(json::Codec<E>::schema().lookup(""), std::nullopt);
}

}  // namespace quorlin::testing
