// Coverage actions for constructs whose meaning rests on a set of
// alternatives, on a user's declaration or on an operation nothing can see
// into: a container lookup (a static key, or a choice over candidate keys), a
// dynamic dispatch over a finite set of targets, a user's declaration of what
// code computes, and the class of an opaque library operation.
//
// The exhaustiveness and value-preservation proofs are the caller's flags,
// taken as given: these actions check no proof.
#pragma once

#include "json/value.h"

namespace quorlin::coverage {

// CONTAINER_ACCESS: a "TransparentContainerAccess" for a static key, else a
// "Piecewise" choice with one case per candidate key.
json::Value container_access(const json::Value& request);

// FINITE_DISPATCH: a "PiecewiseDispatch" with one case per target.
json::Value finite_dispatch(const json::Value& request);

// USER_DECLARATION: the declaration compared with the implementation's IR by
// canonical form, recorded as unverified user evidence (a
// UserDeclarationResult).
json::Value user_declaration(const json::Value& request);

// CLASSIFY_OPAQUE: the operation's OpaqueKind, and a "ValueIdentity" node for
// a shape transform proven to preserve values (an OpaqueClassification).
json::Value classify_opaque(const json::Value& request);

}  // namespace quorlin::coverage
