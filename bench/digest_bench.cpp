// SHA-256 digests of texts whose sizes grow by 16x: short texts show the fixed
// cost of one digest (algorithm lookup, context set-up), long ones the
// throughput of the hash itself.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "digest/digest.h"

namespace {

void BM_Sha256Hex(benchmark::State& state) {
  const std::string text(static_cast<std::size_t>(state.range(0)), 'x');
  for (auto _ : state) {
    std::string digest = quorlin::digest::sha256_hex(text);
    benchmark::DoNotOptimize(digest);
  }
  state.SetBytesProcessed(state.iterations() * state.range(0));
  state.SetItemsProcessed(state.iterations());
}

BENCHMARK(BM_Sha256Hex)->Arg(16)->Arg(256)->Arg(4096)->Arg(65536);

}  // namespace
