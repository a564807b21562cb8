#include "surface/tex_parser.h"

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "ir/node.h"
#include "memory/context_memory.h"
#include "ir/vocabulary.h"
#include "operation/kernel_operation.h"
#include "surface/tex_characters.h"
#include "surface/tex_internal.h"
#include "surface/tex_lexer.h"

namespace quorlin::surface {

using operation::refuse;

namespace {

constexpr std::string_view kEmptyTex = "EMPTY_TEX";
// The first block of a formula's arena, per byte of TeX.
constexpr std::size_t kNodeBytesPerTexByte = 96;
constexpr std::size_t kLargestTex = std::size_t{1} << 32;
constexpr std::string_view kUndeclaredSubscript = "AMBIGUOUS_NOTATION: undeclared subscript role";
constexpr std::string_view kBinderComponent = "binder TeX parser";
constexpr std::string_view kTrailingTokens = "AMBIGUOUS_FORMULA_PARSE: trailing tokens";
constexpr std::string_view kExpressionRequired = "expression required";
constexpr std::string_view kInvalidPrefixOperator = "invalid prefix operator";
constexpr std::string_view kUnclosedFunctionCall = "unclosed function call";
constexpr std::string_view kNestingTooDeep = "TeX nesting too deep";
constexpr std::string_view kCalledVariable =
    "AMBIGUOUS_NOTATION: parenthesis after a variable may be a call or a product";

// The operand of a prefix minus is parsed with a power between the
// multiplicative operators' and the power's: a power binds inside the
// negation, as every mathematics text reads it (-x^2 is -(x^2), -2^2 is -4),
// while a quotient or product stays the one of the negation ((-a)/b), whose
// value is the same.
constexpr int kPrefixMinusPower = 5;

struct InfixOperator {
  TokenKind token;
  std::string_view op;
  int left_power;
  int right_power;
};

// Addition and subtraction associate to the left, as do multiplication and
// division one level up; power binds tightest and associates to the right.
constexpr InfixOperator kInfixOperators[] = {
    {TokenKind::Plus, ir::op::Add, 1, 2},       {TokenKind::Minus, ir::op::Subtract, 1, 2},
    {TokenKind::Dot, ir::op::Multiply, 3, 4},   {TokenKind::Slash, ir::op::Divide, 3, 4},
    {TokenKind::Caret, ir::op::Power, 6, 5},
};

const InfixOperator* find_infix(TokenKind kind) {
  for (const InfixOperator& infix : kInfixOperators) {
    if (infix.token == kind) return &infix;
  }
  return nullptr;
}

Node constant(json::Value value, json::TreeArena* arena) {
  return make_node(NodeBuilder(2, arena).add(ir::member::op, ir::op::Constant).add(ir::member::value, std::move(value)).build(), 1);
}

// A numeric literal as its token reads it (finite: the lexer refuses the
// rest). A literal that no double holds keeps its text beside the nearest
// double, so the value it stands for is not taken to be that double.
Node literal(const Token& token, json::TreeArena* arena) {
  switch (token.reading) {
    case LiteralReading::ExactDouble: return constant(json::Value(token.number), arena);
    case LiteralReading::ExactInteger: return constant(json::Value(json::Number::from_unsigned(token.integer)), arena);
    case LiteralReading::NearestDouble: break;
  }
  return make_node(NodeBuilder(3, arena)
                       .add(ir::member::literal_text, json::Value(token.text))
                       .add(ir::member::op, ir::op::Constant)
                       .add(ir::member::value, json::Value(token.number))
                       .build(),
                   1);
}

// A node of `op` with the operands as "args", and a "name" for calls.
Node operation(std::string_view op, json::Array args, int deepest_operand, std::string* name = nullptr) {
  NodeBuilder node(name != nullptr ? 3 : 2, args.get_allocator().arena());
  node.add(ir::member::args, std::move(args));
  if (name != nullptr) node.add(ir::member::name, std::move(*name));
  node.add(ir::member::op, op);
  return make_node(node.build(), deepest_operand + 2);
}

// The operands' array in `arena` (nullptr: the heap).
json::Array operands(json::TreeArena* arena) { return json::Array(json::TreeAllocator<json::Value>(arena)); }

Node unary(std::string_view op, Node operand, json::TreeArena* arena) {
  json::Array args = operands(arena);
  args.reserve(1);
  args.push_back(std::move(operand.value));
  return operation(op, std::move(args), operand.depth);
}

Node binary(std::string_view op, Node left, Node right, json::TreeArena* arena) {
  json::Array args = operands(arena);
  args.reserve(2);
  args.push_back(std::move(left.value));
  args.push_back(std::move(right.value));
  return operation(op, std::move(args), std::max(left.depth, right.depth));
}

// A power's exponent must be a constant non-negative number: anything else
// could as well be an inverse, a transpose or a label.
bool is_constant_exponent(const json::Value& node) {
  const std::optional<double> exponent = ir::constant_value(node);
  return exponent && *exponent >= 0.0;
}

// The tokens of a normalized text, cut a piece at a time as the parser comes
// to them, so that a long formula never holds all of its tokens at once, only
// those of about kPieceBytes of text, beside the nodes already built. A piece
// ends just before a parenthesis, which is a token of its own wherever it
// stands, so the pieces' tokens are exactly the whole text's. Tokens are
// counted from the start of the text; the parser reads them in order and
// asks holds() before it reads one.
class TokenWindow {
 public:
  explicit TokenWindow(std::string_view text) : rest_(text) {}

  // Whether the text has token `index`, cutting pieces up to it.
  bool holds(std::size_t index) {
    while (index - first_ >= tokens_.size()) {
      if (rest_.empty()) return false;
      first_ += tokens_.size();
      tokens_ = tokenize_next_piece();
    }
    return true;
  }
  const Token& operator[](std::size_t index) const { return tokens_[index - first_]; }

  // Tokenizes what is left of the text, so that a token the lexer refuses
  // anywhere in it is reported in place of a refusal of the parser, as when
  // the whole text was cut into tokens before parsing.
  void refuse_untokenizable_rest() {
    while (!rest_.empty()) tokenize_next_piece();
  }

 private:
  static constexpr std::size_t kPieceBytes = 1024;

  std::vector<Token> tokenize_next_piece() {
    const std::size_t end = std::min(rest_.find_first_of("()", kPieceBytes), rest_.size());
    const std::string_view piece = rest_.substr(0, end);
    rest_.remove_prefix(end);
    try {
      return tokenize(piece);
    } catch (...) {
      // Only the lexer's first refusal is reported: nothing after it is read.
      rest_ = {};
      throw;
    }
  }

  std::string_view rest_;
  std::vector<Token> tokens_;
  std::size_t first_ = 0;  // the index of tokens_[0]
};

class Parser {
 public:
  Parser(std::string_view normalized, const std::pmr::vector<std::size_t>& command_names, ParseState& state)
      : normalized_(normalized), command_names_(command_names), tokens_(normalized), state_(state) {}

  // Reads the next piece of tokens when needed: a token read through
  // tokens_[position_] stays valid until the next call.
  bool at_end() { return !tokens_.holds(position_); }
  void refuse_untokenizable_rest() { tokens_.refuse_untokenizable_rest(); }

  // The longest expression from here whose infix operators all have a left
  // power of at least `minimum`.
  Node expression(int minimum) {
    ParseState::Level level(state_);
    Node left = prefix();
    while (!at_end()) {
      const InfixOperator* infix = find_infix(tokens_[position_].kind);
      // Any other token ends the expression unread: two operands side by side
      // are never joined, and the caller reports the one left over.
      if (infix == nullptr || infix->left_power < minimum) break;
      ++position_;
      Node right = expression(infix->right_power);
      if (infix->token == TokenKind::Caret && !is_constant_exponent(right.value)) refuse(kSuperscriptRole);
      left = binary(infix->op, std::move(left), std::move(right), state_.arena());
    }
    return left;
  }

 private:
  Node prefix() {
    if (at_end()) refuse(kExpressionRequired);
    // A copy: reading on (an identifier looks for its parenthesis) may cut
    // the next piece of tokens, which frees the piece this one was in.
    const Token token = tokens_[position_++];
    switch (token.kind) {
      case TokenKind::Number:
        return literal(token, state_.arena());
      case TokenKind::Minus:
        return unary(ir::op::Negate, expression(kPrefixMinusPower), state_.arena());
      case TokenKind::LParen: {
        Node inner = expression(0);
        if (at_end() || tokens_[position_++].kind != TokenKind::RParen) refuse(kUnclosedParenthesis);
        return inner;
      }
      case TokenKind::Ident:
        return identifier(token);
      case TokenKind::Name:
        // A name is a variable whatever it spells ("pi", "2", "x-y"); one
        // followed by a parenthesis is left there, as juxtaposition.
        return variable(name_of(token), state_.arena());
      default:
        refuse(kInvalidPrefixOperator);
    }
  }

  Node identifier(const Token& token) {
    const std::string_view name = token.text;
    if (!at_end() && tokens_[position_].kind == TokenKind::LParen) {
      ++position_;
      if (!written_by_command(token)) state_.add_plain_call(name);
      return function_call(std::string(name));
    }
    if (name == ir::word::pi) return constant(json::Value(ir::word::pi), state_.arena());
    if (character_count(name) != 1) refuse(kJuxtaposition);
    return variable(std::string(name), state_.arena());
  }

  static Node variable(std::string name, json::TreeArena* arena) {
    return make_node(
        NodeBuilder(2, arena).add(ir::member::name, json::Value(std::move(name))).add(ir::member::op, ir::op::FreeVariable).build(),
        1);
  }

  // After the opening parenthesis of a call.
  Node function_call(std::string name) {
    json::Array arguments = operands(state_.arena());
    int deepest = 0;
    if (!at_end() && tokens_[position_].kind == TokenKind::RParen) {
      ++position_;
    } else {
      while (true) {
        Node argument = expression(0);
        deepest = std::max(deepest, argument.depth);
        arguments.push_back(std::move(argument.value));
        if (at_end()) refuse(kUnclosedFunctionCall);
        const TokenKind next = tokens_[position_++].kind;
        if (next == TokenKind::Comma) continue;
        if (next == TokenKind::RParen) break;
        refuse(kUnclosedFunctionCall);
      }
    }
    return operation(ir::op::FunctionCall, std::move(arguments), deepest, &name);
  }

  // Unicode scalar values in UTF-8 text: every byte but continuation bytes.
  static std::size_t character_count(std::string_view text) {
    return static_cast<std::size_t>(
        std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
  }

  // Whether the identifier is a name a command wrote (\sin, the name of
  // \operatorname{...}) rather than letters written as they stand.
  bool written_by_command(const Token& token) const {
    const auto offset = static_cast<std::size_t>(token.text.data() - normalized_.data());
    return std::binary_search(command_names_.begin(), command_names_.end(), offset);
  }

  std::string_view normalized_;
  const std::pmr::vector<std::size_t>& command_names_;
  TokenWindow tokens_;
  std::size_t position_ = 0;
  ParseState& state_;
};

bool contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

// Whether the IR value uses one of `names` as a variable: free, bound, or
// declared by a binder.
bool uses_as_variable(const json::Value& value, const std::set<std::string, std::less<>>& names) {
  if (value.is_array()) {
    return std::ranges::any_of(value.as_array(),
                               [&](const json::Value& element) { return uses_as_variable(element, names); });
  }
  if (!value.is_object()) return false;
  const json::Object& node = value.as_object();
  const std::string_view op = ir::operation_of(node);
  if (op == ir::op::FreeVariable || op == ir::op::BoundVariable) {
    const json::Value* name = node.find(ir::member::name);
    if (name != nullptr && name->is_string() && names.contains(name->as_string())) return true;
  }
  for (const std::string_view binder_member : {ir::member::bound_index, ir::member::bound_variable}) {
    const json::Value* symbol = node.find(binder_member);
    if (symbol != nullptr && symbol->is_string() && names.contains(symbol->as_string())) return true;
  }
  return std::ranges::any_of(node, [&](const json::Member& member) { return uses_as_variable(member.value, names); });
}

// A plain name followed by a parenthesis reads as a call, but where the same
// formula uses that name as a variable, as in p(1-p), x(1+x) or
// \frac{n(n+1)}{2}, the parenthesis as likely opens a factor of a product
// written without its sign. Either reading is a guess, so the formula is
// refused. A call of a name that is no variable (f(x), pi(x)) reads, and so
// does a call a command writes (\sin(x), \operatorname{f}(f)), which is a
// call whatever else the name stands for.
void refuse_called_variables(const json::Value& formula, const ParseState& state) {
  if (!state.plain_calls().empty() && uses_as_variable(formula, state.plain_calls())) refuse(kCalledVariable);
}

}  // namespace

void fail_nesting_too_deep() { refuse(kNestingTooDeep); }

Node make_node(json::Object object, int depth) {
  if (depth > kMaxNestingDepth) fail_nesting_too_deep();
  return Node{json::Value(std::move(object)), depth};
}

Node parse_tex_nested(std::string_view text, ParseState& state) {
  ParseState::Level level(state);
  // Text without line ends or comments (every binder piece) only needs its
  // ends trimmed; no copy is made.
  std::string prepared;
  std::string_view source;
  if (text.find_first_of("\n%") == std::string_view::npos) {
    source = trim_whitespace(text);
  } else {
    prepared = prepare_tex_source(text);
    source = prepared;
  }
  if (source.empty()) refuse(kEmptyTex);
  // Before any binder reads its groups, which would take "\}" for a brace.
  refuse_literal_symbols(source);

  // A binder is recognised only at the very start of its text.
  if (source.starts_with("\\sum_")) {
    return parse_indexed_binder(source, 5, ir::op::FiniteSum, ir::op::InfiniteSeries, state);
  }
  if (source.starts_with("\\prod_")) {
    return parse_indexed_binder(source, 6, ir::op::FiniteProduct, ir::op::InfiniteProduct, state);
  }
  if (source.starts_with("\\int_")) return parse_definite_integral(source, state);
  if (source.starts_with("\\lim_")) return parse_limit(source, state);
  if (source.starts_with("\\frac{d}{d")) return parse_derivative(source, state);

  if (has_subscript(source) && !contains(source, "\\sum")) refuse(kUndeclaredSubscript);
  if (contains(source, "\\sum") || contains(source, "\\int") || contains(source, "\\lim")) {
    throw QuorlinError::unsupported_native_component(kBinderComponent);
  }

  // Scratch of the call, on its context's memory when it has one.
  std::pmr::string normalized(memory::call_resource());
  normalized.reserve(source.size() + 8);
  std::pmr::vector<std::size_t> command_names(memory::call_resource());
  normalize_tex_into(normalized, source, state, command_names);
  Parser parser(normalized, command_names, state);
  try {
    Node result = parser.expression(0);
    if (!parser.at_end()) refuse(kTrailingTokens);
    return result;
  } catch (const QuorlinError&) {
    parser.refuse_untokenizable_rest();
    throw;
  }
}

json::Value parse_tex(std::string_view text) {
  // The formula's nodes lie in one arena, a few large blocks, rather than in
  // an allocation of its own each; on a context they are blocks it lends, so
  // a formula read again after the last one went reuses its memory. About 80
  // bytes of nodes are built per byte of TeX, so the first block holds most
  // formulas whole.
  json::BuildingArena arena(std::min(text.size(), kLargestTex) * kNodeBytesPerTexByte);
  ParseState state(arena.get());
  json::Value formula = parse_tex_nested(text, state).value;
  // Over the whole formula, since a binder's pieces are parsed apart: in
  // \sum_{k=1}^{n} n(k) the bound uses n as a variable and the body calls it.
  refuse_called_variables(formula, state);
  return formula;
}

}  // namespace quorlin::surface
