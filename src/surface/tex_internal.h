// Internal pieces shared by the TeX parser's stages: the nesting bound, the
// parsed-node carrier and the node builder.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "json/limits.h"
#include "json/value.h"

namespace quorlin::surface {

// How deep a formula may nest. The parser refuses deeper input with
// "TeX nesting too deep" instead of recursing without bound. The same number
// bounds the nesting of arrays and objects in the IR it returns: it is the
// depth of any formula (json::kMaxFormulaDepth), so every result, bundle and
// kernel request built around the IR still reads back.
inline constexpr int kMaxNestingDepth = static_cast<int>(json::kMaxFormulaDepth);

// Refusal of a parenthesis left open, by the expression parser or by a
// fraction group that does not balance its own parentheses.
inline constexpr std::string_view kUnclosedParenthesis = "unclosed parenthesis";

// Refusal of a superscript that is not a constant non-negative number, or that
// TeX would set differently from how the tokens read it (an unbraced run of
// more than one character).
inline constexpr std::string_view kSuperscriptRole =
    "AMBIGUOUS_NOTATION: superscript may be power, inverse, transpose, or label";

[[noreturn]] void fail_nesting_too_deep();

// The recursion depth of one parse_tex call, shared by every nested stage
// (binder pieces, fraction groups, parenthesized and right operands).
class NestingBudget {
 public:
  // Holds one level for as long as it lives.
  class Level {
   public:
    explicit Level(NestingBudget& budget) : budget_(budget) {
      if (budget_.depth_ >= kMaxNestingDepth) fail_nesting_too_deep();
      ++budget_.depth_;
    }
    ~Level() { --budget_.depth_; }
    Level(const Level&) = delete;
    Level& operator=(const Level&) = delete;

   private:
    NestingBudget& budget_;
  };

 private:
  int depth_ = 0;
};

// An IR value with the nesting depth of its arrays and objects (a leaf node
// such as a constant has depth 1).
struct Node {
  json::Value value;
  int depth;
};

// Builds a node object from members given in ascending key order, in one
// allocation.
class NodeBuilder {
 public:
  explicit NodeBuilder(std::size_t members) { members_.reserve(members); }
  NodeBuilder& add(std::string_view key, json::Value value) {
    members_.push_back(json::Member{std::string(key), std::move(value)});
    return *this;
  }
  json::Object build() { return json::Object::from_unsorted(std::move(members_)); }

 private:
  json::Members members_;
};

// Wraps a built object whose nesting is `depth`, refusing it beyond the bound.
Node make_node(json::Object object, int depth);

// parse_tex within an ongoing parse, sharing its budget.
Node parse_tex_nested(std::string_view text, NestingBudget& budget);

// normalize_tex appending to `out`, sharing the budget with the parse.
void normalize_tex_into(std::string& out, std::string_view text, NestingBudget& budget);

// The binder forms. Each receives the whole prepared text starting with its
// prefix; the indexed binder gets the prefix length and its two op names.
Node parse_indexed_binder(std::string_view text, std::size_t prefix_length, std::string_view finite_op,
                          std::string_view infinite_op, NestingBudget& budget);
Node parse_definite_integral(std::string_view text, NestingBudget& budget);
Node parse_limit(std::string_view text, NestingBudget& budget);
Node parse_derivative(std::string_view text, NestingBudget& budget);

}  // namespace quorlin::surface
