// qz_verify_pair on identity pairs a scientist writes, read from
// bench/identity_pairs.tsv, the table bench/python/verify_pair_identities.py
// also times SymPy on. Each iteration is the whole call a caller makes: both
// sides read from TeX, the pair verified, the result and the formulas freed,
// on one context. One row a pair, BM_VerifyPairIdentity/<name>; the counter
// "status" is the verdict's code. A pair told apart stops its row with an
// error: every pair of the table is an identity.
#include <benchmark/benchmark.h>

#include <fstream>
#include <string>
#include <vector>

#include "quorlin.h"

namespace {

struct IdentityPair {
  std::string name;
  std::string theory_tex;
  std::string implementation_tex;
};

// The table's lines split at tabs; lines that are empty or start with '#'
// are comments. The SymPy fields after the first three are for the Python side.
std::vector<IdentityPair> read_identity_pairs(const char* path) {
  std::vector<IdentityPair> pairs;
  std::ifstream file(path);
  std::string line;
  while (std::getline(file, line)) {
    if (line.empty() || line.front() == '#') continue;
    std::vector<std::string> fields;
    std::size_t start = 0;
    for (std::size_t tab; (tab = line.find('\t', start)) != std::string::npos; start = tab + 1) {
      fields.push_back(line.substr(start, tab - start));
    }
    fields.push_back(line.substr(start));
    if (fields.size() >= 3) pairs.push_back({fields[0], fields[1], fields[2]});
  }
  return pairs;
}

// The context's last error as a string the benchmark keeps.
std::string last_error(const QZ_Context* context) {
  char* text = qz_context_last_error(context);
  std::string copy = text ? text : "no error stored";
  qz_string_free(text);
  return copy;
}

void BM_VerifyPairIdentity(benchmark::State& state, const IdentityPair& pair) {
  QZ_Context* context = qz_context_create();
  QZ_Status status = QZ_STATUS_INVALID_ARGUMENT;
  for (auto _ : state) {
    QZ_Formula* theory = qz_formula_from_tex(context, pair.theory_tex.c_str());
    QZ_Formula* implementation = theory ? qz_formula_from_tex(context, pair.implementation_tex.c_str()) : nullptr;
    if (!implementation) {
      state.SkipWithError(("TeX not read: " + last_error(context)).c_str());
      qz_formula_free(theory);
      break;
    }
    QZ_Result* result = qz_verify_pair(context, theory, implementation);
    status = qz_result_status(result);
    qz_result_free(result);
    qz_formula_free(implementation);
    qz_formula_free(theory);
    if (status == QZ_STATUS_DIVERGED || status == QZ_STATUS_INVALID_ARGUMENT) {
      state.SkipWithError(status == QZ_STATUS_DIVERGED ? "an identity told apart"
                                                       : ("verify_pair refused: " + last_error(context)).c_str());
      break;
    }
  }
  state.counters["status"] = status;
  qz_context_free(context);
}

[[maybe_unused]] const bool kIdentityPairsRegistered = [] {
  for (const IdentityPair& pair : read_identity_pairs(QUORLIN_BENCH_IDENTITY_PAIRS)) {
    benchmark::RegisterBenchmark(("BM_VerifyPairIdentity/" + pair.name).c_str(), BM_VerifyPairIdentity, pair)
        ->Unit(benchmark::kMicrosecond);
  }
  return true;
}();

}  // namespace
