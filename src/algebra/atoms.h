// The variables of the normal form's polynomials: the free names of a pair,
// the indices of its sums and its atoms (what the normal form does not take
// apart), each keyed by a text that does not depend on the order variables
// were met in, and shown in conditions by a text made only when one shows it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "algebra/budget.h"
#include "algebra/fraction.h"
#include "algebra/polynomial.h"
#include "json/value.h"

namespace quorlin::algebra {

// Thrown when a side meets more atoms than the ring has variables: the
// reading starts over in a larger ring.
struct RingFull {};

// What a variable stands for, where a row reads it: the exponential, the
// logarithm, the square root or k-th root, the absolute value, the sine or
// cosine of its operand; a power of its operand to an integer exponent; an
// index of a sum; a free name; a positive constant (pi); any other atom.
enum class VariableKind { Free, Index, Exp, Log, Sqrt, Root, Abs, Sin, Cos, Power, Positive, Other };

// How a variable is shown in a condition, made only when a condition shows
// it: `text` as it stands; or open, the TeX of `node` (`text` when it has
// none), close; or open, the variable's operand, close.
struct Shown {
  std::string text;
  const json::Value* node = nullptr;
  bool of_operand = false;
  std::string open;
  std::string close;
};

Shown written(std::string text);
Shown rendered(const json::Value& node, std::string_view fallback);
Shown around_operand(std::string_view open, std::string_view close);

struct Variable {
  std::string key;
  // The key, or its digest when long: how other keys name the variable.
  std::string id;
  Shown display;
  // Whether `display.text` is the text shown.
  bool shown = false;
  // A limit its text was found longer than.
  std::size_t longer_than = 0;
  // The node an Exp, Log, Sqrt, Root or Abs atom's operand was read from,
  // when it was read from one node: a condition on the operand too long to
  // write from its normal form is written as that node's TeX.
  const json::Value* operand_node = nullptr;
  VariableKind kind = VariableKind::Other;
  // The sums whose index the variable reads, one bit per nesting level.
  std::uint64_t levels = 0;
  // The exponent of an Exp atom, the operand of a Log, Abs, Sin or Cos
  // atom, the radicand of a Sqrt or Root atom.
  std::optional<Fraction> operand;
  // The k of a Root atom, the k-th root of its radicand (2 for a Sqrt).
  long root_index = 0;
  // The exponent of a Power atom (its operand is the base): one term, with
  // coefficient 1, an integer wherever the power is real.
  std::optional<Fraction> exponent;
};

// The TeX of a node, or `fallback` when it has none.
std::string node_tex(const json::Value& node, std::string_view fallback);

// "#" and the SHA-256 of the text: how a long key or an odd name is named
// inside other keys.
std::string digest_name(std::string_view text);
// A name inside a key: as spelled when plain, else its digest, so that no
// name reads as part of the key around it.
std::string key_name(std::string_view name);

// The variables one reading has met, in the order met: variable v of the
// ring is the v-th.
class Atoms {
 public:
  Atoms(const Ring& ring, Budget& budget) : ring_(ring), budget_(budget) {}

  // The variable of `key`, made on its first meeting; throws RingFull when
  // the ring has no variable left for it.
  long variable(std::string key, Shown display, VariableKind kind, std::uint64_t levels,
                std::optional<Fraction> operand = std::nullopt);
  // The variable of an atom over normalized operands: `head` and the keys of
  // the operands, an operand kept when there is one.
  long atom(std::string_view head, const std::vector<Fraction>& operands, Shown display,
            VariableKind kind = VariableKind::Other);

  // The variable of `key`, when met.
  std::optional<long> find(std::string_view key) const;

  // The least c of the operands j + c, c an integer, of the atoms met since
  // `forget_offsets(j)`, j a sum's index: where a sum's body reads its index
  // inside atoms, shifted alike on both sides of an index shift.
  std::optional<long> least_offset(long index) const;
  void forget_offsets(long index) { least_offsets_.erase(index); }
  void set_root_index(long v, long k) { variables_[static_cast<std::size_t>(v)].root_index = k; }
  // A Power atom's base, as its operand, and its exponent.
  void set_power(long v, const Fraction& base, const Fraction& exponent) {
    Variable& variable = variables_[static_cast<std::size_t>(v)];
    if (variable.exponent) return;
    variable.operand = base;
    variable.exponent = exponent;
  }

  const Variable& operator[](std::size_t v) const { return variables_[v]; }
  std::size_t size() const { return variables_.size(); }

  // The polynomial's text inside a key: its terms, each its coefficient and
  // the ids of its variables with their exponents in id order, in text
  // order, so that it does not depend on the order variables were met in.
  std::string key_text(const Polynomial& p);
  std::string key_text(const Fraction& f);

  // A polynomial as conditions write it: terms in the ring's order, joined by
  // " + " and " - ", each its coefficient (left out when 1) and its factors
  // joined by "·", a factor x or x^n.
  std::string display(const Polynomial& p);
  std::string display(const Fraction& f);
  // The display, or none when it is longer than `limit` bytes; made no
  // further than that.
  std::optional<std::string> display_within(const Fraction& f, std::size_t limit);
  void set_operand_node(long v, const json::Value* node) {
    if (variables_[static_cast<std::size_t>(v)].operand_node == nullptr) {
      variables_[static_cast<std::size_t>(v)].operand_node = node;
    }
  }

  // The sums whose index the value reads.
  std::uint64_t levels_of(const Polynomial& p);
  std::uint64_t levels_of(const Fraction& f);

 private:
  // The text a variable is shown by, made on its first showing.
  const std::string& shown(std::size_t v);

  // Notes an operand j + c, j a sum's index and c an integer.
  void note_offset(const Fraction& operand);

  struct TooLong {};
  void check_length(std::size_t length) const {
    if (length > limit_) throw TooLong{};
  }

  const Ring& ring_;
  Budget& budget_;
  // The longest display being made, while display_within makes one.
  std::size_t limit_ = static_cast<std::size_t>(-1);
  std::vector<Variable> variables_;
  std::map<std::string, long, std::less<>> index_;
  std::map<long, long> least_offsets_;
};

}  // namespace quorlin::algebra
