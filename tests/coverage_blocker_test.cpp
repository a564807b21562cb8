// COVERAGE_BLOCKER through the kernel: the dispatch on "action", then each
// action's answers, its unresolved answers with their fixed lists of missing
// facts, and its refusals in the order it checks them; the result budget and
// the depth of answers that copy request values deeper.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "kernel_harness.h"

namespace {

using quorlin::testing::budget_refusal;
using quorlin::testing::expect_kernel;
using quorlin::testing::invalid_json;
using quorlin::testing::kernel_request;
using quorlin::testing::KernelCase;
using quorlin::testing::refused;
using quorlin::testing::repeat;
using quorlin::testing::run_kernel;

void expect_coverage(const KernelCase& c) { expect_kernel("C", "COVERAGE_BLOCKER", c); }

std::string missing(std::string_view member) { return refused("coverage request missing " + std::string(member)); }

// An unresolved answer: `facts` is the compact text of the "missing" array.
std::string unresolved(std::string_view code, std::string_view facts) {
  return R"({"evidence":[],"semantic_object":null,"status":"UNRESOLVED","unresolved":[{"code":")" +
         std::string(code) + R"(","missing":)" + std::string(facts) + "}]}";
}

// A full answer with its one formally derived evidence entry.
std::string full(std::string_view node, std::string_view source) {
  return R"({"evidence":[{"kind":"FORMALLY_DERIVED","source":")" + std::string(source) +
         R"("}],"semantic_object":)" + std::string(node) + R"(,"status":"FULL_RECONSTRUCTION","unresolved":[]})";
}

const std::string kX = R"({"name":"x","op":"FreeVariable"})";
const std::string kY = R"({"name":"y","op":"FreeVariable"})";

TEST(CoverageBlocker, DispatchesOnTheActionName) {
  const KernelCase cases[] = {
      {"", "", missing("action")},
      {R"("recursive":true)", "", missing("action")},
      {R"("action":null)", "", refused("unknown coverage-blocker action")},
      {R"("action":7)", "", refused("unknown coverage-blocker action")},
      {R"("action":"compose_call","recursive":true)", "", refused("unknown coverage-blocker action")},
      {R"("action":"COMPOSE_CALL ","recursive":true)", "", refused("unknown coverage-blocker action")},
      // The whole texts of both builders, keys in ascending order.
      {R"("action":"COMPOSE_CALL","recursive":true)",
       R"({"evidence":[],"semantic_object":null,"status":"UNRESOLVED",)"
       R"("unresolved":[{"code":"RECURSIVE_CALL_UNRESOLVED","missing":["termination proof"]}]})",
       ""},
      {R"("action":"TENSOR_INDEX","shape":[2],"indices":[],"value":1)",
       R"({"evidence":[{"kind":"FORMALLY_DERIVED","source":"native-tensor-index-algebra"}],)"
       R"("semantic_object":{"broadcast":[],"indices":[],"op":"TensorIndex","shape":[2],"value":1},)"
       R"("status":"FULL_RECONSTRUCTION","unresolved":[]})",
       ""},
  };
  for (const KernelCase& c : cases) expect_coverage(c);
}

TEST(CoverageBlocker, ComposeCallSubstitutesTheArgumentsIntoTheCallee) {
  const std::string callee =
      R"({"op":"Add","args":[{"op":"PatternVariable","name":"x"},)"
      R"({"op":"IndexedValue","name":"a","indices":[{"op":"PatternVariable","name":"i"}]},)"
      R"({"op":"IndexedValue","name":"c","indices":[]},{"op":"PatternVariable","name":"z"}]})";
  const std::string arguments = R"({"a":{"op":"FreeVariable","name":"b"},"c":3,"i":)" + kY + R"(,"x":[1,2]})";
  const std::string substituted =
      R"({"args":[[1,2],{"indices":[)" + kY + R"(],"name":"b","op":"IndexedValue"},)"
      R"({"indices":[],"name":"c","op":"IndexedValue"},{"name":"z","op":"PatternVariable"}],"op":"Add"})";
  const std::string compose = R"("action":"COMPOSE_CALL",)";
  const std::string pure = compose + R"("effects_known_pure":true,)";
  const std::string pure_unresolved = unresolved("CALL_EFFECTS_UNRESOLVED", R"(["callee purity/effect summary"])");
  const std::string sources = "native-interprocedural-substitution";
  const KernelCase cases[] = {
      {pure + R"("arguments":)" + arguments + R"(,"callee_ir":)" + callee,
       full(R"({"arguments":{"a":{"name":"b","op":"FreeVariable"},"c":3,"i":)" + kY +
                R"(,"x":[1,2]},"expression":)" + substituted + R"(,"op":"ComposedCall"})",
            sources),
       ""},
      // No arguments: the callee comes back unchanged; "recursive" counts
      // only as the boolean true.
      {pure + R"("recursive":"yes","arguments":{},"callee_ir":)" + kX,
       full(R"({"arguments":{},"expression":)" + kX + R"(,"op":"ComposedCall"})", sources), ""},
      {pure + R"("recursive":false,"arguments":{},"callee_ir":null)",
       full(R"({"arguments":{},"expression":null,"op":"ComposedCall"})", sources), ""},
      // Recursion is checked before purity, both before any member is looked up.
      {compose + R"("recursive":true,"effects_known_pure":"true")",
       unresolved("RECURSIVE_CALL_UNRESOLVED", R"(["termination proof"])"), ""},
      {compose + R"("effects_known_pure":"true","arguments":{},"callee_ir":1)", pure_unresolved, ""},
      {compose + R"("arguments":{},"callee_ir":1)", pure_unresolved, ""},
      {pure + R"("arguments":[],"callee_ir":1)", "", invalid_json("invalid type: sequence, expected a map")},
      {pure + R"("arguments":[])", "", invalid_json("invalid type: sequence, expected a map")},
      {pure + R"("arguments":null,"callee_ir":1)", "", invalid_json("invalid type: null, expected a map")},
      {pure + R"("callee_ir":1)", "", missing("arguments")},
      {pure + R"("arguments":{"x":1})", "", missing("callee_ir")},
  };
  for (const KernelCase& c : cases) expect_coverage(c);
}

TEST(CoverageBlocker, HigherOrderCallIsFullOnlyForAPureCallback) {
  const std::string call = R"("action":"HIGHER_ORDER_CALL","algorithm":"std::transform",)";
  const std::string with_callback = call + R"("callback_ir":)" + kX + ",";
  const std::string effects_unresolved =
      unresolved("CALLBACK_EFFECTS_UNRESOLVED", R"(["callback purity/effect summary"])");
  const std::string default_node = R"({"algorithm":"std::transform","callback":)" + kX +
                                   R"(,"effects":"UNKNOWN_EFFECT","op":"HigherOrderCall","parameters":{}})";
  const std::string declared_evidence = R"({"evidence":[{"kind":"USER_DECLARED","verified":false}],)";
  const KernelCase cases[] = {
      {call + R"("callback_ir":null,"callback_effects_known_pure":true)",
       unresolved("CALLBACK_RECONSTRUCTION_UNRESOLVED", R"(["callback Mathematical IR"])"), ""},
      {R"("action":"HIGHER_ORDER_CALL")",
       unresolved("CALLBACK_RECONSTRUCTION_UNRESOLVED", R"(["callback Mathematical IR"])"), ""},
      {with_callback + R"("callback_effects_known_pure":"true")", effects_unresolved, ""},
      {with_callback + R"("callback_evidence_kind":"user_declared")", effects_unresolved, ""},
      // Declared by the user: partial, the evidence without a source, the open
      // entry without "missing"; purity only removes the open entry.
      {with_callback + R"("callback_evidence_kind":"USER_DECLARED")",
       declared_evidence + R"("semantic_object":)" + default_node +
           R"(,"status":"PARTIAL_RECONSTRUCTION","unresolved":[{"code":"USER_DECLARED_EFFECTS_UNVERIFIED"}]})",
       ""},
      {with_callback + R"("callback_evidence_kind":"USER_DECLARED","callback_effects_known_pure":true)",
       declared_evidence + R"("semantic_object":)" + default_node +
           R"(,"status":"PARTIAL_RECONSTRUCTION","unresolved":[]})",
       ""},
      {with_callback + R"("callback_effects_known_pure":true,"callback_evidence_kind":"IMPLEMENTATION_DERIVED",)"
                       R"("parameters":null,"callback_effects":["reads"])",
       full(R"({"algorithm":"std::transform","callback":)" + kX +
                R"(,"effects":["reads"],"op":"HigherOrderCall","parameters":null})",
            "native-higher-order-reconstruction"),
       ""},
      {R"("action":"HIGHER_ORDER_CALL","callback_ir":1,"callback_effects_known_pure":true)", "",
       missing("algorithm")},
      {R"("action":"HIGHER_ORDER_CALL","callback_ir":1,"callback_evidence_kind":"USER_DECLARED")", "",
       missing("algorithm")},
  };
  for (const KernelCase& c : cases) expect_coverage(c);
}

TEST(CoverageBlocker, LoopToFoldNeedsTheIntegerIdentityAndABoundedPureLoop) {
  const std::string facts = R"("action":"LOOP_TO_FOLD","bounded":true,"effects_known_pure":true,)";
  const std::string node_members = R"("index":"i","domain":[0,10],"body":)" + kX;
  auto loop = [&](std::string_view update_op, std::string_view initializer, std::string_view more = "") {
    return facts + R"("update_op":)" + std::string(update_op) + R"(,"initializer":)" + std::string(initializer) +
           "," + std::string(more) + node_members;
  };
  auto fold = [](std::string_view op, std::string_view body) {
    return full(R"({"body":)" + std::string(body) + R"(,"bound_index":"i","index_domain":[0,10],)"
                    R"("lowered_from":"LoopFold","op":")" + std::string(op) + "\"}",
                "native-loop-fold");
  };
  const std::string not_folded = unresolved(
      "LOOP_FOLD_UNRESOLVED", R"(["identity","bounded iteration","effect freedom","break semantics"])");
  const KernelCase cases[] = {
      {loop(R"("ADD")", "0"), fold("FiniteSum", kX), ""},
      {loop(R"("ADD")", "0", R"("has_break":false,)"), fold("FiniteSum", kX), ""},
      {loop(R"("MULTIPLY")", "1"), fold("FiniteProduct", kX), ""},
      {loop(R"("ADD")", "0.0"), not_folded, ""},
      {loop(R"("ADD")", "-0"), not_folded, ""},
      {loop(R"("MULTIPLY")", "1e0"), not_folded, ""},
      {loop(R"("MULTIPLY")", "0"), not_folded, ""},
      {loop(R"("ADD")", "1"), not_folded, ""},
      {loop(R"("add")", "0"), not_folded, ""},
      {loop("0", "0"), not_folded, ""},
      {loop(R"("ADD")", "0", R"("has_break":true,)"), not_folded, ""},
      {loop(R"("ADD")", "0", R"("has_break":"no",)"), fold("FiniteSum", kX), ""},
      {R"("action":"LOOP_TO_FOLD","effects_known_pure":true,"update_op":"ADD","initializer":0,)" + node_members,
       not_folded, ""},
      {R"("action":"LOOP_TO_FOLD","bounded":true,"effects_known_pure":1,"update_op":"ADD","initializer":0,)" +
           node_members,
       not_folded, ""},
      // A path condition, null included, wraps the body in an indicator product.
      {loop(R"("ADD")", "0", R"("path_condition":null,)"),
       fold("FiniteSum", R"({"args":[{"op":"Indicator","predicate":null},)" + kX + R"(],"op":"Multiply"})"), ""},
      {loop(R"("MULTIPLY")", "1", R"("path_condition":)" + kY + ","),
       fold("FiniteProduct",
            R"({"args":[{"op":"Indicator","predicate":)" + kY + "}," + kX + R"(],"op":"Multiply"})"),
       ""},
      // The operation and its start value are looked up first; the node's own
      // members only once the loop folds.
      {R"("action":"LOOP_TO_FOLD","initializer":0)", "", missing("update_op")},
      {R"("action":"LOOP_TO_FOLD","update_op":"ADD")", "", missing("initializer")},
      {R"("action":"LOOP_TO_FOLD","update_op":"ADD","initializer":0.0)", not_folded, ""},
      {facts + R"("update_op":"ADD","initializer":0,"index":"i","domain":1)", "", missing("body")},
      {facts + R"("update_op":"ADD","initializer":0,"body":1,"domain":1)", "", missing("index")},
      {facts + R"("update_op":"ADD","initializer":0,"body":1,"index":1)", "", missing("domain")},
  };
  for (const KernelCase& c : cases) expect_coverage(c);
}

TEST(CoverageBlocker, TensorIndexNeedsAKnownShapeAndNoExtraIndex) {
  const std::string index = R"("action":"TENSOR_INDEX",)";
  const std::string not_indexed =
      unresolved("TENSOR_INDEX_UNRESOLVED", R"(["known rank/shape","valid index arity"])");
  const KernelCase cases[] = {
      {index + R"("shape":[3,4],"indices":[0],"value":)" + kX,
       full(R"({"broadcast":[],"indices":[0],"op":"TensorIndex","shape":[3,4],"value":)" + kX + "}",
            "native-tensor-index-algebra"),
       ""},
      {index + R"("shape":[3,4],"indices":["i",{"op":"FreeVariable","name":"j"}],"broadcast":{"axis":0},"value":1)",
       full(R"({"broadcast":{"axis":0},"indices":["i",{"name":"j","op":"FreeVariable"}],"op":"TensorIndex",)"
            R"("shape":[3,4],"value":1})",
            "native-tensor-index-algebra"),
       ""},
      {index + R"("shape":[3,null],"indices":[0],"value":1)", not_indexed, ""},
      {index + R"("shape":[3,4],"indices":[0,1,2],"value":1)", not_indexed, ""},
      {index + R"("shape":[],"indices":[0])", not_indexed, ""},
      {index + R"("shape":[3,4],"indices":[0])", "", missing("value")},
      {index + R"("shape":"x")", "", refused("shape must be an array")},
      {index + R"("shape":{},"indices":"i")", "", refused("shape must be an array")},
      {index + R"("shape":[3],"indices":"i")", "", refused("indices must be an array")},
      {index + R"("shape":[3])", "", missing("indices")},
      {index + R"("indices":[0])", "", missing("shape")},
  };
  for (const KernelCase& c : cases) expect_coverage(c);
}

TEST(CoverageBlocker, ContainerAccessIsStaticOrAChoiceOverCandidateKeys) {
  const std::string pure = R"("action":"CONTAINER_ACCESS","effects_known_pure":true,)";
  const std::string static_key = pure + R"("key_is_static":true,)";
  const std::string values = R"("possible_values":{"a":1,"b":)" + kY + "}";
  const std::string no_candidates = unresolved(
      "CONTAINER_ACCESS_UNRESOLVED", R"(["static key or finite candidate set","value alternatives"])");
  const std::string invalid =
      unresolved("CONTAINER_CANDIDATES_INVALID", R"(["non-empty keys","value for every key"])");
  auto candidate = [](std::string_view key, std::string_view value) {
    return R"({"condition":{"args":[)" + kX + R"(,{"op":"Constant","value":")" + std::string(key) +
           R"("}],"op":"Equal"},"value":)" + std::string(value) + "}";
  };
  const std::string two_cases =
      R"({"cases":[)" + candidate("a", "1") + "," + candidate("b", kY) + R"(],"op":"Piecewise"})";
  const std::string unproven = R"({"evidence":[{"kind":"USER_DECLARED","source":"finite-container-key-analysis",)"
                               R"("verified":false}],"semantic_object":)";
  const std::string unproven_tail =
      R"(,"status":"PARTIAL_RECONSTRUCTION","unresolved":[{"code":"FINITE_KEY_SET_EXHAUSTIVENESS_UNPROVEN"}]})";
  const KernelCase cases[] = {
      // Impure lookups stop first, even without a key.
      {R"("action":"CONTAINER_ACCESS","key_is_static":true)",
       unresolved("CONTAINER_ACCESS_UNRESOLVED", R"(["pure lookup"])"), ""},
      {R"("action":"CONTAINER_ACCESS","effects_known_pure":"true","key":1)",
       unresolved("CONTAINER_ACCESS_UNRESOLVED", R"(["pure lookup"])"), ""},
      {static_key + R"("container_kind":"dict","container":{"op":"FreeVariable","name":"d"},"key":"k","value":)" +
           kY,
       full(R"({"container":{"name":"d","op":"FreeVariable"},"container_kind":"dict","key":"k",)"
            R"("op":"TransparentContainerAccess","value":)" + kY + "}",
            "native-transparent-container-access"),
       ""},
      {static_key + R"("container":1,"key":1,"value":1)", "", missing("container_kind")},
      {static_key + R"("container_kind":null,"key":1,"value":1)", "", missing("container")},
      {static_key + R"("container_kind":null,"container":1,"value":1)", "", missing("key")},
      {static_key + R"("container_kind":null,"container":1,"key":1)", "", missing("value")},
      // Candidates: unproven, proven, and the flag given as text.
      {pure + R"("possible_keys":["a","b"],)" + values + R"(,"key":)" + kX, unproven + two_cases + unproven_tail,
       ""},
      {pure + R"("possible_keys":["a","b"],)" + values + R"(,"candidate_set_exhaustive_proven":true,"key":)" + kX,
       R"({"evidence":[{"kind":"FORMALLY_DERIVED","source":"finite-container-key-analysis","verified":true}],)"
       R"("semantic_object":)" + two_cases + R"(,"status":"FULL_RECONSTRUCTION","unresolved":[]})",
       ""},
      {pure + R"("possible_keys":["a","b"],)" + values + R"(,"candidate_set_exhaustive_proven":"true","key":)" +
           kX,
       unproven + two_cases + unproven_tail, ""},
      // A key listed twice gives a case each time; container members are not read.
      {pure + R"("possible_keys":["b","a","b"],)" + values + R"(,"container_kind":{},"key":)" + kX,
       unproven + R"({"cases":[)" + candidate("b", kY) + "," + candidate("a", "1") + "," + candidate("b", kY) +
           R"(],"op":"Piecewise"})" + unproven_tail,
       ""},
      {pure + R"("possible_keys":["a","a"],"possible_values":{"a":null},"key":)" + kX,
       unproven + R"({"cases":[)" + candidate("a", "null") + "," + candidate("a", "null") +
           R"(],"op":"Piecewise"})" + unproven_tail,
       ""},
      {pure + R"("possible_keys":["a","b"],)" + values, "", missing("key")},
      // Unusable candidates are answered before "key" is looked up.
      {pure + R"("possible_keys":[],)" + values, invalid, ""},
      {pure + R"("possible_keys":["a",1],)" + values, invalid, ""},
      {pure + R"("possible_keys":["a","c"],)" + values, invalid, ""},
      {pure + R"("possible_keys":"a",)" + values, no_candidates, ""},
      {pure + R"("possible_keys":["a"],"possible_values":[1])", no_candidates, ""},
      {pure + R"("possible_keys":["a"],"key":1)", no_candidates, ""},
  };
  for (const KernelCase& c : cases) expect_coverage(c);
}

TEST(CoverageBlocker, FiniteDispatchNeedsCompletePureTargets) {
  const std::string dispatch = R"("action":"FINITE_DISPATCH",)";
  const std::string target = R"({"condition":{"op":"FreeVariable","name":"p"},"callee_ir":)" + kX +
                             R"(,"effects_known_pure":true})";
  const std::string target_case = R"({"condition":{"name":"p","op":"FreeVariable"},"value":)" + kX + "}";
  const std::string not_dispatched = unresolved(
      "DYNAMIC_DISPATCH_UNRESOLVED", R"(["non-empty targets","target conditions","callee IR","pure effects"])");
  const KernelCase cases[] = {
      {dispatch + R"("targets":[)" + target + "]",
       R"({"evidence":[{"kind":"FORMALLY_DERIVED","source":"finite-dispatch-analysis","verified":false}],)"
       R"("semantic_object":{"cases":[)" + target_case + R"(],"op":"PiecewiseDispatch","receiver":null},)"
       R"("status":"PARTIAL_RECONSTRUCTION","unresolved":[{"code":"DISPATCH_EXHAUSTIVENESS_UNPROVEN"}]})",
       ""},
      {dispatch + R"("candidate_set_exhaustive_proven":true,"receiver":"self","targets":[)" + target +
           R"(,{"condition":null,"callee_ir":null,"effects_known_pure":true}])",
       R"({"evidence":[{"kind":"FORMALLY_DERIVED","source":"finite-dispatch-analysis","verified":true}],)"
       R"("semantic_object":{"cases":[)" + target_case +
           R"(,{"condition":null,"value":null}],"op":"PiecewiseDispatch","receiver":"self"},)"
           R"("status":"FULL_RECONSTRUCTION","unresolved":[]})",
       ""},
      {dispatch + R"("targets":[])", not_dispatched, ""},
      {dispatch + R"("targets":[)" + target + ",5]", not_dispatched, ""},
      {dispatch + R"("targets":[{"condition":1,"effects_known_pure":true}])", not_dispatched, ""},
      {dispatch + R"("targets":[{"callee_ir":1,"effects_known_pure":true}])", not_dispatched, ""},
      {dispatch + R"("targets":[{"condition":1,"callee_ir":1,"effects_known_pure":"true"}])", not_dispatched, ""},
      {dispatch + R"("targets":{})", "", refused("targets must be an array")},
      {dispatch + R"("targets":null)", "", refused("targets must be an array")},
      {dispatch + R"("receiver":1)", "", missing("targets")},
  };
  for (const KernelCase& c : cases) expect_coverage(c);
}

TEST(CoverageBlocker, UserDeclarationComparesCanonicalFormsAndStaysUnverified) {
  const std::string declare = R"("action":"USER_DECLARATION",)";
  const std::string difference = R"({"op":"Subtract","args":[)" + kX + "," + kY + "]}";
  const std::string difference_text = R"({"args":[)" + kX + "," + kY + R"(],"op":"Subtract"})";
  // Free names are renamed by first appearance, so y - x has x - y's form.
  const std::string reversed = R"({"op":"Subtract","args":[)" + kY + "," + kX + "]}";
  const std::string reversed_text = R"({"args":[)" + kY + "," + kX + R"(],"op":"Subtract"})";
  const std::string sum = R"({"op":"Add","args":[)" + kX + "," + kY + "]}";
  const std::string sum_text = R"({"args":[)" + kX + "," + kY + R"(],"op":"Add"})";
  auto answer = [](std::string_view declared, std::string_view implementation, std::string_view metadata,
                   std::string_view status) {
    return R"({"auto_verified":false,"declared_semantics":)" + std::string(declared) +
           R"(,"evidence":[{"kind":"USER_DECLARED","proves_implementation":false,"verified":false}],)"
           R"("implementation_semantics":)" + std::string(implementation) + R"(,"metadata":)" +
           std::string(metadata) + R"(,"status":")" + std::string(status) +
           R"(","verification_status":"UNRESOLVED"})";
  };
  const KernelCase cases[] = {
      {declare + R"("declared_ir":)" + difference + R"(,"implementation_ir":null,"metadata":{"by":"alice"})",
       answer(difference_text, "null", R"({"by":"alice"})", "NOT_EVALUABLE"), ""},
      {declare + R"("declared_ir":)" + difference,
       answer(difference_text, "null", "{}", "NOT_EVALUABLE"), ""},
      {declare + R"("declared_ir":)" + difference + R"(,"implementation_ir":)" + reversed + R"(,"metadata":null)",
       answer(difference_text, reversed_text, "null", "MATCH"), ""},
      {declare + R"("declared_ir":)" + sum + R"(,"implementation_ir":{"op":"Add","args":[)" + kY + "," + kX +
           R"(],"source_span":{"file":"f.py"}})",
       answer(sum_text, R"({"args":[)" + kY + "," + kX + R"(],"op":"Add","source_span":{"file":"f.py"}})", "{}",
              "MATCH"),
       ""},
      {declare + R"("declared_ir":)" + difference + R"(,"implementation_ir":)" + sum,
       answer(difference_text, sum_text, "{}", "MISMATCH"), ""},
      {declare + R"("declared_ir":null,"implementation_ir":1)", answer("null", "1", "{}", "MISMATCH"), ""},
      {declare + R"("implementation_ir":1)", "", missing("declared_ir")},
  };
  for (const KernelCase& c : cases) expect_coverage(c);
}

TEST(CoverageBlocker, ClassifyOpaqueReadsTheKindAndTrustsOnlyAShapeProof) {
  const std::string classify = R"("action":"CLASSIFY_OPAQUE",)";
  auto opaque = [](std::string_view kind) {
    return R"({"opaque_kind":")" + std::string(kind) +
           R"(","semantic_object":null,"status":"PARTIAL_RECONSTRUCTION","unresolved":[{"code":"OPAQUE_SEMANTICS_REMAIN","kind":")" +
           std::string(kind) + R"("}],"value_semantics_preserved":false})";
  };
  const std::string kinds = "`VALUE_TRANSFORM`, `SHAPE_TRANSFORM`, `CONTROL`, `EFFECT`, `EXTERNAL`";
  const KernelCase cases[] = {
      {classify + R"("opaque_kind":"EFFECT")", opaque("EFFECT"), ""},
      {classify + R"("opaque_kind":{"EFFECT":null},"value_preserving_proven":true)", opaque("EFFECT"), ""},
      {classify + R"("opaque_kind":"SHAPE_TRANSFORM","value_preserving_proven":true,"call":)" + kX,
       R"({"opaque_kind":"SHAPE_TRANSFORM","semantic_object":{"op":"ValueIdentity","shape_transform":)" + kX +
           R"(},"status":"FULL_RECONSTRUCTION","unresolved":[],"value_semantics_preserved":true})",
       ""},
      {classify + R"("opaque_kind":"SHAPE_TRANSFORM","value_preserving_proven":true)", "", missing("call")},
      {classify + R"("opaque_kind":"SHAPE_TRANSFORM","value_preserving_proven":"true")", opaque("SHAPE_TRANSFORM"),
       ""},
      {classify + R"("opaque_kind":"VALUE_TRANSFORM","value_preserving_proven":true)", opaque("VALUE_TRANSFORM"),
       ""},
      {classify + R"("opaque_kind":"effect")", "", invalid_json("unknown variant `effect`, expected one of " + kinds)},
      {classify + R"("opaque_kind":{"effect":null})", "",
       invalid_json("unknown variant `effect`, expected one of " + kinds)},
      {classify + R"("opaque_kind":{})", "", invalid_json("invalid value: map, expected map with a single key")},
      {classify + R"("opaque_kind":{"EFFECT":null,"CONTROL":null})", "",
       invalid_json("invalid value: map, expected map with a single key")},
      {classify + R"("opaque_kind":3)", "", invalid_json("invalid type: integer `3`, expected string or map")},
      {classify + R"("opaque_kind":null)", "", invalid_json("invalid type: null, expected string or map")},
      {classify + R"("opaque_kind":{"EFFECT":1})", "", invalid_json("invalid type: integer `1`, expected unit")},
      {classify + R"("call":1)", "", missing("opaque_kind")},
  };
  for (const KernelCase& c : cases) expect_coverage(c);
}

// Values nested `levels` arrays deep around 0.
std::string nested(std::size_t levels) { return repeat("[", levels) + "0" + repeat("]", levels); }

TEST(CoverageBlocker, RefusesAnswersDeeperThanTheResponseCarries) {
  const std::string too_deep = refused("coverage blocker result nests deeper than 126 levels");
  // A candidate case holds "key" six levels below the result and a path
  // condition five; a composed call splices its argument where the pattern
  // variable stood, two levels below the result, and copies it three below.
  auto container = [](std::size_t levels) {
    return R"("action":"CONTAINER_ACCESS","effects_known_pure":true,"possible_keys":["a"],)"
           R"("possible_values":{"a":1},"key":)" + nested(levels);
  };
  auto loop = [](std::size_t levels) {
    return R"("action":"LOOP_TO_FOLD","bounded":true,"effects_known_pure":true,"update_op":"ADD",)"
           R"("initializer":0,"index":"i","domain":1,"body":1,"path_condition":)" + nested(levels);
  };
  auto compose = [](std::size_t callee_levels, std::size_t argument_levels) {
    return R"("action":"COMPOSE_CALL","effects_known_pure":true,"callee_ir":)" + repeat("[", callee_levels) +
           R"({"op":"PatternVariable","name":"x"})" + repeat("]", callee_levels) +
           R"(,"arguments":{"x":)" + nested(argument_levels) + "}";
  };
  const struct {
    std::string members;
    bool answered;
  } cases[] = {
      {container(120), true}, {container(121), false}, {loop(121), true},      {loop(122), false},
      {compose(62, 62), true}, {compose(63, 62), false}, {compose(0, 123), true}, {compose(0, 124), false},
  };
  for (const auto& c : cases) {
    const auto outcome = run_kernel(kernel_request("C", "COVERAGE_BLOCKER", c.members).c_str());
    EXPECT_EQ(!outcome.response.empty(), c.answered) << c.members.substr(0, 80);
    EXPECT_EQ(outcome.error, c.answered ? "" : too_deep) << c.members.substr(0, 80);
  }
}

TEST(CoverageBlocker, ChargesRepeatedCopiesToTheResultBudget) {
  const std::string over_budget = budget_refusal("coverage blocker");
  const std::string long_text = "\"" + std::string(8000, 'k') + "\"";
  // An argument of about 8000 units copied at every reference, and a key of as
  // many copied into every case: 200 copies fit, 300 do not.
  auto compose = [&](std::size_t references) {
    std::string callee = R"({"op":"Add","args":[)";
    for (std::size_t i = 0; i < references; ++i) callee += std::string(i ? "," : "") + R"({"op":"PatternVariable","name":"x"})";
    return R"("action":"COMPOSE_CALL","effects_known_pure":true,"arguments":{"x":)" + long_text +
           R"(},"callee_ir":)" + callee + "]}";
  };
  auto container = [&](std::size_t keys) {
    std::string names;
    for (std::size_t i = 0; i < keys; ++i) names += std::string(i ? "," : "") + "\"k" + std::to_string(i) + "\"";
    std::string values;
    for (std::size_t i = 0; i < keys; ++i) values += std::string(i ? "," : "") + "\"k" + std::to_string(i) + "\":1";
    return R"("action":"CONTAINER_ACCESS","effects_known_pure":true,"possible_keys":[)" + names +
           R"(],"possible_values":{)" + values + R"(},"key":)" + long_text;
  };
  const struct {
    std::string members;
    bool answered;
  } cases[] = {{compose(200), true}, {compose(300), false}, {container(200), true}, {container(300), false}};
  for (const auto& c : cases) {
    const auto outcome = run_kernel(kernel_request("C", "COVERAGE_BLOCKER", c.members).c_str());
    EXPECT_EQ(!outcome.response.empty(), c.answered) << c.members.substr(0, 80);
    EXPECT_EQ(outcome.error, c.answered ? "" : over_budget) << c.members.substr(0, 80);
  }
}

}  // namespace
