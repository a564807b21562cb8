// The status words of rule applications and transformation verdicts, shared
// by the application of one rule and the finalization of a verdict.
#pragma once

#include "json/record.h"

namespace quorlin::legacy_transformations {

// The status of a rule application (its first four words, or
// APPROXIMATION_RECOGNIZED for a non-exact rule that owes nothing more) and
// of a transformation verdict, which uses the rest too.
enum class TransformationStatus {
  ExactVerified,
  ExactVerifiedUnderAssumptions,
  ObligationRemaining,
  ApproximationErrorNotYetProven,
  Applied,
  NotAllowed,
  ConstraintFailed,
  ApproximationRecognized,
};

// What is known of an approximation's convergence: its order is recorded,
// its proof not yet established.
enum class ConvergenceStatus {
  OrderRecorded,
  ProofNotYetEstablished,
};

// Whether a rule may be applied.
enum class AuthorizationStatus {
  Allowed,
  NotAllowed,
};

}  // namespace quorlin::legacy_transformations

namespace quorlin::json {

template <>
struct Codec<legacy_transformations::TransformationStatus> : EnumCodec<legacy_transformations::TransformationStatus> {
  static EnumSchema<legacy_transformations::TransformationStatus> describe();
};

template <>
struct Codec<legacy_transformations::ConvergenceStatus> : EnumCodec<legacy_transformations::ConvergenceStatus> {
  static EnumSchema<legacy_transformations::ConvergenceStatus> describe();
};

template <>
struct Codec<legacy_transformations::AuthorizationStatus> : EnumCodec<legacy_transformations::AuthorizationStatus> {
  static EnumSchema<legacy_transformations::AuthorizationStatus> describe();
};

}  // namespace quorlin::json
