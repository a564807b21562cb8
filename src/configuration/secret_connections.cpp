// The readers of secrets in URLs and connection strings: a URL's password,
// a token written as its user, the secrets some sites keep in a URL's path
// or query, and Oracle's user/password@connect.
#include <algorithm>
#include <optional>
#include <vector>

#include "configuration/secret_formats.h"
#include "configuration/secret_reading.h"
#include "configuration/secret_references.h"
#include "text/case_mapping.h"

namespace quorlin::configuration::secret_reading {

namespace {

constexpr std::string_view kUrlSchemeEnd = "://";
constexpr std::string_view kUrlUserEnds = ":/?#";
constexpr std::string_view kUrlPathStarts = "/?#";
// What ends a segment of a URL's path besides "/", "?" and "#".
constexpr std::string_view kPathSegmentEnds = "/?#\"'<>()[]{},;`|";

}  // namespace

namespace {

// Whether `host` is `name` or a host under it.
bool is_host(std::string_view host, std::string_view name) {
  return name.empty() || host == name || (host.ends_with(name) && host[host.size() - name.size() - 1] == '.');
}

// Secrets in the path of the URL whose text after "://" is `stretch`, which
// starts at `start` of the text: as a row of kUrlPathSecrets reads it.
void add_url_path_spans(std::string_view stretch, std::size_t start, std::vector<Span>& spans) {
  const std::size_t authority_end = std::min(stretch.find_first_of(kPathSegmentEnds), stretch.size());
  const std::string_view authority = stretch.substr(0, authority_end);
  std::string_view host = authority.substr(authority.rfind('@') == std::string_view::npos ? 0 : authority.rfind('@') + 1);
  host = host.substr(0, host.find(':'));
  const std::string_view path = stretch.substr(authority_end);
  for (const UrlPathSecret& shape : kUrlPathSecrets) {
    if (!is_host(host, shape.host) || !path.starts_with(shape.path)) continue;
    std::size_t at = shape.path.size();
    for (std::size_t segment = 0; segment < shape.shown_segments && at < path.size(); ++segment) {
      at = std::min(path.find_first_of(kPathSegmentEnds, at), path.size());
      if (at < path.size() && path[at] == '/') ++at;
      else at = path.size();
    }
    std::size_t end = std::min(path.find_first_of(kPathSegmentEnds, at), path.size());
    if (shape.whole_rest) {
      while (end < path.size() && path[end] == '/') end = std::min(path.find_first_of(kPathSegmentEnds, end + 1), path.size());
    }
    if (end <= at || (shape.token_like && !looks_like_token_user(path.substr(at, end - at)))) continue;
    const std::size_t offset = start + authority_end;
    spans.push_back({offset + at, offset + end});
    return;
  }
}

// The URLs of kUrlPathSecrets rows with a host written without their scheme
// (hooks.slack.com/services/T.../B.../SECRET in a command line), read as
// with it: the host (or a host under it) right before a "/", from where host
// characters begin to whitespace. A URL whose secret was hidden is passed
// over, so each character is read a bounded number of times.
void add_schemeless_url_path_spans(std::string_view text, std::vector<Span>& spans) {
  const auto is_host_character = [](char c) { return is_alphanumeric(c) || c == '.' || c == '-'; };
  std::string_view previous_host;
  for (const UrlPathSecret& shape : kUrlPathSecrets) {
    if (shape.host.empty() || shape.host == previous_host) continue;
    previous_host = shape.host;
    std::size_t covered = 0;
    std::size_t whitespace = 0;  // the first whitespace at or after the last host read
    for (std::size_t found = text.find(shape.host); found != std::string_view::npos;
         found = text.find(shape.host, found + 1)) {
      const std::size_t host_end = found + shape.host.size();
      if (found < covered || host_end >= text.size() || text[host_end] != '/') continue;
      std::size_t start = found;
      while (start > 0 && is_host_character(text[start - 1])) --start;
      if (whitespace < host_end) whitespace = std::min(text.find_first_of(kWhitespace, host_end), text.size());
      const std::size_t hidden = spans.size();
      add_url_path_spans(text.substr(start, whitespace - start), start, spans);
      if (spans.size() > hidden) covered = spans.back().end;
    }
  }
}

// Whether a URL's password stands beside a token user only to fill its place.
bool is_placeholder_password(std::string_view password) {
  return password.empty() ||
         std::ranges::find(kPlaceholderPasswords, text::ascii_lowercase(password)) != std::end(kPlaceholderPasswords);
}

}  // namespace

// URL passwords, users that are tokens and secrets in a URL's path. The user
// information runs from "://" to the last "@" before the next whitespace or
// "://", the user to its first ":"; a port then a path before that "@" leaves
// the "@" in the path. A user that looks like a token is hidden when no
// password or a placeholder stands beside it.
void add_url_spans(std::string_view text, std::vector<Span>& spans) {
  for (std::size_t scheme = text.find(kUrlSchemeEnd); scheme != std::string_view::npos;) {
    const std::size_t start = scheme + kUrlSchemeEnd.size();
    scheme = text.find(kUrlSchemeEnd, start);
    const std::string_view rest = text.substr(start, scheme == std::string_view::npos ? scheme : scheme - start);
    const std::string_view stretch = rest.substr(0, rest.find_first_of(kWhitespace));
    add_url_path_spans(stretch, start, spans);
    const std::size_t host = stretch.rfind('@');
    if (host == std::string_view::npos) continue;
    const std::size_t user_end = stretch.find_first_of(kUrlUserEnds);
    if (user_end < host && stretch[user_end] == ':') {
      const std::string_view after_user = stretch.substr(user_end + 1);
      const std::size_t path = after_user.find_first_of(kUrlPathStarts);
      const bool port_and_path = path != std::string_view::npos && user_end + 1 + path < host &&
                                 is_port(after_user.substr(0, path));
      if (port_and_path) continue;
      // A placeholder a program fills in (postgres://%s:%s@%s/db,
      // postgres://${user}:${password}@host) holds no password.
      if (user_end + 1 < host && !is_reference(text, start + user_end + 1, start + host)) {
        spans.push_back({start + user_end + 1, start + host});
      }
      if (is_placeholder_password(stretch.substr(user_end + 1, host - user_end - 1)) &&
          looks_like_token_user(stretch.substr(0, user_end))) {
        spans.push_back({start, start + user_end});
      }
      continue;
    }
    const std::size_t user_at = stretch.find('@');
    const std::string_view user = stretch.substr(0, user_at);
    if (looks_like_token_user(user)) spans.push_back({start, start + user_at});
  }
  add_schemeless_url_path_spans(text, spans);
}

// The characters of a token given as a query parameter: base64's, and
// percent escapes.
bool is_query_token_character(char c) { return is_base64_character(c) || c == '%'; }

// Whether a query parameter's value, a run of `is_query_token_character`,
// looks like a token: kShortestToken or more characters before any "="
// padding (written or escaped as %3D), both letters and digits among them.
bool looks_like_query_token(std::string_view value) {
  constexpr std::string_view kEscapedPadding = "%3d";
  while (true) {
    if (value.ends_with('=')) {
      value.remove_suffix(1);
    } else if (value.size() >= kEscapedPadding.size() &&
               text::equal_ignoring_ascii_case(value.substr(value.size() - kEscapedPadding.size()), kEscapedPadding)) {
      value.remove_suffix(kEscapedPadding.size());
    } else {
      break;
    }
  }
  return value.size() >= kShortestToken && std::ranges::any_of(value, is_letter) && std::ranges::any_of(value, is_digit);
}

// The row of kQueryCredentials that names a query parameter, in any letter
// case, if any.
const QueryCredential* query_credential_of(std::string_view name) {
  for (const QueryCredential& credential : kQueryCredentials) {
    if (text::equal_ignoring_ascii_case(name, credential.name)) return &credential;
  }
  return nullptr;
}

namespace {

// Oracle's user/password@connect: a word user/PASSWORD@//host:port/service or
// user/PASSWORD@host:port/service, the user letters, digits, "_", "$" or "#"
// from the word's start, the password up to the last "@" of the word, or a
// password in double quotes (app/"p@ss"@db:1521/X). A path or a package
// (actions/checkout@v4, team/app@sha256:...) has no "//" nor a host and port
// after its "@". After the prefix of an Oracle JDBC URL
// (`kOracleJdbcPrefixes`, jdbc:oracle:thin:app/PASSWORD@...) the user starts
// there, and any connect Oracle reads follows the "@".

bool follows_oracle_jdbc_prefix(std::string_view text, std::size_t at) {
  return std::ranges::any_of(kOracleJdbcPrefixes, [&](std::string_view prefix) {
    return at >= prefix.size() && text::equal_ignoring_ascii_case(text.substr(at - prefix.size(), prefix.size()), prefix);
  });
}

bool is_oracle_host_and_port(std::string_view connect) {
  if (connect.starts_with("//")) return true;
  const std::size_t colon = connect.find(':');
  const std::size_t path = connect.find('/');
  return colon != std::string_view::npos && colon > 0 &&
         is_port(connect.substr(colon + 1, path == std::string_view::npos ? path : path - colon - 1));
}

}  // namespace

void add_oracle_spans(std::string_view text, std::vector<Span>& spans) {
  const auto in_word = [](char c) { return !is_space(c) && !is_quote(c); };
  for (std::size_t at = 0; at < text.size();) {
    at = run_end(text, at, [](char c) { return !is_sql_identifier_character(c); });
    const bool jdbc = follows_oracle_jdbc_prefix(text, at);
    const bool word_start =
        jdbc || at == 0 || is_space(text[at - 1]) || is_quote(text[at - 1]) || text[at - 1] == '=';
    const std::size_t slash = run_end(text, at, is_sql_identifier_character);
    if (!word_start || slash == at || slash >= text.size() || text[slash] != '/') {
      at = slash;
      continue;
    }
    if (slash + 1 < text.size() && text[slash + 1] == '"') {
      const std::size_t close = text.find('"', slash + 2);
      if (close == std::string_view::npos || close + 1 >= text.size() || text[close + 1] != '@') {
        at = slash + 1;
        continue;
      }
      at = run_end(text, close + 2, in_word);
      const std::string_view connect = text.substr(close + 2, at - close - 2);
      if (close > slash + 2 && (jdbc ? !connect.empty() : is_oracle_host_and_port(connect))) {
        spans.push_back({slash + 2, close});
      }
      continue;
    }
    const std::size_t word_end = run_end(text, slash, in_word);
    const std::string_view word = text.substr(slash, word_end - slash);
    const std::size_t at_sign = word.rfind('@');
    at = word_end;
    if (at_sign == std::string_view::npos || at_sign <= 1 || word.substr(1, at_sign - 1).find('/') != std::string_view::npos) continue;
    const std::string_view connect = word.substr(at_sign + 1);
    if (jdbc ? !connect.empty() : is_oracle_host_and_port(connect)) spans.push_back({slash + 1, slash + at_sign});
  }
}

// The password of an Oracle login, the word [at, end) written
// user/PASSWORD or user/PASSWORD@connect up to a quote, if any: the password
// runs to the last "@" and holds no "/".
std::optional<Span> oracle_login_password(std::string_view text, std::size_t at, std::size_t end) {
  if (is_quote(text[at])) ++at;
  end = run_end(text.substr(0, end), at, [](char c) { return !is_quote(c); });
  const std::size_t slash = run_end(text.substr(0, end), at, is_sql_identifier_character);
  if (slash == at || slash >= end || text[slash] != '/') return std::nullopt;
  const std::string_view login = text.substr(slash + 1, end - slash - 1);
  const std::string_view password = login.substr(0, login.rfind('@'));
  if (password.empty() || password.find('/') != std::string_view::npos) return std::nullopt;
  return Span{slash + 1, slash + 1 + password.size()};
}

// The password of a Go MySQL data source name, user:password@tcp(host:port)
// /dbname (`kDsnProtocols`), wherever it stands: the word that holds the "@"
// runs back to whitespace, a quote, "=" or "(", the user to its first ":",
// and the password from there to that "@", whatever it holds; a word without
// a ":", or with nothing between it and the "@", names no password.
void add_dsn_spans(std::string_view text, std::vector<Span>& spans) {
  const auto ends_word = [](char c) { return is_space(c) || is_quote(c) || is_one_of(c, "`=("); };
  std::size_t covered = 0;
  for (std::size_t at = text.find('@'); at != std::string_view::npos; at = text.find('@', at + 1)) {
    const std::string_view rest = text.substr(at + 1);
    const bool protocol = std::ranges::any_of(kDsnProtocols, [&](std::string_view name) {
      return rest.starts_with(name) && rest.size() > name.size() && rest[name.size()] == '(';
    });
    if (!protocol) continue;
    std::size_t word = at;
    while (word > covered && !ends_word(text[word - 1])) --word;
    const std::size_t colon = text.substr(0, at).find(':', word);
    if (colon == std::string_view::npos || colon == word || colon + 1 == at) continue;
    // Go's fmt.Sprintf("%s:%s@tcp(%s:%d)/%s", ...) holds placeholders alone.
    if (!is_reference(text, colon + 1, at)) spans.push_back({colon + 1, at});
    covered = at;
  }
}

}  // namespace quorlin::configuration::secret_reading
