// Internal pieces shared by the TeX parser's stages: the nesting bound, the
// parsed-node carrier and the node builder.
#pragma once

#include <cstddef>
#include <functional>
#include <memory_resource>
#include <set>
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

// Refusal of two operands written side by side with nothing between them that
// reads as one name, or of a name of more than one character.
inline constexpr std::string_view kJuxtaposition = "AMBIGUOUS_NOTATION: juxtaposition or multi-letter symbol";

// Refusal of a superscript that is not a constant non-negative number, or that
// TeX would set differently from how the tokens read it (an unbraced run of
// more than one character).
inline constexpr std::string_view kSuperscriptRole =
    "AMBIGUOUS_NOTATION: superscript may be power, inverse, transpose, or label";

[[noreturn]] void fail_nesting_too_deep();

// What one parse_tex call shares with every nested stage (binder pieces,
// fraction groups, parenthesized and right operands): its recursion depth,
// and the names it reads as calls where a plain name stands before a
// parenthesis, as in f(x), rather than a command (\sin, \operatorname{f}).
class ParseState {
 public:
  // `arena`, when given, holds the formula's nodes (json/arena.h).
  explicit ParseState(json::TreeArena* arena = nullptr) : arena_(arena) {}

  // Holds one level for as long as it lives.
  class Level {
   public:
    explicit Level(ParseState& state) : state_(state) {
      if (state_.depth_ >= kMaxNestingDepth) fail_nesting_too_deep();
      ++state_.depth_;
    }
    ~Level() { --state_.depth_; }
    Level(const Level&) = delete;
    Level& operator=(const Level&) = delete;

   private:
    ParseState& state_;
  };

  void add_plain_call(std::string_view name) {
    if (!plain_calls_.contains(name)) plain_calls_.emplace(name);
  }
  const std::set<std::string, std::less<>>& plain_calls() const { return plain_calls_; }

  json::TreeArena* arena() const { return arena_; }

 private:
  json::TreeArena* arena_;
  int depth_ = 0;
  std::set<std::string, std::less<>> plain_calls_;
};

// An IR value with the nesting depth of its arrays and objects (a leaf node
// such as a constant has depth 1).
struct Node {
  json::Value value;
  int depth;
};

// Builds a node object from members given in ascending key order, in one
// allocation: in `arena` when one is given (the nodes of a formula being
// parsed), else on the heap.
class NodeBuilder {
 public:
  explicit NodeBuilder(std::size_t members, json::TreeArena* arena = nullptr)
      : members_(json::TreeAllocator<json::Member>(arena)) {
    members_.reserve(members);
  }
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

// parse_tex within an ongoing parse, sharing its state.
Node parse_tex_nested(std::string_view text, ParseState& state);

// normalize_tex appending to `out`, sharing the state with the parse. The
// offset in `out` of each name a command writes there (\sin, the name of
// \operatorname{...}) is appended to `command_names`, in increasing order.
void normalize_tex_into(std::pmr::string& out, std::string_view text, ParseState& state,
                        std::pmr::vector<std::size_t>& command_names);

// The binder forms. Each receives the whole prepared text starting with its
// prefix; the indexed binder gets the prefix length and its two op names.
Node parse_indexed_binder(std::string_view text, std::size_t prefix_length, std::string_view finite_op,
                          std::string_view infinite_op, ParseState& state);
Node parse_definite_integral(std::string_view text, ParseState& state);
Node parse_limit(std::string_view text, ParseState& state);
Node parse_derivative(std::string_view text, ParseState& state);

}  // namespace quorlin::surface
