#include "surface/tex_lexer.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>
#include <system_error>

#include "ir/literal.h"
#include "memory/context_memory.h"
#include "operation/kernel_operation.h"
#include "surface/tex_characters.h"
#include "surface/tex_internal.h"

namespace quorlin::surface {

using operation::refuse;

namespace {

constexpr std::string_view kBinderGroupRequired = "TeX binder group required";
constexpr std::string_view kUnclosedBinderGroup = "unclosed TeX binder group";
constexpr std::string_view kGroupRequired = "TeX group required";
constexpr std::string_view kUnclosedGroup = "unclosed TeX group";
constexpr std::string_view kFunctionApplication = "AMBIGUOUS_NOTATION: function application";
constexpr std::string_view kDotRole =
    "AMBIGUOUS_NOTATION: dot may denote scalar, inner, cross, tensor, or generic multiplication";
constexpr std::string_view kBarRole = "AMBIGUOUS_NOTATION: bar role";
constexpr std::string_view kOverloadedNotation = "AMBIGUOUS_NOTATION: overloaded notation";
constexpr std::string_view kStarRole = "AMBIGUOUS_NOTATION: star role";
constexpr std::string_view kInvalidOperatorName = "invalid operator name";
constexpr std::string_view kInvalidName = "invalid name";
constexpr std::string_view kUnresolvedCommand = "UNRESOLVED_TEX_COMMAND";
constexpr std::string_view kInfiniteComponent = "infinite TeX parser";
constexpr std::string_view kInvalidNumericLiteral = "invalid numeric literal";
constexpr std::string_view kNumberOutOfRange = "number out of range";
constexpr std::string_view kUnsupportedToken = "unsupported TeX token";
constexpr std::string_view kUnbracedArgument = "AMBIGUOUS_NOTATION: unbraced argument longer than one character";
constexpr std::string_view kLiteralBrace = "AMBIGUOUS_NOTATION: literal brace may denote a set or a fractional part";
constexpr std::string_view kPercentSign = "AMBIGUOUS_NOTATION: percent sign may be a factor of 1/100 or a unit";

constexpr char32_t kMiddleDot = 0x00B7;

// Around the hexadecimal bytes of a \mathrm name in normalized text: a
// control character the walk refuses in the input, so only a name puts it
// there, and hexadecimal digits, so the name's own characters (parentheses
// above all) cannot change how the normalized text is read.
constexpr char kNameMark = '\x01';
constexpr std::string_view kNameCommand = "\\mathrm{";

// Commands written as a function applied to one argument.
constexpr std::array<std::string_view, 10> kFunctionCommands = {
    "sin", "cos", "tan", "log", "exp", "abs", "sqrt", "sinh", "cosh", "tanh"};

// Operator names that TeX sets in front of an argument they do not take: in
// "\sin x^2" and "\sin{x}^2" the superscript belongs to x, so TeX means
// sin(x^2), while this language would apply the power to the call. Such a
// superscript is refused unless the argument is written in parentheses.
constexpr std::array<std::string_view, 8> kOperatorNames = {"sin",  "cos",  "tan",  "log",
                                                            "exp",  "sinh", "cosh", "tanh"};

bool is_operator_name(std::string_view name) {
  return std::find(kOperatorNames.begin(), kOperatorNames.end(), name) != kOperatorNames.end();
}

// Reads a braced group at `position`; shared by the two group readers, which
// differ only in their failure texts.
std::string_view read_braced(std::string_view text, std::size_t& position, std::string_view required,
                             std::string_view unclosed) {
  if (position >= text.size() || text[position] != '{') refuse(required);
  std::size_t depth = 0;
  for (std::size_t i = position; i < text.size(); ++i) {
    if (text[i] == '{') {
      ++depth;
    } else if (text[i] == '}' && --depth == 0) {
      std::string_view content = text.substr(position + 1, i - position - 1);
      position = i + 1;
      return content;
    }
  }
  position = text.size();
  refuse(unclosed);
}

bool is_argument_character(char32_t c) {
  return is_ascii_letter(c) || is_ascii_digit(c) || is_unicode_alphabetic(c) || is_unicode_numeric(c);
}

bool is_identifier_start(char32_t c) { return is_ascii_letter(c) || (c >= 170 && is_unicode_alphabetic(c)); }

bool is_identifier_character(char32_t c) {
  return is_ascii_letter(c) || is_ascii_digit(c) || (c >= 170 && is_unicode_alphabetic(c)) ||
         (c >= 178 && is_unicode_numeric(c));
}

bool is_number_character(char c) {
  return is_ascii_digit(static_cast<unsigned char>(c)) || c == '.' || c == 'e' || c == 'E';
}

// The end of `text` once the whitespace at its end is left out.
std::size_t end_before_whitespace(std::string_view text, std::size_t end) {
  while (end > 0) {
    const DecodedCharacter c = decode_character_before(text, end);
    if (!is_whitespace(c.value)) break;
    end -= c.length;
  }
  return end;
}

// Whether the last character written before byte `end`, whitespace aside, is
// a letter, ASCII or any other Unicode calls alphabetic (the last letter of a
// command's name, as in \pi, included).
bool letter_written_before(std::string_view text, std::size_t end) {
  end = end_before_whitespace(text, end);
  if (end == 0) return false;
  return is_unicode_alphabetic(decode_character_before(text, end).value);
}

// Whether the normalized text up to byte `end` ends in an identifier as the
// tokenizer cuts it. The run of token characters at the end is read as the
// tokenizer reads it, from where it starts: its digits may belong to a name
// (x2) or to a number (the 2 of "2exp", refused as the literal "2e").
bool ends_in_identifier(std::string_view text, std::size_t end) {
  std::size_t start = end;
  while (start > 0) {
    const DecodedCharacter c = decode_character_before(text, start);
    if (!is_identifier_character(c.value) && c.value != '.') break;
    start -= c.length;
  }
  bool identifier = false;
  for (std::size_t i = start; i < end;) {
    const DecodedCharacter c = decode_character(text, i);
    identifier = is_identifier_start(c.value);
    if (is_ascii_digit(c.value) || c.value == '.') {
      while (i < end && is_number_character(text[i])) ++i;
    } else if (identifier) {
      i += c.length;
      while (i < end) {
        const DecodedCharacter next = decode_character(text, i);
        if (!is_identifier_character(next.value)) break;
        i += next.length;
      }
    } else {
      i += c.length;
    }
  }
  return identifier;
}

// The end of the command name after the backslash at `backslash`: the longest
// run of ASCII letters, possibly empty.
std::size_t command_name_end(std::string_view text, std::size_t backslash) {
  std::size_t end = backslash + 1;
  while (end < text.size() && is_ascii_letter(static_cast<unsigned char>(text[end]))) ++end;
  return end;
}

std::size_t skip_whitespace(std::string_view text, std::size_t position) {
  while (position < text.size()) {
    const DecodedCharacter c = decode_character(text, position);
    if (!is_whitespace(c.value)) break;
    position += c.length;
  }
  return position;
}

bool superscript_follows(std::string_view text, std::size_t position) {
  position = skip_whitespace(text, position);
  return position < text.size() && text[position] == '^';
}

// Whether the group opened just before `position` normalizes to blanks only:
// what stands before its closing ')' or '}' is whitespace, "\left", "\right"
// and backslashes before a non-letter, which all normalize to spaces or nothing.
bool argument_group_is_empty(std::string_view text, std::size_t position) {
  while (position < text.size()) {
    if (text[position] == '\\') {
      const std::size_t name_end = command_name_end(text, position);
      const std::string_view name = text.substr(position + 1, name_end - position - 1);
      if (!name.empty() && name != "left" && name != "right") return false;
      position = name_end;
      continue;
    }
    const DecodedCharacter c = decode_character(text, position);
    if (!is_whitespace(c.value)) break;
    position += c.length;
  }
  return position < text.size() && (text[position] == ')' || text[position] == '}');
}

// Appends the normalized text of a group that must balance its parentheses on
// its own: braces and parentheses are alike once normalized, so "(2 + x" in
// one fraction group would otherwise close in the next.
void append_balanced_group(std::pmr::string& out, std::string_view group, ParseState& state,
                           std::pmr::vector<std::size_t>& command_names) {
  const std::size_t start = out.size();
  normalize_tex_into(out, group, state, command_names);
  std::size_t depth = 0;
  for (std::size_t i = start; i < out.size(); ++i) {
    if (out[i] == '(') {
      ++depth;
    } else if (out[i] == ')') {
      if (depth == 0) refuse(kUnclosedParenthesis);
      --depth;
    }
  }
  if (depth != 0) refuse(kUnclosedParenthesis);
}

// Whether `c` may continue the token the tokenizer starts with `first`: a
// number runs on through digits, '.', 'e' and 'E', an identifier through
// letters and digits.
bool continues_token(char32_t first, char32_t c) {
  if (is_ascii_digit(first) || first == '.') return is_ascii_digit(c) || c == '.' || c == 'e' || c == 'E';
  return is_argument_character(c);
}

void append_hexadecimal_name(std::pmr::string& out, std::string_view name) {
  constexpr char kHex[] = "0123456789abcdef";
  out += kNameMark;
  for (char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    out += kHex[byte >> 4];
    out += kHex[byte & 0xF];
  }
  out += kNameMark;
}

int hexadecimal_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// The characters a name may hold only escaped: TeX's special characters,
// which would not be set as themselves.
bool is_special_in_name(char32_t c) {
  return c == '\\' || c == '{' || c == '}' || c == '#' || c == '$' || c == '%' || c == '&' || c == '_' ||
         c == '^' || c == '~';
}

bool is_control_character(char32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

// The character a \char code in a name sets: only the two specials that
// math mode has no command for.
char char_code_character(std::string_view group, std::size_t& position) {
  while (position < group.size() && group[position] == ' ') ++position;
  unsigned code = 0;
  const std::size_t start = position;
  while (position < group.size() && is_ascii_digit(static_cast<unsigned char>(group[position])) && code < 1000) {
    code = code * 10 + static_cast<unsigned>(group[position] - '0');
    ++position;
  }
  if (position == start) refuse(kInvalidName);
  if (code == 94) return '^';
  if (code == 126) return '~';
  refuse(kInvalidName);
}

// The name a \mathrm group spells, read as math mode sets it: plain spaces
// are dropped, "\ " is a space, \backslash, \lbrace, \rbrace, \#, \$, \%,
// \&, \_, \char94 and \char126 are the characters they set, and every
// other character stands for itself. A group, any other command, an
// unescaped special character, a control character, malformed UTF-8 and an
// empty name are refused with "invalid name": each would leave the name's
// spelling open.
std::string read_name(std::string_view group) {
  std::string name;
  std::size_t i = 0;
  while (i < group.size()) {
    const char byte = group[i];
    if (byte == ' ' || byte == '\t') {
      ++i;
      continue;
    }
    if (byte == '\\') {
      const std::size_t name_end = command_name_end(group, i);
      const std::string_view command = group.substr(i + 1, name_end - i - 1);
      if (command.empty()) {
        if (i + 1 >= group.size()) refuse(kInvalidName);
        const char symbol = group[i + 1];
        if (symbol != ' ' && symbol != '#' && symbol != '$' && symbol != '%' && symbol != '&' && symbol != '_') {
          refuse(kInvalidName);
        }
        name += symbol;
        i += 2;
        continue;
      }
      i = name_end;
      if (command == "backslash") {
        name += '\\';
      } else if (command == "lbrace") {
        name += '{';
      } else if (command == "rbrace") {
        name += '}';
      } else if (command == "char") {
        name += char_code_character(group, i);
      } else {
        refuse(kInvalidName);
      }
      continue;
    }
    const json::Utf8Character c = json::decode_utf8(group, i);
    if (c.length == 0 || is_control_character(c.value) || is_special_in_name(c.value)) refuse(kInvalidName);
    name.append(group.substr(i, c.length));
    i += c.length;
  }
  if (name.empty()) refuse(kInvalidName);
  return name;
}

// The walk of normalize_tex over one text. Each braced group the walk opens
// is remembered until it closes, marked when it is the braced argument of an
// operator name, so that a superscript after it can be refused.
class Normalizer {
 public:
  Normalizer(std::pmr::string& out, std::string_view text, ParseState& state, std::pmr::vector<std::size_t>& command_names)
      : out_(out), text_(text), state_(state), command_names_(command_names) {}

  void run() {
    std::size_t i = 0;
    while (i < text_.size()) {
      const char byte = text_[i];
      if (byte == '\\') {
        const std::size_t name_end = command_name_end(text_, i);
        i = command(i, text_.substr(i + 1, name_end - i - 1), name_end);
        continue;
      }
      if (byte == '{' || byte == '}') {
        if (byte == '{') {
          open_group(false);
        } else {
          close_group(i + 1);
        }
        ++i;
        continue;
      }
      if (byte == '^') {
        refuse_unbraced_run_superscript(i + 1);
        out_ += '^';
        ++i;
        continue;
      }
      const DecodedCharacter c = decode_character(text_, i);
      if (is_whitespace(c.value)) {
        out_ += ' ';
      } else if (c.value == '\'' || c.value == '<' || c.value == '>' || c.value == '|') {
        refuse(kOverloadedNotation);
      } else if (c.value == '*') {
        refuse(kStarRole);
      } else if (c.value == static_cast<char32_t>(kNameMark)) {
        refuse(kUnsupportedToken);
      } else {
        out_.append(text_.substr(i, c.length));
      }
      i += c.length;
    }
  }

 private:
  // TeX sets as a superscript one group, one command or one character, while
  // the tokens after '^' run on: x^23 is set as x squared followed by 3, and
  // x^(2) raises only the parenthesis. A superscript written without braces
  // whose reading would take more than that is refused. A braced group and a
  // single character pass, and so does a command such as \pi or \frac, which
  // the parser refuses as an exponent since it is no number.
  void refuse_unbraced_run_superscript(std::size_t position) const {
    position = skip_whitespace(text_, position);
    if (position >= text_.size() || text_[position] == '{') return;
    if (text_[position] == '\\') {
      // "\left", "\right" and a control symbol such as "\," or "\ " set
      // nothing as the superscript, so what follows them would be raised.
      const std::size_t name_end = command_name_end(text_, position);
      const std::string_view name = text_.substr(position + 1, name_end - position - 1);
      if (name.empty() || name == "left" || name == "right") refuse(kSuperscriptRole);
      return;
    }
    const DecodedCharacter first = decode_character(text_, position);
    if (first.value == '(') refuse(kSuperscriptRole);
    const bool starts_token = is_argument_character(first.value) || first.value == '.';
    const std::size_t next = position + first.length;
    if (starts_token && next < text_.size() && continues_token(first.value, decode_character(text_, next).value)) {
      refuse(kSuperscriptRole);
    }
  }

  void open_group(bool operator_argument) {
    out_ += '(';
    open_groups_.push_back(operator_argument);
  }

  // A '}' without its '{' is a plain closing parenthesis, refused later.
  void close_group(std::size_t after) {
    out_ += ')';
    if (open_groups_.empty()) return;
    const bool operator_argument = open_groups_.back();
    open_groups_.pop_back();
    if (operator_argument && superscript_follows(text_, after)) refuse(kFunctionApplication);
  }

  // After a function command: a parenthesized argument is left for the walk,
  // a braced one is opened here, a run of letters and digits becomes the
  // parenthesized argument. Returns where the walk continues.
  std::size_t function_argument(std::string_view name, std::size_t position) {
    position = skip_whitespace(text_, position);
    if (position >= text_.size()) refuse(kFunctionApplication);
    const char opening = text_[position];
    if (opening == '(' || opening == '{') {
      if (argument_group_is_empty(text_, position + 1)) refuse(kFunctionApplication);
      if (opening == '(') return position;
      open_group(is_operator_name(name));
      return position + 1;
    }
    std::size_t end = position;
    while (end < text_.size()) {
      const DecodedCharacter c = decode_character(text_, end);
      if (!is_argument_character(c.value)) break;
      end += c.length;
    }
    if (end == position) refuse(kFunctionApplication);
    if (is_operator_name(name)) {
      if (superscript_follows(text_, end)) refuse(kFunctionApplication);
    } else if (end - position > decode_character(text_, position).length) {
      // A macro that takes an argument (\sqrt, \abs) takes one character
      // when it is not braced: \sqrt 16 is set as the root of 1 followed by 6.
      refuse(kUnbracedArgument);
    }
    out_ += '(';
    out_.append(text_.substr(position, end - position));
    out_ += ')';
    return end;
  }

  // Refuses the command starting at `backslash`, which writes a name or a
  // group, when an operand it would stand beside comes right before it. The
  // normalized command would run on from what stands before it: after a
  // letter, σ\sqrt{T} would be one call named σsqrt, k\frac{q}{r} a call of
  // k and \pi\sqrt{2} a call named pisqrt, none of them the product a
  // paper means. Operands side by side are no product, so such a command is
  // refused whether or not a space parts it from the letter (a\sin x is no
  // more a product than a \sin x is), and also after a name whose normalized
  // text ends in an identifier (x2\sqrt{y}, \operatorname{f}\sqrt{x}). A
  // number or a closing parenthesis before it is refused later, by the
  // tokens: 2\exp(x) as the literal "2e", 2\sin(x) as trailing tokens.
  void refuse_operand_before(std::size_t backslash, std::string_view name) const {
    if (letter_written_before(text_, backslash)) refuse(kJuxtaposition);
    const std::size_t end = end_before_whitespace(out_, out_.size());
    // \operatorname{erf}\frac{1}{2} is the call of erf on the fraction, as
    // \operatorname{erf}(x) is its call on x: the name was written as one.
    if (name == "frac" && end == operator_name_end_) return;
    if (ends_in_identifier(out_, end)) refuse(kJuxtaposition);
  }

  // Refuses a name a command has written when the text right after the
  // command would run on into it: \pi2(x) would be a call named pi2 and
  // \operatorname{f}x(y) one named fx.
  void refuse_name_running_on(std::size_t position) const {
    if (position < text_.size() && is_identifier_character(decode_character(text_, position).value)) {
      refuse(kJuxtaposition);
    }
  }

  // Handles the command named `name` whose backslash is at `backslash` and
  // whose name ends at `position`; returns where the walk continues.
  std::size_t command(std::size_t backslash, std::string_view name, std::size_t position) {
    if (name.empty()) {
      // A backslash before a non-letter ("\," or "\\") is a space; the
      // character after it is handled by the walk like any other.
      out_ += ' ';
      return position;
    }
    if (name == "pi") {
      refuse_operand_before(backslash, name);
      refuse_name_running_on(position);
      out_ += "pi";
      return position;
    }
    if (std::find(kFunctionCommands.begin(), kFunctionCommands.end(), name) != kFunctionCommands.end()) {
      refuse_operand_before(backslash, name);
      command_names_.push_back(out_.size());
      out_.append(name);
      return function_argument(name, position);
    }
    if (name == "left" || name == "right") return position;
    if (name == "cdot" || name == "times") refuse(kDotRole);
    if (name == "frac") {
      refuse_operand_before(backslash, name);
      const std::string_view numerator = normalize_group(text_, position);
      const std::string_view denominator = normalize_group(text_, position);
      ParseState::Level level(state_);
      // The whole fraction is one operand, as TeX sets it: a superscript, a
      // divisor or a minus around it applies to the quotient.
      out_ += "((";
      append_balanced_group(out_, numerator, state_, command_names_);
      out_ += ")/(";
      append_balanced_group(out_, denominator, state_, command_names_);
      out_ += "))";
      return position;
    }
    if (name == "mathrm") {
      append_hexadecimal_name(out_, read_name(normalize_group(text_, position)));
      return position;
    }
    if (name == "bar" || name == "overline") refuse(kBarRole);
    if (name == "infty") throw QuorlinError::unsupported_native_component(kInfiniteComponent);
    if (name == "operatorname") {
      refuse_operand_before(backslash, name);
      const std::string_view operator_name = normalize_group(text_, position);
      // An empty name would leave its argument standing alone as a plain
      // parenthesized operand.
      if (operator_name.empty()) refuse(kInvalidOperatorName);
      for (char c : operator_name) {
        if (!is_ascii_letter(static_cast<unsigned char>(c)) && !is_ascii_digit(static_cast<unsigned char>(c)) &&
            c != '_') {
          refuse(kInvalidOperatorName);
        }
      }
      command_names_.push_back(out_.size());
      out_.append(operator_name);
      operator_name_end_ = out_.size();
      refuse_name_running_on(position);
      // \operatorname{sin}{x}^2 is set as \sin{x}^2 is.
      const std::size_t argument = skip_whitespace(text_, position);
      if (is_operator_name(operator_name) && argument < text_.size() && text_[argument] == '{') {
        open_group(true);
        return argument + 1;
      }
      return position;
    }
    refuse(kUnresolvedCommand);
  }

  std::pmr::string& out_;
  std::string_view text_;
  ParseState& state_;
  std::pmr::vector<std::size_t>& command_names_;
  std::vector<bool> open_groups_;
  // Where the normalized text of the last \operatorname name ends.
  std::size_t operator_name_end_ = std::string::npos;
};

// A literal whose nearest double is infinite or zero while its digits are not
// all zero is refused, as the JSON reader refuses it: reading 1e400 as
// infinity or 1e-400 as 0 would verify a formula about a different number.
// Subnormal values that round to a non-zero double read as that double.
Token convert_literal(std::string_view run) {
  if (!ir::is_decimal_literal(run)) refuse(kInvalidNumericLiteral);
  Token token{TokenKind::Number, 0.0, run};
  if (!ir::has_nonzero_digit(run)) return token;
  double value = 0.0;
  const auto [end, error] = std::from_chars(run.data(), run.data() + run.size(), value);
  if (error == std::errc::result_out_of_range) refuse(kNumberOutOfRange);
  if (error != std::errc() || end != run.data() + run.size()) refuse(kInvalidNumericLiteral);
  if (value == 0.0 || !std::isfinite(value)) refuse(kNumberOutOfRange);
  token.number = value;
  if (ir::holds_exactly(run, value)) return token;
  std::uint64_t integer = 0;
  const auto [integer_end, integer_error] = std::from_chars(run.data(), run.data() + run.size(), integer);
  if (integer_error == std::errc() && integer_end == run.data() + run.size()) {
    token.reading = LiteralReading::ExactInteger;
    token.integer = integer;
  } else {
    token.reading = LiteralReading::NearestDouble;
  }
  return token;
}

// Where the comment of a line starts: at the first '%' that is not the
// control symbol "\%". A backslash takes the character after it, so in "\\%"
// the backslashes pair up and the '%' starts a comment, as in TeX.
std::size_t comment_start(std::string_view line) {
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (line[i] == '\\') {
      ++i;
    } else if (line[i] == '%') {
      return i;
    }
  }
  return line.size();
}

}  // namespace

std::string prepare_tex_source(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t line_start = 0;
  bool first_line = true;
  // A final line feed ends the last line without starting an empty one.
  while (line_start < text.size()) {
    const std::size_t line_feed = text.find('\n', line_start);
    const bool has_line_feed = line_feed != std::string_view::npos;
    std::size_t line_end = has_line_feed ? line_feed : text.size();
    if (has_line_feed && line_end > line_start && text[line_end - 1] == '\r') --line_end;
    std::string_view line = text.substr(line_start, line_end - line_start);
    line = line.substr(0, comment_start(line));
    if (!first_line) out += ' ';
    out.append(line);
    first_line = false;
    if (!has_line_feed) break;
    line_start = line_feed + 1;
  }
  const std::string_view trimmed = trim_whitespace(out);
  if (trimmed.size() == out.size()) return out;
  return std::string(trimmed);
}

void refuse_literal_symbols(std::string_view text) {
  for (std::size_t i = 0; i + 1 < text.size(); ++i) {
    if (text[i] != '\\') continue;
    if (text.substr(i).starts_with(kNameCommand)) {
      // Inside a name they are characters of the name. A name holds no
      // group, so its first closing brace ends it.
      const std::size_t close = text.find('}', i);
      if (close == std::string_view::npos) return;
      i = close;
      continue;
    }
    ++i;  // the character after a backslash belongs to it
    if (text[i] == '{' || text[i] == '}') refuse(kLiteralBrace);
    if (text[i] == '%') refuse(kPercentSign);
  }
}

BracedGroup take_braced(std::string_view text, std::size_t start) {
  std::size_t next = start;
  const std::string_view content = read_braced(text, next, kBinderGroupRequired, kUnclosedBinderGroup);
  return {content, next};
}

std::string_view normalize_group(std::string_view text, std::size_t& position) {
  return read_braced(text, position, kGroupRequired, kUnclosedGroup);
}

void normalize_tex_into(std::pmr::string& out, std::string_view text, ParseState& state,
                        std::pmr::vector<std::size_t>& command_names) {
  Normalizer(out, text, state, command_names).run();
}

std::string normalize_tex(std::string_view text) {
  ParseState state;
  std::pmr::string out(memory::call_resource());
  out.reserve(text.size() + 8);
  std::pmr::vector<std::size_t> command_names(memory::call_resource());
  normalize_tex_into(out, text, state, command_names);
  return std::string(out);
}

std::vector<Token> tokenize(std::string_view text) {
  std::vector<Token> tokens;
  std::size_t i = 0;
  while (i < text.size()) {
    const DecodedCharacter c = decode_character(text, i);
    if (is_whitespace(c.value)) {
      i += c.length;
      continue;
    }
    // Numbers come before identifiers, so an 'e' right after digits belongs
    // to the literal.
    if (is_ascii_digit(c.value) || c.value == '.') {
      std::size_t end = i;
      while (end < text.size()) {
        const char b = text[end];
        const bool exponent_sign = (b == '+' || b == '-') && end > i && (text[end - 1] == 'e' || text[end - 1] == 'E');
        if (!is_ascii_digit(static_cast<unsigned char>(b)) && b != '.' && b != 'e' && b != 'E' && !exponent_sign) break;
        ++end;
      }
      tokens.push_back(convert_literal(text.substr(i, end - i)));
      i = end;
      continue;
    }
    if (is_identifier_start(c.value)) {
      std::size_t end = i + c.length;
      while (end < text.size()) {
        const DecodedCharacter next = decode_character(text, end);
        if (!is_identifier_character(next.value)) break;
        end += next.length;
      }
      tokens.push_back(Token{TokenKind::Ident, 0.0, text.substr(i, end - i)});
      i = end;
      continue;
    }
    if (c.value == static_cast<char32_t>(kNameMark)) {
      const std::size_t close = text.find(kNameMark, i + 1);
      if (close == std::string_view::npos) refuse(kUnsupportedToken);
      tokens.push_back(Token{TokenKind::Name, 0.0, text.substr(i + 1, close - i - 1)});
      i = close + 1;
      continue;
    }
    TokenKind kind;
    switch (c.value) {
      case '(': kind = TokenKind::LParen; break;
      case ')': kind = TokenKind::RParen; break;
      case '+': kind = TokenKind::Plus; break;
      case ',': kind = TokenKind::Comma; break;
      case '-': kind = TokenKind::Minus; break;
      case '/': kind = TokenKind::Slash; break;
      case '^': kind = TokenKind::Caret; break;
      case kMiddleDot: kind = TokenKind::Dot; break;
      default:
        refuse(kUnsupportedToken);
    }
    tokens.push_back(Token{kind, 0.0, {}});
    i += c.length;
  }
  return tokens;
}

std::string name_of(const Token& token) {
  std::string name;
  name.reserve(token.text.size() / 2);
  for (std::size_t i = 0; i + 1 < token.text.size(); i += 2) {
    const int high = hexadecimal_digit(token.text[i]);
    const int low = hexadecimal_digit(token.text[i + 1]);
    if (high < 0 || low < 0) refuse(kUnsupportedToken);
    name += static_cast<char>(high * 16 + low);
  }
  if (name.empty() || token.text.size() % 2 != 0) refuse(kUnsupportedToken);
  return name;
}

bool has_subscript(std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\') {
      ++i;  // "\_" is an underscore, not a subscript
    } else if (text[i] == '_') {
      return true;
    }
  }
  return false;
}

}  // namespace quorlin::surface
