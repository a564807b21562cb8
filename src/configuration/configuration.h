// Configuration resolution: which observed value of each configuration
// parameter takes effect, by a fixed precedence of sources, with the reason
// for every candidate and secrets hidden.
#pragma once

#include <cstdint>
#include <string_view>

#include "json/value.h"

namespace quorlin::configuration {

// The precedence of a candidate's source; the higher wins. DEFAULT_ARGUMENT
// 0, MODULE_CONSTANT 5, CONFIG_FILE 10, ENVIRONMENT_VARIABLE 20, CLI_ARGUMENT
// 30, USER_OVERRIDE 40, DERIVED_PARAMETER 50; any other text -1. Names match
// exactly, case included.
std::int32_t configuration_source_precedence(std::string_view source);

// RESOLVE_CONFIGURATION: the candidates of "parameters" (an array, else none)
// grouped by "name" (a string, else ""), one record per name in ascending byte
// order. Within a group the candidates are stably sorted by precedence and the
// last one wins; every candidate equal to the winner as a JSON value is
// selected, unless something of it is hidden. A parameter that any candidate
// marks sensitive, or whose name looks like a credential, shows "<redacted>"
// for all its values and selects its winner alone; the values of other
// parameters show the secrets inside them redacted (`redact_secrets`).
json::Value resolve_configuration(const json::Value& request);

}  // namespace quorlin::configuration
