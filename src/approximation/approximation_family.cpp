/*
 * Answers a JSON request by its action: it either gives a library call a status from the mapping
 * sent along with it, or fetches one family's metadata out of the request. The entry point
 * compares the action and passes the whole request to one of two helpers. Both read nothing but
 * that request and keep no state, so calls do not depend on each other.
 */
#include "approximation/approximation_family.h"

#include <string>
#include <string_view>

#include "error/error.h"
#include "json/pointer.h"
#include "operation/kernel_operation.h"

namespace quorlin::approximation {

using operation::member_or;

namespace {

// Each prefix is joined directly to the text after it, so its closing punctuation, with or without
// a space, is part of the message.
constexpr std::string_view kUnsupportedAction = "UNSUPPORTED_APPROXIMATION_FAMILY_ACTION:";
constexpr std::string_view kFamilyNotFound = "APPROXIMATION_FAMILY_NOT_FOUND: ";

constexpr std::string_view kClassify = "CLASSIFY_LIBRARY_CALL";
constexpr std::string_view kMetadata = "METADATA";

constexpr std::string_view kFamilyIdPointer = "/rule/approximation_family_id";
constexpr std::string_view kFamiliesPointer = "/families/";

json::Value classify_library_call(const json::Value& request) {
  // Read before the mapping is looked at, because the answer echoes it even when there is no
  // mapping.
  json::Value qualified_callable(operation::string_member_or(request, "qualified_callable"));
  const json::Value* mapping = request.get("mapping");
  if (mapping == nullptr || mapping->is_null()) {
    return json::Object{{"qualified_callable", std::move(qualified_callable)},
                        {"status", "NO_APPROXIMATION_FAMILY_MAPPING"}};
  }

  // Held as copies, since the extrapolation case replaces both while the request stays unchanged.
  json::Value exact_semantic_operator = operation::member_or_null(*mapping, "exact_semantic_operator");
  json::Value family_ids = member_or(*mapping, "approximation_family_ids", json::Array{});
  // Stands for every operator other than "Interpolation"; "domain_status" is not consulted for
  // those.
  std::string_view status = "EXACT_DISCRETE_SEMANTICS_RECORDED";
  if (exact_semantic_operator == json::Value("Interpolation")) {
    // A "domain_status" that is not a string counts as missing, so the domain stays unresolved and
    // the mapping's family ids are kept.
    const json::String* domain_status = operation::string_member(request, "domain_status");
    if (domain_status == nullptr) {
      status = "INTERPOLATION_DOMAIN_UNRESOLVED";
    } else if (*domain_status == "EXTRAPOLATION") {
      // Outside the sampled domain the call extrapolates: no interpolation
      // family's error bound applies.
      status = "EXTRAPOLATION_RECOGNIZED";
      exact_semantic_operator = "Extrapolation";
      family_ids = json::Array{};
    } else {
      status = "INTERPOLATION_RECOGNIZED";
    }
  }
  // The echoed members are moved in one by one: an initializer list would
  // copy them a second time.
  json::Object result{{"derivative_is_exact_semantics", false}, {"status", status}};
  result.insert_or_assign("approximation_family_ids", std::move(family_ids));
  result.insert_or_assign("exact_semantic_operator", std::move(exact_semantic_operator));
  result.insert_or_assign("provenance", member_or(*mapping, "provenance", json::Object{}));
  result.insert_or_assign("public_reference_semantics", member_or(*mapping, "public_reference_semantics", json::Object{}));
  result.insert_or_assign("qualified_callable", std::move(qualified_callable));
  return result;
}

json::Value family_metadata(const json::Value& request) {
  const json::Value* identifier = json::find_pointer(request, kFamilyIdPointer);
  // A missing identifier is answered with a null value, whereas an identifier that finds nothing
  // below is an error.
  if (identifier == nullptr || !identifier->is_string()) return json::Object{{"value", nullptr}};
  const std::string& family_id = identifier->as_string();
  const json::Value* metadata = json::find_pointer(request, std::string(kFamiliesPointer) + family_id);
  if (metadata == nullptr) throw QuorlinError::invalid_semantic_document(std::string(kFamilyNotFound) + family_id);
  json::Object result;
  result.insert_or_assign("value", *metadata);
  return result;
}

}  // namespace

json::Value approximation_family_operation(const json::Value& request) {
  const json::String* action = operation::string_member(request, "action");
  if (action && *action == kClassify) return classify_library_call(request);
  if (action && *action == kMetadata) return family_metadata(request);
  // refuse throws, which is why no return follows.
  operation::refuse(kUnsupportedAction, operation::string_member_or(request, "action"));
}

}  // namespace quorlin::approximation
