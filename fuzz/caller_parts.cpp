// A caller's parts added to a result through the C interface. The input is
// the parts text, added to a verified pair whose verdict pairs names by
// order and whose sides call a function f, so that f may be taken arbitrary
// (an equality, which that leaves as it is). The call either fails with a clear last-error text, or returns a new
// result that every writer writes so that it reads back (the result's JSON,
// its bundle and the kernel's bundle of it, under one digest), that keeps the
// given result's assumptions first and its status unless the parts lower it
// to UNRESOLVED; the given result is never changed.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "checks.h"
#include "json/text.h"
#include "quorlin.h"
#include "result_checks.h"

using namespace quorlin;

namespace {

constexpr const char* kTheory = R"({"op":"Subtract","args":[{"op":"FreeVariable","name":"a"},)"
                                R"({"op":"FunctionCall","name":"f","args":[{"op":"FreeVariable","name":"b"}]}]})";
constexpr const char* kImplementation =
    R"({"op":"Subtract","args":[{"op":"FreeVariable","name":"rate_b"},)"
    R"({"op":"FunctionCall","name":"f","args":[{"op":"FreeVariable","name":"rate_a"}]}]})";

// The texts a refusal may store.
constexpr std::string_view kRefusals[] = {"QZ_STATUS_INVALID_ARGUMENT", "QZ_STATUS_INVALID_JSON",
                                          "invalid semantic document: caller parts: "};

bool is_refusal(const std::string& text) {
  for (std::string_view refusal : kRefusals) {
    if (text == refusal || (refusal.ends_with(": ") && text.starts_with(refusal))) return true;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string parts = fuzz::c_text(data, size);
  QZ_Formula* theory = qz_formula_from_json(nullptr, kTheory);
  QZ_Formula* implementation = qz_formula_from_json(nullptr, kImplementation);
  QZ_Result* result = qz_verify_pair(nullptr, theory, implementation);
  qz_formula_free(implementation);
  qz_formula_free(theory);
  fuzz::require(result != nullptr && qz_result_status(result) == QZ_STATUS_EXACT_EQUALITY, "the pair is verified");
  const std::string before = fuzz::take_json(qz_result_to_json(result), "qz_result_to_json");

  QZ_Context* context = qz_context_create();
  QZ_Result* added = qz_result_with_caller_parts(context, result, parts.c_str());
  if (!added) {
    fuzz::require_failure_text(context, "qz_result_with_caller_parts failure text");
    const std::string error = fuzz::take_string(qz_context_last_error(context), "last error");
    fuzz::require(is_refusal(error), "a refusal stores one of the export's texts", error);
  } else {
    const std::optional<json::Value> given = fuzz::read_back(parts);
    fuzz::require(fuzz::is_utf8(parts) && given && given->is_object(), "only a JSON object adds parts", parts);
    const json::Value* reason = given->get("unresolved_reason");
    const bool lowered = reason && !reason->is_null();
    const std::string text = fuzz::check_result_readers(added);
    const json::Value old_value = *fuzz::read_back(before);
    const json::Value new_value = *fuzz::read_back(text);
    const json::Array& old_assumptions = old_value.get("assumptions")->as_array();
    const json::Array& new_assumptions = new_value.get("assumptions")->as_array();
    fuzz::require(new_assumptions.size() >= old_assumptions.size() &&
                      std::equal(old_assumptions.begin(), old_assumptions.end(), new_assumptions.begin()),
                  "the result's own assumptions come first", text);
    const std::string status = new_value.get("status")->as_string();
    fuzz::require(lowered ? status == "UNRESOLVED" && qz_result_status(added) == QZ_STATUS_UNRESOLVED
                          : status == old_value.get("status")->as_string() &&
                                qz_result_status(added) == qz_result_status(result),
                  "only an unresolved reason changes the status, to UNRESOLVED", text);
    qz_result_free(added);
  }
  qz_context_free(context);
  fuzz::require(fuzz::take_json(qz_result_to_json(result), "qz_result_to_json") == before,
                "the given result is unchanged");
  qz_result_free(result);
  return 0;
}
