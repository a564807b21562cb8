#include "legacy_core/source_audit.h"

#include <unicode/uchar.h>

#include <algorithm>

#include "json/text.h"

namespace quorlin::legacy_core {

namespace {

// The source as given and compacted. The patterns of most rows are tested
// in the compact text, so spacing does not matter to them; the reordering
// and inner_product rows look at the source itself, and locators are always
// searched there.
struct AuditTexts {
  std::string_view source;
  std::string_view compact;

  bool source_has(std::string_view pattern) const { return source.find(pattern) != std::string_view::npos; }
  bool compact_has(std::string_view pattern) const { return compact.find(pattern) != std::string_view::npos; }
};

struct CheckRow {
  // Null only for the aliasing row, which scans calls instead of testing once.
  bool (*fires)(const AuditTexts&);
  std::string_view code;
  std::string_view message;
  std::string_view expected;
  std::string_view implementation;
  std::string_view locator;
};

constexpr std::string_view kAliasCode = "FORBIDDEN_ALIAS";
constexpr std::string_view kAliasMessage = "Input and output arguments alias";
constexpr std::string_view kAliasSpecification = "non-aliasing spans";
constexpr std::string_view kAliasImplementationPrefix = "quantity and result both use ";
constexpr std::string_view kCallOpening = "weighted_sum(";
// weighted_sum(quantity, factor, result, ...): the pieces the aliasing check reads.
constexpr std::size_t kQuantityAndResult = 3;

// The check table, in the order findings are reported. The last two rows
// ask for positive evidence of the loop form; a kernel built on
// std::inner_product is exempt from them and checked by the rows naming it.
constexpr CheckRow kCheckTable[] = {
    {[](const AuditTexts& t) { return t.compact_has("factor[r]"); },
     "FACTOR_INDEX_MISMATCH", "Factor index mismatch", "factor[i]", "factor[r]", "factor[r]"},
    {[](const AuditTexts& t) { return t.compact_has("quantity[r+i]"); },
     "ROW_MAJOR_INDEX_MISMATCH", "Row-major index mismatch", "r * inputs + i", "r + i", "quantity[r"},
    {[](const AuditTexts& t) { return t.compact_has("i<inputs-1"); },
     "LOOP_BOUND_MISMATCH", "Reduction range excludes final input", "0 <= i < inputs", "0 <= i < inputs - 1",
     "inputs - 1"},
    {[](const AuditTexts& t) { return t.compact_has("i<regions"); },
     "REDUCTION_DIMENSION_MISMATCH", "Reduction dimension mismatch", "reduce over input", "reduce over region",
     "i < regions"},
    {[](const AuditTexts& t) { return t.compact_has("acc=1;") || t.compact_has("acc=1.0;"); },
     "INITIAL_VALUE_MISMATCH", "Initial value mismatch", "0", "1", "acc = 1"},
    {[](const AuditTexts& t) { return t.compact_has("acc+=quantity[") && t.compact_has("]+factor"); },
     "TRANSFORM_MISMATCH", "Transform operation mismatch", "multiply", "add", "+ factor"},
    {[](const AuditTexts& t) { return t.compact_has("result[i]"); },
     "OUTPUT_INDEX_MISMATCH", "Output index mismatch", "result[r]", "result[i]", "result[i]"},
    {[](const AuditTexts& t) { return t.source_has("std::reduce"); },
     "REDUCTION_ORDER_MISMATCH", "Implementation permits reordering", "left_to_right",
     "implementation_permitted_reordering", "std::reduce"},
    {[](const AuditTexts& t) {
       return t.source_has("std::inner_product") && (t.compact_has(",1)") || t.compact_has(",1.0)"));
     },
     "INITIAL_VALUE_MISMATCH", "Initial value mismatch", "0", "1", "1.0)"},
    {[](const AuditTexts& t) { return t.compact_has("first+inputs-1"); },
     "ITERATOR_RANGE_MISMATCH", "Iterator range excludes final input", "[first, first + inputs)",
     "[first, first + inputs - 1)", "inputs - 1"},
    {[](const AuditTexts& t) { return t.compact_has("floatacc"); },
     "NUMERIC_NARROWING", "Implicit precision narrowing", "IEEE754Float64 accumulator", "IEEE754Float32 accumulator",
     "float acc"},
    {nullptr, kAliasCode, kAliasMessage, kAliasSpecification, kAliasImplementationPrefix, kCallOpening},
    {[](const AuditTexts& t) { return !t.source_has("std::inner_product") && !t.compact_has("r*inputs+i"); },
     "ROW_MAJOR_INDEX_UNRESOLVED", "Required row-major mapping was not found", "r * inputs + i", "unresolved",
     "quantity["},
    {[](const AuditTexts& t) {
       return !t.source_has("std::inner_product") && !(t.compact_has("quantity[") && t.compact_has("]*factor[i]"));
     },
     "TRANSFORM_UNRESOLVED", "Required pairwise multiplication was not found", "quantity[...] * factor[i]",
     "unresolved", "acc"},
};

// The character at `position` and its length; a byte that starts no
// well-formed sequence stands alone, as a character no class holds.
json::Utf8Character character_at(std::string_view text, std::size_t position) {
  const json::Utf8Character c = json::decode_utf8(text, position);
  return c.length == 0 ? json::Utf8Character{0xFFFD, 1} : c;
}

bool is_white_space(char32_t c) {
  if (c < 0x80) return c == ' ' || (c >= 0x09 && c <= 0x0D);
  return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_WHITE_SPACE);
}

bool is_identifier_character(char32_t c) {
  if (c < 0x80) return c == '_' || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
  return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_ALPHABETIC) ||
         (U_GET_GC_MASK(static_cast<UChar32>(c)) & U_GC_N_MASK) != 0;
}

std::string identifier_characters(std::string_view piece) {
  std::string kept;
  for (std::size_t position = 0; position < piece.size();) {
    const json::Utf8Character c = character_at(piece, position);
    if (is_identifier_character(c.value)) kept.append(piece.substr(position, c.length));
    position += c.length;
  }
  return kept;
}

// 1 plus the line feeds before the first occurrence of the locator; 1 when
// there is none. Only LF ends a line.
std::size_t locator_line(std::string_view source, std::string_view locator) {
  const std::size_t at = source.find(locator);
  if (at == std::string_view::npos) return 1;
  const std::string_view before = source.substr(0, at);
  return 1 + static_cast<std::size_t>(std::count(before.begin(), before.end(), '\n'));
}

// The quantity argument of every weighted_sum call whose quantity and result
// arguments reduce to the same identifier, in source order. A call's
// arguments end at the first ")" after its opening, so each byte is scanned
// once; a member call as first argument is cut there.
std::vector<std::string> aliased_arguments(std::string_view source) {
  std::vector<std::string> aliased;
  std::size_t position = 0;
  while (true) {
    const std::size_t opening = source.find(kCallOpening, position);
    if (opening == std::string_view::npos) break;
    const std::size_t arguments = opening + kCallOpening.size();
    const std::size_t closing = source.find(')', arguments);
    if (closing == std::string_view::npos) break;
    std::vector<std::string> pieces =
        argument_reduction(source.substr(arguments, closing - arguments), kQuantityAndResult);
    if (pieces.size() >= 3 && pieces[0] == pieces[2]) aliased.push_back(std::move(pieces[0]));
    position = closing + 1;
  }
  return aliased;
}

std::size_t decimal_digits(std::size_t value) {
  std::size_t digits = 1;
  while (value >= 10) {
    value /= 10;
    ++digits;
  }
  return digits;
}

}  // namespace

std::string compact(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t position = 0; position < text.size();) {
    const json::Utf8Character c = character_at(text, position);
    if (!is_white_space(c.value)) out.append(text.substr(position, c.length));
    position += c.length;
  }
  return out;
}

std::vector<std::string> argument_reduction(std::string_view arguments, std::size_t max_pieces) {
  std::vector<std::string> pieces;
  std::size_t start = 0;
  while (pieces.size() < max_pieces) {
    const std::size_t comma = arguments.find(',', start);
    pieces.push_back(identifier_characters(arguments.substr(start, comma - start)));
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  return pieces;
}

std::vector<Divergence> find_divergences(std::string_view source) {
  const std::string compacted = compact(source);
  const AuditTexts texts{source, compacted};
  std::vector<Divergence> found;
  for (const CheckRow& row : kCheckTable) {
    if (row.fires) {
      if (row.fires(texts)) {
        found.push_back({row.code, row.message, row.expected, std::string(row.implementation),
                         locator_line(source, row.locator)});
      }
      continue;
    }
    std::vector<std::string> aliased = aliased_arguments(source);
    if (aliased.empty()) continue;
    // Every aliasing finding is located at the first call, whichever call
    // produced it.
    const std::size_t line = locator_line(source, row.locator);
    for (std::string& argument : aliased) {
      found.push_back({row.code, row.message, row.expected, std::string(row.implementation) + argument, line});
    }
  }
  return found;
}

KernelAuditFinding diagnostic(std::string_view source_path, const Divergence& divergence) {
  return {std::string(divergence.code), divergence.implementation, std::string(divergence.message),
          std::string(source_path) + ":" + std::to_string(divergence.line), std::string(divergence.expected)};
}

std::size_t finding_units(std::string_view source_path, const Divergence& divergence) {
  constexpr std::size_t kMembers = 5;
  constexpr std::size_t kMemberNameBytes =
      std::string_view("code").size() + std::string_view("implementation").size() +
      std::string_view("message").size() + std::string_view("source").size() +
      std::string_view("specification").size();
  return 1 + kMembers + kMemberNameBytes + divergence.code.size() + divergence.implementation.size() +
         divergence.message.size() + source_path.size() + 1 + decimal_digits(divergence.line) +
         divergence.expected.size();
}

}  // namespace quorlin::legacy_core

namespace quorlin::json {

using legacy_core::KernelAuditFinding;

RecordSchema<KernelAuditFinding> Codec<KernelAuditFinding>::describe() {
  return {"KernelAuditFinding", {
      required("code", &KernelAuditFinding::code),
      required("implementation", &KernelAuditFinding::implementation),
      required("message", &KernelAuditFinding::message),
      required("source", &KernelAuditFinding::source),
      required("specification", &KernelAuditFinding::expected),
  }};
}

}  // namespace quorlin::json
