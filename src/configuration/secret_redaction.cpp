#include "configuration/secret_redaction.h"

#include <string_view>
#include <utility>
#include <vector>

#include "configuration/credentials.h"

namespace quorlin::configuration {

namespace {

constexpr std::string_view kValue = "value";
constexpr std::string_view kResolvedValue = "resolved_value";
constexpr std::string_view kSteps = "steps";

void hide_unless_null(json::Object& object, std::string_view member) {
  if (json::Value* value = object.find(member); value != nullptr && !value->is_null()) {
    *value = json::Value(kRedacted);
  }
}

// Hides the values of every sensitive parameter object inside `value`, and
// those of `value` itself when its parameter is known to be sensitive.
// Recursion is bounded by the depth policy of json::kMaxDepth levels.
void hide_sensitive_parameters(json::Value& value, bool sensitive_parameter) {
  if (value.is_array()) {
    for (json::Value& item : value.as_array()) hide_sensitive_parameters(item, false);
    return;
  }
  json::Object* object = value.if_object();
  if (object == nullptr) return;
  if (sensitive_parameter || is_sensitive(value)) {
    hide_unless_null(*object, kValue);
    hide_unless_null(*object, kResolvedValue);
    if (json::Value* steps = object->find(kSteps); steps != nullptr && steps->is_array()) {
      for (json::Value& step : steps->as_array()) {
        if (json::Object* fields = step.if_object()) hide_unless_null(*fields, kValue);
      }
    }
  }
  for (json::Member& member : *object) hide_sensitive_parameters(member.value, false);
}

// The two rules touch disjoint members ("value", "resolved_value" and the
// steps' "value" are not credential names, and hiding a credential member
// cannot change an object's "sensitive" or "name"), so they run one after
// the other.
json::Value redact_secrets(json::Value value, bool sensitive_parameter) {
  hide_sensitive_parameters(value, sensitive_parameter);
  return redact_credential_members(std::move(value));
}

}  // namespace

json::Value redact_environment(json::Value environment) { return redact_secrets(std::move(environment), false); }

json::Value redact_configuration_resolution(json::Value elements) {
  if (!elements.is_array()) return redact_environment(std::move(elements));
  json::Array& parameters = elements.as_array();
  // The names the set holds point into the elements, so every element's
  // sensitivity is read before any element changes.
  std::vector<bool> sensitive_elements;
  sensitive_elements.reserve(parameters.size());
  {
    const SensitiveParameters sensitive(parameters);
    for (const json::Value& parameter : parameters) sensitive_elements.push_back(sensitive.of(parameter));
  }
  for (std::size_t index = 0; index < parameters.size(); ++index) {
    parameters[index] = redact_secrets(std::move(parameters[index]), sensitive_elements[index]);
  }
  return elements;
}

}  // namespace quorlin::configuration
