// PROPAGATE_ERROR_GRAPH through the kernel: reading the request, walking the
// expression, composing at every node, and writing the response.
//
// BM_PropagateWideAdd: one "Add" of 10^2, 10^3 and 10^4 operands, each with
// a component whose bound is a number. The root composes every component at
// once and its trace repeats the composed bound per component, so at 10^4 the
// composition's own result budget refuses it (the node becomes an obligation,
// and the fallback composition is refused too); "answered" says which.
//
// BM_PropagateDeepChain: a left-deep chain of 62 "Add" nodes (as deep as the
// reader takes inside a request) whose every node adds 1, 10 or 100 leaves,
// each with a component whose bound is a number: nodes grow with the width
// while the depth stays.
//
// BM_PropagateChainOfWideOperands: a left-deep chain of 27 "Add" nodes whose
// right operand carries 10 or 140 components whose bounds are variables
// (about 900 kB at 140). Each node's bound holds the
// bound below it, so at 140 components a node's trace soon passes the result
// budget and the node becomes an obligation, refused before its trace is
// built; BM_SemanticHashOfChainSize is SEMANTIC_HASH of a flat expression of
// the same number of bytes as the 140-component request, the yardstick for
// its cost.
#include <benchmark/benchmark.h>

#include <string>

#include "kernel_requests.h"
#include "quorlin.h"

namespace {

constexpr std::size_t kChainDepth = 62;

std::string component(std::size_t i) {
  std::string id = std::to_string(i);
  return R"({"component_id":"c)" + id + R"(","source":"ROUNDING","expression":null,"metric":"ABSOLUTE",)"
         R"("bound":{"status":"SYMBOLIC_BOUND","metric":"ABSOLUTE","expression":1e-16},"proof_status":"P",)"
         R"("origin_id":"o","semantic_cause_id":"cause)" + id + R"("})";
}

// A component whose bound is a variable of its own, so composed bounds keep
// every term instead of folding into one number.
std::string symbolic_component(std::size_t i) {
  std::string id = std::to_string(i);
  return R"({"component_id":"c)" + id + R"(","source":"ROUNDING","expression":null,"metric":"ABSOLUTE",)"
         R"("bound":{"status":"SYMBOLIC_BOUND","metric":"ABSOLUTE","expression":{"op":"FreeVariable","name":"u)" +
         id + R"("}},"proof_status":"P","origin_id":"o","semantic_cause_id":"cause)" + id + R"("})";
}

const char* kLeaf = R"({"op":"FreeVariable","name":"x"})";

std::string request(const std::string& expression, const std::string& locals) {
  return R"({"kernel":"C","operation":"PROPAGATE_ERROR_GRAPH","expression":)" + expression +
         R"(,"local_components":{)" + locals + "}}";
}

std::string wide_add(std::size_t operands) {
  std::string expression = R"({"op":"Add","args":[)";
  std::string locals;
  for (std::size_t i = 0; i < operands; ++i) {
    expression += std::string(i ? "," : "") + kLeaf;
    locals += std::string(i ? "," : "") + "\"/args/" + std::to_string(i) + "\":[" + component(i) + "]";
  }
  return request(expression + "]}", locals);
}

// Add(Add(... Add(x, leaves...) ..., leaves...), leaves...): the node at depth
// d sits at /args/0 repeated d times, its leaves at /args/1 to /args/width.
std::string deep_chain(std::size_t width) {
  std::string leaves;
  for (std::size_t j = 0; j < width; ++j) leaves += std::string(",") + kLeaf;
  std::string expression;
  for (std::size_t d = 0; d < kChainDepth; ++d) expression += R"({"op":"Add","args":[)";
  expression += kLeaf;
  for (std::size_t d = 0; d < kChainDepth; ++d) expression += leaves + "]}";
  std::string locals;
  std::string path;
  std::size_t next = 0;
  for (std::size_t d = 0; d < kChainDepth; ++d) {
    for (std::size_t j = 1; j <= width; ++j) {
      locals += std::string(next ? "," : "") + "\"" + path + "/args/" + std::to_string(j) + "\":[" +
                component(next) + "]";
      ++next;
    }
    path += "/args/0";
  }
  return request(expression, locals);
}

// Add(Add(... Add(x, y) ..., y), y) with `nodes` "Add" nodes, the right
// operand of each carrying `width` components with symbolic bounds.
std::string chain_of_wide_operands(std::size_t nodes, std::size_t width) {
  std::string expression;
  for (std::size_t d = 0; d < nodes; ++d) expression += R"({"op":"Add","args":[)";
  expression += kLeaf;
  for (std::size_t d = 0; d < nodes; ++d) expression += std::string(",") + kLeaf + "]}";
  std::string locals;
  std::string path;
  std::size_t next = 0;
  for (std::size_t d = 0; d < nodes; ++d) {
    locals += std::string(d ? "," : "") + "\"" + path + "/args/1\":[";
    for (std::size_t j = 0; j < width; ++j) locals += std::string(j ? "," : "") + symbolic_component(next++);
    locals += "]";
    path += "/args/0";
  }
  return request(expression, locals);
}

constexpr std::size_t kChainNodes = 27;
constexpr std::size_t kWideOperand = 140;

void BM_PropagateChainOfWideOperands(benchmark::State& state) {
  const std::string text = chain_of_wide_operands(kChainNodes, static_cast<std::size_t>(state.range(0)));
  const bool answered =
      quorlin::bench::time_kernel_request(state, text, "PROPAGATE_ERROR_GRAPH", quorlin::bench::Refusal::Allowed);
  state.counters["answered"] = answered ? 1 : 0;
  state.counters["request_kB"] = static_cast<double>(text.size()) / 1000;
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_PropagateChainOfWideOperands)->Arg(10)->Arg(kWideOperand)->Unit(benchmark::kMillisecond);

// f(x, x, ..., x) filling as many bytes as the 140-component chain request.
void BM_SemanticHashOfChainSize(benchmark::State& state) {
  const std::size_t bytes = chain_of_wide_operands(kChainNodes, kWideOperand).size();
  std::string text = R"({"kernel":"B","operation":"SEMANTIC_HASH","expression":{"op":"FunctionCall","name":"f","args":[)";
  for (bool first = true; text.size() + 3 < bytes; first = false) text += std::string(first ? "" : ",") + kLeaf;
  text += "]}}";
  quorlin::bench::time_kernel_request(state, text, "semantic_hash");
  state.counters["request_kB"] = static_cast<double>(text.size()) / 1000;
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_SemanticHashOfChainSize)->Unit(benchmark::kMillisecond);

void BM_PropagateWideAdd(benchmark::State& state) {
  const std::string text = wide_add(static_cast<std::size_t>(state.range(0)));
  const bool answered = quorlin::bench::time_kernel_request(state, text, "TOTAL_ERROR_BOUND_VERIFIED",
                                                            quorlin::bench::Refusal::Allowed);
  state.counters["answered"] = answered ? 1 : 0;
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_PropagateWideAdd)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_PropagateDeepChain(benchmark::State& state) {
  const auto width = static_cast<std::size_t>(state.range(0));
  const std::string text = deep_chain(width);
  quorlin::bench::time_kernel_request(state, text, "TOTAL_ERROR_BOUND_VERIFIED");
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(kChainDepth * (width + 1)));
}
BENCHMARK(BM_PropagateDeepChain)->Arg(1)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);

}  // namespace
