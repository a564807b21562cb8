// Artifact records of project outputs: selecting the artifacts of 100
// outputs among 10^3 to 10^5 (one each is selected, so the cost is the index,
// linear in the artifacts), and digesting written files of 1 to 256 MiB.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "end_to_end/artifact_records.h"
#include "json/limits.h"
#include "json/text.h"

namespace {

constexpr int kOutputs = 100;

void BM_ArtifactSelection(benchmark::State& state) {
  const int artifacts = static_cast<int>(state.range(0));
  const int spacing = artifacts / kOutputs;
  std::string text = R"({"artifacts":[)";
  for (int i = 0; i < artifacts; ++i) {
    const std::string symbol = i % spacing == 0 ? "out" + std::to_string(i / spacing) : "other" + std::to_string(i);
    text += std::string(i ? "," : "") + R"({"payload_symbol":")" + symbol + R"(","dataset_outputs":[{"name":")" +
            symbol + R"(-copy"}]})";
  }
  text += "]}";
  const quorlin::json::Value project = quorlin::json::parse(text);
  std::vector<std::string> names;
  for (int i = 0; i < kOutputs; ++i) names.push_back("out" + std::to_string(i));
  const quorlin::json::Value output = quorlin::json::parse(R"({"value_interval":[0,1]})");

  for (auto _ : state) {
    quorlin::end_to_end::ArtifactRecords records(project);
    quorlin::json::ResultBudget budget("project verification");
    for (const std::string& name : names) benchmark::DoNotOptimize(records.records(name, output, budget));
  }
  state.SetItemsProcessed(state.iterations() * artifacts);
}

// One call's digest of a file of `state.range(0)` MiB of varied bytes.
void BM_ArtifactFileDigest(benchmark::State& state) {
  const std::size_t size = static_cast<std::size_t>(state.range(0)) << 20;
  char path[] = "/tmp/artifact-digest-XXXXXX";
  const int descriptor = ::mkstemp(path);
  if (descriptor < 0) {
    state.SkipWithError("mkstemp failed");
    return;
  }
  std::string chunk(1 << 20, '\0');
  for (std::size_t i = 0; i < chunk.size(); ++i) chunk[i] = static_cast<char>(i * 131 + (i >> 8));
  bool written = true;
  for (std::size_t done = 0; done < size && written; done += chunk.size()) {
    written = ::write(descriptor, chunk.data(), chunk.size()) == static_cast<ssize_t>(chunk.size());
  }
  ::close(descriptor);
  const quorlin::json::Value project = quorlin::json::parse(
      R"({"artifacts":[{"payload_symbol":"y","path_expression":)" + quorlin::json::quote(path) + "}]}");

  for (auto _ : state) {
    quorlin::end_to_end::ArtifactRecords records(project);
    quorlin::json::ResultBudget budget("project verification");
    benchmark::DoNotOptimize(records.records("y", quorlin::json::Value(), budget));
  }
  ::unlink(path);
  if (!written) state.SkipWithError("write failed");
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(size));
}

BENCHMARK(BM_ArtifactSelection)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ArtifactFileDigest)->Arg(1)->Arg(16)->Arg(256)->Unit(benchmark::kMillisecond);

}  // namespace
