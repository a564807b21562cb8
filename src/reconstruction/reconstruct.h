// Reconstruction: how a theory formula relates to what extracted code
// computes.
//
// A front end hands in what it extracted: named temporaries and the result
// expression that uses them, the IR of a loop, or the projection of a library
// provider call, with the relations, assumptions and obligations it already
// knows. One reconstruction of the implementation is chosen, compared with
// the theory (theory on the left) by structural isomorphism under the
// caller's structural facts, and answered with one status, its evidence and
// the comparison's witnesses, or with an unresolved reason naming the stage
// that blocked it. Nothing here fails: every obstacle is a
// "CORRECTLY_UNRESOLVED" result.
//
// Inlining limits. Temporaries are inlined by copying a temporary's expanded
// expression at every use, so a chain of temporaries that each use the one
// before twice doubles at every step, and any chain nests one step deeper per
// temporary. Inlining therefore counts what it builds: once the JSON values
// built for all temporaries and the result expression together pass
// kMaxInlinedValues (10^6), or the texts and member names they hold pass
// kMaxInlinedTextBytes (2^24 bytes, so one long text copied at many uses
// cannot fill memory either), or one inlined expression nests more than
// kMaxInlinedDepth (124) levels of arrays and objects (the response lists
// each expansion three levels down, in {"result":{"temporary_mapping":{..}}},
// and must read back within the reader's 127), inlining stops and the answer is "INLINE_RECONSTRUCTION_UNRESOLVED"
// at stage "INLINE_UNINLINE" with the reason "inlined expression exceeds the
// size limit" and an empty temporary mapping. Nothing past the limit is
// built, so a refused request costs no more than the limit.
#pragma once

#include <cstddef>
#include <map>
#include <string>

#include "json/value.h"
#include "reconstruction/records.h"

namespace quorlin::reconstruction {

// The most JSON values (objects, arrays and scalars alike) that inlining the
// temporaries of one request may build.
inline constexpr std::size_t kMaxInlinedValues = 1'000'000;
// The most bytes of texts and member names those values may hold together.
inline constexpr std::size_t kMaxInlinedTextBytes = std::size_t{1} << 24;
// The deepest inlined expression: the response that lists it reads back.
inline constexpr std::size_t kMaxInlinedDepth = json::kMaxDepth - 3;

// The whole operation. Never fails.
ReconstructionResult reconstruct(const ReconstructionRequest& request);

// The result of a stop before any comparison: the request's members copied
// unchanged, no witnesses, no evidence, the reason and the mapping given.
ReconstructionResult unresolved(const ReconstructionRequest& request, json::Value reason,
                                std::map<std::string, json::Value> temporary_mapping);

}  // namespace quorlin::reconstruction
