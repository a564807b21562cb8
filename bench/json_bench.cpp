// Reader and writer throughput on generated expression IR of growing size,
// and side by side with RapidJSON (when it is installed) on the shared JSON
// corpus and a generated 4 MB expression document.
//
// The side-by-side cases time both libraries in the same iteration over the
// same bytes and report the ratio as the counter "vs_rapidjson": RapidJSON's
// time over ours, so a value of 1 or more means we are at least as fast. The
// reading cases also report "vs_rapidjson_utf8", the same against RapidJSON
// checking its input is well-formed UTF-8 as our reader always does, and
// "destroy_per_parse", the time taken to free the parsed tree over the time
// taken to read it.
#include <benchmark/benchmark.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#ifdef QUORLIN_BENCH_RAPIDJSON
#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>
#endif

#include "json/text.h"

namespace {

using quorlin::json::Array;
using quorlin::json::Object;
using quorlin::json::Value;

// A random expression tree shaped like real IR: operation nodes with operand
// arrays, variables, integer and double constants, and source locations.
Value make_expression(std::mt19937_64& random, int depth) {
  static const char* const kOperations[] = {"Add", "Multiply", "Subtract", "Divide", "Power"};
  static const char* const kNames[] = {"x", "y", "theta", "alpha_1", "n", "sigma"};
  std::uniform_int_distribution<int> pick(0, 9);
  int choice = depth <= 0 ? pick(random) % 3 : pick(random);
  if (choice == 0) {
    return Object{{"name", kNames[random() % 6]}, {"op", "FreeVariable"}};
  }
  if (choice == 1) {
    return Object{{"op", "Constant"}, {"value", static_cast<std::uint64_t>(random() % 1000)}};
  }
  if (choice == 2) {
    std::uniform_real_distribution<double> real(-1e3, 1e3);
    return Object{{"op", "Constant"}, {"value", real(random)}};
  }
  Array args;
  args.push_back(make_expression(random, depth - 1));
  args.push_back(make_expression(random, depth - 1));
  Object location{{"path", "src/model/kernel.py"},
                  {"start_line", static_cast<std::uint64_t>(random() % 5000)},
                  {"start_column", static_cast<std::uint64_t>(random() % 120)}};
  return Object{{"args", std::move(args)},
                {"op", kOperations[random() % 5]},
                {"source_location", std::move(location)}};
}

// A document of about `bytes` bytes of compact text.
Value make_document(std::size_t bytes) {
  std::mt19937_64 random(42);
  Array expressions;
  std::size_t written = 0;
  while (written < bytes) {
    Value expression = make_expression(random, 6);
    written += quorlin::json::to_compact(expression).size() + 1;
    expressions.push_back(std::move(expression));
  }
  return Object{{"kind", "MATHEMATICAL_IR"}, {"payload", std::move(expressions)},
                {"schema_version", "1.0"}};
}

void BM_Read(benchmark::State& state) {
  std::string text = quorlin::json::to_compact(make_document(static_cast<std::size_t>(state.range(0))));
  for (auto _ : state) {
    Value value = quorlin::json::parse(text);
    benchmark::DoNotOptimize(value);
    // Releasing the tree is not reading: keep it out of the figure.
    state.PauseTiming();
    value = Value();
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

void BM_WriteCompact(benchmark::State& state) {
  Value document = make_document(static_cast<std::size_t>(state.range(0)));
  std::size_t size = quorlin::json::to_compact(document).size();
  for (auto _ : state) {
    std::string text = quorlin::json::to_compact(document);
    benchmark::DoNotOptimize(text);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
}

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// Reads the whole of the named file; empty when it cannot be read.
std::string read_file(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return {};
  std::ostringstream contents;
  contents << file.rdbuf();
  return contents.str();
}

void read_side_by_side(benchmark::State& state, const std::string& text) {
  double ours = 0.0;
  double destroy = 0.0;
  [[maybe_unused]] double peer = 0.0;
  [[maybe_unused]] double validating_peer = 0.0;
  for (auto _ : state) {
    Clock::time_point start = Clock::now();
    Value value = quorlin::json::parse(text);
    benchmark::DoNotOptimize(value);
    const double parsed = seconds_since(start);
    ours += parsed;
    state.SetIterationTime(parsed);
    start = Clock::now();
    value = Value();
    benchmark::ClobberMemory();
    destroy += seconds_since(start);
#ifdef QUORLIN_BENCH_RAPIDJSON
    start = Clock::now();
    rapidjson::Document document;
    document.Parse<rapidjson::kParseFullPrecisionFlag>(text.data(), text.size());
    benchmark::DoNotOptimize(document);
    peer += seconds_since(start);
    if (document.HasParseError()) state.SkipWithError("RapidJSON could not read the input");
    // Our reader refuses ill-formed UTF-8; RapidJSON checks it only when asked.
    start = Clock::now();
    rapidjson::Document validated;
    validated.Parse<rapidjson::kParseFullPrecisionFlag | rapidjson::kParseValidateEncodingFlag>(text.data(),
                                                                                                 text.size());
    benchmark::DoNotOptimize(validated);
    validating_peer += seconds_since(start);
#endif
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
  state.counters["destroy_per_parse"] = destroy / ours;
#ifdef QUORLIN_BENCH_RAPIDJSON
  state.counters["vs_rapidjson"] = peer / ours;
  state.counters["vs_rapidjson_utf8"] = validating_peer / ours;
#endif
}

void write_side_by_side(benchmark::State& state, const std::string& text) {
  const Value value = quorlin::json::parse(text);
  const std::size_t size = quorlin::json::to_compact(value).size();
  double ours = 0.0;
  [[maybe_unused]] double peer = 0.0;
#ifdef QUORLIN_BENCH_RAPIDJSON
  rapidjson::Document document;
  document.Parse<rapidjson::kParseFullPrecisionFlag>(text.data(), text.size());
#endif
  for (auto _ : state) {
    Clock::time_point start = Clock::now();
    std::string written = quorlin::json::to_compact(value);
    benchmark::DoNotOptimize(written);
    const double wrote = seconds_since(start);
    ours += wrote;
    state.SetIterationTime(wrote);
#ifdef QUORLIN_BENCH_RAPIDJSON
    start = Clock::now();
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    document.Accept(writer);
    benchmark::DoNotOptimize(buffer.GetString());
    peer += seconds_since(start);
#endif
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
#ifdef QUORLIN_BENCH_RAPIDJSON
  state.counters["vs_rapidjson"] = peer / ours;
#endif
}

// Registers the side-by-side cases for every corpus file present and for the
// generated expression document.
const bool kSideBySideRegistered = [] {
  std::vector<std::pair<std::string, std::string>> inputs;
  for (const char* name : {"twitter.json", "citm_catalog.json", "canada.json"}) {
    std::string text = read_file(std::string(QUORLIN_BENCH_DATA_DIR) + "/" + name);
    if (!text.empty()) inputs.emplace_back(name, std::move(text));
  }
  inputs.emplace_back("expressions_4MB", quorlin::json::to_compact(make_document(4'000'000)));
  for (auto& [name, text] : inputs) {
    benchmark::RegisterBenchmark(("BM_ReadSideBySide/" + name).c_str(),
                                 [text](benchmark::State& state) { read_side_by_side(state, text); })
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("BM_WriteSideBySide/" + name).c_str(),
                                 [text](benchmark::State& state) { write_side_by_side(state, text); })
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
  }
  return true;
}();

BENCHMARK(BM_Read)->Arg(40'000)->Arg(400'000)->Arg(4'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteCompact)->Arg(40'000)->Arg(400'000)->Arg(4'000'000)->Unit(benchmark::kMillisecond);

}  // namespace
