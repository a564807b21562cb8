/*
 * Builds JSON descriptions of integral transforms, Fourier series, convolutions, inverse relations
 * and the layers of a discrete Fourier transform, without evaluating any of them. A contract made
 * by transform can be handed to inverse_mapping, which reads back its "inverse" and
 * "region_of_convergence" members, so the two must agree on those names and shapes. Values from
 * the caller are copied by placed with a level count that mirrors the node shape built here; a
 * change to a shape needs the matching constant changed too. No state is kept between calls.
 */
#include "legacy_math_semantics/transforms.h"

#include <string>
#include <utility>

#include "ir/vocabulary.h"
#include "legacy_math_semantics/function_contracts.h"
#include "legacy_math_semantics/nodes.h"
#include "legacy_math_semantics/placement.h"
#include "legacy_math_semantics/value_set.h"
#include "text/case_mapping.h"

namespace quorlin::legacy_math_semantics {

namespace {

using nodes::call;
using nodes::constant;
using nodes::named;
using nodes::node;
using nodes::one;
using nodes::two;

constexpr std::string_view kResolved = "TRANSFORM_CONTRACT_RESOLVED";
constexpr std::string_view kTransformUnresolved = "TRANSFORM_SEMANTICS_UNRESOLVED";
constexpr std::string_view kIntegralTransform = "IntegralTransform";
constexpr std::string_view kRepresents = "REPRESENTS_UNDER_FOURIER_CONDITIONS";
constexpr std::string_view kFourierSeries = "FourierSeries";
constexpr std::string_view kFunctionSymbol = "FunctionSymbol";
constexpr std::string_view kExp = "exp";

// Levels of an answer above a copied value: the "function" of a transform
// answer sits in the answer itself; a series process holds the represented
// function in its "convergence"."right" node and the variable in the
// innermost node of its term (sequence, term, args, harmonic, args, product,
// args, product, args, variable).
constexpr std::size_t kLevelsAboveFunction = 1;
constexpr std::size_t kLevelsAboveRepresented = 3;
constexpr std::size_t kLevelsAboveVariable = 11;
// A convolution holds its operands and domain in itself; an inverse relation
// holds the transform in itself, its inverse and each condition one level
// further down.
constexpr std::size_t kLevelsAboveOperand = 1;
constexpr std::size_t kLevelsAboveTransform = 1;
constexpr std::size_t kLevelsAboveInverse = 2;

constexpr std::string_view kConvolutionIsProduct = "TRANSFORM_OF_CONVOLUTION_IS_PRODUCT";
constexpr std::string_view kTransformExists = "transform exists";
constexpr std::string_view kInverseOf = "INVERSE_OF";
constexpr std::string_view kInverseConditionsOpen = "INVERSE_CONDITIONS_UNRESOLVED";
constexpr std::string_view kInverseOpen = "INVERSE_UNRESOLVED";
constexpr std::string_view kDiscreteFourierTransform = "DiscreteFourierTransform";
constexpr std::string_view kFft = "FFT";
constexpr std::string_view kDirectDft = "DIRECT_DFT";
constexpr std::string_view kComputesDft = "COMPUTES_DFT";
constexpr std::string_view kIeee754 = "IEEE754";
constexpr std::string_view kNeedsTypeAndLength = "REQUIRES_NUMERIC_TYPE_AND_LENGTH";

// exp(-i * (omega * t))
json::Value fourier_kernel() {
  // The sign is part of the constant's text here, whereas laplace_kernel wraps its product in a
  // Negate node. The free variables omega and t must match the "frequency" and "variable" members
  // of the contract that holds this kernel.
  return call(kExp, node(ir::op::Multiply,
                         two(constant("-i"), node(ir::op::Multiply, two(named(ir::op::FreeVariable, "omega"),
                                                                        named(ir::op::FreeVariable, "t"))))));
}

// exp(-(s * t))
json::Value laplace_kernel() {
  return call(kExp, node(ir::op::Negate, one(node(ir::op::Multiply, two(named(ir::op::FreeVariable, "s"),
                                                                        named(ir::op::FreeVariable, "t"))))));
}

// One known transform: the lookup key and the fixed texts from which contract_of fills its answer.
struct TransformEntry {
  std::string_view key;
  std::string_view op;
  std::string_view frequency;
  std::string_view functions;
  std::string_view region_of_convergence;  // empty: none
  // Becomes the contract's "inverse", which inverse_mapping later uses as the "op" of its left
  // side.
  std::string_view inverse;
  // A builder instead of a finished tree: the table can stay constexpr, and each contract gets a
  // kernel of its own.
  json::Value (*kernel)();
};

// Keys must be in lower case, since transform lowers the requested name before comparing; a key
// with a capital letter would not be found.
constexpr TransformEntry kTransforms[] = {
    {"fourier", "FourierTransform", "omega", "IntegrableFunctions", "", "InverseFourierTransform", &fourier_kernel},
    {"laplace", "LaplaceTransform", "s", "ExponentialOrderFunctions", "Re(s) > growth_bound",
     "InverseLaplaceTransform", &laplace_kernel},
};

// Fills the contract from the table entry. The function must already have been copied with the
// depth check, as it is only moved in here.
json::Value contract_of(const TransformEntry& entry, json::Value function) {
  json::Array region;
  // The region becomes a list of conditions: empty for "fourier", the single text "Re(s) >
  // growth_bound" for "laplace". inverse_mapping requires every element of it.
  if (!entry.region_of_convergence.empty()) region.emplace_back(entry.region_of_convergence);
  json::Object contract{
      {"domain", json::Codec<DomainDescription>::to_value(domain(entry.functions, {}))},
      {"frequency", json::Value(entry.frequency)},
      {"inverse", json::Value(entry.inverse)},
      {"kernel", entry.kernel()},
      {"op", json::Value(entry.op)},
      {"region_of_convergence", std::move(region)},
      {"status", json::Value(kResolved)},
      {"variable", json::Value("t")},
  };
  contract.insert_or_assign("function", std::move(function));
  return contract;
}

// The one shape shared by all outcomes of inverse_mapping, so that callers find the same five
// members whether or not an inverse was established.
json::Value inverse_relation(std::string_view kind, json::Value left, json::Value right, json::Array conditions,
                             Evidence evidence) {
  json::Object relation{{"evidence", json::Codec<Evidence>::to_value(evidence)}, {"kind", json::Value(kind)}};
  relation.insert_or_assign("left", std::move(left));
  relation.insert_or_assign("right", std::move(right));
  relation.insert_or_assign("conditions", std::move(conditions));
  return relation;
}

// Exactly the three letters f, f, t, each in either ASCII case.
bool names_fft(std::string_view kind) { return text::ascii_lowercase(kind) == "fft"; }

}  // namespace

json::Value transform(std::string_view name, const json::Value* function) {
  // Copied before the lookup, so a function nested too deeply is refused for known and unknown
  // names alike. The copy is moved on just one path, because a match returns at once.
  json::Value copied = placed(function, kLevelsAboveFunction);
  const std::string key = lower_case(name);
  for (const TransformEntry& entry : kTransforms) {
    if (entry.key == key) return contract_of(entry, std::move(copied));
  }
  // The name is kept as it was given, not in lower case. This answer has no "inverse" member, so
  // inverse_mapping reports INVERSE_UNRESOLVED for it.
  json::Object answer{
      {"name", json::Value(name)},
      {"op", json::Value(kIntegralTransform)},
      {"status", json::Value(kTransformUnresolved)},
  };
  answer.insert_or_assign("function", std::move(copied));
  return answer;
}

// Describes the sum of c[n] * exp(i * (n * variable)) over all integers n as a series process. The
// coefficients stay symbolic; the function itself appears only in the convergence relation, as
// what the series represents.
json::Value fourier(const json::Value* series) {
  const json::Value* variable = series ? series->get("variable") : nullptr;
  const json::Value* function = series ? series->get("function") : nullptr;
  json::Value harmonic = call(
      kExp, node(ir::op::Multiply,
                 two(constant("i"), node(ir::op::Multiply,
                                         two(named(ir::op::BoundVariable, "n"),
                                             named(ir::op::FreeVariable, placed(variable, kLevelsAboveVariable)))))));
  // The bound name n here, in the harmonic and in the sequence's "index" must stay the same, or
  // the term would no longer depend on the index being summed.
  json::Value coefficient = json::Object{{ir::member::op, json::Value(ir::op::IndexedValue)},
                                         {ir::member::name, json::Value("c")},
                                         {ir::member::indices, json::Array{named(ir::op::BoundVariable, "n")}}};
  // The lower end is a text, not a number. partial does not read it for this kind: it accepts only
  // a symmetric truncation, where radius 5 runs n from -5 up to, but not including, 6.
  json::Object sequence{{"index", json::Value("n")}, {"lower", json::Value("-inf")}};
  sequence.insert_or_assign("term", node(ir::op::Multiply, two(std::move(coefficient), std::move(harmonic))));
  // The link between series and function is recorded as declared, under the listed conditions;
  // nothing here checks that they hold.
  json::Object convergence{
      {"conditions", json::Array{json::Value("periodic"), json::Value("Fourier convergence conditions")}},
      {"evidence", json::Codec<Evidence>::to_value(Evidence::Declared)},
      {"kind", json::Value(kRepresents)},
      {"left", json::Object{{ir::member::op, json::Value(kFourierSeries)}}},
  };
  convergence.insert_or_assign("right", named(kFunctionSymbol, placed(function, kLevelsAboveRepresented)));
  json::Object process{
      {"kind", json::Value(ir::op::BilateralInfiniteSeries)},
      {"origins", json::Object{{"origins", json::Array{}}}},
      {"rate", json::Value()},
  };
  process.insert_or_assign("convergence", std::move(convergence));
  process.insert_or_assign("sequence", std::move(sequence));
  return process;
}

// The relation to the product of transforms is the same for all operands and is only declared, on
// the condition that the transform exists. A missing operand or domain is copied as null.
json::Value convolution(const json::Value* left, const json::Value* right, const json::Value* domain) {
  json::Object answer{
      {"op", json::Value(ir::op::Convolution)},
      {"transform_relation", json::Object{{"conditions", json::Array{json::Value(kTransformExists)}},
                                          {"evidence", json::Codec<Evidence>::to_value(Evidence::Declared)},
                                          {"kind", json::Value(kConvolutionIsProduct)}}},
  };
  answer.insert_or_assign("left", placed(left, kLevelsAboveOperand));
  answer.insert_or_assign("right", placed(right, kLevelsAboveOperand));
  answer.insert_or_assign("domain", placed(domain, kLevelsAboveOperand));
  return answer;
}

// Relates a transform to its inverse in one of three ways: no inverse known, conditions still
// open, or inverse established. For a "laplace" contract, assumptions holding the text "Re(s) >
// growth_bound" give INVERSE_OF; without it the answer is INVERSE_CONDITIONS_UNRESOLVED. A
// "fourier" contract has no conditions and needs no assumptions.
json::Value inverse_mapping(const json::Value* transform, const json::Value* assumptions) {
  const json::Value* inverse = nodes::member(transform, "inverse");
  if (!inverse || inverse->is_null()) {
    // With no inverse to name, the transform stands on the left and the right side is null; in the
    // other outcomes the transform is on the right.
    return inverse_relation(kInverseOpen, placed(transform, kLevelsAboveTransform), json::Value(), {},
                            Evidence::Unresolved);
  }
  json::Array required;
  const json::Value* region_member = nodes::member(transform, "region_of_convergence");
  if (const json::Array* region = region_member ? region_member->if_array() : nullptr) {
    required.reserve(region->size());
    for (const json::Value& condition : *region) required.push_back(placed(&condition, kLevelsAboveInverse));
  }
  // Sets of keys keep the check within n log n for long condition lists.
  ValueSet granted;
  // Assumptions that are no array grant nothing, which leaves any required condition open.
  if (const json::Array* declared = assumptions ? assumptions->if_array() : nullptr) {
    for (const json::Value& assumption : *declared) granted.insert(assumption);
  }
  bool granted_all = true;
  // Conditions are matched as whole JSON values, so a stronger assumption in other words does not
  // count. This has to run before required is moved into the relation.
  for (const json::Value& condition : required) granted_all = granted_all && granted.contains(condition);
  json::Object left;
  // The left side is a bare node with only an "op", for example InverseLaplaceTransform, and
  // carries no operand.
  left.insert_or_assign(ir::member::op, placed(inverse, kLevelsAboveInverse));
  return inverse_relation(granted_all ? kInverseOf : kInverseConditionsOpen, std::move(left),
                          placed(transform, kLevelsAboveTransform), std::move(required),
                          granted_all ? Evidence::ContractVerified : Evidence::Unresolved);
}

// Separates what is computed from how it is computed. Only the algorithm's "op" and the
// "reordering" flag depend on the kind: "fft" in any letter case selects FFT with reordering, and
// any other text, the empty one included, selects DIRECT_DFT without it.
json::Value discrete_layers(std::string_view kind) {
  const bool fft = names_fft(kind);
  return json::Object{
      {"algorithm", json::Object{{"exact_relation", json::Value(kComputesDft)},
                                 {ir::member::op, json::Value(fft ? kFft : kDirectDft)}}},
      {"error", json::Object{{"status", json::Value(kNeedsTypeAndLength)}}},
      {"execution", json::Object{{"reordering", json::Value(fft)}, {"rounding", json::Value(kIeee754)}}},
      {"mathematics", json::Object{{ir::member::op, json::Value(kDiscreteFourierTransform)}}},
  };
}

}  // namespace quorlin::legacy_math_semantics
