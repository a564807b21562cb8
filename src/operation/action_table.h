// Operations that serve several behaviours select one by the request's
// "action" text, through a table of action names and handlers.
#pragma once

#include <span>
#include <string_view>

#include "json/value.h"

namespace quorlin::operation {

using ActionHandler = json::Value (*)(const json::Value& request);

struct ActionRow {
  std::string_view name;
  ActionHandler run;  // nullptr: named by the operation but not served by this build
};

// Runs the row whose name equals the request's "action" byte for byte (an
// absent or non-text action is the empty text) on the whole request. No such
// row throws InvalidSemanticDocument `unsupported_prefix` followed by the
// action; a row without a handler throws UnsupportedNativeComponent
// "{operation} action {name}", so an action the build does not serve is
// refused, never answered with a made-up result.
json::Value run_action(const json::Value& request, std::span<const ActionRow> actions,
                       std::string_view unsupported_prefix, std::string_view operation);

// The same for an operation whose refusals are fixed texts: an absent
// "action" throws InvalidSemanticDocument `missing`; a present one that is not
// text, or that no row names, throws InvalidSemanticDocument `unknown`, the
// action's own text left out of both.
json::Value run_action(const json::Value& request, std::span<const ActionRow> actions, std::string_view missing,
                       std::string_view unknown, std::string_view operation);

}  // namespace quorlin::operation
