/*
 * Assembles the one JSON answer shape that the coverage actions return. The two fixed answers,
 * full and unresolved, both go through blocker_result, so the four members are set in a single
 * place. The schema at the end pairs the opaque operation classes with their JSON names.
 */
#include "coverage/blocker_result.h"

#include <string>
#include <utility>

#include "error/error.h"

namespace quorlin::coverage {

// The parts come in by value and are moved into the result, so a caller that moves its node in
// avoids a deep copy.
json::Value blocker_result(json::Array evidence, json::Value node, CoverageLevel level, json::Array open) {
  json::Object result;
  result.insert_or_assign(result_member::evidence, std::move(evidence));
  result.insert_or_assign(result_member::semantic_object, std::move(node));
  result.insert_or_assign(result_member::status, serialize(level));
  result.insert_or_assign(result_member::unresolved, std::move(open));
  return result;
}

json::Value full(json::Value node, std::string_view source) {
  json::Array evidence;
  evidence.push_back(json::Object{{std::string(result_member::kind), kFormallyDerived},
                                  {std::string(result_member::source), source}});
  return blocker_result(std::move(evidence), std::move(node), CoverageLevel::FullReconstruction, {});
}

json::Value unresolved(std::string_view code, const std::vector<std::string_view>& missing) {
  json::Array facts;
  facts.reserve(missing.size());
  for (std::string_view fact : missing) facts.push_back(fact);
  json::Array open;
  open.push_back(json::Object{{std::string(result_member::code), code},
                              {std::string(result_member::missing), std::move(facts)}});
  // The node member is still set, to a default json::Value, so an unresolved answer carries the
  // same four members as a full one.
  return blocker_result({}, json::Value(), CoverageLevel::Unresolved, std::move(open));
}

}  // namespace quorlin::coverage

namespace quorlin::json {

EnumSchema<coverage::OpaqueKind> Codec<coverage::OpaqueKind>::describe() {
  using K = coverage::OpaqueKind;
  return {
      {K::ValueTransform, "VALUE_TRANSFORM"},
      {K::ShapeTransform, "SHAPE_TRANSFORM"},
      {K::Control, "CONTROL"},
      {K::Effect, "EFFECT"},
      {K::External, "EXTERNAL"},
  };
}

}  // namespace quorlin::json
