// Parallel execution semantics through PARALLEL_ANALYZE kernel requests: the
// classification of call sites, their claims and diagnostics, and the summary.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "json/text.h"
#include "kernel_harness.h"

namespace {

using quorlin::testing::expect_kernel;
using quorlin::testing::KernelCase;
using quorlin::testing::refused;
using quorlin::testing::run_kernel;

// Fixes kernel and operation, so a row holds just the request members, the expected result text
// and the expected refusal; a row fills one of the last two and leaves the other empty.
void expect_parallel(const KernelCase& c) { expect_kernel("C", "PARALLEL_ANALYZE", c); }

// Yields the members of a request without the outer braces. The calls are pasted in as raw JSON
// text, so the caller supplies the brackets of the array, and `floating` is written as a JSON
// boolean rather than a string.
std::string analyze(std::string_view calls, bool floating = false) {
  return std::string(R"("action":"ANALYZE","floating":)") + (floating ? "true" : "false") + R"(,"calls":)" +
         std::string(calls);
}

// One row of the classification table: `call` is the JSON of a single call, and the other three
// are compared with the one operation in the answer. `policy` and `contract` are read only when
// `kind` is filled.
struct Classified {
  std::string call;
  std::string kind;  // empty: not recognised
  std::string policy;
  std::string contract;
};

TEST(Parallel, CallsAreClassifiedByTheFirstRuleThatHolds) {
  // The order of the rules shows where a call fits more than one. `da.submit` has a Dask prefix
  // but is a distributed task by its short name; `ThreadPool.map` contains "Thread" but is a
  // parallel map because of the pool. Letter case matters for the pool, so `POOL.map` is nothing,
  // but not for the thread, as `worker_ThReAd.run` shows. For the NumPy rule neither the short
  // name `sum` alone (`math.fsum`) nor the `np.` prefix alone (`np.linalg.norm`) is enough.
  const Classified cases[] = {
      {R"({"callable":"dask.distributed.Client.map","short":"map"})", "distributed_task", "DISTRIBUTED",
       "DASK_DISTRIBUTED_SCHEDULER"},
      // Without its final dot the distributed prefix is only a Dask graph.
      {R"({"callable":"dask.distributed","short":"x"})", "dask_graph", "PARALLEL_DETERMINISTIC",
       "DASK_GRAPH_SCHEDULER"},
      {R"({"callable":"client.compute","short":"compute"})", "distributed_task", "DISTRIBUTED",
       "DASK_DISTRIBUTED_SCHEDULER"},
      {R"({"callable":"Client.run","short":"run"})", "distributed_task", "DISTRIBUTED", "DASK_DISTRIBUTED_SCHEDULER"},
      {R"({"callable":"da.submit","short":"submit"})", "distributed_task", "DISTRIBUTED", "DASK_DISTRIBUTED_SCHEDULER"},
      {R"({"callable":"futures.gather","short":"gather"})", "distributed_task", "DISTRIBUTED",
       "DASK_DISTRIBUTED_SCHEDULER"},
      {R"({"callable":"arr.persist","short":"persist"})", "dask_graph", "PARALLEL_DETERMINISTIC",
       "DASK_GRAPH_SCHEDULER"},
      {R"({"callable":"da.map_blocks","short":"map_blocks","backend_status":"UNKNOWN"})", "dask_graph",
       "UNKNOWN_EXECUTION_POLICY", "DASK_BACKEND_UNRESOLVED"},
      {R"({"callable":"da.map_blocks","short":"map_blocks","backend_status":"unknown"})", "dask_graph",
       "PARALLEL_DETERMINISTIC", "DASK_GRAPH_SCHEDULER"},
      {R"({"callable":"da.sum","short":"sum"})", "dask_graph", "PARALLEL_REORDERABLE", "DASK_GRAPH_SCHEDULER"},
      {R"({"callable":"da.sum","short":"sum","backend_status":"UNKNOWN"})", "dask_graph", "UNKNOWN_EXECUTION_POLICY",
       "DASK_BACKEND_UNRESOLVED"},
      {R"({"callable":"ThreadPool.map","short":"map"})", "parallel_map", "PARALLEL_DETERMINISTIC",
       "PROCESS_OR_FUTURE_SCHEDULER"},
      {R"({"callable":"my_executor.starmap","short":"starmap"})", "parallel_map", "PARALLEL_DETERMINISTIC",
       "PROCESS_OR_FUTURE_SCHEDULER"},
      {R"({"callable":"pool.imap_unordered","short":"imap_unordered"})", "parallel_map", "PARALLEL_NONDETERMINISTIC",
       "PROCESS_OR_FUTURE_SCHEDULER"},
      {R"({"callable":"Executor.map_async","short":"map_async"})", "parallel_map", "PARALLEL_NONDETERMINISTIC",
       "PROCESS_OR_FUTURE_SCHEDULER"},
      // A map without a pool or executor is no parallel map.
      {R"({"callable":"builtins.map","short":"map"})", "", "", ""},
      {R"({"callable":"POOL.map","short":"map"})", "", "", ""},
      {R"({"callable":"THREADS.map","short":"map"})", "thread", "PARALLEL_NONDETERMINISTIC", "THREAD_INTERLEAVING"},
      {R"({"callable":"threading.Thread","short":"Thread"})", "thread", "PARALLEL_NONDETERMINISTIC",
       "THREAD_INTERLEAVING"},
      {R"({"callable":"t.start","short":"start"})", "thread", "PARALLEL_NONDETERMINISTIC", "THREAD_INTERLEAVING"},
      {R"({"callable":"worker_ThReAd.run","short":"run"})", "thread", "PARALLEL_NONDETERMINISTIC",
       "THREAD_INTERLEAVING"},
      {R"({"callable":"cupy.sum","short":"sum"})", "gpu_kernel", "GPU_PARALLEL", "DEVICE_BACKEND_CONTRACT"},
      {R"({"callable":"torch.matmul","short":"matmul"})", "gpu_kernel", "GPU_PARALLEL", "DEVICE_BACKEND_CONTRACT"},
      {R"({"callable":"jax.numpy.dot","short":"dot"})", "gpu_kernel", "GPU_PARALLEL", "DEVICE_BACKEND_CONTRACT"},
      {R"({"callable":"np.dot","short":"dot"})", "threaded_blas_or_reduction", "UNKNOWN_EXECUTION_POLICY",
       "THREAD_COUNT_AND_BACKEND_NOT_PINNED"},
      {R"({"callable":"numpy.einsum","short":"einsum"})", "threaded_blas_or_reduction", "UNKNOWN_EXECUTION_POLICY",
       "THREAD_COUNT_AND_BACKEND_NOT_PINNED"},
      {R"({"callable":"math.fsum","short":"sum"})", "", "", ""},
      {R"({"callable":"np.linalg.norm","short":"norm"})", "", "", ""},
      {R"({"callable":7,"short":["sum"]})", "", "", ""},
      {R"([1,2])", "", "", ""},
  };
  for (const Classified& c : cases) {
    const std::string request = R"({"kernel":"C","operation":"PARALLEL_ANALYZE",)" + analyze("[" + c.call + "]") + "}";
    const std::string response = run_kernel(request.c_str()).response;
    ASSERT_FALSE(response.empty()) << c.call;
    // The result is copied out while the parsed response, a temporary, still exists; `operations`
    // then refers into that copy and stays valid for the rest of the loop body.
    const quorlin::json::Value result = *quorlin::json::parse(response).get("result");
    const quorlin::json::Array& operations = result.get("operations")->as_array();
    // An unrecognised call is not an error: the request succeeds and the call has no operation.
    // Malformed calls, such as a number as `callable` or an array in place of the object, take the
    // same route.
    if (c.kind.empty()) {
      EXPECT_TRUE(operations.empty()) << c.call;
      continue;
    }
    ASSERT_EQ(operations.size(), 1u) << c.call;
    EXPECT_EQ(operations[0].get("kind")->as_string(), c.kind) << c.call;
    EXPECT_EQ(operations[0].get("policy")->as_string(), c.policy) << c.call;
    EXPECT_EQ(operations[0].get("scheduler_contract")->as_string(), c.contract) << c.call;
  }
}

// The seven claims in key order: bitwise, cross-iteration, tolerance, map,
// exact-domain reduction, reduction order, data race.
std::string claims(std::string_view bitwise, std::string_view cross, std::string_view tolerance,
                   std::string_view map, std::string_view exact_domain, std::string_view order,
                   std::string_view race) {
  // The keys stand in ascending order, as in the library's compact JSON text. The quotes around
  // each value are added here, so the arguments are bare words.
  return R"({"BITWISE_REPRODUCIBLE":")" + std::string(bitwise) + R"(","CROSS_ITERATION_DEPENDENCY":")" +
         std::string(cross) + R"(","NUMERICALLY_REPRODUCIBLE_WITHIN_TOLERANCE":")" + std::string(tolerance) +
         R"(","PARALLEL_MAP_EQUIVALENT":")" + std::string(map) +
         R"(","PARALLEL_REDUCTION_EQUIVALENT_OVER_EXACT_DOMAIN":")" + std::string(exact_domain) +
         R"(","PARALLEL_REDUCTION_ORDER_DIFFERS":")" + std::string(order) + R"(","POTENTIAL_DATA_RACE":")" +
         std::string(race) + "\"}";
}

// Marks a claim that has no bearing on the kind of call, such as map equivalence for a reduction.
// It differs from `kNotDetected`, which the race and dependency claims carry when the worker facts
// show neither.
constexpr std::string_view kNA = "NOT_APPLICABLE";
constexpr std::string_view kNotDetected = "NOT_DETECTED_STATICALLY";
constexpr std::string_view kScheduler = "ESTABLISHED_UNDER_SCHEDULER_CONTRACT";

// The defaults are what a call without these members yields: an absent `source_span` becomes an
// empty object and an absent `worker` becomes null. A span given as null stays null, as the
// `cupy.sum` row checks. `span` and `worker` are JSON text, so a worker name must bring its own
// quotes.
std::string operation(std::string_view callable, const std::string& call_claims, std::string_view kind,
                      std::string_view policy, std::string_view contract, std::string_view span = "{}",
                      std::string_view worker = "null") {
  return R"({"callable":")" + std::string(callable) + R"(","claims":)" + call_claims + R"(,"kind":")" +
         std::string(kind) + R"(","policy":")" + std::string(policy) + R"(","scheduler_contract":")" +
         std::string(contract) + R"(","source_span":)" + std::string(span) + R"(,"worker":)" + std::string(worker) +
         "}";
}

// `summary` and the two lists are JSON text. In the rows below the analysis is unresolved when
// there is a diagnostic or when the overall policy is UNKNOWN_EXECUTION_POLICY; one of the two is
// enough.
std::string analysis(const std::string& summary, std::string_view diagnostics, std::string_view operations,
                     std::string_view policy, bool resolved) {
  return R"({"claims":)" + summary + R"(,"diagnostics":)" + std::string(diagnostics) + R"(,"operations":)" +
         std::string(operations) + R"(,"overall_policy":")" + std::string(policy) + R"(","status":")" +
         (resolved ? "PARALLEL_SEMANTICS_RESOLVED" : "PARALLEL_SEMANTICS_UNRESOLVED") + "\"}";
}

// The summary when no call was recognised. `kNA` is a compile-time constant, so it is ready when
// this string is built during static initialisation.
const std::string kNothing = claims(kNA, kNA, kNA, kNA, kNA, kNA, kNA);

TEST(Parallel, ClaimsDiagnosticsAndSummary) {
  // A reduction may combine its terms in a different order, so bitwise equality is not established
  // and the equivalence claim holds only under associativity.
  const std::string reduction_claims =
      claims("NOT_ESTABLISHED", kNotDetected, kNA, kNA, "ESTABLISHED_UNDER_ASSOCIATIVITY", "POSSIBLE", kNotDetected);
  const std::string floating_reduction_claims =
      claims("NOT_ESTABLISHED", kNotDetected, "REQUIRES_TOLERANCE_CONTRACT", kNA, "ESTABLISHED_UNDER_ASSOCIATIVITY",
             "POSSIBLE", kNotDetected);
  const std::string pure_map_claims =
      claims(kScheduler, kNotDetected, kNA, "ESTABLISHED_UNDER_PURITY_CONTRACT", kNA, kNA, kNotDetected);
  const std::string gpu_claims = claims(kScheduler, kNotDetected, kNA, kNA, kNA, kNA, kNotDetected);
  const std::string dask_sum = operation("da.sum", reduction_claims, "dask_graph", "PARALLEL_REORDERABLE",
                                         "DASK_GRAPH_SCHEDULER");
  const std::string pool_map = operation("pool.map", pure_map_claims, "parallel_map", "PARALLEL_DETERMINISTIC",
                                         "PROCESS_OR_FUTURE_SCHEDULER", R"({"line":3})", R"("f")");
  const std::string torch = operation("torch.exp", gpu_claims, "gpu_kernel", "GPU_PARALLEL", "DEVICE_BACKEND_CONTRACT");
  // The summary merges the operations claim by claim: an agreed value is kept and a differing one
  // becomes MIXED. With `da.sum` and `torch.exp` the bitwise claim is NOT_ESTABLISHED against the
  // scheduler claim, hence MIXED, while both say NOT_APPLICABLE for the map and keep it. In the
  // `pool.map` row the worker raises no race because `x` is also a local name, `range` does not
  // count as shared state and 7 is no string. The `len` row shows that worker facts of an
  // unrecognised call are dropped.
  const KernelCase cases[] = {
      {analyze("[]"), analysis(kNothing, "[]", "[]", "SEQUENTIAL", true), ""},
      {analyze(R"([{"callable":"len","short":"len","worker_features":{"mutating_call":true}},3,null])"),
       analysis(kNothing, "[]", "[]", "SEQUENTIAL", true), ""},
      {analyze(R"([{"callable":"da.sum","short":"sum"}])"),
       analysis(reduction_claims, "[]", "[" + dask_sum + "]", "PARALLEL_REORDERABLE", true), ""},
      // "floating" only changes the tolerance claim of reductions.
      {analyze(R"([{"callable":"da.sum","short":"sum"},{"callable":"torch.exp","short":"exp"}])", true),
       analysis(claims("MIXED", kNotDetected, "MIXED", kNA, "MIXED", "MIXED", kNotDetected), "[]",
                "[" +
                    operation("da.sum", floating_reduction_claims, "dask_graph", "PARALLEL_REORDERABLE",
                              "DASK_GRAPH_SCHEDULER") +
                    "," + torch + "]",
                "GPU_PARALLEL", true),
       ""},
      {analyze(R"([{"callable":"pool.map","short":"map","source_span":{"line":3},"worker":"f",)"
               R"("worker_features":{"loaded_names":["x","range",7],"local_names":["x"]}}])"),
       analysis(pure_map_claims, "[]", "[" + pool_map + "]", "PARALLEL_DETERMINISTIC", true), ""},
      // A reduction on a device keeps its device policy.
      {analyze(R"([{"callable":"cupy.sum","short":"sum","source_span":null}])"),
       analysis(reduction_claims, "[]",
                "[" + operation("cupy.sum", reduction_claims, "gpu_kernel", "GPU_PARALLEL", "DEVICE_BACKEND_CONTRACT",
                                "null") +
                    "]",
                "GPU_PARALLEL", true),
       ""},
      {analyze(R"([{"callable":"np.dot","short":"dot"}])"),
       analysis(reduction_claims, "[]",
                "[" + operation("np.dot", reduction_claims, "threaded_blas_or_reduction", "UNKNOWN_EXECUTION_POLICY",
                                "THREAD_COUNT_AND_BACKEND_NOT_PINNED") +
                    "]",
                "UNKNOWN_EXECUTION_POLICY", false),
       ""},
  };
  for (const KernelCase& c : cases) expect_parallel(c);
}

TEST(Parallel, WorkersThatTouchSharedStateAreReported) {
  const std::string span = R"({"line":9})";
  // A read of a module alias: a potential race, no dependency between iterations.
  const std::string reading_claims =
      claims("NOT_ESTABLISHED", kNotDetected, kNA, "NOT_ESTABLISHED", kNA, kNA, "DETECTED");
  const std::string race = R"({"code":"POTENTIAL_DATA_RACE","message":"shared mutation in worker for torch.map","source_span":{"line":9}})";
  const std::string dependency =
      R"({"code":"CROSS_ITERATION_DEPENDENCY","message":"worker iterations may depend on shared state for torch.map","source_span":{"line":9}})";
  const std::string mutating_claims = claims("NOT_ESTABLISHED", "DETECTED", kNA, "NOT_ESTABLISHED", kNA, kNA, "DETECTED");
  // The text stops right after the `worker_features` key; each row adds the features object and
  // the closing `}]`. `torch.map` fits here because a device call keeps GPU_PARALLEL even with a
  // racing worker, so the unresolved status in these rows comes from the diagnostics and not from
  // the policy.
  const std::string map_call = R"([{"callable":"torch.map","short":"map","source_span":{"line":9},"worker_features":)";
  // `np` is loaded but not local, so it is shared; `i` is local and does not count. A Subscript
  // target writes into an object that may be shared, which brings both diagnostics, the race first
  // and the dependency second; `has_global_nonlocal` alone brings just the race.
  const KernelCase cases[] = {
      {analyze(map_call + R"({"loaded_names":["np","i"],"local_names":["i"]}}])"),
       analysis(reading_claims, "[" + race + "]",
                "[" + operation("torch.map", reading_claims, "gpu_kernel", "GPU_PARALLEL", "DEVICE_BACKEND_CONTRACT",
                                span) +
                    "]",
                "GPU_PARALLEL", false),
       ""},
      {analyze(map_call + R"({"has_global_nonlocal":true}}])"),
       analysis(reading_claims, "[" + race + "]",
                "[" + operation("torch.map", reading_claims, "gpu_kernel", "GPU_PARALLEL", "DEVICE_BACKEND_CONTRACT",
                                span) +
                    "]",
                "GPU_PARALLEL", false),
       ""},
      {analyze(map_call + R"({"assignment_target_kinds":["Name","Subscript"]}}])"),
       analysis(mutating_claims, "[" + race + "," + dependency + "]",
                "[" + operation("torch.map", mutating_claims, "gpu_kernel", "GPU_PARALLEL", "DEVICE_BACKEND_CONTRACT",
                                span) +
                    "]",
                "GPU_PARALLEL", false),
       ""},
      // Flags count only when true; lists keep only their strings; features
      // that are no object are no facts.
      {analyze(map_call + R"({"mutating_call":"yes","has_global_nonlocal":1,"assignment_target_kinds":"Subscript","loaded_names":[1,"len"]}}])"),
       analysis(claims(kScheduler, kNotDetected, kNA, "ESTABLISHED_UNDER_PURITY_CONTRACT", kNA, kNA, kNotDetected), "[]",
                "[" + operation("torch.map",
                                claims(kScheduler, kNotDetected, kNA, "ESTABLISHED_UNDER_PURITY_CONTRACT", kNA, kNA,
                                       kNotDetected),
                                "gpu_kernel", "GPU_PARALLEL", "DEVICE_BACKEND_CONTRACT", span) +
                    "]",
                "GPU_PARALLEL", true),
       ""},
  };
  for (const KernelCase& c : cases) expect_parallel(c);
}

// A scheduler that keeps result order does not make a racing worker
// deterministic: such a call's policy is left open.
TEST(Parallel, ARacingWorkerIsNeverCalledDeterministic) {
  const std::string racing_claims =
      claims("NOT_ESTABLISHED", "DETECTED", kNA, "NOT_ESTABLISHED", kNA, kNA, "DETECTED");
  const std::string diagnostics =
      R"([{"code":"POTENTIAL_DATA_RACE","message":"shared mutation in worker for pool.map","source_span":{}},)"
      R"({"code":"CROSS_ITERATION_DEPENDENCY","message":"worker iterations may depend on shared state for pool.map","source_span":{}}])";
  // Without the worker facts `pool.map` is PARALLEL_DETERMINISTIC. The mutation turns both the
  // operation's policy and the overall one into UNKNOWN_EXECUTION_POLICY, while the scheduler
  // contract stays as it was.
  expect_parallel({analyze(R"([{"callable":"pool.map","short":"map","worker_features":{"mutating_call":true}}])"),
                   analysis(racing_claims, diagnostics,
                            "[" + operation("pool.map", racing_claims, "parallel_map", "UNKNOWN_EXECUTION_POLICY",
                                            "PROCESS_OR_FUTURE_SCHEDULER") +
                                "]",
                            "UNKNOWN_EXECUTION_POLICY", false),
                   ""});
}

TEST(Parallel, OverallPolicyIsTheFirstInPrecedenceThatOccurs) {
  struct PolicyCase {
    std::string calls;
    std::string policy;
  };
  // One call for each policy other than SEQUENTIAL, picked so that its class is settled by the
  // callable and short name alone, with no worker facts or backend status.
  const std::string deterministic = R"({"callable":"pool.map","short":"map"})";
  const std::string reorderable = R"({"callable":"da.sum","short":"sum"})";
  const std::string distributed = R"({"callable":"client.submit","short":"submit"})";
  const std::string gpu = R"({"callable":"jax.jit","short":"jit"})";
  const std::string unknown = R"({"callable":"np.sum","short":"sum"})";
  const std::string nondeterministic = R"({"callable":"t.start","short":"start"})";
  // The rows give this order: PARALLEL_NONDETERMINISTIC before UNKNOWN_EXECUTION_POLICY, that
  // before GPU_PARALLEL and DISTRIBUTED, DISTRIBUTED before PARALLEL_REORDERABLE, and that before
  // PARALLEL_DETERMINISTIC. In the mixed rows the winner is never the first call, so an analysis
  // that took the first call's policy would fail.
  const PolicyCase cases[] = {
      {deterministic, "PARALLEL_DETERMINISTIC"},
      {deterministic + "," + reorderable, "PARALLEL_REORDERABLE"},
      {reorderable + "," + distributed + "," + deterministic, "DISTRIBUTED"},
      {deterministic + "," + gpu, "GPU_PARALLEL"},
      {gpu + "," + distributed + "," + unknown, "UNKNOWN_EXECUTION_POLICY"},
      {unknown + "," + nondeterministic + "," + gpu, "PARALLEL_NONDETERMINISTIC"},
  };
  for (const PolicyCase& c : cases) {
    const std::string request = R"({"kernel":"C","operation":"PARALLEL_ANALYZE",)" + analyze("[" + c.calls + "]") + "}";
    const quorlin::json::Value response = quorlin::json::parse(run_kernel(request.c_str()).response);
    EXPECT_EQ(response.get("result")->get("overall_policy")->as_string(), c.policy) << c.calls;
  }
}

TEST(Parallel, RequestsWithoutTheActionOrCallsAreRefused) {
  // The action is checked before the calls: a request that lacks both is refused for the action.
  // It must be the exact string ANALYZE, so lower case and the number 1 fail. `calls` must be an
  // array; an object or null is refused like an absent member. A `floating` that is no boolean is
  // not a reason to refuse.
  const KernelCase cases[] = {
      {R"("action":"analyze","calls":[])", "", refused("UNSUPPORTED_PARALLEL_ACTION")},
      {R"("action":"analyze")", "", refused("UNSUPPORTED_PARALLEL_ACTION")},
      {"", "", refused("UNSUPPORTED_PARALLEL_ACTION")},
      {R"("action":1,"calls":[])", "", refused("UNSUPPORTED_PARALLEL_ACTION")},
      {R"("action":"ANALYZE")", "", refused("PARALLEL_CALLS_REQUIRED")},
      {R"("action":"ANALYZE","calls":{"0":{}})", "", refused("PARALLEL_CALLS_REQUIRED")},
      {R"("action":"ANALYZE","calls":null)", "", refused("PARALLEL_CALLS_REQUIRED")},
      {R"("action":"ANALYZE","floating":"yes","calls":[])", analysis(kNothing, "[]", "[]", "SEQUENTIAL", true), ""},
  };
  for (const KernelCase& c : cases) expect_parallel(c);
}

}  // namespace
