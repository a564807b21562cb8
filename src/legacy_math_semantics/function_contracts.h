// Property contracts of six elementary functions: exp, log, sin, cos, abs and
// sqrt, with their domains, codomains, certified ranges, qualitative
// properties, periods and the evidence the table gives for each fact.
// Nothing is computed: every contract is a constant of the table, looked up
// by a name lower-cased with the full Unicode mapping.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "json/record.h"
#include "json/value.h"

namespace quorlin::legacy_math_semantics {

// Evidence words: a fact of the fixed table, a fact the kernel checked, a
// range obtained by a propagation rule, a relation only declared, and no
// contract known.
enum class Evidence {
  ContractVerified,
  KernelVerified,
  Derived,
  Declared,
  Unresolved,
};

// The upper end of a range unbounded above.
inline constexpr std::string_view kPlusInfinity = "+inf";
// Sets of numbers a domain or codomain names.
inline constexpr std::string_view kReal = "Real";
inline constexpr std::string_view kPositiveReal = "PositiveReal";
inline constexpr std::string_view kNonnegativeReal = "NonnegativeReal";

// A set of numbers ("Real", "PositiveReal", "NonnegativeReal") and the
// conditions on the argument, written with the argument as x ("x > 0").
struct DomainDescription {
  std::vector<std::string> constraints;
  std::string description;
};

// The range a contract vouches for. The ends are JSON numbers or the text
// "+inf"; "proof_reference" is always null.
struct CertifiedRange {
  Evidence evidence = Evidence::Unresolved;
  json::Value lower;
  std::optional<std::string> proof_reference;
  json::Value upper;
};

// The contract of one function or expression node.
struct FunctionContract {
  std::optional<CertifiedRange> certified_range;
  std::optional<DomainDescription> codomain;
  std::optional<DomainDescription> domain;
  // One member per vouched fact ("domain", "range", "period", "positive"),
  // or one saying why nothing is vouched for.
  std::map<std::string, Evidence> evidence;
  std::string name;
  std::vector<std::string> periods;
  // Qualitative properties that hold; each present member is true.
  std::map<std::string, bool> properties;
};

// The contract of the function `name` names: the whole name lower-cased with
// the full Unicode mapping, then the part after its last "." compared byte
// for byte with the table's keys. A match is named by its key; any other name
// (the empty one included) gets the unknown-function contract, named as
// received, with the evidence {"contract": "UNRESOLVED"}.
FunctionContract properties(std::string_view name);

// The two bounds of the function's certified range when both are numbers
// (only sin and cos have such a range); none otherwise. The lookup is the
// one of `properties`, without building the contract.
struct NumericRange {
  double lower;
  double upper;
};
std::optional<NumericRange> numeric_range_of_function(std::string_view name);

DomainDescription domain(std::string_view description, std::vector<std::string> constraints);

// The contract of a node whose range cannot be propagated: nothing vouched
// for, with the evidence {"propagation": "UNRESOLVED"}.
FunctionContract unresolved(std::string_view name);

// Whether the properties a map of evidence vouches for may be used: false
// when `evidence` is an object and one of its members is the text
// "UNRESOLVED" or "DECLARED", true otherwise (no object included). Other
// words and values never make it false.
bool usable_properties(const json::Value* evidence);

// The full Unicode lower-case mapping of a UTF-8 text.
std::string lower_case(std::string_view text);

json::Value to_json(const FunctionContract& contract);

}  // namespace quorlin::legacy_math_semantics

namespace quorlin::json {

template <>
struct Codec<legacy_math_semantics::Evidence> : EnumCodec<legacy_math_semantics::Evidence> {
  static EnumSchema<legacy_math_semantics::Evidence> describe();
};
template <>
struct Codec<legacy_math_semantics::DomainDescription> : RecordCodec<legacy_math_semantics::DomainDescription> {
  static RecordSchema<legacy_math_semantics::DomainDescription> describe();
};
template <>
struct Codec<legacy_math_semantics::CertifiedRange> : RecordCodec<legacy_math_semantics::CertifiedRange> {
  static RecordSchema<legacy_math_semantics::CertifiedRange> describe();
};
template <>
struct Codec<legacy_math_semantics::FunctionContract> : RecordCodec<legacy_math_semantics::FunctionContract> {
  static RecordSchema<legacy_math_semantics::FunctionContract> describe();
};

}  // namespace quorlin::json
