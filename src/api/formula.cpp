#include "api/formula.h"

#include "canonical/canonical.h"
#include "digest/digest.h"
#include "json/limits.h"
#include "json/text.h"
#include "render/tex.h"
#include "surface/tex_parser.h"

namespace quorlin::api {

namespace {

// A compared side carrying the hash of its canonical form, already computed:
// semantic_hash is the digest of exactly that form.
SemanticObject side_of(const SemanticDocument& document, std::string hash) {
  return SemanticObject{document.schema_version, document.payload, std::move(hash)};
}

// The members in key order, gathered at their final size.
json::Value comparison_evidence() {
  json::Members record;
  record.reserve(3);
  record.push_back({"kernel_verified", false});
  record.push_back({"kind", "NATIVE_SEMANTIC_COMPARISON"});
  record.push_back({"level", "FORMALLY_DERIVED"});
  return json::Object::from_unsorted(std::move(record));
}

}  // namespace

std::string SemanticObject::to_tex() const { return render::to_tex(ir); }

function::MathematicalFunction SemanticObject::as_function(std::vector<std::string> assumptions, json::Array evidence,
                                                           std::optional<json::Value> provenance) const {
  return function::MathematicalFunction::from_expression(ir, std::move(assumptions), std::move(evidence),
                                                         std::move(provenance));
}

function::MathematicalFunction result_function(const VerificationResult& result, const SemanticObject& side) {
  return side.as_function(result.assumptions, result.evidence, result.provenance);
}

namespace {

// A formula deeper than json::kMaxFormulaDepth would make result and bundle
// texts that the reader refuses back.
constexpr std::string_view kFormulaTooDeep = "formula nests deeper than 123 levels";
static_assert(json::kMaxFormulaDepth == 123, "the depth named in the refusal text");

}  // namespace

Formula Formula::from_json(std::string_view text) {
  SemanticDocument document = SemanticDocument::from_json(text);
  if (json::nesting_depth(document.payload) > json::kMaxFormulaDepth) {
    throw QuorlinError::invalid_json(JsonError{std::string(kFormulaTooDeep), std::nullopt, std::nullopt});
  }
  return Formula(std::move(document));
}

Formula Formula::from_tex(std::string_view text) {
  SemanticDocument document;
  document.schema_version = json::kSchemaVersion;
  document.kind = kMathematicalIrKind;
  document.payload = surface::parse_tex(text);
  return Formula(std::move(document));
}

VerificationResult Formula::verify_against(const Formula& theory, const Formula& implementation) {
  // Each side's canonical form is written once, as compact text: the
  // comparison and both hashes use it. Compact text is one-to-one on canonical
  // forms of finite numbers (one spelling per number, keys sorted and unique,
  // one escape per character), and a formula holds only what the JSON and TeX
  // readers admit, finite numbers alone, so equal texts are exactly equal
  // forms, and an exact equality always carries two equal hashes.
  const std::string theory_text = canonical::canonical_compact_text(theory.document().payload);
  const std::string implementation_text = canonical::canonical_compact_text(implementation.document().payload);
  const bool equal = theory_text == implementation_text;

  VerificationResult result;
  result.schema_version = json::kSchemaVersion;
  result.status = equal ? kStatusExactEquality : kStatusDiverged;
  result.relation = equal ? kStatusExactEquality : kRelationNotEqual;
  std::string theory_hash = sha256_hex(theory_text);
  std::string implementation_hash = equal ? theory_hash : sha256_hex(implementation_text);
  result.theory = side_of(theory.document(), std::move(theory_hash));
  result.implementation = side_of(implementation.document(), std::move(implementation_hash));
  result.theory_hash = result.theory->semantic_hash;
  result.implementation_hash = result.implementation->semantic_hash;
  result.evidence.push_back(comparison_evidence());
  // The TeX shown is always the implementation's.
  result.tex = result.implementation->to_tex();
  return result;
}

VerificationResult unresolved_result(std::string message, std::string tex) {
  VerificationResult result;
  result.schema_version = json::kSchemaVersion;
  result.status = kStatusUnresolved;
  result.relation = kStatusUnresolved;
  result.diagnostics.push_back(std::move(message));
  result.tex = std::move(tex);
  return result;
}

void write_json_text(std::string& out, const SemanticObject& object) { json::Codec<SemanticObject>::write(out, object); }

void write_json_text(std::string& out, const VerificationResult& result) {
  json::Codec<VerificationResult>::write(out, result);
}

std::string to_json_text(const SemanticObject& object) { return json::to_text(object); }
std::string to_json_text(const VerificationResult& result) { return json::to_text(result); }

json::Value to_json_value(const SemanticObject& object) { return json::Codec<SemanticObject>::to_value(object); }

json::Value to_json_value(const VerificationResult& result) {
  return json::Codec<VerificationResult>::to_value(result);
}

}  // namespace quorlin::api

namespace quorlin::json {

RecordSchema<api::SemanticObject> Codec<api::SemanticObject>::describe() {
  using S = api::SemanticObject;
  return {"SemanticObject", {
      required("schema_version", &S::schema_version),
      required("ir", &S::ir),
      optional("semantic_hash", &S::semantic_hash),
  }};
}

// The four list-like members may be left off the end of the array form; the
// other optional members must be present there, null allowed.
RecordSchema<api::VerificationResult> Codec<api::VerificationResult>::describe() {
  using R = api::VerificationResult;
  return {"VerificationResult", {
      required("schema_version", &R::schema_version),
      required("status", &R::status),
      required("relation", &R::relation),
      optional("theory_hash", &R::theory_hash),
      optional("implementation_hash", &R::implementation_hash),
      optional("theory", &R::theory),
      optional("implementation", &R::implementation),
      defaulted("assumptions", &R::assumptions),
      defaulted("diagnostics", &R::diagnostics),
      defaulted("evidence", &R::evidence),
      optional("error", &R::error),
      optional("range", &R::range),
      optional("provenance", &R::provenance),
      optional("debugger", &R::debugger),
      optional_omittable("reconstruction", &R::reconstruction),
      required("tex", &R::tex),
  }};
}

}  // namespace quorlin::json
