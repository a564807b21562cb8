#include "legacy_synthesis/synthesis.h"

#include <string>
#include <string_view>

#include "error/error.h"
#include "json/limits.h"
#include "legacy_synthesis/decision.h"
#include "legacy_synthesis/normal_form.h"
#include "legacy_synthesis/repair.h"
#include "operation/action_table.h"
#include "operation/kernel_operation.h"

namespace quorlin::legacy_synthesis {

namespace {

constexpr std::string_view kUnsupportedAction = "UNSUPPORTED_LEGACY_SYNTHESIS_ACTION:";

json::Value normalize_node(const json::Value& request) { return normalize(operation::member_or_null(request, "node")); }

constexpr operation::ActionRow kActions[] = {
    {"DECIDE", &decide},
    {"NORMALIZE", &normalize_node},
    {"ROUND_TRIP", &round_trip},
    {"VERIFY_REPAIR", &verify_repair},
    {"PROPOSE_REPAIR", &propose_repair},
};

}  // namespace

json::Value legacy_synthesis_operation(const json::Value& request) {
  // A round trip places the normal forms two levels below the result; the
  // kernel refuses a result its response could not carry ("synthesis result
  // nests deeper than 126 levels").
  return operation::run_action(request, kActions, kUnsupportedAction, "LEGACY_SYNTHESIS");
}

}  // namespace quorlin::legacy_synthesis
