#include "legacy_probability/legacy_probability.h"

#include <string>
#include <string_view>

#include "error/error.h"
#include "json/limits.h"
#include "legacy_probability/monte_carlo.h"
#include "operation/action_table.h"
#include "operation/kernel_operation.h"

namespace quorlin::legacy_probability {

namespace {

constexpr std::string_view kUnsupportedAction = "UNSUPPORTED_LEGACY_PROBABILITY_ACTION:";

constexpr std::string_view kAuditFailed = "PROBABILITY_AUDIT_FAILED";
constexpr std::string_view kAuditEmpiricallySupported = "PROBABILITY_AUDIT_EMPIRICALLY_SUPPORTED";
constexpr std::string_view kAuditReferenceContract = "PROBABILITY_AUDIT_REFERENCE_CONTRACT";
constexpr std::string_view kAuditUnresolved = "PROBABILITY_AUDIT_UNRESOLVED";
constexpr std::string_view kReferenceContract = "REFERENCE_CONTRACT";
constexpr std::string_view kEmpiricallyInconsistent = "DISTRIBUTION_EMPIRICALLY_INCONSISTENT";
constexpr std::string_view kEmpiricallySupported = "DISTRIBUTION_EMPIRICALLY_SUPPORTED";
constexpr std::string_view kDistributionPrefix = "distribution";

// A support written as a pair of ends rather than a text.
enum class Ends { None, UnitInterval, RealLine };

// A sampling call's reference distribution and its support: a text, or the
// pair of ends when `ends` names one.
struct SourceRow {
  std::string_view api;
  std::string_view kind;
  std::string_view support;
  Ends ends = Ends::None;
};

constexpr SourceRow kSources[] = {
    {"random.sample", "FinitePopulationSample", "finite_population"},
    {"numpy.random.permutation", "RandomPermutation", "finite_population"},
    {"numpy.random.choice", "Categorical", "finite_categories"},
    {"numpy.random.randint", "DiscreteUniform", "parameterized_integers"},
    {"numpy.random.Generator.integers", "DiscreteUniform", "parameterized_integers"},
    {"numpy.random.uniform", "Uniform", "parameterized_interval"},
    {"cupy.random.uniform", "Uniform", "parameterized_interval"},
    {"jax.random.uniform", "Uniform", "parameterized_interval"},
    {"torch.rand", "Uniform", {}, Ends::UnitInterval},
    {"numpy.random.normal", "Normal", {}, Ends::RealLine},
    {"scipy.stats.norm.rvs", "Normal", {}, Ends::RealLine},
    {"jax.random.normal", "Normal", {}, Ends::RealLine},
    {"numpy.random.Generator.normal", "Normal", {}, Ends::RealLine},
    {"torch.normal", "Normal", {}, Ends::RealLine},
};

// The unit interval's ends are two doubles, the real line's two texts.
json::Value support_value(const SourceRow& row) {
  switch (row.ends) {
    case Ends::UnitInterval: return json::Array{json::Value(0.0), json::Value(1.0)};
    case Ends::RealLine: return json::Array{json::Value("-inf"), json::Value("inf")};
    case Ends::None: break;
  }
  return json::Value(row.support);
}

json::Value monte_carlo_action(const json::Value& request) {
  return json::Codec<MonteCarloEnclosure>::to_value(monte_carlo(request));
}

// An empirical verdict outranks a known reference distribution.
json::Value audit_status_action(const json::Value& request) {
  const std::string_view verdict = operation::string_member_or(request, "empirical_status");
  std::string_view status = kAuditUnresolved;
  if (verdict == kEmpiricallyInconsistent) {
    status = kAuditFailed;
  } else if (verdict == kEmpiricallySupported) {
    status = kAuditEmpiricallySupported;
  } else if (operation::is_true(request, "known_distribution")) {
    status = kAuditReferenceContract;
  }
  return json::Object{{"status", json::Value(status)}};
}

// The parameters are never inspected: they enter only the identifier (keys
// sorted, so their written order does not matter) and the copy.
json::Value classify_source_action(const json::Value& request) {
  const json::String* api = operation::string_member(request, "api");
  if (!api) return json::Value();
  for (const SourceRow& row : kSources) {
    if (row.api != api->view()) continue;
    json::Value parameters = operation::member_or_null(request, "parameters");
    const std::string id = stable_id(kDistributionPrefix, json::Array{json::Value(row.api), parameters});
    return json::Codec<DistributionContract>::to_value({std::string(row.api), std::string(kReferenceContract), id,
                                                        std::string(row.kind), std::move(parameters),
                                                        support_value(row)});
  }
  return json::Value();
}

json::Value extract_estimator_action(const json::Value& request) {
  return json::Codec<EstimatorRecord>::to_value(
      estimator(operation::member_or_null(request, "expression"), operation::member_or_null(request, "target")));
}

constexpr operation::ActionRow kActions[] = {
    {"MONTE_CARLO", &monte_carlo_action},
    {"AUDIT_STATUS", &audit_status_action},
    {"CLASSIFY_SOURCE", &classify_source_action},
    {"EXTRACT_ESTIMATOR", &extract_estimator_action},
};

}  // namespace

json::Value legacy_probability_operation(const json::Value& request) {
  // Answers copy caller values ("target" three levels down in a Monte
  // Carlo answer); the kernel refuses one its response could not carry
  // ("probability result nests deeper than 126 levels").
  return operation::run_action(request, kActions, kUnsupportedAction, "LEGACY_PROBABILITY");
}

}  // namespace quorlin::legacy_probability

namespace quorlin::json {

using legacy_probability::DistributionContract;

RecordSchema<DistributionContract> Codec<DistributionContract>::describe() {
  return {"DistributionContract", {
      required("api", &DistributionContract::api),
      required("contract_status", &DistributionContract::contract_status),
      required("distribution_id", &DistributionContract::distribution_id),
      required("kind", &DistributionContract::kind),
      required("parameters", &DistributionContract::parameters),
      required("support", &DistributionContract::support),
  }};
}

}  // namespace quorlin::json
