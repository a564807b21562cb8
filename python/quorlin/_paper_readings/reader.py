"""The reader of paper TeX: every family of readings put together, with the
table of which method writes each node of the syntax tree.

A reading is decided by the family whose module is named after what it
reads; to add one, add its row to :data:`table.READINGS` and its decision
in that family's module (a new node of the tree adds its row to
``Reader.WRITERS``)."""

from __future__ import annotations

from .binders import Binders
from .calls import Calls
from .cases import Cases
from .definitions import Definitions
from .groups import Groups
from .names import Names
from .powers import Powers
from .products import Products
from .syntax import (_Abs, _Accent, _Apply, _Binder, _Binom, _Call, _Cases, _Chain, _Extremum, _Frac, _Func, _Group,
                     _Label, _Let, _Name, _Neg, _Norm, _Num, _Pi, _Postfix, _Relation, _Root, _Sum)


class Reader(Names, Products, Calls, Powers, Groups, Binders, Cases, Definitions):
    """Decides each place of the tree a reading applies to and writes the
    strict TeX."""

    WRITERS = {
        _Num: Groups.write_num, _Pi: Groups.write_pi, _Let: Names.write_let, _Name: Names.write_name,
        _Label: Names.write_label, _Group: Groups.write_group, _Abs: Groups.write_abs, _Frac: Groups.write_frac,
        _Root: Groups.write_root, _Func: Calls.write_func, _Call: Calls.write_call, _Apply: Calls.write_apply,
        _Postfix: Powers.write_postfix, _Accent: Names.write_accent, _Neg: Groups.write_neg,
        _Sum: Groups.write_sum, _Chain: Products.write_chain, _Binder: Binders.write_binder,
        _Relation: Definitions.write_relation, _Cases: Cases.write_cases, _Extremum: Calls.write_extremum,
        _Binom: Powers.write_binom, _Norm: Groups.write_norm,
    }
