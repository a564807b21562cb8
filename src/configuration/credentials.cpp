#include "configuration/credentials.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "operation/kernel_operation.h"
#include "text/case_mapping.h"

namespace quorlin::configuration {

namespace {

bool is_lower_or_digit(char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); }
bool is_upper(char c) { return c >= 'A' && c <= 'Z'; }
bool is_word_character(char c) { return is_lower_or_digit(c) || is_upper(c); }

// The words of the name, in ASCII lower case.
std::vector<std::string> words_of(std::string_view name) {
  std::vector<std::string> words;
  std::string word;
  char previous = '\0';
  for (char c : name) {
    if (!is_word_character(c)) {
      if (!word.empty()) words.push_back(std::move(word));
      word.clear();
    } else {
      if (is_upper(c) && is_lower_or_digit(previous) && !word.empty()) {
        words.push_back(std::move(word));
        word.clear();
      }
      word.push_back(text::ascii_lowercase(c));
    }
    previous = c;
  }
  if (!word.empty()) words.push_back(std::move(word));
  return words;
}

// `word` without one trailing "s", so plurals read as their singular.
std::string_view singular(std::string_view word) {
  return word.ends_with('s') ? word.substr(0, word.size() - 1) : word;
}

template <std::size_t N>
bool is_one_of(std::string_view word, const std::string_view (&list)[N]) {
  return std::find(std::begin(list), std::end(list), word) != std::end(list);
}

constexpr std::string_view kSecretEndings[] = {"password", "passwd",     "passphrase", "pwd",           "secret",
                                               "token",    "credential", "apikey",     "authorization", "jwt"};
constexpr std::string_view kTokenCounts[] = {"max", "min", "num", "n", "number", "count", "total", "limit"};
constexpr std::string_view kKeyQualifiers[] = {"api",    "private",    "access", "secret",  "signing",
                                               "master", "encryption", "client", "session", "auth"};
constexpr std::string_view kConnectionWords[] = {"url", "uri"};
constexpr std::string_view kDatabaseWords[] = {"database", "db",    "sql",     "postgres", "postgresql",
                                               "pg",       "mysql", "mariadb", "mssql",    "mongo",
                                               "mongodb",  "redis", "sqlalchemy"};

}  // namespace

bool looks_like_credential(std::string_view name) {
  const std::vector<std::string> words = words_of(name);
  if (words.empty()) return false;
  const std::string_view last = words.back();
  const std::string_view before = words.size() >= 2 ? std::string_view(words[words.size() - 2]) : "";
  for (std::string_view ending : kSecretEndings) {
    if (last.ends_with(ending)) return true;
  }
  // Plurals. "tokens" alone, or counted ("max_tokens"), is as often a
  // count or the words of a text as a list of secrets, so only a qualified
  // plural ("auth_tokens") counts.
  const std::string_view one = singular(last);
  if (one.size() < last.size()) {
    for (std::string_view ending : kSecretEndings) {
      if (!one.ends_with(ending)) continue;
      if (ending != "token") return true;
      return words.size() >= 2 && std::none_of(words.begin(), words.end() - 1, [](const std::string& word) {
               return is_one_of(word, kTokenCounts);
             });
    }
  }
  if (one == "key") return is_one_of(before, kKeyQualifiers);
  if (one == "dsn") return true;
  return is_one_of(one, kConnectionWords) && is_one_of(before, kDatabaseWords);
}

bool is_sensitive(const json::Value& record) {
  if (const json::Value* mark = record.get("sensitive")) {
    if (!mark->is_null() && !(mark->is_bool() && !mark->as_bool())) return true;
  }
  const json::String* name = operation::string_member(record, "name");
  return name != nullptr && looks_like_credential(*name);
}

// Recursion is bounded by the depth policy of json::kMaxDepth levels.
bool holds_credential_members(const json::Value& value) {
  if (const json::Array* items = value.if_array()) {
    return std::any_of(items->begin(), items->end(),
                       [](const json::Value& item) { return holds_credential_members(item); });
  }
  const json::Object* object = value.if_object();
  if (object == nullptr) return false;
  for (const json::Member& member : *object) {
    if (member.value.is_null()) continue;
    if (looks_like_credential(member.key) || holds_credential_members(member.value)) return true;
  }
  return false;
}

// Recursion is bounded by the depth policy of json::kMaxDepth levels.
json::Value redact_credential_members(json::Value value) {
  if (json::Array* items = value.is_array() ? &value.as_array() : nullptr) {
    for (json::Value& item : *items) item = redact_credential_members(std::move(item));
  } else if (json::Object* object = value.if_object()) {
    for (json::Member& member : *object) {
      if (member.value.is_null()) continue;
      if (looks_like_credential(member.key)) {
        member.value = json::Value(kRedacted);
      } else {
        member.value = redact_credential_members(std::move(member.value));
      }
    }
  }
  return value;
}

std::string_view parameter_name(const json::Value& record) { return operation::string_member_or(record, "name"); }

SensitiveParameters::SensitiveParameters(const json::Array& records) {
  for (const json::Value& record : records) {
    bool sensitive = is_sensitive(record);
    if (const json::Array* steps = sensitive ? nullptr : operation::array_member(record, "steps")) {
      sensitive = std::any_of(steps->begin(), steps->end(), [](const json::Value& step) { return is_sensitive(step); });
    }
    if (sensitive) names_.insert(parameter_name(record));
  }
}

}  // namespace quorlin::configuration
