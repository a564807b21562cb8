#include "configuration/secret_redaction.h"

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "configuration/credentials.h"
#include "text/case_mapping.h"

namespace quorlin::configuration {

namespace {

// Members of a sensitive record whose plain values stay shown: where a value
// came from and the mark itself.
constexpr std::string_view kShownMembers[] = {"source", kSensitiveMark};
// Members, in ASCII lower case, that hold a sensitive record's value, hidden
// whole rather than leaf by leaf so that not even its shape shows.
constexpr std::string_view kValueMembers[] = {"value", "resolved_value"};
constexpr std::string_view kUrlSchemeEnd = "://";
constexpr std::string_view kWhitespace = " \t\n\r\f\v";

bool is_shown_member(std::string_view key) { return std::ranges::find(kShownMembers, key) != std::end(kShownMembers); }

bool is_value_member(std::string_view key) {
  return std::ranges::find(kValueMembers, text::ascii_lowercase(key)) != std::end(kValueMembers);
}

// `text` with the password of every URL's user information hidden, or
// nothing when it holds none. The user information runs from the URL's "://"
// to the last "@" before the next space or the next "://", so that a
// password holding "@" or "/" is hidden whole; its user runs to the first
// ":" and holds no "/", "?" or "#", since a ":" past the start of a path
// begins no password. A port followed by a path that holds an "@" is hidden
// with it, as it could be a password holding "/".
std::optional<std::string> hide_url_passwords(std::string_view text) {
  std::string shown;
  std::size_t copied = 0;
  for (std::size_t scheme = text.find(kUrlSchemeEnd); scheme != std::string_view::npos;) {
    const std::size_t start = scheme + kUrlSchemeEnd.size();
    scheme = text.find(kUrlSchemeEnd, start);
    const std::string_view rest = text.substr(start, scheme == std::string_view::npos ? scheme : scheme - start);
    const std::string_view stretch = rest.substr(0, rest.find_first_of(kWhitespace));
    const std::size_t host = stretch.rfind('@');
    if (host == std::string_view::npos) continue;
    const std::size_t colon = stretch.find(':');
    if (colon >= host || colon + 1 == host || stretch.substr(0, colon).find_first_of("/?#") != std::string_view::npos) {
      continue;
    }
    shown.append(text.substr(copied, start + colon + 1 - copied));
    shown.append(kRedacted);
    copied = start + host;
  }
  if (shown.empty()) return std::nullopt;
  shown.append(text.substr(copied));
  return shown;
}

// The name of a NAME=VALUE string, or nothing when it has no "=".
std::optional<std::string_view> assigned_name(std::string_view text) {
  const std::size_t equals = text.find('=');
  if (equals == std::string_view::npos) return std::nullopt;
  return text.substr(0, equals);
}

// Whether `items` is a [name, value] pair whose name looks like a credential.
bool is_credential_pair(const json::Array& items) {
  if (items.size() != 2) return false;
  const json::String* name = items[0].if_string();
  return name != nullptr && !assigned_name(*name) && looks_like_credential(*name);
}

void hide_unless_null(json::Value& value) {
  if (!value.is_null()) value = json::Value(kRedacted);
}

// Where a value stands: under a sensitive record (every string and number
// hidden), as an element of an array (a NAME=VALUE string is read), as a
// configuration element whose parameter is sensitive.
struct Place {
  bool hidden = false;
  bool array_element = false;
  bool sensitive_parameter = false;
};

json::Value redact(json::Value value, Place place);

// The string as shown, or nothing when it is shown as it stands.
std::optional<std::string> redacted_string(std::string_view text, Place place) {
  if (place.hidden) return std::string(kRedacted);
  if (place.array_element) {
    if (const std::optional<std::string_view> name = assigned_name(text); name && looks_like_credential(*name)) {
      return std::string(*name) + "=" + std::string(kRedacted);
    }
  }
  return hide_url_passwords(text);
}

// An array's elements; `sensitive_parameters` tells, by index, which are the
// records of a sensitive configuration parameter.
void redact_array(json::Array& items, bool hidden, const std::vector<bool>& sensitive_parameters = {}) {
  if (!hidden && is_credential_pair(items)) hide_unless_null(items[1]);
  for (std::size_t index = 0; index < items.size(); ++index) {
    const bool sensitive_parameter = index < sensitive_parameters.size() && sensitive_parameters[index];
    items[index] = redact(std::move(items[index]),
                          {.hidden = hidden, .array_element = true, .sensitive_parameter = sensitive_parameter});
  }
}

// An object's members. A sensitive record hides everything under it but its
// own name and the plain values of the members that say where it came from
// and that it is sensitive; a value member it hides whole.
void redact_object(json::Object& members, bool sensitive_record, bool hidden) {
  hidden = hidden || sensitive_record;
  for (json::Member& member : members) {
    const bool plain = !member.value.is_array() && !member.value.is_object();
    if (plain && (is_shown_member(member.key) || (sensitive_record && is_name_member(member.key)))) {
      member.value = redact(std::move(member.value), {});
    } else if (member.value.is_null()) {
      continue;
    } else if (looks_like_credential(member.key) || (hidden && is_value_member(member.key))) {
      member.value = json::Value(kRedacted);
    } else {
      member.value = redact(std::move(member.value), {.hidden = hidden});
    }
  }
}

// Recursion is bounded by the depth policy of json::kMaxDepth levels.
json::Value redact(json::Value value, Place place) {
  switch (value.kind()) {
    case json::Kind::Number:
      return place.hidden ? json::Value(kRedacted) : std::move(value);
    case json::Kind::String:
      if (std::optional<std::string> shown = redacted_string(value.as_string(), place)) {
        return json::Value(std::move(*shown));
      }
      return value;
    case json::Kind::Array:
      redact_array(value.as_array(), place.hidden);
      return value;
    case json::Kind::Object: {
      const bool sensitive_record = place.sensitive_parameter || is_sensitive(value);
      redact_object(value.as_object(), sensitive_record, place.hidden);
      return value;
    }
    case json::Kind::Null:
    case json::Kind::Boolean:
      break;
  }
  return value;
}

}  // namespace

json::Value redact_secrets(json::Value value) { return redact(std::move(value), {}); }

bool holds_secrets(const json::Value& value) { return redact_secrets(value) != value; }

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
  redact_array(parameters, false, sensitive_elements);
  return elements;
}

}  // namespace quorlin::configuration
