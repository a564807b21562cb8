// The LaTeX verification certificate of a result and the function views of
// its error bound and range.
//
// Results may come from third parties (kernel requests, IR of extracted code),
// so nothing a result holds may reach the certificate as TeX: free texts are
// escaped (^, ~ and control characters included), formulas are rendered with
// their names escaped, and JSON shown in verbatim blocks cannot close its
// block or carry a ^^ character code or a DEL.
#include <algorithm>
#include <cctype>
#include <optional>

#include "analysis/evidence.h"
#include "api/formula.h"
#include "error_semantics/error_bound.h"
#include "json/text.h"
#include "relation/relation.h"
#include "render/tex.h"

namespace quorlin::api {

namespace {

constexpr std::string_view kUnresolvedLevel = "UNRESOLVED";
constexpr std::string_view kLevelMember = "level";
constexpr std::string_view kKindMember = "kind";
constexpr std::string_view kErrorStatusMember = "status";

// The bound statuses under which an error member's expression is a bound
// worth a function of its own: every bound that states a magnitude. The
// verification status CERTIFIED_WITHIN_ERROR_BOUND admits one too.
constexpr error_semantics::BoundStatus kFunctionBounds[] = {
    error_semantics::BoundStatus::SymbolicBound,
    error_semantics::BoundStatus::IntervalBound,
    error_semantics::BoundStatus::ComposedBound,
    error_semantics::BoundStatus::ExactZeroBound,
    error_semantics::BoundStatus::KernelVerifiedBound,
    error_semantics::BoundStatus::ReferenceContractBound,
    error_semantics::BoundStatus::KernelVerifiedBoundUnderAssumptions,
};

// Compared exactly, as whole words.
bool admits_error_function(std::string_view status) {
  if (json::parse_enum<analysis::VerificationStatus>(status) ==
      analysis::VerificationStatus::CertifiedWithinErrorBound) {
    return true;
  }
  std::optional<error_semantics::BoundStatus> bound = json::parse_enum<error_semantics::BoundStatus>(status);
  return bound &&
         std::find(std::begin(kFunctionBounds), std::end(kFunctionBounds), *bound) != std::end(kFunctionBounds);
}

// Builds the certificate line by line; every line ends with one LF.
class Certificate {
 public:
  void line(std::string_view text) {
    out_ += text;
    out_ += '\n';
  }
  // A line made of a fixed opening, an escaped text and a fixed closing.
  void line(std::string_view open, std::string_view free_text, std::string_view close) {
    out_ += open;
    out_ += render::escaped(free_text);
    out_ += close;
    out_ += '\n';
  }
  // `open` (which ends in \[), the formula on its own line, then \].
  void formula(std::string_view open, const json::Value& ir) {
    line(open);
    line(render::to_escaped_tex(ir));
    line("\\]");
  }
  // `open` (which ends in \begin{verbatim}), the pretty JSON, then the end of
  // the block.
  void verbatim(std::string_view open, const json::Value& value) {
    line(open);
    write_verbatim_json(value);
    out_ += '\n';
    line("\\end{verbatim}");
  }

  std::string take() { return std::move(out_); }

 private:
  // The pretty JSON with every backslash of its strings written as \u005c:
  // the same JSON value, and no text of it can end the verbatim block. In JSON
  // text a backslash only ever opens an escape inside a string, so each one is
  // read with the character it escapes. The circumflex (^^5c is TeX's code
  // for a backslash) and DEL (which TeX refuses as invalid) can only stand
  // inside strings too, and are written as \u005e and \u007f.
  void write_verbatim_json(const json::Value& value) {
    std::string pretty = json::to_pretty(value);
    for (std::size_t i = 0; i < pretty.size(); ++i) {
      char c = pretty[i];
      if (c == '^') {
        out_ += "\\u005e";
        continue;
      }
      if (c == '\x7f') {
        out_ += "\\u007f";
        continue;
      }
      if (c != '\\' || i + 1 >= pretty.size()) {
        out_ += c;
        continue;
      }
      char escape = pretty[++i];
      if (escape == '\\') {
        out_ += "\\u005c";
      } else {
        out_ += c;
        out_ += escape;
      }
    }
  }

  std::string out_;
};

// The reconstruction status as the certificate shows it: its display name in
// upper case, words run together.
std::string status_word(reconstruction::ReconstructionStatus status) {
  std::string word(reconstruction::reconstruction_status_display_name(status));
  for (char& c : word) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return word;
}

// How far an evidence entry goes: its "level" when it has one, else its
// "kind"; the member found must be a string, and anything else is UNRESOLVED.
std::string_view evidence_level(const json::Value& entry) {
  const json::Object* object = entry.if_object();
  if (!object) return kUnresolvedLevel;
  const json::Value* word = object->find(kLevelMember);
  if (!word) word = object->find(kKindMember);
  if (!word || !word->is_string()) return kUnresolvedLevel;
  return word->as_string();
}

void write_reconstruction(Certificate& certificate, const reconstruction::ReconstructionResult& record) {
  certificate.line("\\subsection*{Formula--Code--Formula Reconstruction}");
  certificate.line("\\textbf{Status:} \\texttt{", status_word(record.status), "}\\\\");
  certificate.formula("\\textbf{Original Theory:}\\[", record.original_theory);
  if (record.reconstructed_theory) {
    certificate.formula("\\textbf{Reconstructed Theory:}\\[", *record.reconstructed_theory);
  }
  if (!record.relation_chain.empty()) {
    certificate.line("\\textbf{Relation chain:}\\begin{itemize}");
    for (const reconstruction::ReconstructionRelation& link : record.relation_chain) {
      certificate.line("\\item \\texttt{", relation::relation_kind_display_name(link.kind), "}");
    }
    certificate.line("\\end{itemize}");
  }
  if (!record.proof_obligations.empty()) {
    certificate.line("\\textbf{Proof obligations:}\\begin{itemize}");
    for (const std::string& obligation : record.proof_obligations) {
      certificate.line("\\item ", obligation, "");
    }
    certificate.line("\\end{itemize}");
  }
  if (record.unresolved_reason) {
    certificate.verbatim("\\textbf{Unresolved reason:}\\begin{verbatim}", *record.unresolved_reason);
  }
}

}  // namespace

std::string VerificationResult::to_tex() const {
  Certificate certificate;
  certificate.line("\\section*{Quorlin Verification Certificate}");
  certificate.line("\\begin{description}");
  certificate.line("\\item[Status] \\texttt{", status, "}");
  certificate.line("\\item[Relation] \\texttt{", relation, "}");
  certificate.line("\\end{description}");

  if (theory) {
    certificate.line("\\subsection*{Ideal Theory}");
    certificate.formula("\\[", *theory->ir);
  }
  if (implementation) {
    certificate.line("\\subsection*{Reconstructed Implementation Mathematics}");
    certificate.formula("\\[", *implementation->ir);
  }
  if (reconstruction) write_reconstruction(certificate, *reconstruction);

  if (!assumptions.empty()) {
    certificate.line("\\subsection*{Assumptions}");
    certificate.line("\\begin{itemize}");
    for (const std::string& assumption : assumptions) certificate.line("\\item ", assumption, "");
    certificate.line("\\end{itemize}");
  }

  // The error section is always there: a missing bound is said, not omitted.
  if (error) {
    certificate.verbatim("\\subsection*{Error Evidence}\n\\begin{verbatim}", *error);
  } else {
    certificate.line("\\subsection*{Error Evidence}");
    certificate.line("\\texttt{BOUND\\_NOT\\_AVAILABLE}");
  }

  if (range) certificate.verbatim("\\subsection*{Certified Range}\n\\begin{verbatim}", *range);

  certificate.line("\\subsection*{Evidence}");
  certificate.line("\\begin{itemize}");
  if (evidence.empty()) {
    certificate.line("\\item \\texttt{UNRESOLVED}");
  } else {
    for (const json::Value& entry : evidence) {
      certificate.line("\\item \\texttt{", evidence_level(entry), "}");
    }
  }
  certificate.line("\\end{itemize}");

  if (provenance) {
    certificate.verbatim("\\subsection*{Provenance Summary}\n\\begin{verbatim}", *provenance);
  }
  return certificate.take();
}

std::optional<function::MathematicalFunction> VerificationResult::projected_function(
    const json::Value& member, std::initializer_list<std::string_view> keys) const {
  const json::Object* object = member.if_object();
  if (!object) return std::nullopt;
  for (std::string_view key : keys) {
    const json::Value* found = object->find(key);
    if (!found) continue;
    // The first key present decides, even when its value is no expression;
    // one too deep for a function record gives no view.
    if (!found->is_object() || json::nesting_depth(*found) > function::kMaxExpressionDepth) return std::nullopt;
    return function::MathematicalFunction::from_expression(*found, assumptions, evidence, provenance);
  }
  return std::nullopt;
}

std::optional<function::MathematicalFunction> VerificationResult::error_function() const {
  if (!error) return std::nullopt;
  const json::Value* status_member = error->get(kErrorStatusMember);
  if (!status_member || !status_member->is_string() || !admits_error_function(status_member->as_string())) {
    return std::nullopt;
  }
  return projected_function(*error, {"expression", "symbolic_expression", "error_expression"});
}

std::optional<function::MathematicalFunction> VerificationResult::range_lower_function() const {
  if (!range) return std::nullopt;
  return projected_function(*range, {"lower", "lower_bound"});
}

std::optional<function::MathematicalFunction> VerificationResult::range_upper_function() const {
  if (!range) return std::nullopt;
  return projected_function(*range, {"upper", "upper_bound"});
}

}  // namespace quorlin::api
