#!/usr/bin/env python3
"""Writes a code-heavy C90 program of about N lines to standard output.

The program is made of independent modules of the same shape: a struct
type, a table, and functions with locals, loops, conditions, a switch,
pointer and array arithmetic, member access and calls, the way firmware
code reads.  It has no #include, so the preprocessor and the compilers it
is measured against see the same text.

With --functions the program is instead N small integer functions (main
among them) that fit a KOR18 device with 128 KB of program memory up to a
few thousand functions: each computes with its parameters under a
condition (every fourth one in a loop too), calls the function before it (in chains of eight, so that calls
nest no deeper than the hardware stack allows), uses its result, and keeps
it in a global of its own; main calls the head of every chain, some for
their value, some as statements.  It measures how the compile time of a
whole program grows with the number of functions.

    gen_code_heavy.py LINES
    gen_code_heavy.py --functions N
"""
import sys

MODULE = """\
/* module {m} */
#define M{m}_SIZE {size}
#define M{m}_SCALE(x) ((x) * {scale} + 1)
typedef struct rec{m} {{
    unsigned char kind;
    int value;
    long total;
    struct rec{m} *next;
    int hist[8];
}} rec{m}_t;
static rec{m}_t pool{m}[M{m}_SIZE];
static const int table{m}[8] = {{ {t0}, {t1}, {t2}, {t3}, 4, 5, 6, 7 }};
int count{m};
long sum{m}(const rec{m}_t *r, int n)
{{
    long s = 0;
    int i;
    for (i = 0; i < n; i++) {{
        s += r[i].value * table{m}[i & 7];
        if (r[i].kind == 3)
            s -= r[i].total >> 2;
        else if (r[i].kind > 5)
            s ^= (long)r[i].hist[i % 8];
    }}
    return s;
}}
int step{m}(rec{m}_t *r, int code)
{{
    int k;
    unsigned int acc = 0u;
    switch (code) {{
    case 0:
        r->value = M{m}_SCALE(r->value);
        break;
    case 1:
    case 2:
        for (k = 0; k < 8; k++)
            r->hist[k] = r->hist[k] + k * code;
        break;
    default:
        while (r->next != 0 && acc < 100u) {{
            acc += (unsigned int)r->next->value;
            r = r->next;
        }}
        break;
    }}
    count{m} = count{m} + (int)(acc & 0xFFu);
    return r->value + (int)acc;
}}
void run{m}(void)
{{
    int j;
    rec{m}_t *p = &pool{m}[0];
    for (j = 0; j < M{m}_SIZE; j++, p++) {{
        p->kind = (unsigned char)(j & 15);
        p->value = j * {scale} - 3;
        p->total = (long)j << 4;
        p->next = j + 1 < M{m}_SIZE ? p + 1 : 0;
        if (step{m}(p, j % 4) < 0 && p->kind != 0)
            p->total = -p->total;
    }}
    count{m} += (int)sum{m}(pool{m}, M{m}_SIZE);
}}

"""

FUNCTION = """\
int g{i};
int f{i}(int a, int b)
{{
    int r = a * {k} + b;
{loop}    if (r > {c})
        r -= b;
    else
        r += {k};
{call}    g{i} = r;
    return r;
}}
"""

LOOP = """\
    int j;
    for (j = 0; j < {n}; j++)
        r += j ^ b;
"""

CHAIN = 8


def functions(count):
    """The program of `count` functions, main included."""
    out = sys.stdout
    others = max(1, count - 1)
    for i in range(others):
        call = "    r ^= f%d(r, a);\n" % (i - 1) if i % CHAIN != 0 else ""
        loop = LOOP.format(n=2 + i % 5) if i % 4 == 0 else ""
        out.write(FUNCTION.format(i=i, k=3 + i % 7, c=100 + i % 13, loop=loop, call=call))
    out.write("volatile int total;\nint main(void)\n{\n")
    for i in range(others):
        if i % CHAIN == CHAIN - 1 or i == others - 1:
            if (i // CHAIN) % 2 == 0:
                out.write("    total += f%d(%d, %d);\n" % (i, i % 17, i % 5))
            else:
                out.write("    f%d(%d, %d);\n" % (i, i % 17, i % 5))
    out.write("    return 0;\n}\n")


def main():
    if len(sys.argv) > 2 and sys.argv[1] == "--functions":
        functions(int(sys.argv[2]))
        return
    lines = int(sys.argv[1]) if len(sys.argv) > 1 else 50000
    per_module = MODULE.count("\n")
    modules = max(1, (lines - 3) // (per_module + 1))
    out = sys.stdout
    for m in range(modules):
        out.write(MODULE.format(m=m, size=4 + m % 13, scale=3 + m % 7, t0=m % 5, t1=m % 3,
                                t2=m % 11, t3=m % 2))
    out.write("int main(void)\n{\n")
    for m in range(modules):
        out.write("    run%d();\n" % m)
    out.write("    return 0;\n}\n")


main()
