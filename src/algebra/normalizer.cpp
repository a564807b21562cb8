/*
 * Walks a formula's JSON tree and turns it into one quotient of polynomials. A node passes from
 * normalize to normalize_node, which picks a reading by the node's operation, and that reading
 * sends the operands back through normalize. What cannot be expanded becomes a variable held in
 * atoms_, so two nodes given the same key cancel as equal terms. Readings also add to conditions_,
 * used_ and budget_ as they go, so the order in which operands are read is part of the result. A
 * node of the wrong shape throws Unreadable, and an exponent past the degree limit throws
 * BudgetSpent. The last functions break a finished quotient into a constant times powers of bases.
 */
#include "algebra/normalizer.h"

#include <algorithm>
#include <functional>
#include <limits>
#include <map>
#include <string>
#include <cstdlib>
#include <utility>

#include "algebra/constants.h"
#include "error/error.h"
#include "ir/literal.h"
#include "ir/node.h"
#include "ir/vocabulary.h"

namespace quorlin::algebra {

namespace {

namespace member = ir::member;

// Whether the value reads one of the names as a variable.
bool reads_name(const json::Value& value, const std::vector<IndexFrame>& frames) {
  // Arrays and objects are searched to any depth, member by member, so an index used deep inside a
  // nested operand is still found. A bare number or string reads no name.
  if (const json::Array* array = value.if_array()) {
    return std::any_of(array->begin(), array->end(), [&](const json::Value& v) { return reads_name(v, frames); });
  }
  const json::Object* object = value.if_object();
  if (object == nullptr) return false;
  const std::string_view op = ir::operation_of(*object);
  // A FreeVariable counts as well as a BoundVariable, because index_named looks both up in the
  // frames first: a free name equal to an enclosing sum's index means that index.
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

}  // namespace

// Each call costs one unit of the budget before anything is read, so a large tree is paid for node
// by node. A bare JSON number is a constant by itself; any other value that is not an object has
// no reading.
Fraction Normalizer::normalize(const json::Value& value) {
  budget_.charge(1);
  if (const json::Number* number = value.if_number()) return fractions_.constant(number_value(*number));
  const json::Object* node = value.if_object();
  if (node == nullptr) throw Unreadable{};
  return normalize_node(*node, value);
}

// Walking kIdentities rather than recording names as they are used gives the table's order and
// lists a row once, however often it was applied.
std::vector<std::string> Normalizer::identities() const {
  std::vector<std::string> names;
  for (const Identity& row : kIdentities) {
    if (used_[static_cast<std::size_t>(row.kind)]) names.emplace_back(row.name);
  }
  return names;
}

// Undoes what a given-up reading listed: its conditions, rows and scale requests. Variables added
// to atoms_ and work charged to the budget stay, and the restoring itself is charged by the number
// of conditions put back. The mark is consumed by the moves, so it serves for one restore.
void Normalizer::restore(Mark mark) {
  budget_.charge(static_cast<double>(mark.conditions.size()) + 1.0);
  conditions_.restore(std::move(mark.conditions));
  used_ = mark.used;
  scales_needed_ = std::move(mark.scales_needed);
  rescaling_needed_ = mark.rescaling_needed;
}

// A divisor whose normal form is zero, such as x - x, has no value anywhere and stops the reading.
// This is tested first, so no condition that can never hold is listed and the quotient is not
// formed.
Fraction Normalizer::divide(const Fraction& a, const Fraction& b, bool listed, const json::Value* node) {
  if (b.numerator.is_zero()) throw Unreadable{};
  if (listed) conditions_.require_nonzero(b.numerator, node);
  return fractions_.divide(a, b);
}

// A negative exponent is a division: u^(-3) is read as 1 / u^3, so it passes through divide and
// picks up the condition that the divisor is not zero. An exponent of zero or more lists no
// condition here.
Fraction Normalizer::power(const Fraction& base, long exponent, bool listed, const json::Value* node) {
  if (exponent < 0) return divide(one(), fractions_.power(base, static_cast<std::uint64_t>(-exponent)), listed, node);
  return fractions_.power(base, static_cast<std::uint64_t>(exponent));
}

Fraction Normalizer::atom(std::string_view head, const std::vector<Fraction>& operands, Shown display,
              VariableKind kind) {
  return of_variable(atoms_.atom(head, operands, std::move(display), kind));
}

// Both bounds are inclusive. The result refers into the node itself, so it is valid only as long
// as the node is.
const json::Array& Normalizer::operands(const json::Object& node, std::size_t least, std::size_t most) {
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
std::pair<Fraction, Fraction> Normalizer::normalize_operands(const json::Object& node) {
  const json::Array& args = operands(node, 2, 2);
  Fraction left = normalize(args[0]);
  Fraction right = normalize(args[1]);
  return {std::move(left), std::move(right)};
}

// A sum or product of two operands or more (a reader of code writes a long
// one as one node), its operands read left to right as a chain of binary
// nodes reads them, so both give the same normal form.
Fraction Normalizer::normalize_folded(const json::Object& node, bool product) {
  // Two operands are the minimum and there is no maximum, so a, b, c is folded as (a + b) + c. An
  // empty or one-operand list is unreadable rather than taken as 0, 1 or the operand.
  const json::Array& args = operands(node, 2, std::numeric_limits<std::size_t>::max());
  Fraction total = normalize(args[0]);
  for (std::size_t k = 1; k < args.size(); ++k) {
    Fraction next = normalize(args[k]);
    total = product ? fractions_.multiply(total, next) : fractions_.add(total, next);
  }
  return total;
}

// The operations tested before the lookup need the frames or the cell, or the whole node, and so
// are settled first. Min, max and the conditionals are taken apart only in a cell; outside one
// they leave the switch and, unless they count as named functions, become one opaque atom. An
// operation the lookup does not know is opaque too.
Fraction Normalizer::normalize_node(const json::Object& node, const json::Value& value) {
  const std::string_view op = ir::operation_of(node);
  if (op == ir::op::FiniteSum) return finite_sum(node, value, false);
  if (op == ir::op::FiniteProduct) return finite_sum(node, value, true);
  if (op == ir::op::BoundVariable) return index_named(node, true);
  if (op == ir::op::IndexedValue) return indexed_value(node, value);
  if (op == ir::op::Piecewise && in_cell()) return piecewise(node, value);
  const std::optional<Operation> operation = function::evaluation::operation_named(op);
  if (!operation) return opaque(value);
  switch (*operation) {
    case Operation::Constant: return constant_node(node);
    case Operation::FreeVariable: return index_named(node, false);
    case Operation::Add: return normalize_folded(node, false);
    case Operation::Multiply: return normalize_folded(node, true);
    case Operation::Subtract: {
      auto [left, right] = normalize_operands(node);
      return fractions_.add(left, fractions_.negate(right));
    }
    case Operation::Negate: return fractions_.negate(normalize(operands(node, 1, 1)[0]));
    case Operation::Divide: {
      auto [left, right] = normalize_operands(node);
      // The divisor's node goes along with its normal form, so that the condition can be tied to
      // the expression it was read from.
      return divide(left, right, true, &operands(node, 2, 2)[1]);
    }
    case Operation::Power: return power_node(node, value);
    case Operation::FunctionCall: return function_call(node, value);
    case Operation::Minimum:
    case Operation::Maximum:
      if (in_cell()) return extremum(node, *operation == Operation::Maximum);
      break;
    case Operation::Select:
    case Operation::IfThenElse:
      if (in_cell()) return conditional(node, value);
      break;
    default: break;
  }
  if (function::evaluation::is_named_function(*operation)) return named_function(node, value, *operation, op);
  return opaque(value);
}

Fraction Normalizer::constant_node(const json::Object& node) {
  const json::Value* constant = node.find(member::value);
  if (constant == nullptr) throw Unreadable{};
  if (constant->is_string() && constant->as_string() == ir::word::pi) {
    // The key "pi" cannot meet a free variable that happens to be called pi, since free names are
    // keyed with the prefix "v:". The Positive kind records the sign of the constant.
    return of_variable(atoms_.variable("pi", written("\\pi"), VariableKind::Positive, 0));
  }
  const json::Number* number = constant->if_number();
  if (number == nullptr) throw Unreadable{};
  if (node.find(member::literal_text) != nullptr) {
    // A literal kept with its text is the number its text writes.
    const json::String* text = ir::written_literal_text(node);
    // Text that is present but cannot be read ends the reading; falling back to the stored number
    // could compare a slightly different value. The text 0.1 is exactly 1/10, which no binary
    // double is.
    if (text == nullptr) throw Unreadable{};
    return fractions_.constant(decimal_value(*text));
  }
  return fractions_.constant(number_value(*number));
}

// A variable by name: the index of the innermost sum over that name, or
// (a FreeVariable only) a free variable of the pair.
Fraction Normalizer::index_named(const json::Object& node, bool bound) {
  const json::String* name = node.find_string(member::name);
  if (name == nullptr) throw Unreadable{};
  // Runs from the innermost frame outwards, so a nested sum that reuses a name hides the outer
  // one. The test n-- > 0 stops at index 0 without wrapping the unsigned counter. What is returned
  // is the frame's value, which may be a shifted index such as j + lower, not a bare variable.
  for (std::size_t n = frames_.size(); n-- > 0;) {
    if (frames_[n].name == std::string_view(*name)) return frames_[n].value;
  }
  if (bound) throw Unreadable{};
  const auto renamed = renaming_.find(std::string_view(*name));
  if (renamed == renaming_.end()) throw Unreadable{};
  // The key uses the new name from the renaming, which is what makes differently named variables
  // of the two sides one variable, while the display text keeps the name as written here.
  return of_variable(
      atoms_.variable("v:" + key_name(renamed->second), written(std::string(*name)), VariableKind::Free, 0));
}

Fraction Normalizer::indexed_value(const json::Object& node, const json::Value& value) {
  const json::String* name = node.find_string(member::name);
  const json::Value* indices = node.find(member::indices);
  const json::Array* list = indices != nullptr ? indices->if_array() : nullptr;
  if (name == nullptr || list == nullptr || list->empty()) throw Unreadable{};
  const auto renamed = renaming_.find(std::string_view(*name));
  if (renamed == renaming_.end()) throw Unreadable{};
  std::vector<Fraction> at;
  // The indices are normalized before they enter the key, so x_{i+1} and x_{1+i} become the same
  // atom.
  for (const json::Value& index : *list) at.push_back(normalize(index));
  // A body read at one index of its range (a term split off or written
  // out) is shown at that index, x_{n} rather than the body's x_{i}.
  if (at.size() == 1 && !frames_.empty() && atoms_.levels_of(at.front()) == 0 && reads_name(*indices, frames_)) {
    return atom("at:" + key_name(renamed->second), at, around_operand(std::string(*name) + "_{", "}"));
  }
  return atom("at:" + key_name(renamed->second), at, rendered(value, *name));
}

// A node the normal form does not take apart: an atom keyed by its
// canonical text with the pair's names, every constant as written.
Fraction Normalizer::opaque(const json::Value& value) {
  // The canonical text would hold the index's name and not the value its frame gives it, so one
  // text could stand for different values. Such a node is refused instead of being made an atom.
  if (!frames_.empty() && reads_name(value, frames_)) throw Unreadable{};
  canonical::CanonicalOptions options;
  options.free_name_table = &renaming_;
  options.exact_values = true;
  const std::pmr::string text = canonical::canonical_text_in_call(value, options);
  // The cost follows the length of the text: 80 characters charge 80 / 8 + 1 = 11 units.
  budget_.charge(static_cast<double>(text.size()) / 8.0 + 1.0);
  return of_variable(atoms_.variable(digest_name(text), rendered(value, "?"), VariableKind::Other, 0));
}

// Constant exponents that are integers or half-integers are expanded; the rest, such as 1/3 or a
// symbolic n, go to real_power. For u^(3/2), e is 3/2 and twice is 3, so n = 3 and the result is
// sqrt(u)^3. For u^(-1/2), n = -1 gives 1 / sqrt(u), with the root required not to be zero.
Fraction Normalizer::power_node(const json::Object& node, const json::Value& value) {
  const json::Array& args = operands(node, 2, 2);
  const Fraction base = normalize(args[0]);
  const Fraction exponent = normalize(args[1]);
  if (exponent.denominator.is_one() && exponent.numerator.is_constant()) {
    Rational e = exponent.numerator.constant_value();
    Rational twice;
    fmpq_mul_2exp(twice.get(), e.get(), 1);
    if (e.is_integer() || twice.is_integer()) {
      const Rational& whole = e.is_integer() ? e : twice;
      // The numerator must fit a long before fmpz_get_si may read it. For a half-integer exponent
      // the degree limit that follows applies to the doubled value, so u^(n/2) is held to the same
      // bound on n as u^n.
      if (!fmpz_fits_si(fmpq_numref(whole.get()))) throw BudgetSpent{};
      const long n = fmpz_get_si(fmpq_numref(whole.get()));
      if (std::labs(n) > kMaxDegree) throw BudgetSpent{};
      if (e.is_integer()) {
        use(IdentityKind::IntegerPowers);
        return power(base, n, true, &args[0]);
      }
      // u^(n/2) is sqrt(u)^n: both are real exactly where u ≥ 0.
      return power(square_root(base, &args[0]), n);
    }
  }
  return real_power(base, exponent, value);
}

namespace {

// The functions a call of which is read through named_function, by the
// identities and domains it knows of them. The evaluator's other functions
// (the inverse trigonometric and hyperbolic ones, the cube root, the
// factorial) are atoms of their name and operands, as any other call is.
bool has_identities(function::evaluation::Operation operation) {
  using function::evaluation::Operation;
  // The default is true, so an operation added to the evaluator is routed to named_function until
  // it is listed here. There, without a case of its own, it becomes an atom headed "fn:" rather
  // than "call:".
  switch (operation) {
    case Operation::Asin:
    case Operation::Acos:
    case Operation::Atan:
    case Operation::Atan2:
    case Operation::Asinh:
    case Operation::Acosh:
    case Operation::Atanh:
    case Operation::Cbrt:
    case Operation::Factorial: return false;
    default: return true;
  }
}

}  // namespace

// A known function with readable operands shares its reading with the operation node of the same
// meaning. Any other call is an atom of its exact name and normalized operands; the letter case is
// kept, and an empty argument list is accepted.
Fraction Normalizer::function_call(const json::Object& node, const json::Value& value) {
  const json::String* name = node.find_string(member::name);
  if (name == nullptr) throw Unreadable{};
  const std::optional<Operation> named = function::evaluation::callable_function(*name);
  if (named && has_identities(*named) && !function::evaluation::has_unread_operands(node)) {
    return named_function(node, value, *named, *name);
  }
  const json::Value* args = node.find(member::args);
  const json::Array* list = args != nullptr ? args->if_array() : nullptr;
  if (list == nullptr) throw Unreadable{};
  std::vector<Fraction> operands;
  for (const json::Value& argument : *list) operands.push_back(normalize(argument));
  return atom("call:" + key_name(*name), operands, rendered(value, *name));
}

Fraction Normalizer::named_function(const json::Object& node, const json::Value& value, Operation operation,
                        std::string_view name) {
  if (function::evaluation::has_unread_operands(node)) return opaque(value);
  const json::Value* operand_node = nullptr;
  // The operand lookup reports a malformed node with the library's own error, which is turned into
  // Unreadable so that it is handled like every other node this reading cannot take.
  try {
    operand_node = &function::evaluation::function_operand(node);
  } catch (const QuorlinError&) {
    throw Unreadable{};
  }
  // The operand is read before the function is chosen, so conditions inside it are listed even
  // when the function itself ends as an atom.
  const Fraction operand = normalize(*operand_node);
  // Cases that return have rewritten the function; cases that break leave it to become an atom
  // below. For Abs the cell is asked before the stage, since there the sign of the operand picks u
  // or -u directly.
  switch (operation) {
    case Operation::Exp: return exponential(operand);
    case Operation::Abs:
      if (in_cell()) return absolute_value_in_cell(operand);
      if (extended()) return absolute_value(operand);
      break;
    case Operation::Expm1: {
      use(IdentityKind::Expm1);
      return fractions_.add(exponential(operand), fractions_.negate(one()));
    }
    case Operation::Log: return logarithm(operand, operand_node);
    case Operation::Log1p: {
      use(IdentityKind::Log1p);
      // No node is passed, because u + 1 was built here and the operand's node shows only u.
      return logarithm(fractions_.add(operand, one()));
    }
    case Operation::Sqrt: return square_root(operand, operand_node);
    case Operation::Sin:
      if (extended()) return sine(operand);
      break;
    case Operation::Cos:
      if (extended()) return cosine(operand);
      break;
    case Operation::Tan:
      if (extended()) {
        use(IdentityKind::TanAsQuotient);
        return divide(sine(operand), cosine(operand));
      }
      break;
    case Operation::Sinh:
    case Operation::Cosh:
    case Operation::Tanh:
      if (extended()) return hyperbolic(operation, operand);
      break;
    default: break;
  }
  // In the extended stages these functions have already returned above, so reaching this point
  // means the plain stage left one whole. The note is what tells the caller that a further stage
  // could read more.
  switch (operation) {
    case Operation::Abs:
    case Operation::Sin:
    case Operation::Cos:
    case Operation::Tan:
    case Operation::Sinh:
    case Operation::Cosh:
    case Operation::Tanh: extendable(); break;
    default: break;
  }
  // The same function, however it was written: the operation "Sin" and
  // the call "sin" are one.
  std::string lowered(name);
  std::transform(lowered.begin(), lowered.end(), lowered.begin(),
                 [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
  std::string head = "fn:";
  // LogGamma has one fixed spelling, whichever name the node used, so that its spellings share a
  // key; the other names differ at most by the case of ASCII letters, which was removed above.
  head += key_name(operation == Operation::LogGamma ? "lgamma" : lowered);
  // |u| is never negative, and |u| ≠ 0 is u ≠ 0, in either stage.
  const VariableKind kind = operation == Operation::Abs ? VariableKind::Abs : VariableKind::Other;
  return atom(head, {operand}, rendered(value, name), kind);
}

// Factors numerator and denominator separately and joins them in one list, with the denominator's
// exponents negative. With numerator 6x^2 and denominator 4y, the constant is 3/2 and the pieces
// are x^2 and y^(-1).
Normalizer::Factorization Normalizer::factorization(const Fraction& f) {
  Factored top = budget_.factor(f.numerator);
  Factored bottom = budget_.factor(f.denominator);
  Factorization result;
  fmpq_div(result.constant.get(), top.constant.get(), bottom.constant.get());
  std::map<std::string, std::size_t, std::less<>> at;
  const auto take = [&](Factor& factor, long sign) {
    if (factor.exponent > static_cast<std::uint64_t>(kMaxDegree)) throw BudgetSpent{};
    const long exponent = sign * static_cast<long>(factor.exponent);
    std::string key = atoms_.key_text(factor.base);
    // A base met again adds to the exponent it already has, so x^3 over x gives 3 - 1 = 2. Equal
    // powers add up to 0 and are erased below.
    const auto found = at.find(key);
    if (found != at.end()) {
      result.pieces[found->second].exponent += exponent;
      return;
    }
    // The size before the push is the new piece's position. The key is copied into the map first
    // because the next line moves it into the piece.
    at.emplace(key, result.pieces.size());
    result.pieces.push_back(Piece{std::move(factor.base), exponent, std::move(key)});
  };
  for (Factor& factor : top.factors) take(factor, 1);
  for (Factor& factor : bottom.factors) take(factor, -1);
  std::erase_if(result.pieces, [](const Piece& piece) { return piece.exponent == 0; });
  // Sorting by key makes the order independent of the order in which the factors were found. The
  // positions kept in the map are stale from the erasure on and are not used again.
  std::sort(result.pieces.begin(), result.pieces.end(),
            [](const Piece& a, const Piece& b) { return a.key < b.key; });
  return result;
}

// Moves a minus sign into a base of odd exponent, since (-b)^3 = -b^3 leaves the product
// unchanged: -2·z·(x - y) becomes 2·z·(y - x). A zero constant, or a negative one whose pieces all
// have even exponents, such as -3x^2, gives false and changes nothing.
bool Normalizer::make_constant_positive(Factorization& f) {
  const int sign = f.constant.sign();
  if (sign != 0 && sign > 0) return true;
  if (sign == 0) return false;
  Piece* chosen = nullptr;
  for (Piece& piece : f.pieces) {
    if (piece.exponent % 2 != 0 && piece.base.length() > 1) {
      chosen = &piece;
      break;
    }
  }
  for (Piece& piece : f.pieces) {
    if (chosen == nullptr && piece.exponent % 2 != 0) chosen = &piece;
  }
  if (chosen == nullptr) return false;
  chosen->base = budget_.scale(chosen->base, rational(-1));
  // The key is the text of the base, so it has to be made again once the base is negated.
  chosen->key = atoms_.key_text(chosen->base);
  fmpq_neg(f.constant.get(), f.constant.get());
  return true;
}

// Accepts x alone; 2x, x^2, x + 1, constants and the zero polynomial, which has no terms, all give
// none. Once the one term is known to have total degree 1, its first nonzero exponent marks the
// variable.
std::optional<std::size_t> Normalizer::single_variable(const Polynomial& p) const {
  if (p.length() != 1 || p.total_degree() != 1 || !fmpq_is_one(p.coefficient(0).get())) return std::nullopt;
  const std::vector<std::uint64_t> exponents = p.exponents(0);
  for (std::size_t v = 0; v < exponents.size(); ++v) {
    if (exponents[v] != 0) return v;
  }
  return std::nullopt;
}

}  // namespace quorlin::algebra
