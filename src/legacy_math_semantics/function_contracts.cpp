/*
 * Looks a function name up in a constant table and turns the matching row into a contract. The
 * name passes through lower_case and find_contract; properties then copies the row out with
 * contract_of, while numeric_range_of_function reads the bounds straight from it, so both accept
 * the same names. The schemas at the end tie the contract structs to their JSON members and
 * evidence words, and usable_properties parses evidence through that same list of words. Nothing
 * here is mutable, so the functions can be called in any order.
 */
#include "legacy_math_semantics/function_contracts.h"

#include <optional>
#include <utility>

#include "text/case_mapping.h"

namespace quorlin::legacy_math_semantics {

namespace {

// A certified range of the table: lower bound an integer, upper bound an
// integer or unbounded ("+inf").
struct RangeEntry {
  // When false, the other fields are filler; both readers of a range test this first.
  bool present;
  int lower;
  bool unbounded_above;
  // Meaningful only when unbounded_above is false: the 0 in kNonnegative is not an upper bound of
  // 0.
  int upper;
};

constexpr RangeEntry kNoRange{false, 0, false, 0};
// Shared by exp, abs and sqrt. For exp the 0 is a valid bound that is never reached; its codomain,
// PositiveReal, carries the strictness.
constexpr RangeEntry kNonnegative{true, 0, true, 0};
constexpr RangeEntry kUnitBand{true, -1, false, 1};

// One row of the table. Empty texts in the fixed-size lists are unused slots.
struct ContractEntry {
  // Must be lower case and free of dots, because find_contract compares it with the lower-cased
  // text after the last dot; a key such as "Exp" could never match.
  std::string_view key;
  std::string_view domain;
  std::string_view domain_constraint;
  std::string_view codomain;
  RangeEntry range;
  std::string_view properties[2];
  std::string_view period;
  // Names of facts, not evidence words: contract_of gives each one ContractVerified, so a row
  // cannot express weaker evidence.
  std::string_view evidence[2];
};

constexpr ContractEntry kContracts[] = {
    {"exp", kReal, "", kPositiveReal, kNonnegative, {"positive", "strictly_monotone"}, "", {"positive", ""}},
    {"log", kPositiveReal, "x > 0", kReal, kNoRange, {"strictly_monotone", ""}, "", {"domain", ""}},
    {"sin", kReal, "", kReal, kUnitBand, {"odd", ""}, "2*pi", {"period", "range"}},
    {"cos", kReal, "", kReal, kUnitBand, {"even", ""}, "2*pi", {"period", "range"}},
    {"abs", kReal, "", kNonnegativeReal, kNonnegative, {"nonnegative", ""}, "", {"range", ""}},
    {"sqrt", kNonnegativeReal, "x >= 0", kNonnegativeReal, kNonnegative, {"nonnegative", "monotone"}, "", {"domain", ""}},
};

// "Math.SIN" lowers to "math.sin", whose last dot is at index 4, leaving the key "sin". A name
// ending in a dot leaves an empty key, which no row has. The result points into the static table,
// so it stays valid after the local text is gone.
const ContractEntry* find_contract(std::string_view name) {
  const std::string lowered = lower_case(name);
  const std::size_t dot = lowered.rfind('.');
  // The key borrows from `lowered`, which must outlive the loop. Taking substr of a view, not of
  // the string, avoids a view into a destroyed temporary.
  const std::string_view key = dot == std::string::npos ? std::string_view(lowered)
                                                        : std::string_view(lowered).substr(dot + 1);
  for (const ContractEntry& entry : kContracts) {
    if (entry.key == key) return &entry;
  }
  return nullptr;
}

std::vector<std::string> constraint_list(std::string_view constraint) {
  // No constraint gives an empty list, not a list holding one empty text.
  if (constraint.empty()) return {};
  return {std::string(constraint)};
}

FunctionContract contract_of(const ContractEntry& entry) {
  FunctionContract contract;
  contract.name = entry.key;
  contract.domain = domain(entry.domain, constraint_list(entry.domain_constraint));
  contract.codomain = domain(entry.codomain, {});
  // Without a range, as for log, certified_range stays empty, which callers must test before
  // reading bounds.
  if (entry.range.present) {
    contract.certified_range = CertifiedRange{
        Evidence::ContractVerified, json::Value(entry.range.lower), std::nullopt,
        entry.range.unbounded_above ? json::Value(kPlusInfinity) : json::Value(entry.range.upper)};
  }
  for (std::string_view property : entry.properties) {
    if (!property.empty()) contract.properties.emplace(property, true);
  }
  if (!entry.period.empty()) contract.periods.emplace_back(entry.period);
  for (std::string_view fact : entry.evidence) {
    if (!fact.empty()) contract.evidence.emplace(fact, Evidence::ContractVerified);
  }
  return contract;
}

bool is_ascii(std::string_view text) {
  for (char c : text) {
    // The cast matters where char is signed: a UTF-8 byte such as 0xC3 would be negative there and
    // pass for ASCII.
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

}  // namespace

// One weak fact spoils the whole map, whatever the other members say. The evidence written by
// unresolved, or by properties for an unknown name, therefore gives false, while an empty object
// gives true.
bool usable_properties(const json::Value* evidence) {
  const json::Object* facts = evidence ? evidence->if_object() : nullptr;
  if (!facts) return true;
  for (const json::Member& fact : *facts) {
    const json::String* word = fact.value.if_string();
    const std::optional<Evidence> said = word ? json::parse_enum<Evidence>(word->view()) : std::nullopt;
    // A value that is no text leaves `said` empty, and an empty optional equals neither word, so
    // the scan moves on.
    if (said == Evidence::Unresolved || said == Evidence::Declared) return false;
  }
  return true;
}

std::string lower_case(std::string_view text) {
  // Under the full mapping an ASCII text lowers byte by byte, A-Z to a-z; the
  // shortcut spares ICU the names of long sums of calls.
  if (is_ascii(text)) return text::ascii_lowercase(text);
  return text::unicode_lowercase(text);
}

FunctionContract properties(std::string_view name) {
  if (const ContractEntry* entry = find_contract(name)) return contract_of(*entry);
  FunctionContract unknown;
  unknown.name = name;
  // The key "contract" marks an unknown function; unresolved uses "propagation" instead, so the
  // two causes stay distinguishable in the answer.
  unknown.evidence.emplace("contract", Evidence::Unresolved);
  return unknown;
}

std::optional<NumericRange> numeric_range_of_function(std::string_view name) {
  const ContractEntry* entry = find_contract(name);
  // Rejects an unknown name, a row without a range (log) and one open above (exp, abs, sqrt), so
  // the filler upper bound never leaks out as a number.
  if (!entry || !entry->range.present || entry->range.unbounded_above) return std::nullopt;
  return NumericRange{static_cast<double>(entry->range.lower), static_cast<double>(entry->range.upper)};
}

DomainDescription domain(std::string_view description, std::vector<std::string> constraints) {
  return DomainDescription{std::move(constraints), std::string(description)};
}

FunctionContract unresolved(std::string_view name) {
  FunctionContract contract;
  contract.name = name;
  contract.evidence.emplace("propagation", Evidence::Unresolved);
  return contract;
}

json::Value to_json(const FunctionContract& contract) { return json::Codec<FunctionContract>::to_value(contract); }

}  // namespace quorlin::legacy_math_semantics

namespace quorlin::json {

using legacy_math_semantics::CertifiedRange;
using legacy_math_semantics::DomainDescription;
using legacy_math_semantics::Evidence;
using legacy_math_semantics::FunctionContract;

// These words are both written into answers and matched by usable_properties when evidence comes
// in, so renaming one changes both directions.
EnumSchema<Evidence> Codec<Evidence>::describe() {
  return {
      {Evidence::ContractVerified, "CONTRACT_VERIFIED"},
      {Evidence::KernelVerified, "KERNEL_VERIFIED"},
      {Evidence::Derived, "DERIVED"},
      {Evidence::Declared, "DECLARED"},
      {Evidence::Unresolved, "UNRESOLVED"},
  };
}

RecordSchema<DomainDescription> Codec<DomainDescription>::describe() {
  using R = DomainDescription;
  return {"DomainDescription", {
      required("constraints", &R::constraints),
      required("description", &R::description),
  }};
}

// The ends are generic JSON values because an upper end can be the text "+inf", and range
// propagation writes null for a sum that is not finite.
RecordSchema<CertifiedRange> Codec<CertifiedRange>::describe() {
  using R = CertifiedRange;
  return {"CertifiedRange", {
      required("evidence", &R::evidence),
      required("lower", &R::lower),
      optional("proof_reference", &R::proof_reference),
      required("upper", &R::upper),
  }};
}

RecordSchema<FunctionContract> Codec<FunctionContract>::describe() {
  using R = FunctionContract;
  // The range, domain and codomain are optional because unknown and unresolved contracts leave
  // them unset; the required lists and maps can simply be empty.
  return {"FunctionContract", {
      optional("certified_range", &R::certified_range),
      optional("codomain", &R::codomain),
      optional("domain", &R::domain),
      required("evidence", &R::evidence),
      required("name", &R::name),
      required("periods", &R::periods),
      required("properties", &R::properties),
  }};
}

}  // namespace quorlin::json
