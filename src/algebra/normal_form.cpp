#include "algebra/normal_form.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "algebra/polynomial.h"
#include "digest/digest.h"
#include "error/error.h"
#include "function/operations.h"
#include "ir/literal.h"
#include "ir/node.h"
#include "ir/vocabulary.h"
#include "render/tex.h"

namespace quorlin::algebra {

namespace {

namespace member = ir::member;
using function::evaluation::Operation;

// Thrown where a side holds what the normal form does not read: the
// comparison then proves nothing.
struct Unreadable {};

// Thrown when a side meets more atoms than the ring has variables: the
// reading starts over in a larger ring.
struct RingFull {};

// The rows of kIdentities, by position.
enum class Row : std::size_t {
  ExpOfSum,
  ExpOfMultiple,
  LogOfExp,
  ExpOfLog,
  SqrtSquared,
  IntegerPowers,
  Log1p,
  Expm1,
  SumLinearity,
  SumConstantFactor,
  SumIndexShift,
};
constexpr std::size_t kRows = std::size(kIdentities);
static_assert(static_cast<std::size_t>(Row::SumIndexShift) + 1 == kRows, "one row of the table for each");

// The deepest nesting of finite sums read.
constexpr std::size_t kMostSumLevels = 64;

// The variables of the first ring a comparison reads in.
constexpr long kFirstRingVariables = 16;

// A key longer than this is named inside other keys by its digest.
constexpr std::size_t kLongestInlineKey = 64;

// A quotient of polynomials, the denominator never zero; settled (below)
// it is in lowest terms when a gcd was within reach, and its denominator's
// leading coefficient is 1.
struct Fraction {
  Polynomial numerator;
  Polynomial denominator;
};

enum class VariableKind { Free, Index, Exp, Log, Sqrt, Other };

// How a variable is shown in a condition, made only when a condition shows
// it: `text` as it stands; or open, the TeX of `node` (`text` when it has
// none), close; or open, the variable's operand, close.
struct Shown {
  std::string text;
  const json::Value* node = nullptr;
  bool of_operand = false;
  std::string_view open;
  std::string_view close;
};

Shown written(std::string text) {
  Shown shown;
  shown.text = std::move(text);
  return shown;
}

Shown rendered(const json::Value& node, std::string_view fallback) {
  Shown shown;
  shown.text = fallback;
  shown.node = &node;
  return shown;
}

Shown around_operand(std::string_view open, std::string_view close) {
  Shown shown;
  shown.of_operand = true;
  shown.open = open;
  shown.close = close;
  return shown;
}

struct Variable {
  std::string key;
  // The key, or its digest when long: how other keys name the variable.
  std::string id;
  Shown display;
  // Whether `display.text` is the text shown.
  bool shown = false;
  VariableKind kind = VariableKind::Other;
  // The sums whose index the variable reads, one bit per nesting level.
  std::uint64_t levels = 0;
  // The exponent of an Exp atom, the operand of a Log atom, the radicand
  // of a Sqrt atom.
  std::optional<Fraction> operand;
};

// The denominators D of exp(m/D) per monomial m, over both sides.
using ExpScales = std::map<std::string, std::string>;

// The index of an enclosing finite sum: the name written, and the value it
// stands for once the sum is shifted to start at 0 (j + lower).
struct IndexFrame {
  std::string_view name;
  Fraction value;
};

std::string digest_name(std::string_view text) { return "#" + digest::sha256_hex(text); }

bool plain_name(std::string_view name) {
  return !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
  });
}

// A name inside a key: as spelled when plain, else its digest, so that no
// name reads as part of the key around it.
std::string key_name(std::string_view name) { return plain_name(name) ? std::string(name) : digest_name(name); }

// The IR nodes (JSON objects) of a value, counted up to just past `limit`.
std::size_t count_nodes(const json::Value& value, std::size_t limit) {
  std::size_t count = value.is_object() ? 1 : 0;
  if (const json::Array* array = value.if_array()) {
    for (const json::Value& element : *array) {
      count += count_nodes(element, limit);
      if (count > limit) return count;
    }
  } else if (const json::Object* object = value.if_object()) {
    for (const json::Member& entry : *object) {
      count += count_nodes(entry.value, limit);
      if (count > limit) return count;
    }
  }
  return count;
}

// Whether the value reads one of the names as a variable.
bool reads_name(const json::Value& value, const std::vector<IndexFrame>& frames) {
  if (const json::Array* array = value.if_array()) {
    return std::any_of(array->begin(), array->end(), [&](const json::Value& v) { return reads_name(v, frames); });
  }
  const json::Object* object = value.if_object();
  if (object == nullptr) return false;
  const std::string_view op = ir::operation_of(*object);
  if (op == ir::op::FreeVariable || op == ir::op::BoundVariable) {
    const json::String* name = object->find_string(member::name);
    if (name != nullptr && std::any_of(frames.begin(), frames.end(),
                                       [&](const IndexFrame& f) { return f.name == std::string_view(*name); })) {
      return true;
    }
  }
  return std::any_of(object->begin(), object->end(),
                     [&](const json::Member& entry) { return reads_name(entry.value, frames); });
}

// The exact value of a decimal number text: [+-] digits [. digits] [eE [+-] digits].
Rational decimal_value(std::string_view text) {
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  std::string digits;
  long scale = 0;
  std::size_t at = 0;
  for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) digits += text[at];
  if (at < text.size() && text[at] == '.') {
    for (++at; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) {
      digits += text[at];
      --scale;
    }
  }
  if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
    ++at;
    bool exponent_negative = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) exponent_negative = text[at++] == '-';
    long exponent = 0;
    for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) {
      exponent = exponent * 10 + (text[at] - '0');
      if (exponent > kMaxDegree) throw BudgetSpent{};
    }
    scale += exponent_negative ? -exponent : exponent;
  }
  if (at != text.size() || digits.empty()) throw Unreadable{};
  if (digits.size() > 4096 || std::labs(scale) > 4096) throw BudgetSpent{};
  Rational value;
  fmpz_set_str(fmpq_numref(value.get()), digits.c_str(), 10);
  fmpz_t power;
  fmpz_init(power);
  fmpz_set_ui(power, 10);
  fmpz_pow_ui(power, power, static_cast<ulong>(std::labs(scale)));
  if (scale >= 0) {
    fmpz_mul(fmpq_numref(value.get()), fmpq_numref(value.get()), power);
  } else {
    fmpz_set(fmpq_denref(value.get()), power);
  }
  fmpz_clear(power);
  fmpq_canonicalise(value.get());
  if (negative) fmpq_neg(value.get(), value.get());
  return value;
}

// The exact value of a JSON number: an integer as itself, a double as the
// binary fraction it holds.
Rational number_value(const json::Number& number) {
  Rational value;
  switch (number.kind()) {
    case json::NumberKind::Unsigned: fmpq_set_ui(value.get(), number.as_unsigned(), 1); return value;
    case json::NumberKind::Negative: fmpq_set_si(value.get(), number.as_negative(), 1); return value;
    case json::NumberKind::Double: break;
  }
  const double d = number.as_double_exact();
  if (!std::isfinite(d)) throw Unreadable{};
  int exponent = 0;
  const double fraction = std::frexp(d, &exponent);
  // fraction * 2^53 is an integer of at most 53 bits.
  const auto mantissa = static_cast<std::int64_t>(std::ldexp(fraction, 53));
  exponent -= 53;
  fmpq_set_si(value.get(), mantissa, 1);
  if (exponent >= 0) {
    fmpq_mul_2exp(value.get(), value.get(), static_cast<flint_bitcnt_t>(exponent));
  } else {
    fmpq_div_2exp(value.get(), value.get(), static_cast<flint_bitcnt_t>(-exponent));
  }
  return value;
}

std::string render_or_name(const json::Value& node, std::string_view fallback) {
  try {
    return render::to_tex(node);
  } catch (...) {
    return std::string(fallback);
  }
}

// The normal form of both sides of one comparison, in one ring.
class Normalizer {
 public:
  Normalizer(const Ring& ring, Budget& budget, const canonical::FreeNameTable& renaming, const ExpScales& scales)
      : ring_(ring), budget_(budget), renaming_(renaming), scales_(scales) {}

  Fraction normalize(const json::Value& value) {
    budget_.charge(1);
    if (const json::Number* number = value.if_number()) return constant_fraction(number_value(*number));
    const json::Object* node = value.if_object();
    if (node == nullptr) throw Unreadable{};
    return normalize_node(*node, value);
  }

  // a·d' - b·d: zero exactly when a/d = b/d'.
  Polynomial difference(const Fraction& a, const Fraction& b) {
    if (a.denominator.is_one() && b.denominator.is_one()) return budget_.subtract(a.numerator, b.numerator);
    return budget_.subtract(budget_.multiply(a.numerator, b.denominator), budget_.multiply(b.numerator, a.denominator));
  }

  // Replaces sqrt(u)^2 by u wherever a square root's degree reaches 2, the
  // quotient's denominator cleared by a power of it; the result is zero
  // exactly when the polynomial is, at every point where sqrt(u) is real.
  Polynomial reduce_square_roots(Polynomial p) {
    for (std::size_t v = variables_.size(); v-- > 0;) {
      const Variable& root = variables_[v];
      if (root.kind != VariableKind::Sqrt || p.is_zero()) continue;
      const long degree = p.degree_in(static_cast<long>(v));
      if (degree < 2) continue;
      use(Row::SqrtSquared);
      require_nonnegative(*root.operand);
      const long most = degree / 2;
      std::vector<Polynomial> numerator_powers{Polynomial::one(ring_)};
      std::vector<Polynomial> denominator_powers{Polynomial::one(ring_)};
      for (long k = 1; k <= most; ++k) {
        numerator_powers.push_back(budget_.multiply(numerator_powers.back(), root.operand->numerator));
        denominator_powers.push_back(budget_.multiply(denominator_powers.back(), root.operand->denominator));
      }
      Polynomial reduced(ring_);
      for (std::size_t term = 0; term < p.length(); ++term) {
        budget_.charge(static_cast<double>(ring_.variables()));
        std::vector<std::uint64_t> exponents = p.exponents(term);
        const auto half = static_cast<long>(exponents[v] / 2);
        exponents[v] %= 2;
        Polynomial piece = Polynomial::monomial(ring_, p.coefficient(term), exponents);
        piece = budget_.multiply(piece, numerator_powers[static_cast<std::size_t>(half)]);
        piece = budget_.multiply(piece, denominator_powers[static_cast<std::size_t>(most - half)]);
        reduced = budget_.add(reduced, piece);
      }
      p = std::move(reduced);
    }
    return p;
  }

  std::vector<std::string> identities() const {
    std::vector<std::string> names;
    for (std::size_t row = 0; row < kRows; ++row) {
      if (used_[row]) names.emplace_back(kIdentities[row].name);
    }
    return names;
  }
  const std::vector<std::string>& conditions() const { return conditions_; }
  const ExpScales& scales_needed() const { return scales_needed_; }
  bool rescaling_needed() const { return rescaling_needed_; }

 private:
  // ---- Arithmetic on fractions -------------------------------------------

  Fraction constant_fraction(const Rational& value) {
    return Fraction{Polynomial::constant(ring_, value), Polynomial::one(ring_)};
  }
  Fraction of_variable(long index) { return Fraction{Polynomial::variable(ring_, index), Polynomial::one(ring_)}; }
  Fraction of_polynomial(Polynomial p) { return Fraction{std::move(p), Polynomial::one(ring_)}; }

  // Lowest terms when a gcd is within reach, a constant denominator folded
  // into the numerator, and the denominator's leading coefficient 1, so
  // that equal quotients are mostly written alike in keys.
  Fraction settle(Fraction f) {
    if (f.numerator.is_zero()) return constant_fraction(Rational());
    if (f.denominator.is_constant()) {
      Rational inverse = f.denominator.constant_value();
      fmpq_inv(inverse.get(), inverse.get());
      return of_polynomial(budget_.scale(f.numerator, inverse));
    }
    Polynomial divisor(ring_);
    if (budget_.gcd(divisor, f.numerator, f.denominator) && !divisor.is_one() && !divisor.is_constant()) {
      Polynomial numerator(ring_);
      Polynomial denominator(ring_);
      if (budget_.divide_exactly(numerator, f.numerator, divisor) &&
          budget_.divide_exactly(denominator, f.denominator, divisor)) {
        f.numerator = std::move(numerator);
        f.denominator = std::move(denominator);
      }
    }
    Rational leading = f.denominator.coefficient(0);
    fmpq_inv(leading.get(), leading.get());
    return Fraction{budget_.scale(f.numerator, leading), budget_.scale(f.denominator, leading)};
  }

  Fraction add(const Fraction& a, const Fraction& b) {
    if (a.denominator.is_one() && b.denominator.is_one()) return of_polynomial(budget_.add(a.numerator, b.numerator));
    return settle(Fraction{
        budget_.add(budget_.multiply(a.numerator, b.denominator), budget_.multiply(b.numerator, a.denominator)),
        budget_.multiply(a.denominator, b.denominator)});
  }

  Fraction negate(const Fraction& a) {
    Rational minus_one;
    fmpq_set_si(minus_one.get(), -1, 1);
    return Fraction{budget_.scale(a.numerator, minus_one), a.denominator};
  }

  Fraction multiply(const Fraction& a, const Fraction& b) {
    if (a.denominator.is_one() && b.denominator.is_one()) {
      return of_polynomial(budget_.multiply(a.numerator, b.numerator));
    }
    return settle(Fraction{budget_.multiply(a.numerator, b.numerator), budget_.multiply(a.denominator, b.denominator)});
  }

  // a / b, which needs b's numerator not to be zero: a condition unless it
  // holds everywhere (`listed` false where a stronger one is listed).
  Fraction divide(const Fraction& a, const Fraction& b, bool listed = true) {
    if (b.numerator.is_zero()) throw Unreadable{};
    if (listed) require_nonzero(b.numerator);
    return settle(Fraction{budget_.multiply(a.numerator, b.denominator), budget_.multiply(a.denominator, b.numerator)});
  }

  Fraction power(const Fraction& base, long exponent, bool listed = true) {
    if (exponent < 0) {
      const Fraction positive = power(base, -exponent);
      return divide(constant_fraction(one_value()), positive, listed);
    }
    const auto e = static_cast<std::uint64_t>(exponent);
    if (base.denominator.is_one()) return of_polynomial(budget_.power(base.numerator, e));
    return Fraction{budget_.power(base.numerator, e), budget_.power(base.denominator, e)};
  }

  static Rational one_value() {
    Rational one;
    fmpq_set_si(one.get(), 1, 1);
    return one;
  }

  // ---- Keys and displays ----------------------------------------------------

  // The polynomial's text inside a key: its terms, each its coefficient and
  // the ids of its variables with their exponents in id order, in text
  // order, so that it does not depend on the order variables were met in.
  std::string key_text(const Polynomial& p) {
    std::vector<std::string> terms;
    terms.reserve(p.length());
    for (std::size_t term = 0; term < p.length(); ++term) {
      budget_.charge(static_cast<double>(ring_.variables()) / 8.0 + 1.0);
      const std::vector<std::uint64_t> exponents = p.exponents(term);
      std::vector<std::pair<std::string_view, std::uint64_t>> factors;
      for (std::size_t v = 0; v < exponents.size(); ++v) {
        if (exponents[v] != 0) factors.emplace_back(variables_[v].id, exponents[v]);
      }
      std::sort(factors.begin(), factors.end());
      std::string text = p.coefficient(term).text();
      for (const auto& [id, exponent] : factors) {
        text.append("[").append(id).append("]^").append(std::to_string(exponent));
      }
      budget_.charge(static_cast<double>(text.size()) / 8.0);
      terms.push_back(std::move(text));
    }
    std::sort(terms.begin(), terms.end());
    std::string joined = "{";
    for (std::size_t n = 0; n < terms.size(); ++n) {
      if (n > 0) joined += ';';
      joined += terms[n];
    }
    joined += '}';
    return joined;
  }

  std::string key_text(const Fraction& f) { return key_text(f.numerator) + "/" + key_text(f.denominator); }

  // A polynomial as conditions write it: terms in the ring's order, joined by
  // " + " and " - ", each its coefficient (left out when 1) and its factors
  // joined by "·", a factor x or x^n.
  std::string display(const Polynomial& p) {
    if (p.is_zero()) return "0";
    std::string text;
    for (std::size_t term = 0; term < p.length(); ++term) {
      budget_.charge(static_cast<double>(ring_.variables()) / 8.0 + 1.0);
      Rational coefficient = p.coefficient(term);
      const bool negative = coefficient.sign() < 0;
      if (negative) fmpq_neg(coefficient.get(), coefficient.get());
      text += term == 0 ? (negative ? "-" : "") : (negative ? " - " : " + ");
      const std::vector<std::uint64_t> exponents = p.exponents(term);
      std::string factors;
      for (std::size_t v = 0; v < exponents.size(); ++v) {
        if (exponents[v] == 0) continue;
        if (!factors.empty()) factors += "·";
        factors += shown(v);
        if (exponents[v] > 1) factors.append("^").append(std::to_string(exponents[v]));
      }
      const bool unit = fmpq_is_one(coefficient.get()) != 0;
      if (!unit || factors.empty()) text += coefficient.text();
      if (!unit && !factors.empty()) text += "·";
      text += factors;
    }
    return text;
  }

  std::string display(const Fraction& f) {
    if (f.denominator.is_one()) return display(f.numerator);
    return "(" + display(f.numerator) + ")/(" + display(f.denominator) + ")";
  }

  // ---- Variables --------------------------------------------------------------

  // The text a variable is shown by, made on its first showing.
  const std::string& shown(std::size_t v) {
    if (!variables_[v].shown) {
      const Shown how = variables_[v].display;
      std::string text(how.open);
      if (how.of_operand) {
        text += display(*variables_[v].operand);
      } else if (how.node != nullptr) {
        text += render_or_name(*how.node, how.text);
      } else {
        text += how.text;
      }
      text += how.close;
      budget_.charge(static_cast<double>(text.size()) / 8.0 + 1.0);
      variables_[v].display.text = std::move(text);
      variables_[v].shown = true;
    }
    return variables_[v].display.text;
  }

  long variable(std::string key, Shown display, VariableKind kind, std::uint64_t levels,
                std::optional<Fraction> operand = std::nullopt) {
    const auto found = index_.find(key);
    if (found != index_.end()) return found->second;
    if (static_cast<long>(variables_.size()) >= ring_.variables()) throw RingFull{};
    budget_.charge(static_cast<double>(key.size()) / 8.0 + 1.0);
    const auto index = static_cast<long>(variables_.size());
    Variable entry;
    entry.id = key.size() > kLongestInlineKey ? digest_name(key) : key;
    entry.key = key;
    entry.display = std::move(display);
    entry.kind = kind;
    entry.levels = levels;
    entry.operand = std::move(operand);
    variables_.push_back(std::move(entry));
    index_.emplace(std::move(key), index);
    return index;
  }

  std::uint64_t levels_of(const Polynomial& p) {
    budget_.charge(static_cast<double>(ring_.variables()) / 8.0 + 1.0);
    std::uint64_t levels = 0;
    const std::vector<bool> used = p.used_variables();
    for (std::size_t v = 0; v < used.size() && v < variables_.size(); ++v) {
      if (used[v]) levels |= variables_[v].levels;
    }
    return levels;
  }
  std::uint64_t levels_of(const Fraction& f) { return levels_of(f.numerator) | levels_of(f.denominator); }

  // An atom over normalized operands.
  Fraction atom(std::string_view head, const std::vector<Fraction>& operands, Shown display,
                VariableKind kind = VariableKind::Other) {
    std::string key(head);
    key += '(';
    std::uint64_t levels = 0;
    for (std::size_t n = 0; n < operands.size(); ++n) {
      if (n > 0) key += ',';
      key += key_text(operands[n]);
      levels |= levels_of(operands[n]);
    }
    key += ')';
    std::optional<Fraction> operand;
    if (operands.size() == 1) operand = operands.front();
    return of_variable(variable(std::move(key), std::move(display), kind, levels, std::move(operand)));
  }

  // ---- Conditions -----------------------------------------------------------

  void use(Row row) { used_[static_cast<std::size_t>(row)] = true; }

  void list_condition(std::string text) {
    if (listed_.insert(text).second) conditions_.push_back(std::move(text));
  }

  // What the signs of a polynomial's terms prove of it at every real point:
  // coefficients of one sign over monomials that are never negative (each
  // variable to an even power, or an exponential or square root) keep that
  // sign; with a monomial that is never zero (exponentials alone, or a
  // constant), never zero.
  struct Definiteness {
    bool nonzero = false;
    bool positive = false;
    bool nonnegative = false;
  };

  Definiteness definiteness(const Polynomial& p) {
    Definiteness known;
    if (p.is_zero()) {
      known.nonnegative = true;
      return known;
    }
    int sign = 0;
    bool some_never_zero = false;
    for (std::size_t term = 0; term < p.length(); ++term) {
      budget_.charge(static_cast<double>(ring_.variables()) / 8.0 + 1.0);
      const int term_sign = p.coefficient(term).sign();
      if (sign != 0 && term_sign != sign) return known;
      sign = term_sign;
      bool never_zero = true;
      const std::vector<std::uint64_t> exponents = p.exponents(term);
      for (std::size_t v = 0; v < exponents.size(); ++v) {
        if (exponents[v] == 0) continue;
        const VariableKind kind = variables_[v].kind;
        if (kind == VariableKind::Exp) continue;
        never_zero = false;
        if (kind != VariableKind::Sqrt && exponents[v] % 2 != 0) return known;
      }
      some_never_zero = some_never_zero || never_zero;
    }
    known.nonzero = some_never_zero;
    known.positive = sign > 0 && some_never_zero;
    known.nonnegative = sign > 0;
    return known;
  }

  // Written with its leading coefficient 1: 2·a ≠ 0 is a ≠ 0.
  void require_nonzero(const Polynomial& divisor) {
    if (divisor.is_constant() || definiteness(divisor).nonzero) return;
    Rational leading = divisor.coefficient(0);
    fmpq_inv(leading.get(), leading.get());
    list_condition(std::string(kConditionPrefix) + display(budget_.scale(divisor, leading)) + " ≠ 0");
  }

  void require_positive(const Fraction& value) {
    const bool positive = definiteness(value.numerator).positive &&
                          (value.denominator.is_one() || definiteness(value.denominator).positive);
    if (!positive) list_condition(std::string(kConditionPrefix) + display(value) + " > 0");
  }

  void require_nonnegative(const Fraction& value) {
    const bool nonnegative = definiteness(value.numerator).nonnegative &&
                             (value.denominator.is_one() || definiteness(value.denominator).positive);
    if (!nonnegative) list_condition(std::string(kConditionPrefix) + display(value) + " ≥ 0");
  }

  // ---- Nodes -------------------------------------------------------------------

  const json::Array& operands(const json::Object& node, std::size_t least, std::size_t most) {
    const json::Value* args = node.find(member::args);
    const json::Array* list = args != nullptr ? args->if_array() : nullptr;
    if (list == nullptr || list->size() < least || list->size() > most) throw Unreadable{};
    return *list;
  }

  // The two operands of a binary node, the left one read first. Reading an
  // operand may give a name or an atom the next variable of the ring, and
  // the variables' order decides how a condition is written, so the order
  // is fixed here rather than left to the order a compiler evaluates a
  // call's arguments in.
  std::pair<Fraction, Fraction> normalize_operands(const json::Object& node) {
    const json::Array& args = operands(node, 2, 2);
    Fraction left = normalize(args[0]);
    Fraction right = normalize(args[1]);
    return {std::move(left), std::move(right)};
  }

  Fraction normalize_node(const json::Object& node, const json::Value& value) {
    const std::string_view op = ir::operation_of(node);
    if (op == ir::op::FiniteSum) return finite_sum(node, value);
    if (op == ir::op::BoundVariable) return index_named(node, true);
    if (op == ir::op::IndexedValue) return indexed_value(node, value);
    const std::optional<Operation> operation = function::evaluation::operation_named(op);
    if (!operation) return opaque(value);
    switch (*operation) {
      case Operation::Constant: return constant_node(node, value);
      case Operation::FreeVariable: return index_named(node, false);
      case Operation::Add: {
        auto [left, right] = normalize_operands(node);
        return add(left, right);
      }
      case Operation::Multiply: {
        auto [left, right] = normalize_operands(node);
        return multiply(left, right);
      }
      case Operation::Subtract: {
        auto [left, right] = normalize_operands(node);
        return add(left, negate(right));
      }
      case Operation::Negate: return negate(normalize(operands(node, 1, 1)[0]));
      case Operation::Divide: {
        auto [left, right] = normalize_operands(node);
        return divide(left, right);
      }
      case Operation::Power: return power_node(node, value);
      case Operation::FunctionCall: return function_call(node, value);
      default: break;
    }
    if (function::evaluation::is_named_function(*operation)) return named_function(node, value, *operation, op);
    return opaque(value);
  }

  Fraction constant_node(const json::Object& node, const json::Value& value) {
    const json::Value* constant = node.find(member::value);
    if (constant == nullptr) throw Unreadable{};
    if (constant->is_string() && constant->as_string() == ir::word::pi) {
      return of_variable(variable("pi", written("\\pi"), VariableKind::Other, 0));
    }
    const json::Number* number = constant->if_number();
    if (number == nullptr) throw Unreadable{};
    if (node.find(member::literal_text) != nullptr) {
      // A literal kept with its text is the number its text writes.
      const json::String* text = ir::written_literal_text(node);
      if (text == nullptr) throw Unreadable{};
      return constant_fraction(decimal_value(*text));
    }
    (void)value;
    return constant_fraction(number_value(*number));
  }

  // A variable by name: the index of the innermost sum over that name, or
  // (a FreeVariable only) a free variable of the pair.
  Fraction index_named(const json::Object& node, bool bound) {
    const json::String* name = node.find_string(member::name);
    if (name == nullptr) throw Unreadable{};
    for (std::size_t n = frames_.size(); n-- > 0;) {
      if (frames_[n].name == std::string_view(*name)) return frames_[n].value;
    }
    if (bound) throw Unreadable{};
    const auto renamed = renaming_.find(std::string_view(*name));
    if (renamed == renaming_.end()) throw Unreadable{};
    return of_variable(variable("v:" + key_name(renamed->second), written(std::string(*name)), VariableKind::Free, 0));
  }

  Fraction indexed_value(const json::Object& node, const json::Value& value) {
    const json::String* name = node.find_string(member::name);
    const json::Value* indices = node.find(member::indices);
    const json::Array* list = indices != nullptr ? indices->if_array() : nullptr;
    if (name == nullptr || list == nullptr || list->empty()) throw Unreadable{};
    const auto renamed = renaming_.find(std::string_view(*name));
    if (renamed == renaming_.end()) throw Unreadable{};
    std::vector<Fraction> at;
    for (const json::Value& index : *list) at.push_back(normalize(index));
    return atom("at:" + key_name(renamed->second), at, rendered(value, *name));
  }

  // A node the normal form does not take apart: an atom keyed by its
  // canonical text with the pair's names, every constant as written.
  Fraction opaque(const json::Value& value) {
    if (!frames_.empty() && reads_name(value, frames_)) throw Unreadable{};
    canonical::CanonicalOptions options;
    options.free_name_table = &renaming_;
    options.exact_values = true;
    const std::pmr::string text = canonical::canonical_text_in_call(value, options);
    budget_.charge(static_cast<double>(text.size()) / 8.0 + 1.0);
    return of_variable(variable(digest_name(text), rendered(value, "?"), VariableKind::Other, 0));
  }

  Fraction power_node(const json::Object& node, const json::Value& value) {
    const json::Array& args = operands(node, 2, 2);
    const Fraction base = normalize(args[0]);
    const Fraction exponent = normalize(args[1]);
    if (exponent.denominator.is_one() && exponent.numerator.is_constant()) {
      Rational e = exponent.numerator.constant_value();
      Rational twice;
      fmpq_mul_2exp(twice.get(), e.get(), 1);
      if (e.is_integer() || twice.is_integer()) {
        const Rational& whole = e.is_integer() ? e : twice;
        if (!fmpz_fits_si(fmpq_numref(whole.get()))) throw BudgetSpent{};
        const long n = fmpz_get_si(fmpq_numref(whole.get()));
        if (std::labs(n) > kMaxDegree) throw BudgetSpent{};
        if (e.is_integer()) {
          use(Row::IntegerPowers);
          return power(base, n);
        }
        // u^(n/2) is sqrt(u)^n: both are real exactly where u ≥ 0.
        return power(square_root(base), n);
      }
    }
    return atom("pow", {base, exponent}, rendered(value, "?"));
  }

  Fraction square_root(const Fraction& radicand) {
    return atom("sqrt", {radicand}, around_operand("\\sqrt{", "}"), VariableKind::Sqrt);
  }

  Fraction function_call(const json::Object& node, const json::Value& value) {
    const json::String* name = node.find_string(member::name);
    if (name == nullptr) throw Unreadable{};
    const std::optional<Operation> named = function::evaluation::callable_function(*name);
    if (named && !function::evaluation::has_unread_operands(node)) return named_function(node, value, *named, *name);
    const json::Value* args = node.find(member::args);
    const json::Array* list = args != nullptr ? args->if_array() : nullptr;
    if (list == nullptr) throw Unreadable{};
    std::vector<Fraction> operands;
    for (const json::Value& argument : *list) operands.push_back(normalize(argument));
    return atom("call:" + key_name(*name), operands, rendered(value, *name));
  }

  Fraction named_function(const json::Object& node, const json::Value& value, Operation operation,
                          std::string_view name) {
    if (function::evaluation::has_unread_operands(node)) return opaque(value);
    const json::Value* operand_node = nullptr;
    try {
      operand_node = &function::evaluation::function_operand(node);
    } catch (const QuorlinError&) {
      throw Unreadable{};
    }
    const Fraction operand = normalize(*operand_node);
    switch (operation) {
      case Operation::Exp: return exponential(operand);
      case Operation::Expm1: {
        use(Row::Expm1);
        return add(exponential(operand), negate(constant_fraction(one_value())));
      }
      case Operation::Log: return logarithm(operand);
      case Operation::Log1p: {
        use(Row::Log1p);
        return logarithm(add(operand, constant_fraction(one_value())));
      }
      case Operation::Sqrt: return square_root(operand);
      default: break;
    }
    // The same function, however it was written: the operation "Sin" and
    // the call "sin" are one.
    std::string lowered(name);
    std::transform(lowered.begin(), lowered.end(), lowered.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
    std::string head = "fn:";
    head += key_name(operation == Operation::LogGamma ? "lgamma" : lowered);
    return atom(head, {operand}, rendered(value, name));
  }

  // exp(P/Q): a product over P's terms c·m of exp(m/(D·Q))^(c·D), D the
  // common denominator of the coefficients of m over both sides; a term
  // n·log(u), n an integer, is u^n.
  Fraction exponential(const Fraction& argument) {
    const Polynomial& terms = argument.numerator;
    if (terms.is_zero()) return constant_fraction(one_value());
    if (terms.length() > 1) use(Row::ExpOfSum);
    const std::string denominator_key = key_text(argument.denominator);
    Fraction product = constant_fraction(one_value());
    for (std::size_t term = 0; term < terms.length(); ++term) {
      budget_.charge(static_cast<double>(ring_.variables()) / 4.0 + 1.0);
      const Rational c = terms.coefficient(term);
      const std::vector<std::uint64_t> exponents = terms.exponents(term);
      const Polynomial monomial = Polynomial::monomial(ring_, one_value(), exponents);
      if (const std::optional<Fraction> logarithm_power = exp_of_log(c, exponents, argument)) {
        product = multiply(product, *logarithm_power);
        continue;
      }
      const std::string base = key_text(monomial) + "/" + denominator_key;
      const Rational scale = denominator_scale(base, c);
      Rational power_of_atom;
      fmpq_mul_fmpz(power_of_atom.get(), c.get(), fmpq_numref(scale.get()));
      if (!power_of_atom.is_integer() || !fmpz_fits_si(fmpq_numref(power_of_atom.get()))) throw Unreadable{};
      const long k = fmpz_get_si(fmpq_numref(power_of_atom.get()));
      if (std::labs(k) > kMaxDegree) throw BudgetSpent{};
      if (k != 1) use(Row::ExpOfMultiple);
      Fraction exponent{monomial, budget_.scale(argument.denominator, scale)};
      exponent = settle(std::move(exponent));
      const long e = variable("exp(" + base + ";" + scale.text() + ")", around_operand("\\exp(", ")"), VariableKind::Exp,
                              levels_of(exponent), exponent);
      // exp never vanishes: a negative power divides by nothing that can be 0.
      product = multiply(product, power(of_variable(e), k, false));
    }
    return product;
  }

  // exp(n·log(u)) = u^n for an integer n, where u > 0.
  std::optional<Fraction> exp_of_log(const Rational& c, const std::vector<std::uint64_t>& exponents,
                                     const Fraction& argument) {
    if (!argument.denominator.is_one() || !c.is_integer()) return std::nullopt;
    long logarithm = -1;
    for (std::size_t v = 0; v < exponents.size(); ++v) {
      if (exponents[v] == 0) continue;
      if (logarithm >= 0 || exponents[v] != 1 || variables_[v].kind != VariableKind::Log) return std::nullopt;
      logarithm = static_cast<long>(v);
    }
    if (logarithm < 0 || !fmpz_fits_si(fmpq_numref(c.get()))) return std::nullopt;
    const long n = fmpz_get_si(fmpq_numref(c.get()));
    if (std::labs(n) > kMaxDegree) throw BudgetSpent{};
    use(Row::ExpOfLog);
    const Fraction u = *variables_[static_cast<std::size_t>(logarithm)].operand;
    require_positive(u);
    return power(u, n, false);
  }

  // The D of exp(m/D) for the term c·m: the common denominator found over
  // both sides, else (the first reading) c's own.
  Rational denominator_scale(const std::string& base, const Rational& c) {
    const fmpz* own = fmpq_denref(c.get());
    Rational scale;
    const auto known = scales_.find(base);
    if (known != scales_.end()) {
      fmpz_set_str(fmpq_numref(scale.get()), known->second.c_str(), 10);
      // A coefficient the first reading did not meet takes a common multiple.
      fmpz_lcm(fmpq_numref(scale.get()), fmpq_numref(scale.get()), own);
    } else {
      fmpz_set(fmpq_numref(scale.get()), own);
    }
    // The common denominator over every reading of this base.
    auto& needed = scales_needed_[base];
    Rational common;
    if (needed.empty()) {
      fmpz_set(fmpq_numref(common.get()), own);
    } else {
      fmpz_set_str(fmpq_numref(common.get()), needed.c_str(), 10);
      if (!fmpz_equal(fmpq_numref(common.get()), own)) rescaling_needed_ = true;
      fmpz_lcm(fmpq_numref(common.get()), fmpq_numref(common.get()), own);
    }
    if (fmpz_bits(fmpq_numref(common.get())) > 64) throw BudgetSpent{};
    needed = common.text();
    return scale;
  }

  // log(P/Q): when P and Q are products of exponentials alone (coefficient
  // 1), the sum of their exponents; else an atom.
  Fraction logarithm(const Fraction& operand) {
    const auto exponential_product = [&](const Polynomial& p) {
      if (p.length() != 1 || !fmpq_is_one(p.coefficient(0).get())) return false;
      const std::vector<std::uint64_t> exponents = p.exponents(0);
      for (std::size_t v = 0; v < exponents.size(); ++v) {
        if (exponents[v] != 0 && variables_[v].kind != VariableKind::Exp) return false;
      }
      return true;
    };
    if (exponential_product(operand.numerator) && exponential_product(operand.denominator)) {
      use(Row::LogOfExp);
      Fraction sum = constant_fraction(Rational());
      const auto add_exponents = [&](const Polynomial& p, bool subtract) {
        const std::vector<std::uint64_t> exponents = p.exponents(0);
        for (std::size_t v = 0; v < exponents.size(); ++v) {
          if (exponents[v] == 0) continue;
          Rational times;
          fmpq_set_si(times.get(), subtract ? -static_cast<long>(exponents[v]) : static_cast<long>(exponents[v]), 1);
          const Fraction& exponent = *variables_[v].operand;
          sum = add(sum, Fraction{budget_.scale(exponent.numerator, times), exponent.denominator});
        }
      };
      add_exponents(operand.numerator, false);
      add_exponents(operand.denominator, true);
      return sum;
    }
    return atom("log", {operand}, around_operand("\\log(", ")"), VariableKind::Log);
  }

  // Σ_{i=a}^{b} f(i), read as Σ_{j=0}^{b-a} f(j+a) with j the index of its
  // nesting level; its body split by linearity into the sums of its terms
  // that read the index, each multiplied by what does not.
  Fraction finite_sum(const json::Object& node, const json::Value& value) {
    const json::String* index = node.find_string(member::bound_index);
    const json::Value* domain = node.find(member::index_domain);
    const json::Value* body = node.find(member::body);
    const json::Object* bounds = domain != nullptr ? domain->if_object() : nullptr;
    if (index == nullptr || body == nullptr || bounds == nullptr || bounds->size() != 2) return opaque(value);
    const json::Value* lower = bounds->find(member::lower);
    const json::Value* upper_exclusive = bounds->find(member::upper_exclusive);
    const json::Value* upper = bounds->find(member::upper);
    if (lower == nullptr || (upper_exclusive == nullptr) == (upper == nullptr)) return opaque(value);
    if (frames_.size() >= kMostSumLevels) throw Unreadable{};
    const Fraction first = normalize(*lower);
    Fraction end = upper_exclusive != nullptr ? normalize(*upper_exclusive)
                                              : add(normalize(*upper), constant_fraction(one_value()));
    const Fraction count = add(end, negate(first));
    if (!first.numerator.is_zero()) use(Row::SumIndexShift);

    const std::size_t level = frames_.size();
    const std::uint64_t bit = std::uint64_t{1} << level;
    std::string shown(*index);
    if (!first.numerator.is_zero()) shown = "(" + shown + " - " + display(first) + ")";
    const long j = variable("index:" + std::to_string(level), written(shown), VariableKind::Index, bit);
    frames_.push_back(IndexFrame{std::string_view(*index), add(of_variable(j), first)});
    Fraction summand = normalize(*body);
    frames_.pop_back();

    Shown sum_display = rendered(value, "?");
    sum_display.open = "\\sum(";
    sum_display.close = ")";
    const auto sum_atom = [&](const Fraction& piece) {
      const std::string key = "sum(" + key_text(count) + "," + key_text(piece) + ")";
      const std::uint64_t levels = (levels_of(count) | levels_of(piece)) & ~bit;
      return of_variable(variable(key, sum_display, VariableKind::Other, levels));
    };
    if ((levels_of(summand.denominator) & bit) != 0) return sum_atom(summand);

    // The terms of the numerator grouped by the part that reads the index.
    std::map<std::string, std::pair<Polynomial, Polynomial>> groups;
    std::vector<std::string> order;
    const Polynomial& terms = summand.numerator;
    for (std::size_t term = 0; term < terms.length(); ++term) {
      budget_.charge(static_cast<double>(ring_.variables()) / 2.0 + 1.0);
      const std::vector<std::uint64_t> exponents = terms.exponents(term);
      std::vector<std::uint64_t> reading(exponents.size(), 0);
      std::vector<std::uint64_t> rest(exponents.size(), 0);
      for (std::size_t v = 0; v < exponents.size(); ++v) {
        if (exponents[v] != 0) ((variables_[v].levels & bit) != 0 ? reading : rest)[v] = exponents[v];
      }
      Polynomial dependent = Polynomial::monomial(ring_, one_value(), reading);
      Polynomial factor = Polynomial::monomial(ring_, terms.coefficient(term), rest);
      std::string key = key_text(dependent);
      auto found = groups.find(key);
      if (found == groups.end()) {
        order.push_back(key);
        groups.emplace(std::move(key), std::make_pair(std::move(dependent), std::move(factor)));
      } else {
        found->second.second = budget_.add(found->second.second, factor);
      }
    }
    if (groups.size() > 1) use(Row::SumLinearity);
    Fraction total = constant_fraction(Rational());
    for (const std::string& key : order) {
      const auto& [dependent, factor] = groups.at(key);
      if (!factor.is_one()) use(Row::SumConstantFactor);
      total = add(total, multiply(of_polynomial(factor), sum_atom(of_polynomial(dependent))));
    }
    if (!summand.denominator.is_one()) {
      use(Row::SumConstantFactor);
      total = divide(total, of_polynomial(summand.denominator), false);
    }
    return total;
  }

  const Ring& ring_;
  Budget& budget_;
  const canonical::FreeNameTable& renaming_;
  const ExpScales& scales_;
  ExpScales scales_needed_;
  bool rescaling_needed_ = false;
  std::vector<Variable> variables_;
  std::map<std::string, long, std::less<>> index_;
  std::vector<IndexFrame> frames_;
  std::array<bool, kRows> used_{};
  std::vector<std::string> conditions_;
  std::set<std::string, std::less<>> listed_;
};

}  // namespace

AlgebraicComparison compare_normal_forms(const json::Value& theory, const json::Value& implementation,
                                         const canonical::FreeNameTable& renaming) {
  AlgebraicComparison comparison;
  // Each node costs a unit of work at least: sides of more nodes than the
  // budget has units are not read.
  const std::size_t nodes = count_nodes(theory, kAlgebraWork) + count_nodes(implementation, kAlgebraWork);
  if (nodes > kAlgebraWork) {
    comparison.end = AlgebraEnd::Spent;
    return comparison;
  }
  // Every atom stands for at least one node, and a sum's pieces for a
  // handful more. The ring starts small, since each variable widens every
  // term, and doubles when a reading meets more atoms than it holds.
  const auto most_variables = static_cast<long>(2 * nodes + 16);
  long variables = std::min(kFirstRingVariables, most_variables);
  Budget budget(kAlgebraWork);
  ExpScales scales;
  // A second reading only when an exponential's denominators differ between
  // its readings, now known over both sides.
  for (int reading = 0; reading < 2; ++reading) {
    try {
      const Ring ring(variables);
      Normalizer normalizer(ring, budget, renaming, scales);
      const Fraction a = normalizer.normalize(theory);
      const Fraction b = normalizer.normalize(implementation);
      const Polynomial difference = normalizer.reduce_square_roots(normalizer.difference(a, b));
      if (difference.is_zero()) {
        comparison.end = AlgebraEnd::Proven;
        comparison.identities = normalizer.identities();
        comparison.conditions = normalizer.conditions();
        return comparison;
      }
      if (!normalizer.rescaling_needed()) break;
      scales = normalizer.scales_needed();
    } catch (const RingFull&) {
      if (variables >= most_variables) {
        comparison.end = AlgebraEnd::Spent;
        return comparison;
      }
      variables = std::min(2 * variables, most_variables);
      --reading;
    } catch (const BudgetSpent&) {
      comparison.end = AlgebraEnd::Spent;
      return comparison;
    } catch (const Unreadable&) {
      break;
    } catch (const QuorlinError&) {
      break;
    }
  }
  comparison.end = AlgebraEnd::NotProven;
  return comparison;
}

json::Value proof_evidence(const AlgebraicComparison& comparison) {
  json::Array names;
  for (const std::string& name : comparison.identities) names.push_back(json::Value(std::string_view(name)));
  json::Members record;
  record.reserve(2);
  record.push_back({"identities", json::Value(std::move(names))});
  record.push_back({"kind", kEvidenceKind});
  return json::Object::from_unsorted(std::move(record));
}

}  // namespace quorlin::algebra
