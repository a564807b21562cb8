/*
 * Ties FLINT's rationals and sparse polynomials to C++ object lifetime, so constructors initialise
 * them and destructors clear them. A polynomial holds a plain pointer to its ring and passes that
 * ring's context to FLINT even when it is destroyed, so the ring must outlive it. Values are built
 * whole by the static makers, or term by term with push_term calls closed by finish_terms. The
 * reading methods index terms from 0 in stored order, and total_degree relies on that order being
 * sorted.
 */
#include "algebra/polynomial.h"

#include <algorithm>
#include <memory>
#include <stdexcept>

namespace quorlin::algebra {

std::string Rational::text() const {
  // Given a null buffer, FLINT allocates the string itself, so it has to be released with
  // flint_free.
  char* written = fmpq_get_str(nullptr, 10, value_);
  std::string text(written);
  flint_free(written);
  return text;
}

// A count of 0 or less becomes 1, and variables() reports the raised count, so exponent vectors
// need one entry even then.
Ring::Ring(long variables) : variables_(std::max(variables, 1L)) {
  fmpq_mpoly_ctx_init(context_, variables_, ORD_DEGREVLEX);
}

Polynomial::Polynomial(const Ring& ring) : ring_(&ring) { fmpq_mpoly_init(value_, ring.context()); }

Polynomial::Polynomial(const Polynomial& other) : Polynomial(*other.ring_) {
  fmpq_mpoly_set(value_, other.value_, ring_->context());
}

// Swapping with a freshly made zero leaves the source a valid zero polynomial of the same ring,
// still fit to be read, assigned or destroyed.
Polynomial::Polynomial(Polynomial&& other) noexcept : Polynomial(*other.ring_) {
  fmpq_mpoly_swap(value_, other.value_, ring_->context());
}

Polynomial& Polynomial::operator=(Polynomial other) {
  if (other.ring_ != ring_) throw std::logic_error("a polynomial assigned a value of another ring");
  // The old value moves into the by-value parameter and is cleared with it on return, which also
  // makes self-assignment harmless.
  fmpq_mpoly_swap(value_, other.value_, ring_->context());
  return *this;
}

Polynomial::~Polynomial() { fmpq_mpoly_clear(value_, ring_->context()); }

Polynomial Polynomial::constant(const Ring& ring, const Rational& value) {
  Polynomial p(ring);
  fmpq_mpoly_set_fmpq(p.value_, value.get(), ring.context());
  return p;
}

Polynomial Polynomial::one(const Ring& ring) {
  Polynomial p(ring);
  fmpq_mpoly_one(p.value_, ring.context());
  return p;
}

Polynomial Polynomial::variable(const Ring& ring, long index) {
  Polynomial p(ring);
  fmpq_mpoly_gen(p.value_, index, ring.context());
  return p;
}

Polynomial Polynomial::monomial(const Ring& ring, const Rational& coefficient,
                                const std::vector<std::uint64_t>& exponents) {
  Polynomial p(ring);
  // FLINT takes a bare pointer and reads one exponent per ring variable, so the vector must have
  // at least that many entries.
  std::vector<ulong> written(exponents.begin(), exponents.end());
  fmpq_mpoly_set_coeff_fmpq_ui(p.value_, coefficient.get(), written.data(), ring.context());
  return p;
}

std::size_t Polynomial::length() const {
  return static_cast<std::size_t>(fmpq_mpoly_length(value_, ring_->context()));
}
bool Polynomial::is_zero() const { return fmpq_mpoly_is_zero(value_, ring_->context()) != 0; }
bool Polynomial::is_one() const { return fmpq_mpoly_is_one(value_, ring_->context()) != 0; }
bool Polynomial::is_constant() const { return fmpq_mpoly_is_fmpq(value_, ring_->context()) != 0; }

Rational Polynomial::constant_value() const {
  Rational value;
  fmpq_mpoly_get_fmpq(value.get(), value_, ring_->context());
  return value;
}

// The terms are in degree order (ORD_DEGREVLEX), the highest first.
long Polynomial::total_degree() const { return term_degree(0); }

std::optional<std::size_t> Polynomial::linear_variable(std::size_t term) const {
  if (term_degree(term) != 1) return std::nullopt;
  // Degree 1 means one exponent is 1 and the others are 0, so the search always finds it: (0, 0,
  // 1) gives 2.
  const std::vector<std::uint64_t> read = exponents(term);
  return static_cast<std::size_t>(std::find(read.begin(), read.end(), std::uint64_t{1}) - read.begin());
}

long Polynomial::term_degree(std::size_t term) const {
  // The zero polynomial stores no terms, so there is no term 0 to read.
  if (is_zero()) return 0;
  const fmpz_mpoly_struct* z = value_->zpoly;
  const mpoly_ctx_struct* order = ring_->context()->zctx->minfo;
  if (order->deg != 0 && z->bits <= FLINT_BITS) {
    // A degree ordering keeps each term's total degree in a field of its
    // own, the last of the term's packed fields (fields are packed from the
    // low bits of each word up, as many to a word as fit): read from there,
    // not by unpacking an exponent per variable of the ring.
    const slong words = mpoly_words_per_exp_sp(z->bits, order);
    const slong per_word = FLINT_BITS / static_cast<slong>(z->bits);
    const slong field = order->nfields - 1;
    // With 64-bit words, 16-bit fields and 6 fields, a word holds 4, so field 5 lies in the term's
    // second word, shifted down by 16.
    const ulong word = z->exps[static_cast<slong>(term) * words + field / per_word];
    // Shifting by the full word width is undefined in C++, so a field filling the word gets an
    // all-ones mask.
    const ulong mask = z->bits == FLINT_BITS ? ~UWORD(0) : (UWORD(1) << z->bits) - 1;
    return static_cast<long>((word >> ((field % per_word) * static_cast<slong>(z->bits))) & mask);
  }
  std::vector<ulong> read(static_cast<std::size_t>(ring_->variables()));
  fmpq_mpoly_get_term_exp_ui(read.data(), value_, static_cast<slong>(term), ring_->context());
  ulong degree = 0;
  for (const ulong e : read) degree += e;
  return static_cast<long>(degree);
}

Rational Polynomial::coefficient(std::size_t term) const {
  Rational value;
  // FLINT stores a rational content times an integer polynomial, and this call multiplies the two:
  // x/2 + 1/3 is held as 1/6 times 3x + 2.
  fmpq_mpoly_get_term_coeff_fmpq(value.get(), value_, static_cast<slong>(term), ring_->context());
  return value;
}

std::vector<std::uint64_t> Polynomial::exponents(std::size_t term) const {
  std::vector<ulong> read(static_cast<std::size_t>(ring_->variables()));
  fmpq_mpoly_get_term_exp_ui(read.data(), value_, static_cast<slong>(term), ring_->context());
  return std::vector<std::uint64_t>(read.begin(), read.end());
}

long Polynomial::degree_in(long variable) const {
  // FLINT's degree for zero is -1; here it becomes 0, unlike in degrees().
  if (is_zero()) return 0;
  return fmpq_mpoly_degree_si(value_, variable, ring_->context());
}

std::vector<bool> Polynomial::used_variables() const {
  // FLINT writes one int per variable, which the packed std::vector<bool> cannot receive directly.
  std::unique_ptr<int[]> used(new int[static_cast<std::size_t>(ring_->variables())]);
  fmpq_mpoly_used_vars(used.get(), value_, ring_->context());
  std::vector<bool> flags(static_cast<std::size_t>(ring_->variables()));
  for (std::size_t v = 0; v < flags.size(); ++v) flags[v] = used[v] != 0;
  return flags;
}

std::vector<long> Polynomial::degrees() const {
  std::vector<slong> read(static_cast<std::size_t>(ring_->variables()));
  fmpq_mpoly_degrees_si(read.data(), value_, ring_->context());
  return std::vector<long>(read.begin(), read.end());
}

// Leaves the terms unsorted and like terms apart, so finish_terms must run before the value is
// read or used in arithmetic.
void Polynomial::push_term(const Rational& coefficient, const std::vector<std::uint64_t>& exponents) {
  std::vector<ulong> written(exponents.begin(), exponents.end());
  fmpq_mpoly_push_term_fmpq_ui(value_, coefficient.get(), written.data(), ring_->context());
}

void Polynomial::finish_terms() {
  // Sorting comes first because combining merges only neighbours: 2x, y, 3x becomes 2x, 3x, y and
  // then 5x + y. Terms that cancel are dropped.
  fmpq_mpoly_sort_terms(value_, ring_->context());
  fmpq_mpoly_combine_like_terms(value_, ring_->context());
}

}  // namespace quorlin::algebra
