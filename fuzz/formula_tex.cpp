// TeX formulas through the C interface: a formula either fails with a clear
// last-error text or reads, verifies against itself as exactly equal, and
// gives UTF-8 JSON and TeX from every result reader.
#include <cstddef>
#include <cstdint>
#include <string>

#include "api/formula.h"
#include "checks.h"
#include "error/error.h"
#include "quorlin.h"
#include "result_checks.h"

using namespace quorlin;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string tex = fuzz::c_text(data, size);
  QZ_Context* context = qz_context_create();
  QZ_Formula* formula = qz_formula_from_tex(context, tex.c_str());
  if (!formula) {
    fuzz::require_failure_text(context, "qz_formula_from_tex failure text");
    qz_context_free(context);
    return 0;
  }

  QZ_Result* single = qz_verify(context, formula);
  fuzz::require(qz_result_status(single) == QZ_STATUS_UNRESOLVED, "qz_verify is unresolved");
  fuzz::check_result_readers(single);
  qz_result_free(single);

  QZ_Result* pair = qz_verify_pair(context, formula, formula);
  const std::string result = fuzz::check_result_readers(pair);
  fuzz::require(qz_result_status(pair) == QZ_STATUS_EXACT_EQUALITY, "a formula equals itself", result);
  qz_result_free(pair);
  qz_formula_free(formula);
  qz_context_free(context);

  // The parser is a function of its text, and its IR obeys the canonical laws.
  const json::Value payload = api::Formula::from_tex(tex).document().payload;
  fuzz::require(api::Formula::from_tex(tex).document().payload == payload, "TeX parses the same every time");
  fuzz::check_canonical_laws(payload, payload);
  return 0;
}
