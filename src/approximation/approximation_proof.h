// Approximation proofs: a record claiming that an approximation (a finite
// difference, a quadrature, an interpolation) belongs to a family with a known
// convergence order and error bound under listed assumptions, checked against
// that family and against the caller's context.
#pragma once

#include "json/value.h"

namespace quorlin::approximation {

// APPROXIMATION_PROOF. "action" must be "RESOLVE"; "proof" and "family" must
// be present (null counts as present); "context", "kernel_checked",
// "family_id" and "source_hash" are optional. Checks, in this order, the
// action, the presence of both records, an interpolation family applied to
// an extrapolation domain, the agreement of both convergence orders (unless
// the proof is "REFERENCE_THEOREM_ONLY"), the assumptions' shape, and that a
// KERNEL_VERIFIED... proof names its Lean theorem; the first that fails
// throws InvalidSemanticDocument. Then settles the proof and convergence
// statuses (theorem-backed only when "kernel_checked" is true, a convergence
// word only when the proof also names a Lean theorem, and without
// "_UNDER_ASSUMPTIONS" only when every assumption is proven) and lists the
// assumptions left unresolved as "remaining_obligations".
//
// Every member is read leniently: one of another JSON kind than expected
// counts as absent, and a record that is no object has no members. The one
// refusal beyond that: an element of the proof's "assumptions" that is
// neither an object nor null, which cannot carry a discharge status, throws
// "APPROXIMATION_ASSUMPTION_NOT_OBJECT: ...".
json::Value approximation_proof_operation(const json::Value& request);

}  // namespace quorlin::approximation
