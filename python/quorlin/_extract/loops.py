"""Loops and folds: ``for`` loops whose body updates accumulators, read as
finite sums and products (LOOP_FOLD, ZIP_LENGTH, FOLD_INITIAL, LOOP_SHAPE),
and ``sum(...)`` and ``math.prod(...)`` of a generator or an array
(SUM_CALL)."""

from __future__ import annotations

import ast
import copy
from typing import Dict, List, Optional, Sequence, Set, Tuple, Union

from .base import ReaderBase
from .ir import _binder_text, _bound, _constant, _is_int_constant, _mentions, _node, _plus, _show
from .names import _paper_name
from .records import IR, MAX_DEPTH, _Array, _Refusal, _Scalar, _Unbound, _Value
from .syntax import _accumulation

#: The builtins a for loop or a generator iterates, read by name.
ITERABLES = ("range", "zip", "enumerate")


class Loops(ReaderBase):
    """Loops, their folds, and sums and products of generators."""

    def statement_For(self, statement: ast.For, env: Dict[str, _Value]) -> None:
        self.loop(statement, env)

    def iteration(self, target: ast.AST, iterable: ast.AST, env: Dict[str, _Value], body: Sequence[ast.AST],
                  node: ast.AST) -> Tuple[str, Dict[str, IR], Dict[str, _Value], str]:
        """The bound index, index domain and the loop's own bindings of one
        ``for target in iterable``, and how it reads (for the decision)."""
        if isinstance(iterable, ast.Call) and self.qualified(iterable.func) in ("zip", "enumerate"):
            return self.paired_iteration(target, iterable, env, node)
        if not isinstance(target, ast.Name):
            raise _Refusal("UNSUPPORTED", target, f"the loop target {self.code(target)}",
                           "loop one name over range(...) or one array")
        if isinstance(iterable, ast.Call) and self.qualified(iterable.func) == "range":
            if iterable.keywords or not 1 <= len(iterable.args) <= 3:
                raise _Refusal("UNSUPPORTED", iterable, f"{self.code(iterable)} is no range a loop reads",
                               "loop over range(n), range(a, b) or range(a, b, 1)")
            bounds = [self.scalar(argument, env) for argument in iterable.args]
            if len(bounds) == 3:
                if _is_int_constant(bounds[2].ir) != 1:
                    raise _Refusal("LOOP_SHAPE", iterable, f"{self.code(iterable)} steps by "
                                   f"{self.code(iterable.args[2])}: only a step of 1 is read",
                                   "loop with a step of 1 and index with the step: x[2 * i]")
            start = bounds[0].ir if len(bounds) >= 2 else _constant(0)
            stop = bounds[1].ir if len(bounds) >= 2 else bounds[0].ir
            index = self.fresh_index(_paper_name(target.id))
            if _is_int_constant(start) == 0:
                self.index_lengths[index] = stop
            else:
                self.index_lengths.pop(index, None)
            if target.id in self.names.indexing(body):
                domain = {"lower": _plus(start, 1), "upper_exclusive": _plus(stop, 1)}
                python_value = _Scalar(_plus(_bound(index), -1), True)
                self.decide("INDEX_CONVENTION", node, f"for {target.id} in {self.code(iterable)} read with "
                            f"{index} from 1: Python's index {target.id} is {index} - 1")
            else:
                domain = {"lower": start, "upper_exclusive": stop}
                python_value = _Scalar(_bound(index), True)
            return index, domain, {target.id: python_value}, _binder_text(index, domain)
        array = self.expression(iterable, env)
        if not isinstance(array, _Array):
            raise _Refusal("UNSUPPORTED", iterable, f"the loop over {self.code(iterable)}",
                           "loop over range(...) or one array")
        index = self.fresh_index()
        self.index_lengths.pop(index, None)
        domain = {"lower": _constant(1), "upper_exclusive": _plus(array.length, 1)}
        return index, domain, {target.id: array.element(_bound(index))}, \
            f"{_binder_text(index, domain)}, {target.id} as element {index}"

    def paired_iteration(self, target: ast.AST, iterable: ast.Call, env: Dict[str, _Value], node: ast.AST) \
            -> Tuple[str, Dict[str, IR], Dict[str, _Value], str]:
        """``for a, b in zip(x, y)`` and ``for i, v in enumerate(x)``."""
        callee = self.qualified(iterable.func)
        elements = target.elts if isinstance(target, ast.Tuple) else []
        names = [n for n in elements if isinstance(n, ast.Name)]
        if iterable.keywords or len(names) != len(elements) or \
                len(names) != (len(iterable.args) if callee == "zip" else 2) or \
                (callee == "enumerate" and len(iterable.args) != 1):
            raise _Refusal("UNSUPPORTED", node, f"the loop target {self.code(target)} over {self.code(iterable)}",
                           "unpack one name an array")
        values = [self.expression(argument, env) for argument in iterable.args]
        arrays: List[_Array] = []
        for argument, array in zip(iterable.args, values):
            if not isinstance(array, _Array):
                raise _Refusal("UNSUPPORTED", argument, f"{self.code(argument)} in {self.code(iterable)} is no array",
                               "zip arrays: parameters indexed, measured or annotated as arrays")
            arrays.append(array)
        index = self.fresh_index()
        self.index_lengths[index] = arrays[0].length
        i = _bound(index)
        domain = {"lower": _constant(1), "upper_exclusive": _plus(arrays[0].length, 1)}
        if callee == "enumerate":
            own: Dict[str, _Value] = {names[0].id: _Scalar(_plus(i, -1), True), names[1].id: arrays[0].element(i)}
            return index, domain, own, f"{_binder_text(index, domain)}, {names[0].id} as {index} - 1"
        own = {name.id: array.element(i) for name, array in zip(names, arrays)}
        self.join_lengths([array.length for array in arrays], iterable, f"`{self.code(iterable)}` pairs their elements")
        if len(arrays) > 1:
            bases = ", ".join(a.text for a in arrays)
            self.decide("ZIP_LENGTH", iterable, f"{bases} read as arrays of equal length {_show(arrays[0].length)}")
        return index, domain, own, _binder_text(index, domain)

    def loop(self, statement: ast.For, env: Dict[str, _Value]) -> None:
        if statement.orelse:
            raise _Refusal("LOOP_SHAPE", statement.orelse[0], "for ... else: the else runs only when no break "
                           "ran, which a fold does not say", "write the else's statements after the loop")
        updates = self.fold_body(statement, env)
        for name, (op, contribution, exact, update) in updates.items():
            self.finish_fold(statement, env, name, op, contribution, exact, update)

    def fold_body(self, statement: ast.For, env: Dict[str, _Value]) -> Dict[str, Tuple[str, IR, bool, ast.AST]]:
        """The accumulators a loop updates: for each, "ADD" or "MULTIPLY",
        the folded contribution (a sum or product over the loop's index)
        and whether it is an exact integer."""
        index, domain, own, reading = self.iteration(statement.target, statement.iter, env, statement.body,
                                                     statement)
        inner = dict(env)
        inner.update(own)
        accumulators = {name for name in self.names.updated(statement.body) if name in env}
        for name in accumulators:
            inner[name] = _Unbound(f"the loop reads its accumulator {name}, which a sum or product does not",
                                   "LOOP_SHAPE", f"compute each term from what the iteration reads, not from {name}")
        for name in self.names.assigned(statement.body) - accumulators:
            if name in env:
                inner[name] = _Unbound(f"the loop reads {name}, which it also assigns: its value depends on the "
                                       "iteration, which a fold does not say", "LOOP_SHAPE",
                                       f"write {name} += e or {name} *= e where {name} accumulates, or assign "
                                       f"{name} in the loop before reading it")
        self.bound_indices.append(index)
        try:
            parts = self.loop_statements(statement.body, inner, accumulators)
        finally:
            self.bound_indices.pop()
        folded: Dict[str, Tuple[str, IR, bool, ast.AST]] = {}
        for name, (op, contribution, exact, update) in parts.items():
            folded[name] = (op, {"op": "FiniteSum" if op == "ADD" else "FiniteProduct", "bound_index": index,
                                 "index_domain": copy.deepcopy(domain), "body": contribution},
                            exact, update)
            self.decide("LOOP_FOLD", statement, f"for {self.code(statement.target)} in {self.code(statement.iter)} read as "
                        f"the {'sum' if op == 'ADD' else 'product'} {reading} of what it "
                        f"{'adds to' if op == 'ADD' else 'multiplies'} {name}")
        # Names the loop bound hold their last values after it.
        for name in self.names.assigned([statement]):
            if name not in accumulators:
                env[name] = _Unbound(f"{name} after the loop at line {self.source.place(statement)[0]} holds "
                                     "its last iteration's value, which a formula does not read", "LOOP_SHAPE",
                                     f"compute {name}'s last value after the loop, from the range's end")
        self.loop_depth_check(statement)
        return folded

    def loop_depth_check(self, statement: ast.AST) -> None:
        if len(self.bound_indices) > MAX_DEPTH:
            raise _Refusal("TOO_LARGE", statement, "loops nest too deeply", "verify the inner loops as functions "
                           "of their own")

    def loop_statements(self, statements: Sequence[ast.stmt], env: Dict[str, _Value], accumulators: Set[str]) \
            -> Dict[str, Tuple[str, IR, bool, ast.AST]]:
        parts: Dict[str, Tuple[str, IR, bool, ast.AST]] = {}

        def add(name: str, op: str, contribution: IR, exact: bool, node: ast.AST) -> None:
            if name in parts:
                known = parts[name]
                if known[0] != op:
                    raise _Refusal("LOOP_SHAPE", node, f"{name} is both added to and multiplied in one loop",
                                   "fold the sum and the product into two names")
                contribution = _node("Add" if op == "ADD" else "Multiply", known[1], contribution)
                exact = exact and known[2]
            parts[name] = (op, contribution, exact, node)

        for statement in statements:
            self.step(statement)
            update = _accumulation(statement, accumulators)
            if update is not None:
                name, op, operand, negate = update
                value = self.scalar(operand, env)
                contribution = _node("Negate", value.ir) if negate else value.ir
                if negate:
                    self.decide("LOOP_FOLD", statement, f"{self.code(statement)} read as adding "
                                f"-({self.code(operand)})")
                add(name, op, contribution, value.exact, statement)
                continue
            if isinstance(statement, ast.For):
                if statement.orelse:
                    raise _Refusal("LOOP_SHAPE", statement.orelse[0], "for ... else: the else runs only when no "
                                   "break ran, which a fold does not say", "write the else's statements after the "
                                   "loop")
                nested = self.fold_body(statement, env)
                for name, (op, folded, exact, node) in nested.items():
                    if name not in accumulators:
                        raise _Refusal("LOOP_SHAPE", statement, f"the inner loop folds into {name}, which the "
                                       "outer loop does not accumulate", f"fold {name} in a loop of its own")
                    add(name, op, folded, exact, node)
                continue
            if isinstance(statement, ast.If):
                condition = self.condition(statement.test, env)
                then = self.loop_statements(statement.body, dict(env), accumulators)
                otherwise = self.loop_statements(statement.orelse, dict(env), accumulators)
                for name in dict.fromkeys([*then, *otherwise]):
                    ops = {part[0] for part in (then.get(name), otherwise.get(name)) if part is not None}
                    if len(ops) > 1:
                        raise _Refusal("LOOP_SHAPE", statement, f"{name} is both added to and multiplied in one "
                                       "loop", "fold the sum and the product into two names")
                    op = ops.pop()
                    identity = _constant(0 if op == "ADD" else 1)
                    a, b = then.get(name), otherwise.get(name)
                    # The name is folded in one branch at least: its node is the first's.
                    folded_at = a[3] if a is not None else b[3] if b is not None else statement
                    add(name, op, {"op": "IfThenElse", "condition": condition, "then": a[1] if a else identity,
                                   "else": b[1] if b else identity},
                        (a[2] if a else True) and (b[2] if b else True), folded_at)
                for name in self.names.assigned(list(statement.body) + list(statement.orelse)) - accumulators:
                    env[name] = _Unbound(f"{name} is assigned inside an if in the loop at line "
                                         f"{self.source.place(statement)[0]}", "LOOP_SHAPE",
                                         "read it inside that branch")
                continue
            if isinstance(statement, ast.Return):
                raise _Refusal("UNSUPPORTED", statement, "a return inside a loop: the loop's count would not be "
                               "its range", "fold in the loop and return after it")
            if isinstance(statement, (ast.Assign, ast.AnnAssign, ast.AugAssign)):
                targets = statement.targets if isinstance(statement, ast.Assign) else [statement.target]
                for target in targets:
                    if isinstance(target, ast.Name) and target.id in accumulators:
                        raise _Refusal("LOOP_SHAPE", statement, f"{self.code(statement)} is no fold of "
                                       f"{target.id}", f"write {target.id} += e or {target.id} *= e")
                self.local(statement, env)
                continue
            self.statement(statement, env)
        return parts

    def local(self, statement: Union[ast.Assign, ast.AnnAssign, ast.AugAssign], env: Dict[str, _Value]) -> None:
        """A name assigned inside a loop: its value, inlined where used."""
        if isinstance(statement, ast.AugAssign):
            target: ast.expr = statement.target
            if not isinstance(target, ast.Name):
                self.assign(target, None, env, statement)
                return
            value: _Value = self.binary(statement.op, self.lookup(target, env),
                                        self.expression(statement.value, env), statement)
            targets: List[ast.expr] = [target]
        else:
            value_node = statement.value
            if value_node is None:
                return
            value = self.expression(value_node, env)
            targets = statement.targets if isinstance(statement, ast.Assign) else [statement.target]
        for target in targets:
            if isinstance(target, ast.Name):
                if isinstance(value, _Array):
                    raise _Refusal("UNSUPPORTED", statement, f"{self.code(statement)} binds an array inside a "
                                   "loop", "bind it before the loop, or index it")
                env[target.id] = value
            else:
                self.assign(target, None, env, statement)

    def finish_fold(self, statement: ast.For, env: Dict[str, _Value], name: str, op: str, folded: IR,
                    exact: bool, update: ast.AST) -> None:
        identity = 0 if op == "ADD" else 1
        initial = env.get(name)
        if not isinstance(initial, _Scalar):
            raise _Refusal("UNBOUND_NAME", update, f"{name} is updated before it is assigned",
                           f"assign it before the loop ({name} = 0.0)")
        written, where = self.identity_start(name, initial, identity, env)
        if written is not None:
            floating = not exact or isinstance(written["value"], float)
            if isinstance(written["value"], float):
                self.decide("FOLD_INITIAL", where or statement, f"`{name} = {_show(written)}` read as the integer "
                            f"{identity} with floating_point true")
            expression = folded
        else:
            floating = not (exact and initial.exact)
            start = _show(self.inlined(initial.ir))
            expression = _node("Add" if op == "ADD" else "Multiply", initial.ir, folded)
            self.decide("FOLD_INITIAL", statement, f"{name} starts at {start}: read as {start} "
                        f"{'+' if op == 'ADD' else '·'} the {'sum' if op == 'ADD' else 'product'}")
        loop = {"op": "Loop", "update_op": op, "initializer": identity, "side_effects": False,
                "interfering_mutation": False, "terminates": True, "loop_variable": folded["bound_index"],
                "index_domain": folded["index_domain"], "contribution": folded["body"],
                "floating_point": floating}
        # The sum is accumulated where the loop updates it (s += ...).
        placed = self.placed(_Scalar(expression, not floating), update)
        assert isinstance(placed, _Scalar)
        result = self.temporary(name, placed, statement)
        self.folds.append({"temporary": result.ir["name"], "loop": loop, "floating": floating,
                           "whole": written is not None})
        env[name] = result

    def identity_start(self, name: str, initial: _Scalar, identity: int, env: Dict[str, _Value]) \
            -> Tuple[Optional[IR], Optional[ast.AST]]:
        """The Constant the accumulator starts from when it is the fold's
        identity written as a literal (0 or 0.0 for a sum, 1 or 1.0 for a
        product); the temporary that held it is dropped, as nothing else
        reads it, and the statement that assigned it. (None, None) for any
        other start."""
        ir = initial.ir
        holder = None
        if ir.get("op") == "Temporary":
            holder = next((t for t in self.temporaries if t["name"] == ir["name"]), None)
            if holder is None:
                return None, None
            others = [t["expression"] for t in self.temporaries] + \
                [v.ir for key, v in env.items() if key != name and isinstance(v, _Scalar)]
            if any(_mentions(other, holder["name"]) for other in others):
                return None, None
            ir = holder["expression"]
        value = ir.get("value")
        if ir.get("op") != "Constant" or isinstance(value, bool) or not isinstance(value, (int, float)) or \
                value != identity or "literal_text" in ir:
            return None, None
        if holder is None:
            return ir, None
        self.temporaries.remove(holder)
        self.used.discard(holder["name"])
        return ir, holder["node"]

    def sum_call(self, node: ast.Call, env: Dict[str, _Value], op: str) -> _Scalar:
        text = self.code(node)
        starts = list(node.args[1:]) + [k.value for k in node.keywords if k.arg == "start"]
        others = [k.arg for k in node.keywords if k.arg != "start"]
        if not node.args or len(node.args) > 2 or len(starts) > 1 or others:
            what = f"passes {others[0]}=" if others else f"takes {len(node.args) + len(node.keywords)} arguments"
            raise _Refusal("UNSUPPORTED", node, f"{text} {what}",
                           "give one generator or array, and a start value second (start=)")
        argument = node.args[0]
        identity = 0 if op == "ADD" else 1
        if isinstance(argument, (ast.GeneratorExp, ast.ListComp)):
            value, exact = self.generator(argument, argument.generators, env, op)
        else:
            array = self.sub(argument, env)
            if not isinstance(array, _Array):
                raise _Refusal("UNSUPPORTED", node, f"{text}: {self.code(argument)} is no array",
                               "give a generator (e for i in range(n)) or an array")
            index = self.fresh_index()
            value = {"op": "FiniteSum" if op == "ADD" else "FiniteProduct", "bound_index": index,
                     "index_domain": {"lower": _constant(1), "upper_exclusive": _plus(array.length, 1)},
                     "body": self.scalar_of(array.element(_bound(index)), node).ir}
            exact = False
        self.decide("SUM_CALL", node, f"`{text}` read as the {'sum' if op == 'ADD' else 'product'} "
                    f"{_binder_text(value['bound_index'], value['index_domain'])}")
        whole, result = True, value
        if starts:
            start = self.scalar(starts[0], env)
            word = "sum" if op == "ADD" else "product"
            written = start.ir.get("value")
            if start.ir.get("op") == "Constant" and not isinstance(written, bool) and \
                    isinstance(written, (int, float)) and written == identity and "literal_text" not in start.ir:
                # The fold's own identity: the fold alone, from the integer.
                if isinstance(written, float):
                    exact = False
                    self.decide("FOLD_INITIAL", node, f"`{text}` read as the {word} from the integer {identity} "
                                "with floating_point true")
            else:
                whole = False
                exact = exact and start.exact
                shown = _show(self.inlined(start.ir))
                result = _node("Add" if op == "ADD" else "Multiply", start.ir, value)
                self.decide("FOLD_INITIAL", node, f"`{text}` starts at {shown}: read as {shown} "
                            f"{'+' if op == 'ADD' else '·'} the {word}")
        loop = {"op": "Loop", "update_op": op, "initializer": identity, "side_effects": False,
                "interfering_mutation": False, "terminates": True, "loop_variable": value["bound_index"],
                "index_domain": value["index_domain"], "contribution": value["body"], "floating_point": not exact}
        self.folds.append({"temporary": None, "loop": loop, "floating": not exact, "whole": whole, "value": value})
        return _Scalar(result, exact)

    def generator(self, node: Union[ast.GeneratorExp, ast.ListComp], generators: Sequence[ast.comprehension],
                  env: Dict[str, _Value], op: str) -> Tuple[IR, bool]:
        first = generators[0]
        if first.is_async:
            raise _Refusal("UNSUPPORTED", first, "async for", "write a for")
        body_nodes: List[ast.AST] = [node.elt, *first.ifs, *generators[1:]]
        index, domain, own, _ = self.iteration(first.target, first.iter, env, body_nodes, node)
        inner = dict(env)
        inner.update(own)
        self.bound_indices.append(index)
        try:
            if len(generators) > 1:
                body, exact = self.generator(node, generators[1:], inner, op)
            else:
                element = self.scalar(node.elt, inner)
                body, exact = element.ir, element.exact
            for condition in reversed(first.ifs):
                body = {"op": "IfThenElse", "condition": self.condition(condition, inner), "then": body,
                        "else": _constant(0 if op == "ADD" else 1)}
        finally:
            self.bound_indices.pop()
        return {"op": "FiniteSum" if op == "ADD" else "FiniteProduct", "bound_index": index,
                "index_domain": domain, "body": body}, exact
