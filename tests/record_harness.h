// Reading records in tests: the failure text of a read, from a parsed value
// (no position) or straight from text (with its position).
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>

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

}  // namespace quorlin::testing
