"""The heads of the assumptions the package writes on a result (the names
paired by order, a paper reading's entry, the code a verdict was read from,
a decision taken reading it, a caller's renaming), how a name is spelled in
one, and the renaming of an IR's free names they describe. Plain texts and
JSON values: nothing here calls the library, so the core and the front ends
name the heads in one place.
"""

from __future__ import annotations

import json
from typing import Any, List, Mapping, Optional, Set, Tuple


#: How the assumption naming the free names a verification paired across
#: spellings begins ("FREE_NAMES_PAIRED_BY_ORDER: a=rate_b, b=rate_a").
_PAIRED_BY_ORDER = "FREE_NAMES_PAIRED_BY_ORDER: "

#: How the assumption of a paper reading's entry begins ("READING
#: IMPLICIT_PRODUCT: 2\pi r read as 2·\pi·r").
_READING = "READING "


#: How the assumption naming the code a verdict was read from begins
#: ("EXTRACTED: source sha256 <hex>, function <name>, read as <TeX>"), as
#: the code verdict writes it.
EXTRACTED = "EXTRACTED: "

#: How the assumption of one decision taken reading code begins ("EXTRACTION
#: INDEX_CONVENTION: line 3: ..."), as the extractor's Decision writes it.
DECISION = "EXTRACTION "


def extracted_parts(assumption: str) -> Tuple[str, str]:
    """The source's SHA-256 and the function's name an EXTRACTED assumption
    names."""
    head = assumption[len(EXTRACTED):].split(", read as ", 1)[0]
    digest, _, function = head.partition(", function ")
    return digest[len("source sha256 "):], function


#: How the assumption naming the names a caller renamed with verify_pair's
#: ``rename`` begins ("NAMES_RENAMED_BY_CALLER: p=a, q=b").
_RENAMED_BY_CALLER = "NAMES_RENAMED_BY_CALLER: "

# The characters a name may hold to be written plain in an assumption; any
# other name (empty, or holding another ASCII character) is written as a JSON
# string, as the library writes the names it pairs by order.
_PLAIN_NAME = frozenset("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_.")


def _spelled(name: str) -> str:
    """A name as an assumption lists it: plain, or a JSON string."""
    if name and all(character in _PLAIN_NAME or ord(character) > 0x7F for character in name):
        return name
    return json.dumps(name, ensure_ascii=False)


def _renaming_assumption(rename: Mapping[str, str]) -> Optional[str]:
    """The assumption a verdict on names renamed by ``rename`` rests on: each
    pair as the implementation's name = the theory's, in the mapping's order;
    None when it renames nothing (no key, or each mapped to itself)."""
    pairs = [f"{_spelled(old)}={_spelled(new)}" for old, new in rename.items() if old != new]
    return _RENAMED_BY_CALLER + ", ".join(pairs) if pairs else None


def _renamed(value: Any, rename: Mapping[str, str]) -> Any:
    """A copy of the JSON value with every free name that ``rename`` maps (the
    "name" of a FreeVariable or IndexedValue node) replaced by its image, all
    at once, so that names may be swapped."""
    if isinstance(value, dict):
        copy = {key: _renamed(member, rename) for key, member in value.items()}
        name = value.get("name")
        if value.get("op") in ("FreeVariable", "IndexedValue") and isinstance(name, str) and name in rename:
            copy["name"] = rename[name]
        return copy
    if isinstance(value, (list, tuple)):
        return [_renamed(element, rename) for element in value]
    return value


def _free_names(value: Any, names: Set[str]) -> Set[str]:
    """Adds to ``names`` the free names of the JSON value, those ``_renamed``
    renames (the "name" of each FreeVariable and IndexedValue node)."""
    if isinstance(value, dict):
        name = value.get("name")
        if value.get("op") in ("FreeVariable", "IndexedValue") and isinstance(name, str):
            names.add(name)
        for member in value.values():
            _free_names(member, names)
    elif isinstance(value, (list, tuple)):
        for element in value:
            _free_names(element, names)
    return names


def _pairs(assumption: str) -> List[Any]:
    """The (theory, implementation) names a pairing assumption lists after
    its code: each plain, or a JSON string where it is not."""
    text, pairs, decoder = assumption[len(_PAIRED_BY_ORDER):], [], json.JSONDecoder()

    def name(at: int) -> Any:
        if text.startswith('"', at):
            return decoder.raw_decode(text, at)
        end = at
        while end < len(text) and text[end] not in "=,":
            end += 1
        return text[at:end], end

    at = 0
    while at < len(text):
        theory, at = name(at)
        implementation, at = name(at + 1)  # after the "="
        pairs.append((theory, implementation))
        at += 2  # after the ", "
    return pairs
