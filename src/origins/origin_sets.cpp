/*
 * Answers one set request: the operation name picks a branch, the request's lists become sets, and
 * the resulting set is turned into JSON. The constructor fills origins_ and texts_ together and
 * keep extends both together, so one index names an origin and its text. Intersection relies on
 * this to compare origins without writing their texts again.
 */
#include "origins/origin_sets.h"

#include <functional>
#include <set>
#include <utility>

#include "operation/kernel_operation.h"
#include "origins/identifiers.h"

namespace quorlin::origins {

namespace {

constexpr std::string_view kUnion = "UNION";
constexpr std::string_view kIntersection = "INTERSECTION";
constexpr std::string_view kProjection = "PROJECTION";
constexpr std::string_view kComplete = "COMPLETE";
constexpr std::string_view kUnresolved = "UNRESOLVED";

// The elements of the request's array member, or none.
json::Array elements(const json::Value& request, std::string_view name) {
  const json::Array* items = operation::array_member(request, name);
  return items ? *items : json::Array{};
}

}  // namespace

OriginSet::OriginSet(json::Array origins) { origins_ = unique_values(std::move(origins), texts_); }

// Copies rather than moves, because the source set stays usable. Requires an index below the size
// of origins_; appending to only one of the two lists would pair later origins with the wrong
// texts.
void OriginSet::keep(std::size_t index, OriginSet& into) const {
  into.origins_.push_back(origins_[index]);
  into.texts_.push_back(texts_[index]);
}

OriginSet OriginSet::intersection(const OriginSet& other) const {
  // The views point into the texts of `other`, which outlives this call. Left [a, b, c] with right
  // [c, a] gives [a, c].
  const std::set<std::string_view, std::less<>> present(other.texts_.begin(), other.texts_.end());
  OriginSet common;
  for (std::size_t i = 0; i < origins_.size(); ++i) {
    if (present.contains(texts_[i])) keep(i, common);
  }
  return common;
}

OriginSet OriginSet::project_file(std::string_view path) const {
  OriginSet projected;
  for (std::size_t i = 0; i < origins_.size(); ++i) {
    const json::String* file = operation::string_member(origins_[i], "file");
    if (file != nullptr && *file == path) keep(i, projected);
  }
  return projected;
}

json::Value OriginSet::to_json() && {
  json::Object result;
  // Read before the origins are moved out, since a moved-from array no longer tells whether the
  // set had any.
  const bool complete = !origins_.empty();
  result.insert_or_assign("origins", std::move(origins_));
  result.insert_or_assign("status", complete ? kComplete : kUnresolved);
  return result;
}

json::Value origin_set_operation(const json::Value& request) {
  const std::string_view name = operation::string_member_or(request, "set_operation", kUnion);
  if (name == kUnion) {
    // The union is the set of left's origins followed by right's.
    json::Array origins = elements(request, "left");
    json::Array right = elements(request, "right");
    origins.reserve(origins.size() + right.size());
    for (json::Value& origin : right) origins.push_back(std::move(origin));
    // Duplicates across the two lists fall away here: [a, b] with [b, c] gives [a, b, c].
    return OriginSet(std::move(origins)).to_json();
  }
  if (name == kIntersection) {
    return OriginSet(elements(request, "left")).intersection(OriginSet(elements(request, "right"))).to_json();
  }
  if (name == kProjection) {
    return OriginSet(elements(request, "left")).project_file(operation::string_member_or(request, "path")).to_json();
  }
  return OriginSet(json::Array{}).to_json();
}

}  // namespace quorlin::origins
