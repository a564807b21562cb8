// JSON formulas through the C interface. The input is the theory's text, a
// newline, and the implementation's text (without a newline the formula is
// compared with itself). Each text either fails with a clear last-error text
// or reads; a pair is verified and every reader of the result gives UTF-8
// JSON; the verdict agrees with semantic equality, and the IR obeys the
// canonical laws.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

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
  fuzz::require((qz_result_status(result) == QZ_STATUS_EXACT_EQUALITY) == equal,
                "the verdict is semantic equality", text);
  if (!paired) fuzz::require(equal, "a formula equals itself", text);
  qz_result_free(result);
  qz_formula_free(theory);
  qz_formula_free(implementation);

  fuzz::check_canonical_laws(theory_ir, implementation_ir);
  return 0;
}
