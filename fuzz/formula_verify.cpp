// JSON formulas through the C interface. The input is the theory's text, a
// newline, and the implementation's text (without a newline the formula is
// compared with itself). Each text either fails with a clear last-error text
// or reads; a pair is verified and every reader of the result gives UTF-8
// JSON; an exact equality has equal canonical forms, equal forms are an exact
// equality when the names both sides use take one number in both and no
// constant reads otherwise as written, and the IR obeys the canonical laws.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "api/formula.h"
#include "canonical/canonical.h"
#include "checks.h"
#include "error/error.h"
#include "quorlin.h"
#include "result_checks.h"

using namespace quorlin;

namespace {

// The formula read by the C interface, or NULL after checking its failure.
QZ_Formula* read_formula(const std::string& text) {
  QZ_Context* context = qz_context_create();
  QZ_Formula* formula = qz_formula_from_json(context, text.c_str());
  if (!formula) fuzz::require_failure_text(context, "qz_formula_from_json failure text");
  qz_context_free(context);
  return formula;
}

// The same formula's payload read by the library's own reader.
json::Value payload(const std::string& text) { return api::Formula::from_json(text).document().payload; }

void check_audit(const std::string& text, bool readable) {
  QZ_Context* context = qz_context_create();
  QZ_Result* audit = qz_audit_ir_json(context, text.c_str());
  fuzz::require((audit != nullptr) == readable, "qz_audit_ir_json reads what qz_formula_from_json reads");
  if (audit) {
    fuzz::require(qz_result_status(audit) == QZ_STATUS_UNRESOLVED, "an audit is unresolved");
    fuzz::check_result_readers(audit);
    qz_result_free(audit);
  } else {
    fuzz::require_failure_text(context, "qz_audit_ir_json failure text");
  }
  qz_context_free(context);
}

// Whether the two values' equal canonical forms settle their verdict: every
// name both use takes one number in both forms (names one side alone uses
// are paired so that they take their partners' numbers) and no constant
// reads otherwise as written. x - y against y - x has equal forms that do
// not: x is _v0 in one and _v1 in the other.
bool forms_settle_verdict(const json::Value& theory, const json::Value& implementation) {
  canonical::CanonicalTextFacts theory_facts;
  canonical::CanonicalTextFacts implementation_facts;
  canonical::canonical_compact_text(theory, theory_facts);
  canonical::canonical_compact_text(implementation, implementation_facts);
  if (theory_facts.exact_values_may_differ || implementation_facts.exact_values_may_differ) return false;
  const std::vector<std::string>& theory_names = theory_facts.free_names_in_walk_order;
  const std::vector<std::string>& implementation_names = implementation_facts.free_names_in_walk_order;
  for (std::size_t n = 0; n < theory_names.size(); ++n) {
    const auto found = std::find(implementation_names.begin(), implementation_names.end(), theory_names[n]);
    if (found != implementation_names.end() && found - implementation_names.begin() != static_cast<std::ptrdiff_t>(n)) {
      return false;
    }
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto [theory_text, implementation_text] = fuzz::split_first_line(fuzz::c_text(data, size));
  const bool paired = size > theory_text.size();
  if (!paired) implementation_text = theory_text;

  QZ_Formula* theory = read_formula(theory_text);
  check_audit(theory_text, theory != nullptr);
  QZ_Formula* implementation = paired ? read_formula(implementation_text) : nullptr;
  if (!theory || (paired && !implementation)) {
    qz_formula_free(theory);
    qz_formula_free(implementation);
    return 0;
  }

  QZ_Result* result = qz_verify_pair(nullptr, theory, paired ? implementation : theory);
  const std::string text = fuzz::check_result_readers(result);
  const json::Value theory_ir = payload(theory_text);
  const json::Value implementation_ir = payload(implementation_text);
  const bool equal = canonical::semantic_equal(theory_ir, implementation_ir);
  const bool exact = qz_result_status(result) == QZ_STATUS_EXACT_EQUALITY;
  fuzz::require(!exact || equal, "an exact equality has equal canonical forms", text);
  if (equal && forms_settle_verdict(theory_ir, implementation_ir)) {
    fuzz::require(exact, "equal canonical forms with one number for each shared name are an exact equality", text);
  }
  if (!paired) fuzz::require(equal, "a formula equals itself", text);
  qz_result_free(result);
  qz_formula_free(theory);
  qz_formula_free(implementation);

  fuzz::check_canonical_laws(theory_ir, implementation_ir);
  return 0;
}
