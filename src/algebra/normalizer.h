// The reading of both sides of one comparison into their normal forms, in
// one ring: each node read into a quotient of polynomials, the identity
// table's rows applied as the nodes they rewrite are met. The arithmetic of
// quotients, the variables met and the conditions listed are each kept by
// their own part (fraction.h, atoms.h, conditions.h); the rows are written
// one family a file: exponentials, logarithms and powers (exponentials.cpp),
// roots and absolute values (roots.cpp), trigonometric and hyperbolic
// functions (trigonometry.cpp) and finite sums (sums.cpp).
//
// A comparison reads in stages. The plain stage applies the rows that
// hold everywhere or under the conditions of the sides' own divisions and
// roots; the extended stage, tried only when the plain one proves nothing
// and met a node it could take further, also splits logarithms, roots and
// absolute values over the factors of their operands, writes powers through
// logarithms and trigonometric and hyperbolic functions through sine,
// cosine and exponentials. So a pair the plain stage proves keeps its
// proof, and the extended stage's conditions are listed only where they
// are needed. The extended stage is read first with finite sums kept whole
// (no closed form, no range split at its end), which needs no condition on
// a range's length, and only when that proves nothing and it kept a sum
// whole, again with them.
//
// Read in a cell (cells.h), a conditional, an absolute value, a maximum or a
// minimum is the branch the cell's signs choose (branches.cpp); a branch
// they do not decide splits the cell.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "algebra/atoms.h"
#include "algebra/budget.h"
#include "algebra/cells.h"
#include "algebra/conditions.h"
#include "algebra/fraction.h"
#include "algebra/identities.h"
#include "algebra/polynomial.h"
#include "canonical/canonical.h"
#include "function/operations.h"
#include "json/value.h"

namespace quorlin::algebra {

// The denominators D of exp(m/D) per monomial m, over both sides.
using ExpScales = std::map<std::string, std::string>;

// The index of an enclosing finite sum: the name written, and the value it
// stands for once the sum is shifted to start at 0 (j + lower).
struct IndexFrame {
  std::string_view name;
  Fraction value;
};

enum class Stage { Plain, SumsKept, Extended };

// What a reading met that a later stage reads further: a node the extended
// stages read further (in the plain stage), a sum kept whole (in the
// SumsKept stage).
struct StageNotes {
  bool extensions_met = false;
  bool sums_kept = false;
  // A product read by its factors, which a reading through logarithms may
  // prove where that does not.
  bool products_by_factors = false;
};

class Normalizer {
 public:
  // `notes` are set as the reading meets what a later stage reads further.
  // `longest_condition` bounds a condition's text written from the normal
  // form (Conditions).
  // `cell`, when given, is the cell the sides are read in.
  Normalizer(const Ring& ring, Budget& budget, const canonical::FreeNameTable& renaming, const ExpScales& scales,
             Stage stage, StageNotes& notes, std::size_t longest_condition, const Cell* cell = nullptr)
      : ring_(ring),
        budget_(budget),
        renaming_(renaming),
        scales_(scales),
        stage_(stage),
        notes_(notes),
        longest_condition_(longest_condition),
        cell_(cell),
        fractions_(ring, budget),
        atoms_(ring, budget),
        conditions_(atoms_, budget, longest_condition, cell) {}

  Fraction normalize(const json::Value& value);

  // Reads finite products through the logarithms of their factors, each
  // positive, rather than by their factors.
  void read_products_through_log() { products_through_log_ = true; }

  // a·d' - b·d: zero exactly when a/d = b/d'.
  Polynomial difference(const Fraction& a, const Fraction& b) { return fractions_.difference(a, b); }

  // Replaces, wherever a variable's degree reaches k, its k-th power by what
  // it equals: root_k(u)^k by u (sqrt(u)^2 by u), |u|^2 by u^2, and
  // cos(u)^2 by 1 - sin(u)^2 where sin(u) was met too; a quotient's
  // denominator is cleared by a power of it. The result is zero exactly when
  // the polynomial is, at every point where the roots are real.
  Polynomial reduce_powers(Polynomial p);

  // Whether, read in a cell, the polynomial is 0 at every point of it: a
  // multiple of a numerator the cell's signs make 0 (x - y where x = y).
  bool vanishes_in_cell(const Polynomial& p);

  // The names of the rows used, in table order.
  std::vector<std::string> identities() const;
  std::vector<std::string> conditions() const { return conditions_.listed(); }
  const ExpScales& scales_needed() const { return scales_needed_; }
  bool rescaling_needed() const { return rescaling_needed_; }

 private:
  using Operation = function::evaluation::Operation;

  void use(IdentityKind kind) { used_[static_cast<std::size_t>(kind)] = true; }
  bool extended() const { return stage_ != Stage::Plain; }
  // In the plain stage, notes a node the extended stage reads further.
  void extendable() { notes_.extensions_met = true; }

  // A quotient as a constant times powers of bases, each base's leading
  // coefficient 1 (but for one made negative to make the constant
  // positive), the denominator's exponents negative, in the order of the
  // bases' keys.
  struct Piece {
    Polynomial base;
    long exponent;
    std::string key;
  };
  struct Factorization {
    Rational constant;
    std::vector<Piece> pieces;
  };
  Factorization factorization(const Fraction& f);
  // Makes the constant positive by negating a base to an odd power (the
  // first of more than one term, else the first); false when there is none.
  bool make_constant_positive(Factorization& f);
  // The variable a polynomial is, when it is one variable alone.
  std::optional<std::size_t> single_variable(const Polynomial& p) const;

  Fraction of_variable(long index) const { return fractions_.of_variable(index); }
  Fraction one() const { return fractions_.constant(rational(1)); }
  // An atom over normalized operands.
  Fraction atom(std::string_view head, const std::vector<Fraction>& operands, Shown display,
                VariableKind kind = VariableKind::Other);

  // a / b, which needs b's numerator not to be zero: a condition unless it
  // holds everywhere (`listed` false where a stronger one is listed).
  // `node` is the divisor's (the base's) node, when it was read from one.
  Fraction divide(const Fraction& a, const Fraction& b, bool listed = true, const json::Value* node = nullptr);
  Fraction power(const Fraction& base, long exponent, bool listed = true, const json::Value* node = nullptr);

  // ---- Nodes (normalizer.cpp)
  const json::Array& operands(const json::Object& node, std::size_t least, std::size_t most);
  std::pair<Fraction, Fraction> normalize_operands(const json::Object& node);
  Fraction normalize_folded(const json::Object& node, bool product);
  Fraction normalize_node(const json::Object& node, const json::Value& value);
  Fraction constant_node(const json::Object& node);
  Fraction index_named(const json::Object& node, bool bound);
  Fraction indexed_value(const json::Object& node, const json::Value& value);
  Fraction opaque(const json::Value& value);
  Fraction power_node(const json::Object& node, const json::Value& value);
  Fraction function_call(const json::Object& node, const json::Value& value);
  Fraction named_function(const json::Object& node, const json::Value& value, Operation operation,
                          std::string_view name);

  // ---- Exponentials and logarithms (exponentials.cpp)
  Fraction exponential(const Fraction& argument);
  std::optional<Fraction> exp_of_log(const Rational& c, const std::vector<std::uint64_t>& exponents,
                                     const Fraction& argument);
  Rational denominator_scale(const std::string& base, const Rational& c);
  // log(u); with `positive`, every condition that u > 0 needs is listed,
  // and none is given when u is never positive.
  // `node` is the operand's node, when it was read from one.
  std::optional<Fraction> logarithm(const Fraction& operand, bool positive, const json::Value* node = nullptr);
  Fraction logarithm(const Fraction& operand, const json::Value* node = nullptr) {
    return *logarithm(operand, false, node);
  }
  Fraction logarithm_of_base(const Polynomial& base, bool positive);
  Fraction logarithm_of_constant(const Rational& c, std::size_t& primes);
  // u^e for an exponent that is not an integer or half an integer.
  Fraction real_power(const Fraction& base, const Fraction& exponent, const json::Value& value);
  // u^e for an exponent that is an integer at every point (built from
  // sums' indices and names that are a range's bound, with integer
  // coefficients): the product over e's terms c·m of (u^m)^c, each u^m an
  // atom, whatever u's sign; none when e is not such.
  std::optional<Fraction> integer_power(const Fraction& base, const Fraction& exponent);
  // Whether the polynomial is an integer at every point: integer
  // coefficients over sums' indices and names known as a range's end.
  bool integer_valued(const Polynomial& p);
  // Notes the names a range's bound is, plus an integer, as integers.
  void note_counts(const Fraction& bound);

  // ---- Roots and absolute values (roots.cpp)
  Fraction square_root(const Fraction& radicand, const json::Value* node = nullptr) {
    return root(radicand, 2, node);
  }
  // The k-th root: in the plain stage an atom of the radicand (k is 2).
  Fraction root(const Fraction& radicand, long k, const json::Value* node = nullptr);
  Fraction root_of_base(const Polynomial& base, long k);
  // The atom root_k(radicand), its radicand read from `node` when known.
  Fraction root_atom(const Fraction& radicand, long k, const json::Value* node);
  // `rooted` counts the roots of primes it leaves.
  Fraction root_of_constant(const Rational& c, long k, std::size_t& rooted);
  Fraction absolute_value(const Fraction& operand);
  Fraction absolute_value_of_base(const Polynomial& base);

  // ---- Trigonometric and hyperbolic functions (trigonometry.cpp)
  Fraction sine(const Fraction& operand);
  Fraction cosine(const Fraction& operand);
  Fraction hyperbolic(Operation operation, const Fraction& operand);

  // ---- Branches, read in a cell (branches.cpp)
  bool in_cell() const { return cell_ != nullptr; }
  // Whether the value's signs lie in `holds` at every point of the cell
  // (true) or at none (false), signs in `either` counting as both (where
  // both branches have one value); a cell where it is not decided is split
  // (CellSplit).
  bool decide(const Fraction& value, Signs holds, Signs either = 0);
  // A condition that is a comparison (or a boolean), decided in the cell;
  // none for any other condition.
  std::optional<bool> decide_condition(const json::Value& condition);
  // The branch of an IfThenElse or Select the cell chooses.
  Fraction conditional(const json::Object& node, const json::Value& value);
  // The value of the first case of a Piecewise node whose condition the
  // cell decides holds, else its otherwise.
  Fraction piecewise(const json::Object& node, const json::Value& value);
  Fraction extremum(const json::Object& node, bool maximum);
  Fraction absolute_value_in_cell(const Fraction& operand);
  // What a reading has listed and used so far, given back when a reading
  // is given up.
  struct Mark {
    std::vector<Conditions::Condition> conditions;
    std::array<bool, kIdentityCount> used;
    ExpScales scales_needed;
    bool rescaling_needed;
  };
  Mark mark() const { return Mark{conditions_.saved(), used_, scales_needed_, rescaling_needed_}; }
  void restore(Mark mark);

  // ---- Finite sums and products (sums.cpp)
  Fraction finite_sum(const json::Object& node, const json::Value& value, bool product);
  Fraction sum_over(std::string_view index_name, const json::Value& body_node, const json::Value& value,
                    const Fraction& first, const Fraction& count, bool product);
  std::optional<Fraction> split_range(std::string_view index, const json::Value& body, const json::Value& value,
                                      const Fraction& first, const Fraction& count, bool product);
  // The sum as the first sum met of its family reads it (sum_family).
  std::optional<Fraction> from_family(std::string_view index, const json::Value& body, const json::Value& value,
                                      const Fraction& first, const Fraction& count, bool product,
                                      const Fraction& summand, long j, const Mark& before);
  Fraction with_terms(Fraction total, std::string_view index, const json::Value& body, const Fraction& start,
                      long terms, bool added, bool product, const Fraction& shorter);
  std::optional<Fraction> term_by_term(std::string_view index, const json::Value& body, const Fraction& first,
                                       const Fraction& count, bool product);
  // The product of the body `summand` over `count` values of the index of
  // the level `bit`, by its factors: none where a power it needs has no
  // reading.
  std::optional<Fraction> product_by_factors(const Fraction& summand, const Fraction& count, std::uint64_t bit,
                                             const json::Value& value);
  // The closed form of the sum of `dependent` over `count` values 0, 1, ...
  // of the variable `index`, when it has one.
  std::optional<Fraction> closed_form(const Polynomial& dependent, const Fraction& count, long index);

  const Ring& ring_;
  Budget& budget_;
  const canonical::FreeNameTable& renaming_;
  const ExpScales& scales_;
  Stage stage_;
  StageNotes& notes_;
  std::size_t longest_condition_;
  const Cell* cell_;
  Fractions fractions_;
  Atoms atoms_;
  Conditions conditions_;
  ExpScales scales_needed_;
  bool rescaling_needed_ = false;
  std::vector<IndexFrame> frames_;
  std::array<bool, kIdentityCount> used_{};
  // The sums read so far, counted to tell a body that holds one.
  std::size_t sums_read_ = 0;
  bool products_through_log_ = false;
  // Per family of sums, the anchor of its first sum met (from_family).
  std::map<std::string, long> families_;
};

}  // namespace quorlin::algebra
