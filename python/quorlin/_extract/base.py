"""The reader's state and what every family of constructs shares: recording
decisions, fresh names, reading a sub-expression by its node type, and
applying a function to values elementwise.

Each family of constructs is a class of its own module over
:class:`ReaderBase` (operators and literals, names, calls, reductions, loops
and folds, statements, refusals, the top of the text); ``reader.Reader``
puts them together, and they reach one another through ``self`` only, so no
family module imports another's reader."""

from __future__ import annotations

import ast
import dataclasses
import sys
from typing import (TYPE_CHECKING, AbstractSet, Any, Callable, Dict, FrozenSet, List, Optional, Sequence, Set, Tuple,
                    Union)

from .._functions import BY_CALLEE
from .ir import _flatten_chains, _Inliner, _inlined_size, _Nesting, _node
from .records import (IR, MAX_NESTING, MAX_NODES, MAX_STEPS, Decision, Reduction, _Array, _Binding, _Refusal,
                      _Scalar, _Unbound, _Value)
from .rules import RULES
from .source import _Source
from .syntax import _construct, _Names, _walked

# The module names read without an import in the text.
_MODULES = {"math": "math", "numpy": "numpy", "np": "numpy"}


class ReaderBase:
    """Reads one function of a parsed text into IR, recording decisions and
    collecting the RECONSTRUCT request's parts."""

    #: The names the top of the text binds more than once (set by top_level).
    rebound: Set[str]

    def __init__(self, tree: ast.Module, source: _Source, entry: Optional[str], functions: Sequence[str],
                 constants: str, places: bool = False, preconditions: Sequence[str] = (),
                 present: Sequence[str] = (), shared_lengths: Optional[Dict[str, str]] = None,
                 join_places: FrozenSet[int] = frozenset()) -> None:
        self.source = source
        # The calls named as checking their arguments only, the optional
        # parameters a caller names, those the function may be called
        # without (set when its signature is read) and the value of each
        # omitted.
        self.preconditions = frozenset(preconditions)
        self.present = frozenset(present)
        self.optional: Set[str] = set()
        self.omitted: Dict[str, _Unbound] = {}
        # The names the function binds once to the array namespace of its
        # arguments, read as NumPy.
        self.namespaces: Set[str] = set()
        #: The length each array parameter takes where the code gives
        #: arrays one length (by the parameter's Python name), found by a
        #: reading before: arrays combined elementwise, reduced together or
        #: reduced one inside the other's reduction share the length of the
        #: first of them among the parameters.
        self.shared_lengths: Dict[str, str] = dict(shared_lengths or {})
        #: The syntax nodes (by id) where that reading found arrays of two
        #: lengths joined: the decision is recorded at the first of each group.
        self.join_places = join_places
        #: Each array parameter's length name, by the parameter's Python name.
        self.length_names: Dict[str, str] = {}
        self.array_names: Dict[str, str] = {}
        #: The length names the code gives one length, each joined to another
        #: (the pairs in the order found); and the lengths of the arrays read
        #: inside each NumPy reduction being read, innermost last.
        self.joined_lengths: List[Tuple[str, str, int]] = []
        self.reduced_lengths: List[List[IR]] = []
        #: The length a loop's range runs over, by the loop's bound index,
        #: where it is an array parameter's.
        self.index_lengths: Dict[str, IR] = {}
        self._shared_recorded: Set[str] = set()
        #: How many indices the theory a verdict compares the code with
        #: gives each of its names (0 for a name it never indexes), by the
        #: code's name for it; None when the code is read without a theory.
        self.theory_ranks: Optional[Dict[str, int]] = None
        #: The names the theory uses as an index of its arrays, counting
        #: from 1 (``i`` in ``z_i``), by the code's name for each, with the
        #: arrays each indexes; None when the code is read without a theory.
        self.theory_indices: Optional[Dict[str, Tuple[str, ...]]] = None
        #: The names of the functions the theory calls, by the code's name
        #: for each; None when the code is read without a theory. The
        #: parameters the code calls that are among them are read as opaque
        #: functions (``from_theory``).
        self.theory_functions: Optional[FrozenSet[str]] = None
        self.from_theory: FrozenSet[str] = frozenset()
        # Whether each arithmetic operation and call records where the code
        # writes it ("source_span"), for the floating-point bound's
        # contributors; the formula compared never carries them.
        self.places = places
        # Names of the text's own callables, and dotted names of functions
        # the text calls (scipy.special.erf), however it spells them.
        self.functions = {name for name in functions if "." not in name}
        self.dotted = {name for name in functions if "." in name}
        self.called: Set[str] = set()
        self.constants = constants
        self.decisions: List[Decision] = []
        self._seen: Set[Tuple[str, int, int, str]] = set()
        self.temporaries: List[Dict[str, Any]] = []
        self.folds: List[Dict[str, Any]] = []
        self.providers: List[Dict[str, Any]] = []
        self.used: Set[str] = set()
        self.bound_indices: List[str] = []
        self.modules: Dict[str, str] = dict(_MODULES)
        self.imported: Dict[str, str] = {}
        # What the text's other imports bind (sp for scipy.special), read
        # only to name a callee.
        self.foreign: Dict[str, str] = {}
        self.module_constants: Dict[str, Union[ast.Assign, ast.AnnAssign]] = {}
        #: Every name the top of the text binds, with the nodes that bind it
        #: (a function's global statement among them).
        self.top_bindings: Dict[str, List[ast.AST]] = {}
        #: The names each function read binds, by the function's id.
        self.scopes: Dict[int, Dict[str, List[ast.AST]]] = {}
        #: The functions read whose bindings were looked at, by id.
        self.bindings_checked: Set[int] = set()
        #: The parameters each helper reads as arrays, by the helper's name.
        self.helper_arrays: Dict[str, Set[str]] = {}
        #: What array_parameters reads of each function (by its id and the
        #: helpers whose calls it does not follow), read once however many
        #: numbers the theory names.
        self.array_uses: Dict[Tuple[int, FrozenSet[str]], Tuple[FrozenSet[str], FrozenSet[str], List[Set[str]]]] = {}
        #: The functions the top of the text defines, by id.
        self.top_definitions: Set[int] = {id(s) for s in tree.body if isinstance(s, ast.FunctionDef)}
        self.names = _Names()
        self.top_level(tree)
        self.function = self.entry_function(tree, entry)
        self.helpers: Dict[str, ast.FunctionDef] = {
            s.name: s for s in tree.body if isinstance(s, ast.FunctionDef)}
        #: The functions being read, the entry first and each helper read in
        #: place after the one that calls it.
        self.inlining: List[ast.FunctionDef] = [self.function]
        #: The steps the reading has taken.
        self.steps = 0
        #: The syntax nodes reading each helper reads, by its name, the
        #: syntax nodes and calls of helpers of each function, by its id, and
        #: the syntax nodes of the helpers measured.
        self.expansions: Dict[str, int] = {}
        self.walked = 0
        self.calls_of: Dict[int, Tuple[int, List[Tuple[ast.Call, ast.FunctionDef]]]] = {}
        # The syntax nodes of each function read, walked once (by id).
        self.syntax_nodes: Dict[int, List[ast.AST]] = {}
        #: How deep each part of the formula nests, its temporaries inlined.
        self.nesting = _Nesting(self.temporaries)
        #: The syntax node each part of the formula was read from, by the
        #: part's id (the part kept, so that no other takes its id).
        self.origins: Dict[int, Tuple[IR, ast.AST]] = {}

    if TYPE_CHECKING:
        # What one family reads for another: each is defined in its family's
        # module, and reader.Reader puts the families together. The types
        # they take and give live below the families (records), so that
        # every such method is declared here, typed.

        def top_level(self, tree: ast.Module) -> None:  # function
            ...

        def precondition_callee(self, node: ast.AST) -> Optional[str]:  # validation
            ...

        def precondition(self, statement: ast.stmt, call: ast.Call, targets: Sequence[ast.expr],
                         env: Dict[str, _Value]) -> None:  # validation
            ...

        def array_namespaces(self, function: ast.FunctionDef) -> Set[str]:  # validation
            ...

        def array_namespace(self, statement: ast.Assign, env: Dict[str, _Value]) -> bool:  # validation
            ...

        def optional_parameters(self, function: ast.FunctionDef,
                                defaults: Dict[str, ast.expr]) -> Set[str]:  # validation
            ...

        def optional_argument(self, parameter: ast.arg, default: ast.expr,
                              env: Dict[str, _Value]) -> bool:  # validation
            ...

        def branch_taken(self, test: ast.AST, env: Dict[str, _Value]) -> Optional[bool]:  # validation
            ...

        def is_omitted(self, node: ast.AST, env: Dict[str, _Value]) -> bool:  # validation
            ...

        def plain_keyword(self, keyword: ast.keyword) -> bool:  # validation
            ...

        def entry_function(self, tree: ast.Module, entry: Optional[str]) -> ast.FunctionDef:  # function
            ...

        def imports(self, node: ast.AST) -> bool:  # function
            ...

        def function_bindings(self, function: ast.FunctionDef,
                              nodes: Optional[Sequence[ast.AST]] = None) -> None:  # function
            ...

        def block(self, statements: Sequence[ast.stmt], env: Dict[str, _Value], owner: ast.AST,
                  needs_return: bool = True, start: int = 0,
                  after: Tuple[Tuple[Sequence[ast.stmt], int], ...] = ()) -> Optional[IR]:  # statements
            ...

        def statement(self, statement: ast.stmt, env: Dict[str, _Value]) -> None:  # statements
            ...

        def assign(self, target: ast.AST, value: Optional[_Value], env: Dict[str, _Value],
                   statement: ast.stmt) -> None:  # statements
            ...

        def temporary(self, python_name: str, value: _Scalar, node: ast.AST) -> _Scalar:  # statements
            ...

        def binary(self, op: ast.operator, left: _Value, right: _Value, node: ast.AST) -> _Value:  # operators
            ...

        def binding(self, name: str, function: Optional[ast.AST] = None) -> _Binding:  # names
            ...

        def how_bound(self, nodes: Sequence[ast.AST]) -> str:  # names
            ...

        def paper_name(self, python_name: str, node: ast.AST) -> str:  # names
            ...

        def text_names(self) -> FrozenSet[str]:  # names
            ...

        def lookup(self, node: ast.Name, env: Dict[str, _Value]) -> _Value:  # names
            ...

        def length(self, array: _Array, node: ast.AST) -> _Scalar:  # names
            ...

        def qualified(self, node: ast.AST, function: Optional[ast.AST] = None) -> Optional[str]:  # names
            ...

        def check_expansion(self, function: ast.FunctionDef) -> None:  # calls
            ...

        def sum_call(self, node: ast.Call, env: Dict[str, _Value], op: str) -> _Scalar:  # loops
            ...

        def is_array_method(self, node: ast.Call, env: Dict[str, _Value]) -> bool:  # reductions
            ...

        def array_method(self, node: ast.Call, env: Dict[str, _Value]) -> _Scalar:  # reductions
            ...

        def reduction_call(self, node: ast.Call, env: Dict[str, _Value], callee: str) -> _Scalar:  # reductions
            ...

        def moment_call(self, node: ast.Call, env: Dict[str, _Value], callee: str) -> _Scalar:  # reductions
            ...

        def reduction(self, row: Reduction, arguments: Sequence[_Value], node: ast.AST,
                      keywords: Optional[Dict[str, _Value]] = None, inner: Sequence[IR] = ()) -> _Scalar:  # reductions
            ...

    # -- places and decisions ------------------------------------------------

    def decide(self, rule: str, node: ast.AST, what: str) -> None:
        line, col = self.source.place(node)
        key = (rule, line, col, what)
        if key in self._seen:
            return
        self._seen.add(key)
        self.decisions.append(Decision(rule, line, col, f"line {line}: {what}", RULES[rule].assumption))

    def code(self, node: ast.AST) -> str:
        return self.source.segment(node)

    # -- fresh names ---------------------------------------------------------

    def fresh(self, base: str, avoiding: AbstractSet[str] = frozenset()) -> str:
        name, k = base, 2
        while name in self.used or name in avoiding:
            name, k = f"{base}_{k}", k + 1
        self.used.add(name)
        return name

    def fresh_index(self, preferred: Optional[str] = None) -> str:
        for candidate in ([preferred] if preferred else []) + ["i", "j", "k", "l", "m"]:
            if candidate not in self.used and candidate not in self.bound_indices:
                return candidate
        return self.fresh("i")

    @property
    def parameter_names(self) -> Set[str]:
        args = self.function.args
        return {a.arg for a in [*args.posonlyargs, *args.args, *args.kwonlyargs]}

    # -- the formula's size --------------------------------------------------

    def inlined(self, ir: IR) -> IR:
        inlined = _Inliner(self.temporaries)(ir)
        assert isinstance(inlined, dict)  # a node inlined is a node
        return inlined

    def check_size(self, result: IR) -> None:
        """Refuses a formula that inlining would make too large, before it
        is built (a chain of temporaries each using the last twice doubles
        at each). What is counted is what a verification of the code writes:
        the formula with its temporaries inlined, and each temporary inlined
        once more, as the reconstruction states what it stands for. The
        request states each temporary as written, which counts no more."""
        sizes: Dict[str, int] = {}
        known: Dict[int, Tuple[Any, int]] = {}
        total = 0
        for temporary in self.temporaries:
            sizes[temporary["name"]] = _inlined_size(temporary["expression"], sizes, known, MAX_NODES)
            total += sizes[temporary["name"]]
            if total > MAX_NODES:
                raise _Refusal("TOO_LARGE", temporary["node"], f"the formula would hold more than {MAX_NODES:,} "
                               f"nodes once {temporary['name']} is inlined (each temporary counted at every use, "
                               "and once as the reconstruction states it)")
        if total + _inlined_size(result, sizes, known, MAX_NODES) > MAX_NODES:
            raise _Refusal("TOO_LARGE", self.function, f"the formula would hold more than {MAX_NODES:,} nodes "
                           "(each temporary counted at every use, and once as the reconstruction states it)")

    def check_nesting(self, result: IR) -> None:
        """Writes each chain of three or more additions or multiplications
        as one n-ary node where the formula, its temporaries inlined, would
        otherwise nest past MAX_NESTING levels (a chain too deep by itself
        is written so as it is read, in ``binary``); then refuses with
        TOO_LARGE, at the smallest part that still would, a formula nesting
        past them, and with NUMBER_RANGE an integer past the largest double
        that index arithmetic made, neither of which the library reads."""
        roots = [result] + [t["expression"] for t in self.temporaries]
        parents: Dict[int, Any] = {}
        parts, held = self.nesting_parts(roots, parents)
        # A temporary stands for its expression, one of the roots, and no
        # part holds itself: a path down from a root meets each object and
        # array at most once, so no root nests deeper than they are many.
        if held > MAX_NESTING:
            nesting = _Nesting(self.temporaries)
            if max(nesting(root) for root in roots) > MAX_NESTING:
                _flatten_chains(roots + [self.folds, self.providers])
                nesting = _Nesting(self.temporaries)
                parents.clear()
                parts, _ = self.nesting_parts(roots, parents)
            for root in roots:
                depth = nesting(root)
                if depth > MAX_NESTING:
                    raise _Refusal("TOO_LARGE", self.deepest(root, nesting), f"the formula would nest {depth:,} "
                                   f"levels deep as JSON, past the {MAX_NESTING} a formula holds (each operation "
                                   "two: its node and its operands)", "write the expression less deeply nested, or "
                                   "verify the function in parts, each a function of its own")
        for part in parts:
            value = part.get("value") if part.get("op") == "Constant" else None
            if isinstance(value, int) and not isinstance(value, bool) and abs(value) > sys.float_info.max:
                path = [part]
                while id(path[0]) in parents:
                    path.insert(0, parents[id(path[0])])
                raise _Refusal("NUMBER_RANGE", self.origin_of(path), "an integer the code's index arithmetic "
                               "computes is past the largest double, the largest number the library reads")

    @staticmethod
    def nesting_parts(roots: List[Any], parents: Dict[int, Any]) -> Tuple[List[Dict[str, Any]], int]:
        """Every dict of ``roots``, each once, and how many objects and
        arrays they hold in all; ``parents`` receives the part each was
        first found in, by id."""
        seen: Set[int] = set()
        found: List[Dict[str, Any]] = []
        pending: List[Tuple[Any, Any]] = [(root, None) for root in roots]
        while pending:
            part, parent = pending.pop()
            if not isinstance(part, (dict, list)) or id(part) in seen:
                continue
            seen.add(id(part))
            if parent is not None:
                parents[id(part)] = parent
            if isinstance(part, dict):
                found.append(part)
            # Only what may hold a part is visited: a number or a text is
            # no part, and a part seen is seen once.
            pending.extend((member, part) for member in (part.values() if isinstance(part, dict) else part)
                           if isinstance(member, (dict, list)) and id(member) not in seen)
        return found, len(seen)

    def deepest(self, root: IR, nesting: _Nesting) -> ast.AST:
        """Where the smallest part of ``root`` that nests past MAX_NESTING
        was read from: down from the root along a part that does, to the
        first whose members all nest within it."""
        path: List[Any] = [root]
        while True:
            members, _ = nesting.members(path[-1])
            deeper = [m for m in members if isinstance(m, (dict, list)) and nesting(m) > MAX_NESTING]
            if not deeper:
                return self.origin_of(path)
            path.append(deeper[0])

    def origin_of(self, path: List[Any]) -> ast.AST:
        """The syntax node the last part of ``path`` read from that has one
        (the function's, for none)."""
        for part in reversed(path):
            origin = self.origins.get(id(part))
            if origin is not None:
                return origin[1]
        function: ast.AST = self.function
        return function

    # -- expressions ---------------------------------------------------------

    def result(self, node: ast.AST, env: Dict[str, _Value]) -> IR:
        if isinstance(node, (ast.Tuple, ast.List)):
            raise _Refusal("ARRAY_RESULT", node, f"the function returns {len(node.elts)} values",
                           "verify one, as a function of its own")
        value = self.expression(node, env)
        if isinstance(value, _Array):
            raise _Refusal("ARRAY_RESULT", node, f"{self.code(node)} is an array",
                           "verify one element or a reduction (np.sum, np.mean, ...)")
        if not isinstance(value, _Scalar):
            raise _Refusal("UNSUPPORTED", node, f"the function returns the module {self.code(node)}",
                           "return a number")
        return value.ir

    def scalar(self, node: ast.AST, env: Dict[str, _Value]) -> _Scalar:
        value = self.expression(node, env)
        if isinstance(value, _Array):
            raise _Refusal("ARRAY_RESULT", node, f"{self.code(node)} is an array where a number is read",
                           "index it or reduce it")
        if not isinstance(value, _Scalar):
            raise _Refusal("UNSUPPORTED", node, f"{self.code(node)} is a module where a number is read",
                           "call one of its functions, or read one of its constants (math.pi)")
        return value

    def scalar_of(self, value: _Value, node: ast.AST) -> _Scalar:
        if not isinstance(value, _Scalar):
            raise _Refusal("UNSUPPORTED", node, f"{self.code(node)} sums arrays",
                           "sum numbers: the elements, sum(x[i] for i in range(len(x)))")
        return value

    def condition(self, node: ast.AST, env: Dict[str, _Value]) -> IR:
        if isinstance(node, ast.BoolOp):
            op = "LogicalAnd" if isinstance(node.op, ast.And) else "LogicalOr"
            return {"op": op, "args": [self.condition(value, env) for value in node.values]}
        if isinstance(node, ast.UnaryOp) and isinstance(node.op, ast.Not):
            return _node("LogicalNot", self.condition(node.operand, env))
        return self.scalar(node, env).ir

    def step(self, node: ast.AST) -> None:
        """Counts one step of the reading, refusing the step past the
        reading's bound."""
        self.steps += 1
        if self.steps > MAX_STEPS:
            raise _Refusal("TOO_LARGE", node, f"reading {self.function.name} takes more than {MAX_STEPS:,} steps "
                           "(the rest of a function is read again after each early return, an array temporary's "
                           "expression at each use)", "verify it in parts, each a function of its own")

    def expression(self, node: ast.AST, env: Dict[str, _Value]) -> _Value:
        self.step(node)
        reader: Optional[Callable[[ast.AST, Dict[str, _Value]], _Value]] = getattr(
            self, f"read_{type(node).__name__}", None)
        if reader is None:
            raise _Refusal("UNSUPPORTED", node, f"{self.code(node)} ({_construct(node)})")
        return self.placed(self.read_from(node, reader(node, env)), node)

    def read_from(self, node: ast.AST, value: _Value) -> _Value:
        """``value``, recorded as read from ``node`` (where no part inside it
        was recorded first)."""
        if isinstance(value, _Scalar) and id(value.ir) not in self.origins:
            self.origins[id(value.ir)] = (value.ir, node)
        return value

    sub = expression

    def arity(self, node: ast.Call, arguments: Sequence[_Value], count: int) -> None:
        if len(arguments) != count:
            raise _Refusal("UNSUPPORTED", node, f"{self.code(node)} takes {count} argument"
                           f"{'s' if count > 1 else ''} here", f"pass {count} argument{'s' if count > 1 else ''}")

    def elementwise_instead(self, node: ast.AST) -> str:
        """What to call instead of a function of math on an array: NumPy's
        of the same name where NumPy has one, else the callee of NumPy or
        SciPy the table of library functions reads as the same function
        (scipy.special.gammaln for math.lgamma), else an index."""
        callee = self.qualified(node.func) if isinstance(node, ast.Call) else None
        row = BY_CALLEE.get(callee or "")
        last = (callee or "").rpartition(".")[2]
        if row is None or f"numpy.{last}" in BY_CALLEE:
            return "use NumPy's function of the same name (np.exp), which reads elementwise, or index the array"
        others = [c.replace("numpy.", "np.", 1) for c in row.callees if c.startswith(("numpy.", "scipy."))]
        if not others:
            return "index the array: no function of NumPy or SciPy reads it elementwise"
        return f"use {' or '.join(others)}, which reads elementwise, or index the array"

    def apply(self, function: Callable[..., _Value], arguments: Sequence[_Value], node: ast.AST,
              elementwise: bool) -> _Value:
        if any(isinstance(a, _Array) for a in arguments):
            if not elementwise:
                raise _Refusal("UNSUPPORTED", node, f"{self.code(node)}: a math function of an array",
                               self.elementwise_instead(node))
            return self.elementwise(function, list(arguments), node)
        for argument in arguments:
            if not isinstance(argument, _Scalar):
                raise _Refusal("UNSUPPORTED", node, f"{self.code(node)}: an argument is a module", "pass a number")
        return function(*arguments)

    def nodes_of(self, function: ast.AST) -> List[ast.AST]:
        """The syntax nodes of ``function``, as ``ast.walk`` gives them,
        walked once however many rules look through them."""
        nodes = self.syntax_nodes.get(id(function))
        if nodes is None:
            nodes = self.syntax_nodes[id(function)] = _walked(function)
        return nodes

    def placed(self, value: _Value, node: ast.AST, callee: Optional[str] = None) -> _Value:
        """``value`` with the place of ``node`` recorded on its operation
        (each element's, for an array) when places are asked for: line from
        1, column from 0 as ``ast`` counts, and the callee of a call."""
        if not self.places:
            return value
        if isinstance(value, _Array):
            element = value.element
            return dataclasses.replace(value, element=lambda index: self.placed(element(index), node, callee))
        if isinstance(value, _Scalar) and isinstance(value.ir, dict) and value.ir.get("op") not in _NAMING_OPS:
            span: Optional[Dict[str, Any]] = value.ir.get("source_span")
            if span is None:
                line, column = self.source.place(node)
                span = {"line": line, "column": column}
                if callee is not None:
                    span["callee"] = callee
                _place_within(value.ir, line, column)
                value.ir["source_span"] = span
            elif callee is not None and "callee" not in span and \
                    (span.get("line"), span.get("column")) == self.source.place(node):
                # The call's own operation, placed as the operator its row
                # reads it as (math.pow's Power): the callee computes it.
                span["callee"] = callee
        return value

    def join_lengths(self, lengths: Sequence[IR], node: ast.AST, how: str) -> None:
        """Notes that the arrays of these lengths have one length (the code
        raises, or reads past an end, otherwise); where a reading before
        gave them one name, records that once, with ``how`` the code joins
        them."""
        owners = set(self.length_names.values())
        names = [length["name"] for length in lengths if length.get("op") == "FreeVariable" and
                 length.get("name") in owners]
        for first, other in zip(names, names[1:]):
            if first != other:
                self.joined_lengths.append((first, other, id(node)))
        if id(node) not in self.join_places or not names or names[0] in self._shared_recorded:
            return
        arrays = [self.array_names[python] for python, name in self.length_names.items() if name == names[0]]
        if len(arrays) > 1:
            self._shared_recorded.add(names[0])
            self.decide("SHARED_LENGTH", node, f"{', '.join(arrays)} read as arrays of one length {names[0]}: "
                        f"{how}")

    def elementwise(self, function: Callable[..., _Value], arguments: List[_Value], node: ast.AST) -> _Array:
        arrays = [a for a in arguments if isinstance(a, _Array)]
        self.join_lengths([a.length for a in arrays], node, f"`{self.code(node)}` combines them elementwise")
        for argument in arguments:
            if not isinstance(argument, (_Array, _Scalar)):
                raise _Refusal("UNSUPPORTED", node, f"{self.code(node)}: an operand is a module", "use a number")
        bases: Tuple[str, ...] = ()
        for array in arrays:
            bases += tuple(b for b in array.bases if b not in bases)

        def element(index: IR) -> _Scalar:
            self.step(node)
            values = [a.element(index) if isinstance(a, _Array) else a for a in arguments]
            result = function(*values)
            if not isinstance(result, _Scalar):
                raise _Refusal("UNSUPPORTED", node, f"{self.code(node)} nests arrays",
                               "index the arrays, so that each element is a number")
            return result
        return _Array(element, arrays[0].length, bases, self.code(node))


#: IR nodes that name a value rather than compute one: no rounding happens
#: there, so they carry no place (and a name's node may be shared).
_NAMING_OPS = frozenset({"FreeVariable", "BoundVariable", "IndexedValue", "Temporary"})


def _place_within(ir: IR, line: int, column: int) -> None:
    """Gives every operation and literal under ``ir`` that has no place yet
    the place ``line``/``column``: the parts a construct's reading writes
    itself (the sum and the division of np.mean, the 1/n it multiplies by)
    are computed where the construct is written. A part read from its own
    place has one already, and the walk stops there."""
    stack: List[Any] = [value for key, value in ir.items() if key != "source_span"]
    while stack:
        item = stack.pop()
        if isinstance(item, list):
            stack.extend(item)
            continue
        if not isinstance(item, dict) or "source_span" in item:
            continue
        op = item.get("op")
        if isinstance(op, str) and op not in _NAMING_OPS:
            item["source_span"] = {"line": line, "column": column}
        stack.extend(value for key, value in item.items() if key != "source_span")
