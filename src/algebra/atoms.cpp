/*
 * Turns the values a reading does not take apart into numbered ring variables, and writes
 * polynomials over them in two ways. A key text, built from variable ids and sorted, decides
 * whether two atoms are the same; a display text is for people and is made lazily. Making an atom
 * runs from its operands' key texts to a lookup in the index, and adds a variable only when the
 * key is new. Displaying recurses from polynomial to variable to that variable's operand. The
 * displays share one length limit, and work on keys and displays is charged to the budget.
 */
#include "algebra/atoms.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "digest/digest.h"
#include "ir/literal.h"
#include "ir/node.h"
#include "ir/vocabulary.h"
#include "render/tex.h"

namespace quorlin::algebra {

namespace {

// A key longer than this is named inside other keys by its digest.
constexpr std::size_t kLongestInlineKey = 64;

// Ranges are spelled out, so only ASCII passes whatever the locale. An empty name is not plain,
// and neither is one with a bracket or comma, which key texts use as punctuation.
bool plain_name(std::string_view name) {
  return !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
  });
}

// The value as a paper writes it: a BoundVariable that no binder inside
// the value binds is a FreeVariable of its name (an atom read inside a sum is
// shown apart from its binder, where its index reads as the name the sum
// binds), while one a sum of the value binds stays its own; and a whole
// number held as a double is the integer it is (1, not 1.0).
json::Value as_written(const json::Value& value, std::vector<std::string>& bound) {
  // Elements share the one bound stack; each call leaves it as it found it, so siblings do not see
  // each other's binders.
  if (const json::Array* array = value.if_array()) {
    json::Array copied;
    for (const json::Value& element : *array) copied.push_back(as_written(element, bound));
    return json::Value(std::move(copied));
  }
  const json::Object* object = value.if_object();
  if (object == nullptr) return value;
  const std::string_view operation = ir::operation_of(*object);
  if (operation == ir::op::BoundVariable) {
    const json::String* name = object->find_string(ir::member::name);
    if (name == nullptr || std::find(bound.begin(), bound.end(), std::string_view(*name)) == bound.end()) {
      json::Members members;
      for (const json::Member& entry : *object) {
        members.push_back({entry.key, entry.key == ir::member::op ? json::Value(ir::op::FreeVariable) : entry.value});
      }
      return json::Object::from_unsorted(std::move(members));
    }
    return value;
  }
  // A constant that carries its literal text is left alone, since that text already says how it
  // was written.
  if (operation == ir::op::Constant && ir::written_literal_text(*object) == nullptr) {
    const json::Value* number = object->find(ir::member::value);
    constexpr double kExactIntegers = 9007199254740992.0;  // 2^53
    if (number != nullptr && number->is_number() && number->as_number().kind() == json::NumberKind::Double) {
      const double held = number->as_number().as_double_exact();
      // Below 2^53 the cast to long long is exact and cannot overflow. NaN fails the first
      // comparison and infinity the second, while negative zero stays a double because an integer
      // would lose its sign. So 3.0 becomes 3, and 2.5 is kept.
      if (std::trunc(held) == held && std::fabs(held) < kExactIntegers && !(held == 0 && std::signbit(held))) {
        json::Members members;
        for (const json::Member& entry : *object) {
          members.push_back({entry.key, entry.key == ir::member::value
                                            ? json::Value(static_cast<long long>(held)) : entry.value});
        }
        return json::Object::from_unsorted(std::move(members));
      }
    }
    return value;
  }
  std::vector<std::string> names;
  for (std::string_view member : ir::kScopingMembers) {
    if (const json::String* name = object->find_string(member)) names.emplace_back(*name);
  }
  json::Members members;
  for (const json::Member& entry : *object) {
    // The binder's names are pushed only around members read inside its scope; a member read
    // outside it sees just the outer binders.
    const bool inside = !names.empty() && !ir::read_outside_binder_scope(operation, entry.key);
    if (inside) bound.insert(bound.end(), names.begin(), names.end());
    json::Value copied = as_written(entry.value, bound);
    // Pops as many names as were pushed, so an outer binder of the same name stays bound after an
    // inner one ends.
    if (inside) bound.resize(bound.size() - names.size());
    members.push_back({entry.key, std::move(copied)});
  }
  return json::Object::from_unsorted(std::move(members));
}

// The TeX with each bound written as a paper writes it: a sum's upper
// bound, which the renderer writes as its exclusive end less one, without
// the one added and taken away again (\sum_{i=1}^{n}, not n+1-1). The
// trailing "+1-1" of a braced group stands at the group's top level, so
// dropping it keeps the value; after an exponent's e it is no addition.
std::string bounds_as_written(std::string text) {
  constexpr std::string_view kAddedAndTaken = "+1-1}";
  std::size_t at = 0;
  while ((at = text.find(kAddedAndTaken, at)) != std::string::npos) {
    // A group holding nothing before the "+1-1" is also kept, as erasing there would leave empty
    // braces.
    if (at > 0 && text[at - 1] != 'e' && text[at - 1] != 'E' && text[at - 1] != '{') {
      // Erases four characters and keeps the closing brace: "^{n+1-1}" becomes "^{n}". The search
      // then goes on from that brace.
      text.erase(at, kAddedAndTaken.size() - 1);
    } else {
      at += kAddedAndTaken.size();
    }
  }
  return text;
}

}  // namespace

std::string node_tex(const json::Value& node, std::string_view fallback) {
  // Any exception from copying or rendering ends in the fallback, so a node that cannot be
  // rendered still has a text to show.
  try {
    std::vector<std::string> bound;
    return bounds_as_written(render::to_tex(as_written(node, bound)));
  } catch (...) {
    return std::string(fallback);
  }
}

Shown written(std::string text) {
  Shown shown;
  shown.text = std::move(text);
  return shown;
}

// Keeps the node's address, not a copy, and reads it only at the first showing, so the node must
// live until then.
Shown rendered(const json::Value& node, std::string_view fallback) {
  Shown shown;
  shown.text = fallback;
  shown.node = &node;
  return shown;
}

// Valid only for a variable that has an operand, because showing it dereferences that operand
// unchecked.
Shown around_operand(std::string_view open, std::string_view close) {
  Shown shown;
  shown.of_operand = true;
  shown.open = open;
  shown.close = close;
  return shown;
}

std::string digest_name(std::string_view text) { return "#" + digest::sha256_hex(text); }

// The "#" that opens a digest is not a plain character, so a digested name cannot equal a plain
// one.
std::string key_name(std::string_view name) { return plain_name(name) ? std::string(name) : digest_name(name); }

long Atoms::variable(std::string key, Shown display, VariableKind kind, std::uint64_t levels,
                     std::optional<Fraction> operand) {
  const auto found = index_.find(key);
  if (found != index_.end()) {
    // A variable that reads a sum's index is shown as its latest reading
    // writes it, with the index named as the range it is read over names
    // it: a condition stated over that range then reads the same index.
    if (levels != 0) {
      // Only the display is renewed; the kind, levels and operand of the first meeting stand, and
      // those passed now are dropped.
      Variable& met = variables_[static_cast<std::size_t>(found->second)];
      met.display = std::move(display);
      // Both cached facts describe the old text: left in place, they would show it again or reject
      // a new text that fits.
      met.shown = false;
      met.longer_than = 0;
    }
    return found->second;
  }
  // Checked before anything is stored, so a throw leaves the variables and the index unchanged.
  if (static_cast<long>(variables_.size()) >= ring_.variables()) throw RingFull{};
  budget_.charge(static_cast<double>(key.size()) / 8.0 + 1.0);
  const auto index = static_cast<long>(variables_.size());
  Variable entry;
  // A key of 64 bytes stays inline, while one of 65 becomes "#" and 64 hex digits. Ids thus stay
  // within 65 bytes however deeply atoms nest.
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

std::optional<long> Atoms::find(std::string_view key) const {
  const auto found = index_.find(key);
  if (found == index_.end()) return std::nullopt;
  return found->second;
}

std::optional<long> Atoms::least_offset(long index) const {
  const auto found = least_offsets_.find(index);
  if (found == least_offsets_.end()) return std::nullopt;
  return found->second;
}

// The key is the head, then the operands' key texts in the order given, so swapping two different
// operands makes another atom.
long Atoms::atom(std::string_view head, const std::vector<Fraction>& operands, Shown display, VariableKind kind) {
  std::string key(head);
  key += '(';
  std::uint64_t levels = 0;
  for (std::size_t n = 0; n < operands.size(); ++n) {
    if (n > 0) key += ',';
    key += key_text(operands[n]);
    const std::uint64_t read = levels_of(operands[n]);
    levels |= read;
    if (read != 0) note_offset(operands[n]);
  }
  key += ')';
  std::optional<Fraction> operand;
  // With no operand or several, none is kept here, and such an atom cannot use a display built
  // around its operand.
  if (operands.size() == 1) operand = operands.front();
  return variable(std::move(key), std::move(display), kind, levels, std::move(operand));
}

// Accepts one index with coefficient 1 and at most one integer constant, in either term order.
// Operands j+3 and then j-1 leave -1 for j, and a bare j counts as 0. Forms such as 2j, j+1/2 or a
// sum of two indices return without noting anything.
void Atoms::note_offset(const Fraction& operand) {
  const Polynomial& p = operand.numerator;
  if (!operand.denominator.is_one() || p.length() > 2) return;
  std::optional<long> index;
  long offset = 0;
  for (std::size_t term = 0; term < p.length(); ++term) {
    const Rational c = p.coefficient(term);
    const std::optional<std::size_t> only = p.linear_variable(term);
    if (p.term_degree(term) == 0) {
      // An integer too large for a long is passed over as well, since the offset is held in one.
      if (!c.is_integer() || !fmpz_fits_si(fmpq_numref(c.get()))) return;
      offset = fmpz_get_si(fmpq_numref(c.get()));
    } else if (only && *only < variables_.size() && variables_[*only].kind == VariableKind::Index &&
               fmpq_is_one(c.get()) != 0 && !index) {
      index = static_cast<long>(*only);
    } else {
      return;
    }
  }
  if (!index) return;
  const auto [found, added] = least_offsets_.try_emplace(*index, offset);
  if (!added) found->second = std::min(found->second, offset);
}

std::string Atoms::key_text(const Polynomial& p) {
  std::vector<std::string> terms;
  terms.reserve(p.length());
  for (std::size_t term = 0; term < p.length(); ++term) {
    // Each term scans an exponent for every ring variable, so the charge grows with the ring and
    // not only with the text.
    budget_.charge(static_cast<double>(ring_.variables()) / 8.0 + 1.0);
    const std::vector<std::uint64_t> exponents = p.exponents(term);
    std::vector<std::pair<std::string_view, std::uint64_t>> factors;
    for (std::size_t v = 0; v < exponents.size(); ++v) {
      if (exponents[v] != 0) factors.emplace_back(variables_[v].id, exponents[v]);
    }
    // Factors are sorted by id and, below, terms by text, because variable numbers and the ring's
    // term order follow the order of meeting. Without both sorts, equal values could get different
    // keys and become separate variables.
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

std::string Atoms::key_text(const Fraction& f) { return key_text(f.numerator) + "/" + key_text(f.denominator); }

std::string Atoms::display(const Polynomial& p) {
  if (p.is_zero()) return "0";
  std::string text;
  for (std::size_t term = 0; term < p.length(); ++term) {
    budget_.charge(static_cast<double>(ring_.variables()) / 8.0 + 1.0);
    Rational coefficient = p.coefficient(term);
    const bool negative = coefficient.sign() < 0;
    // The sign is written by the joiner, so the coefficient is made positive first. Coefficients 1
    // and -2 on x and y^2 give "x - 2·y^2".
    if (negative) fmpq_neg(coefficient.get(), coefficient.get());
    text += term == 0 ? (negative ? "-" : "") : (negative ? " - " : " + ");
    const std::vector<std::uint64_t> exponents = p.exponents(term);
    std::string factors;
    for (std::size_t v = 0; v < exponents.size(); ++v) {
      if (exponents[v] == 0) continue;
      if (!factors.empty()) factors += "·";
      factors += shown(v);
      if (exponents[v] > 1) factors.append("^").append(std::to_string(exponents[v]));
      // Checked after each factor, so an overlong display stops early instead of being built
      // whole.
      check_length(text.size() + factors.size());
    }
    const bool unit = fmpq_is_one(coefficient.get()) != 0;
    // A coefficient of 1 is still written when the term has no factors; otherwise a constant term
    // 1 would vanish.
    if (!unit || factors.empty()) text += coefficient.text();
    if (!unit && !factors.empty()) text += "·";
    text += factors;
    check_length(text.size());
  }
  return text;
}

std::string Atoms::display(const Fraction& f) {
  if (f.denominator.is_one()) return display(f.numerator);
  return "(" + display(f.numerator) + ")/(" + display(f.denominator) + ")";
}

// The limit is inclusive and also holds for operands shown on the way, as a part that is too long
// makes the whole too long.
std::optional<std::string> Atoms::display_within(const Fraction& f, std::size_t limit) {
  limit_ = limit;
  std::optional<std::string> text;
  try {
    text = display(f);
    check_length(text->size());
  } catch (const TooLong&) {
    text.reset();
  }
  limit_ = static_cast<std::size_t>(-1);
  return text;
}

const std::string& Atoms::shown(std::size_t v) {
  if (!variables_[v].shown) {
    // A text already found longer than 100 bytes cannot fit a limit of 80, so it fails at once; a
    // limit of 200 tries again.
    if (variables_[v].longer_than >= limit_) throw TooLong{};
    const Shown how = variables_[v].display;
    std::string text(how.open);
    try {
      if (how.of_operand) {
        text += display(*variables_[v].operand);
      } else if (how.node != nullptr) {
        text += node_tex(*how.node, how.text);
      } else {
        text += how.text;
      }
      check_length(text.size());
    } catch (const TooLong&) {
      variables_[v].longer_than = std::max(variables_[v].longer_than, limit_);
      throw;
    }
    // The closing part is added after the check, and a cached text is returned unchecked, so the
    // caller must check the length it builds.
    text += how.close;
    budget_.charge(static_cast<double>(text.size()) / 8.0 + 1.0);
    // The finished text replaces the fallback or written text and already includes the open and
    // close parts, so later showings return it as it is.
    variables_[v].display.text = std::move(text);
    variables_[v].shown = true;
  }
  return variables_[v].display.text;
}

// Joins the level bits of the variables used: one at level bit 1 and another at bit 2 give 3. Zero
// means that no sum's index is read.
std::uint64_t Atoms::levels_of(const Polynomial& p) {
  budget_.charge(static_cast<double>(ring_.variables()) / 8.0 + 1.0);
  std::uint64_t levels = 0;
  const std::vector<bool> used = p.used_variables();
  for (std::size_t v = 0; v < used.size() && v < variables_.size(); ++v) {
    if (used[v]) levels |= variables_[v].levels;
  }
  return levels;
}

std::uint64_t Atoms::levels_of(const Fraction& f) { return levels_of(f.numerator) | levels_of(f.denominator); }

}  // namespace quorlin::algebra
