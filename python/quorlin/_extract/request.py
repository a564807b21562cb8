"""The kernel's RECONSTRUCT request an extraction states: the code's
temporaries with their uses, its loop folds and its NumPy reductions as
provider projections."""

from __future__ import annotations

from typing import Any, Dict, List, Optional

from .base import ReaderBase
from .ir import _Inliner, _temporary_uses
from .records import IR

_FLOATING_OBLIGATION = "FLOATING_REDUCTION_ERROR_BOUND"


def _loop_relation() -> Dict[str, Any]:
    return {"kind": "ALGORITHMICALLY_REALIZED_BY", "assumptions": ["recorded accumulation order"],
            "provenance": ["native-loop-fold:floating-execution"], "error_evidence": None}


def _projection(provider: Dict[str, Any], mapping: _Inliner) -> Dict[str, Any]:
    return {"provider_id": "numpy", "version": None, "language": "python", "operation": provider["operation"],
            "mathematical_target": mapping(provider["target"]),
            "relation": "ALGORITHMICALLY_REALIZED_BY", "assumptions": [provider["shape"]],
            "obligations": [_FLOATING_OBLIGATION], "error_model": None, "provenance": [provider["place"]]}


def _request(reader: ReaderBase, result: IR, sha: str, entry: str, assumptions: List[str]) -> Optional[Dict[str, Any]]:
    temporaries, folds, providers = reader.temporaries, reader.folds, reader.providers
    if not temporaries and not folds and not providers:
        return None
    mapping = _Inliner(temporaries)
    body: Dict[str, Any] = {"original_theory": None,
                            "safety": {"mutation": False, "aliasing": False, "side_effects": False,
                                       "exceptions": False, "evaluation_order_sensitive": False,
                                       "unknown_call_effects": False},
                            "assumptions": list(assumptions),
                            "provenance": {"front_end": "quorlin.extract", "entry": entry, "source_sha256": sha}}
    uses = {t["name"]: 0 for t in temporaries}
    for value in [result] + [t["expression"] for t in temporaries]:
        _temporary_uses(value, uses)
    listed = [{"name": t["name"], "expression": t["expression"], "uses": uses[t["name"]]}
              for t in temporaries]
    whole_fold = folds[0] if len(folds) == 1 and not providers and folds[0]["whole"] else None
    if whole_fold is not None and (
            (whole_fold["temporary"] is not None and result == {"op": "Temporary", "name": whole_fold["temporary"]})
            or (whole_fold["temporary"] is None and mapping(result) == whole_fold["value"])):
        loop = mapping(whole_fold["loop"])
        body["algorithm_ir"] = loop
        body["temporaries"] = [t for t in listed if t["name"] != whole_fold["temporary"]]
        return {"kernel": "F", "operation": "RECONSTRUCT", "request": body}
    if len(providers) == 1 and not folds and mapping(result) == mapping(providers[0]["target"]):
        body["provider_projection"] = _projection(providers[0], mapping)
        body["temporaries"] = listed
        return {"kernel": "F", "operation": "RECONSTRUCT", "request": body}
    chain: List[Dict[str, Any]] = []
    obligations: List[str] = []
    for fold in folds:
        if fold["floating"]:
            chain.append(_loop_relation())
            obligations.append(_FLOATING_OBLIGATION)
    for provider in providers:
        projection = _projection(provider, mapping)
        chain.append({"kind": projection["relation"], "assumptions": projection["assumptions"],
                      "provenance": projection["provenance"], "error_evidence": None})
        obligations.extend(projection["obligations"])
    body["temporaries"] = listed
    body["result_expression"] = result
    body["relation_chain"] = chain
    body["proof_obligations"] = sorted(set(obligations))
    return {"kernel": "F", "operation": "RECONSTRUCT", "request": body}
