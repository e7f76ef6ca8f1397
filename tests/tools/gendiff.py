#!/usr/bin/env python3
"""Write random C programs for the compile-and-run harness (runc.py).

Each program gives random values to globals of every integer width and
signedness, computes random expressions over them into volatile results of
random types, and names the results on its RESULT line.  The programs are
free of undefined behaviour and give the same values under a 16-bit int as
under a 32-bit one: every operation is made in an explicit type of at least
16 bits, to which both operands are converted; addition, subtraction,
multiplication and left shifts are made in unsigned types; shift counts
lie below the width; divisors are never 0, and a signed divisor is never
-1 with the most negative dividend.

With --shapes the program goes on with further shapes of C after the
expressions: arrays of structures with pointer members, structures by
value, switches on every width, function pointers in constant tables and
returned, conditional lvalues, recursion (for a build whose recursive
functions can be reentrant: --stack=hybrid or --stack=reentrant), static
pointer initialisers, bit-fields within a byte, unions and signed shifts by
variables.  Without it a seed gives the program it always gave.

    gendiff.py --seed N[,N...] --out FILE [--results K] [--depth D]
               [--shapes all|NAME[,NAME...]] [--stack compiled|hybrid|reentrant]

The same seed always gives the same program.  With several seeds, "{seed}"
in FILE stands for each one.
"""

import argparse
import random

WIDTHS = {'int8_t': 8, 'uint8_t': 8, 'int16_t': 16, 'uint16_t': 16, 'int32_t': 32,
          'uint32_t': 32}
OP_TYPES = ['int16_t', 'uint16_t', 'int32_t', 'uint32_t']


def unsigned_of(t):
    return t if t.startswith('u') else 'u' + t


class Gen:
    def __init__(self, rnd, depth):
        self.rnd = rnd
        self.depth = depth
        self.types = {'%s_%d' % (t[:-2], i): t for t in WIDTHS for i in range(2)}
        self.vars = list(self.types)

    def value(self, t):
        bits = WIDTHS[t]
        v = self.rnd.choice([0, 1, self.rnd.getrandbits(bits), (1 << bits) - 1,
                             1 << (bits - 1), self.rnd.getrandbits(bits)])
        if t.startswith('int') and v >= 1 << (bits - 1):
            v -= 1 << bits
        if t == 'int32_t' and v == -(1 << 31):
            return '(-2147483647L - 1)'
        suffix = 'UL' if t == 'uint32_t' else ('L' if t == 'int32_t' else '')
        if t == 'uint16_t':
            suffix = 'U'
        return '%d%s' % (v, suffix)

    def leaf(self, t):
        if self.rnd.random() < 0.75:
            return '(%s)%s' % (t, self.rnd.choice(self.vars))
        return '(%s)%s' % (t, self.value(self.rnd.choice(OP_TYPES)))

    def expr(self, t, depth):
        if depth == 0 or self.rnd.random() < 0.25:
            return self.leaf(t)
        r = self.rnd
        kind = r.choice(['arith', 'arith', 'bits', 'bits', 'shift', 'div', 'unary', 'compare'])
        if kind == 'arith':
            u = unsigned_of(t)
            op = r.choice(['+', '-', '*'])
            return '(%s)(%s)(%s %s %s)' % (t, u, self.expr(u, depth - 1), op,
                                           self.expr(u, depth - 1))
        if kind == 'bits':
            op = r.choice(['&', '|', '^'])
            return '(%s)(%s %s %s)' % (t, self.expr(t, depth - 1), op, self.expr(t, depth - 1))
        if kind == 'shift':
            bits = WIDTHS[t]
            n = r.randrange(bits)
            if r.random() < 0.5:
                u = unsigned_of(t)
                return '(%s)(%s)(%s << %d)' % (t, u, self.expr(u, depth - 1), n)
            return '(%s)(%s >> %d)' % (t, self.expr(t, depth - 1), n)
        if kind == 'div':
            op = r.choice(['/', '%'])
            d = self.expr(t, depth - 1)
            if t.startswith('u'):
                divisor = '(%s)(%s | 1)' % (t, d)
            elif r.random() < 0.5:
                divisor = '(%s)((%s & 0x7F) + 1)' % (t, d)
            else:
                # from -2 down: -1 would overflow the most negative dividend
                divisor = '(%s)((%s)0 - (%s)((%s & 0x7F) + 2))' % (t, t, t, d)
            return '(%s)(%s %s %s)' % (t, self.expr(t, depth - 1), op, divisor)
        if kind == 'unary':
            u = unsigned_of(t)
            op = r.choice(['~', '-'])
            return '(%s)(%s)(%s%s)' % (t, u, op, self.expr(u, depth - 1))
        c = r.choice(OP_TYPES)
        op = r.choice(['<', '<=', '>', '>=', '==', '!='])
        return '(%s)(%s %s %s)' % (t, self.expr(c, depth - 1), op, self.expr(c, depth - 1))

    def program(self, seed, results, shapes=(), stack='compiled'):
        r = self.rnd
        out = []
        names = ['r%d' % i for i in range(results)]
        rtypes = [r.choice(list(WIDTHS)) for _ in names]
        body = []
        for v in self.vars:
            body.append('    %s = %s;' % (v, self.value(self.types[v])))
        for n, t in zip(names, rtypes):
            et = r.choice(OP_TYPES)
            body.append('    %s = (%s)%s;' % (n, t, self.expr(et, self.depth)))
        # the further shapes come after the expressions, from the same
        # random numbers: without them a seed gives the program it always gave
        parts = Shapes(r, stack).pick(shapes)
        out.append('/* Random expressions over globals of every width (seed %d).' % seed)
        out.append('RESULT: %s' % ' '.join(names + [n for p in parts for n in p.results]))
        out.append('*/')
        out.append('#include <stdint.h>')
        out.append('')
        for v in self.vars:
            out.append('%s %s;' % (self.types[v], v))
        for n, t in zip(names, rtypes):
            out.append('volatile %s %s;' % (t, n))
        out.append('')
        for p in parts:
            out += p.decls + ['']
        out.append('int main(void)')
        out.append('{')
        out += body
        for p in parts:
            out += p.stmts
        # on a KOR18 device main ends in a loop of its own, where the
        # simulator stops; built by the host compiler, main returns
        out.append('#ifdef __ZV8')
        out.append('    for (;;)')
        out.append('        ;')
        out.append('#else')
        out.append('    return 0;')
        out.append('#endif')
        out.append('}')
        return '\n'.join(out) + '\n'


class Part:
    """What one shape adds to a program: declarations before main,
    statements in main and the names of its results."""

    def __init__(self):
        self.decls = []
        self.stmts = []
        self.results = []

    def result(self, t, name):
        self.decls.append('volatile %s %s;' % (t, name))
        self.results.append(name)


def const(t, v):
    """v as a constant of the fixed-width type t (v in its range)."""
    if t == 'int32_t' and v == -(1 << 31):
        return '(-2147483647L - 1)'
    if t in ('int16_t', 'int8_t') and v < 0:
        return '(%s)%d' % (t, v)
    return '%d%s' % (v, {'uint32_t': 'UL', 'int32_t': 'L', 'uint16_t': 'U', 'u24': 'UL'}.get(t, ''))


class Shapes:
    """The shapes of C that the expressions over globals do not make:
    structures with pointer members, structures by value, switches,
    function pointers, conditional lvalues, recursion, static pointer
    initialisers, bit-fields, unions and signed shifts by variables.  Each
    keeps its values the same under a 16-bit int as under a 32-bit one."""

    # recursion needs functions whose frames are on the software stack
    NAMES = ['structptr', 'structval', 'switch', 'fnptr', 'condlv', 'recursion', 'staticptr',
             'bitfield', 'union', 'sshift']

    def __init__(self, rnd, stack):
        self.rnd = rnd
        self.stack = stack

    def pick(self, shapes):
        """The parts of the named shapes; "all" names each shape that the
        stack allows with an even chance, and at least one."""
        r = self.rnd
        if list(shapes) == ['all']:
            allowed = [n for n in self.NAMES if n != 'recursion' or self.stack != 'compiled']
            shapes = [n for n in allowed if r.random() < 0.5] or [r.choice(allowed)]
        return [getattr(self, n)() for n in shapes]

    def value(self, t):
        bits = WIDTHS.get(t, 24)
        v = self.rnd.choice([0, 1, self.rnd.getrandbits(bits), (1 << bits) - 1,
                             1 << (bits - 1), self.rnd.getrandbits(bits)])
        if t.startswith('int') and v >= 1 << (bits - 1):
            v -= 1 << bits
        return v

    def structptr(self):
        """An array of structures whose members point at other elements
        and at the elements of another array, linked in main and in a
        function with a parameter, then walked."""
        r, p = self.rnd, Part()
        n = r.randint(3, 6)
        p.decls += ['struct sp_node {', '    struct sp_node *next;', '    uint8_t v;',
                    '    int16_t *wp;', '    uint16_t w;', '};',
                    'struct sp_node sp_pool[%d];' % n, 'int16_t sp_vals[4];']
        p.result('uint16_t', 'sp_sum')
        p.result('uint8_t', 'sp_links')
        p.result('int16_t', 'sp_pointed')
        p.decls += ['static void sp_link(uint8_t n, uint8_t k)', '{',
                    '    sp_pool[n].next = &sp_pool[n + k];', '    sp_pool[n].wp = &sp_vals[k];',
                    '}']
        s = p.stmts
        s.append('    {')
        s.append('        struct sp_node *q;')
        s.append('        uint16_t sum = 0;')
        s.append('        uint8_t i, steps = 0;')
        for i in range(4):
            s.append('        sp_vals[%d] = %s;' % (i, const('int16_t', self.value('int16_t'))))
        for i in range(n):
            s.append('        sp_pool[%d].v = %d;' % (i, self.value('uint8_t')))
            s.append('        sp_pool[%d].w = %s;' % (i, const('uint16_t', self.value('uint16_t'))))
            s.append('        sp_pool[%d].wp = &sp_vals[%d];' % (i, r.randrange(4)))
        for _ in range(r.randint(1, n)):
            a = r.randrange(n - 1)
            s.append('        sp_link(%d, %d);' % (a, r.randint(1, min(3, n - 1 - a))))
        for _ in range(r.randint(1, 3)):
            s.append('        sp_pool[%d].next = %s;' % (r.randrange(n), r.choice(
                ['0', '&sp_pool[%d]' % r.randrange(n)])))
        s.append('        for (i = 0; i < %d; i++)' % n)
        s.append('            sp_pool[i].w = (uint16_t)(sp_pool[i].w + (uint16_t)*sp_pool[i].wp);')
        s.append('        q = &sp_pool[%d];' % r.randrange(n))
        s.append('        while (q != 0 && steps < %d) {' % (n + 3))
        s.append('            sum = (uint16_t)(sum * 3u + q->v + q->w);')
        s.append('            q = q->next;')
        s.append('            steps++;')
        s.append('        }')
        s.append('        sp_sum = sum;')
        a, b, c = r.randrange(n), r.randrange(n), r.randrange(n)
        s.append('        sp_links = (uint8_t)((sp_pool[%d].next == &sp_pool[%d]) + '
                 '2 * (sp_pool[%d].next == 0) + 4 * (steps == %d));' % (a, b, c, n + 3))
        s.append('        sp_pointed = *sp_pool[%d].wp;' % r.randrange(n))
        s.append('    }')
        return p

    def structval(self):
        """Structures returned and passed by value, their members read
        from call results, chained structure assignments and a
        conditional choosing between structures."""
        r, p = self.rnd, Part()
        p.decls += ['struct sv_p {', '    int16_t a;', '    uint8_t b;', '    uint32_t c;', '};',
                    'struct sv_p sv_g[3];', 'volatile uint8_t sv_flag = %d;' % r.randint(0, 1)]
        p.result('uint16_t', 'sv_members')
        p.result('uint32_t', 'sv_passed')
        p.result('struct sv_p', 'sv_whole')
        m = r.randint(1, 40000)
        p.decls += ['static struct sv_p sv_make(int16_t a, uint8_t b)', '{', '    struct sv_p p;',
                    '    p.a = a;', '    p.b = b;',
                    '    p.c = (uint32_t)((uint32_t)(uint16_t)a * %dUL + b);' % m,
                    '    return p;', '}',
                    'static uint32_t sv_fold(struct sv_p p, uint8_t k)', '{',
                    '    return p.c ^ (uint32_t)(uint16_t)p.a ^ ((uint32_t)p.b << k);', '}']
        s = p.stmts
        s.append('    {')
        s.append('        uint8_t n = 2;')
        s.append('        sv_g[0] = sv_make(%s, %d);' % (const('int16_t', self.value('int16_t')),
                                                      self.value('uint8_t')))
        s.append('        sv_g[2] = sv_g[--n] = sv_g[0];')
        s.append('        sv_g[1].b = (uint8_t)(sv_g[1].b + n);')
        s.append('        sv_members = (uint16_t)((uint16_t)sv_make(%s, %d).a + sv_make(%s, %d).b'
                 ' + (uint16_t)sv_g[2].c);' % (const('int16_t', self.value('int16_t')),
                                               self.value('uint8_t'),
                                               const('int16_t', self.value('int16_t')),
                                               self.value('uint8_t')))
        s.append('        sv_passed = sv_fold(sv_g[1], %d) + sv_fold(sv_make(%s, %d), n);' % (
            r.randrange(24), const('int16_t', self.value('int16_t')), self.value('uint8_t')))
        s.append('        sv_g[0] = sv_flag ? sv_g[1] : sv_make(%s, %d);' % (
            const('int16_t', self.value('int16_t')), self.value('uint8_t')))
        s.append('        sv_whole = sv_g[0];')
        s.append('    }')
        return p

    def switch(self):
        """A switch on a value of each width, 8, 16, 24 and 32 bits, signed
        and unsigned, with dense and sparse cases and falling through."""
        r, p = self.rnd, Part()
        p.decls += ['#ifdef __ZV8', 'typedef __uint24 u24;', '#else', 'typedef uint32_t u24;',
                    '#endif']
        p.result('uint16_t', 'sw_mix')
        s = p.stmts
        s.append('    {')
        s.append('        uint8_t i;')
        s.append('        uint16_t mix = 0;')
        for k, t in enumerate(['uint8_t', 'int8_t', 'uint16_t', 'int16_t', 'u24', 'uint32_t',
                               'int32_t']):
            cases = set()
            if r.random() < 0.5:
                base = self.value(t)
                cases.update(base + d for d in range(r.randint(3, 8)))
            while len(cases) < r.randint(2, 8):
                v = self.value(t)
                cases.add(r.choice([v, v ^ 1, v >> 4]))
            bits = WIDTHS.get(t, 24)
            lo, hi = (-(1 << (bits - 1)), (1 << (bits - 1)) - 1) if t.startswith('int') \
                else (0, (1 << bits) - 1)
            cases = sorted(c for c in cases if lo <= c <= hi)
            p.decls.append('static uint8_t sw_%d(%s x)' % (k, t))
            p.decls.append('{')
            p.decls.append('    uint8_t n = 0;')
            p.decls.append('    switch (x) {')
            for c in r.sample(cases, len(cases)):
                p.decls.append('    case %s:' % const(t, c))
                p.decls.append('        n += %d;' % r.randint(1, 9))
                if r.random() < 0.6:
                    p.decls.append('        break;')
            if r.random() < 0.7:
                p.decls.append('    default:')
                p.decls.append('        n += 100;')
            p.decls.append('    }')
            p.decls.append('    return n;')
            p.decls.append('}')
            probes = cases + [self.value(t) for _ in range(3)]
            p.decls.append('volatile %s sw_in%d[%d] = {%s};' % (
                t, k, len(probes), ', '.join(const(t, v) for v in probes)))
            s.append('        for (i = 0; i < %d; i++)' % len(probes))
            s.append('            mix = (uint16_t)(mix * 31u + sw_%d(sw_in%d[i]));' % (k, k))
        s.append('        sw_mix = mix;')
        s.append('    }')
        return p

    def fnptr(self):
        """Function pointers in a constant table, returned by a function
        and kept in a local, each called."""
        r, p = self.rnd, Part()
        ops = [('add', '(int16_t)(uint16_t)((uint16_t)a + (uint16_t)b)'),
               ('sub', '(int16_t)(uint16_t)((uint16_t)a - (uint16_t)b)'),
               ('xor', '(int16_t)(a ^ b)'), ('and', '(int16_t)(a & b)'),
               ('max', 'a > b ? a : b'), ('shr', '(int16_t)(a >> (b & 7))')]
        r.shuffle(ops)
        ops = ops[:r.randint(2, len(ops))]
        p.decls.append('typedef int16_t (*fp_binop)(int16_t, int16_t);')
        for name, e in ops:
            p.decls += ['static int16_t fp_%s(int16_t a, int16_t b)' % name, '{',
                        '    return %s;' % e, '}']
        table = [r.choice(ops)[0] for _ in range(r.randint(2, 5))]
        p.decls.append('static const fp_binop fp_table[%d] = {%s};' % (
            len(table), ', '.join('fp_' + n for n in table)))
        p.decls += ['static fp_binop fp_pick(uint8_t c)', '{', '    switch (c) {']
        for i, (name, _) in enumerate(ops):
            p.decls += ['    case %d:' % i, '        return fp_%s;' % name]
        p.decls += ['    }', '    return fp_table[c %% %d];' % len(table), '}']
        sel = [r.randrange(len(ops) + 2) for _ in range(r.randint(3, 6))]
        p.decls.append('volatile uint8_t fp_sel[%d] = {%s};' % (len(sel), ', '.join(map(str, sel))))
        p.result('int16_t', 'fp_acc')
        p.result('int16_t', 'fp_local')
        s = p.stmts
        s.append('    {')
        s.append('        uint8_t i;')
        s.append('        int16_t acc = %s;' % const('int16_t', self.value('int16_t')))
        s.append('        fp_binop f = fp_pick(%d);' % r.randrange(len(ops) + 2))
        s.append('        for (i = 0; i < %d; i++) {' % len(sel))
        s.append('            acc = fp_table[fp_sel[i] %% %d](acc, %s);' % (
            len(table), const('int16_t', self.value('int16_t'))))
        s.append('            acc = fp_pick(fp_sel[i])(acc, (int16_t)i);')
        s.append('        }')
        s.append('        fp_acc = acc;')
        s.append('        fp_local = f(%s, %s);' % (const('int16_t', self.value('int16_t')),
                                                   const('int16_t', self.value('int16_t'))))
        s.append('    }')
        return p

    def condlv(self):
        """Assignments and compound assignments to a conditional choice of
        lvalues through their addresses: locals, globals and members."""
        r, p = self.rnd, Part()
        t = r.choice(['uint8_t', 'uint16_t', 'uint32_t'])
        p.decls += ['volatile uint8_t cl_flag = %d;' % r.randint(0, 1),
                    '%s cl_g[3];' % t, 'struct cl_s { uint8_t a; %s b; } cl_st;' % t]
        p.result(t, 'cl_x')
        p.result(t, 'cl_y')
        p.result(t, 'cl_glob')
        s = p.stmts
        s.append('    {')
        s.append('        %s x = %s, y = %s;' % (t, const(t, self.value(t)),
                                                 const(t, self.value(t))))
        s.append('        uint8_t j = %d;' % r.randrange(3))
        s.append('        cl_g[0] = %s; cl_g[1] = %s; cl_g[2] = %s;' % tuple(
            const(t, self.value(t)) for _ in range(3)))
        s.append('        cl_st.b = %s;' % const(t, self.value(t)))
        places = ['x', 'y', 'cl_g[j]', 'cl_g[%d]' % r.randrange(3), 'cl_st.b']
        for _ in range(r.randint(2, 5)):
            a, b = r.sample(places, 2)
            op = r.choice(['=', '+=', '-=', '^=', '|=', '&=', '<<='])
            v = str(r.randrange(1, 4)) if op == '<<=' else const(t, self.value(t))
            cond = r.choice(['cl_flag', '!cl_flag', 'cl_flag == j'])
            s.append('        *(%s ? &%s : &%s) %s %s;' % (cond, a, b, op, v))
        s.append('        cl_x = x;')
        s.append('        cl_y = y;')
        s.append('        cl_glob = (%s)(cl_g[0] ^ cl_g[1] ^ cl_g[2] ^ cl_st.b);' % t)
        s.append('    }')
        return p

    def recursion(self):
        """Recursive functions (also mutually recursive ones, and one over
        an array on its caller's frame) on the software stack."""
        r, p = self.rnd, Part()
        p.decls += ['#ifndef __ZV8', '#define __reentrant', '#endif',
                    '__reentrant uint16_t rc_fact(uint8_t n)', '{',
                    '    if (n <= 1)', '        return 1;',
                    '    return (uint16_t)(n * rc_fact((uint8_t)(n - 1)));', '}',
                    '__reentrant uint32_t rc_fib(uint8_t n)', '{',
                    '    if (n < 2)', '        return n;',
                    '    return rc_fib((uint8_t)(n - 1)) + rc_fib((uint8_t)(n - 2));', '}',
                    '__reentrant uint8_t rc_odd(uint16_t n);',
                    '__reentrant uint8_t rc_even(uint16_t n)', '{',
                    '    return n == 0 ? 1 : rc_odd((uint16_t)(n - 1));', '}',
                    '__reentrant uint8_t rc_odd(uint16_t n)', '{',
                    '    return n == 0 ? 0 : rc_even((uint16_t)(n - 1));', '}',
                    '__reentrant int32_t rc_sum(const int16_t *a, uint8_t n)', '{',
                    '    int16_t here[2];', '    if (n == 0)', '        return 0;',
                    '    here[0] = a[0];', '    here[1] = (int16_t)(here[0] / 2);',
                    '    return here[1] + rc_sum(a + 1, (uint8_t)(n - 1));', '}']
        n = r.randint(2, 6)
        p.decls.append('int16_t rc_in[%d] = {%s};' % (n, ', '.join(
            const('int16_t', self.value('int16_t')) for _ in range(n))))
        p.result('uint16_t', 'rc_f')
        p.result('uint32_t', 'rc_b')
        p.result('uint8_t', 'rc_e')
        p.result('int32_t', 'rc_s')
        s = p.stmts
        s.append('    rc_f = rc_fact(%d);' % r.randint(0, 9))
        s.append('    rc_b = rc_fib(%d);' % r.randint(0, 10))
        s.append('    rc_e = (uint8_t)(rc_even(%d) + 2 * rc_odd(%d));' % (r.randint(0, 12),
                                                                      r.randint(0, 12)))
        s.append('    rc_s = rc_sum(rc_in, %d);' % n)
        return p

    def staticptr(self):
        """Pointers given their targets by static initialisers (an array
        element, a member, a pointer, a constant table of pointers), and
        stores and reads through them."""
        r, p = self.rnd, Part()
        n = r.randint(2, 6)
        k = r.randrange(n)
        p.decls += ['uint16_t si_part[%d];' % n, 'static uint16_t *si_pg = &si_part[%d];' % k,
                    'static uint16_t **si_pp = &si_pg;',
                    'struct si_s { uint8_t a; uint32_t b; } si_st;',
                    'static uint32_t *si_pb = &si_st.b;', 'uint8_t si_x, si_y;',
                    'static uint8_t *const si_tab[2] = {&si_x, &si_y};']
        member = r.random() < 0.3
        if member:
            # the address of a member of an element
            p.decls += ['struct si_s si_arr[2];', 'static uint8_t *si_pa = &si_arr[1].a;']
        p.result('uint16_t', 'si_elem')
        p.result('uint32_t', 'si_member')
        p.result('uint8_t', 'si_bytes')
        s = p.stmts
        s.append('    *si_pg = %s;' % const('uint16_t', self.value('uint16_t')))
        s.append('    **si_pp += %s;' % const('uint16_t', self.value('uint16_t')))
        s.append('    si_elem = si_part[%d];' % k)
        s.append('    *si_pb = %s;' % const('uint32_t', self.value('uint32_t')))
        s.append('    si_member = si_st.b;')
        s.append('    *si_tab[%d] = %d;' % (r.randint(0, 1), self.value('uint8_t')))
        s.append('    *si_tab[%d] ^= %d;' % (r.randint(0, 1), self.value('uint8_t')))
        if member:
            s.append('    *si_pa = %d;' % self.value('uint8_t'))
            s.append('    si_bytes = (uint8_t)(si_x + 3 * si_y + si_arr[1].a);')
        else:
            s.append('    si_bytes = (uint8_t)(si_x + 3 * si_y);')
        return p

    def bitfield(self):
        """Unsigned bit-fields, each within one byte, written, read,
        compounded and counted, directly, in an array and through a
        pointer."""
        r, p = self.rnd, Part()
        fields = []
        for byte in range(r.randint(1, 3)):
            room = 8
            while room > 0:
                w = r.randint(1, room)
                fields.append(('f%d' % len(fields), w))
                room -= w
                if r.random() < 0.3:
                    break
            if room:
                fields.append(('', room))
        p.decls.append('struct bf_s {')
        for name, w in fields:
            p.decls.append('    unsigned %s : %d;' % (name, w))
        p.decls.append('};')
        p.decls += ['struct bf_s bf_g;', 'struct bf_s bf_arr[2];']
        p.result('uint16_t', 'bf_sum')
        p.result('uint8_t', 'bf_cnt')
        named = [(n, w) for n, w in fields if n]
        s = p.stmts
        s.append('    {')
        s.append('        struct bf_s *q = &bf_arr[%d];' % r.randint(0, 1))
        s.append('        uint8_t i, cnt = 0;')
        s.append('        uint16_t sum = 0;')
        for n, w in named:
            s.append('        bf_g.%s = %d;' % (n, r.randrange(1 << (w + 1))))
            s.append('        bf_arr[0].%s = %d;' % (n, r.randrange(1 << w)))
            s.append('        bf_arr[1].%s = %d;' % (n, r.randrange(1 << w)))
        for _ in range(r.randint(2, 6)):
            n, w = r.choice(named)
            target = r.choice(['bf_g.%s' % n, 'q->%s' % n, 'bf_arr[i & 1].%s' % n])
            src = r.choice(named)[0]
            op = r.choice(['+=', '-=', '^=', '|=', '&=', '='])
            s.append('        for (i = 0; i < 2; i++)')
            s.append('            %s %s (uint8_t)(bf_g.%s + %d);' % (target, op, src,
                                                                     r.randint(0, 9)))
        n = r.choice(named)[0]
        s.append('        for (i = 0; i < 20 && bf_g.%s != 0; i++) {' % n)
        s.append('            bf_g.%s--;' % n)
        s.append('            cnt++;')
        s.append('        }')
        for n, _ in named:
            s.append('        sum = (uint16_t)(sum * 5u + bf_g.%s + q->%s + bf_arr[0].%s);'
                     % (n, n, n))
        s.append('        bf_sum = sum;')
        s.append('        bf_cnt = cnt;')
        s.append('    }')
        return p

    def union(self):
        """A union read through another member than the one written (both
        machines are little-endian), assigned whole, and passed and
        returned by value."""
        r, p = self.rnd, Part()
        p.decls += ['union un_u {', '    uint32_t l;', '    uint16_t w[2];', '    uint8_t b[4];',
                    '    struct { uint8_t lo; int16_t mid; uint8_t hi; } s;', '};',
                    'union un_u un_g, un_arr[2];',
                    'static union un_u un_swap(union un_u u)', '{', '    uint16_t t = u.w[0];',
                    '    u.w[0] = u.w[1];', '    u.w[1] = t;', '    return u;', '}']
        p.result('uint16_t', 'un_word')
        p.result('uint32_t', 'un_long')
        p.result('int16_t', 'un_mid')
        p.result('union un_u', 'un_whole')
        s = p.stmts
        s.append('    {')
        s.append('        uint8_t k = %d;' % r.randrange(4))
        s.append('        un_g.l = %s;' % const('uint32_t', self.value('uint32_t')))
        s.append('        un_word = un_g.w[%d];' % r.randint(0, 1))
        s.append('        un_g.b[k] ^= %d;' % self.value('uint8_t'))
        s.append('        un_g.s.mid = (int16_t)(uint16_t)((uint16_t)un_g.s.mid + (uint16_t)%s);'
                 % const('int16_t', self.value('int16_t')))
        s.append('        un_arr[%d] = un_g;' % r.randint(0, 1))
        s.append('        un_arr[1] = un_swap(un_arr[%d]);' % r.randint(0, 1))
        s.append('        un_long = un_arr[1].l ^ un_g.l;')
        s.append('        un_mid = un_arr[%d].s.mid;' % r.randint(0, 1))
        s.append('        un_whole = un_arr[1];')
        s.append('    }')
        return p

    def sshift(self):
        """8- and 16-bit signed values shifted right by variable counts and
        narrowed again, and their unsigned forms shifted left."""
        r, p = self.rnd, Part()
        p.decls += ['volatile int8_t ss_c = %s;' % const('int8_t', self.value('int8_t')),
                    'volatile int16_t ss_w = %s;' % const('int16_t', self.value('int16_t')),
                    'int8_t ss_bytes[8];']
        p.result('uint16_t', 'ss_h8')
        p.result('uint16_t', 'ss_h16')
        p.result('int8_t', 'ss_c2')
        p.result('uint8_t', 'ss_left')
        s = p.stmts
        s.append('    {')
        s.append('        uint16_t h = 0;')
        s.append('        uint8_t k, left = 0;')
        s.append('        int8_t c = ss_c;')
        s.append('        for (k = 0; k < 8; k++) {')
        s.append('            h = (uint16_t)((h << 2) ^ (uint8_t)(ss_c >> k));')
        s.append('            ss_bytes[k] = (int8_t)(ss_c >> (7 - k));')
        s.append('            left = (uint8_t)(left + (uint8_t)((uint8_t)ss_c << k));')
        s.append('        }')
        s.append('        ss_h8 = (uint16_t)(h + (uint8_t)ss_bytes[%d]);' % r.randrange(8))
        s.append('        h = 0;')
        s.append('        for (k = 0; k < 16; k += %d)' % r.randint(1, 3))
        s.append('            h = (uint16_t)(h * 3u + (uint16_t)(int16_t)(ss_w >> k)'
                 ' + (uint16_t)((uint16_t)ss_w << k));')
        s.append('        ss_h16 = h;')
        s.append('        k = (uint8_t)(ss_w & 7);')
        s.append('        c >>= k;')
        s.append('        ss_c2 = c;')
        s.append('        ss_left = left;')
        s.append('    }')
        return p


def main():
    ap = argparse.ArgumentParser(description=__doc__.split('\n')[0])
    ap.add_argument('--seed', required=True, help='one seed or a comma-separated list')
    ap.add_argument('--out', required=True)
    ap.add_argument('--results', type=int, default=6)
    ap.add_argument('--depth', type=int, default=3)
    ap.add_argument('--shapes', default='',
                    help='further shapes, comma-separated (%s), or "all" for a random '
                         'choice of them' % ', '.join(Shapes.NAMES))
    ap.add_argument('--stack', choices=['compiled', 'hybrid', 'reentrant'], default='compiled',
                    help='the stack the program is built for: recursion needs hybrid or reentrant')
    args = ap.parse_args()
    shapes = [x for x in args.shapes.split(',') if x]
    for x in shapes:
        if x not in Shapes.NAMES and shapes != ['all']:
            ap.error('unknown shape %s' % x)
    if 'recursion' in shapes and args.stack == 'compiled':
        ap.error('recursion needs --stack=hybrid or --stack=reentrant')
    seeds = [int(x) for x in args.seed.split(',')]
    if len(seeds) > 1 and '{seed}' not in args.out:
        ap.error('several seeds need "{seed}" in --out')
    for seed in seeds:
        text = Gen(random.Random(seed), args.depth).program(seed, args.results, shapes,
                                                            args.stack)
        with open(args.out.replace('{seed}', str(seed)), 'w') as f:
            f.write(text)


if __name__ == '__main__':
    main()
