#include "configuration/secret_redaction.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "configuration/credentials.h"
#include "configuration/secret_references.h"
#include "configuration/secret_text.h"
#include "error/error.h"
#include "json/layout_value.h"
#include "json/text.h"
#include "text/case_mapping.h"

namespace quorlin::configuration {

namespace {

// Members of a sensitive record whose plain values stay shown, besides the
// mark itself in any letter case: where a value came from and the words
// RESOLVE_CONFIGURATION writes about a value rather than the value.
constexpr std::string_view kShownMembers[] = {"source", "status", "resolved_source", "selected", "reason",
                                              "source_location"};
// Of those, the one shown whatever its kind: a location may be a record.
constexpr std::string_view kSourceLocation = "source_location";
// A docker config.json lists its registries under "auths", each with its
// credentials, base64 "user:password", under "auth".
constexpr std::string_view kRegistryLogins = "auths";
constexpr std::string_view kRegistryLogin = "auth";
constexpr std::string_view kBlank = " \t\n\r";
// Objects whose members name packages and give their versions or sources
// (package.json), in ASCII lower case: a package named like a credential
// (jsonwebtoken, passport-http-bearer) is none when what it is given reads
// as a version range (`is_version_range`) or a package's source (a URL, or
// a path or a registry alias after its protocol).
constexpr std::string_view kDependencyMaps[] = {"dependencies", "devdependencies", "peerdependencies",
                                                "optionaldependencies"};
constexpr std::string_view kPackageSources[] = {"file:", "link:", "npm:", "github:", "git+", "git:", "workspace:",
                                                "http:", "https:"};
// An OpenAPI or Swagger security scheme declares how a credential is sent
// ({"type": "apiKey", "in": "header", "name": "X-API-Key"}) and holds none:
// its "type" is one of these, and its members are the fields the
// specifications give a scheme, each a text but "flows" (OAuth flows by
// their names, each of a flow's fields) and "scopes" (scope names and their
// descriptions).
constexpr std::string_view kSecuritySchemeTypes[] = {"apiKey", "http", "oauth2", "openIdConnect", "mutualTLS", "basic"};
constexpr std::string_view kSecuritySchemeFields[] = {"type", "description", "name", "in", "scheme", "bearerFormat",
                                                      "openIdConnectUrl", "flow", "authorizationUrl", "tokenUrl",
                                                      "refreshUrl"};
constexpr std::string_view kSecuritySchemeType = "type";
constexpr std::string_view kOAuthFlowsField = "flows";
constexpr std::string_view kOAuthFlows[] = {"implicit", "password", "clientCredentials", "authorizationCode"};
constexpr std::string_view kOAuthFlowFields[] = {"authorizationUrl", "tokenUrl", "refreshUrl"};
constexpr std::string_view kOAuthScopesField = "scopes";
// Where Kubernetes and ECS say an environment variable's value comes from,
// in ASCII lower case: Kubernetes as an object of references
// ({"secretKeyRef": {"name": "db", "key": "password"}}), ECS as the ARN of
// a secret or a parameter.
constexpr std::string_view kValueSource = "valuefrom";
constexpr std::string_view kArnPrefix = "arn:";

bool is_shown_member(std::string_view key) {
  return std::ranges::find(kShownMembers, key) != std::end(kShownMembers) || is_sensitive_mark(key);
}
bool is_named(std::string_view key, std::string_view name) {
  return key.size() == name.size() && text::ascii_lowercase(key) == name;
}

template <std::size_t N>
bool is_one_of(std::string_view key, const std::string_view (&names)[N]) {
  return std::ranges::find(names, key) != std::end(names);
}

bool is_dependency_map(std::string_view key) {
  return std::ranges::any_of(kDependencyMaps, [&](std::string_view name) { return is_named(key, name); });
}

// Whether `value` is what a package manifest gives a package: a version
// range or a package's source.
bool is_package_specifier(const json::Value& value) {
  const json::String* text = value.if_string();
  if (text == nullptr || text->empty()) return false;
  const std::string_view specifier = *text;
  if (std::ranges::any_of(kPackageSources, [&](std::string_view source) { return specifier.starts_with(source); })) {
    return true;
  }
  return is_version_range(specifier);
}

// Whether every member of `value`, an object, is named in `names` and holds
// a text.
template <std::size_t N>
bool is_text_fields(const json::Value& value, const std::string_view (&names)[N]) {
  const json::Object* members = value.if_object();
  return members != nullptr && std::ranges::all_of(*members, [&](const json::Member& member) {
           return is_one_of(member.key, names) && member.value.is_string();
         });
}

// Whether `value` maps names to texts (OAuth scopes and their descriptions).
bool is_text_map(const json::Value& value) {
  const json::Object* members = value.if_object();
  return members != nullptr &&
         std::ranges::all_of(*members, [](const json::Member& member) { return member.value.is_string(); });
}

// Whether `value` is one OAuth flow of a security scheme: its URLs and scopes.
bool is_oauth_flow(const json::Value& value) {
  const json::Object* members = value.if_object();
  return members != nullptr && std::ranges::all_of(*members, [](const json::Member& member) {
           return member.key == kOAuthScopesField ? is_text_map(member.value)
                                                  : is_one_of(member.key, kOAuthFlowFields) && member.value.is_string();
         });
}

// Whether `value` is an OpenAPI or Swagger security scheme.
bool is_security_scheme(const json::Value& value) {
  const json::Object* members = value.if_object();
  if (members == nullptr) return false;
  const json::String* type = nullptr;
  for (const json::Member& member : *members) {
    const std::string_view key = member.key;
    if (key == kSecuritySchemeType) type = member.value.if_string();
    bool field = is_one_of(key, kSecuritySchemeFields) && member.value.is_string();
    if (key == kOAuthScopesField) field = is_text_map(member.value);
    if (key == kOAuthFlowsField) {
      const json::Object* flows = member.value.if_object();
      field = flows != nullptr && std::ranges::all_of(*flows, [](const json::Member& flow) {
                return is_one_of(flow.key, kOAuthFlows) && is_oauth_flow(flow.value);
              });
    }
    if (!field) return false;
  }
  return type != nullptr && is_one_of(std::string_view(*type), kSecuritySchemeTypes);
}

// Whether `value` is a secret's definition that says where it is kept, as a
// compose file's top-level "secrets" gives one ({"file": "./secrets/db.txt"},
// {"external": true}): a non-empty object of such members alone.
bool is_secret_definition(const json::Value& value) {
  const json::Object* members = value.if_object();
  return members != nullptr && !members->empty() && std::ranges::all_of(*members, [](const json::Member& member) {
           return (names_secret_source(member.key) && member.value.is_string()) ||
                  (marks_external_secret(member.key) && member.value.is_bool());
         });
}

// Whether `value` defines secrets: a secret's definition, or a non-empty map
// of definitions by the secrets' names ({"db_password": {"file": ...}}).
bool defines_secrets(const json::Value& value) {
  if (is_secret_definition(value)) return true;
  const json::Object* members = value.if_object();
  return members != nullptr && !members->empty() &&
         std::ranges::all_of(*members, [](const json::Member& member) { return is_secret_definition(member.value); });
}

// Whether `value` says where a secret is found, by names and keys, and
// holds no value of it: an object without a value member.
bool points_to_secret(const json::Value& value) {
  const json::Object* members = value.if_object();
  return members != nullptr && std::ranges::none_of(*members, [](const json::Member& member) {
           return is_value_member(member.key);
         });
}

// Whether a member points to where a secret lives rather than holding it: a
// name that ends in a reference word whose value points to the secret
// (secretKeyRef, secretRef), or "valueFrom" whose value is an object of
// such references or an ARN.
bool is_reference_member(const json::Member& member) {
  if (!is_named(member.key, kValueSource)) return points_to_secret(member.value) && names_reference(member.key);
  if (const json::String* arn = member.value.if_string()) return std::string_view(*arn).starts_with(kArnPrefix);
  const json::Object* references = member.value.if_object();
  return references != nullptr && !references->empty() &&
         std::ranges::all_of(*references, [](const json::Member& reference) {
           return points_to_secret(reference.value) && names_reference(reference.key);
         });
}

// Whether a credential's member holds no secret: a string that is a
// reference to where it lives, a word that says whether one is asked for or
// an access level a permission scope is granted ({"POSTGRES_PASSWORD":
// "${POSTGRES_PASSWORD}"}, {"Authorization": "required"}, {"id-token":
// "write"}), or an empty list ({"API_KEYS": []}).
bool holds_no_secret(const json::Member& member) {
  if (const json::Array* items = member.value.if_array()) return items->empty();
  const json::String* text = member.value.if_string();
  return text != nullptr &&
         (is_reference(*text) || is_requirement_word(*text) || grants_permission(member.key, *text));
}

// Whether `items` is a [name, value] pair whose name looks like a credential:
// the first element a name or a flag (no whitespace, "=", "/" or ":"), so
// that two paths or two header lines are no pair, and no switch
// (["--password-stdin", "ghcr.io"]).
bool is_credential_pair(const json::Array& items) {
  if (items.size() != 2) return false;
  const json::String* name = items[0].if_string();
  if (name == nullptr) return false;
  const std::string_view text = *name;
  return text.find_first_of(" \t\n\r\f\v=/:") == std::string_view::npos && looks_like_credential(text) &&
         !(text.starts_with('-') && names_credential_switch(text));
}


// Where a value stands: under a sensitive record (every string and number
// hidden), as an element of an array (a NAME=VALUE string is read whole), as
// a configuration element whose parameter is sensitive, under a docker
// config's "auths"; within a declaration of how a credential is sent (a
// security scheme), where names are no credentials and records no
// sensitive ones; as a map of packages, where a package given a version or
// a source is no credential whatever its name; as what a reference points
// to, whose name members name no secret, and as the members of a reference
// named like a credential (`guarded_reference`), where only those that say
// where the secret is kept are shown; as the members of an object named for
// an encryption, whose primary key and salt are secrets; and how many levels of arrays and objects stand above it,
// counting those of JSON texts held in strings above it.
// A value read from a JSON text that repeats a member also carries where it
// stood in that text (`layout` and its `entry`), so that the members the
// reading dropped are found and judged too.
struct Place {
  bool hidden = false;
  bool array_element = false;
  bool sensitive_parameter = false;
  bool registry_logins = false;
  bool declaration = false;
  bool package_names = false;
  bool reference = false;
  bool guarded_reference = false;
  bool encryption_members = false;
  std::size_t depth = 0;
  const json::TextLayout* layout = nullptr;
  std::size_t entry = 0;

  // The place of the child whose layout entry is the `index`th of this one's.
  Place child(Place of, std::size_t index) const {
    of.depth = depth + 1;
    if (layout != nullptr) {
      of.layout = layout;
      of.entry = layout->children[layout->entries[entry].first_child + index];
    }
    return of;
  }
};

// What one walk has done: how many values it hid, which tells whether a JSON
// text held in a string changed without comparing it; and how many texts
// looked like JSON and did not read as it. Each of those costs a failed
// reading; past kMostFailedReadings such texts are hidden whole rather than
// read, so that a value of many near-JSON strings costs no more than one of
// plain strings.
struct Walk {
  std::size_t hidden = 0;
  std::size_t failed_readings = 0;

  json::Value hide() {
    ++hidden;
    return json::Value(kRedacted);
  }
  void hide_unless_null(json::Value& value) {
    if (!value.is_null()) value = hide();
  }
};
constexpr std::size_t kMostFailedReadings = 256;

json::Value redact(Walk& walk, json::Value value, Place place);

// What a string's text is to the JSON reader, read in one pass so that the
// many strings that are no JSON cost no failed reading each: no JSON object
// or array; one that may be (its brackets pair, its quotes close, and outside
// strings it holds only what JSON writes there); or one that opens as JSON
// and nests past the depth policy before anything else fails.
enum class JsonShape { None, Possible, TooDeep };

JsonShape json_shape(std::string_view text) {
  constexpr std::string_view kOutsideStrings = " \t\n\r,:-+.0123456789eEtrufalsn";
  const std::size_t first = text.find_first_not_of(kBlank);
  if (first == std::string_view::npos || (text[first] != '{' && text[first] != '[')) return JsonShape::None;
  std::vector<char> open;
  bool in_string = false;
  for (std::size_t at = first; at < text.size(); ++at) {
    const char c = text[at];
    if (in_string) {
      if (c == '\\') {
        ++at;
      } else if (c == '"') {
        in_string = false;
      }
    } else if (c == '"') {
      in_string = true;
    } else if (c == '{' || c == '[') {
      if (open.size() == json::kMaxDepth) return JsonShape::TooDeep;
      open.push_back(c == '{' ? '}' : ']');
    } else if (c == '}' || c == ']') {
      if (open.empty() || open.back() != c) return JsonShape::None;
      open.pop_back();
      if (open.empty() && text.find_first_not_of(kBlank, at + 1) != std::string_view::npos) return JsonShape::None;
    } else if (kOutsideStrings.find(c) == std::string_view::npos ||
               (open.empty() && kBlank.find(c) == std::string_view::npos)) {
      return JsonShape::None;
    }
  }
  return !in_string && open.empty() ? JsonShape::Possible : JsonShape::None;
}

// A JSON text read as its value, with where each value stood when the text
// repeats a member (else no layout).
struct HeldJson {
  json::Value value;
  std::unique_ptr<json::TextLayout> layout;
};

bool repeats_members(const json::TextLayout& layout) {
  return std::ranges::any_of(layout.entries, [](const json::TextLayout::Entry& entry) {
    return entry.key_count > entry.child_count;
  });
}

// A text that looks like JSON read as its value, or nothing when it does not
// read.
std::optional<HeldJson> held_json(Walk& walk, std::string_view text) {
  try {
    auto layout = std::make_unique<json::TextLayout>();
    HeldJson held{json::parse_with_layout(text, *layout), nullptr};
    if (repeats_members(*layout)) held.layout = std::move(layout);
    return held;
  } catch (const QuorlinError&) {
    ++walk.failed_readings;
    return std::nullopt;
  }
}

// The string as shown, or nothing when it is shown as it stands. A JSON text
// is redacted as the value it holds, every member it repeats judged too, and
// written back compact only when something in it was hidden; one nested past
// the depth policy, counted from the root of the outermost value, is hidden
// whole, as it cannot be read, and so is one that opens as JSON and fails for
// depth.
std::optional<std::string> redacted_string(Walk& walk, std::string_view text, Place place) {
  if (place.hidden) return std::string(kRedacted);
  const JsonShape shape = json_shape(text);
  if (shape == JsonShape::TooDeep) return std::string(kRedacted);
  if (shape == JsonShape::None) return hide_secrets_in_text(text, place.array_element);
  if (walk.failed_readings >= kMostFailedReadings) return std::string(kRedacted);
  if (std::optional<HeldJson> held = held_json(walk, text)) {
    if (place.depth + json::nesting_depth(held->value) > json::kMaxDepth) return std::string(kRedacted);
    const std::size_t hidden_before = walk.hidden;
    json::Value redacted = redact(walk, std::move(held->value),
                                  {.registry_logins = place.registry_logins,
                                   .declaration = place.declaration,
                                   .depth = place.depth,
                                   .layout = held->layout.get()});
    if (walk.hidden == hidden_before) return std::nullopt;
    return json::to_compact(redacted);
  }
  return hide_secrets_in_text(text, place.array_element);
}

// An array's elements; `sensitive_parameters` tells, by index, which are the
// records of a sensitive configuration parameter. A credential pair's value,
// and the argument after a credential flag, are hidden.
void redact_array(Walk& walk, json::Array& items, Place place, const std::vector<bool>& sensitive_parameters = {}) {
  if (!place.hidden) {
    if (is_credential_pair(items)) walk.hide_unless_null(items[1]);
    for (std::size_t index = 0; index + 1 < items.size(); ++index) {
      const json::String* flag = items[index].if_string();
      if (flag != nullptr && is_credential_flag(*flag)) walk.hide_unless_null(items[++index]);
    }
  }
  for (std::size_t index = 0; index < items.size(); ++index) {
    Place element = place;
    element.array_element = true;
    element.sensitive_parameter = index < sensitive_parameters.size() && sensitive_parameters[index];
    items[index] = redact(walk, std::move(items[index]), place.child(element, index));
  }
}

// A member of an object, `sensitive_record` telling whether the object is a
// sensitive record, `names_judged` whether its member names may name
// credentials, `inside` and `shown` the places of a member under it and of
// one shown as it stands. A reference is shown as walked even in a
// sensitive record: like "source", it says where the value comes from.
void redact_member(Walk& walk, const json::Object& members, json::Member& member, bool sensitive_record,
                   bool names_judged, const Place& inside, const Place& shown) {
  const bool plain = !member.value.is_array() && !member.value.is_object();
  const bool shown_member = is_shown_member(member.key) && (plain || member.key == kSourceLocation);
  // A reference named like a credential shows where its secret is kept
  // (`names_secret_location`); anything else it holds is a value, hidden as
  // under the credential's name ({"passwordRef": {"current": S}}).
  if (inside.guarded_reference && !names_secret_location(member.key)) {
    if (!member.value.is_null() && !member.value.is_bool()) member.value = walk.hide();
  } else if (shown_member || (plain && sensitive_record && names_record(members, member.key))) {
    member.value = redact(walk, std::move(member.value), shown);
  } else if (member.value.is_null()) {
    return;
  } else if (is_reference_member(member)) {
    Place reference = shown;
    reference.declaration = inside.declaration;
    reference.reference = true;
    reference.guarded_reference = member.value.is_object() && !is_named(member.key, kValueSource) &&
                                  names_judged && looks_like_credential(member.key);
    member.value = redact(walk, std::move(member.value), reference);
  } else if ((names_judged &&
              (looks_like_credential(member.key) || (inside.encryption_members && names_key_material(member.key))) &&
              !is_security_scheme(member.value) && !defines_secrets(member.value) && !holds_no_secret(member) &&
              !(inside.package_names && is_package_specifier(member.value))) ||
             (inside.hidden && is_value_member(member.key)) ||
             (inside.registry_logins && is_named(member.key, kRegistryLogin))) {
    member.value = walk.hide();
  } else {
    Place member_place = inside;
    member_place.registry_logins = inside.registry_logins || is_named(member.key, kRegistryLogins);
    member_place.package_names = member.value.is_object() && is_dependency_map(member.key);
    member_place.encryption_members = member.value.is_object() && names_encryption(member.key);
    member.value = redact(walk, std::move(member.value), member_place);
  }
}

// Whether `member` of `record`, standing at `place`, makes the record
// sensitive (`marks_sensitive`): within a declaration or where a reference
// points, a name member names where a credential lives or how it is sent,
// and only the "sensitive" mark counts.
bool makes_sensitive(const json::Object& record, const json::Member& member, const Place& place) {
  return (!(place.declaration || place.reference) || is_sensitive_mark(member.key)) && marks_sensitive(record, member);
}

// The members of a JSON text's object that its reading dropped, a repeated
// key's earlier values, built from the text's layout: each value the text
// holds is built once, however deep the repeats nest. Each keeps its entry,
// so that the members its own value repeats are found in turn.
struct DroppedMember {
  json::Member member;
  std::size_t entry;
};

std::vector<DroppedMember> dropped_members(const json::Object& members, const Place& place) {
  std::vector<DroppedMember> dropped;
  if (place.layout == nullptr) return dropped;
  const json::TextLayout& layout = *place.layout;
  const json::TextLayout::Entry& object = layout.entries[place.entry];
  if (object.key_count <= object.child_count) return dropped;
  for (std::size_t index = object.first_key; index < object.first_key + object.key_count; ++index) {
    const json::TextLayout::Key& key = layout.keys[index];
    const std::size_t value = json::value_entry_of(layout, key);
    if (value == layout.children[object.first_child + key.member]) continue;
    const json::String& key_text = (members.begin() + static_cast<std::ptrdiff_t>(key.member))->key;
    dropped.push_back({json::Member{key_text, json::kept_value(layout, value)}, value});
  }
  return dropped;
}

// An object's members. A sensitive record hides everything under it but its
// own name and the plain values of the members that say where it came from,
// that it is sensitive and how it was resolved; a value member it hides
// whole. Of a JSON text that repeats a member, every value of the member is
// judged, and makes the record sensitive, as the one kept does; the dropped
// ones are not written back.
void redact_object(Walk& walk, json::Object& members, bool sensitive_record, Place place) {
  std::vector<DroppedMember> dropped = dropped_members(members, place);
  sensitive_record = sensitive_record || std::ranges::any_of(dropped, [&](const DroppedMember& repeat) {
                       return makes_sensitive(members, repeat.member, place);
                     });
  const bool names_judged = !place.declaration;
  const Place inside{.hidden = place.hidden || sensitive_record,
                     .registry_logins = place.registry_logins,
                     .declaration = place.declaration,
                     .package_names = place.package_names,
                     .guarded_reference = place.guarded_reference,
                     .encryption_members = place.encryption_members};
  const Place shown{.registry_logins = place.registry_logins, .declaration = place.declaration};
  std::size_t index = 0;
  for (json::Member& member : members) {
    redact_member(walk, members, member, sensitive_record, names_judged, place.child(inside, index),
                  place.child(shown, index));
    ++index;
  }
  for (DroppedMember& repeat : dropped) {
    Place repeat_inside = inside;
    Place repeat_shown = shown;
    repeat_inside.depth = repeat_shown.depth = place.depth + 1;
    repeat_inside.layout = repeat_shown.layout = place.layout;
    repeat_inside.entry = repeat_shown.entry = repeat.entry;
    redact_member(walk, members, repeat.member, sensitive_record, names_judged, repeat_inside, repeat_shown);
  }
}

// Recursion is bounded by the depth policy: `place.depth` counts the levels
// above, those of JSON texts held in strings included.
json::Value redact(Walk& walk, json::Value value, Place place) {
  switch (value.kind()) {
    case json::Kind::Number:
      return place.hidden ? walk.hide() : std::move(value);
    case json::Kind::String:
      if (std::optional<std::string> shown = redacted_string(walk, value.as_string(), place)) {
        ++walk.hidden;
        return json::Value(std::move(*shown));
      }
      return value;
    case json::Kind::Array:
      redact_array(walk, value.as_array(), place);
      return value;
    case json::Kind::Object: {
      place.declaration = place.declaration || is_security_scheme(value);
      const json::Object& members = value.as_object();
      const bool sensitive_record =
          place.sensitive_parameter || std::ranges::any_of(members, [&](const json::Member& member) {
            return makes_sensitive(members, member, place);
          });
      redact_object(walk, value.as_object(), sensitive_record, place);
      return value;
    }
    case json::Kind::Null:
    case json::Kind::Boolean:
      break;
  }
  return value;
}

}  // namespace

json::Value redact_secrets(json::Value value) {
  Walk walk;
  return redact(walk, std::move(value), {});
}

bool holds_secrets(const json::Value& value) {
  Walk walk;
  redact(walk, value, {});
  return walk.hidden > 0;
}

json::Value redact_configuration_resolution(json::Value elements) {
  if (!elements.is_array()) return redact_secrets(std::move(elements));
  json::Array& parameters = elements.as_array();
  // The names the set holds point into the elements, so every element's
  // sensitivity is read before any element changes.
  std::vector<bool> sensitive_elements;
  sensitive_elements.reserve(parameters.size());
  {
    const SensitiveParameters sensitive(parameters);
    for (const json::Value& parameter : parameters) sensitive_elements.push_back(sensitive.of(parameter));
  }
  Walk walk;
  redact_array(walk, parameters, {}, sensitive_elements);
  return elements;
}

}  // namespace quorlin::configuration
