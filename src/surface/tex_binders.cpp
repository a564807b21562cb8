// The binder forms a formula may start with: sums and products over a declared
// index, definite integrals with an explicit measure, limits with an explicit
// "\to", and first derivatives. Each declares exactly one one-letter symbol;
// its uses in the body become bound references.
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "ir/literal.h"
#include "ir/node.h"
#include "ir/vocabulary.h"
#include "operation/kernel_operation.h"
#include "surface/tex_characters.h"
#include "surface/tex_internal.h"
#include "surface/tex_lexer.h"

namespace quorlin::surface {

using operation::refuse;

namespace {

constexpr std::string_view kLowerBoundRequired = "finite sum requires an explicit lower bound";
constexpr std::string_view kSingleBinderSymbol = "binder must be a single declared symbol";
constexpr std::string_view kUpperBoundRequired = "finite sum requires an explicit upper bound";
constexpr std::string_view kIndexedBaseSymbol = "AMBIGUOUS_NOTATION: indexed base requires a symbol";
constexpr std::string_view kIndexedBaseDeclaration = "AMBIGUOUS_NOTATION: indexed base requires a declaration";
constexpr std::string_view kIntegralUpperBound = "definite integral requires an upper bound";
constexpr std::string_view kIntegralMeasure = "AMBIGUOUS_NOTATION: integral measure must be explicit";
constexpr std::string_view kIntegralVariable = "integral variable must be a single declared symbol";
constexpr std::string_view kLimitDeclaration = "limit requires an explicit \\to declaration";
constexpr std::string_view kLimitVariable = "limit variable must be a single declared symbol";
constexpr std::string_view kDerivativeVariable = "derivative variable must be a single declared symbol";

constexpr std::string_view kInfty = "\\infty";
constexpr std::string_view kTo = "\\to";
constexpr std::string_view kThinSpace = "\\,";
constexpr std::string_view kMeasure = " d";
constexpr std::string_view kUprightMeasure = "\\mathrm{d}";
// The function name an indexed use is rewritten to before parsing.
constexpr char kIndexFunction[] = "index";

bool is_letter_byte(char c) { return is_ascii_letter(static_cast<unsigned char>(c)); }

// A binder's symbol: exactly one ASCII letter.
bool is_single_symbol(std::string_view text) { return text.size() == 1 && is_letter_byte(text[0]); }

// Every piece of a binder is a formula of its own, parsed after trimming.
Node parse_piece(std::string_view text, ParseState& state) {
  return parse_tex_nested(trim_whitespace(text), state);
}

json::Value bound_variable(std::string_view symbol) {
  return NodeBuilder(2).add(ir::member::name, json::Value(symbol)).add(ir::member::op, ir::op::BoundVariable).build();
}

bool has_name(const json::Value& node, std::string_view name) {
  const json::Value* member = node.get(ir::member::name);
  return member != nullptr && member->is_string() && member->as_string() == name;
}

// Binds the uses of `symbol` in place: free variables of that name become
// bound variables and index(base, symbol) calls become indexed values. Returns
// the nesting depth of the bound value (never more than before: both
// replacements are at most as deep as what they replace).
int bind_declared_index(json::Value& value, std::string_view symbol) {
  if (value.is_array()) {
    int deepest = 0;
    for (json::Value& element : value.as_array()) deepest = std::max(deepest, bind_declared_index(element, symbol));
    return deepest + 1;
  }
  if (!value.is_object()) return 0;
  json::Object& object = value.as_object();
  if (ir::operation_of(object) == ir::op::FreeVariable && has_name(value, symbol)) {
    value = bound_variable(symbol);
    return 1;
  }
  if (ir::operation_of(object) == ir::op::FunctionCall && has_name(value, kIndexFunction)) {
    const json::Value* args = object.find(ir::member::args);
    if (args != nullptr && args->is_array() && args->as_array().size() == 2) {
      const json::Value* base = args->as_array()[0].get(ir::member::name);
      if (base != nullptr && base->is_string() && has_name(args->as_array()[1], symbol)) {
        json::Array indices;
        indices.push_back(bound_variable(symbol));
        json::Value base_name = *base;
        value = NodeBuilder(3)
                    .add(ir::member::indices, std::move(indices))
                    .add(ir::member::name, std::move(base_name))
                    .add(ir::member::op, ir::op::IndexedValue)
                    .build();
        return 3;
      }
    }
  }
  int deepest = 0;
  for (json::Member& member : object) deepest = std::max(deepest, bind_declared_index(member.value, symbol));
  return deepest + 1;
}

// Rewrites every use base + pattern of an indexed value into "index(base,s)",
// always taking the first occurrence in the text as it stands after the
// previous rewrites.
//
// The text is built in one pass. A rewrite never puts an occurrence after
// itself, but it can complete one just before: with the symbol i, the
// rewritten "index(b,i)" in "a_b_i" gives "a_index(b,i)", where "_i" now
// starts at the "_" before it. Such cascades are resolved at once, and the
// pieces they leave behind are kept aside (`tails`, nearest last) so that a
// long cascade costs no more than its length.
class IndexedUseRewriter {
 public:
  IndexedUseRewriter(std::string_view pattern, std::string_view symbol) : pattern_(pattern), symbol_(symbol) {}

  std::string rewrite(std::string_view body) {
    std::size_t scanned = 0;
    for (std::size_t found = body.find(pattern_); found != std::string_view::npos;
         found = body.find(pattern_, scanned)) {
      flush();
      head_.append(body.substr(scanned, found - scanned));
      // The pattern itself is still in `body`: the base ends at head's end.
      replace_use(head_.size(), 0);
      scanned = found + pattern_.size();
      resolve_cascades();
    }
    flush();
    head_.append(body.substr(scanned));
    return std::move(head_);
  }

 private:
  // Rewrites the use whose pattern starts at `start` in head_ and continues
  // with the first `taken_from_last` bytes of last_.
  void replace_use(std::size_t start, std::size_t taken_from_last) {
    if (start == 0 || !is_letter_byte(head_[start - 1])) refuse(kIndexedBaseSymbol);
    std::size_t base_start = start;
    while (base_start > 0 && is_letter_byte(head_[base_start - 1])) --base_start;
    if (start - base_start > 1) refuse(kIndexedBaseDeclaration);
    std::string replacement = std::string(kIndexFunction) + "(" + head_[base_start] + "," + std::string(symbol_) + ")";
    if (taken_from_last > 0) tails_.push_back(last_.substr(taken_from_last));
    head_.resize(base_start);
    last_ = std::move(replacement);
  }

  void resolve_cascades() {
    while (true) {
      // Rewrites contain no '_', so a new occurrence must start in the last
      // few bytes of head_ and run into last_, which is longer than the pattern.
      const std::size_t reach = pattern_.size() - 1;
      std::size_t start = head_.size() > reach ? head_.size() - reach : 0;
      for (; start < head_.size(); ++start) {
        const std::size_t in_head = head_.size() - start;
        if (std::string_view(head_).substr(start) == pattern_.substr(0, in_head) &&
            std::string_view(last_).substr(0, pattern_.size() - in_head) == pattern_.substr(in_head)) {
          break;
        }
      }
      if (start == head_.size()) return;
      replace_use(start, pattern_.size() - (head_.size() - start));
    }
  }

  void flush() {
    head_ += last_;
    for (auto tail = tails_.rbegin(); tail != tails_.rend(); ++tail) head_ += *tail;
    last_.clear();
    tails_.clear();
  }

  std::string_view pattern_;
  std::string_view symbol_;
  std::string head_;                // rewritten text before last_
  std::string last_;                // the latest rewrite
  std::vector<std::string> tails_;  // the text after last_, the nearest piece last
};

// The body of a sum or product: uses x_{i} and x_i of the index become
// IndexedValue nodes and the index itself a BoundVariable.
Node parse_bound_body(std::string_view body_text, std::string_view symbol, ParseState& state) {
  std::string_view body = trim_whitespace(body_text);
  const std::string braced_use = "_{" + std::string(symbol) + "}";
  const std::string plain_use = "_" + std::string(symbol);
  std::string rewritten;
  if (body.find(braced_use) != std::string_view::npos || body.find(plain_use) != std::string_view::npos) {
    rewritten = IndexedUseRewriter(braced_use, symbol).rewrite(body);
    rewritten = IndexedUseRewriter(plain_use, symbol).rewrite(rewritten);
    body = rewritten;
  }
  // A subscript left over is not the declared index; the nested parse
  // refuses it as an undeclared subscript.
  Node parsed = parse_tex_nested(body, state);
  parsed.depth = bind_declared_index(parsed.value, symbol);
  return parsed;
}

// Whether a subtracted operand is the number 1 exactly: a Constant 1 that
// keeps no literal's text, or whose text writes 1 (a literal no double holds,
// such as 1.0000000000000000001, is another number beside the double 1).
bool is_exactly_one(const json::Value& operand) {
  if (ir::constant_value(operand) != 1.0) return false;
  const json::Value* text = operand.as_object().find(ir::member::literal_text);
  return text == nullptr || (text->is_string() && ir::is_number_text(text->as_string()) &&
                             ir::holds_exactly(text->as_string(), 1.0));
}

// The bound a sum or product runs to, exclusive: n-1 gives n, any other upper
// bound u gives u+1, the literals in it kept as written.
Node exclusive_upper_bound(Node upper) {
  json::Object* node = upper.value.if_object();
  if (node != nullptr && ir::operation_of(*node) == ir::op::Subtract) {
    json::Value* args = node->find(ir::member::args);
    if (args != nullptr && args->is_array() && args->as_array().size() == 2) {
      if (is_exactly_one(args->as_array()[1])) {
        // Subtract of a constant is exactly two levels deeper than its minuend.
        return Node{std::move(args->as_array()[0]), upper.depth - 2};
      }
    }
  }
  json::Array args;
  args.reserve(2);
  args.push_back(std::move(upper.value));
  args.push_back(NodeBuilder(2).add(ir::member::op, ir::op::Constant).add(ir::member::value, 1.0).build());
  return make_node(NodeBuilder(2).add(ir::member::args, std::move(args)).add(ir::member::op, ir::op::Add).build(), upper.depth + 2);
}

}  // namespace

Node parse_indexed_binder(std::string_view text, std::size_t prefix_length, std::string_view finite_op,
                          std::string_view infinite_op, ParseState& state) {
  const BracedGroup lower_group = take_braced(text, prefix_length);
  const std::size_t equals = lower_group.content.find('=');
  if (equals == std::string_view::npos) refuse(kLowerBoundRequired);
  // Not trimmed: "i = 0" declares "i " and is refused.
  const std::string_view symbol = lower_group.content.substr(0, equals);
  if (!is_single_symbol(symbol)) refuse(kSingleBinderSymbol);
  if (lower_group.next >= text.size() || text[lower_group.next] != '^') refuse(kUpperBoundRequired);
  const BracedGroup upper_group = take_braced(text, lower_group.next + 1);

  Node lower = parse_piece(lower_group.content.substr(equals + 1), state);
  Node body = parse_bound_body(text.substr(upper_group.next), symbol, state);

  if (trim_whitespace(upper_group.content) == kInfty) {
    const int depth = std::max(lower.depth, body.depth) + 1;
    return make_node(NodeBuilder(5)
                         .add(ir::member::body, std::move(body.value))
                         .add(ir::member::bound_index, json::Value(symbol))
                         .add(ir::member::convergence_status, ir::word::unresolved)
                         .add(ir::member::lower, std::move(lower.value))
                         .add(ir::member::op, infinite_op)
                         .build(),
                     depth);
  }

  Node upper = exclusive_upper_bound(parse_piece(upper_group.content, state));
  const int depth = std::max({lower.depth + 2, upper.depth + 2, body.depth + 1});
  json::Object domain =
      NodeBuilder(2).add(ir::member::lower, std::move(lower.value)).add(ir::member::upper_exclusive, std::move(upper.value)).build();
  return make_node(NodeBuilder(4)
                       .add(ir::member::body, std::move(body.value))
                       .add(ir::member::bound_index, json::Value(symbol))
                       .add(ir::member::index_domain, std::move(domain))
                       .add(ir::member::op, finite_op)
                       .build(),
                   depth);
}

Node parse_definite_integral(std::string_view text, ParseState& state) {
  const BracedGroup lower_group = take_braced(text, 5);
  if (lower_group.next >= text.size() || text[lower_group.next] != '^') refuse(kIntegralUpperBound);
  const BracedGroup upper_group = take_braced(text, lower_group.next + 1);

  // The rest with each thin space "\," made a plain space, so that "\,dx"
  // reads as the measure " dx".
  const std::string_view raw_rest = trim_whitespace(text.substr(upper_group.next));
  std::string rest;
  rest.reserve(raw_rest.size());
  for (std::size_t i = 0; i < raw_rest.size();) {
    if (raw_rest.substr(i, kThinSpace.size()) == kThinSpace) {
      rest += ' ';
      i += kThinSpace.size();
    } else {
      rest += raw_rest[i++];
    }
  }

  // The measure is the last " d", else the last "\mathrm{d}".
  std::size_t measure = rest.rfind(kMeasure);
  std::size_t variable_start;
  if (measure != std::string::npos) {
    variable_start = measure + kMeasure.size();
  } else {
    measure = rest.rfind(kUprightMeasure);
    if (measure == std::string::npos) refuse(kIntegralMeasure);
    variable_start = measure + kUprightMeasure.size();
  }
  const std::string_view variable = trim_whitespace(std::string_view(rest).substr(variable_start));
  if (!is_single_symbol(variable)) refuse(kIntegralVariable);

  Node lower = parse_piece(lower_group.content, state);
  Node upper = parse_piece(upper_group.content, state);
  Node body = parse_piece(std::string_view(rest).substr(0, measure), state);
  body.depth = bind_declared_index(body.value, variable);

  const int depth = std::max({lower.depth, upper.depth, body.depth}) + 1;
  return make_node(NodeBuilder(5)
                       .add(ir::member::body, std::move(body.value))
                       .add(ir::member::bound_variable, json::Value(variable))
                       .add(ir::member::lower, std::move(lower.value))
                       .add(ir::member::op, ir::op::DefiniteIntegral)
                       .add(ir::member::upper, std::move(upper.value))
                       .build(),
                   depth);
}

Node parse_limit(std::string_view text, ParseState& state) {
  const BracedGroup group = take_braced(text, 5);
  const std::size_t to = group.content.find(kTo);
  if (to == std::string_view::npos) refuse(kLimitDeclaration);
  const std::string_view variable = trim_whitespace(group.content.substr(0, to));
  if (!is_single_symbol(variable)) refuse(kLimitVariable);

  const std::string_view target_text = trim_whitespace(group.content.substr(to + kTo.size()));
  Node target = target_text == kInfty
                    ? Node{NodeBuilder(2).add(ir::member::direction, ir::word::positive).add(ir::member::op, ir::op::Infinity).build(), 1}
                    : parse_piece(target_text, state);
  Node body = parse_piece(text.substr(group.next), state);
  body.depth = bind_declared_index(body.value, variable);

  const int depth = std::max(target.depth, body.depth) + 1;
  // Two-sided whatever the target, also at infinity.
  return make_node(NodeBuilder(5)
                       .add(ir::member::body, std::move(body.value))
                       .add(ir::member::bound_variable, json::Value(variable))
                       .add(ir::member::direction, ir::word::two_sided)
                       .add(ir::member::op, ir::op::Limit)
                       .add(ir::member::target, std::move(target.value))
                       .build(),
                   depth);
}

Node parse_derivative(std::string_view text, ParseState& state) {
  // The numerator is the "d" of the prefix.
  const BracedGroup numerator = take_braced(text, 5);
  const BracedGroup denominator = take_braced(text, numerator.next);
  std::string_view variable = trim_whitespace(denominator.content);
  while (!variable.empty() && variable.front() == 'd') variable.remove_prefix(1);
  variable = trim_whitespace(variable);
  if (!is_single_symbol(variable)) refuse(kDerivativeVariable);

  Node body = parse_piece(text.substr(denominator.next), state);
  body.depth = bind_declared_index(body.value, variable);

  const int depth = body.depth + 1;
  return make_node(NodeBuilder(4)
                       .add(ir::member::body, std::move(body.value))
                       .add(ir::member::bound_variable, json::Value(variable))
                       .add(ir::member::op, ir::op::Derivative)
                       .add(ir::member::order, 1)  // an integer: only first derivatives are written
                       .build(),
                   depth);
}

}  // namespace quorlin::surface
