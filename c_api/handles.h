// What the opaque handles of the C interface hold.
#pragma once

#include "api/formula.h"
#include "quorlin.h"

struct QZ_Formula {
  quorlin::Formula formula;
};

struct QZ_Result {
  quorlin::VerificationResult result;
  QZ_Status status;
};

struct QZ_SemanticObject {
  quorlin::SemanticObject object;
};

struct QZ_Function {
  quorlin::MathematicalFunction function;
};
