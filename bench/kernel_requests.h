// Timing one kernel request through the C interface, shared by the
// benchmarks that send whole requests.
#pragma once

#include <benchmark/benchmark.h>

#include <cstddef>
#include <iterator>
#include <string>
#include <string_view>

#include "quorlin.h"

namespace quorlin::bench {

// f(a, a, ...) with as many copies of `argument` as fit in `bytes`: a
// formula that grows in width, not depth, so every size stays under the
// nesting limits.
inline std::string flat_call(std::string_view open, std::string_view argument, std::string_view close,
                             std::size_t bytes) {
  std::string text(open);
  text += argument;
  while (text.size() + 1 + argument.size() + close.size() <= bytes) {
    text += ',';
    text += argument;
  }
  return text += close;
}

// The IR of x + y / z, the argument of the flat IR formulas.
constexpr std::string_view kIrArgument =
    R"({"op":"Add","args":[{"op":"FreeVariable","name":"x"},)"
    R"({"op":"Divide","args":[{"op":"FreeVariable","name":"y"},{"op":"FreeVariable","name":"z"}]}]})";

// A flat FunctionCall of copies of kIrArgument, about `bytes` long.
inline std::string flat_ir(std::size_t bytes) {
  return flat_call(R"({"op":"FunctionCall","name":"f","args":[)", kIrArgument, "]}", bytes);
}

// A SEMANTIC_HASH request of about `bytes` over flat_ir.
inline std::string semantic_hash_request(std::size_t bytes) {
  constexpr std::string_view kHead = R"({"schema_version":"1.0","kernel":"B","operation":"SEMANTIC_HASH","expression":)";
  return std::string(kHead) + flat_ir(bytes - kHead.size() - 1) + "}";
}

// {"n0":dtype,"n1":dtype,...} with `names` members.
inline std::string dtype_object(std::size_t names, std::string_view dtype) {
  std::string object = "{";
  for (std::size_t i = 0; i < names; ++i) {
    object += std::string(i ? "," : "") + "\"n" + std::to_string(i) + "\":\"" + std::string(dtype) + "\"";
  }
  return object + "}";
}

// LEGACY_IEEE754 ANALYZE with `names` float64 inputs and as many float32
// outputs, every name recognized as a format.
inline std::string ieee754_analyze_request(std::size_t names) {
  return R"({"kernel":"A","operation":"LEGACY_IEEE754","action":"ANALYZE","input_dtypes":)" +
         dtype_object(names, "float64") + R"(,"output_dtypes":)" + dtype_object(names, "float32") +
         R"(,"rounding_mode":"NEAREST_EVEN"})";
}

// Four facts per subject: a positive value (implies one more fact), a sign,
// a numeric domain and a ring (implies four more).
constexpr std::string_view kFactKeys[] = {"x > 0", "n >= 0", "numeric_domain:REAL", "algebraic_structure:RING"};

inline std::string fact(std::size_t index, std::string_view key) {
  return R"({"subject":"s)" + std::to_string(index) + R"(","key":")" + std::string(key) + "\"}";
}

// LEGACY_EQUALITY FACT_MERGE of `facts` facts onto an empty list.
inline std::string fact_merge_request(std::size_t facts) {
  std::string request = R"({"kernel":"B","operation":"LEGACY_EQUALITY","action":"FACT_MERGE","other_facts":[)";
  for (std::size_t i = 0; i < facts; ++i) {
    if (i > 0) request += ',';
    request += fact(i / std::size(kFactKeys), kFactKeys[i % std::size(kFactKeys)]);
  }
  return request + "]}";
}

// A balanced sum of `terms` terms \frac{x^{k}+i}{y+i+1}, six to a
// parenthesised group, the groups joined pairwise in parentheses: a formula
// that grows in width and only logarithmically in depth (42 terms are about
// 0.9 kB, 400 about 10 kB and 4,100 about 106 kB).
inline std::string balanced_fraction_sum(std::size_t terms) {
  constexpr std::size_t kGroup = 6;
  auto term = [](std::size_t i) {
    const std::string index = std::to_string(i);
    return "\\frac{x^{" + std::to_string(i % 5 + 1) + "}+" + index + "}{y+" + index + "+1}";
  };
  // Terms [first, first + count) as a balanced sum of groups.
  auto sum = [&](auto& self, std::size_t first, std::size_t count) -> std::string {
    if (count <= kGroup) {
      std::string group = "(";
      for (std::size_t i = first; i < first + count; ++i) group += (i == first ? "" : "+") + term(i);
      return group + ")";
    }
    const std::size_t groups = (count + kGroup - 1) / kGroup;
    const std::size_t left = groups / 2 * kGroup;
    return "(" + self(self, first, left) + "+" + self(self, first + left, count - left) + ")";
  };
  return sum(sum, 0, terms);
}

enum class Refusal { Error, Allowed };

// Sends `request` once per iteration on one context, after one untimed
// call. An answer that is NULL (unless refusals are allowed) or that lacks
// `expected` ends the benchmark with an error. Returns whether the last call
// answered.
inline bool time_kernel_request(benchmark::State& state, const std::string& request,
                                std::string_view expected = {}, Refusal refusal = Refusal::Error) {
  QZ_Context* context = qz_context_create();
  // One untimed call first: the rows time a request sent again on a context
  // that keeps the memory of the call before, not the first call's fresh
  // memory (the only call of a slow row).
  qz_string_free(qz_kernel_execute_json(context, request.c_str()));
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
