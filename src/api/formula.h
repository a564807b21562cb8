// The formula road: formulas, the two sides of a verification and its verdict.
#pragma once

#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "function/function.h"
#include "function/witness.h"
#include "ir/document.h"
#include "json/record.h"
#include "json/value.h"
#include "reconstruction/records.h"

namespace quorlin::api {

// One side of a verification: the IR as it was read, shared with the formula
// it was read into, and the semantic hash of its canonical form.
struct SemanticObject {
  std::string schema_version;
  json::SharedValue ir;
  std::optional<std::string> semantic_hash;

  // The TeX rendering of the object's IR.
  std::string to_tex() const;
  // A function of a copy of the object's IR carrying the given metadata.
  // Fails (InvalidSemanticDocument) only when the IR nests deeper than a
  // function record can hold (kMaxExpressionDepth levels).
  function::MathematicalFunction as_function(std::vector<std::string> assumptions, json::Array evidence,
                                             std::optional<json::Value> provenance) const;
};

// The verdict on one theory/implementation pair.
struct VerificationResult {
  std::string schema_version;
  std::string status;
  std::string relation;
  std::optional<std::string> theory_hash;
  std::optional<std::string> implementation_hash;
  std::optional<SemanticObject> theory;
  std::optional<SemanticObject> implementation;
  std::vector<std::string> assumptions;
  std::vector<std::string> diagnostics;
  json::Array evidence;
  std::optional<json::Value> error;
  std::optional<json::Value> range;
  std::optional<json::Value> provenance;
  std::optional<json::Value> debugger;
  // The reconstruction record a caller attaches for audits. Never set by the
  // verification itself.
  std::optional<::quorlin::reconstruction::ReconstructionResult> reconstruction;
  std::string tex;

  // The LaTeX certificate: a fragment without preamble listing the verdict,
  // both formulas, the reconstruction, assumptions, error evidence, range,
  // evidence levels and provenance. Every text taken from the result is
  // escaped, so the certificate can be typeset whatever the result holds.
  std::string to_tex() const;

  // The function views: the error's symbolic bound (only for the error
  // statuses that admit one) and the two ends of the range, each carrying
  // the result's assumptions, evidence and provenance. None when the member
  // holds no IR object under the keys looked for, or one nesting deeper than
  // a function record can hold.
  std::optional<function::MathematicalFunction> error_function() const;
  std::optional<function::MathematicalFunction> range_lower_function() const;
  std::optional<function::MathematicalFunction> range_upper_function() const;

  // The common step of the views: the first of `keys` that `member` has
  // decides; its value must be an object, which becomes the function's
  // expression.
  std::optional<function::MathematicalFunction> projected_function(const json::Value& member,
                                                                   std::initializer_list<std::string_view> keys) const;
};

inline constexpr std::string_view kStatusExactEquality = "EXACT_EQUALITY";
inline constexpr std::string_view kStatusDiverged = "DIVERGED";
inline constexpr std::string_view kRelationNotEqual = "NOT_EQUAL";
inline constexpr std::string_view kStatusUnresolved = "UNRESOLVED";
// The sides' exact algebraic normal forms agree (algebra/normal_form.h): they
// are equal wherever both are defined. Its relation is EXACT_EQUALITY, or
// EXACT_UNDER_ASSUMPTIONS when the proof lists conditions.
inline constexpr std::string_view kStatusAlgebraicEquality = "ALGEBRAIC_EQUALITY";
// Beside the diagnostic of the witness search, when the algebraic comparison
// stopped at its budget.
inline constexpr std::string_view kDiagnosticAlgebraBudgetSpent =
    "the algebra budget was spent before the normal forms could be compared";
inline constexpr std::string_view kDiagnosticSingleFormula =
    "verification requires an independent theory and implementation";
inline constexpr std::string_view kDiagnosticAuditOnly =
    "IR parsed and canonicalized; independent theory is required";
// The diagnostics of a pair that no point told apart, by how the witness
// search ended (function/witness.h), in two forms: canonical forms that
// differ, and canonical forms that agree while the formulas differ as
// written. Both sides had values at some points and agreed at each:
inline constexpr std::string_view kDiagnosticNoWitness =
    "canonical forms differ and no point evaluated told the formulas apart";
inline constexpr std::string_view kDiagnosticNoWitnessAsWritten =
    "canonical forms agree, the formulas differ as written, and no point evaluated told them apart";
// No point gave both sides a value; one reason follows.
inline constexpr std::string_view kDiagnosticNotEvaluated = "canonical forms differ and no point could be evaluated: ";
inline constexpr std::string_view kDiagnosticNotEvaluatedAsWritten =
    "canonical forms agree, the formulas differ as written, and no point could be evaluated: ";
// The point evaluations' allowance was spent first.
inline constexpr std::string_view kDiagnosticWitnessBudgetSpent =
    "canonical forms differ and the point evaluation budget was spent before a point told the formulas apart";
inline constexpr std::string_view kDiagnosticWitnessBudgetSpentAsWritten =
    "canonical forms agree, the formulas differ as written, and the point evaluation budget was spent before a "
    "point told them apart";
// The reasons no point was evaluated: what a side holds that the evaluator
// does not compute, the theory's and then the implementation's, each side
// named before the phrase of function::Unevaluated::what and the two joined
// by "; " (`the theory holds "erfcx", which the evaluator does not compute`);
// else a side without a real value, or one not bounded closely enough, at
// every point tried.
inline constexpr std::string_view kReasonTheory = "the theory ";
inline constexpr std::string_view kReasonImplementation = "the implementation ";
inline constexpr std::string_view kReasonNoRealValue = "a side has no real value at any point tried";
inline constexpr std::string_view kReasonUnbounded =
    "a side's value could not be bounded closely enough at any point tried";
inline constexpr std::string_view kReasonNoRealValueOrUnbounded =
    "at each point tried a side has no real value or one that could not be bounded closely enough";
// The code of the assumption naming the free names a verification paired
// across spellings: "FREE_NAMES_PAIRED_BY_ORDER: a=rate_b, b=rate_a".
inline constexpr std::string_view kAssumptionFreeNamesPairedByOrder = "FREE_NAMES_PAIRED_BY_ORDER";

// A formula is one semantic document; its payload is the formula's IR.
class Formula {
 public:
  explicit Formula(SemanticDocument document)
      : document_(std::make_shared<const SemanticDocument>(std::move(document))) {}

  // The document in a JSON text; the reader's error passes through unchanged.
  // A payload nesting deeper than json::kMaxFormulaDepth levels is refused
  // (InvalidJson "formula nests deeper than 123 levels"), so every result and
  // bundle built around the formula reads back. A Constant's value written
  // as an integer that no 64-bit integer holds, and that is not the double
  // it is read as, keeps its text in "literal_text" (ir/literal.h); a
  // Constant whose "literal_text" does not write its value is refused
  // (InvalidSemanticDocument ir::kInvalidLiteralText).
  static Formula from_json(std::string_view text);
  // A formula parsed from TeX: a "MATHEMATICAL_IR" document, version "1.0",
  // without origins. The parser's error passes through unchanged; it refuses
  // IR deeper than json::kMaxFormulaDepth ("TeX nesting too deep").
  static Formula from_tex(std::string_view text);

  const SemanticDocument& document() const { return *document_; }
  // The document's payload, shared with the formula rather than copied.
  json::SharedValue payload() const {
    return json::SharedValue(std::shared_ptr<const json::Value>(document_, &document_->payload));
  }

  // Compares the two sides; never fails. "EXACT_EQUALITY" needs equal
  // canonical forms and the two sides the same formula under one renaming of
  // their free names (a name both use is one variable; names one side alone
  // uses are paired in the order they first appear in the two canonical
  // forms, the names both use read as one), commutative operands
  // ordered after it and constants compared as written
  // (canonical::CanonicalOptions::exact_values). Otherwise both are
  // evaluated, exactly or enclosed (function/enclosure.h), at the points of
  // the witness search (function/witness.h), names the renaming pairs taking
  // one value: the first point where the two values provably differ gives
  // "DIVERGED" with relation "NOT_EQUAL" and a witness record in the
  // evidence after the comparison record ({"implementation_value", "kind":
  // "POINT_EVALUATION_WITNESS", "point", "theory_value"}); when none does,
  // status and relation are "UNRESOLVED" with the one diagnostic of how the
  // search ended (kDiagnosticNoWitness, kDiagnosticNotEvaluated and its
  // reason, kDiagnosticWitnessBudgetSpent, or their "AsWritten" forms when
  // the canonical forms agree). Whatever
  // the status, when the renaming pairs names of different spellings the
  // assumptions hold one entry, kAssumptionFreeNamesPairedByOrder followed by
  // ": " and every pair as theory=implementation, in the order of the
  // theory's names, separated by ", " (a name that is empty or holds a
  // character other than an ASCII letter or digit, "_", "." or one beyond
  // ASCII is written as a JSON string); otherwise they are empty. The two
  // hashes are those of the canonical forms, so an exact equality carries
  // two equal hashes while equal hashes need not be an exact equality.
  static VerificationResult verify_against(const Formula& theory, const Formula& implementation);

 private:
  // Never changed once read, so copies of the formula and the results that
  // carry its IR share it.
  std::shared_ptr<const SemanticDocument> document_;
};

// The witness search verify_against runs on two sides, read with the same
// joint renaming of their free names, the functions `arbitrary` names given
// values at each point (function/arbitrary.h); and the diagnostic
// verify_against gives when that search finds no witness.
struct PairWitnessSearch {
  function::WitnessSearch search;
  std::string no_witness_diagnostic;
};
PairWitnessSearch search_pair_witness(const json::Value& theory, const json::Value& implementation,
                                      const function::ArbitraryFunctions& arbitrary);

// Appends a name as the assumptions write it: as spelled when it is plain
// (ASCII letters and digits, "_" and ".", and characters beyond ASCII), else
// as a JSON string, so that no name reads as a separator.
void append_name(std::string& text, std::string_view name);

// The function of one side of a result (its theory or its implementation),
// carrying copies of the result's assumptions, evidence and provenance.
function::MathematicalFunction result_function(const VerificationResult& result, const SemanticObject& side);

// The result given when there is only one formula: status and relation
// "UNRESOLVED", the one diagnostic, and the formula's TeX.
VerificationResult unresolved_result(std::string message, std::string tex);

// Writers: compact text in declared member order, and the JSON value form
// (keys in ascending byte order). Absent members are written as null.
std::string to_json_text(const SemanticObject& object);
std::string to_json_text(const VerificationResult& result);
void write_json_text(std::string& out, const SemanticObject& object);
void write_json_text(std::string& out, const VerificationResult& result);
json::Value to_json_value(const SemanticObject& object);
json::Value to_json_value(const VerificationResult& result);

}  // namespace quorlin::api

namespace quorlin::json {

// Read from an object (members by name, unknown names skipped) or from an
// array of the members in declared order.
template <>
struct Codec<api::SemanticObject> : RecordCodec<api::SemanticObject> {
  static RecordSchema<api::SemanticObject> describe();
};
template <>
struct Codec<api::VerificationResult> : RecordCodec<api::VerificationResult> {
  static RecordSchema<api::VerificationResult> describe();
};

}  // namespace quorlin::json
