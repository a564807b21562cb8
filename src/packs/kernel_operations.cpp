#include "packs/kernel_operations.h"

#include <string>

#include "operation/kernel_operation.h"
#include "packs/foundation_pack.h"
#include "packs/provider_pack.h"

namespace quorlin::packs {

namespace {

constexpr std::string_view kFoundationPackRequired = "foundation pack required";
constexpr std::string_view kUnsupportedFoundationAction = "unsupported foundation action: ";
constexpr std::string_view kFoundationPackValid = "FOUNDATION_PACK_VALID";
constexpr std::string_view kValidate = "VALIDATE";
constexpr std::string_view kCheckTheorem = "CHECK_THEOREM";
constexpr std::string_view kCheckRealization = "CHECK_REALIZATION";

json::Value provider_match_operation(const json::Value& request) {
  // The pack is read before the expression is looked up, so a request lacking
  // both fails on the pack.
  const ProviderPack pack = operation::decode<ProviderPack>(operation::required(request, "pack"));
  const json::Value& expression = operation::required(request, "expression");
  return to_json_value(pack.match_expression(expression));
}

json::Value scientific_foundation_operation(const json::Value& request) {
  const json::Value* member = request.get("pack");
  if (!member) throw QuorlinError::invalid_pack(std::string(kFoundationPackRequired));
  const ScientificFoundationPack pack = operation::decode<ScientificFoundationPack>(*member);
  // An invalid pack reports its own fault whatever the action asks.
  pack.validate();
  const std::vector<std::string> facts = operation::string_elements(request, "proven_facts");
  const FactSet proven_facts(facts.begin(), facts.end());

  const std::string_view action = operation::string_member_or(request, "action");
  if (action == kValidate) {
    return json::Object{
        {"definitions", pack.definitions.size()},
        {"realizations", pack.realizations.size()},
        {"status", kFoundationPackValid},
        {"theorems", pack.theorems.size()},
    };
  }
  if (action == kCheckTheorem)
    return pack.theorem_decision(operation::string_member_or(request, "theorem_id"), proven_facts);
  if (action == kCheckRealization) {
    return pack.realization_decision(operation::string_member_or(request, "realization_id"), proven_facts);
  }
  operation::refuse(kUnsupportedFoundationAction, action, QuorlinError::invalid_pack);
}

// The expression matched and the patterns it is matched against, in either
// form of a provider (a record or a list whose second element is the pattern).
constexpr std::string_view kMatchFormulas[] = {"/expression", "/pack/providers/*/pattern", "/pack/providers/*/1"};

// The formulas a foundation pack states.
constexpr std::string_view kFoundationFormulas[] = {
    "/pack/definitions/*/expression", "/pack/definitions/*/expansion",  "/pack/theorems/*/lhs",
    "/pack/theorems/*/rhs",           "/pack/realizations/*/target", "/pack/realizations/*/implementation",
};

}  // namespace

std::vector<operation::KernelOperation> packs_kernel_operations() {
  return {
      {'D', "PROVIDER_MATCH", &provider_match_operation, {}, {}, kMatchFormulas},
      {'D', "SCIENTIFIC_FOUNDATIONS", &scientific_foundation_operation, {}, {}, kFoundationFormulas},
  };
}

}  // namespace quorlin::packs
