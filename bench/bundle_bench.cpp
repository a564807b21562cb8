// Throughput of certificates and audit bundles on results whose evidence list
// and implementation sum grow by 10x: the certificate, AUDIT_BUNDLE and
// PROJECT_AUDIT_BUNDLE; and of the redaction of an environment whose
// strings, commands and near-JSON texts grow by 10x.
#include <benchmark/benchmark.h>

#include <string>
#include <string_view>

#include "api/formula.h"
#include "json/value.h"
#include "kernel/dispatcher.h"

namespace {

using quorlin::json::Array;
using quorlin::json::Object;
using quorlin::json::Value;

// A result with `size` evidence entries and an implementation summing `size`
// variables.
Value make_result(std::size_t size) {
  Array terms;
  Array evidence;
  for (std::size_t i = 0; i < size; ++i) {
    terms.push_back(Object{{"op", "FreeVariable"}, {"name", "x" + std::to_string(i)}});
    evidence.push_back(Object{{"kind", "NATIVE_SEMANTIC_COMPARISON"}, {"level", "FORMALLY_DERIVED"}});
  }
  Value ir = Object{{"op", "Add"}, {"args", std::move(terms)}};
  return Object{{"schema_version", "1.0"},
                {"status", "EXACT_EQUALITY"},
                {"relation", "EXACT_EQUALITY"},
                {"implementation", Object{{"schema_version", "1.0"}, {"ir", std::move(ir)}}},
                {"evidence", std::move(evidence)},
                {"error", Object{{"status", "SYMBOLIC_BOUND"}, {"bound", 1e-9}}},
                {"tex", ""}};
}

void BM_Certificate(benchmark::State& state) {
  auto result = quorlin::json::decode<quorlin::api::VerificationResult>(make_result(state.range(0)));
  for (auto _ : state) {
    std::string tex = result.to_tex();
    benchmark::DoNotOptimize(tex);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_AuditBundle(benchmark::State& state) {
  Value request = Object{{"kernel", "F"}, {"operation", "AUDIT_BUNDLE"}, {"result", make_result(state.range(0))}};
  for (auto _ : state) {
    Value response = quorlin::kernel::execute_kernel(request);
    benchmark::DoNotOptimize(response);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_ProjectAuditBundle(benchmark::State& state) {
  Array outputs;
  for (std::int64_t i = 0; i < state.range(0); ++i) {
    outputs.push_back(Object{{"theory", Object{{"op", "FreeVariable"}, {"name", "t"}}},
                             {"end_to_end_claim", Object{{"assumptions", Array{"x > 0"}}}},
                             {"total_error_bound", 1e-9}});
  }
  Value request = Object{{"kernel", "F"},
                         {"operation", "PROJECT_AUDIT_BUNDLE"},
                         {"project", Object{{"outputs", std::move(outputs)}}}};
  for (auto _ : state) {
    Value response = quorlin::kernel::execute_kernel(request);
    benchmark::DoNotOptimize(response);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

// An environment of one command string holding `size` fragments in the shapes
// the redaction reads, and a list of `size` strings that look like JSON and
// do not read as it.
Value make_environment(std::size_t size) {
  static constexpr std::string_view kFragment =
      "export API_TOKEN=a1b2c3 && git clone https://x-access-token:p4ss@github.com/o/r.git "
      "curl -H 'Authorization: Bearer t0k3n' --password pw ghp_abcdefghijklmnopqrstuvwxyz0123456789 "
      "host=db password=s3cret LANG=C.UTF-8 --epochs 3 sk-SK eyJhbGciOi.eyJzdWIi.c2ln\n";
  std::string command;
  command.reserve(kFragment.size() * size);
  Array near_json;
  for (std::size_t i = 0; i < size; ++i) {
    command.append(kFragment);
    near_json.push_back(R"({"a"})");
  }
  return Object{{"command", std::move(command)}, {"texts", std::move(near_json)}};
}

void BM_EnvironmentRedaction(benchmark::State& state) {
  Value environment = make_environment(state.range(0));
  const std::size_t bytes = environment.get("command")->as_string().size();
  Value request = Object{{"kernel", "F"},
                         {"operation", "AUDIT_BUNDLE"},
                         {"result", make_result(1)},
                         {"environment", std::move(environment)}};
  for (auto _ : state) {
    Value response = quorlin::kernel::execute_kernel(request);
    benchmark::DoNotOptimize(response);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}

BENCHMARK(BM_Certificate)->RangeMultiplier(10)->Range(10, 100000);
BENCHMARK(BM_AuditBundle)->RangeMultiplier(10)->Range(10, 100000);
BENCHMARK(BM_ProjectAuditBundle)->RangeMultiplier(10)->Range(10, 100000);
BENCHMARK(BM_EnvironmentRedaction)->RangeMultiplier(10)->Range(10, 10000);

}  // namespace
