/*
 * Answers a JSON request about floating-point behaviour with a JSON record, without running any
 * arithmetic of its own. One action maps the kind of an observed special value to a status. The
 * other collects the formats behind the named inputs and outputs, copies the caller's risks, may
 * add one more, and derives the numeric verdict from formats, risks and operation shapes together.
 * The entry function at the end picks between the two, and the format table and status words above
 * it are constants, so calls share no changing state.
 */
#include "legacy_ieee754/ieee754.h"

#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "error/error.h"
#include "operation/kernel_operation.h"

namespace quorlin::legacy_ieee754 {

namespace {

using operation::member_or_null;
using operation::string_member;
using operation::string_member_or;

constexpr std::string_view kUnsupportedAction = "UNSUPPORTED_LEGACY_IEEE754_ACTION:";
// Keeps an output apart from an input of the same name: input "x" is listed as "x", output "x" as
// "output:x".
constexpr std::string_view kOutputPrefix = "output:";
// Serves both as the default when the request gives no mode and as the value that marks the mode
// unresolved, so a caller who sends "UNKNOWN" is treated like one who sends nothing.
constexpr std::string_view kUnknownRoundingMode = "UNKNOWN";
// Among the caller's risks this is the one code that changes the numeric verdict; other codes are
// passed on in the answer without being weighed.
constexpr std::string_view kReorderingRisk = "FLOAT_REDUCTION_REORDERING";

constexpr std::string_view kEstablished = "ESTABLISHED";
constexpr std::string_view kEstablishedUnderContract = "ESTABLISHED_UNDER_CONTRACT";
constexpr std::string_view kNotEstablished = "NOT_ESTABLISHED";
constexpr std::string_view kNotApplicable = "NOT_APPLICABLE";

// A binary format in use. Complex formats name the real format of each
// component instead of giving their own precision.
struct FormatRow {
  std::string_view dtype;
  int precision_bits;  // 0 for complex formats
  int exponent_bits;
  // Empty for a real format. format_record tests this emptiness, not the zero precision, to choose
  // which members to write, so a complex row must fill it.
  std::string_view component_dtype;
};

// A row's position is also its slot in the record cache of recognized_formats, which is sized from
// this table, so a new row needs no second edit there.
constexpr FormatRow kFormats[] = {
    {"float16", 11, 5, ""},         {"float32", 24, 8, ""},        {"float64", 53, 11, ""},
    {"python.float", 53, 11, ""},   {"complex64", 0, 0, "float32"}, {"complex128", 0, 0, "float64"},
    {"python.complex", 0, 0, "python.float"},
};

// Matches the name byte for byte and returns a pointer into the static table. It stays valid for
// the whole run and can be turned back into an index; an unknown name gives nullptr.
const FormatRow* find_format(std::string_view dtype) {
  for (const FormatRow& row : kFormats) {
    if (row.dtype == dtype) return &row;
  }
  return nullptr;
}

// For "float32" this writes radix 2, 24 precision bits and 8 exponent bits, the 24 counting the
// implicit leading bit. For "complex64" it writes just the component "float32" in their place.
json::Value format_record(const FormatRow& row) {
  json::Object format;
  format.insert_or_assign("dtype", json::Value(row.dtype));
  if (row.component_dtype.empty()) {
    format.insert_or_assign("radix", json::Value(2));
    format.insert_or_assign("precision_bits", json::Value(row.precision_bits));
    format.insert_or_assign("exponent_bits", json::Value(row.exponent_bits));
  } else {
    format.insert_or_assign("component_dtype", json::Value(row.component_dtype));
  }
  for (const char* special : {"nan", "positive_infinity", "negative_infinity", "signed_zero", "subnormal"}) {
    format.insert_or_assign(special, json::Value(true));
  }
  return format;
}

json::Value code_and_message(std::string_view code, std::string_view message) {
  json::Object diagnostic;
  diagnostic.insert_or_assign("code", json::Value(code));
  diagnostic.insert_or_assign("message", json::Value(message));
  return diagnostic;
}

// A member of the wrong type counts as absent. The result is an array in either case, which lets
// analyze call as_array on the risks without a check.
json::Value list_or_empty(const json::Value& request, std::string_view name) {
  const json::Value* member = request.get(name);
  return member && member->is_array() ? *member : json::Value(json::Array{});
}

json::Value classify_value(const json::Value& request) {
  const json::String* kind = string_member(request, "kind");
  // The status kept when the kind is missing, is not a string or matches none of the exact
  // spellings below.
  std::string_view status = "FLOATING_SEMANTICS_UNRESOLVED";
  if (kind) {
    if (*kind == "NaN") {
      status = "FLOATING_NAN";
    } else if (*kind == "+Inf" || *kind == "-Inf") {
      status = "FLOATING_INFINITY";
    } else if (*kind == "SUBNORMAL_BINARY64") {
      status = "FLOATING_UNDERFLOW";
    } else if (*kind == "SIGNED_NEGATIVE_ZERO" || *kind == "SIGNED_POSITIVE_ZERO") {
      status = "FLOATING_EXECUTION_EXACT_FOR_REPRESENTED_INPUT";
    }
  }
  json::Object result;
  result.insert_or_assign("status", json::Value(status));
  result.insert_or_assign("ordinary_real", json::Value(false));
  result.insert_or_assign("mathematical_infinity", json::Value(false));
  // Derived from the kind's text rather than from the status: both signed-zero kinds contain
  // "ZERO", while "NaN" and "+Inf" do not. The null test must come first because kind is a
  // pointer.
  result.insert_or_assign("signed_zero_preserved",
                          json::Value(kind != nullptr && kind->find("ZERO") != std::string::npos));
  return result;
}

// Inputs under their own names, outputs under "output:" and the name; dtypes
// outside the format table are skipped. The members are gathered first and
// sorted once, so thousands of names cost n log n; where an input's name
// equals an output's prefixed name the output, coming later, is kept.
json::Object recognized_formats(const json::Value& request) {
  // Each format's record is built once and copied for every name using it.
  std::optional<json::Value> records[std::size(kFormats)];
  json::Members formats;
  // Room for every name at once: a list doubled up to tens of thousands of
  // members would move them all again at each step.
  std::size_t names = 0;
  // Counts entries before their dtypes are looked up, so the sum is an upper bound: skipped dtypes
  // leave spare room, and the list never outgrows its reservation.
  for (std::string_view member : {"input_dtypes", "output_dtypes"}) {
    const json::Value* dtypes = request.get(member);
    if (dtypes && dtypes->is_object()) names += dtypes->as_object().size();
  }
  formats.reserve(names);
  auto add = [&](std::string_view member, std::string_view prefix) {
    const json::Value* dtypes = request.get(member);
    if (!dtypes || !dtypes->is_object()) return;
    for (const json::Member& entry : dtypes->as_object()) {
      const json::String* dtype = entry.value.if_string();
      const FormatRow* row = dtype ? find_format(*dtype) : nullptr;
      if (!row) continue;
      // The row points into kFormats, so the subtraction yields its index, for example 1 for
      // "float32".
      std::optional<json::Value>& record = records[row - kFormats];
      if (!record) record = format_record(*row);
      formats.push_back({std::string(prefix) + entry.key, *record});
    }
  };
  add("input_dtypes", "");
  // Must follow the inputs, since the later entry wins: an input called "output:y" and an output
  // called "y" both produce the key "output:y", and the output's format is the one kept.
  add("output_dtypes", kOutputPrefix);
  return json::Object::from_unsorted(std::move(formats));
}

bool has_reordering_risk(const json::Array& risks) {
  for (const json::Value& risk : risks) {
    const json::String* code = string_member(risk, "code");
    if (code && *code == kReorderingRisk) return true;
  }
  return false;
}

json::Value equivalence_level(std::string_view status, std::string_view basis) {
  json::Object level;
  level.insert_or_assign("status", json::Value(status));
  level.insert_or_assign("basis", json::Value(basis));
  return level;
}

// Builds the full analysis. The numeric verdict is settled first, while formats and risks are
// still whole; both are moved into the result near the end and must not be read after that.
json::Value analyze(const json::Value& request) {
  json::Object formats = recognized_formats(request);
  json::Value risks = list_or_empty(request, "risks");
  const json::Value implementation_shape = member_or_null(request, "implementation_shape");
  const json::Value theory_shape = member_or_null(request, "theory_shape");
  const bool mathematical_match = operation::is_true(request, "mathematical_match");

  // Real-algebra equivalence says nothing about floating execution when the
  // two sides group their operations differently.
  std::optional<std::string_view> numeric;
  // Both shapes must be present, because an absent one reads as null and shows no difference in
  // grouping. For instance, (a+b)+c against a+(b+c) agrees over the reals but can round
  // differently.
  if (mathematical_match && !implementation_shape.is_null() && !theory_shape.is_null() &&
      !(implementation_shape == theory_shape)) {
    json::Object risk;
    risk.insert_or_assign("code", json::Value("REAL_EQUIVALENT_FLOAT_REASSOCIATION"));
    risk.insert_or_assign("implementation_shape", implementation_shape);
    risk.insert_or_assign("theory_shape", theory_shape);
    risk.insert_or_assign("message",
                          json::Value("real-algebra equivalence does not establish floating execution equivalence"));
    risks.as_array().push_back(std::move(risk));
    // Decided here at once, because the risk just added carries a different code from the one
    // has_reordering_risk looks for. With no recognized format there is no floating execution to
    // judge, though the risk is still reported.
    numeric = formats.empty() ? kNotApplicable : kNotEstablished;
  }
  // The order of these tests sets their priority: a reordering risk outweighs equal shapes, so a
  // matching pair with that risk ends as NOT_ESTABLISHED.
  if (!numeric) {
    if (formats.empty()) {
      numeric = kNotApplicable;
    } else if (has_reordering_risk(risks.as_array())) {
      // The null test matters because two absent shapes are both null and would otherwise compare
      // equal and count as a match.
      numeric = kNotEstablished;
    } else if (!theory_shape.is_null() && implementation_shape == theory_shape) {
      numeric = kEstablishedUnderContract;
    } else {
      numeric = kNotEstablished;
    }
  }

  const std::string_view mode = string_member_or(request, "rounding_mode", kUnknownRoundingMode);
  // Without a recognized format the mode has nothing to act on, so an unknown mode is then no
  // obstacle. This flag drives both the diagnostic and the overall status, which therefore agree.
  const bool rounding_unresolved = !formats.empty() && mode == kUnknownRoundingMode;
  json::Array diagnostics;
  if (rounding_unresolved) {
    diagnostics.push_back(code_and_message("ROUNDING_MODE_UNRESOLVED", "floating rounding mode is not constrained"));
  }

  json::Object rounding;
  rounding.insert_or_assign("mode", json::Value(mode));
  rounding.insert_or_assign("provenance", json::Value("caller/default execution contract"));
  rounding.insert_or_assign("kernel_model", json::Value("ABSTRACT_ROUNDING_ONLY"));

  // The first level follows the caller's flag alone, the second the verdict above, and the third
  // is fixed, so bitwise equivalence does not vary with the request.
  json::Object equivalence;
  equivalence.insert_or_assign(
      "MATHEMATICAL_EQUIVALENCE",
      equivalence_level(mathematical_match ? kEstablished : kNotEstablished, "Mathematical Expression IR comparison"));
  equivalence.insert_or_assign(
      "NUMERIC_EXECUTION_EQUIVALENCE",
      equivalence_level(*numeric, "operation grouping, dtype, rounding, evaluation-order, and FMA contracts"));
  equivalence.insert_or_assign(
      "BITWISE_EQUIVALENCE",
      equivalence_level(kNotApplicable, "theory formula is abstract and has no executable bit pattern"));

  // Passed through with whatever type it has; just an absent member becomes an empty array, unlike
  // "operations", where a non-array is replaced too.
  const json::Value* observations = request.get("special_value_observations");

  json::Object analysis;
  analysis.insert_or_assign("status", json::Value(rounding_unresolved ? "IEEE754_CONTRACT_UNRESOLVED"
                                                                      : "IEEE754_CONTRACT_RESOLVED"));
  analysis.insert_or_assign("formats", std::move(formats));
  analysis.insert_or_assign("operations", list_or_empty(request, "operations"));
  analysis.insert_or_assign("evaluation_order",
                            json::Value("PYTHON_EXPRESSION_LEFT_TO_RIGHT; LIBRARY_REDUCTIONS_CONTRACT_BOUND"));
  analysis.insert_or_assign("rounding_contract", std::move(rounding));
  analysis.insert_or_assign("fma_contract", json::Value("EXPLICIT_FMA_RECORDED; BACKEND_CONTRACTION_UNRESOLVED"));
  analysis.insert_or_assign("special_value_observations",
                            observations ? *observations : json::Value(json::Array{}));
  analysis.insert_or_assign("non_associativity_risks", std::move(risks));
  analysis.insert_or_assign("equivalence", std::move(equivalence));
  analysis.insert_or_assign("diagnostics", std::move(diagnostics));
  return analysis;
}

}  // namespace

json::Value legacy_ieee754_operation(const json::Value& request) {
  const std::string_view action = string_member_or(request, "action");
  if (action == "CLASSIFY_VALUE") return classify_value(request);
  if (action == "ANALYZE") return analyze(request);
  // No return follows because refuse leaves by throwing, with the action's text appended to the
  // prefix.
  operation::refuse(kUnsupportedAction, action);
}

}  // namespace quorlin::legacy_ieee754
