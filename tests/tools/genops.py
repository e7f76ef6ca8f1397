#!/usr/bin/env python3
"""Write one C program per operator that applies it to every operand width
and every kind of operand the code generator meets, for the
compile-and-run harness (runc.py).

The widths are the integers of 1, 2, 3, 4 and 8 bytes, signed and
unsigned, and the floats of 3 and 4 bytes (float and double of a build
with -fshort-float).  The kinds of operand are the ways the lowered trees
reach a value: a constant, an object by name (plain and volatile), an
element through a pointer register (an array at a variable index, a
pointer's target), a parameter and a local (frame slots on the software
stack when the program is built with -mstack=reentrant, named objects on
the compiled stack), the result of a call, a value computed into a
temporary, and a bit converted to the operand's type.  Each operator is
applied to every kind on its left with a plain object on its right, the
other way round, and to the same kind on both sides (two values through
the same pointer register, two calls); every result is stored into a
volatile array that the RESULT line names.

    genops.py --op NAME --out FILE       one operator's program
    genops.py --list [--lang L]          the operator names, each with its
                                         number of parts (--part K/N)

The values are chosen so that the host (32-bit int, 24-bit types held in
32 bits, double of 64 bits) computes the same bytes: no signed overflow
beyond what -fwrapv makes defined, shift counts below the width, divisors
not zero, 24-bit results masked to their 24 bits before they are
compared, floats exact where the format allows.
"""

import argparse
import re
import sys


class T:
    """An operand type: C name, size, signedness, float format (or None)."""

    def __init__(self, tag, cname, size, signed, fmt=None):
        self.tag, self.cname, self.size, self.signed, self.fmt = tag, cname, size, signed, fmt

    @property
    def isfloat(self):
        return self.fmt is not None

    @property
    def is24(self):
        return self.size == 3 and not self.isfloat


TYPES = [
    T('s8', 'int8_t', 1, True), T('u8', 'uint8_t', 1, False),
    T('s16', 'int16_t', 2, True), T('u16', 'uint16_t', 2, False),
    T('s24', 's24', 3, True), T('u24', 'u24', 3, False),
    T('s32', 'int32_t', 4, True), T('u32', 'uint32_t', 4, False),
    T('s64', 'int64_t', 8, True), T('u64', 'uint64_t', 8, False),
    T('f32', 'float', 4, True, 'f32'),
]
# The C90 build's float is the 24-bit format (the C99 one has none).
F24 = T('f24', 'float', 3, True, 'f24')
INTS = [t for t in TYPES if not t.isfloat]
BYTE = TYPES[1]

# The two operand values of each type (a on the left, b on the right): a
# has its top bit set where the type allows it, b is small and positive.
VALUES = {
    's8': ('-77', '5'), 'u8': ('0xB3', '0x15'),
    's16': ('-12345', '123'), 'u16': ('0xB3C5', '0x1234'),
    's24': ('-1234567', '1234'), 'u24': ('0xB3C5D7', '0x12345'),
    's32': ('-123456789L', '12345L'), 'u32': ('0xB3C5D7E9UL', '0x1234567UL'),
    's64': ('-1234567890123LL', '1234567LL'), 'u64': ('0xB3C5D7E9F1234567ULL', '0x123456789ULL'),
    'f24': ('3.25', '-0.625'), 'f32': ('1234.5', '-0.375'),
}
# Shift counts: a variable count below every width.
COUNT = '3'

# The kinds of operand.  'own' places the value where the kind reaches it.
KINDS = ['const', 'direct', 'volatile', 'index', 'ptr', 'param', 'local', 'call', 'temp', 'bit']


def operand(kind, t, side):
    """The C text of an operand of type t of a kind; side 'a' or 'b'."""
    tag = t.tag
    if kind == 'const':
        return '((%s)%s)' % (t.cname, VALUES[tag][0 if side == 'a' else 1])
    if kind == 'direct':
        return 'g%s_%s' % (side, tag)
    if kind == 'volatile':
        return 'v%s_%s' % (side, tag)
    if kind == 'index':
        return 'x%s_%s[ix]' % (side, tag)
    if kind == 'ptr':
        return '(*p%s_%s)' % (side, tag)
    if kind == 'param':
        return side
    if kind == 'local':
        return 'l' + side
    if kind == 'call':
        return 'f%s_%s()' % (side, tag)
    if kind == 'temp':
        if t.isfloat:
            return '((%s)(g%s_%s * gone_%s))' % (t.cname, side, tag, tag)
        return '((%s)(g%s_%s ^ gz_%s))' % (t.cname, side, tag, tag)
    if kind == 'bit':
        return '((%s)bit_%s)' % (t.cname, side)
    raise ValueError(kind)


def kind_pairs(with_const=True):
    """Left and right kinds: each kind against a plain object on either
    side, and each kind on both sides."""
    pairs = []
    for k in KINDS:
        for p in ((k, 'direct'), ('direct', k), (k, k)):
            if p not in pairs and (with_const or 'const' not in p) and p != ('const', 'const'):
                pairs.append(p)
    return pairs


# ---------------------------------------------------------------------------
# The operators: each gives the statements of one type's test function.
# A statement is (C text with {r} for the result lvalue).

BINARY = {
    'add': ('+', TYPES), 'sub': ('-', TYPES), 'mul': ('*', TYPES), 'div': ('/', TYPES),
    'mod': ('%', INTS), 'and': ('&', INTS), 'or': ('|', INTS), 'xor': ('^', INTS),
}
SHIFTS = {'shl': '<<', 'shr': '>>'}
COMPARES = {'eq': '==', 'ne': '!=', 'lt': '<', 'le': '<=', 'gt': '>', 'ge': '>='}
UNARY = {'neg': ('-', TYPES), 'com': ('~', INTS), 'not': ('!', TYPES)}
COMPOUND = {
    'asadd': ('+=', TYPES), 'assub': ('-=', TYPES), 'asmul': ('*=', TYPES),
    'asdiv': ('/=', TYPES), 'asmod': ('%=', INTS), 'asand': ('&=', INTS),
    'asor': ('|=', INTS), 'asxor': ('^=', INTS), 'asshl': ('<<=', INTS), 'asshr': ('>>=', INTS),
}
# Destinations of assignments: the lvalue kinds.
DESTS = ['direct', 'volatile', 'index', 'ptr', 'local', 'callptr']


def dest(kind, t):
    if kind == 'callptr':
        return '(*fp_%s())' % t.tag
    if kind == 'local':
        return 'ld'
    return operand(kind, t, 'd')


def binary_cases(op, t):
    out = []
    for l, r in kind_pairs():
        a, b = operand(l, t, 'a'), operand(r, t, 'b')
        out.append('{r} = %s %s %s;' % (a, op, b))
    return out


def shift_cases(op, t):
    """Every kind shifted by a constant and by a plain count, and a plain
    object shifted by every kind of count."""
    out = []
    for l in KINDS:
        if l == 'const':
            continue
        out.append('{r} = %s %s %s;' % (operand(l, t, 'a'), op, COUNT))
        out.append('{r} = %s %s %s;' % (operand(l, t, 'a'), op, count_operand('direct')))
    for c in KINDS:
        if c not in ('const', 'direct'):
            out.append('{r} = %s %s %s;' % (operand('direct', t, 'a'), op, count_operand(c)))
    # the same kind on both sides, and a count of the operand's own type
    out.append('{r} = %s %s %s;' % (operand('call', t, 'a'), op, count_operand('call')))
    out.append('{r} = %s %s %s;' % (operand('ptr', t, 'a'), op, count_operand('ptr')))
    if t.size > 1:
        out.append('{r} = %s %s (%s)cnt_u8;' % (operand('direct', t, 'a'), op, t.cname))
    return out


def count_operand(kind):
    if kind == 'const':
        return COUNT
    return operand(kind, BYTE, 'c')


def compare_cases(op, t):
    """Every pair of kinds compared for a value; every kind against a plain
    object as a branch, both ways round, so that both outcomes are taken."""
    out = []
    for l, r in kind_pairs():
        a, b = operand(l, t, 'a'), operand(r, t, 'b')
        out.append('{r} = %s %s %s;' % (a, op, b))
        if 'direct' in (l, r):
            out.append('if (%s %s %s) {r} = 1; else {r} = 2;' % (a, op, b))
            out.append('if (%s %s %s) {r} = 3; else {r} = 4;' % (b, op, a))
    return out


def unary_cases(op, t):
    out = []
    for k in KINDS:
        if k == 'const':
            continue
        out.append('{r} = %s%s;' % (op, operand(k, t, 'a')))
        if op == '!':
            out.append('if (%s%s) {r} = 1; else {r} = 2;' % (op, operand(k, t, 'a')))
    return out


def logic_cases(op, t):
    out = []
    zero = 'gz_%s' % t.tag
    for l, r in kind_pairs(with_const=False):
        a, b = operand(l, t, 'a'), operand(r, t, 'b')
        out.append('{r} = %s %s %s;' % (a, op, b))
        out.append('if (%s %s %s) {r} = 1; else {r} = 2;' % (a, op, b))
    # a false operand on either side
    for k in KINDS:
        if k != 'const':
            out.append('{r} = %s %s %s;' % (operand(k, t, 'a'), op, zero))
            out.append('{r} = %s %s %s;' % (zero, op, operand(k, t, 'b')))
    return out


def cond_cases(t):
    out = []
    for l, r in kind_pairs():
        a, b = operand(l, t, 'a'), operand(r, t, 'b')
        out.append('{r} = sel ? %s : %s;' % (a, b))
        out.append('{r} = nsel ? %s : %s;' % (a, b))
    return out


def assign_cases(t):
    out = []
    for d in DESTS:
        for k in KINDS:
            out.append('%s = %s; {r} = %s;' % (dest(d, t), operand(k, t, 'a'), dest(d, t)))
        # the value of the assignment itself
        out.append('{r} = (%s = %s);' % (dest(d, t), operand('direct', t, 'b')))
        out.append('{r} = (%s = %s);' % (dest(d, t), operand('const', t, 'a')))
    return out


def compound_cases(op, t):
    """Every destination changed by a plain object, and a plain destination
    changed by every kind of operand; the value of each destination's
    change used."""
    out = []
    shift = op in ('<<=', '>>=')
    plain = COUNT if shift else operand('direct', t, 'b')
    for d in DESTS:
        x = dest(d, t)
        out.append('%s = ga_%s; %s %s %s; {r} = %s;' % (x, t.tag, x, op, plain, x))
        out.append('%s = ga_%s; {r} = (%s %s %s);' % (x, t.tag, x, op, plain))
    x = dest('direct', t)
    for k in KINDS:
        src = count_operand(k) if shift else operand(k, t, 'b')
        out.append('%s = ga_%s; %s %s %s; {r} = %s;' % (x, t.tag, x, op, src, x))
    return out


def incdec_cases(t):
    out = []
    for d in DESTS:
        x = dest(d, t)
        for form in ('%s++', '%s--', '++%s', '--%s'):
            e = form % x
            out.append('%s = ga_%s; %s; {r} = %s;' % (x, t.tag, e, x))
            out.append('%s = ga_%s; {r} = %s;' % (x, t.tag, e))
    return out


def convert_cases(t):
    """Conversions of every kind of t into every type (in the C90 build,
    whose only float is the 24-bit one, from and to that float)."""
    out = []
    for to in ACTIVE:
        if to is t or (LANG == 'c90' and not t.isfloat and not to.isfloat):
            continue
        for k in KINDS:
            if k == 'const':
                continue
            src = operand(k, t, 'a')
            # the float values are positive; the larger one is brought
            # within a byte's range
            if t.isfloat and to.size == 1:
                src = '(%s / 16)' % src
            out.append('{c%s} = (%s)%s;' % (to.tag, to.cname, src))
    return out


def switch_cases(t):
    """A switch on every kind of t, reaching each of its cases."""
    if t.isfloat:
        return []
    a, b = VALUES[t.tag]
    out = []
    for k in KINDS:
        if k in ('const', 'bit'):
            continue
        for side in ('a', 'b'):
            x = operand(k, t, side)
            out.append('switch (%s) { case %s: {r} = 1; break; case %s: {r} = 2; break; '
                       'case 0: {r} = 3; break; case 1: {r} = 5; break; default: {r} = 4; }'
                       % (x, val_case(t, a), val_case(t, b)))
    return out


def val_case(t, v):
    return '(%s)%s' % (t.cname, v)


def call_cases(t):
    """Arguments of every kind passed, values returned."""
    out = []
    for k in KINDS:
        out.append('{r} = id_%s(%s);' % (t.tag, operand(k, t, 'a')))
        out.append('{r} = pick_%s(%s, %s);' % (t.tag, operand(k, t, 'a'), operand('direct', t, 'b')))
        out.append('{r} = pick_%s(%s, %s);' % (t.tag, operand('direct', t, 'b'), operand(k, t, 'a')))
    return out


OPS = {}
for _n, (_o, _ts) in BINARY.items():
    OPS[_n] = (_ts, lambda t, o=_o: binary_cases(o, t))
for _n, _o in SHIFTS.items():
    OPS[_n] = (INTS, lambda t, o=_o: shift_cases(o, t))
for _n, _o in COMPARES.items():
    OPS[_n] = (TYPES, lambda t, o=_o: compare_cases(o, t))
for _n, (_o, _ts) in UNARY.items():
    OPS[_n] = (_ts, lambda t, o=_o: unary_cases(o, t))
OPS['andand'] = (TYPES, lambda t: logic_cases('&&', t))
OPS['oror'] = (TYPES, lambda t: logic_cases('||', t))
OPS['cond'] = (TYPES, cond_cases)
OPS['assign'] = (TYPES, assign_cases)
for _n, (_o, _ts) in COMPOUND.items():
    OPS[_n] = (_ts, lambda t, o=_o: compound_cases(o, t))
OPS['incdec'] = (TYPES, incdec_cases)
OPS['convert'] = (TYPES, convert_cases)
OPS['switch'] = (INTS, switch_cases)
# The operators whose results are truth values (or small case numbers),
# kept in bytes.
TRUTH_VALUED = set(COMPARES) | {'not', 'andand', 'oror', 'switch'}
OPS['call'] = (TYPES, call_cases)


# ---------------------------------------------------------------------------
# The program

HEADER = '''/* Generated by genops.py: the operator "%(op)s" on every operand width
   and kind.
RESULT: %(results)s
*/
#include <stdint.h>
#ifdef __ZV8
typedef __int24 s24;
typedef __uint24 u24;
#define STOP() for (;;) ;
#else
typedef int32_t s24;
typedef uint32_t u24;
#define __bit uint8_t
#define STOP() return 0
#endif
'''


def declarations(t):
    a, b = VALUES[t.tag]
    c, tag = t.cname, t.tag
    lines = [
        'volatile %s va_%s = %s, vb_%s = %s, vd_%s;' % (c, tag, a, tag, b, tag),
        '%s ga_%s, gb_%s, gd_%s, gz_%s, gone_%s;' % (c, tag, tag, tag, tag, tag),
        '%s xa_%s[3], xb_%s[3], xd_%s[3];' % (c, tag, tag, tag),
        '%s *pa_%s, *pb_%s, *pd_%s;' % (c, tag, tag, tag),
        '%s fa_%s(void) { return ga_%s; }' % (c, tag, tag),
        '%s fb_%s(void) { return gb_%s; }' % (c, tag, tag),
        '%s *fp_%s(void) { return &xd_%s[2]; }' % (c, tag, tag),
        '%s id_%s(%s x) { return x; }' % (c, tag, c),
        '%s pick_%s(%s x, %s y) { return sel ? x : y; }' % (c, tag, c, c),
        'void init_%s(void)' % tag,
        '{',
        '    ga_%s = va_%s; gb_%s = vb_%s; gz_%s = vzero; gone_%s = vone;' % (tag, tag, tag, tag, tag,
                                                                   tag),
        '    xa_%s[1] = va_%s; xb_%s[1] = vb_%s;' % (tag, tag, tag, tag),
        '    pa_%s = &xa_%s[2]; pb_%s = &xb_%s[0]; pd_%s = &xd_%s[0];' % (tag, tag, tag, tag, tag, tag),
        '    *pa_%s = va_%s; *pb_%s = vb_%s;' % (tag, tag, tag, tag),
        '}',
    ]
    return lines


def result_type(t):
    """The type results of t are kept in, and how they are copied out."""
    if t.is24:
        return 'uint32_t'
    return t.cname


# The language of the program and the types it holds: C99 (every width,
# the 32-bit float) or C90 (the 24-bit float; the integers of up to 4
# bytes only where conversions need them).
LANG = 'c99'
ACTIVE = TYPES


def set_language(lang):
    global LANG, ACTIVE
    LANG = lang
    if lang == 'c90':
        ACTIVE = [t for t in INTS if t.size <= 4] + [F24]
    else:
        ACTIVE = TYPES


# Cases per test function: the functions stay small enough for one code
# page and for the labeller.
CHUNK = 8


def program(name, part=(0, 1)):
    types, gen = OPS[name]
    # a part of the types: the programs of the wide types fill the code
    # memory, so an operator's program may come in parts
    k, n = part
    types = [t for i, t in enumerate(types) if i * n // len(types) == k]
    if LANG == 'c90':
        types = [F24] if (F24 in types or any(t.isfloat for t in types)) else []
        if name == 'convert':
            types = ACTIVE
    arrays = []     # (array name, result type, count)
    body = []       # the test functions
    calls = []      # their calls from main
    for t in types:
        cases = gen(t)
        if not cases:
            continue
        tag = t.tag
        # each case names its result: {r} (the operator's result type) or,
        # for conversions, {c<tag>} (the type converted to)
        counts = {}
        placed = []
        for line in cases:
            key = re.search(r'\{(r|c\w+)\}', line).group(1)
            rt = BYTE if name in TRUTH_VALUED else t
            if key.startswith('c'):
                rt = [x for x in ACTIVE if x.tag == key[1:]][0]
            array = 'r_%s_%s' % (tag, rt.tag)
            k = counts.get(array, 0)
            counts[array] = k + 1
            if k == 0:
                arrays.append([array, rt, 0])
            placed.append(line.replace('{%s}' % key, '%s[%d]' % (array, k)))
        for a in arrays:
            if a[0] in counts:
                a[2] = counts[a[0]]
        for chunk in range(0, len(placed), CHUNK):
            fn = 'test_%s_%d' % (tag, chunk // CHUNK)
            body.append('void %s(%s a, %s b, uint8_t c)' % (fn, t.cname, t.cname))
            body.append('{')
            body.append('    %s la = a, lb = b, ld;' % t.cname)
            body.append('    uint8_t lc = c;')
            body.extend('    ' + line for line in placed[chunk:chunk + CHUNK])
            body.append('}')
            calls.append('    %s(va_%s, vb_%s, vc_u8);' % (fn, tag, tag))
    decls, copies, results = [], [], []
    for array, rt, n in arrays:
        if rt.is24:
            # kept in the 24-bit type, compared as its 24 bits in 32
            decls.append('%s %s[%d];' % (rt.cname, array, n))
            decls.append('volatile uint32_t out_%s[%d];' % (array, n))
            copies.append('    for (k = 0; k < %d; k++) out_%s[k] = (uint32_t)%s[k] & 0xFFFFFFUL;'
                          % (n, array, array))
            results.append('out_' + array)
        else:
            decls.append('volatile %s %s[%d];' % (rt.cname, array, n))
            results.append('%s[]:%s' % (array, rt.fmt) if rt.isfloat else array)
    text = HEADER % {'op': name, 'results': ' '.join(results)}
    text += 'volatile uint8_t ix, cnt_u8, vc_u8 = %s;\n' % COUNT
    # the operands' zeros, ones and bits come from volatile objects, so
    # that no operand is folded away as a constant
    text += 'volatile uint8_t sel, nsel, vzero = 0, vone = 1;\n'
    text += '__bit bit_a, bit_b, bit_c, bit_d, bit_z;\n'
    # the objects of the types the program uses, and of the byte (counts)
    used = [t for t in ACTIVE if t in types or t is BYTE]
    for t in used:
        text += '\n'.join(declarations(t)) + '\n'
    text += 'uint8_t gc_u8, xc_u8[3], *pc_u8;\n'
    text += 'uint8_t fc_u8(void) { return gc_u8; }\n'
    text += '\n'.join(decls) + '\n'
    text += '\n'.join(body) + '\n'
    text += 'int main(void)\n{\n    uint16_t k;\n'
    text += '    ix = 1; cnt_u8 = %s; gc_u8 = vc_u8; xc_u8[1] = vc_u8; pc_u8 = &xc_u8[0];\n' % COUNT
    text += ('    *pc_u8 = vc_u8; sel = vone; nsel = vzero; bit_a = vone; bit_b = vone;'
             ' bit_c = vone; bit_z = vzero;\n')
    for t in used:
        text += '    init_%s();\n' % t.tag
    text += '\n'.join(calls) + '\n'
    text += '\n'.join(copies) + '\n'
    text += '    STOP();\n}\n'
    return text


# ---------------------------------------------------------------------------
# Structures: copied whole between every kind of place, taken apart,
# passed and returned by value; the sizes below, at and above the widest
# integer a register pair or temporary holds.

STRUCTS = [
    ('s1', 'uint8_t a;', 1), ('s2', 'uint8_t a; int8_t b;', 2),
    ('s3', 'uint16_t a; uint8_t b;', 3), ('s4', 'int16_t a; uint8_t b, c;', 4),
    ('s5', 'int32_t a; uint8_t b;', 5), ('s8', 'uint16_t a; int32_t b; uint8_t c, d;', 8),
    ('s12', 'uint8_t a; uint32_t b; uint8_t c[7];', 12),
]
# The places a structure is copied from and to.
SRC_KINDS = ['direct', 'const', 'index', 'ptr', 'constptr', 'param', 'local', 'call', 'temp']
DST_KINDS = ['direct', 'index', 'ptr', 'local', 'callptr']


def struct_src(kind, tag):
    return {'direct': 'ga_%s', 'const': 'ka_%s', 'index': 'xa_%s[ix]', 'ptr': '(*pa_%s)',
            'constptr': '(*qa_%s)', 'param': 'a', 'local': 'la', 'call': 'fa_%s()',
            'temp': '(sel ? ga_%s : gb_%s)'}[kind].replace('%s', tag)


def struct_dst(kind, tag):
    return {'direct': 'gd_%s', 'index': 'xd_%s[ix]', 'ptr': '(*pd_%s)', 'local': 'ld',
            'callptr': '(*fp_%s())'}[kind].replace('%s', tag)


def struct_cases(tag, size):
    out = []
    # every destination from a plain object, a plain destination from
    # every source, and the pairs that share a pointer register or a call
    pairs = [(d, 'direct') for d in DST_KINDS] + [('direct', k) for k in SRC_KINDS]
    pairs += [('ptr', 'ptr'), ('index', 'index'), ('ptr', 'call'), ('callptr', 'ptr'),
              ('local', 'const'), ('index', 'constptr'), ('callptr', 'call')]
    for d, k in pairs:
        x = struct_dst(d, tag)
        out.append('%s = %s; {r} = %s;' % (x, struct_src(k, tag), x))
    # a chain of assignments, and one through an index that changes
    out.append('{r} = gd_%s = xd_%s[ix] = ga_%s;' % (tag, tag, tag))
    out.append('n = 2; xd_%s[2] = xd_%s[--n] = ga_%s; {r} = xd_%s[n];' % (tag, tag, tag, tag))
    # members read from every kind, written into every kind
    for k in SRC_KINDS:
        out.append('{m} = %s.a;' % struct_src(k, tag))
    for d in DST_KINDS:
        x = struct_dst(d, tag)
        out.append('%s = gb_%s; %s.a = ga_%s.a; {r} = %s;' % (x, tag, x, tag, x))
    # passed by value: the callee's copy, and a value computed from it
    for k in SRC_KINDS:
        out.append('{r} = id_%s(%s);' % (tag, struct_src(k, tag)))
        out.append('{m} = first_%s(%s);' % (tag, struct_src(k, tag)))
    return out


def struct_program():
    decls, body, calls, copies, results = [], [], [], [], []
    for tag, members, size in STRUCTS:
        decls.append('struct %s { %s };' % (tag, members))
        decls.append('typedef struct %s %s;' % (tag, tag))
        init = ', '.join(str((i * 37 + size * 11) & 0x7F) for i in range(size))
        init2 = ', '.join(str((i * 13 + size * 5 + 3) & 0x7F) for i in range(size))
        decls.append('volatile uint8_t va_%s[%d] = {%s}, vb_%s[%d] = {%s};'
                     % (tag, size, init, tag, size, init2))
        decls.append('const %s ka_%s = {%s};' % (tag, tag, init2.split(',')[0]))
        decls.append('%s ga_%s, gb_%s, gd_%s, xa_%s[3], xd_%s[3];' % ((tag,) * 6))
        decls.append('%s *pa_%s, *pd_%s;' % (tag, tag, tag))
        decls.append('const %s *qa_%s;' % (tag, tag))
        decls.append('%s fa_%s(void) { return ga_%s; }' % (tag, tag, tag))
        decls.append('%s *fp_%s(void) { return &xd_%s[2]; }' % (tag, tag, tag))
        decls.append('%s id_%s(%s x) { return x; }' % (tag, tag, tag))
        decls.append('uint8_t first_%s(%s x) { return x.a + 1; }' % (tag, tag))
        decls.append('void init_%s(void)' % tag)
        decls.append('{')
        decls.append('    uint8_t *p = (uint8_t *)&ga_%s, *q = (uint8_t *)&gb_%s;' % (tag, tag))
        decls.append('    for (k = 0; k < %d; k++) { p[k] = va_%s[k]; q[k] = vb_%s[k]; }'
                     % (size, tag, tag))
        decls.append('    xa_%s[1] = ga_%s; pa_%s = &xa_%s[0]; xa_%s[0] = gb_%s;' % ((tag,) * 6))
        decls.append('    pd_%s = &xd_%s[0]; qa_%s = &ka_%s;' % ((tag,) * 4))
        decls.append('}')
        cases = struct_cases(tag, size)
        placed = []
        nr = nm = 0
        for line in cases:
            if '{r}' in line:
                line = line.replace('{r}', 'r_%s[%d]' % (tag, nr))
                nr += 1
            if '{m}' in line:
                line = line.replace('{m}', 'm_%s[%d]' % (tag, nm))
                nm += 1
            placed.append(line)
        decls.append('volatile %s r_%s[%d];' % (tag, tag, nr))
        decls.append('volatile uint8_t m_%s[%d];' % (tag, nm))
        results += ['r_' + tag, 'm_' + tag]
        for chunk in range(0, len(placed), CHUNK):
            fn = 'test_%s_%d' % (tag, chunk // CHUNK)
            body.append('void %s(%s a)' % (fn, tag))
            body.append('{')
            body.append('    %s la = a, ld;' % tag)
            body.append('    uint8_t n;')
            body.extend('    ' + line for line in placed[chunk:chunk + CHUNK])
            body.append('}')
            calls.append('    %s(ga_%s);' % (fn, tag))
        calls.insert(len(calls) - (len(placed) + CHUNK - 1) // CHUNK, '    init_%s();' % tag)
    text = HEADER % {'op': 'struct', 'results': ' '.join(results)}
    text += 'volatile uint8_t ix, sel;\nuint16_t k;\n'
    text += '\n'.join(decls) + '\n' + '\n'.join(body) + '\n'
    text += 'int main(void)\n{\n    ix = 1; sel = 1;\n'
    text += '\n'.join(calls) + '\n' + '\n'.join(copies) + '\n    STOP();\n}\n'
    return text


# ---------------------------------------------------------------------------
# Programs of a shape of their own: statements over a prelude of objects,
# each statement storing into the next element of a result array.  A
# case's text names its result {r} (a byte), {w} (a word) or {l} (a long).


def shaped_program(name, prelude, cases, setup=''):
    arrays = {'r': ('uint8_t', []), 'w': ('uint16_t', []), 'l': ('uint32_t', [])}
    placed = []
    for line in cases:
        for key, (ctype, used) in arrays.items():
            while '{%s}' % key in line:
                line = line.replace('{%s}' % key, 'res_%s[%d]' % (key, len(used)), 1)
                used.append(1)
        placed.append(line)
    decls = ['volatile %s res_%s[%d];' % (ctype, key, len(used))
             for key, (ctype, used) in arrays.items() if used]
    body, calls = [], []
    for chunk in range(0, len(placed), CHUNK):
        fn = 'test_%d' % (chunk // CHUNK)
        body.append('void %s(uint8_t a, int16_t b, uint32_t c)' % fn)
        body.append('{')
        body.append('    uint8_t la = a; int16_t lb = b; uint32_t lc = c;')
        body.extend('    ' + line for line in placed[chunk:chunk + CHUNK])
        body.append('}')
        calls.append('    %s(va, vb, vc);' % fn)
    results = ['res_' + key for key, (_, used) in arrays.items() if used]
    text = HEADER % {'op': name, 'results': ' '.join(results)}
    text += 'volatile uint8_t va = 0xB3, ix, sel, nsel, vzero = 0, vone = 1;\n'
    text += 'volatile int16_t vb = -12345;\nvolatile uint32_t vc = 0x12345678UL;\n'
    text += prelude + '\n' + '\n'.join(decls) + '\n' + '\n'.join(body) + '\n'
    text += 'int main(void)\n{\n    uint16_t k;\n    ix = vone; sel = vone; nsel = vzero;\n' + setup
    text += '\n'.join(calls) + '\n    STOP();\n}\n'
    return text


POINTER_PRELUDE = '''uint8_t b8[4] = {1, 2, 3, 4};
int16_t b16[4] = {-100, 200, -300, 400};
uint32_t b32[4] = {0x11111111UL, 0x22222222UL, 0x33333333UL, 0x44444444UL};
const uint8_t c8[4] = {5, 6, 7, 8};
const int16_t c16[4] = {-5, 6, -7, 8};
const uint32_t c32[4] = {0x55555555UL, 0x66666666UL, 0x77777777UL, 0x88888888UL};
uint8_t *p8; int16_t *p16; uint32_t *p32;
const uint8_t *q8; const int16_t *q16; const uint32_t *q32;
uint8_t **pp8; int16_t **pp16; uint32_t **pp32;
uint8_t *t8[2]; int16_t *t16[2]; uint32_t *t32[2];
uint8_t *const k8[2] = {&b8[1], &b8[2]};
int16_t *const k16[2] = {&b16[1], &b16[2]};
const uint8_t *m8;   /* a pointer to data or to program memory */
uint8_t *f8(void) { return &b8[2]; }
int16_t *f16(void) { return &b16[2]; }
uint32_t *f32(void) { return &b32[2]; }
struct node { struct node *next; uint8_t v; int16_t w; } pool[4];
struct node *head;
struct node *fnode(uint8_t n) { return &pool[n]; }
'''

POINTER_SETUP = '''    p8 = &b8[1]; p16 = &b16[1]; p32 = &b32[1];
    q8 = &c8[1]; q16 = &c16[1]; q32 = &c32[1];
    pp8 = &p8; pp16 = &p16; pp32 = &p32;
    t8[1] = &b8[3]; t16[1] = &b16[3]; t32[1] = &b32[3];
    m8 = sel ? c8 : b8;
    for (k = 0; k < 3; k++) { pool[k].next = &pool[k + 1]; pool[k].v = k + 10; pool[k].w = -k; }
    head = &pool[0];
'''


def pointer_cases():
    out = []
    for w, key, kind in (('8', 'r', 'uint8_t'), ('16', 'w', 'int16_t'), ('32', 'l', 'uint32_t')):
        r = '{%s}' % key
        reads = ['*p%s' % w, 'p%s[ix]' % w, '*(p%s + 1)' % w, '*(p%s - 1)' % w, '**pp%s' % w,
                 '*f%s()' % w, 'f%s()[-1]' % w, '*t%s[ix]' % w, 'q%s[ix]' % w, 'c%s[ix + 1]' % w,
                 '*(sel ? p%s : &b%s[0])' % (w, w), 'b%s[ix * 2]' % w]
        if w != '32':
            reads.append('*k%s[ix]' % w)
        for e in reads:
            out.append('%s = %s;' % (r, e))
        writes = ['*p%s' % w, 'p%s[ix]' % w, '**pp%s' % w, '*f%s()' % w, '*t%s[ix]' % w,
                  '*(sel ? p%s : &b%s[0])' % (w, w)]
        for d in writes:
            out.append('%s = (%s)(lc + 3); %s = %s;' % (d, kind, r, d))
            out.append('%s += (%s)la; %s = %s;' % (d, kind, r, d))
        # arithmetic on pointers, their differences and comparisons
        out.append('{w} = (uint16_t)(&b%s[3] - p%s);' % (w, w))
        out.append('{r} = p%s < &b%s[2];' % (w, w))
        out.append('{r} = p%s == t%s[1];' % (w, w))
        out.append('{r} = p%s != 0;' % w)
        out.append('{r} = !pp%s;' % w)
        out.append('p%s++; %s = *p%s; p%s--;' % (w, r, w, w))
        out.append('%s = *p%s++; p%s--;' % (r, w, w))
        out.append('%s = *++p%s; --p%s;' % (r, w, w))
        out.append('*pp%s = &b%s[0]; %s = *p%s; *pp%s = &b%s[1];' % (w, w, r, w, w, w))
        out.append('*pp%s = 0; {r} = (p%s == 0); p%s = &b%s[1];' % (w, w, w, w))
    # a pointer to data or program memory, read at an index
    out.append('{r} = m8[ix];')
    out.append('{r} = *m8;')
    # linked structures: members through pointers, the next element's address
    out.append('{r} = head->next->v;')
    out.append('{w} = (uint16_t)head->next->next->w;')
    out.append('{r} = (head->next == &pool[1]);')
    out.append('pool[ix].next = &pool[ix + 1]; {r} = pool[ix].next->v;')
    out.append('fnode(ix)->v ^= 0x05; {r} = pool[1].v;')
    out.append('fnode(ix)->w <<= 2; {w} = (uint16_t)pool[1].w;')
    out.append('{r} = fnode(2)->next->v;')
    out.append('{r} = (fnode(ix)->next == &pool[2]);')
    return out


FNPTR_PRELUDE = '''typedef int16_t (*binop)(int16_t, int16_t);
typedef uint8_t (*byteop)(uint8_t);
typedef uint32_t (*longop)(uint32_t, uint8_t);
int16_t add(int16_t x, int16_t y) { return x + y; }
int16_t sub(int16_t x, int16_t y) { return x - y; }
uint8_t inc(uint8_t x) { return x + 1; }
uint8_t dbl(uint8_t x) { return x * 2; }
uint32_t shl(uint32_t x, uint8_t n) { return x << n; }
const binop ops[2] = {add, sub};
byteop bops[2] = {inc, dbl};
longop lop = shl;
struct handler { uint8_t code; binop fn; } handlers[2] = {{1, add}, {2, sub}};
binop pick(char c) { switch (c) { case '+': return add; case '-': return sub; } return 0; }
byteop pickb(uint8_t n) { return bops[n & 1]; }
'''


def fnptr_cases():
    return [
        '{w} = (uint16_t)ops[ix](7, 2);',
        '{w} = (uint16_t)ops[0](lb, 3);',
        '{r} = bops[ix](la);',
        '{r} = bops[0](bops[1](la));',
        '{l} = lop(lc, 4);',
        '{l} = (*lop)(vc, ix);',
        '{w} = (uint16_t)handlers[ix].fn(lb, 1);',
        '{w} = (uint16_t)pick(\'+\')(7, 2);',
        '{w} = (uint16_t)pick(\'-\')(lb, 2);',
        '{r} = pick(\'*\') == 0;',
        '{r} = pickb(ix)(la);',
        'binop f = pick(\'+\'); {w} = (uint16_t)f(lb, 5);',
        'byteop g = sel ? inc : dbl; {r} = g(3);',
        '{r} = (ops[ix] == sub);',
        '{r} = (lop != 0);',
    ]


BITFIELD_PRELUDE = '''struct bits { unsigned a : 1; unsigned b : 3; unsigned c : 4; unsigned d : 5; unsigned e : 2; };
struct bits gb, xb[3], *pb, gz;
const struct bits kb = {1, 5, 9, 17, 2};
struct bits fbits(void) { return gb; }
struct bits *fpb(void) { return &xb[2]; }
'''

BITFIELD_SETUP = '''    gb.a = 1; gb.b = 6; gb.c = 11; gb.d = 21; gb.e = 3;
    xb[1] = gb; pb = &xb[1];
'''


def bitfield_cases():
    out = []
    fields = ('a', 'b', 'c', 'd', 'e')
    places = ['gb', 'xb[ix]', '(*pb)', 'kb', 'fbits()', '(*fpb())']
    for f in fields:
        for pl in places:
            out.append('{r} = %s.%s;' % (pl, f))
        for pl in ('gz', 'xb[ix]', '(*pb)', '(*fpb())'):
            out.append('%s.%s = la; {r} = %s.%s;' % (pl, f, pl, f))
            out.append('%s.%s += 3; {r} = %s.%s;' % (pl, f, pl, f))
            out.append('{r} = %s.%s++;' % (pl, f))
            out.append('{r} = (%s.%s = 5);' % (pl, f))
        out.append('if (gb.%s) {r} = 1; else {r} = 2;' % f)
        out.append('{r} = gb.%s == pb->%s;' % (f, f))
    return out


UNION_PRELUDE = '''union u { uint8_t b[4]; uint16_t w[2]; uint32_t l; int8_t s; };
union u gu, xu[3], *pu;
const union u ku = {{1, 2, 3, 4}};
union u fu(void) { return gu; }
'''

UNION_SETUP = '''    gu.l = vc; xu[1] = gu; pu = &xu[1];
'''


def union_cases():
    out = []
    places = ['gu', 'xu[ix]', '(*pu)', 'ku', 'fu()']
    for pl in places:
        out.append('{r} = %s.b[ix];' % pl)
        out.append('{w} = %s.w[1];' % pl)
        out.append('{l} = %s.l;' % pl)
        out.append('{r} = (uint8_t)%s.s;' % pl)
    for pl in ('gu', 'xu[ix]', '(*pu)'):
        out.append('%s.b[ix] = la; {l} = %s.l;' % (pl, pl))
        out.append('%s.w[0] = (uint16_t)lb; {l} = %s.l;' % (pl, pl))
        out.append('%s.l ^= lc; {w} = %s.w[ix];' % (pl, pl))
        out.append('%s = ku; {l} = %s.l;' % (pl, pl))
    return out


def main():
    ap = argparse.ArgumentParser(description=__doc__.split('\n')[0])
    ap.add_argument('--op', help='the operator')
    ap.add_argument('--out', help='the program to write')
    ap.add_argument('--lang', choices=['c99', 'c90'], default='c99',
                    help='the language of the program (c90: the 24-bit float)')
    ap.add_argument('--part', default='1/1',
                    help='K/N: the K-th of N parts of the operand types (default 1/1)')
    ap.add_argument('--list', action='store_true', help='print the operator names')
    args = ap.parse_args()
    set_language(args.lang)
    if args.list:
        names = [n for n in OPS if args.lang == 'c99' or n not in C99_ONLY]
        print(' '.join('%s:%d' % (n, parts(n, args.lang)) for n in names))
        return
    if args.op not in OPS or not args.out:
        ap.error('--op NAME (one of: %s) and --out FILE' % ' '.join(OPS))
    with open(args.out, 'w') as f:
        k, _, n = args.part.partition('/')
        part = (int(k) - 1, int(n or 1))
        if not 0 <= part[0] < part[1]:
            ap.error('--part K/N with 1 <= K <= N')
        f.write(PROGRAMS[args.op]() if args.op in PROGRAMS else program(args.op, part))


# The programs that are not one operator over the operand types.
PROGRAMS = {
    'struct': struct_program,
    'pointer': lambda: shaped_program('pointer', POINTER_PRELUDE, pointer_cases(),
                                      POINTER_SETUP),
    'fnptr': lambda: shaped_program('fnptr', FNPTR_PRELUDE, fnptr_cases()),
    'bitfield': lambda: shaped_program('bitfield', BITFIELD_PRELUDE, bitfield_cases(),
                                       BITFIELD_SETUP),
    'union': lambda: shaped_program('union', UNION_PRELUDE, union_cases(), UNION_SETUP),
}
for _n in PROGRAMS:
    OPS[_n] = (None, None)
# The parts (of their operand types) that the programs of the C99 build
# come in, to fit the code and data memory under the software stack, whose
# code is the larger; the C90 programs (the 24-bit float) and the programs
# of a shape of their own come whole.
PARTS = {'assign': 3, 'andand': 3, 'oror': 3, 'cond': 3, 'incdec': 3, 'eq': 3, 'ne': 3, 'lt': 3,
         'le': 3, 'gt': 3, 'ge': 3}


def parts(name, lang):
    if lang == 'c90' or name in PROGRAMS:
        return 1
    return PARTS.get(name, 2)
# The programs without floats: the C90 build adds only its 24-bit float.
C99_ONLY = {'mod', 'and', 'or', 'xor', 'shl', 'shr', 'com', 'asmod', 'asand', 'asor', 'asxor',
            'asshl', 'asshr', 'switch', 'struct', 'pointer', 'fnptr', 'bitfield', 'union'}

if __name__ == '__main__':
    main()
