#include "algebra/normal_form.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "algebra/atoms.h"
#include "algebra/budget.h"
#include "algebra/conditions.h"
#include "algebra/constants.h"
#include "algebra/fraction.h"
#include "algebra/polynomial.h"
#include "error/error.h"
#include "function/operations.h"
#include "ir/literal.h"
#include "ir/node.h"
#include "ir/vocabulary.h"

namespace quorlin::algebra {

namespace {

namespace member = ir::member;
using function::evaluation::Operation;

// The deepest nesting of finite sums read.
constexpr std::size_t kMostSumLevels = 64;

// The variables of the first ring a comparison reads in.
constexpr long kFirstRingVariables = 16;

// The denominators D of exp(m/D) per monomial m, over both sides.
using ExpScales = std::map<std::string, std::string>;

// The index of an enclosing finite sum: the name written, and the value it
// stands for once the sum is shifted to start at 0 (j + lower).
struct IndexFrame {
  std::string_view name;
  Fraction value;
};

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

// The normal form of both sides of one comparison, in one ring: reads the
// nodes and applies the identity table, with the arithmetic of fractions,
// the variables met and the conditions listed each kept by its own part.
class Normalizer {
 public:
  Normalizer(const Ring& ring, Budget& budget, const canonical::FreeNameTable& renaming, const ExpScales& scales)
      : ring_(ring),
        budget_(budget),
        renaming_(renaming),
        scales_(scales),
        fractions_(ring, budget),
        atoms_(ring, budget),
        conditions_(atoms_, budget) {}

  Fraction normalize(const json::Value& value) {
    budget_.charge(1);
    if (const json::Number* number = value.if_number()) return fractions_.constant(number_value(*number));
    const json::Object* node = value.if_object();
    if (node == nullptr) throw Unreadable{};
    return normalize_node(*node, value);
  }

  Polynomial difference(const Fraction& a, const Fraction& b) { return fractions_.difference(a, b); }

  // Replaces sqrt(u)^2 by u wherever a square root's degree reaches 2, the
  // quotient's denominator cleared by a power of it; the result is zero
  // exactly when the polynomial is, at every point where sqrt(u) is real.
  Polynomial reduce_square_roots(Polynomial p) {
    for (std::size_t v = atoms_.size(); v-- > 0;) {
      const Variable& root = atoms_[v];
      if (root.kind != VariableKind::Sqrt || p.is_zero()) continue;
      const long degree = p.degree_in(static_cast<long>(v));
      if (degree < 2) continue;
      use(IdentityKind::SqrtSquared);
      conditions_.require_nonnegative(*root.operand);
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
    for (const Identity& row : kIdentities) {
      if (used_[static_cast<std::size_t>(row.kind)]) names.emplace_back(row.name);
    }
    return names;
  }
  const std::vector<std::string>& conditions() const { return conditions_.listed(); }
  const ExpScales& scales_needed() const { return scales_needed_; }
  bool rescaling_needed() const { return rescaling_needed_; }

 private:
  void use(IdentityKind kind) { used_[static_cast<std::size_t>(kind)] = true; }

  Fraction of_variable(long index) const { return fractions_.of_variable(index); }
  Fraction one() const { return fractions_.constant(rational(1)); }

  // a / b, which needs b's numerator not to be zero: a condition unless it
  // holds everywhere (`listed` false where a stronger one is listed).
  Fraction divide(const Fraction& a, const Fraction& b, bool listed = true) {
    if (b.numerator.is_zero()) throw Unreadable{};
    if (listed) conditions_.require_nonzero(b.numerator);
    return fractions_.divide(a, b);
  }

  Fraction power(const Fraction& base, long exponent, bool listed = true) {
    if (exponent < 0) return divide(one(), fractions_.power(base, static_cast<std::uint64_t>(-exponent)), listed);
    return fractions_.power(base, static_cast<std::uint64_t>(exponent));
  }

  // An atom over normalized operands.
  Fraction atom(std::string_view head, const std::vector<Fraction>& operands, Shown display,
                VariableKind kind = VariableKind::Other) {
    return of_variable(atoms_.atom(head, operands, std::move(display), kind));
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
        return fractions_.add(left, right);
      }
      case Operation::Multiply: {
        auto [left, right] = normalize_operands(node);
        return fractions_.multiply(left, right);
      }
      case Operation::Subtract: {
        auto [left, right] = normalize_operands(node);
        return fractions_.add(left, fractions_.negate(right));
      }
      case Operation::Negate: return fractions_.negate(normalize(operands(node, 1, 1)[0]));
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
      return of_variable(atoms_.variable("pi", written("\\pi"), VariableKind::Other, 0));
    }
    const json::Number* number = constant->if_number();
    if (number == nullptr) throw Unreadable{};
    if (node.find(member::literal_text) != nullptr) {
      // A literal kept with its text is the number its text writes.
      const json::String* text = ir::written_literal_text(node);
      if (text == nullptr) throw Unreadable{};
      return fractions_.constant(decimal_value(*text));
    }
    (void)value;
    return fractions_.constant(number_value(*number));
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
    return of_variable(atoms_.variable("v:" + key_name(renamed->second), written(std::string(*name)), VariableKind::Free, 0));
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
    return of_variable(atoms_.variable(digest_name(text), rendered(value, "?"), VariableKind::Other, 0));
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
          use(IdentityKind::IntegerPowers);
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
        use(IdentityKind::Expm1);
        return fractions_.add(exponential(operand), fractions_.negate(one()));
      }
      case Operation::Log: return logarithm(operand);
      case Operation::Log1p: {
        use(IdentityKind::Log1p);
        return logarithm(fractions_.add(operand, one()));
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
    if (terms.is_zero()) return one();
    if (terms.length() > 1) use(IdentityKind::ExpOfSum);
    const std::string denominator_key = atoms_.key_text(argument.denominator);
    Fraction product = one();
    for (std::size_t term = 0; term < terms.length(); ++term) {
      budget_.charge(static_cast<double>(ring_.variables()) / 4.0 + 1.0);
      const Rational c = terms.coefficient(term);
      const std::vector<std::uint64_t> exponents = terms.exponents(term);
      const Polynomial monomial = Polynomial::monomial(ring_, rational(1), exponents);
      if (const std::optional<Fraction> logarithm_power = exp_of_log(c, exponents, argument)) {
        product = fractions_.multiply(product, *logarithm_power);
        continue;
      }
      const std::string base = atoms_.key_text(monomial) + "/" + denominator_key;
      const Rational scale = denominator_scale(base, c);
      Rational power_of_atom;
      fmpq_mul_fmpz(power_of_atom.get(), c.get(), fmpq_numref(scale.get()));
      if (!power_of_atom.is_integer() || !fmpz_fits_si(fmpq_numref(power_of_atom.get()))) throw Unreadable{};
      const long k = fmpz_get_si(fmpq_numref(power_of_atom.get()));
      if (std::labs(k) > kMaxDegree) throw BudgetSpent{};
      if (k != 1) use(IdentityKind::ExpOfMultiple);
      Fraction exponent{monomial, budget_.scale(argument.denominator, scale)};
      exponent = fractions_.settle(std::move(exponent));
      const long e = atoms_.variable("exp(" + base + ";" + scale.text() + ")", around_operand("\\exp(", ")"), VariableKind::Exp,
                              atoms_.levels_of(exponent), exponent);
      // exp never vanishes: a negative power divides by nothing that can be 0.
      product = fractions_.multiply(product, power(of_variable(e), k, false));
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
      if (logarithm >= 0 || exponents[v] != 1 || atoms_[v].kind != VariableKind::Log) return std::nullopt;
      logarithm = static_cast<long>(v);
    }
    if (logarithm < 0 || !fmpz_fits_si(fmpq_numref(c.get()))) return std::nullopt;
    const long n = fmpz_get_si(fmpq_numref(c.get()));
    if (std::labs(n) > kMaxDegree) throw BudgetSpent{};
    use(IdentityKind::ExpOfLog);
    const Fraction u = *atoms_[static_cast<std::size_t>(logarithm)].operand;
    conditions_.require_positive(u);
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
        if (exponents[v] != 0 && atoms_[v].kind != VariableKind::Exp) return false;
      }
      return true;
    };
    if (exponential_product(operand.numerator) && exponential_product(operand.denominator)) {
      use(IdentityKind::LogOfExp);
      Fraction sum = fractions_.constant(Rational());
      const auto add_exponents = [&](const Polynomial& p, bool subtract) {
        const std::vector<std::uint64_t> exponents = p.exponents(0);
        for (std::size_t v = 0; v < exponents.size(); ++v) {
          if (exponents[v] == 0) continue;
          Rational times;
          fmpq_set_si(times.get(), subtract ? -static_cast<long>(exponents[v]) : static_cast<long>(exponents[v]), 1);
          const Fraction& exponent = *atoms_[v].operand;
          sum = fractions_.add(sum, Fraction{budget_.scale(exponent.numerator, times), exponent.denominator});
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
                                              : fractions_.add(normalize(*upper), one());
    const Fraction count = fractions_.add(end, fractions_.negate(first));
    if (!first.numerator.is_zero()) use(IdentityKind::SumIndexShift);

    const std::size_t level = frames_.size();
    const std::uint64_t bit = std::uint64_t{1} << level;
    std::string shown(*index);
    if (!first.numerator.is_zero()) shown = "(" + shown + " - " + atoms_.display(first) + ")";
    const long j = atoms_.variable("index:" + std::to_string(level), written(shown), VariableKind::Index, bit);
    frames_.push_back(IndexFrame{std::string_view(*index), fractions_.add(of_variable(j), first)});
    Fraction summand = normalize(*body);
    frames_.pop_back();

    Shown sum_display = rendered(value, "?");
    sum_display.open = "\\sum(";
    sum_display.close = ")";
    const auto sum_atom = [&](const Fraction& piece) {
      const std::string key = "sum(" + atoms_.key_text(count) + "," + atoms_.key_text(piece) + ")";
      const std::uint64_t levels = (atoms_.levels_of(count) | atoms_.levels_of(piece)) & ~bit;
      return of_variable(atoms_.variable(key, sum_display, VariableKind::Other, levels));
    };
    if ((atoms_.levels_of(summand.denominator) & bit) != 0) return sum_atom(summand);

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
        if (exponents[v] != 0) ((atoms_[v].levels & bit) != 0 ? reading : rest)[v] = exponents[v];
      }
      Polynomial dependent = Polynomial::monomial(ring_, rational(1), reading);
      Polynomial factor = Polynomial::monomial(ring_, terms.coefficient(term), rest);
      std::string key = atoms_.key_text(dependent);
      auto found = groups.find(key);
      if (found == groups.end()) {
        order.push_back(key);
        groups.emplace(std::move(key), std::make_pair(std::move(dependent), std::move(factor)));
      } else {
        found->second.second = budget_.add(found->second.second, factor);
      }
    }
    if (groups.size() > 1) use(IdentityKind::SumLinearity);
    Fraction total = fractions_.constant(Rational());
    for (const std::string& key : order) {
      const auto& [dependent, factor] = groups.at(key);
      if (!factor.is_one()) use(IdentityKind::SumConstantFactor);
      total = fractions_.add(total, fractions_.multiply(fractions_.of_polynomial(factor), sum_atom(fractions_.of_polynomial(dependent))));
    }
    if (!summand.denominator.is_one()) {
      use(IdentityKind::SumConstantFactor);
      total = divide(total, fractions_.of_polynomial(summand.denominator), false);
    }
    return total;
  }

  const Ring& ring_;
  Budget& budget_;
  const canonical::FreeNameTable& renaming_;
  const ExpScales& scales_;
  Fractions fractions_;
  Atoms atoms_;
  Conditions conditions_;
  ExpScales scales_needed_;
  bool rescaling_needed_ = false;
  std::vector<IndexFrame> frames_;
  std::array<bool, kIdentityCount> used_{};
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
