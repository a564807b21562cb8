#include "render/tex.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <unordered_map>
#include <vector>

#include "ir/literal.h"
#include "ir/node.h"
#include "ir/vocabulary.h"
#include "json/text.h"
#include "operation/kernel_operation.h"

namespace quorlin::render {

namespace {

using json::Array;
using json::Object;
using json::Value;

// The placeholder for a missing member: an operand, body, bound, name or
// value. Never a letter, which could be read as a variable.
constexpr std::string_view kMissing = "?";
// After the variable of a binder whose scope holds a free variable of the
// same name: the bound one is shown primed (i'), the free one as it is.
constexpr std::string_view kPrime = "'";
// A value without a usable "op".
constexpr std::string_view kUnresolved = "\\operatorname{unresolved}";

constexpr std::string_view kOperatorOpen = "\\operatorname{";
constexpr std::string_view kCasesOpen = "\\begin{cases} ";
constexpr std::string_view kCasesClose = " \\end{cases}";
constexpr std::string_view kCaseSeparator = ", & ";
constexpr std::string_view kRowSeparator = " \\\\ ";
constexpr std::string_view kOtherwise = "\\text{otherwise}";
// Around an operand whose grouping the page would not show otherwise.
constexpr std::string_view kGroupOpen = "\\left(";
constexpr std::string_view kGroupClose = "\\right)";
// Around what an operation written by name carries. Brackets, which the TeX
// reader does not read: \operatorname{f}(x) is the call of f, which an
// operation named f is not.
constexpr std::string_view kOperandsOpen = "\\left[";
constexpr std::string_view kOperandsClose = "\\right]";
// The multiplication sign: U+00B7 MIDDLE DOT, the one the TeX reader reads
// (\cdot and \times may stand for other products, and \, for none).
constexpr std::string_view kTimes = "\xC2\xB7";
constexpr std::string_view kPi = "\\pi";
constexpr std::string_view kTextOpen = "\\text{";
// A variable name other than one letter: upright, its characters escaped.
constexpr std::string_view kNameOpen = "\\mathrm{";
// Between the operands and members of an operation written by name.
constexpr std::string_view kListSeparator = ", ";
// Around the members of an object and the elements of an array shown as a
// member's value.
constexpr std::string_view kBraceOpen = "\\left\\{";
constexpr std::string_view kBraceClose = "\\right\\}";
constexpr std::string_view kBracketOpen = "\\left[";
constexpr std::string_view kBracketClose = "\\right]";
constexpr std::string_view kInfinity = "\\infty";

// The refusal of a checked rendering for a variable name that no TeX reads
// back as that name.
constexpr std::string_view kUnrenderableName =
    "UNRENDERABLE_NAME: a name must be non-empty and free of control characters to read back";

// Function-form operations whose bit width is shown as a subscript.
constexpr std::string_view kBitPrefix = "Bit";
constexpr std::string_view kRotatePrefix = "Rotate";

// The evaluated functions that are TeX math-operator commands of their own,
// written \sin(x); the TeX reader reads each as a call.
constexpr std::string_view kOperatorCommands[] = {ir::function::cos, ir::function::cosh, ir::function::exp,
                                                   ir::function::log, ir::function::sin, ir::function::sinh,
                                                   ir::function::tan, ir::function::tanh};

// The functions the evaluator computes, which the TeX reader reads as calls
// when written \sin(x), \sqrt{x} or \operatorname{floor}(x): the name a call
// carries and the operation that computes the same function.
struct EvaluatedFunction {
  std::string_view call;
  std::string_view op;
};

constexpr EvaluatedFunction kEvaluatedFunctions[] = {
    {ir::function::abs, ir::op::Abs},     {ir::function::sqrt, ir::op::Sqrt},   {ir::function::exp, ir::op::Exp},
    {ir::function::log, ir::op::Log},     {ir::function::sin, ir::op::Sin},     {ir::function::cos, ir::op::Cos},
    {ir::function::tan, ir::op::Tan},     {ir::function::sinh, ir::op::Sinh},   {ir::function::cosh, ir::op::Cosh},
    {ir::function::tanh, ir::op::Tanh},   {ir::function::floor, ir::op::Floor}, {ir::function::ceil, ir::op::Ceil},
};

// The call name of the function an operation computes.
std::string_view call_name_of(std::string_view op) {
  for (const EvaluatedFunction& known : kEvaluatedFunctions) {
    if (known.op == op) return known.call;
  }
  return {};
}

bool is_ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }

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

// A control character (C0, DEL or C1) has no glyph: a name holding one is
// not shown by the page.
bool is_control_character(char32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

// Whether a variable name written by append_name_characters reads back as
// itself: not empty, well-formed UTF-8, and no control character.
bool is_readable_name(std::string_view name) {
  if (name.empty()) return false;
  for (std::size_t i = 0; i < name.size();) {
    const json::Utf8Character c = json::decode_utf8(name, i);
    if (c.length == 0 || is_control_character(c.value)) return false;
    i += c.length;
  }
  return true;
}

void append_hexadecimal(std::string& out, std::uint32_t value, int digits) {
  constexpr char kHex[] = "0123456789abcdef";
  for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4) out += kHex[(value >> shift) & 0xF];
}

// The characters of a name inside \mathrm{...}, each set by math mode as
// itself: TeX's special characters as the commands that set them, a space
// as "\ " (math mode drops plain spaces), every other printable character
// as it is. A command made of letters is always followed by a space, which
// TeX skips, so no character after it lengthens its name. A control
// character or a byte outside UTF-8 is shown by its code in \mathtt, which
// the TeX reader refuses: such a name never reads back as another one.
void append_name_characters(std::string& out, std::string_view name) {
  for (std::size_t i = 0; i < name.size();) {
    const json::Utf8Character c = json::decode_utf8(name, i);
    if (c.length == 0) {
      out += "\\mathtt{\\backslash x";
      append_hexadecimal(out, static_cast<unsigned char>(name[i]), 2);
      out += "}";
      ++i;
      continue;
    }
    switch (c.value) {
      case ' ': out += "\\ "; break;
      case '\\': out += "\\backslash "; break;
      case '{': out += "\\lbrace "; break;
      case '}': out += "\\rbrace "; break;
      case '#': out += "\\#"; break;
      case '$': out += "\\$"; break;
      case '%': out += "\\%"; break;
      case '&': out += "\\&"; break;
      case '_': out += "\\_"; break;
      case '^': out += "\\char94 "; break;
      case '~': out += "\\char126 "; break;
      default:
        if (is_control_character(c.value)) {
          out += "\\mathtt{\\backslash u";
          append_hexadecimal(out, static_cast<std::uint32_t>(c.value), 4);
          out += "}";
        } else {
          out.append(name.substr(i, c.length));
        }
        break;
    }
    i += c.length;
  }
}

// The variable a binder brings into scope, as the rendering shows it: its
// name, primed when a free variable of that name stands in the binder's
// scope, so the two are shown apart (\sum_{i'=0}^{10-1} i sums the free i).
struct BoundName {
  std::string_view name;
  bool primed;
};

// Where rendering writes. Fixed TeX is appended as it stands; texts taken from
// the value (strings, JSON written inside the formula) go through put_text,
// which escapes them when the output must be safe to typeset from untrusted
// IR, and variable names through put_name, which writes them so that the
// TeX reader reads them back as the same names in either case.
struct Output {
  std::string& text;
  bool escape_texts;
  // Whether a variable name that cannot read back is refused rather than
  // written.
  bool refuse_unreadable_names = false;
  // The variables of the binders whose scope the rendering is in, innermost
  // last: a BoundVariable is the nearest of its name.
  std::vector<BoundName> bound;

  Output& operator+=(std::string_view fixed) {
    text += fixed;
    return *this;
  }
  void put_text(std::string_view from_value) {
    if (escape_texts) {
      put_escaped(from_value);
    } else {
      separate_from_control_word(from_value);
      text += from_value;
    }
  }
  void put_compact(const Value& value) {
    if (escape_texts) {
      put_escaped(json::to_compact(value));
    } else {
      put_text(json::to_compact(value));
    }
  }
  // One ASCII letter is written as it is, as the TeX reader reads a
  // variable; every other name (pi, x-y, 2, x_1, the empty name) in
  // \mathrm{...}, which the reader reads as a name whatever its characters,
  // and never as the constant pi, a difference or a number.
  void put_name(std::string_view name) {
    if (name.size() == 1 && is_ascii_letter(name.front())) {
      separate_from_control_word(name);
      text += name;
      return;
    }
    if (refuse_unreadable_names && !is_readable_name(name)) operation::refuse(kUnrenderableName);
    text += kNameOpen;
    append_name_characters(text, name);
    text += "}";
  }

 private:
  // A text starting with a letter is set apart from a control word before
  // it: \bmod followed by b would read as \bmodb.
  void separate_from_control_word(std::string_view next) {
    if (!next.empty() && is_ascii_letter(next.front()) && ends_in_control_word(text)) text += ' ';
  }
  // An empty text is written as {} so that fixed TeX on either side cannot
  // meet (two superscript signs would make ^^).
  void put_escaped(std::string_view from_value) {
    if (from_value.empty()) {
      text += "{}";
      return;
    }
    separate_from_control_word(from_value);
    append_escaped(text, from_value);
  }
};

void render(Output& out, const Value& value);

constexpr std::size_t kAnyOperandCount = static_cast<std::size_t>(-1);

const Array kEmptyArray;

const Array& operands(const Object& node) {
  const Value* args = node.find(ir::member::args);
  return args && args->is_array() ? args->as_array() : kEmptyArray;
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

void render_joined(Output& out, const Array& values, std::string_view separator) {
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (i > 0) out += separator;
    render(out, values[i]);
  }
}

// ---- Binders and the variables they bind ----------------------------------

// Whether a FreeVariable named `name` stands anywhere in the value.
bool holds_free_variable(const Value& value, std::string_view name) {
  if (const Array* elements = value.if_array()) {
    return std::any_of(elements->begin(), elements->end(),
                       [&](const Value& element) { return holds_free_variable(element, name); });
  }
  const Object* node = value.if_object();
  if (node == nullptr) return false;
  if (ir::operation_of(*node) == ir::op::FreeVariable) {
    const json::String* own = node->find_string(ir::member::name);
    return own != nullptr && std::string_view(*own) == name;
  }
  for (const json::Member& member : *node) {
    if (holds_free_variable(member.value, name)) return true;
  }
  return false;
}

// The variable `name` that a node, whose operation is `op`, binds: primed
// when a free variable of that name stands in a member the binding is in
// force in (every member but the bounds, which are read in the scope around
// the binder, as the TeX reader reads them).
BoundName bound_name(const Object& node, std::string_view op, std::string_view name) {
  for (const json::Member& member : node) {
    if (!ir::read_outside_binder_scope(op, member.key) && holds_free_variable(member.value, name)) {
      return {name, true};
    }
  }
  return {name, false};
}

// The variables a node binds: its members of ir::kScopingMembers that hold a
// text, whatever its operation.
struct NodeBindings {
  std::array<std::string_view, ir::kScopingMembers.size()> members{};
  std::array<BoundName, ir::kScopingMembers.size()> names{};
  std::size_t count = 0;

  // The shown name of the variable bound through `member`, if any.
  const BoundName* through(std::string_view member) const {
    for (std::size_t i = 0; i < count; ++i) {
      if (members[i] == member) return &names[i];
    }
    return nullptr;
  }
};

NodeBindings bindings_of(const Object& node, std::string_view op) {
  NodeBindings bindings;
  for (std::string_view key : ir::kScopingMembers) {
    if (const json::String* name = node.find_string(key)) {
      bindings.members[bindings.count] = key;
      bindings.names[bindings.count++] = bound_name(node, op, *name);
    }
  }
  return bindings;
}

// The index of a sum or product notation, as its binder shows it; none when
// "bound_index" names none.
std::optional<BoundName> index_variable(const Object& node, std::string_view op) {
  const json::String* index = node.find_string(ir::member::bound_index);
  if (index == nullptr) return std::nullopt;
  return bound_name(node, op, *index);
}

// Brings a node's variables into scope for the members they are in force in,
// and takes them out again.
void open_scope(Output& out, const NodeBindings& bindings) {
  out.bound.insert(out.bound.end(), bindings.names.begin(), bindings.names.begin() + bindings.count);
}

void close_scope(Output& out, const NodeBindings& bindings) {
  out.bound.resize(out.bound.size() - bindings.count);
}

// A binder's variable where the binder shows it.
void put_bound_name(Output& out, const BoundName& variable) {
  out.put_text(variable.name);
  if (variable.primed) out += kPrime;
}

// The members that name the variable of a sum or product notation, and of an
// integral, limit or derivative notation ("variable", or "bound_variable" as
// the TeX reader writes it).
constexpr std::string_view kIndexMembers[] = {ir::member::bound_index};
constexpr std::string_view kVariableMembers[] = {ir::member::variable, ir::member::bound_variable};

// Whether a binder notation, which shows one variable named by one of
// `shown`, shows every variable the node binds: it binds at most one, through
// one of those members. Any other node is written by name.
template <std::size_t N>
bool notation_shows_bindings(const Object& node, const std::string_view (&shown)[N]) {
  std::size_t bound = 0;
  for (std::string_view key : ir::kScopingMembers) {
    if (node.find_string(key) == nullptr) continue;
    if (++bound > 1 || std::find(std::begin(shown), std::end(shown), key) == std::end(shown)) return false;
  }
  return true;
}

// What a notation reads in a member it shows: any value, a name (a text),
// or a list (an array). A member holding another kind of value would be
// shown as missing or empty.
enum class Holds { Any, Name, List };

struct ShownMember {
  std::string_view key;
  Holds holds = Holds::Any;
};

using ShownMembers = std::span<const ShownMember>;

// The members each notation shows, besides "op". A node that carries any
// other member, but those naming where it came from or how it was written,
// is written by name with all it carries: its notation would drop that
// member, or show a `?` where the member's value sits ("argument" on a
// Limit, "integrand" on a DefiniteIntegral, a top-level "lower" on a
// FiniteSum, "args" on an IfThenElse).
namespace shown {
namespace member = ir::member;
constexpr ShownMember kConstant[] = {{member::op}, {member::value}};
constexpr ShownMember kVariable[] = {{member::op}, {member::name, Holds::Name}};
constexpr ShownMember kIndexed[] = {{member::op}, {member::name, Holds::Name}, {member::indices, Holds::List}};
constexpr ShownMember kCall[] = {{member::op}, {member::name, Holds::Name}, {member::args, Holds::List}};
constexpr ShownMember kOperands[] = {{member::op}, {member::args, Holds::List}};
constexpr ShownMember kSelect[] = {{member::op}, {member::condition}, {member::then_branch}, {member::else_branch}};
constexpr ShownMember kPiecewise[] = {{member::op}, {member::cases, Holds::List}, {member::otherwise}};
// A binder shows its index only when it names one: a "bound_index" of
// another kind (a variable node, a number) binds nothing, and a sum over it
// is not the sum of its notation.
constexpr ShownMember kFiniteBinder[] = {
    {member::op}, {member::bound_index, Holds::Name}, {member::index_domain}, {member::body}};
// An infinite series' "convergence_status" is what is known of it, not part
// of its terms, and is not shown.
constexpr ShownMember kInfiniteBinder[] = {{member::op},
                                           {member::bound_index, Holds::Name},
                                           {member::lower},
                                           {member::body},
                                           {member::convergence_status}};
constexpr ShownMember kIntegral[] = {{member::op},    {member::variable, Holds::Name}, {member::bound_variable, Holds::Name},
                                     {member::lower}, {member::upper},                 {member::integrand}};
constexpr ShownMember kDefiniteIntegral[] = {{member::op},    {member::variable, Holds::Name},
                                             {member::bound_variable, Holds::Name},
                                             {member::lower}, {member::upper}, {member::body}};
constexpr ShownMember kLimit[] = {{member::op},     {member::variable, Holds::Name}, {member::bound_variable, Holds::Name},
                                  {member::target}, {member::direction},             {member::body}};
constexpr ShownMember kDerivative[] = {{member::op},    {member::variable, Holds::Name},
                                       {member::bound_variable, Holds::Name},
                                       {member::order}, {member::body}};
constexpr ShownMember kInfinity[] = {{member::op}, {member::direction}};
}  // namespace shown

// Whether a member's value is what a notation reads there.
bool holds_shown_kind(const Value& value, Holds holds) {
  switch (holds) {
    case Holds::Any: return true;
    case Holds::Name: return value.is_string();
    case Holds::List: return value.is_array();
  }
  return false;
}

// Whether a notation showing `members` shows everything the node carries:
// each of its members but those naming where it came from or how it was
// written is one of them, holding what the notation reads there.
bool notation_shows_members(const Object& node, ShownMembers members) {
  for (const json::Member& member : node) {
    if (ir::is_incidental_member(member.key)) continue;
    const auto known = std::find_if(members.begin(), members.end(),
                                    [&](const ShownMember& shown) { return shown.key == member.key; });
    if (known == members.end() || !holds_shown_kind(member.value, known->holds)) return false;
  }
  return true;
}

// What a condition or predicate holding its node under "expression" carries
// besides it: the Boolean "codomain" it names, and an "op" only when that is
// "Predicate" (any other operation is a node of its own, shown as itself).
constexpr ShownMember kConditionWrapper[] = {{ir::member::op}, {ir::member::expression}, {ir::member::codomain}};

bool is_condition_wrapper(const Value& condition) {
  const Object* wrapper = condition.if_object();
  if (wrapper == nullptr || !wrapper->contains(ir::member::expression)) return false;
  const Value* op = wrapper->find(ir::member::op);
  const bool predicate = op == nullptr || (op->is_string() && op->as_string() == ir::op::Predicate);
  return predicate && notation_shows_members(*wrapper, kConditionWrapper);
}

void render_data(Output& out, const Value& value);

// The TeX of a condition or predicate, node.outer: of the node it wraps under
// "expression" when it is such a wrapper, else of itself (an object that is
// neither a node nor a wrapper as its members), else (missing) the missing
// placeholder.
void render_wrapped(Output& out, const Object& node, std::string_view outer) {
  const Value* condition = node.find(outer);
  if (condition == nullptr) {
    out += kMissing;
  } else if (is_condition_wrapper(*condition)) {
    render(out, *condition->get(ir::member::expression));
  } else if (condition->is_object()) {
    render_data(out, *condition);
  } else {
    render(out, *condition);
  }
}

// One rendering form per known operation.
struct Form {
  void (*render)(Output& out, const Object& node, std::string_view op, std::string_view separator);
  std::string_view separator;  // infix operations; the symbol of sums and products
  // The operands ("args") the form shows, when it has a count of its own: a
  // node given another count (or no "args" array) is written by name with
  // all it carries, as the form would drop or invent operands.
  std::size_t operand_count = kAnyOperandCount;
  // The members the notation shows; a node carrying any other is written by
  // name. Empty for the forms that decide this themselves.
  ShownMembers members = {};
};

bool has_operand_count(const Object& node, std::size_t count);

// Whether a node of a known operation is written in its form's notation:
// with the form's own operand count, carrying only what the notation shows.
bool shown_in_notation(const Object& node, const Form& form) {
  if (form.operand_count != kAnyOperandCount && !has_operand_count(node, form.operand_count)) return false;
  return form.members.empty() || notation_shows_members(node, form.members);
}

// How tightly a rendering holds together, loosest first: a reader of the
// typeset formula, and the TeX reader, take an operand as written only when
// it binds at least as tightly as its place asks, and see it in parentheses
// otherwise. Braces group nothing on the page, so they never count.
enum class Binding {
  Loose,     // the other infix operations, and binders whose body runs on
  Sum,       // a+b, a-b; a number with an exponent (1e-7 shows a minus)
  Product,   // a·b
  Negation,  // -a
  Power,     // a^{b}
  Fraction,  // \frac{a}{b}: closed, but a superscript beside it may be taken for the denominator's
  Atom,      // names, numbers, calls and every other closed form
};

struct Shape {
  Binding binding;
  bool leading_minus;  // the rendering starts with a minus sign
};

constexpr Shape kAtom{Binding::Atom, false};

// The infix operations written in braces with their separator, which the
// TeX reader does not read.
bool is_other_infix(std::string_view op) {
  namespace op_name = ir::op;
  static constexpr std::string_view kOthers[] = {
      op_name::Modulo,    op_name::FloorDivide, op_name::BitAnd,     op_name::BitOr,     op_name::BitXor,
      op_name::ShiftLeft, op_name::ShiftRight,  op_name::LogicalAnd, op_name::LogicalOr,
  };
  for (std::string_view other : kOthers) {
    if (other == op) return true;
  }
  return false;
}

bool is_first_derivative(const Object& node);

// Binders written in their notation, whose body runs on to the right of the
// rendering.
bool body_runs_on(const Object& node, std::string_view op) {
  namespace op_name = ir::op;
  if (op == op_name::Derivative) return is_first_derivative(node) && notation_shows_bindings(node, kVariableMembers);
  static constexpr std::string_view kIndexBinders[] = {op_name::FiniteSum,      op_name::FiniteProduct,
                                                       op_name::FiniteMaximum,  op_name::FiniteMinimum,
                                                       op_name::InfiniteSeries, op_name::InfiniteProduct};
  static constexpr std::string_view kVariableBinders[] = {op_name::Integral, op_name::DefiniteIntegral,
                                                          op_name::Limit};
  if (std::find(std::begin(kIndexBinders), std::end(kIndexBinders), op) != std::end(kIndexBinders)) {
    return notation_shows_bindings(node, kIndexMembers);
  }
  if (std::find(std::begin(kVariableBinders), std::end(kVariableBinders), op) != std::end(kVariableBinders)) {
    return notation_shows_bindings(node, kVariableMembers);
  }
  return false;
}

Shape shape_of(const Value& value);

// Whether the node's "args" is an array of `count` operands: an arithmetic
// node of any other shape is written by name, closed in itself.
bool has_operand_count(const Object& node, std::size_t count) {
  const Value* args = node.find(ir::member::args);
  return args != nullptr && args->is_array() && args->as_array().size() == count;
}

// Add, Subtract, Multiply and Power of two operands bind as their operation,
// starting with a minus sign when the first operand does and is not set in
// parentheses.
Shape chain_shape(const Object& node, Binding binding) {
  if (!has_operand_count(node, 2)) return kAtom;
  if (binding == Binding::Power) return {binding, false};
  const Shape first = shape_of(operands(node)[0]);
  return {binding, first.binding >= binding && first.leading_minus};
}

// How a number Constant is written: the text of its literal when it keeps
// one that writes its value, so the rendering reads back as the literal
// written and not as the double beside it (a "+" sign left off, which the
// TeX reader would not take); otherwise its value's compact JSON text, except
// that an integral double whose shortest text is another number (2^64 is
// 1.8446744073709552e+19) is written as the integer it is, which reads back
// as that double.
std::string number_text(const Object& node, const Value& value) {
  if (const json::String* literal = ir::written_literal_text(node)) {
    std::string_view text = *literal;
    if (text.front() == '+') text.remove_prefix(1);
    return std::string(text);
  }
  std::string text = json::to_compact(value);
  const json::Number& number = value.as_number();
  if (number.kind() != json::NumberKind::Double) return text;
  const double exact = number.as_double_exact();
  if (std::trunc(exact) != exact || ir::holds_exactly(text, exact)) return text;
  // The digits of a finite double: at most 309 of them, and a sign.
  char digits[320];
  const std::to_chars_result written = std::to_chars(digits, digits + sizeof digits, exact, std::chars_format::fixed, 0);
  return std::string(digits, written.ptr);
}

Shape constant_shape(const Object& node) {
  const Value* value = node.find(ir::member::value);
  if (value == nullptr || !value->is_number()) return kAtom;
  const std::string text = number_text(node, *value);
  const bool has_exponent = text.find_first_of("eE") != std::string::npos;
  return {has_exponent ? Binding::Sum : Binding::Atom, text.front() == '-'};
}

const Form* form_of(std::string_view op);

Shape shape_of(const Value& value) {
  namespace op_name = ir::op;
  const Object* node = value.if_object();
  if (node == nullptr) return kAtom;
  const std::string_view op = ir::operation_of(*node);
  // A node written by name is closed in itself.
  if (const Form* form = form_of(op); form == nullptr || !shown_in_notation(*node, *form)) return kAtom;
  // Variables, the commonest operands, are atoms.
  if (op == op_name::FreeVariable || op == op_name::BoundVariable || op == op_name::IndexedValue) return kAtom;
  if (op == op_name::Constant) return constant_shape(*node);
  if (op == op_name::Negate) return has_operand_count(*node, 1) ? Shape{Binding::Negation, true} : kAtom;
  if (op == op_name::Infinity) {
    const bool negative = operation::string_member_or(*node, ir::member::direction, {}) == ir::word::negative;
    return negative ? Shape{Binding::Negation, true} : kAtom;
  }
  if (op == op_name::Divide) return has_operand_count(*node, 2) ? Shape{Binding::Fraction, false} : kAtom;
  if (op == op_name::Add || op == op_name::Subtract) return chain_shape(*node, Binding::Sum);
  if (op == op_name::Multiply) return chain_shape(*node, Binding::Product);
  if (op == op_name::Power) return chain_shape(*node, Binding::Power);
  if (is_other_infix(op)) return operands(*node).empty() ? kAtom : Shape{Binding::Loose, false};
  if (body_runs_on(*node, op)) return {Binding::Loose, false};
  return kAtom;
}

// An operand as written when it binds at least as tightly as `needed` and,
// unless it opens the enclosing form, does not start with a minus sign (a+-b
// and a·-b are not how mathematics writes a+(-b)); in \left( \right)
// otherwise.
void render_grouped(Output& out, const Value& operand, Binding needed, bool opens_form) {
  const Shape shape = shape_of(operand);
  const bool grouped = shape.binding < needed || (shape.leading_minus && !opens_form);
  if (grouped) out += kGroupOpen;
  render(out, operand);
  if (grouped) out += kGroupClose;
}

void render_constant(Output& out, const Object& node, std::string_view, std::string_view) {
  const Value* value = node.find(ir::member::value);
  if (!value) {
    out += kMissing;
  } else if (value->is_string()) {
    // The TeX reader's constant pi is \pi; any other text is a text, set
    // apart from the names of variables.
    if (value->as_string() == ir::word::pi) {
      out += kPi;
    } else {
      out += kTextOpen;
      append_escaped(out.text, value->as_string());
      out += "}";
    }
  } else if (value->is_number()) {
    out.put_text(number_text(node, *value));
  } else {
    out.put_compact(*value);
  }
}

void render_operation_form(Output& out, const Object& node, std::string_view op);

void render_free_variable(Output& out, const Object& node, std::string_view, std::string_view) {
  if (const json::String* name = node.find_string(ir::member::name)) {
    out.put_name(*name);
  } else {
    out += kMissing;
  }
}

// A bound variable as the nearest binder of its name shows it. One that no
// binder around it binds has no value, and is written by name, apart from
// the free variable of the same name.
void render_bound_variable(Output& out, const Object& node, std::string_view op, std::string_view) {
  if (const json::String* name = node.find_string(ir::member::name)) {
    for (auto binder = out.bound.rbegin(); binder != out.bound.rend(); ++binder) {
      if (binder->name != std::string_view(*name)) continue;
      out.put_name(*name);
      if (binder->primed) out += kPrime;
      return;
    }
  }
  render_operation_form(out, node, op);
}

void render_indexed(Output& out, const Object& node, std::string_view, std::string_view) {
  out.put_text(operation::string_member_or(node, ir::member::name, kMissing));
  out += "_{";
  if (const Value* indices = node.find(ir::member::indices)) {
    render_joined(out, indices->as_array(), ",");
  } else {
    out += kMissing;
  }
  out += "}";
}

bool is_operator_command(std::string_view name) {
  for (std::string_view known : kOperatorCommands) {
    if (known == name) return true;
  }
  return false;
}

// A call is written so that the TeX reader reads it back as the same call:
// \sin(x) for the evaluated functions that are TeX operators, \sqrt{x} for
// one square root, and \operatorname{name}(...) for every other call (abs,
// floor, a caller's own f), which TeX sets upright whatever the name. No name
// from the value becomes a command of its own: \f(x) would be one that
// neither TeX nor the reader knows.
void render_call_of(Output& out, std::string_view name, const Array& args) {
  if (name == ir::function::sqrt && args.size() == 1) {
    out += "\\sqrt{";
    render(out, args[0]);
    out += "}";
    return;
  }
  if (!args.empty() && is_operator_command(name)) {
    out += "\\";
    out += name;
  } else {
    out += kOperatorOpen;
    out.put_text(name);
    out += "}";
  }
  out += "(";
  render_joined(out, args, ",");
  out += ")";
}

// A call without "args" shows its operand list as missing, apart from the
// call of none.
void render_call(Output& out, const Object& node, std::string_view, std::string_view) {
  const std::string_view name = operation::string_member_or(node, ir::member::name, kMissing);
  if (node.contains(ir::member::args)) {
    render_call_of(out, name, operands(node));
    return;
  }
  out += kOperatorOpen;
  out.put_text(name);
  out += "}(";
  out += kMissing;
  out += ")";
}

// ---- Operations written by name, with all they carry ----------------------

void render_data(Output& out, const Value& value);

// A member shown by its name: name=value, the name upright with its
// characters escaped.
void render_named_member(Output& out, const json::Member& member) {
  out += kNameOpen;
  append_name_characters(out.text, member.key);
  out += "}=";
  render_data(out, member.value);
}

// The members of an object that carry meaning, as name=value in member-name
// order, each after `separator` once one has been written. Where the value
// came from and how it was written are no part of it.
void render_named_members(Output& out, const Object& object, std::string_view& separator) {
  for (const json::Member& member : object) {
    if (ir::is_incidental_member(member.key)) continue;
    out += separator;
    separator = kListSeparator;
    render_named_member(out, member);
  }
}

// A member's value: a node as TeX; an object without an operation as its
// members, an array as its elements, a text in \text{...} and any other value
// as its JSON text, so that no two values are shown alike.
void render_data(Output& out, const Value& value) {
  std::string_view separator;
  if (const Object* object = value.if_object()) {
    if (!ir::operation_of(*object).empty()) {
      render(out, value);
      return;
    }
    out += kBraceOpen;
    render_named_members(out, *object, separator);
    out += kBraceClose;
  } else if (const Array* array = value.if_array()) {
    out += kBracketOpen;
    for (const Value& element : *array) {
      out += separator;
      separator = kListSeparator;
      render_data(out, element);
    }
    out += kBracketClose;
  } else if (value.is_string()) {
    out += kTextOpen;
    append_escaped(out.text, value.as_string());
    out += "}";
  } else {
    out.put_compact(value);
  }
}

void render_function_operation(Output& out, const Object& node, std::string_view op, std::string_view);

// Whether an operation's notation takes its operands from an "args" list and
// from nothing else: arithmetic, the infix operations, calls and the
// evaluated functions (the named operations may take theirs from "value" or
// other members, as an Indicator does).
bool reads_operand_list(std::string_view op) {
  const Form* form = form_of(op);
  if (form == nullptr) return false;
  if (form->render == render_function_operation) return true;
  return std::any_of(form->members.begin(), form->members.end(),
                     [](const ShownMember& shown) { return shown.key == ir::member::args; });
}

// An operation no notation of its own shows: its name, then its operands in
// order and every other member that carries meaning as name=value, in
// member-name order, all in brackets: \operatorname{Op}\left[a, b\right].
// The variables the node binds are in force in its operands and in its
// members other than bounds; a variable primed in its scope is shown primed
// where the node names it too (\mathrm{variable}=\text{x}').
void render_operation_form(Output& out, const Object& node, std::string_view op) {
  const NodeBindings bindings = bindings_of(node, op);
  out += kOperatorOpen;
  out.put_text(op);
  out += "}";
  out += kOperandsOpen;
  std::string_view separator;
  const Value* args = node.find(ir::member::args);
  const bool args_are_operands = args != nullptr && args->is_array();
  if (args == nullptr && reads_operand_list(op)) {
    // An operation whose operands are its "args" shows a missing list apart
    // from an empty one.
    out += kMissing;
    separator = kListSeparator;
  } else if (args_are_operands) {
    // The operands are in the scope of what the node binds.
    open_scope(out, bindings);
    for (const Value& arg : args->as_array()) {
      out += separator;
      separator = kListSeparator;
      render(out, arg);
    }
    close_scope(out, bindings);
  }
  for (const json::Member& member : node) {
    if (member.key == ir::member::op || (args_are_operands && member.key == ir::member::args) ||
        ir::is_incidental_member(member.key)) {
      continue;
    }
    out += separator;
    separator = kListSeparator;
    if (bindings.count == 0) {
      render_named_member(out, member);
      continue;
    }
    const bool in_scope = !ir::read_outside_binder_scope(op, member.key);
    if (in_scope) open_scope(out, bindings);
    render_named_member(out, member);
    if (in_scope) close_scope(out, bindings);
    if (const BoundName* variable = bindings.through(member.key); variable && variable->primed) out += kPrime;
  }
  out += kOperandsClose;
}

// Whether a node carries nothing besides the given members and those that
// tell where it came from or how it was written.
bool carries_only(const Object& node, std::initializer_list<std::string_view> members) {
  for (const json::Member& member : node) {
    if (std::find(members.begin(), members.end(), member.key) == members.end() &&
        !ir::is_incidental_member(member.key)) {
      return false;
    }
  }
  return true;
}

// Exp, Sqrt, Log, ... of one operand compute what the call of the same
// function computes, and are written as that call, which the TeX reader
// reads back: \exp(x), \sqrt{x}, \operatorname{abs}(x). Any other shape
// (more operands, an "argument" member) shows all it carries.
void render_function_operation(Output& out, const Object& node, std::string_view op, std::string_view) {
  const Value* args = node.find(ir::member::args);
  if (args != nullptr && args->is_array() && args->as_array().size() == 1 &&
      carries_only(node, {ir::member::op, ir::member::args})) {
    render_call_of(out, call_name_of(op), args->as_array());
  } else {
    render_operation_form(out, node, op);
  }
}

// An infinity with its sign, as the TeX reader writes a limit's target
// \infty; one without a sign shows what it carries.
void render_infinity(Output& out, const Object& node, std::string_view op, std::string_view) {
  const std::string_view direction = operation::string_member_or(node, ir::member::direction, {});
  if (direction == ir::word::positive) {
    out += kInfinity;
  } else if (direction == ir::word::negative) {
    out += "-";
    out += kInfinity;
  } else {
    render_operation_form(out, node, op);
  }
}

// Add and Subtract (`separator` "+" or "-") and Multiply of two operands:
// the first as written when it binds at least as tightly as the operation,
// the second only when it binds more tightly, so a-(b-c), a+(b+c) and
// a·(b·c) keep their parentheses (floating-point sums and products do not
// reassociate).
void render_chain(Output& out, const Object& node, std::string_view separator, Binding binding) {
  const Array& args = operands(node);
  render_grouped(out, args[0], binding, true);
  out += separator;
  render_grouped(out, args[1], static_cast<Binding>(static_cast<int>(binding) + 1), false);
}

void render_sum(Output& out, const Object& node, std::string_view, std::string_view separator) {
  render_chain(out, node, separator, Binding::Sum);
}

void render_product(Output& out, const Object& node, std::string_view, std::string_view) {
  render_chain(out, node, kTimes, Binding::Product);
}

// The other infix operations keep their braced form; an operand that is not
// closed in itself is set in parentheses, since the braces do not show.
void render_infix(Output& out, const Object& node, std::string_view, std::string_view separator) {
  const Array& args = operands(node);
  out += "{";
  // Operands that are missing, apart from none.
  if (!node.contains(ir::member::args)) out += kMissing;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (i > 0) out += separator;
    render_grouped(out, args[i], Binding::Fraction, i == 0);
  }
  out += "}";
}

// An exponent in braces unless it is one letter or digit: TeX raises one
// character of an unbraced superscript, so x^10 would be x^1 followed by 0.
void render_exponent(Output& out, const Value& exponent) {
  out += "^";
  const std::size_t start = out.text.size();
  render(out, exponent);
  const bool one_character = out.text.size() == start + 1 &&
                             (is_ascii_letter(out.text[start]) || is_ascii_digit(out.text[start]));
  if (!one_character) {
    out.text.insert(start, 1, '{');
    out += "}";
  }
}

// base^{exponent}, the base in parentheses unless it is closed in itself and
// starts with no minus sign: (-x)^2, (a+b)^2, (a/b)^2 and (x^2)^3 show their
// base.
void render_power(Output& out, const Object& node, std::string_view, std::string_view) {
  const Array& args = operands(node);
  render_grouped(out, args[0], Binding::Atom, false);
  render_exponent(out, args[1]);
}

// \frac{a}{b}. A numerator d over a denominator starting with d gets a space
// before the denominator, which TeX ignores: "\frac{d}{d" opens a derivative
// for the TeX reader.
void render_divide(Output& out, const Object& node, std::string_view, std::string_view) {
  const Array& args = operands(node);
  out += "\\frac{";
  const std::size_t numerator = out.text.size();
  render(out, args[0]);
  const bool numerator_is_d = out.text.size() == numerator + 1 && out.text[numerator] == 'd';
  out += "}{";
  const std::size_t denominator = out.text.size();
  render(out, args[1]);
  if (numerator_is_d && out.text.size() > denominator && out.text[denominator] == 'd') {
    out.text.insert(denominator, 1, ' ');
  }
  out += "}";
}

// -a, the operand in parentheses unless it binds as tightly as a power and
// starts with no minus sign: -(a+b), -(a·b) and -(-a) show their operand,
// and -x^{2} is the negation of the power.
void render_negate(Output& out, const Object& node, std::string_view, std::string_view) {
  out += "-";
  render_grouped(out, operands(node)[0], Binding::Power, false);
}

void render_logical_not(Output& out, const Object& node, std::string_view, std::string_view) {
  out += "\\neg(";
  render(out, operands(node)[0]);
  out += ")";
}

void render_bit_not(Output& out, const Object& node, std::string_view, std::string_view) {
  out += "\\operatorname{bitnot}";
  out += kOperandsOpen;
  render(out, operands(node)[0]);
  out += kOperandsClose;
}

// \operatorname{Op}_{width}\left[operands\right]: the operands are "args"
// when it is an array, else the single "value" when present, else missing. A node that carries more
// (the predicate and values of an Indicator, "args" beside "value") is
// written by name with all it carries.
void render_named(Output& out, const Object& node, std::string_view op, std::string_view) {
  const Value* args = node.find(ir::member::args);
  const bool args_are_operands = args != nullptr && args->is_array();
  if (!carries_only(node, {ir::member::op, args_are_operands ? ir::member::args : ir::member::value,
                           ir::member::bit_representation})) {
    render_operation_form(out, node, op);
    return;
  }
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
  out += kOperandsOpen;
  if (args_are_operands) {
    render_joined(out, args->as_array(), kListSeparator);
  } else if (const Value* value = node.find(ir::member::value)) {
    render(out, *value);
  } else {
    // No operands given, apart from an empty list.
    out += kMissing;
  }
  out += kOperandsClose;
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

// The members a row of a cases block shows.
constexpr ShownMember kCaseRow[] = {{ir::member::expression}, {ir::member::predicate}};

// A Piecewise whose rows each hold what a row shows (an object of an
// expression and a predicate, either of which may be missing) as a cases
// block; one with another row is written by name with all it carries.
void render_piecewise(Output& out, const Object& node, std::string_view op, std::string_view) {
  const Value* cases = node.find(ir::member::cases);
  const Array& rows = cases ? cases->as_array() : kEmptyArray;
  const bool rows_shown = std::all_of(rows.begin(), rows.end(), [](const Value& row) {
    return row.is_object() && notation_shows_members(row.as_object(), kCaseRow);
  });
  if (!rows_shown) {
    render_operation_form(out, node, op);
    return;
  }
  out += kCasesOpen;
  bool first = true;
  for (const Value& row : rows) {
    if (!first) out += kRowSeparator;
    first = false;
    const Object& entry = row.as_object();
    render_member(out, entry, ir::member::expression, kMissing);
    out += kCaseSeparator;
    render_wrapped(out, entry, ir::member::predicate);
  }
  if (const Value* otherwise = node.find(ir::member::otherwise)) {
    if (!first) out += kRowSeparator;
    render(out, *otherwise);
    out += kCaseSeparator;
    out += kOtherwise;
  }
  out += kCasesClose;
}


// A member's rendering, or the missing placeholder when it is absent.
void render_or_missing(Output& out, const Value* member) {
  if (member != nullptr) {
    render(out, *member);
  } else {
    out += kMissing;
  }
}

// The body of a binder, in the scope of its variable.
void render_body(Output& out, const Object& node, std::string_view body, const BoundName* variable) {
  if (variable != nullptr) out.bound.push_back(*variable);
  render_member(out, node, body, kMissing);
  if (variable != nullptr) out.bound.pop_back();
}

// A binder's variable as its notation shows it, or the missing placeholder
// when it names none.
void put_binder_variable(Output& out, const std::optional<BoundName>& variable) {
  if (variable) {
    put_bound_name(out, *variable);
  } else {
    out += kMissing;
  }
}

// Whether an index domain holds only what the reader's notation shows: a
// lower and an exclusive upper bound.
bool is_plain_index_domain(const Value& domain) {
  const Object* members = domain.if_object();
  return members != nullptr && carries_only(*members, {ir::member::lower, ir::member::upper_exclusive});
}

// Sums and products over an index (`symbol` \sum or \prod). A domain of a
// lower and an exclusive upper bound is written as the TeX reader reads it
// back, \sum_{i=a}^{b-1}; one that holds more (an inclusive "upper", a
// "step", any other member) is written with each of its members in a row
// under the symbol, which the reader refuses:
// \sum_{\substack{i=0 \\ i\le b \\ \mathrm{step}=2}} i.
// A missing bound or index is shown as missing.
void render_finite_sum(Output& out, const Object& node, std::string_view op, std::string_view symbol) {
  if (!notation_shows_bindings(node, kIndexMembers)) {
    render_operation_form(out, node, op);
    return;
  }
  const std::optional<BoundName> variable = index_variable(node, op);
  const BoundName* shown = variable ? &*variable : nullptr;
  const Value* domain = node.find(ir::member::index_domain);
  const auto bound = [&](std::string_view key) { return domain ? domain->get(key) : nullptr; };
  out += symbol;
  out += "_{";
  if (domain == nullptr || is_plain_index_domain(*domain)) {
    put_binder_variable(out, variable);
    out += "=";
    render_or_missing(out, bound(ir::member::lower));
    out += "}^{";
    if (const Value* upper = bound(ir::member::upper_exclusive)) {
      // The bound opens the difference "upper - 1".
      render_grouped(out, *upper, Binding::Sum, true);
      out += "-1";
    } else {
      out += kMissing;
    }
    out += "} ";
  } else {
    out += "\\substack{";
    put_binder_variable(out, variable);
    out += "=";
    render_or_missing(out, bound(ir::member::lower));
    if (const Object* members = domain->if_object()) {
      for (const json::Member& member : *members) {
        if (member.key == ir::member::lower || ir::is_incidental_member(member.key)) continue;
        out += kRowSeparator;
        if (member.key == ir::member::upper_exclusive || member.key == ir::member::upper) {
          put_binder_variable(out, variable);
          out += member.key == ir::member::upper ? "\\le " : "<";
          render(out, member.value);
        } else {
          render_named_member(out, member);
        }
      }
    } else {
      out += kRowSeparator;
      render_named_member(out, json::Member{json::String(ir::member::index_domain), *domain});
    }
    out += "}} ";
  }
  render_body(out, node, ir::member::body, shown);
}

// The lower bound of an infinite series or product is a member of the node
// itself.
void render_infinite_series(Output& out, const Object& node, std::string_view op, std::string_view symbol) {
  if (!notation_shows_bindings(node, kIndexMembers)) {
    render_operation_form(out, node, op);
    return;
  }
  const std::optional<BoundName> variable = index_variable(node, op);
  const BoundName* shown = variable ? &*variable : nullptr;
  out += symbol;
  out += "_{";
  put_binder_variable(out, variable);
  out += "=";
  render_member(out, node, ir::member::lower, kMissing);
  out += "}^{\\infty} ";
  render_body(out, node, ir::member::body, shown);
}

// The variable of an integral, limit or derivative, under "variable", or
// "bound_variable" as the TeX reader writes it; none when neither names one.
std::optional<BoundName> binder_variable(const Object& node, std::string_view op) {
  for (std::string_view member : kVariableMembers) {
    if (const json::String* name = node.find_string(member)) return bound_name(node, op, *name);
  }
  return std::nullopt;
}

// Integral holds its integrand under "integrand", DefiniteIntegral (as the
// TeX reader writes \int_{a}^{b} f\,dx) under "body".
void render_integral(Output& out, const Object& node, std::string_view op, std::string_view) {
  if (!notation_shows_bindings(node, kVariableMembers)) {
    render_operation_form(out, node, op);
    return;
  }
  const std::optional<BoundName> variable = binder_variable(node, op);
  out += "\\int_{";
  render_member(out, node, ir::member::lower, kMissing);
  out += "}^{";
  render_member(out, node, ir::member::upper, kMissing);
  out += "} ";
  render_body(out, node, op == ir::op::Integral ? ir::member::integrand : ir::member::body,
              variable ? &*variable : nullptr);
  out += "\\,d";
  put_binder_variable(out, variable);
}

// \lim_{x\to a} f, with the side a one-sided limit approaches from raised
// on its target: a^{+} from above (POSITIVE), a^{-} from below (NEGATIVE).
// A two-sided limit, or one that names no direction, shows none.
void render_limit(Output& out, const Object& node, std::string_view op, std::string_view) {
  if (!notation_shows_bindings(node, kVariableMembers)) {
    render_operation_form(out, node, op);
    return;
  }
  const std::optional<BoundName> variable = binder_variable(node, op);
  out += "\\lim_{";
  put_binder_variable(out, variable);
  out += "\\to";
  const Value* direction = node.find(ir::member::direction);
  const bool one_sided = direction != nullptr && !(direction->is_string() && direction->as_string() == ir::word::two_sided);
  if (!one_sided) {
    render_member(out, node, ir::member::target, kMissing);
  } else {
    if (const Value* target = node.find(ir::member::target)) {
      render_grouped(out, *target, Binding::Atom, true);
    } else {
      out += kMissing;
    }
    out += "^{";
    if (!direction->is_string()) {
      out.put_compact(*direction);
    } else if (direction->as_string() == ir::word::positive) {
      out += "+";
    } else if (direction->as_string() == ir::word::negative) {
      out += "-";
    } else {
      out += kNameOpen;
      append_name_characters(out.text, direction->as_string());
      out += "}";
    }
    out += "}";
  }
  out += "} ";
  render_body(out, node, ir::member::body, variable ? &*variable : nullptr);
}

// A derivative of order 1, or one that names no order.
bool is_first_derivative(const Object& node) {
  const Value* order = node.find(ir::member::order);
  return order == nullptr || (order->is_number() && order->as_number().to_double() == 1.0);
}

// A first derivative as the TeX reader reads it, \frac{d}{dx} f; one of
// another order shows what it carries.
void render_derivative(Output& out, const Object& node, std::string_view op, std::string_view) {
  if (!is_first_derivative(node) || !notation_shows_bindings(node, kVariableMembers)) {
    render_operation_form(out, node, op);
    return;
  }
  const std::optional<BoundName> variable = binder_variable(node, op);
  out += "\\frac{d}{d";
  put_binder_variable(out, variable);
  out += "} ";
  render_body(out, node, ir::member::body, variable ? &*variable : nullptr);
}

// Looked up once per node rendered, so by hash.
const std::unordered_map<std::string_view, Form>& forms() {
  namespace op = ir::op;
  static const std::unordered_map<std::string_view, Form> table = {
      {op::Constant, {render_constant, {}, kAnyOperandCount, shown::kConstant}},
      {op::FreeVariable, {render_free_variable, {}, kAnyOperandCount, shown::kVariable}},
      {op::BoundVariable, {render_bound_variable, {}, kAnyOperandCount, shown::kVariable}},
      {op::IndexedValue, {render_indexed, {}, kAnyOperandCount, shown::kIndexed}},
      {op::FunctionCall, {render_call, {}, kAnyOperandCount, shown::kCall}},

      {op::Add, {render_sum, "+", 2, shown::kOperands}},
      {op::Subtract, {render_sum, "-", 2, shown::kOperands}},
      {op::Multiply, {render_product, {}, 2, shown::kOperands}},
      {op::Power, {render_power, {}, 2, shown::kOperands}},
      {op::Modulo, {render_infix, "\\bmod", kAnyOperandCount, shown::kOperands}},
      {op::FloorDivide, {render_infix, "//", kAnyOperandCount, shown::kOperands}},
      {op::BitAnd, {render_infix, "\\mathbin{\\&}", kAnyOperandCount, shown::kOperands}},
      {op::BitOr, {render_infix, "\\mathbin{|}", kAnyOperandCount, shown::kOperands}},
      {op::BitXor, {render_infix, "\\mathbin{\\oplus}", kAnyOperandCount, shown::kOperands}},
      {op::ShiftLeft, {render_infix, "\\ll", kAnyOperandCount, shown::kOperands}},
      {op::ShiftRight, {render_infix, "\\gg", kAnyOperandCount, shown::kOperands}},
      {op::LogicalAnd, {render_infix, "\\land", kAnyOperandCount, shown::kOperands}},
      {op::LogicalOr, {render_infix, "\\lor", kAnyOperandCount, shown::kOperands}},

      {op::Divide, {render_divide, {}, 2, shown::kOperands}},
      {op::Negate, {render_negate, {}, 1, shown::kOperands}},
      {op::LogicalNot, {render_logical_not, {}, 1, shown::kOperands}},
      {op::BitNot, {render_bit_not, {}, 1, shown::kOperands}},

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

      {op::Select, {render_select, {}, kAnyOperandCount, shown::kSelect}},
      {op::Piecewise, {render_piecewise, {}, kAnyOperandCount, shown::kPiecewise}},

      {op::IfThenElse, {render_select, {}, kAnyOperandCount, shown::kSelect}},

      {op::FiniteSum, {render_finite_sum, "\\sum", kAnyOperandCount, shown::kFiniteBinder}},
      {op::FiniteProduct, {render_finite_sum, "\\prod", kAnyOperandCount, shown::kFiniteBinder}},
      {op::FiniteMaximum, {render_finite_sum, "\\max", kAnyOperandCount, shown::kFiniteBinder}},
      {op::FiniteMinimum, {render_finite_sum, "\\min", kAnyOperandCount, shown::kFiniteBinder}},
      {op::InfiniteSeries, {render_infinite_series, "\\sum", kAnyOperandCount, shown::kInfiniteBinder}},
      {op::InfiniteProduct, {render_infinite_series, "\\prod", kAnyOperandCount, shown::kInfiniteBinder}},
      {op::Integral, {render_integral, {}, kAnyOperandCount, shown::kIntegral}},
      {op::DefiniteIntegral, {render_integral, {}, kAnyOperandCount, shown::kDefiniteIntegral}},
      {op::Limit, {render_limit, {}, kAnyOperandCount, shown::kLimit}},
      {op::Derivative, {render_derivative, {}, kAnyOperandCount, shown::kDerivative}},
      {op::Infinity, {render_infinity, {}, kAnyOperandCount, shown::kInfinity}},

      {op::Abs, {render_function_operation, {}}},
      {op::Sqrt, {render_function_operation, {}}},
      {op::Exp, {render_function_operation, {}}},
      {op::Log, {render_function_operation, {}}},
      {op::Sin, {render_function_operation, {}}},
      {op::Cos, {render_function_operation, {}}},
      {op::Tan, {render_function_operation, {}}},
      {op::Sinh, {render_function_operation, {}}},
      {op::Cosh, {render_function_operation, {}}},
      {op::Tanh, {render_function_operation, {}}},
      {op::Floor, {render_function_operation, {}}},
      {op::Ceil, {render_function_operation, {}}},
  };
  return table;
}

// Built while the library is loaded, as every process-wide table is (see
// json::RecordCodec): a child of a fork never finds it half built.
[[maybe_unused]] const bool kTableBuiltAtLoad = (forms(), true);

const Form* form_of(std::string_view op) {
  const auto& table = forms();
  const auto form = table.find(op);
  return form == table.end() ? nullptr : &form->second;
}

void render(Output& out, const Value& value) {
  const Object* node = value.if_object();
  const std::string_view op = node ? ir::operation_of(*node) : std::string_view();
  if (op.empty()) {
    out += kUnresolved;
    return;
  }
  const Form* form = form_of(op);
  if (form == nullptr || !shown_in_notation(*node, *form)) {
    render_operation_form(out, *node, op);
    return;
  }
  form->render(out, *node, op, form->separator);
}

}  // namespace

std::string to_tex(const Value& value) {
  std::string text;
  Output out{text, false, false, {}};
  render(out, value);
  return text;
}

std::string to_checked_tex(const Value& value) {
  std::string text;
  Output out{text, false, true, {}};
  render(out, value);
  return text;
}

std::string to_escaped_tex(const Value& value) {
  std::string text;
  Output out{text, true, false, {}};
  render(out, value);
  return text;
}

std::string field_tex(const Value& node, std::string_view key, std::string_view fallback) {
  std::string text;
  Output out{text, false, false, {}};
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
