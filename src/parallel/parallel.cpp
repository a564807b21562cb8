/*
 * Judges from callable names and worker features how each call of a request runs in parallel and
 * what can be claimed about its result. Every call is classified by name, its policy is adjusted
 * for reductions and shared state, and its claims are written into a record, while diagnostics
 * collect in one array shared by all calls. The finished records are then folded into an overall
 * policy, a claim summary and a status. These folds read the records and diagnostics in place, so
 * they must run before both arrays are moved into the answer.
 */
#include "parallel/parallel.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>

#include "error/error.h"
#include "operation/kernel_operation.h"
#include "text/case_mapping.h"

namespace quorlin::parallel {

namespace {

using operation::is_true;
using operation::string_member_or;

constexpr std::string_view kUnsupportedAction = "UNSUPPORTED_PARALLEL_ACTION";
constexpr std::string_view kCallsRequired = "PARALLEL_CALLS_REQUIRED";

constexpr std::string_view kNondeterministic = "PARALLEL_NONDETERMINISTIC";
constexpr std::string_view kUnknownPolicy = "UNKNOWN_EXECUTION_POLICY";
constexpr std::string_view kGpuParallel = "GPU_PARALLEL";
constexpr std::string_view kDistributed = "DISTRIBUTED";
constexpr std::string_view kReorderable = "PARALLEL_REORDERABLE";
constexpr std::string_view kDeterministic = "PARALLEL_DETERMINISTIC";
// No call is given this policy. It describes an empty list of records, which is why the precedence
// table has no rank for it.
constexpr std::string_view kSequential = "SEQUENTIAL";

// The order in which one call's policy decides the overall policy: the least
// reproducible first.
constexpr std::string_view kPolicyPrecedence[] = {kNondeterministic, kUnknownPolicy, kGpuParallel,
                                                  kDistributed,      kReorderable,   kDeterministic};

constexpr std::string_view kNotApplicable = "NOT_APPLICABLE";
constexpr std::string_view kNotEstablished = "NOT_ESTABLISHED";
constexpr std::string_view kDetected = "DETECTED";
constexpr std::string_view kNotDetected = "NOT_DETECTED_STATICALLY";
constexpr std::string_view kMixed = "MIXED";

constexpr std::string_view kMapEquivalent = "PARALLEL_MAP_EQUIVALENT";
constexpr std::string_view kReductionOverExactDomain = "PARALLEL_REDUCTION_EQUIVALENT_OVER_EXACT_DOMAIN";
constexpr std::string_view kReductionOrderDiffers = "PARALLEL_REDUCTION_ORDER_DIFFERS";
constexpr std::string_view kBitwiseReproducible = "BITWISE_REPRODUCIBLE";
constexpr std::string_view kReproducibleWithinTolerance = "NUMERICALLY_REPRODUCIBLE_WITHIN_TOLERANCE";
constexpr std::string_view kDataRace = "POTENTIAL_DATA_RACE";
constexpr std::string_view kCrossIterationDependency = "CROSS_ITERATION_DEPENDENCY";

// The claims that claim_summary folds. analyze_call writes each of these keys, and a claim added
// there but not here would be missing from the summary.
constexpr std::array<std::string_view, 7> kClaims = {kMapEquivalent,       kReductionOverExactDomain,
                                                     kReductionOrderDiffers, kBitwiseReproducible,
                                                     kReproducibleWithinTolerance, kDataRace,
                                                     kCrossIterationDependency};

// Builtins a worker may read without touching shared state.
constexpr std::string_view kHarmlessBuiltins[] = {"range", "len", "abs", "min", "max", "sum"};

// These make a call a parallel map only when the callable also mentions a pool or an executor.
constexpr std::string_view kMapShortNames[] = {"map", "imap", "starmap", "map_async", "imap_unordered"};
// Wider than the list above: map_blocks and map_partitions are classified as Dask graphs, yet they
// still earn the map equivalence claim.
constexpr std::string_view kMapStyleShortNames[] = {"map",       "imap",           "starmap",       "map_async",
                                                    "map_blocks", "imap_unordered", "map_partitions"};
// Once the distributed test has passed a call by, one of these short names alone makes it a Dask
// graph, whatever its callable starts with.
constexpr std::string_view kDaskGraphShortNames[] = {"compute", "persist", "map_partitions", "map_blocks"};
constexpr std::string_view kNumpyReductions[] = {"sum", "prod", "mean", "dot", "matmul", "einsum"};
// Marks a reduction on whatever backend the call was classified for, so torch.sum counts as one
// although its kind is gpu_kernel.
constexpr std::string_view kReductionShortNames[] = {"sum", "prod", "mean"};

template <std::size_t N>
bool is_one_of(std::string_view name, const std::string_view (&names)[N]) {
  return std::find(std::begin(names), std::end(names), name) != std::end(names);
}

bool contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

// The string elements of a list member; anything else reads as empty.
std::vector<std::string_view> strings_of(const json::Value& value, std::string_view name) {
  // The views point into the strings of `value`, so the document must outlive the list.
  std::vector<std::string_view> strings;
  const json::Value* member = value.get(name);
  if (!member || !member->is_array()) return strings;
  for (const json::Value& element : member->as_array()) {
    if (element.is_string()) strings.push_back(element.as_string());
  }
  return strings;
}

// Mutation implies shared_state. The reverse does not hold: a worker that merely reads a name it
// does not own sets shared_state alone.
struct WorkerFlags {
  bool mutation = false;
  bool shared_state = false;
};

WorkerFlags worker_flags(const json::Value& call) {
  WorkerFlags flags;
  const json::Value* features = call.get("worker_features");
  // A call without a features object keeps both flags false and so gets the claims of a worker
  // that shares nothing.
  if (!features || !features->is_object()) return flags;
  for (std::string_view target : strings_of(*features, "assignment_target_kinds")) {
    // Assigning through an index or an attribute changes an object that may live outside the
    // worker. A plain name as target does not count.
    if (target == "Subscript" || target == "Attribute") flags.mutation = true;
  }
  if (is_true(*features, "mutating_call")) flags.mutation = true;
  flags.shared_state = flags.mutation || is_true(*features, "has_global_nonlocal");
  // Names are examined only if nothing above has settled the flag. With locals {x} and loaded
  // names {x, len, cache}, x is local and len is a listed builtin, so cache is what sets it.
  if (!flags.shared_state) {
    const std::vector<std::string_view> locals = strings_of(*features, "local_names");
    const std::unordered_set<std::string_view> local_set(locals.begin(), locals.end());
    for (std::string_view loaded : strings_of(*features, "loaded_names")) {
      if (!local_set.contains(loaded) && !is_one_of(loaded, kHarmlessBuiltins)) {
        flags.shared_state = true;
        break;
      }
    }
  }
  return flags;
}

struct Classification {
  std::string_view kind;
  std::string_view policy;
  std::string_view scheduler_contract;
};

// The first row that holds decides; distributed schedulers are tested before
// Dask graphs, pools before threads, so a more specific backend wins.
std::optional<Classification> classify(std::string_view callable, std::string_view short_name,
                                       bool backend_unknown) {
  constexpr Classification kDistributedTask = {"distributed_task", kDistributed, "DASK_DISTRIBUTED_SCHEDULER"};
  constexpr Classification kThread = {"thread", kNondeterministic, "THREAD_INTERLEAVING"};
  // The short names submit and gather count on any object, so pool.submit becomes a distributed
  // task before the pool row is reached.
  if (callable.starts_with("dask.distributed.") || callable.starts_with("client.") ||
      callable.starts_with("Client.") || short_name == "submit" || short_name == "gather") {
    return kDistributedTask;
  }
  if (callable.starts_with("dask.") || callable.starts_with("da.") || is_one_of(short_name, kDaskGraphShortNames)) {
    // This is the only row where an unresolved backend changes the answer; the rows around it
    // ignore the argument.
    if (backend_unknown) return Classification{"dask_graph", kUnknownPolicy, "DASK_BACKEND_UNRESOLVED"};
    return Classification{"dask_graph", kDeterministic, "DASK_GRAPH_SCHEDULER"};
  }
  // A map name needs support from the callable: pool.map is taken here, while df.map falls through
  // every row and is dropped. The search is case-sensitive, hence the two spellings of each word.
  if (is_one_of(short_name, kMapShortNames) && (contains(callable, "pool") || contains(callable, "Pool") ||
                                                contains(callable, "executor") || contains(callable, "Executor"))) {
    const bool unordered = short_name == "imap_unordered" || short_name == "map_async";
    return Classification{"parallel_map", unordered ? kNondeterministic : kDeterministic,
                          "PROCESS_OR_FUTURE_SCHEDULER"};
  }
  // The callable is lowercased here, so any spelling of "thread" counts. ThreadPoolExecutor.map
  // does not get this far, because the pool row above has already taken it.
  if (short_name == "Thread" || short_name == "start" || contains(text::ascii_lowercase(callable), "thread"))
    return kThread;
  if (callable.starts_with("cupy.") || callable.starts_with("torch.") || callable.starts_with("jax.")) {
    return Classification{"gpu_kernel", kGpuParallel, "DEVICE_BACKEND_CONTRACT"};
  }
  // Both the name and the prefix are needed: np.dot is taken here, while a dot on some other
  // object yields no classification.
  if (is_one_of(short_name, kNumpyReductions) && (callable.starts_with("np.") || callable.starts_with("numpy."))) {
    return Classification{"threaded_blas_or_reduction", kUnknownPolicy, "THREAD_COUNT_AND_BACKEND_NOT_PINNED"};
  }
  return std::nullopt;
}

json::Value diagnostic(std::string_view code, std::string message, const json::Value& source_span) {
  json::Object entry;
  entry.insert_or_assign("code", json::Value(code));
  entry.insert_or_assign("message", json::Value(std::move(message)));
  entry.insert_or_assign("source_span", source_span);
  return entry;
}

// One call's record, with its diagnostics appended; nothing for a call that
// is no parallel construct.
std::optional<json::Value> analyze_call(const json::Value& call, bool floating, json::Array& diagnostics) {
  const std::string_view callable = string_member_or(call, "callable");
  const std::string_view short_name = string_member_or(call, "short");
  const std::optional<Classification> classification =
      classify(callable, short_name, string_member_or(call, "backend_status") == "UNKNOWN");
  // Leaving before anything is appended keeps an unrelated call out of the diagnostics, even when
  // its worker features show mutation.
  if (!classification) return std::nullopt;
  const WorkerFlags flags = worker_flags(call);

  const bool reduction =
      classification->kind == "threaded_blas_or_reduction" || is_one_of(short_name, kReductionShortNames);
  // Only a deterministic classification is changed below; the other policies pass through as they
  // are. A da.sum whose worker shares nothing ends as PARALLEL_REORDERABLE, and a pool.map whose
  // worker reads an outside name ends as UNKNOWN_EXECUTION_POLICY.
  std::string_view policy = classification->policy;
  // A reduction's order is the scheduler's choice: the graph is fixed, the
  // summation order is not.
  if (reduction && policy == kDeterministic) policy = kReorderable;
  // Determinism is a property of the scheduler only while the worker touches
  // no shared state; a worker that may race leaves the policy open.
  if (flags.shared_state && policy == kDeterministic) policy = kUnknownPolicy;
  const bool map_style = classification->kind == "parallel_map" || is_one_of(short_name, kMapStyleShortNames);
  // Uses the adjusted policy, not the classified one. GPU and distributed policies do not open the
  // claim by themselves, because what they receive instead holds only under the scheduler's
  // contract.
  const bool bitwise_open =
      reduction || flags.shared_state || policy == kUnknownPolicy || policy == kNondeterministic;

  json::Object claims;
  // Shared state is tested before map style, so a call that is no map but shares state reads
  // NOT_ESTABLISHED, not NOT_APPLICABLE.
  claims.insert_or_assign(std::string(kMapEquivalent),
                          json::Value(flags.shared_state ? kNotEstablished
                                      : map_style        ? "ESTABLISHED_UNDER_PURITY_CONTRACT"
                                                         : kNotApplicable));
  claims.insert_or_assign(std::string(kReductionOverExactDomain),
                          json::Value(reduction ? "ESTABLISHED_UNDER_ASSOCIATIVITY" : kNotApplicable));
  claims.insert_or_assign(std::string(kReductionOrderDiffers), json::Value(reduction ? "POSSIBLE" : kNotApplicable));
  claims.insert_or_assign(std::string(kBitwiseReproducible),
                          json::Value(bitwise_open ? kNotEstablished : "ESTABLISHED_UNDER_SCHEDULER_CONTRACT"));
  // `floating` belongs to the whole request. Without it, reductions need no tolerance contract and
  // the claim stays NOT_APPLICABLE.
  claims.insert_or_assign(std::string(kReproducibleWithinTolerance),
                          json::Value(reduction && floating ? "REQUIRES_TOLERANCE_CONTRACT" : kNotApplicable));
  claims.insert_or_assign(std::string(kDataRace), json::Value(flags.shared_state ? kDetected : kNotDetected));
  claims.insert_or_assign(std::string(kCrossIterationDependency),
                          json::Value(flags.mutation ? kDetected : kNotDetected));

  // A missing span becomes an empty object, so the record and its diagnostics carry the member in
  // every case.
  const json::Value* span = call.get("source_span");
  const json::Value source_span = span ? *span : json::Value(json::Object());
  // Because mutation implies shared state, a mutating worker produces two diagnostics, this one
  // first. A worker that only reads outside names produces just this one.
  if (flags.shared_state) {
    diagnostics.push_back(diagnostic(kDataRace, "shared mutation in worker for " + std::string(callable), source_span));
  }
  if (flags.mutation) {
    diagnostics.push_back(diagnostic(kCrossIterationDependency,
                                     "worker iterations may depend on shared state for " + std::string(callable),
                                     source_span));
  }

  const json::Value* worker = call.get("worker");
  json::Object record;
  record.insert_or_assign("callable", json::Value(callable));
  record.insert_or_assign("claims", std::move(claims));
  record.insert_or_assign("kind", json::Value(classification->kind));
  record.insert_or_assign("policy", json::Value(policy));
  record.insert_or_assign("scheduler_contract", json::Value(classification->scheduler_contract));
  record.insert_or_assign("source_span", source_span);
  record.insert_or_assign("worker", operation::copy_or(worker));
  return json::Value(std::move(record));
}

// Each claim's value when all operations agree, "MIXED" when they do not,
// "NOT_APPLICABLE" when there are none.
json::Object claim_summary(const json::Array& operations) {
  json::Object summary;
  for (std::string_view claim : kClaims) {
    // Points at the first string found for the claim, inside `operations`; the later values are
    // compared with it.
    const json::Value* first = nullptr;
    bool mixed = false;
    for (const json::Value& operation : operations) {
      const json::Value* claims = operation.get("claims");
      const json::Value* value = claims ? claims->get(claim) : nullptr;
      // A record without a string for this claim is passed over and does not count as
      // disagreement.
      if (!value || !value->is_string()) continue;
      if (!first) {
        first = value;
      } else if (!(*value == *first)) {
        // NOT_APPLICABLE is a value like the others here: one map and one thread call, neither
        // sharing state, make the map equivalence claim MIXED. One difference settles the claim,
        // so the rest is not read.
        mixed = true;
        break;
      }
    }
    summary.insert_or_assign(std::string(claim), mixed ? json::Value(kMixed)
                                                 : first ? *first
                                                         : json::Value(kNotApplicable));
  }
  return summary;
}

}  // namespace

std::string aggregate_policy(const json::Array& operations) {
  if (operations.empty()) return std::string(kSequential);
  // One past the last rank, meaning that no listed policy has been seen yet.
  std::size_t best = std::size(kPolicyPrecedence);
  for (const json::Value& operation : operations) {
    const std::string_view policy = string_member_or(operation, "policy");
    // Only ranks better than the current one are tried, so the result can only move towards the
    // front of the table. After PARALLEL_REORDERABLE (rank 4), a GPU_PARALLEL record lowers it to
    // 2, and a PARALLEL_DETERMINISTIC one (rank 5) is not even compared.
    for (std::size_t rank = 0; rank < best; ++rank) {
      if (policy == kPolicyPrecedence[rank]) best = rank;
    }
  }
  // Records without a listed policy still mean that something runs in parallel, so the answer is
  // the unknown policy and not SEQUENTIAL.
  return std::string(best < std::size(kPolicyPrecedence) ? kPolicyPrecedence[best] : kUnknownPolicy);
}

json::Value parallel_operation(const json::Value& request) {
  // The action is checked before the calls, so a request wrong in both respects is refused for its
  // action.
  if (string_member_or(request, "action") != "ANALYZE") {
    throw QuorlinError::invalid_semantic_document(std::string(kUnsupportedAction));
  }
  const bool floating = is_true(request, "floating");
  const json::Value* calls = request.get("calls");
  if (!calls || !calls->is_array()) throw QuorlinError::invalid_semantic_document(std::string(kCallsRequired));

  json::Array operations;
  json::Array diagnostics;
  for (const json::Value& call : calls->as_array()) {
    if (std::optional<json::Value> record = analyze_call(call, floating, diagnostics)) {
      operations.push_back(std::move(*record));
    }
  }

  const std::string overall_policy = aggregate_policy(operations);
  // One diagnostic is enough to leave the analysis unresolved. An unknown policy does the same
  // without any: np.sum with no worker features adds no diagnostic but is unresolved. A
  // nondeterministic policy alone does not have this effect.
  bool unresolved = !diagnostics.empty();
  for (const json::Value& operation : operations) {
    if (string_member_or(operation, "policy") == kUnknownPolicy) unresolved = true;
  }

  json::Object analysis;
  analysis.insert_or_assign("claims", claim_summary(operations));
  analysis.insert_or_assign("diagnostics", std::move(diagnostics));
  analysis.insert_or_assign("operations", std::move(operations));
  analysis.insert_or_assign("overall_policy", json::Value(overall_policy));
  analysis.insert_or_assign("status",
                            json::Value(unresolved ? "PARALLEL_SEMANTICS_UNRESOLVED" : "PARALLEL_SEMANTICS_RESOLVED"));
  return analysis;
}

}  // namespace quorlin::parallel
