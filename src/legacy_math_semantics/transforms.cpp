#include "legacy_math_semantics/transforms.h"

#include <string>
#include <utility>

#include "ir/vocabulary.h"
#include "legacy_math_semantics/function_contracts.h"
#include "legacy_math_semantics/placement.h"

namespace quorlin::legacy_math_semantics {

namespace {

constexpr std::string_view kResolved = "TRANSFORM_CONTRACT_RESOLVED";
constexpr std::string_view kTransformUnresolved = "TRANSFORM_SEMANTICS_UNRESOLVED";
constexpr std::string_view kIntegralTransform = "IntegralTransform";
constexpr std::string_view kRepresents = "REPRESENTS_UNDER_FOURIER_CONDITIONS";
constexpr std::string_view kDeclared = "DECLARED";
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

// A node of `op` with one more member, moved in: an initializer list would
// copy it, and it may be a large copy of a request value.
json::Value with_member(std::string_view op, std::string_view member, json::Value value) {
  json::Object object{{ir::member::op, json::Value(op)}};
  object.insert_or_assign(member, std::move(value));
  return object;
}

// Operand lists built by moves; a braced list would copy its elements.
json::Array one(json::Value only) {
  json::Array args;
  args.push_back(std::move(only));
  return args;
}

json::Array two(json::Value first, json::Value second) {
  json::Array args;
  args.reserve(2);
  args.push_back(std::move(first));
  args.push_back(std::move(second));
  return args;
}

json::Value node(std::string_view op, json::Array args) { return with_member(op, ir::member::args, std::move(args)); }

json::Value named(std::string_view op, json::Value name) { return with_member(op, ir::member::name, std::move(name)); }

json::Value constant(json::Value value) { return with_member(ir::op::Constant, ir::member::value, std::move(value)); }

json::Value call(std::string_view function, json::Value argument) {
  json::Value call_node = node(ir::op::FunctionCall, one(std::move(argument)));
  call_node.as_object().insert_or_assign(ir::member::name, json::Value(function));
  return call_node;
}

// exp(-i * (omega * t))
json::Value fourier_kernel() {
  return call(kExp, node(ir::op::Multiply,
                         two(constant("-i"), node(ir::op::Multiply, two(named(ir::op::FreeVariable, "omega"),
                                                                        named(ir::op::FreeVariable, "t"))))));
}

// exp(-(s * t))
json::Value laplace_kernel() {
  return call(kExp, node(ir::op::Negate, one(node(ir::op::Multiply, two(named(ir::op::FreeVariable, "s"),
                                                                        named(ir::op::FreeVariable, "t"))))));
}

struct TransformEntry {
  std::string_view key;
  std::string_view op;
  std::string_view frequency;
  std::string_view functions;
  std::string_view region_of_convergence;  // empty: none
  std::string_view inverse;
  json::Value (*kernel)();
};

constexpr TransformEntry kTransforms[] = {
    {"fourier", "FourierTransform", "omega", "IntegrableFunctions", "", "InverseFourierTransform", &fourier_kernel},
    {"laplace", "LaplaceTransform", "s", "ExponentialOrderFunctions", "Re(s) > growth_bound",
     "InverseLaplaceTransform", &laplace_kernel},
};

json::Value contract_of(const TransformEntry& entry, json::Value function) {
  json::Array region;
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

}  // namespace

json::Value transform(std::string_view name, const json::Value* function) {
  json::Value copied = placed(function, kLevelsAboveFunction);
  const std::string key = lower_case(name);
  for (const TransformEntry& entry : kTransforms) {
    if (entry.key == key) return contract_of(entry, std::move(copied));
  }
  json::Object answer{
      {"name", json::Value(name)},
      {"op", json::Value(kIntegralTransform)},
      {"status", json::Value(kTransformUnresolved)},
  };
  answer.insert_or_assign("function", std::move(copied));
  return answer;
}

json::Value fourier(const json::Value* series) {
  const json::Value* variable = series ? series->get("variable") : nullptr;
  const json::Value* function = series ? series->get("function") : nullptr;
  json::Value harmonic = call(
      kExp, node(ir::op::Multiply,
                 two(constant("i"), node(ir::op::Multiply,
                                         two(named(ir::op::BoundVariable, "n"),
                                             named(ir::op::FreeVariable, placed(variable, kLevelsAboveVariable)))))));
  json::Value coefficient = json::Object{{ir::member::op, json::Value(ir::op::IndexedValue)},
                                         {ir::member::name, json::Value("c")},
                                         {ir::member::indices, json::Array{named(ir::op::BoundVariable, "n")}}};
  json::Object sequence{{"index", json::Value("n")}, {"lower", json::Value("-inf")}};
  sequence.insert_or_assign("term", node(ir::op::Multiply, two(std::move(coefficient), std::move(harmonic))));
  json::Object convergence{
      {"conditions", json::Array{json::Value("periodic"), json::Value("Fourier convergence conditions")}},
      {"evidence", json::Value(kDeclared)},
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

}  // namespace quorlin::legacy_math_semantics
