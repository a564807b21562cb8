// Timing one kernel request through the C interface, shared by the
// benchmarks that send whole requests.
#pragma once

#include <benchmark/benchmark.h>

#include <string>
#include <string_view>

#include "quorlin.h"

namespace quorlin::bench {

enum class Refusal { Error, Allowed };

// Sends `request` once per iteration on one context. An answer that is NULL
// (unless refusals are allowed) or that lacks `expected` ends the benchmark
// with an error. Returns whether the last call answered.
inline bool time_kernel_request(benchmark::State& state, const std::string& request,
                                std::string_view expected = {}, Refusal refusal = Refusal::Error) {
  QZ_Context* context = qz_context_create();
  bool answered = false;
  for (auto _ : state) {
    char* response = qz_kernel_execute_json(context, request.c_str());
    answered = response != nullptr;
    if (answered ? std::string_view(response).find(expected) == std::string_view::npos
                 : refusal == Refusal::Error) {
      state.SkipWithError("unexpected answer");
    }
    benchmark::DoNotOptimize(response);
    qz_string_free(response);
  }
  qz_context_free(context);
  return answered;
}

}  // namespace quorlin::bench
