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

    gendiff.py --seed N[,N...] --out FILE [--results K] [--depth D]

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

    def program(self, seed, results):
        r = self.rnd
        out = []
        names = ['r%d' % i for i in range(results)]
        out.append('/* Random expressions over globals of every width (seed %d).' % seed)
        out.append('RESULT: %s' % ' '.join(names))
        out.append('*/')
        out.append('#include <stdint.h>')
        out.append('')
        for v in self.vars:
            out.append('%s %s;' % (self.types[v], v))
        rtypes = [r.choice(list(WIDTHS)) for _ in names]
        for n, t in zip(names, rtypes):
            out.append('volatile %s %s;' % (t, n))
        out.append('')
        out.append('int main(void)')
        out.append('{')
        for v in self.vars:
            out.append('    %s = %s;' % (v, self.value(self.types[v])))
        for n, t in zip(names, rtypes):
            et = r.choice(OP_TYPES)
            out.append('    %s = (%s)%s;' % (n, t, self.expr(et, self.depth)))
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


def main():
    ap = argparse.ArgumentParser(description=__doc__.split('\n')[0])
    ap.add_argument('--seed', required=True, help='one seed or a comma-separated list')
    ap.add_argument('--out', required=True)
    ap.add_argument('--results', type=int, default=6)
    ap.add_argument('--depth', type=int, default=3)
    args = ap.parse_args()
    seeds = [int(x) for x in args.seed.split(',')]
    if len(seeds) > 1 and '{seed}' not in args.out:
        ap.error('several seeds need "{seed}" in --out')
    for seed in seeds:
        text = Gen(random.Random(seed), args.depth).program(seed, args.results)
        with open(args.out.replace('{seed}', str(seed)), 'w') as f:
            f.write(text)


if __name__ == '__main__':
    main()
