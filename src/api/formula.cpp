#include "api/formula.h"

#include <algorithm>
#include <charconv>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "algebra/normal_form.h"
#include "canonical/canonical.h"
#include "digest/digest.h"
#include "function/witness.h"
#include "ir/literal.h"
#include "ir/vocabulary.h"
#include "relation/relation.h"
#include "json/limits.h"
#include "json/text.h"
#include "render/tex.h"
#include "surface/tex_parser.h"

namespace quorlin::api {

namespace {

// A compared side carrying the hash of its canonical form, already computed:
// semantic_hash is the digest of exactly that form. The side shares the
// formula's IR.
SemanticObject side_of(const Formula& formula, std::string hash) {
  return SemanticObject{formula.document().schema_version, formula.payload(), std::move(hash)};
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

// ---- Why no point told the formulas apart ---------------------------------

// The reason a diagnostic gives when no point gave both sides a value.
std::string unevaluated_reason(const function::WitnessSearch& search) {
  std::string reason;
  if (search.theory_holds) reason.append(kReasonTheory).append(*search.theory_holds);
  if (search.implementation_holds) {
    if (!reason.empty()) reason += "; ";
    reason.append(kReasonImplementation).append(*search.implementation_holds);
  }
  if (!reason.empty()) return reason;
  if (search.no_real_value && search.unbounded) return std::string(kReasonNoRealValueOrUnbounded);
  return std::string(search.unbounded ? kReasonUnbounded : kReasonNoRealValue);
}

// The diagnostic of a pair that no point told apart, by how the search
// ended and whether the canonical forms agree.
std::string no_witness_diagnostic(const function::WitnessSearch& search, bool same_form) {
  switch (search.end) {
    case function::SearchEnd::NotEvaluated:
      return std::string(same_form ? kDiagnosticNotEvaluatedAsWritten : kDiagnosticNotEvaluated) +
             unevaluated_reason(search);
    case function::SearchEnd::Spent:
      return std::string(same_form ? kDiagnosticWitnessBudgetSpentAsWritten : kDiagnosticWitnessBudgetSpent);
    default: break;
  }
  return std::string(same_form ? kDiagnosticNoWitnessAsWritten : kDiagnosticNoWitness);
}

// Whether every point the search tried left a side without a real value,
// none stopped for another reason (a function not computed, a value not
// bounded closely enough, the allowance spent).
bool no_real_value_at_any_point(const function::WitnessSearch& search) {
  return search.end == function::SearchEnd::NotEvaluated && search.no_real_value && !search.unbounded &&
         !search.theory_holds && !search.implementation_holds;
}

// ---- One renaming for both sides ---------------------------------------------

// The n-th new name of the joint renaming, spelled as the canonical walk
// numbers free names, so that a side whose names take the numbers its own
// walk gave them reads exactly as its canonical form.
std::string joint_name(std::size_t n) { return std::string(canonical::kFreeNamePrefix) + std::to_string(n); }

// Whether `name` is joint_name(n), told without building that name.
bool is_joint_name(std::string_view name, std::size_t n) {
  char digits[24];
  const auto written = std::to_chars(digits, digits + sizeof digits, n);
  const std::string_view number(digits, static_cast<std::size_t>(written.ptr - digits));
  const std::string_view prefix = canonical::kFreeNamePrefix;
  return name.size() == prefix.size() + number.size() && name.starts_with(prefix) && name.ends_with(number);
}

// A name of the theory and the differently spelled name of the
// implementation that the joint renaming reads as one variable.
struct NamePair {
  std::string_view theory;
  std::string_view implementation;
};

// The joint renaming of a pair's free names, and the names it pairs across
// spellings in the order of the theory's names. The pairs view the name
// lists the renaming was made from.
struct JointRenaming {
  canonical::FreeNameTable names;
  std::vector<NamePair> paired;
};

// The free names of a canonical form in the order they first appear in it:
// depth first, members in key order, operands in their sorted order.
std::vector<std::string_view> names_in_form_order(const json::Value& form) {
  std::vector<std::string_view> names;
  std::vector<const json::Value*> pending{&form};
  while (!pending.empty()) {
    const json::Value* value = pending.back();
    pending.pop_back();
    if (const json::Array* array = value->if_array()) {
      for (auto element = array->rbegin(); element != array->rend(); ++element) pending.push_back(&*element);
      continue;
    }
    const json::Object* object = value->if_object();
    if (!object) continue;
    const json::String* op = object->find_string(ir::member::op);
    const json::String* name = object->find_string(ir::member::name);
    if (op && name && (op->view() == ir::op::FreeVariable || op->view() == ir::op::IndexedValue)) {
      names.push_back(name->view());
    }
    for (auto member = object->end(); member != object->begin();) pending.push_back(&(--member)->value);
  }
  return names;
}

// The names a side alone uses (given in the order its walk numbers them) in
// the order they first appear in the side's canonical form, commutative
// operands sorted, read with the names both sides use under their joint
// names and each name of its own under the number `first_own` on from its
// place in the walk. A formula and another that differs from it only in the
// spelling of such names, and in the order of commutative operands, so have
// one form, and their names come in one order: the pairing follows the
// canonical form the semantic hash digests rather than the order the names
// were written in, so (a + b)(c + d) pairs b and d of its own with x and y
// of (c + y)(a + x) as its form does, b with x and d with y.
std::vector<std::string_view> in_canonical_order(const json::Value& payload, const canonical::FreeNameTable& joint,
                                                 const std::vector<std::string_view>& own, std::size_t first_own) {
  canonical::FreeNameTable renaming = joint;
  std::map<std::string, std::string_view, std::less<>> spelled;
  for (std::size_t n = 0; n < own.size(); ++n) {
    std::string provisional = joint_name(first_own + n);
    spelled.emplace(provisional, own[n]);
    renaming.emplace(std::string(own[n]), std::move(provisional));
  }
  canonical::CanonicalOptions options;
  options.free_name_table = &renaming;
  const json::Value form = canonical::canonicalize(payload, options);
  std::vector<std::string_view> ordered;
  ordered.reserve(own.size());
  for (std::string_view name : names_in_form_order(form)) {
    const auto found = spelled.find(name);
    if (found == spelled.end()) continue;
    ordered.push_back(found->second);
    spelled.erase(found);  // first appearance only
  }
  return ordered;
}

// The new names the free names of a pair take when its two sides are read
// together: a name both sides use takes one new name on both, the theory's
// n-th name in its walk "_v{n}"; names that one side alone uses are paired
// in the order they first appear in the two sides' canonical forms
// (in_canonical_order), each pair sharing the theory's name's new name; a
// name left without a partner is a variable of its own. A name both sides
// use is one variable, so a formula in x and y is not the same formula in y
// and x.
JointRenaming joint_renaming(const json::Value& theory_payload, const std::vector<std::string>& theory_names,
                             const json::Value& implementation_payload,
                             const std::vector<std::string>& implementation_names) {
  JointRenaming joint;
  canonical::FreeNameTable& renaming = joint.names;
  for (std::size_t n = 0; n < theory_names.size(); ++n) renaming.emplace(theory_names[n], joint_name(n));
  std::vector<std::string_view> implementation_only;
  for (const std::string& name : implementation_names) {
    if (!renaming.contains(name)) implementation_only.push_back(name);
  }
  // Most pairs name no variable on one side alone.
  if (implementation_only.empty()) return joint;
  canonical::FreeNameTable shared;
  std::vector<std::string_view> theory_only;
  const std::set<std::string_view> in_implementation(implementation_names.begin(), implementation_names.end());
  for (std::size_t n = 0; n < theory_names.size(); ++n) {
    if (in_implementation.contains(theory_names[n])) {
      shared.emplace(theory_names[n], joint_name(n));
    } else {
      theory_only.push_back(theory_names[n]);
    }
  }
  if (!theory_only.empty()) {
    // Names of their own are numbered past every name of either side, the
    // same way on both, so they meet no joint name.
    const std::size_t first_own = theory_names.size() + implementation_names.size();
    const std::vector<std::string_view> theory_order = in_canonical_order(theory_payload, shared, theory_only, first_own);
    const std::vector<std::string_view> implementation_order =
        in_canonical_order(implementation_payload, shared, implementation_only, first_own);
    std::map<std::string_view, std::string_view> partner_of;
    for (std::size_t n = 0; n < theory_order.size() && n < implementation_order.size(); ++n) {
      partner_of.emplace(theory_order[n], implementation_order[n]);
    }
    // Listed in the order of the theory's names.
    for (std::string_view name : theory_only) {
      const auto partner = partner_of.find(name);
      if (partner == partner_of.end()) continue;
      renaming.emplace(std::string(partner->second), renaming.find(name)->second);
      joint.paired.push_back({name, partner->second});
    }
  }
  // Names of the implementation alone that no name of the theory took.
  std::size_t taken = theory_names.size();
  for (std::string_view name : implementation_only) {
    if (!renaming.contains(name)) renaming.emplace(std::string(name), joint_name(taken++));
  }
  return joint;
}

// The assumption a verdict rests on when names of different spellings were
// read as one variable: the rule and every pair, the theory's name first.
std::string pairing_assumption(const std::vector<NamePair>& paired) {
  std::string text(kAssumptionFreeNamesPairedByOrder);
  text += ": ";
  for (std::size_t n = 0; n < paired.size(); ++n) {
    if (n > 0) text += ", ";
    append_name(text, paired[n].theory);
    text += '=';
    append_name(text, paired[n].implementation);
  }
  return text;
}

// Whether the renaming gives every name of a side the name its own canonical
// walk gave it, the n-th name of the walk "_v{n}". The theory's names always
// take them; the implementation's do when its names are the theory's in the
// same order, or are paired with them in that order.
bool renames_as_its_own_walk(const canonical::FreeNameTable& renaming, const std::vector<std::string>& names) {
  for (std::size_t n = 0; n < names.size(); ++n) {
    const auto renamed = renaming.find(names[n]);
    if (renamed == renaming.end() || !is_joint_name(renamed->second, n)) return false;
  }
  return true;
}

// One side of the pair: its IR, its canonical text (in the call's memory)
// and what the walk saw.
struct ComparedSide {
  explicit ComparedSide(const json::Value& payload)
      : payload(payload), text(canonical::canonical_compact_text(payload, facts)) {}

  const json::Value& payload;
  canonical::CanonicalTextFacts facts;
  std::pmr::string text;
};

// Whether the two sides are the same formula once jointly renamed, with
// commutative operands ordered after the renaming and every constant the
// number it was written as (an integer beyond a double's precision, a
// literal's text). A side that reads as its canonical text is not walked
// again: the theory's names always take the names of its own walk, so a
// pair whose names come in one order on both sides (x + y against x + y)
// walks neither side twice, and one whose names come in another order
// (x + y against y + x) walks only the implementation again.
bool same_as_written(const ComparedSide& theory, const ComparedSide& implementation,
                     const canonical::FreeNameTable& renaming) {
  canonical::CanonicalOptions options;
  options.free_name_table = &renaming;
  options.exact_values = true;
  const auto written = [&](const ComparedSide& side,
                           std::optional<std::pmr::string>& walked) -> const std::pmr::string& {
    // The theory's names always take the names of its own walk.
    const bool own_names = &side == &theory || renames_as_its_own_walk(renaming, side.facts.free_names_in_walk_order);
    if (!side.facts.exact_values_may_differ && own_names) return side.text;
    return walked.emplace(canonical::canonical_text_in_call(side.payload, options));
  };
  std::optional<std::pmr::string> walked_theory;
  std::optional<std::pmr::string> walked_implementation;
  return written(theory, walked_theory) == written(implementation, walked_implementation);
}

}  // namespace

// A name as the assumptions write it (the pairing's, the arbitrary
// functions'): no name reads as a separator or a further pair.
void append_name(std::string& text, std::string_view name) {
  const auto plain = [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte >= 0x80 || (byte >= '0' && byte <= '9') || (byte >= 'a' && byte <= 'z') ||
           (byte >= 'A' && byte <= 'Z') || c == '_' || c == '.';
  };
  if (!name.empty() && std::all_of(name.begin(), name.end(), plain)) {
    text += name;
  } else {
    json::write_string(text, name);
  }
}

std::string SemanticObject::to_tex() const { return render::to_tex(*ir); }

function::MathematicalFunction SemanticObject::as_function(std::vector<std::string> assumptions, json::Array evidence,
                                                           std::optional<json::Value> provenance) const {
  return function::MathematicalFunction::from_expression(*ir, std::move(assumptions), std::move(evidence),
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
  // An integer beyond 64 bits keeps its text, so it is the integer written
  // and not the double nearest it; a literal's text must write its value.
  SemanticDocument document = SemanticDocument::from_value(ir::parse_keeping_integer_texts(text));
  if (json::nesting_depth(document.payload) > json::kMaxFormulaDepth) {
    throw QuorlinError::invalid_json(JsonError{std::string(kFormulaTooDeep), std::nullopt, std::nullopt});
  }
  ir::check_literal_texts(document.payload);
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
  const json::Value& theory_payload = theory.document().payload;
  const json::Value& implementation_payload = implementation.document().payload;
  const ComparedSide theory_side(theory_payload);
  // A formula compared with itself (how a side's IR is read) is written
  // once: both sides are the one side.
  std::optional<ComparedSide> other_side;
  const ComparedSide& implementation_side =
      &theory == &implementation ? theory_side : other_side.emplace(implementation_payload);
  const std::pmr::string& theory_text = theory_side.text;
  const std::pmr::string& implementation_text = implementation_side.text;
  const bool same_form = theory_text == implementation_text;
  // Equal canonical forms rename each side on its own, so x - y and y - x
  // agree, and read numbers as the doubles nearest them: the two sides must
  // also agree read together, as written. Sides whose walks met the same
  // names in the same order, with no number read otherwise as written, read
  // together as their canonical texts, so their equal forms settle it.
  const bool names_in_one_order =
      theory_side.facts.free_names_in_walk_order == implementation_side.facts.free_names_in_walk_order &&
      !theory_side.facts.exact_values_may_differ && !implementation_side.facts.exact_values_may_differ;
  bool equal = same_form && names_in_one_order;
  function::WitnessSearch search;
  algebra::AlgebraicComparison algebra;
  // Sides settled by their canonical texts meet the same names in the same
  // order, so they pair none.
  std::optional<std::string> pairing;
  if (!equal) {
    const JointRenaming renaming =
        joint_renaming(theory_payload, theory_side.facts.free_names_in_walk_order, implementation_payload,
                       implementation_side.facts.free_names_in_walk_order);
    equal = same_form && same_as_written(theory_side, implementation_side, renaming.names);
    // Forms that differ may still denote one value (x + x and 2 x): equal
    // normal forms prove it, and the pair is called unequal only at a point
    // where the two provably differ.
    if (!equal) algebra = algebra::compare_normal_forms(theory_payload, implementation_payload, renaming.names);
    if (!equal && algebra.end == algebra::AlgebraEnd::Proven &&
        !(function::real_at_every_point(theory_payload) && function::real_at_every_point(implementation_payload)) &&
        !function::real_at_first_point(theory_payload, implementation_payload, renaming.names)) {
      // A proof says the sides agree wherever both have a real value: it
      // stands where some point gives both one, the search stopping at the
      // first such point, and not where every point tried gave a side none.
      search = function::search_witness(theory_payload, implementation_payload, renaming.names, {}, 1);
      if (no_real_value_at_any_point(search)) {
        algebra.end = algebra::AlgebraEnd::NotProven;
      } else {
        search = function::WitnessSearch{};
      }
    } else if (!equal && algebra.end != algebra::AlgebraEnd::Proven) {
      search = function::search_witness(theory_payload, implementation_payload, renaming.names);
    }
    // Whatever the verdict, it read the paired names as one variable.
    if (!renaming.paired.empty()) pairing = pairing_assumption(renaming.paired);
  }

  VerificationResult result;
  result.schema_version = json::kSchemaVersion;
  const bool proven = !equal && algebra.end == algebra::AlgebraEnd::Proven;
  if (equal) {
    result.status = kStatusExactEquality;
    result.relation = kStatusExactEquality;
  } else if (proven) {
    result.status = kStatusAlgebraicEquality;
    result.relation = relation::to_json(algebra.conditions.empty() ? relation::RelationKind::ExactEquality
                                                                   : relation::RelationKind::ExactUnderAssumptions)
                          .as_string();
  } else if (search.witness) {
    result.status = kStatusDiverged;
    result.relation = kRelationNotEqual;
  } else {
    result.status = kStatusUnresolved;
    result.relation = kStatusUnresolved;
    result.diagnostics.push_back(no_witness_diagnostic(search, same_form));
    if (algebra.end == algebra::AlgebraEnd::Spent) result.diagnostics.emplace_back(kDiagnosticAlgebraBudgetSpent);
  }
  std::string theory_hash = digest::sha256_hex(theory_text);
  std::string implementation_hash = same_form ? theory_hash : digest::sha256_hex(implementation_text);
  result.theory = side_of(theory, std::move(theory_hash));
  result.implementation = side_of(implementation, std::move(implementation_hash));
  result.theory_hash = result.theory->semantic_hash;
  result.implementation_hash = result.implementation->semantic_hash;
  if (pairing) result.assumptions.push_back(std::move(*pairing));
  if (proven) {
    for (std::string& condition : algebra.conditions) result.assumptions.push_back(std::move(condition));
  }
  result.evidence.push_back(comparison_evidence());
  if (proven) result.evidence.push_back(algebra::proof_evidence(algebra));
  if (search.witness) result.evidence.push_back(std::move(*search.witness));
  // The TeX shown is always the implementation's.
  result.tex = result.implementation->to_tex();
  return result;
}

PairWitnessSearch search_pair_witness(const json::Value& theory, const json::Value& implementation,
                                      const function::ArbitraryFunctions& arbitrary) {
  const ComparedSide theory_side(theory);
  const ComparedSide implementation_side(implementation);
  const JointRenaming renaming = joint_renaming(theory, theory_side.facts.free_names_in_walk_order, implementation,
                                                implementation_side.facts.free_names_in_walk_order);
  PairWitnessSearch found;
  found.search = function::search_witness(theory, implementation, renaming.names, arbitrary);
  found.no_witness_diagnostic = no_witness_diagnostic(found.search, theory_side.text == implementation_side.text);
  return found;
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
