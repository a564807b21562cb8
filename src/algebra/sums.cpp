// The rows of finite sums.
#include <map>
#include <string>
#include <utility>

#include "algebra/normalizer.h"
#include "ir/node.h"
#include "ir/vocabulary.h"

namespace quorlin::algebra {

namespace {

namespace member = ir::member;

// The deepest nesting of finite sums read.
constexpr std::size_t kMostSumLevels = 64;

}  // namespace

// Σ_{i=a}^{b} f(i), read as Σ_{j=0}^{b-a} f(j+a) with j the index of its
// nesting level; its body split by linearity into the sums of its terms
// that read the index, each multiplied by what does not.
Fraction Normalizer::finite_sum(const json::Object& node, const json::Value& value) {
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
  conditions_.enter_range(bit, "for " + std::string(*index) + " from " + atoms_.display(first) + " to " +
                                   atoms_.display(fractions_.add(end, fractions_.negate(one()))));
  Fraction summand = normalize(*body);
  conditions_.leave_range();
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
    const Fraction sum = sum_atom(fractions_.of_polynomial(dependent));
    total = fractions_.add(total, fractions_.multiply(fractions_.of_polynomial(factor), sum));
  }
  if (!summand.denominator.is_one()) {
    use(IdentityKind::SumConstantFactor);
    total = divide(total, fractions_.of_polynomial(summand.denominator), false);
  }
  return total;
}

}  // namespace quorlin::algebra
