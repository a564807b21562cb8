/*
 * Turns three kinds of JSON request into answers: each handler decodes the members it needs, runs
 * the fact engine or the implication closure, and wraps the outcome in an object with a single
 * member. No state outlasts a call, because each engine is local to its handler. The handlers have
 * internal linkage, so other code reaches them through the function pointers in the rows returned
 * at the end.
 */
#include "constraints/kernel_operations.h"

#include <string>
#include <utility>

#include "constraints/facts.h"
#include "ir/domain.h"
#include "operation/kernel_operation.h"

namespace quorlin::constraints {

namespace {

constexpr std::string_view kFacts = "facts";
constexpr std::string_view kSubject = "subject";
constexpr std::string_view kPredicate = "predicate";
constexpr std::string_view kExpected = "expected";
constexpr std::string_view kDomain = "domain";
constexpr std::string_view kStructure = "structure";
constexpr std::string_view kStructures = "structures";
constexpr std::string_view kStatus = "status";

// Gives both engine questions the same answer shape, for example {"status": "PROVEN_TRUE"}.
json::Value status_result(TruthStatus status) {
  json::Object result;
  result.insert_or_assign(std::string(kStatus), to_json(status));
  return result;
}

// Members in order: facts, subject, predicate, expected. Every fact is
// asserted in list order before the query; a conflict shows only in the answer.
json::Value query_facts_operation(const json::Value& request) {
  std::vector<Fact> facts = operation::decode<std::vector<Fact>>(operation::required(request, kFacts));
  FactEngine engine;
  // The returned statuses can be dropped because the engine remembers conflicts: values 1, 2, 1
  // for one key still make the query answer UNRESOLVED. Each fact is moved out, so the list must
  // not be read afterwards.
  for (Fact& fact : facts) engine.assert_fact(std::move(fact));
  std::string subject(operation::text_or(operation::required(request, kSubject)));
  std::string predicate(operation::text_or(operation::required(request, kPredicate)));
  const json::Value& expected = operation::required(request, kExpected);
  return status_result(engine.query(subject, predicate, expected));
}

// Any "facts" member is ignored: the answer comes from the fixed table alone.
json::Value supports_structure_operation(const json::Value& request) {
  NumericDomain domain = operation::decode<NumericDomain>(operation::required(request, kDomain));
  AlgebraicStructure structure =
      operation::decode<AlgebraicStructure>(operation::required(request, kStructure));
  // An empty temporary engine is enough, since this method reads no stored facts.
  return status_result(FactEngine{}.supports_structure(domain, structure));
}

json::Value structure_closure_operation(const json::Value& request) {
  std::vector<AlgebraicStructure> structures =
      operation::decode<std::vector<AlgebraicStructure>>(operation::required(request, kStructures));
  json::Array closed;
  // The output keeps the order in which closure yields the structures.
  for (AlgebraicStructure structure : closure(structures)) closed.push_back(to_json_value(structure));
  json::Object result;
  result.insert_or_assign(std::string(kStructures), std::move(closed));
  return result;
}

}  // namespace

std::vector<operation::KernelOperation> constraints_kernel_operations() {
  return {
      {'A', "QUERY_FACTS", &query_facts_operation},
      {'A', "SUPPORTS_STRUCTURE", &supports_structure_operation},
      {'A', "STRUCTURE_CLOSURE", &structure_closure_operation},
  };
}

}  // namespace quorlin::constraints
