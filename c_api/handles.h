// What the opaque handles of the C interface hold. Each opens with its kind
// tag (see boundary.h); the exports check it before using a handle.
#pragma once

#include "api/formula.h"
#include "boundary.h"
#include "quorlin.h"

struct QZ_Formula {
  static constexpr quorlin::c_api::HandleKind kind = quorlin::c_api::HandleKind::formula;
  quorlin::c_api::HandleTag tag{kind};
  quorlin::api::Formula formula;
};

struct QZ_Result {
  static constexpr quorlin::c_api::HandleKind kind = quorlin::c_api::HandleKind::result;
  quorlin::c_api::HandleTag tag{kind};
  quorlin::api::VerificationResult result;
  QZ_Status status;
};

struct QZ_SemanticObject {
  static constexpr quorlin::c_api::HandleKind kind = quorlin::c_api::HandleKind::semantic_object;
  quorlin::c_api::HandleTag tag{kind};
  quorlin::api::SemanticObject object;
};

struct QZ_Function {
  static constexpr quorlin::c_api::HandleKind kind = quorlin::c_api::HandleKind::function;
  quorlin::c_api::HandleTag tag{kind};
  quorlin::function::MathematicalFunction function;
};

namespace quorlin::c_api {

// One side of a result: &VerificationResult::theory or ::implementation.
using ResultSide = std::optional<api::SemanticObject> api::VerificationResult::*;

}  // namespace quorlin::c_api
