/*
 * Quorlin: verification of scientific and numerical formulas.
 *
 * The whole interface is this header: functions prefixed qz_, opaque handles
 * prefixed QZ_, and the QZ_Status codes. Every handle and string a function
 * returns belongs to the caller and is released by its own qz_*_free function,
 * which accepts NULL. Failures never cross this boundary as anything but a NULL
 * result, a status code or a last-error text stored in a QZ_Context.
 *
 * Handles of the wrong kind. Every handle records its kind, and every export
 * checks it before use: a handle of one kind passed where another is expected
 * (a QZ_Formula given to qz_result_status, a QZ_Result given to
 * qz_formula_free) gets the answer the export documents for NULL. A handle of
 * another kind given as the context is treated as a NULL context: the call
 * runs and stores nothing. Still undefined: using a handle after it has been
 * freed (freeing clears its kind, which often but not always catches it), and
 * passing a pointer that is no handle of this library at all.
 *
 * Internal failures (memory running out, a broken invariant) never escape.
 * Every export that takes a context and uses it stores "PANIC_CONTAINED" there
 * and returns NULL; the text is kept in static storage, so reporting never
 * allocates. The exports without a context, and qz_verify and qz_verify_pair,
 * which store nothing in theirs, return NULL and store nothing, except the writers
 * that have a fixed fallback text: qz_result_to_json gives
 * {"status":"UNRESOLVED"}; qz_result_assumptions_json, _diagnostics_json,
 * _evidence_json, _error_json, _range_json, qz_semantic_object_to_json and
 * qz_function_to_json give "" (NULL only if not even that can be allocated).
 * qz_context_create returns NULL, and qz_context_last_error returns NULL when
 * its copy cannot be allocated.
 *
 * SHA-256 comes from OpenSSL's libcrypto, which reads its configuration file
 * (OPENSSL_CONF, else the system's) at its first use in the process: when
 * this library is loaded, unless the host used libcrypto before. A
 * configuration whose providers offer no SHA-256 is no internal failure: every
 * call that needs a digest fails, qz_kernel_execute_json and
 * qz_result_to_audit_bundle_json storing "unsupported native component:
 * SHA-256 (not available from OpenSSL's configuration)".
 *
 * Memory. Every export that takes a context runs its working memory on
 * memory the context keeps between calls, up to 128 MiB, so a large call
 * repeated on one context does not take fresh memory from the system each
 * time; this changes no answer. The large blocks of the formulas, results
 * and functions it returns are lent by the context and come back to it when
 * they are freed (on any thread, within the same 128 MiB), or go to the
 * system once the context is gone. Handles and strings returned stay valid
 * after later calls on the context and after qz_context_free, and are
 * released by their own free functions as usual. The library never changes
 * the C library's allocator settings.
 *
 * Threads. The library starts no threads and takes no locks. Between calls
 * it keeps only tables that never change, built when the library is loaded
 * (never on first use), and each context's last-error text and reusable
 * memory. A context belongs to one thread at a time: a failing call writes
 * its last-error text, and every call on a context takes its working memory
 * from it, so two threads in calls on one context at once corrupt it. A
 * context may be handed to another thread as any object without a lock of
 * its own may: through a point where the two threads synchronize (a mutex, a
 * join, a queue). Formula, result, function and semantic-object handles are
 * never changed after creation (no export writes to them, and they cache
 * nothing), so one such handle may be read by several threads at once, each
 * with its own context. Any handle and any returned string may be freed on
 * another thread than the one that made it, once every use of it has
 * returned and the freeing thread has synchronized with the threads that
 * used it.
 *
 * Fork. A process may fork whatever its other threads are doing in the
 * library, and the child may call it at once: no call builds a table, so
 * none is left half built. The child holds copies of the parent's handles
 * and strings and may use them all, except a context another thread was
 * inside a call on, and a handle or string another thread was freeing, at the
 * moment of the fork: in the child that call never returns.
 */
#ifndef QUORLIN_H
#define QUORLIN_H

#include <stdint.h>

#if defined(_WIN32)
#define QZ_API __declspec(dllexport)
#else
#define QZ_API __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Version of this interface. */
#define QZ_ABI_VERSION 1

/* Status codes, held in a 32-bit signed integer. qz_result_status returns a
 * result's status, one of the four below, or QZ_STATUS_INVALID_ARGUMENT for
 * NULL; no export returns any other code as a number. QZ_STATUS_OK,
 * QZ_STATUS_UNSUPPORTED and QZ_STATUS_NATIVE_COMPONENT_INCOMPLETE are
 * reserved: nothing returns or stores them. The name of a code is also the
 * last-error text some failures store (see Failure texts below). A result's
 * status says:
 *   QZ_STATUS_EXACT_EQUALITY  the two formulas have equal canonical forms
 *                             and are the same formula read together (one
 *                             renaming of free names for both sides,
 *                             constants as written);
 *   QZ_STATUS_DIVERGED        they differ: at a point, named in the evidence,
 *                             their values provably differ (relation
 *                             "NOT_EQUAL");
 *   QZ_STATUS_ALGEBRAIC_EQUALITY  this library's addition, code 6: their
 *                             canonical forms differ, but their exact
 *                             algebraic normal forms agree, so they are equal
 *                             wherever both are defined (x + x and 2 x); the
 *                             conditions the proof used are listed among the
 *                             assumptions (relation "EXACT_UNDER_ASSUMPTIONS"),
 *                             else the relation is "EXACT_EQUALITY". A caller
 *                             that knows only codes 1 to 3 meets it only for
 *                             pairs that were QZ_STATUS_UNRESOLVED before;
 *                             qz_abi_version is still 1;
 *   QZ_STATUS_UNRESOLVED      nothing is claimed: a lone formula, or forms
 *                             that differ while neither their normal forms
 *                             agreed nor a point told their values apart. */
typedef int32_t QZ_Status;
#define QZ_STATUS_OK 0
#define QZ_STATUS_EXACT_EQUALITY 1
#define QZ_STATUS_DIVERGED 2
#define QZ_STATUS_UNRESOLVED 3
#define QZ_STATUS_UNSUPPORTED 4
#define QZ_STATUS_NATIVE_COMPONENT_INCOMPLETE 5
#define QZ_STATUS_ALGEBRAIC_EQUALITY 6
#define QZ_STATUS_INVALID_ARGUMENT 100
#define QZ_STATUS_INVALID_JSON 101
#define QZ_STATUS_PANIC_CONTAINED 102

/* Failure texts. A call that fails returns NULL and stores a text as its
 * context's last error. One condition is spelled differently by different
 * exports:
 *   a text argument NULL or not UTF-8:
 *     "QZ_STATUS_INVALID_ARGUMENT": qz_formula_from_json, qz_formula_from_tex,
 *       qz_audit_ir_json, qz_audit_project_ir_json, qz_function_from_ir_json,
 *       qz_function_evaluate_json, qz_result_to_audit_bundle_json (a section
 *       not UTF-8), qz_result_with_caller_parts (parts NULL or not UTF-8, or
 *       a NULL result) and qz_kernel_execute_json;
 *     "INVALID_ARGUMENT": qz_function_from_json, qz_function_substitute_json,
 *       and a NULL handle given to qz_function_evaluate_json,
 *       qz_function_substitute_json or qz_result_to_audit_bundle_json;
 *   a text that is not JSON:
 *     "QZ_STATUS_INVALID_JSON": qz_formula_from_json, qz_audit_ir_json,
 *       qz_audit_project_ir_json, qz_function_from_ir_json,
 *       qz_function_evaluate_json and qz_result_with_caller_parts;
 *     "INVALID_JSON: " followed by the reader's message with its position:
 *       qz_function_from_json, qz_result_to_audit_bundle_json and
 *       qz_kernel_execute_json;
 *     "INVALID_JSON": qz_function_substitute_json;
 *   an internal failure: "PANIC_CONTAINED" (see the top of this header).
 * Each export's comment lists its other texts. */

/* Opaque handles. */
typedef struct QZ_Context QZ_Context;
typedef struct QZ_Formula QZ_Formula;
typedef struct QZ_Result QZ_Result;
typedef struct QZ_SemanticObject QZ_SemanticObject;
typedef struct QZ_Function QZ_Function;

/* Returns QZ_ABI_VERSION (1). */
QZ_API int32_t qz_abi_version(void);

/* ---- Contexts and strings ---------------------------------------------- */

/* A new context holding no last error; NULL when memory runs out. Release
 * with qz_context_free. */
QZ_API QZ_Context* qz_context_create(void);

/* Releases the context, its text and the memory it keeps for the calls made
 * on it (see Memory above); what those calls returned stays valid. NULL (or a
 * handle of another kind) is ignored. */
QZ_API void qz_context_free(QZ_Context* context);

/* A new copy of the context's last-error text, "" when no call with it has
 * failed, NULL for a NULL context (or a handle of another kind) and when the
 * copy cannot be allocated. A successful call never clears the text, so read
 * it only after a call returned NULL. Release with qz_string_free. */
QZ_API char* qz_context_last_error(const QZ_Context* context);

/* Releases a string returned by this library. NULL is ignored. */
QZ_API void qz_string_free(char* text);

/* ---- Formulas and verification ------------------------------------------ */

/* A new formula from a JSON semantic document (or any JSON value, wrapped as
 * one). Its IR may nest arrays and objects at most 123 levels deep, so that
 * every result, audit bundle and kernel request or response built around it
 * reads back. On failure returns NULL and stores "QZ_STATUS_INVALID_ARGUMENT"
 * (text NULL or not UTF-8), "QZ_STATUS_INVALID_JSON" (not JSON, or IR nesting
 * deeper than 123 levels) or "PANIC_CONTAINED". Release with qz_formula_free. */
QZ_API QZ_Formula* qz_formula_from_json(QZ_Context* context, const char* json);

/* A new formula parsed from TeX. The reader is strict: it reads numbers,
 * one-letter names and \mathrm{...} names, + - / \frac and the middle dot
 * U+00B7 for a product, powers whose exponent is a non-negative number, calls
 * such as \sin(x) and \sqrt{x}, and a sum, product, integral, limit or
 * derivative standing first, whose body runs to the end of the formula. It
 * refuses what it could read more than one way; docs/tex.md, "The TeX the
 * reader reads", gives the whole grammar. For example, as C strings:
 *   "\\frac{a+b}{2}·c - \\sin(x)^2"   reads
 *   "\\sum_{i=0}^{n} x_i·y_i + 1"     reads as "\\sum_{i=0}^{n} (x_i·y_i + 1)"
 *   "a + \\sum_{i=0}^{n} i"           refused: "unsupported native component: binder TeX parser"
 *   "2x"                              refused: "invalid semantic document: AMBIGUOUS_FORMULA_PARSE: trailing tokens"
 *   "1e400"                           refused: "invalid semantic document: number out of range"
 * It also refuses IR that would nest deeper than 123 levels ("invalid
 * semantic document: TeX nesting too deep"; a flat sum of more than 62 terms)
 * and any number whose nearest double is infinite or zero although its digits
 * are not (1e400, 1e-400). On failure returns NULL and stores
 * "QZ_STATUS_INVALID_ARGUMENT" (text NULL or not UTF-8), the reader's refusal
 * or "PANIC_CONTAINED". Release with qz_formula_free. */
QZ_API QZ_Formula* qz_formula_from_tex(QZ_Context* context, const char* tex);

/* Releases the formula. NULL (or a handle of another kind) is ignored. */
QZ_API void qz_formula_free(QZ_Formula* formula);

/* An unresolved result (status QZ_STATUS_UNRESOLVED) for a lone formula: a
 * verification needs an independent theory and implementation. NULL for a
 * NULL formula and on an internal failure. The context lends only its
 * memory: nothing is ever stored. Release with qz_result_free. */
QZ_API QZ_Result* qz_verify(QZ_Context* context, const QZ_Formula* formula);

/* Compares a theory with an implementation. Both sides are read with one
 * renaming of their free names: a name both use is the same variable on both
 * sides; names that one side alone uses are paired in the order they first
 * appear in the two sides' canonical forms, commutative operands sorted and
 * the names both use read as one (a name left without a partner is a
 * variable of its own).
 * Whatever the status, when names of different spellings are paired the
 * result's assumptions hold one entry naming every pair, the theory's name
 * first, in the order of the theory's names: a - b against rate_b - rate_a
 * gives "FREE_NAMES_PAIRED_BY_ORDER: a=rate_b, b=rate_a"; otherwise the
 * assumptions are empty. A caller who knows which names correspond writes the
 * implementation with the theory's names.
 * QZ_STATUS_EXACT_EQUALITY needs equal canonical forms and the two sides the
 * same under that renaming, commutative operands ordered, every constant the
 * number it was written as: x + y against y + x and a - b against x - y are
 * exactly equal, x - y against y - x is not. Equal semantic hashes therefore
 * do not imply QZ_STATUS_EXACT_EQUALITY. Otherwise both are brought to an
 * exact algebraic normal form (quotients of polynomials with rational
 * coefficients; function calls, sums and other operations as atoms over
 * normalized operands; a TeX decimal is the decimal it writes, a JSON double
 * the binary value it holds): when the forms agree the status is
 * QZ_STATUS_ALGEBRAIC_EQUALITY, the evidence adds {"identities": [...],
 * "kind": "ALGEBRAIC_NORMAL_FORM"} naming the identities used, and every
 * condition the proof rests on that does not hold at every real point is an
 * assumption "CONDITION: x - 1 ≠ 0" (or "> 0", "≥ 0"). Otherwise both are
 * evaluated at points (every free variable bound to a value under the same renaming, a
 * count in a sum's bounds to a small integer, an indexed name to a sequence
 * of numbers; numbers computed exactly as rationals or between
 * outward-rounded doubles), tried until four points gave both sides a value
 * or 32 were tried: the first point where their values provably differ gives
 * QZ_STATUS_DIVERGED, relation "NOT_EQUAL" and a "POINT_EVALUATION_WITNESS"
 * record in the evidence holding the point and both values; when none does,
 * the result is QZ_STATUS_UNRESOLVED (status and relation "UNRESOLVED") with
 * a diagnostic saying why: "canonical forms differ and no point evaluated
 * told the formulas apart" (the values agreed at every point evaluated),
 * "canonical forms differ and no point could be evaluated: " and the reason
 * (what a side holds that the evaluator does not compute, named, or a side
 * without a real value at the points tried), or "canonical forms differ and
 * the point evaluation budget was spent before a point told the formulas
 * apart", followed by "the algebra budget was spent before the normal forms
 * could be compared" when that comparison stopped at its budget; sides whose canonical forms agree begin "canonical forms agree,
 * the formulas differ as written, and " instead. A witness holds for the literals as
 * written: a JSON number is the 64-bit integer or the double it is read as,
 * a TeX integer literal below 2^64 is that exact integer, and a literal kept
 * with its text in "literal_text" (a TeX literal that no double holds and no
 * 64-bit integer either, such as 0.1 or 18446744073709551617, and a
 * Constant's JSON integer that no 64-bit integer holds and that is not the
 * double nearest it) is every real between the doubles around its nearest
 * one. A named function
 * given more operands than it reads (a logarithm with a base) has no value
 * at any point. NULL when either formula is NULL and on an internal failure.
 * The context lends only its memory: nothing is ever stored. Release with
 * qz_result_free. */
QZ_API QZ_Result* qz_verify_pair(QZ_Context* context, const QZ_Formula* theory,
                                 const QZ_Formula* implementation);

/* Reads IR as qz_formula_from_json does (same failure texts) and returns an
 * unresolved result carrying its TeX: an independent theory is required. An
 * internal failure after the reading also stores "PANIC_CONTAINED". */
QZ_API QZ_Result* qz_audit_ir_json(QZ_Context* context, const char* json);

/* Identical to qz_audit_ir_json. */
QZ_API QZ_Result* qz_audit_project_ir_json(QZ_Context* context, const char* json);

/* ---- Results (each returns NULL for a NULL result; no context) ----------- */

/* The result's status; QZ_STATUS_INVALID_ARGUMENT (100) for NULL. */
QZ_API QZ_Status qz_result_status(const QZ_Result* result);

/* The whole verification result as compact JSON, members in declared order.
 * Its "tex" member is the TeX rendering of the implementation. Formulas of
 * different values render apart; arithmetic, constants, variables, calls
 * and the reader's binders are written so that qz_formula_from_tex reads
 * them back as the same formula with the same names (variable names other
 * than one letter in \mathrm{...}, escaped), except a power whose exponent
 * is negative or not a constant (x^{-1}, x^y), a string constant
 * (\text{...}) and a call whose name is not ASCII letters and digits
 * starting with a letter (my_f, a non-ASCII letter), which the reader
 * refuses, and a negative constant, which reads back as the negation of its
 * magnitude (-0.1 as Negate(0.1), the same value but another formula); the
 * rest is written in a form it refuses. The names of calls and operations
 * and JSON inside the formula are copied unescaped, so it is NOT safe to
 * typeset when the IR comes from an untrusted
 * source (neither is the kernel's RENDER_TEX answer, nor
 * qz_semantic_object_to_tex or qz_function_to_tex). Typeset qz_result_to_tex's
 * certificate instead. */
QZ_API char* qz_result_to_json(const QZ_Result* result);

/* Compact JSON arrays of the assumptions, diagnostics and evidence. */
QZ_API char* qz_result_assumptions_json(const QZ_Result* result);
QZ_API char* qz_result_diagnostics_json(const QZ_Result* result);
QZ_API char* qz_result_evidence_json(const QZ_Result* result);

/* Compact JSON of the error and range members; "null" when absent. */
QZ_API char* qz_result_error_json(const QZ_Result* result);
QZ_API char* qz_result_range_json(const QZ_Result* result);

/* Copies of the two sides; NULL when absent. Release with
 * qz_semantic_object_free. */
QZ_API QZ_SemanticObject* qz_result_theory(const QZ_Result* result);
QZ_API QZ_SemanticObject* qz_result_implementation(const QZ_Result* result);

/* The result's LaTeX verification certificate: a fragment without preamble
 * listing the verdict, both formulas, the reconstruction, assumptions, error
 * evidence, range, evidence levels and provenance, lines ending in LF. Texts
 * taken from the result are escaped (TeX's special characters, ^ and ~
 * included, and control characters shown by their codes) and formulas are
 * rendered anew with their names escaped, so it may be typeset whatever the
 * result holds. It is the only TeX output of the library that is: the
 * result's "tex" member and the other TeX renderings are raw. Release with
 * qz_string_free. */
QZ_API char* qz_result_to_tex(const QZ_Result* result);

/* Releases the result. NULL (or a handle of another kind) is ignored. */
QZ_API void qz_result_free(QZ_Result* result);

/* ---- Semantic objects (each returns NULL for a NULL object; no context) -- */

/* {"schema_version","ir","semantic_hash"} as compact JSON in that order. */
QZ_API char* qz_semantic_object_to_json(const QZ_SemanticObject* object);

/* The TeX rendering of the object's IR, as the result's "tex" member: not
 * safe to typeset from untrusted IR (see qz_result_to_json). */
QZ_API char* qz_semantic_object_to_tex(const QZ_SemanticObject* object);

/* Releases the object. NULL (or a handle of another kind) is ignored. */
QZ_API void qz_semantic_object_free(QZ_SemanticObject* object);

/* ---- Function objects --------------------------------------------------- */

/* A new function read from its JSON record (an object, or an array of the
 * members in order); a member named twice is refused. On failure returns NULL
 * and stores "INVALID_ARGUMENT" (text NULL or not UTF-8), "INVALID_JSON: "
 * followed by the reader's message with its position, or "PANIC_CONTAINED".
 * Release with qz_function_free. */
QZ_API QZ_Function* qz_function_from_json(QZ_Context* context, const char* json);

/* A new function of the free variables of a JSON IR expression. The optional
 * metadata (NULL for none) may carry "assumptions" (a list of strings),
 * "evidence" (used when a list) and "provenance" (any value). On failure
 * returns NULL and stores "QZ_STATUS_INVALID_ARGUMENT" (a text not UTF-8, or
 * the expression NULL), "QZ_STATUS_INVALID_JSON" (a text not JSON,
 * "assumptions" not a list of strings, or an expression nesting deeper than
 * 126 levels, whose record could not be read back) or "PANIC_CONTAINED".
 * Release with qz_function_free. */
QZ_API QZ_Function* qz_function_from_ir_json(QZ_Context* context, const char* expression,
                                             const char* metadata);

/* Evaluates the function with the values of a JSON object of bindings (name
 * to number, array or other value) added to its parameters, and returns the
 * value as new compact JSON text. On failure returns NULL and stores
 * "INVALID_ARGUMENT" (function NULL), "QZ_STATUS_INVALID_ARGUMENT" (bindings
 * NULL or not UTF-8), "QZ_STATUS_INVALID_JSON" (bindings not a JSON object),
 * "QZ_STATUS_UNRESOLVED" (the evaluation failed: a missing value, a domain
 * error such as division by zero or a pole of gamma, an unsupported node
 * (FunctionCall names the evaluator computes: abs, sqrt, exp, log, sin, cos,
 * tan, sinh, cosh, tanh, floor, ceil, log1p, expm1, erf, erfc, gamma and
 * lgamma, log|gamma|), a value nested deeper
 * than 127 levels, more values built than the result budget of 2097152) or
 * "PANIC_CONTAINED".
 * Release with qz_string_free. */
QZ_API char* qz_function_evaluate_json(QZ_Context* context, const QZ_Function* function,
                                       const char* bindings);

/* A new function with the bound names of a JSON object replaced in the
 * expression and added to the parameters; the argument is unchanged. On
 * failure returns NULL and stores "INVALID_ARGUMENT" (function NULL, bindings
 * NULL or not UTF-8), "INVALID_JSON" (bindings not a JSON object, or values
 * that would nest the expression deeper than 126 levels or copy more than the
 * result budget of 2097152 values and text bytes into it) or
 * "PANIC_CONTAINED". Release with qz_function_free. */
QZ_API QZ_Function* qz_function_substitute_json(QZ_Context* context, const QZ_Function* function,
                                                const char* bindings);

/* A summary of the function as compact JSON: assumptions, codomain, domain,
 * dtype, evidence, numeric_domain, parameters, provenance, semantic_hash,
 * shape, units and variables. NULL for NULL or when the expression cannot be
 * hashed; nothing is stored. Release with qz_string_free. */
QZ_API char* qz_function_inspect_json(const QZ_Function* function);

/* The function's record as compact JSON, members in declared order; "" if
 * writing fails; NULL for NULL. Release with qz_string_free. */
QZ_API char* qz_function_to_json(const QZ_Function* function);

/* The TeX rendering of the function's expression, as the result's "tex"
 * member: not safe to typeset from untrusted IR (see qz_result_to_json); NULL
 * for NULL. Release with qz_string_free. */
QZ_API char* qz_function_to_tex(const QZ_Function* function);

/* Releases the function. NULL (or a handle of another kind) is ignored. */
QZ_API void qz_function_free(QZ_Function* function);

/* New functions of a result's theory and implementation, carrying the
 * result's assumptions, evidence and provenance. NULL for a NULL result or an
 * absent side (a formula's IR, at most 123 levels, always fits a function's
 * record); nothing is stored. Release with qz_function_free. */
QZ_API QZ_Function* qz_result_theory_function(const QZ_Result* result);
QZ_API QZ_Function* qz_result_implementation_function(const QZ_Result* result);

/* A new function of the IR object a result's error member holds under
 * "expression", "symbolic_expression" or "error_expression" (the first key
 * present decides), only when the error's "status" is one of the bound
 * statuses (SYMBOLIC_BOUND, INTERVAL_BOUND, COMPOSED_BOUND, EXACT_ZERO_BOUND,
 * KERNEL_VERIFIED_BOUND, REFERENCE_CONTRACT_BOUND,
 * CERTIFIED_WITHIN_ERROR_BOUND, KERNEL_VERIFIED_BOUND_UNDER_ASSUMPTIONS). It
 * carries the result's assumptions, evidence and provenance. NULL for a NULL
 * result or when there is no such function; nothing is stored. Release with
 * qz_function_free. */
QZ_API QZ_Function* qz_result_error_function(const QZ_Result* result);

/* New functions of the IR objects a result's range holds under "lower" (else
 * "lower_bound") and "upper" (else "upper_bound"), as for the error function.
 * NULL for a NULL result or when there is no such object. Release with
 * qz_function_free. */
QZ_API QZ_Function* qz_result_range_lower_function(const QZ_Result* result);
QZ_API QZ_Function* qz_result_range_upper_function(const QZ_Result* result);

/* ---- Audit bundles -------------------------------------------------------- */

/* The result sealed as an audit bundle: compact JSON with schema_version,
 * result, the sections source_context, environment and artifact_lineage (each
 * a JSON text, NULL for the empty object), the six other sections at their
 * defaults, reconstruction (null) and payload_hash last. payload_hash is the
 * SHA-256 of the compact text, keys sorted at every level, of every member but
 * itself, the result in its sorted form. On failure returns NULL and stores
 * "INVALID_ARGUMENT" (result NULL), "QZ_STATUS_INVALID_ARGUMENT" (a text not
 * UTF-8), "INVALID_JSON: " followed by the reader's message (a text not one
 * JSON value; later texts are not read), the error's text (e.g. "invalid
 * semantic document: AUDIT_BUNDLE_HASH_MISMATCH", or "invalid semantic
 * document: audit bundle section nests deeper than 126 levels" for a section
 * whose bundle would not read back) or "PANIC_CONTAINED".
 * Release with qz_string_free. */
QZ_API char* qz_result_to_audit_bundle_json(QZ_Context* context, const QZ_Result* result,
                                            const char* source_context, const char* environment,
                                            const char* artifact_lineage);

/* ---- Caller parts --------------------------------------------------------- */

/* This library's own addition to the interface's exports: what a caller
 * adds to a result after the comparison, so that every writer of the result
 * shows it (qz_result_to_json, the member readers, qz_result_to_tex's
 * certificate, the function views and qz_result_to_audit_bundle_json).
 * Returns a NEW result: a copy of `result` with the parts of `parts_json`, a
 * JSON object whose members are all optional:
 *   "assumptions"        a list of strings, appended after the result's own
 *                        assumptions in the order given;
 *   "reconstruction"     a reconstruction record, as the kernel's
 *                        RECONSTRUCT answers it, set as the result's
 *                        "reconstruction" member;
 *   "unresolved_reason"  a string: status and relation become "UNRESOLVED"
 *                        (qz_result_status 3) and the text is appended to
 *                        the diagnostics;
 *   "floating_point"     {"ranges", "implementation"}: the result's "error"
 *                        becomes the bound of the implementation's binary64
 *                        rounding error over the ranges (the result's own
 *                        implementation when "implementation" is absent),
 *                        or a record saying why there is none; with
 *                        "refusal" (a string) instead, that record with the
 *                        caller's reason; "lengths" (an object of strings)
 *                        names each array's length, the count of all its
 *                        elements;
 *   "arbitrary_functions" a list of names of functions the formula leaves
 *                        arbitrary (the f of a quadrature rule), applied
 *                        before the other parts. Only a result that
 *                        qz_verify_pair left UNRESOLVED changes (its
 *                        diagnostics its own, none a caller added): the
 *                        witness search runs again on its sides, each
 *                        named function given values of its own choosing,
 *                        one value for arguments that may be equal, on both
 *                        sides. A point where the sides differ makes status
 *                        DIVERGED (qz_result_status 2), relation
 *                        "NOT_EQUAL", replaces the diagnostics by none and
 *                        adds the POINT_EVALUATION_WITNESS record with
 *                        "function_values" [{"arguments", "function",
 *                        "value"}, ...] and, per function given values, the
 *                        assumption "ARBITRARY_FUNCTION: f taken arbitrary;
 *                        the witness holds for any f with the values its
 *                        function_values lists"; otherwise one diagnostic
 *                        "f taken arbitrary: " and how that search ended is
 *                        added. An equality, a proof or a DIVERGED result is
 *                        unchanged.
 *   "binomial_coefficients" true or false: every n!/(k!·(n-k)!) of both
 *                        sides is the binomial coefficient (math.comb,
 *                        \binom), 0 where k > n ≥ 0; applied after
 *                        "arbitrary_functions", the witness search runs
 *                        again on a result qz_verify_pair left UNRESOLVED
 *                        whose sides each hold one, looking where they are
 *                        0; a point where the sides differ makes it DIVERGED
 *                        with the assumption "BINOMIAL_COEFFICIENT: ...".
 * Nothing the result holds is removed but the diagnostics of a verdict the
 * arbitrary functions raise, and its status is only ever lowered except
 * there, from UNRESOLVED to DIVERGED with a witness;
 * null stands for an absent member. The given result is unchanged. On
 * failure returns NULL and stores "QZ_STATUS_INVALID_ARGUMENT" (result NULL,
 * or parts NULL or not UTF-8), "QZ_STATUS_INVALID_JSON" (parts not one JSON
 * object), "invalid semantic document: caller parts: " followed by what was
 * refused (a member of another name, e.g. "unknown field `assumption`"; a
 * member of the wrong type, in the reader's words with its position, e.g.
 * "invalid type: integer `3`, expected a string at line 1 column 17" for
 * {"assumptions":[3]}; a member named twice; a reconstruction nesting
 * deeper than 124 levels; "the result already carries a reconstruction";
 * "the result already carries an error record"; "the floating-point
 * implementation is not the result's implementation"; ranges that are no
 * box, "ranges: " and what was wrong; "an arbitrary function's name is
 * empty"; "arbitrary function `f` is named twice", "... has a meaning of
 * its own and is never given values" (a function the evaluator computes or
 * one docs/expressions.md lists, such as factorial, sinc or digamma, in any
 * case of its ASCII letters), "... is called by neither side") or
 * "PANIC_CONTAINED". Release with
 * qz_result_free. */
QZ_API QZ_Result* qz_result_with_caller_parts(QZ_Context* context, const QZ_Result* result,
                                              const char* parts_json);

/* ---- Kernel requests ----------------------------------------------------- */

/* Runs one JSON kernel request and returns the compact JSON response
 * {"kernel","operation","result","schema_version"}, owned by the caller.
 * On failure returns NULL and stores as the context's last error:
 * "QZ_STATUS_INVALID_ARGUMENT" (request NULL or not UTF-8), "INVALID_JSON: "
 * followed by the reader's message with its position, the operation's error
 * text (e.g. "unsupported native component: semantic kernel operation", or
 * "invalid semantic document: numeric types result nests deeper than 126
 * levels" for a result too deep for its response to read back), or
 * "PANIC_CONTAINED" for an internal failure. Every response reads back
 * through the library's own reader. The RENDER_TEX operation answers
 * the TeX rendering of qz_result_to_json's "tex" member, not safe to typeset
 * from untrusted IR, and fails with "invalid semantic document:
 * UNRENDERABLE_NAME: ..." for a variable name that no TeX reads back (empty,
 * or holding a control character).
 * With a context, the request, its result and the response take their
 * memory from the context, and what the call frees is kept there, up to
 * 128 MiB, for its next call: a large request sent again does not take
 * fresh memory from the system. qz_context_free returns it. */
QZ_API char* qz_kernel_execute_json(QZ_Context* context, const char* request);

#ifdef __cplusplus
}
#endif

#endif /* QUORLIN_H */
