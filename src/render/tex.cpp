#include "render/tex.h"

#include <map>

#include "ir/node.h"
#include "ir/vocabulary.h"
#include "json/text.h"
#include "operation/kernel_operation.h"

namespace quorlin::render {

namespace {

using json::Array;
using json::Object;
using json::Value;

// Placeholders for missing members.
constexpr std::string_view kMissing = "?";
constexpr std::string_view kDefaultVariable = "x";
constexpr std::string_view kDefaultIndex = "i";
constexpr std::string_view kDefaultLower = "0";
constexpr std::string_view kDefaultUpperExclusive = "N";
constexpr std::string_view kDefaultFunction = "f";
// A value without a usable "op".
constexpr std::string_view kUnresolved = "\\operatorname{unresolved}";

constexpr std::string_view kOperatorOpen = "\\operatorname{";
constexpr std::string_view kCasesOpen = "\\begin{cases} ";
constexpr std::string_view kCasesClose = " \\end{cases}";
constexpr std::string_view kCaseSeparator = ", & ";
constexpr std::string_view kRowSeparator = " \\\\ ";
constexpr std::string_view kOtherwise = "\\text{otherwise}";
// Around a power's base that needs them.
constexpr std::string_view kBaseOpen = "\\left(";
constexpr std::string_view kBaseClose = "\\right)";

// Function-form operations whose bit width is shown as a subscript.
constexpr std::string_view kBitPrefix = "Bit";
constexpr std::string_view kRotatePrefix = "Rotate";

// TeX's standard math-operator commands: the only function names written as a
// command of their own when texts are escaped.
constexpr std::string_view kStandardOperators[] = {
    "arccos", "arcsin", "arctan", "arg", "cos", "cosh", "cot", "coth", "csc", "deg",
    "det",    "dim",    "exp",    "gcd", "hom", "inf",  "ker", "lg",   "ln",  "log",
    "max",    "min",    "sec",    "sin", "sinh", "sup", "tan", "tanh",
};

bool is_standard_operator(std::string_view name) {
  for (std::string_view known : kStandardOperators) {
    if (known == name) return true;
  }
  return false;
}

bool is_ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Whether the text ends in a control word (a backslash and letters), which a
// letter written next would lengthen into another command: \to followed by
// "ks" reads as \toks. Only the renderer's fixed TeX ends in one, and its
// longest command is short, so a longer run of letters is never a command.
bool ends_in_control_word(std::string_view text) {
  constexpr std::size_t kLongestFixedCommand = 32;
  std::size_t letters = 0;
  while (letters < text.size() && letters <= kLongestFixedCommand &&
         is_ascii_letter(text[text.size() - 1 - letters])) {
    ++letters;
  }
  if (letters == 0 || letters > kLongestFixedCommand) return false;
  std::size_t backslashes = 0;
  for (std::size_t i = text.size() - letters; i > 0 && text[i - 1] == '\\'; --i) ++backslashes;
  // A backslash after a backslash is a control symbol of its own: only an odd
  // run leaves one to start a control word.
  return backslashes % 2 == 1;
}

void append_escaped(std::string& out, std::string_view text) {
  constexpr char kHex[] = "0123456789abcdef";
  for (char c : text) {
    auto byte = static_cast<unsigned char>(c);
    switch (c) {
      case '\\': out += "\\textbackslash{}"; break;
      case '&': out += "\\&"; break;
      case '%': out += "\\%"; break;
      case '$': out += "\\$"; break;
      case '#': out += "\\#"; break;
      case '_': out += "\\_"; break;
      case '{': out += "\\{"; break;
      case '}': out += "\\}"; break;
      // TeX reads ^^ followed by two hexadecimal digits as the character they
      // name, so ^^5c is a backslash; ~ is an active character.
      case '^': out += "\\textasciicircum{}"; break;
      case '~': out += "\\textasciitilde{}"; break;
      // Brackets right after \item or \\ would be read as their optional
      // argument.
      case '[': out += "{[}"; break;
      case ']': out += "{]}"; break;
      default:
        // Control characters (line ends, the ignored NUL, the invalid DEL)
        // are shown by their code, as a JSON escape would write them.
        if (byte < 0x20 || byte == 0x7F) {
          out += "\\textbackslash{}u00";
          out += kHex[byte >> 4];
          out += kHex[byte & 0xF];
        } else {
          out += c;
        }
        break;
    }
  }
}

// Where rendering writes. Fixed TeX is appended as it stands; texts taken from
// the value (names, strings, JSON written inside the formula) go through
// put_text, which escapes them when the output must be safe to typeset from
// untrusted IR.
struct Output {
  std::string& text;
  bool escape_texts;

  Output& operator+=(std::string_view fixed) {
    text += fixed;
    return *this;
  }
  void put_text(std::string_view from_value) {
    if (escape_texts) {
      put_escaped(from_value);
    } else {
      text += from_value;
    }
  }
  void put_compact(const Value& value) {
    if (escape_texts) {
      put_escaped(json::to_compact(value));
    } else {
      json::write_compact(text, value);
    }
  }

 private:
  // An empty text is written as {} so that fixed TeX on either side cannot
  // meet (two superscript signs would make ^^), and a text starting with a
  // letter is set apart from a control word before it.
  void put_escaped(std::string_view from_value) {
    if (from_value.empty()) {
      text += "{}";
      return;
    }
    if (is_ascii_letter(from_value.front()) && ends_in_control_word(text)) text += ' ';
    append_escaped(text, from_value);
  }
};

void render(Output& out, const Value& value);

const Array& operands(const Object& node) {
  static const Array none;
  const Value* args = node.find(ir::member::args);
  return args && args->is_array() ? args->as_array() : none;
}

// (member m, default d): the TeX of the member when present, else d.
void render_member(Output& out, const Object& node, std::string_view key, std::string_view fallback) {
  if (const Value* member = node.find(key)) {
    render(out, *member);
  } else {
    out += fallback;
  }
}

// The member `inner` of the object member `outer`, if both exist.
const Value* nested_member(const Object& node, std::string_view outer, std::string_view inner) {
  const Value* container = node.find(outer);
  return container ? container->get(inner) : nullptr;
}

// The TeX of node.outer.inner when it exists, else of node.outer when it
// exists, else the missing placeholder: conditions and predicates may be the
// node itself or an object holding it under "expression".
void render_wrapped(Output& out, const Object& node, std::string_view outer) {
  if (const Value* inner = nested_member(node, outer, ir::member::expression)) {
    render(out, *inner);
  } else {
    render_member(out, node, outer, kMissing);
  }
}

void render_joined(Output& out, const Array& values, std::string_view separator) {
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (i > 0) out += separator;
    render(out, values[i]);
  }
}

void render_operand(Output& out, const Array& args, std::size_t index) {
  if (index < args.size()) {
    render(out, args[index]);
  } else {
    out += kMissing;
  }
}

// One rendering form per known operation.
struct Form {
  void (*render)(Output& out, const Object& node, std::string_view op, std::string_view separator);
  std::string_view separator;  // infix operations only
};

void render_constant(Output& out, const Object& node, std::string_view, std::string_view) {
  const Value* value = node.find(ir::member::value);
  if (!value) {
    out += kMissing;
  } else if (value->is_string()) {
    out.put_text(value->as_string());
  } else {
    out.put_compact(*value);
  }
}

void render_variable(Output& out, const Object& node, std::string_view, std::string_view) {
  out.put_text(operation::string_member_or(node, ir::member::name, kMissing));
}

void render_indexed(Output& out, const Object& node, std::string_view, std::string_view) {
  out.put_text(operation::string_member_or(node, ir::member::name, kMissing));
  out += "_{";
  if (const Value* indices = node.find(ir::member::indices); indices && indices->is_array()) {
    render_joined(out, indices->as_array(), ",");
  }
  out += "}";
}

// A call is written as the command of its name; when texts are escaped, only
// TeX's standard operators are, and any other name goes inside
// \operatorname, so no name from the value can become a command.
void render_call(Output& out, const Object& node, std::string_view, std::string_view) {
  std::string_view name = operation::string_member_or(node, ir::member::name, kDefaultFunction);
  if (!out.escape_texts || is_standard_operator(name)) {
    out += "\\";
    out += name;
  } else {
    out += kOperatorOpen;
    out.put_text(name);
    out += "}";
  }
  out += "(";
  render_joined(out, operands(node), ",");
  out += ")";
}

void render_infix(Output& out, const Object& node, std::string_view, std::string_view separator) {
  out += "{";
  render_joined(out, operands(node), separator);
  out += "}";
}

// Whether an operand set as a power's base would give its own operation away
// to the superscript: every infix operation but the power itself, a fraction
// and a binder, whose body runs on to the right (a predicate is set as its
// expression).
bool binds_looser_than_power(const Value& operand) {
  namespace op = ir::op;
  static constexpr std::string_view kLooser[] = {
      op::Add,    op::Subtract,   op::Multiply,   op::Divide,    op::Modulo,   op::FloorDivide,
      op::BitAnd, op::BitOr,      op::BitXor,     op::ShiftLeft, op::ShiftRight, op::LogicalAnd,
      op::LogicalOr, op::FiniteSum, op::InfiniteSeries, op::Integral, op::Limit,
  };
  const Object* node = operand.if_object();
  if (!node) return false;
  const std::string_view name = ir::operation_of(*node);
  if (name == op::Predicate) {
    const Value* expression = node->find(ir::member::expression);
    return expression && binds_looser_than_power(*expression);
  }
  for (std::string_view looser : kLooser) {
    if (looser == name) return true;
  }
  return false;
}

// {base^exponent}, the base in parentheses when it starts with a minus sign
// (a negation, a negative number) or binds looser than the power: {-x^2}
// reads as -(x^2) and {{a+b}^2} is typeset as a+b^2. With more operands,
// every one followed by ^ is set as a base.
void render_power(Output& out, const Object& node, std::string_view, std::string_view separator) {
  const Array& args = operands(node);
  out += "{";
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (i > 0) out += separator;
    const std::size_t start = out.text.size();
    render(out, args[i]);
    const bool is_base = i + 1 < args.size();
    if (is_base && (binds_looser_than_power(args[i]) || out.text.compare(start, 1, "-") == 0)) {
      out.text.insert(start, kBaseOpen);
      out += kBaseClose;
    }
  }
  out += "}";
}

void render_divide(Output& out, const Object& node, std::string_view, std::string_view) {
  const Array& args = operands(node);
  out += "\\frac{";
  render_operand(out, args, 0);
  out += "}{";
  render_operand(out, args, 1);
  out += "}";
}

void render_negate(Output& out, const Object& node, std::string_view, std::string_view) {
  out += "-";
  render_operand(out, operands(node), 0);
}

void render_logical_not(Output& out, const Object& node, std::string_view, std::string_view) {
  out += "\\neg(";
  render_operand(out, operands(node), 0);
  out += ")";
}

void render_bit_not(Output& out, const Object& node, std::string_view, std::string_view) {
  out += "\\operatorname{bitnot}(";
  render_operand(out, operands(node), 0);
  out += ")";
}

// \operatorname{Op}_{width}(operands): the operands are "args" when it is an
// array, else the single "value" when present.
void render_named(Output& out, const Object& node, std::string_view op, std::string_view) {
  out += kOperatorOpen;
  out += op;
  out += "}";
  if (op.starts_with(kBitPrefix) || op.starts_with(kRotatePrefix)) {
    if (const Value* width = nested_member(node, ir::member::bit_representation, ir::member::width)) {
      out += "_{";
      out.put_compact(*width);
      out += "}";
    }
  }
  out += "(";
  const Value* args = node.find(ir::member::args);
  if (args && args->is_array()) {
    render_joined(out, args->as_array(), ",");
  } else if (const Value* value = node.find(ir::member::value)) {
    render(out, *value);
  }
  out += ")";
}

void render_select(Output& out, const Object& node, std::string_view, std::string_view) {
  out += kCasesOpen;
  render_member(out, node, ir::member::then_branch, kMissing);
  out += kCaseSeparator;
  render_wrapped(out, node, ir::member::condition);
  out += kRowSeparator;
  render_member(out, node, ir::member::else_branch, kMissing);
  out += kCaseSeparator;
  out += kOtherwise;
  out += kCasesClose;
}

void render_piecewise(Output& out, const Object& node, std::string_view, std::string_view) {
  out += kCasesOpen;
  bool first = true;
  if (const Value* cases = node.find(ir::member::cases); cases && cases->is_array()) {
    for (const Value& row : cases->as_array()) {
      if (!first) out += kRowSeparator;
      first = false;
      if (const Object* entry = row.if_object()) {
        render_member(out, *entry, ir::member::expression, kMissing);
        out += kCaseSeparator;
        render_wrapped(out, *entry, ir::member::predicate);
      } else {
        out += kMissing;
        out += kCaseSeparator;
        out += kMissing;
      }
    }
  }
  if (const Value* otherwise = node.find(ir::member::otherwise)) {
    if (!first) out += kRowSeparator;
    render(out, *otherwise);
    out += kCaseSeparator;
    out += kOtherwise;
  }
  out += kCasesClose;
}

void render_predicate(Output& out, const Object& node, std::string_view, std::string_view) {
  render_member(out, node, ir::member::expression, kMissing);
}

void render_finite_sum(Output& out, const Object& node, std::string_view, std::string_view) {
  out += "\\sum_{";
  out.put_text(operation::string_member_or(node, ir::member::bound_index, kDefaultIndex));
  out += "=";
  if (const Value* lower = nested_member(node, ir::member::index_domain, ir::member::lower)) {
    render(out, *lower);
  } else {
    out += kDefaultLower;
  }
  out += "}^{";
  if (const Value* upper = nested_member(node, ir::member::index_domain, ir::member::upper_exclusive)) {
    render(out, *upper);
  } else {
    out += kDefaultUpperExclusive;
  }
  out += "-1} ";
  render_member(out, node, ir::member::body, kMissing);
}

// The lower bound of an infinite series is a member of the node itself.
void render_infinite_series(Output& out, const Object& node, std::string_view, std::string_view) {
  out += "\\sum_{";
  out.put_text(operation::string_member_or(node, ir::member::bound_index, kDefaultIndex));
  out += "=";
  render_member(out, node, ir::member::lower, kDefaultLower);
  out += "}^{\\infty} ";
  render_member(out, node, ir::member::body, kMissing);
}

void render_integral(Output& out, const Object& node, std::string_view, std::string_view) {
  out += "\\int_{";
  render_member(out, node, ir::member::lower, kMissing);
  out += "}^{";
  render_member(out, node, ir::member::upper, kMissing);
  out += "} ";
  render_member(out, node, ir::member::integrand, kMissing);
  out += "\\,d";
  out.put_text(operation::string_member_or(node, ir::member::variable, kDefaultVariable));
}

void render_limit(Output& out, const Object& node, std::string_view, std::string_view) {
  out += "\\lim_{";
  out.put_text(operation::string_member_or(node, ir::member::variable, kDefaultVariable));
  out += "\\to";
  render_member(out, node, ir::member::target, kMissing);
  out += "} ";
  render_member(out, node, ir::member::body, kMissing);
}

const std::map<std::string_view, Form>& forms() {
  namespace op = ir::op;
  static const std::map<std::string_view, Form> table = {
      {op::Constant, {render_constant, {}}},
      {op::FreeVariable, {render_variable, {}}},
      {op::BoundVariable, {render_variable, {}}},
      {op::IndexedValue, {render_indexed, {}}},
      {op::FunctionCall, {render_call, {}}},

      {op::Add, {render_infix, "+"}},
      {op::Subtract, {render_infix, "-"}},
      {op::Multiply, {render_infix, "\\,"}},
      {op::Power, {render_power, "^"}},
      {op::Modulo, {render_infix, "\\bmod"}},
      {op::FloorDivide, {render_infix, "//"}},
      {op::BitAnd, {render_infix, "\\mathbin{\\&}"}},
      {op::BitOr, {render_infix, "\\mathbin{|}"}},
      {op::BitXor, {render_infix, "\\mathbin{\\oplus}"}},
      {op::ShiftLeft, {render_infix, "\\ll"}},
      {op::ShiftRight, {render_infix, "\\gg"}},
      {op::LogicalAnd, {render_infix, "\\land"}},
      {op::LogicalOr, {render_infix, "\\lor"}},

      {op::Divide, {render_divide, {}}},
      {op::Negate, {render_negate, {}}},
      {op::LogicalNot, {render_logical_not, {}}},
      {op::BitNot, {render_bit_not, {}}},

      {op::Clamp, {render_named, {}}},
      {op::DivMod, {render_named, {}}},
      {op::Indicator, {render_named, {}}},
      {op::Conjugate, {render_named, {}}},
      {op::Magnitude, {render_named, {}}},
      {op::BitFieldInsert, {render_named, {}}},
      {op::BitFieldExtract, {render_named, {}}},
      {op::RotateLeft, {render_named, {}}},
      {op::RotateRight, {render_named, {}}},
      {op::EncodeBits, {render_named, {}}},
      {op::DecodeBits, {render_named, {}}},
      {op::Minimum, {render_named, {}}},
      {op::Maximum, {render_named, {}}},
      {op::PopCount, {render_named, {}}},
      {op::RealPart, {render_named, {}}},
      {op::ImagPart, {render_named, {}}},
      {op::Argument, {render_named, {}}},
      {op::Quotient, {render_named, {}}},

      {op::Select, {render_select, {}}},
      {op::Piecewise, {render_piecewise, {}}},
      {op::Predicate, {render_predicate, {}}},

      {op::FiniteSum, {render_finite_sum, {}}},
      {op::InfiniteSeries, {render_infinite_series, {}}},
      {op::Integral, {render_integral, {}}},
      {op::Limit, {render_limit, {}}},
  };
  return table;
}

void render(Output& out, const Value& value) {
  const Object* node = value.if_object();
  const std::string_view op = node ? ir::operation_of(*node) : std::string_view();
  if (op.empty()) {
    out += kUnresolved;
    return;
  }
  const auto& table = forms();
  auto form = table.find(op);
  if (form == table.end()) {
    // Unknown operations show their name only, never their operands.
    out += kOperatorOpen;
    out.put_text(op);
    out += "}";
    return;
  }
  form->second.render(out, *node, op, form->second.separator);
}

}  // namespace

std::string to_tex(const Value& value) {
  std::string text;
  Output out{text, false};
  render(out, value);
  return text;
}

std::string to_escaped_tex(const Value& value) {
  std::string text;
  Output out{text, true};
  render(out, value);
  return text;
}

std::string field_tex(const Value& node, std::string_view key, std::string_view fallback) {
  std::string text;
  Output out{text, false};
  if (const Object* object = node.if_object()) {
    render_member(out, *object, key, fallback);
  } else {
    out += fallback;
  }
  return text;
}

std::string escaped(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  append_escaped(out, text);
  return out;
}

}  // namespace quorlin::render
