#include "algebra/budget.h"

#include <flint/fmpq_mpoly_factor.h>
#include <flint/fmpz_mpoly.h>
#include <flint/ulong_extras.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace quorlin::algebra {

namespace {

// A gcd is tried only on operands this small: FLINT's multivariate gcd can
// cost far more than a product, and without one a quotient is still exact,
// only not in lowest terms.
constexpr std::size_t kGcdTerms = 256;
constexpr long kGcdDegree = 64;
// A polynomial is factored only this small: FLINT's multivariate
// factorization costs far more than a gcd as the terms grow.
constexpr std::size_t kFactorTerms = 48;
constexpr long kFactorDegree = 24;

// Products of this many terms at most are estimated by their count alone.
constexpr double kFewTerms = 64;

struct Measure {
  double terms;
  double coefficient_bits;
  double degree;
};

Measure measure(const Polynomial& p) {
  if (p.is_zero()) return {0, 0, 0};
  const fmpq* content = fmpq_mpoly_content_ref(const_cast<fmpq_mpoly_struct*>(p.get()), p.ring().context());
  const double content_bits =
      static_cast<double>(fmpz_bits(fmpq_numref(content)) + fmpz_bits(fmpq_denref(content)));
  const double bits = static_cast<double>(std::labs(fmpz_mpoly_max_bits(p.get()->zpoly)));
  return {static_cast<double>(p.length()), bits + content_bits, static_cast<double>(p.total_degree())};
}

double words_per_term(const Ring& ring, double coefficient_bits, double degree) {
  return algebra::words_per_term(ring.variables(), coefficient_bits, degree);
}

// The least total degree of a nonzero polynomial's terms: its last term's,
// the terms being in degree order.
double least_degree(const Polynomial& p) { return static_cast<double>(p.term_degree(p.length() - 1)); }

// The monomials in n variables of total degree at most d: (d + n choose n).
double monomials_up_to(double n, double d) {
  if (d < 0) return 0;
  double count = 1;
  for (double i = 1; i <= n && count < 1e30; ++i) count *= (d + i) / i;
  return count;
}

// The monomials a product a·b^scale_b can hold: one for each choice of
// degrees within the sum of the operands' degrees in each variable, and no
// more than the monomials of the variables they read whose total degree
// lies between the sum of their least and the sum of their greatest total
// degrees (a product of two forms of degree 13 in 4 variables holds at most
// the 3,654 monomials of degree 26).
double monomial_bound(const Polynomial& a, const Polynomial& b, double scale_b) {
  const long variables = a.ring().variables();
  std::vector<slong> degrees_a(static_cast<std::size_t>(variables));
  std::vector<slong> degrees_b(static_cast<std::size_t>(variables));
  fmpq_mpoly_degrees_si(degrees_a.data(), a.get(), a.ring().context());
  fmpq_mpoly_degrees_si(degrees_b.data(), b.get(), b.ring().context());
  double bound = 1;
  double used = 0;
  for (std::size_t v = 0; v < degrees_a.size(); ++v) {
    const double da = static_cast<double>(std::max<slong>(degrees_a[v], 0));
    const double db = static_cast<double>(std::max<slong>(degrees_b[v], 0)) * scale_b;
    if (da + db > 0) ++used;
    if (bound < 1e30) bound *= da + db + 1;
  }
  const double lowest = least_degree(a) + least_degree(b) * scale_b;
  const double highest = static_cast<double>(a.total_degree()) + static_cast<double>(b.total_degree()) * scale_b;
  const double by_degree = monomials_up_to(used, highest) - monomials_up_to(used, lowest - 1);
  return std::min({bound, by_degree, 1e30});
}

}  // namespace

double words_per_term(long variables, double coefficient_bits, double degree) {
  const double field = std::max(8.0, std::ceil(std::log2(degree + 2.0)) + 1.0);
  return std::ceil(coefficient_bits / 64.0) + 2.0 + std::ceil(static_cast<double>(variables) * field / 64.0);
}

double least_product_work(long variables) {
  return static_cast<double>(variables) / 4.0 + 1.0 + words_per_term(variables, 1, 0) + 5.0;
}

double least_power_work(long variables) {
  return static_cast<double>(variables) / 4.0 + 1.0 + 2.0 * words_per_term(variables, 1, 0);
}

double least_scale_work(long variables) { return words_per_term(variables, 1, 0) + 1.0; }

void Budget::charge(double units) {
  if (!(units <= units_)) {
    units_ = 0;
    throw BudgetSpent{};
  }
  units_ -= units;
}

void Budget::check_result(const Ring& ring, double terms, double coefficient_bits, double degree) {
  if (!(degree <= static_cast<double>(kMaxDegree)) || !(terms <= static_cast<double>(kMaxTerms))) throw BudgetSpent{};
  const double bytes = terms * words_per_term(ring, coefficient_bits, degree) * 8.0;
  if (!(bytes <= static_cast<double>(kMaxBytes))) throw BudgetSpent{};
}

Polynomial Budget::add(const Polynomial& a, const Polynomial& b) { return sum(a, b, false); }
Polynomial Budget::subtract(const Polynomial& a, const Polynomial& b) { return sum(a, b, true); }

Polynomial Budget::sum(const Polynomial& a, const Polynomial& b, bool subtract) {
  const Measure ma = measure(a);
  const Measure mb = measure(b);
  const double terms = ma.terms + mb.terms;
  const double bits = ma.coefficient_bits + mb.coefficient_bits + 1;
  const double degree = std::max(ma.degree, mb.degree);
  check_result(a.ring(), terms, bits, degree);
  charge(terms * words_per_term(a.ring(), bits, degree));
  Polynomial result(a.ring());
  if (subtract) {
    fmpq_mpoly_sub(result.get(), a.get(), b.get(), a.ring().context());
  } else {
    fmpq_mpoly_add(result.get(), a.get(), b.get(), a.ring().context());
  }
  return result;
}

Polynomial Budget::multiply(const Polynomial& a, const Polynomial& b) {
  if (a.is_zero() || b.is_zero()) return Polynomial(a.ring());
  const Measure ma = measure(a);
  const Measure mb = measure(b);
  const double products = ma.terms * mb.terms;
  charge(static_cast<double>(a.ring().variables()) / 4.0 + 1.0);
  // The monomials' bound, which reads every variable's degree, only where
  // the count of products leaves it something to bound.
  const double terms = products <= kFewTerms ? products : std::min(products, monomial_bound(a, b, 1.0));
  const double bits = ma.coefficient_bits + mb.coefficient_bits + std::log2(std::min(ma.terms, mb.terms) + 1.0) + 1;
  const double degree = ma.degree + mb.degree;
  check_result(a.ring(), terms, bits, degree);
  // Each product of two terms also passes through a heap of the operands'
  // terms.
  charge(products * (words_per_term(a.ring(), bits, degree) + std::log2(std::min(ma.terms, mb.terms) + 1.0) + 4.0));
  Polynomial product(a.ring());
  fmpq_mpoly_mul(product.get(), a.get(), b.get(), a.ring().context());
  return product;
}

Polynomial Budget::power(const Polynomial& a, std::uint64_t exponent) {
  if (exponent == 0) return Polynomial::one(a.ring());
  if (exponent == 1 || a.is_zero()) return a;
  const Measure ma = measure(a);
  const double e = static_cast<double>(exponent);
  if (!(e <= static_cast<double>(kMaxDegree))) throw BudgetSpent{};
  // Terms of a^e: at most the multisets of e of a's terms, and at most the
  // monomials within e times a's degree in each variable.
  double multisets = 1;
  for (double i = 1; i < ma.terms && multisets < 1e30; ++i) multisets *= (e + i) / i;
  charge(static_cast<double>(a.ring().variables()) / 4.0 + 1.0);
  const double terms = multisets <= kFewTerms ? multisets : std::min(multisets, monomial_bound(a, a, e - 1.0));
  const double bits = e * (ma.coefficient_bits + std::log2(ma.terms + 1.0) + 1);
  const double degree = e * ma.degree;
  check_result(a.ring(), terms, bits, degree);
  // Each term of the result is made from a few of the operand's terms.
  charge(terms * (ma.terms + 1) * words_per_term(a.ring(), bits, degree));
  Polynomial result(a.ring());
  if (!fmpq_mpoly_pow_ui(result.get(), a.get(), static_cast<ulong>(exponent), a.ring().context())) throw BudgetSpent{};
  return result;
}

Polynomial Budget::scale(const Polynomial& a, const Rational& factor) {
  const Measure ma = measure(a);
  charge(ma.terms * words_per_term(a.ring(), ma.coefficient_bits, ma.degree) + 1);
  Polynomial scaled(a.ring());
  fmpq_mpoly_scalar_mul_fmpq(scaled.get(), a.get(), factor.get(), a.ring().context());
  return scaled;
}

bool Budget::divide_exactly(Polynomial& quotient, const Polynomial& a, const Polynomial& b) {
  const Measure ma = measure(a);
  const Measure mb = measure(b);
  const double bits = ma.coefficient_bits + mb.coefficient_bits;
  check_result(a.ring(), ma.terms, bits, ma.degree);
  charge(ma.terms * (mb.terms + 1) * words_per_term(a.ring(), bits, ma.degree));
  return fmpq_mpoly_divides(quotient.get(), a.get(), b.get(), a.ring().context()) != 0;
}

bool Budget::gcd(Polynomial& divisor, const Polynomial& a, const Polynomial& b) {
  const Measure ma = measure(a);
  const Measure mb = measure(b);
  if (ma.terms + mb.terms > static_cast<double>(kGcdTerms) || ma.degree > kGcdDegree || mb.degree > kGcdDegree) {
    return false;
  }
  const double bits = ma.coefficient_bits + mb.coefficient_bits;
  charge((ma.terms + mb.terms) * (ma.terms + mb.terms) * (ma.degree + mb.degree + 1) *
         words_per_term(a.ring(), bits, std::max(ma.degree, mb.degree)));
  return fmpq_mpoly_gcd(divisor.get(), a.get(), b.get(), a.ring().context()) != 0;
}

Factored Budget::factor(const Polynomial& p) {
  const Ring& ring = p.ring();
  Factored factored;
  const Measure mp = measure(p);
  charge(mp.terms * words_per_term(ring, mp.coefficient_bits, mp.degree) + 1);
  if (p.is_constant()) {
    factored.constant = p.constant_value();
    return factored;
  }
  // The monomial content: each variable to its least exponent over the terms.
  std::vector<std::uint64_t> least = p.exponents(0);
  for (std::size_t term = 1; term < p.length(); ++term) {
    const std::vector<std::uint64_t> exponents = p.exponents(term);
    for (std::size_t v = 0; v < least.size(); ++v) least[v] = std::min(least[v], exponents[v]);
  }
  Polynomial rest = p;
  if (std::any_of(least.begin(), least.end(), [](std::uint64_t e) { return e != 0; })) {
    Rational one;
    fmpq_one(one.get());
    const Polynomial content = Polynomial::monomial(ring, one, least);
    charge(mp.terms * words_per_term(ring, mp.coefficient_bits, mp.degree) + 1);
    Polynomial quotient(ring);
    if (fmpq_mpoly_divides(quotient.get(), p.get(), content.get(), ring.context()) == 0) throw BudgetSpent{};
    rest = std::move(quotient);
    for (std::size_t v = 0; v < least.size(); ++v) {
      if (least[v] != 0) factored.factors.push_back({Polynomial::variable(ring, static_cast<long>(v)), least[v]});
    }
  }
  if (rest.is_constant()) {
    factored.constant = rest.constant_value();
    return factored;
  }
  const Measure mr = measure(rest);
  if (mr.terms <= static_cast<double>(kFactorTerms) && mr.degree <= static_cast<double>(kFactorDegree)) {
    charge(mr.terms * mr.terms * (mr.degree + 1) * (mr.degree + 1) *
           words_per_term(ring, mr.coefficient_bits, mr.degree));
    fmpq_mpoly_factor_t found;
    fmpq_mpoly_factor_init(found, ring.context());
    const bool done = fmpq_mpoly_factor(found, rest.get(), ring.context()) != 0 &&
                      fmpq_mpoly_factor_make_monic(found, ring.context()) != 0;
    if (done) {
      fmpq_set(factored.constant.get(), found->constant);
      for (slong n = 0; n < found->num; ++n) {
        Polynomial base(ring);
        fmpq_mpoly_swap(base.get(), found->poly + n, ring.context());
        factored.factors.push_back({std::move(base), fmpz_get_ui(found->exp + n)});
      }
    }
    fmpq_mpoly_factor_clear(found, ring.context());
    if (done) return factored;
  }
  // The rest as one factor, its leading coefficient 1.
  factored.constant = rest.coefficient(0);
  Rational inverse = factored.constant;
  fmpq_inv(inverse.get(), inverse.get());
  factored.factors.push_back({scale(rest, inverse), 1});
  return factored;
}

std::vector<std::pair<std::uint64_t, long>> prime_factors(std::uint64_t n) {
  std::vector<std::pair<std::uint64_t, long>> primes;
  if (n < 2) return primes;
  n_factor_t found;
  n_factor_init(&found);
  n_factor(&found, static_cast<ulong>(n), 1);
  for (int k = 0; k < found.num; ++k) primes.emplace_back(found.p[k], found.exp[k]);
  std::sort(primes.begin(), primes.end());
  return primes;
}

}  // namespace quorlin::algebra
