#include "legacy_synthesis/synthesis.h"

#include <string>
#include <string_view>

#include "error/error.h"
#include "json/limits.h"
#include "legacy_synthesis/decision.h"
#include "legacy_synthesis/normal_form.h"
#include "legacy_synthesis/repair.h"
#include "operation/kernel_operation.h"

namespace quorlin::legacy_synthesis {

namespace {

constexpr std::string_view kUnsupportedAction = "UNSUPPORTED_LEGACY_SYNTHESIS_ACTION:";

json::Value normalize_node(const json::Value& request) { return normalize(kernel::member_or_null(request, "node")); }

using Action = json::Value (*)(const json::Value& request);

struct ActionRow {
  std::string_view name;
  Action run;
};

constexpr ActionRow kActions[] = {
    {"DECIDE", &decide},
    {"NORMALIZE", &normalize_node},
    {"ROUND_TRIP", &round_trip},
    {"VERIFY_REPAIR", &verify_repair},
    {"PROPOSE_REPAIR", &propose_repair},
};

Action find_action(const json::Value& request) {
  const json::String* name = kernel::string_member(request, "action");
  const std::string_view action = name ? std::string_view(*name) : std::string_view();
  for (const ActionRow& row : kActions) {
    if (row.name == action) return row.run;
  }
  throw QuorlinError::invalid_semantic_document(std::string(kUnsupportedAction) + std::string(action));
}

}  // namespace

json::Value legacy_synthesis_operation(const json::Value& request) {
  // A round trip places the normal forms two levels below the result; the
  // kernel refuses a result its response could not carry ("synthesis result
  // nests deeper than 126 levels").
  return find_action(request)(request);
}

}  // namespace quorlin::legacy_synthesis
