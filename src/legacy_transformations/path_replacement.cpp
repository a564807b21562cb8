#include "legacy_transformations/path_replacement.h"

#include <cstddef>
#include <string>
#include <string_view>

#include "error/error.h"
#include "json/limits.h"
#include "operation/kernel_operation.h"

namespace quorlin::legacy_transformations {

using operation::refuse;

namespace {

constexpr std::string_view kStepInvalid = "REPLACE_PATH_STEP_INVALID";
constexpr std::string_view kTooDeep = "REPLACE_PATH_TOO_DEEP";

// The element index a step names, or none for a step that is no JSON
// integer from 0 up.
const json::Number* index_step(const json::Value& step) {
  const json::Number* number = step.if_number();
  return number && number->kind() == json::NumberKind::Unsigned ? number : nullptr;
}

// Walks the path over the value as given, without building anything: each
// step must be one that can be followed, and the replacement must fit below
// the steps taken so far.
void check_path(const json::Value& value, const json::Array& steps, std::size_t replacement_depth) {
  // The value the walk stands at; nullptr inside the objects it would build.
  const json::Value* current = &value;
  std::size_t taken = 0;
  for (const json::Value& step : steps) {
    if (const json::String* key = step.if_string()) {
      if (current && !current->is_null() && !current->is_object()) refuse(kStepInvalid);
      current = current ? current->get(*key) : nullptr;
    } else if (const json::Number* index = index_step(step)) {
      const json::Array* elements = current ? current->if_array() : nullptr;
      if (!elements || index->as_unsigned() >= elements->size()) refuse(kStepInvalid);
      current = &(*elements)[index->as_unsigned()];
    } else {
      refuse(kStepInvalid);
    }
    // After n steps the replacement lies inside n containers of the answer.
    if (++taken + replacement_depth > json::kMaxWrappedDepth) refuse(kTooDeep);
  }
}

}  // namespace

json::Value replace_path(const json::Value& value, const json::Value& path, const json::Value& replacement) {
  const json::Array* steps = path.if_array();
  if (!steps || steps->empty()) return replacement;
  check_path(value, *steps, json::nesting_depth(replacement));

  json::Value root = value;
  json::Value* at = &root;
  for (const json::Value& step : *steps) {
    if (const json::String* key = step.if_string()) {
      if (at->is_null()) *at = json::Object();
      at = &at->as_object()[*key];
    } else {
      at = &at->as_array()[index_step(step)->as_unsigned()];
    }
  }
  *at = replacement;
  return root;
}

}  // namespace quorlin::legacy_transformations
