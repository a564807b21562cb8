// The walk over a string's text that runs every reader of secrets
// (`secret_reading.h`, one file per family) and hides the union of what they
// find.
#include "configuration/secret_text.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "configuration/credentials.h"
#include "configuration/secret_formats.h"
#include "configuration/secret_reading.h"

namespace quorlin::configuration {

namespace {

using secret_reading::Span;

// Sorting by begin lets one forward pass copy the gaps between spans, with `copied` marking how
// much of the text is already dealt with. Each span must lie within the text, since `substr`
// throws past its end, and a zero-length one still writes a marker.
std::string with_spans_hidden(std::string_view text, std::vector<Span> spans) {
  std::ranges::sort(spans, {}, &Span::begin);
  std::string shown;
  std::size_t copied = 0;
  for (std::size_t index = 0; index < spans.size();) {
    const std::size_t begin = std::max(spans[index].begin, copied);
    std::size_t end = spans[index].end;
    // Spans that overlap or merely touch become one: [4, 9) and [9, 12) give a single marker and
    // resume copying at 12.
    for (++index; index < spans.size() && spans[index].begin <= end; ++index) end = std::max(end, spans[index].end);
    shown.append(text.substr(copied, begin - copied));
    shown.append(kRedacted);
    copied = std::max(end, begin);
  }
  shown.append(text.substr(copied));
  return shown;
}

}  // namespace

bool is_credential_flag(std::string_view text) {
  // Listed flags match exactly and skip the tests below, so they need not look like a credential.
  if (std::ranges::find(kSecretValueFlags, text) != std::end(kSecretValueFlags)) return true;
  // A lone "-" names nothing, and a word with "=" already carries its value, so the next argument
  // is not its secret.
  return text.size() > 1 && text.front() == '-' && text.find('=') == std::string_view::npos &&
         text.find_first_of(secret_reading::kWhitespace) == std::string_view::npos && looks_like_credential(text) &&
         !names_credential_switch(text);
}

std::optional<std::string> hide_secrets_in_text(std::string_view text, bool whole_assignment) {
  using namespace secret_reading;
  // Readers append here in no positional order and may report the same stretch twice; the sort and
  // merge at the end settle both.
  std::vector<Span> spans;
  if (whole_assignment) add_environment_entry_spans(text, spans);
  add_url_spans(text, spans);
  add_assignment_spans(text, spans);
  add_header_spans(text, spans);
  add_member_spans(text, spans);
  add_quoted_name_spans(text, spans);
  add_yaml_record_spans(text, spans);
  add_pgpass_spans(text, spans);
  add_oracle_spans(text, spans);
  add_dsn_spans(text, spans);
  add_sql_password_spans(text, spans);
  add_xml_spans(text, spans);
  add_method_call_spans(text, spans);
  add_properties_spans(text, spans);
  add_flag_value_spans(text, spans);
  add_format_spans(text, spans);
  add_auth_pair_spans(text, spans);
  add_secret_argument_spans(text, spans);
  add_pool_environment_spans(text, spans);
  add_yaml_parent_spans(text, spans);
  add_flow_parent_spans(text, spans);
  add_labelled_block_spans(text, spans);
  add_fallback_spans(text, spans);
  add_operand_fallback_spans(text, spans);
  add_arrow_pair_spans(text, spans);
  // Nothing found is told apart from a rewritten string, and no copy of the text is built.
  if (spans.empty()) return std::nullopt;
  return with_spans_hidden(text, std::move(spans));
}

}  // namespace quorlin::configuration
