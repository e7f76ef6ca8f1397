#!/usr/bin/env python3
"""Build csmith's random programs for a KOR18 device and with the host
compilers, run both, and compare the checksums.

For each seed, csmith writes a program with settings that fit the device
(few functions, small arrays and structures, no 8-bit types: the header
makes int16_t and uint16_t the 32-bit types on both builds, see
tests/tools/csmith/csmith.h).  The host builds it with gcc and clang at -O0
and -O2 with the undefined-behaviour sanitizer, as a 32-bit program (long
is 32 bits wide there, as on the device); a program on which the four
disagree, or on which the sanitizer reports, or which gcc -Wpedantic finds
not clean C of the language asked for, is dropped.  Otherwise zv8-cc
builds it for the device, the test simulator runs it, and the checksum it
leaves in csmith_checksum is compared with the host's.

    csmithrun.py --zv8cc ZV8CC --sim ZVSIM --work DIR --seed N[,N|N-M...]
                 [--std c99|c90] [--opt -O2] [--bitfields] [--no-longlong]
                 [--jobs J] [--save DIR] [--no-drop] [--header-dir DIR] ...

(--help lists the rest).  The host side needs csmith, gcc, clang and 32-bit
C libraries (the Debian packages csmith, clang and gcc-multilib).

One line per seed, in seed order:

    seed  result  detail

with result one of "agree", "wrong" (the checksums differ), "error" (the
build stopped; the detail starts with the message numbers of its errors),
"crash" (a tool died by a signal, or did not end), "run-fail" (the
simulator stopped on a fault, or at its cycle limit) and "dropped" (no
reference on the host).  With --save, the program and the log of every seed
that neither agreed nor was dropped are kept there as csmith-SEED.c and
csmith-SEED.log.  Exit status 0 when every seed agreed or was dropped (with
--no-drop: agreed), 1 otherwise.
"""

import argparse
import concurrent.futures
import os
import re
import shutil
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
HEADER_DIR = os.path.join(HERE, 'csmith')

# Settings that keep a program within the 18F2A64 (3968 bytes of RAM, 64 KB
# of code) and its run within a few million simulated cycles.
CSMITH_SETTINGS = ['--no-int8', '--no-uint8', '--no-argc', '--no-packed-struct',
                   '--max-funcs', '3', '--max-array-dim', '2', '--max-array-len-per-dim', '4',
                   '--max-struct-fields', '4', '--max-union-fields', '4', '--max-block-depth', '3',
                   '--max-expr-complexity', '6', '--max-pointer-depth', '2']

HOST_LEVELS = ['-O0', '-O2']
HOST_TIMEOUT = 2
BUILD_TIMEOUT = 300


def run(argv, cwd, timeout):
    """(status, output); status None when the command did not end in time."""
    try:
        p = subprocess.run(argv, cwd=cwd, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                           universal_newlines=True, errors='replace', timeout=timeout)
    except subprocess.TimeoutExpired as e:
        out = e.output or ''
        return None, out if isinstance(out, str) else out.decode(errors='replace')
    return p.returncode, p.stdout


def csmith_options(args):
    opts = list(CSMITH_SETTINGS)
    opts.append('--bitfields' if args.bitfields else '--no-bitfields')
    if args.no_longlong or args.std == 'c90':
        # C90 has no long long
        opts += ['--no-longlong', '--no-math64']
    return opts


def host_reference(source, work, args):
    """The checksum of the host builds, or (None, why) when they give none."""
    wrapper = os.path.join(work, 'host.c')
    with open(wrapper, 'w') as f:
        f.write('#define main csmith_program_main\n#include "%s"\n#undef main\n#undef printf\n'
                '#include <stdio.h>\nint main(void)\n{\n    csmith_program_main();\n'
                '    printf("%%08lX\\n", (unsigned long)csmith_checksum);\n    return 0;\n}\n'
                % os.path.abspath(source))
    # only clean C of the language asked for: csmith's C90 programs
    # initialise automatic arrays with addresses of automatic objects, which
    # C90 does not allow
    status, out = run([args.gcc, '-m32', '-std=' + args.std, '-Wpedantic', '-Werror=pedantic',
                       '-Wno-pointer-sign', '-fsyntax-only', '-I', args.header_dir, source],
                      work, BUILD_TIMEOUT)
    if status != 0:
        return None, 'not clean %s: %s' % (args.std.upper(), first_error(out))
    values = set()
    for cc, opt in [(cc, opt) for cc in (args.gcc, args.clang) for opt in HOST_LEVELS]:
        exe = os.path.join(work, 'host-%s%s' % (os.path.basename(cc), opt))
        status, out = run([cc, '-m32', '-std=' + args.std, '-w', opt, '-fsanitize=undefined',
                           '-fno-sanitize-recover=undefined', '-I', args.header_dir, '-o', exe,
                           wrapper], work, BUILD_TIMEOUT)
        if status != 0:
            return None, 'host build %s %s: %s' % (cc, opt, first_error(out))
        status, out = run([exe], work, args.host_timeout)
        if status is None:
            return None, 'host run %s %s: no end in %d s' % (cc, opt, args.host_timeout)
        if status != 0 or 'runtime error' in out:
            return None, 'host run %s %s: %s' % (cc, opt, first_line(out))
        values.add(out.strip())
    if len(values) != 1:
        return None, 'host builds disagree: ' + ' '.join(sorted(values))
    return values.pop(), ''


def first_error(text):
    for line in text.splitlines():
        if 'error:' in line:
            return line.strip()
    return first_line(text)


def first_line(text):
    for line in text.splitlines():
        if line.strip():
            return line.strip()
    return '(no output)'


def build_failure(status, out):
    """The result and detail of a failed KOR18 build."""
    if status is None:
        return 'crash', 'no end in %d s' % BUILD_TIMEOUT
    m = re.search(r'^(\S+): signal (\d+)', out, re.M)
    if m:
        return 'crash', '%s signal %s' % (os.path.basename(m.group(1)), m.group(2))
    m = re.search(r'Looping around \S+', out)
    if m:
        return 'error', m.group(0)
    # file:line:column: error: (number) text; the driver's closing 908
    # "exit status" only repeats that a tool failed
    numbers, first = [], None
    for line in out.splitlines():
        m = re.search(r'\b(?:error|fatal error): \((\d+)\) (.*)', line)
        if m and m.group(1) != '908':
            if m.group(1) not in numbers:
                numbers.append(m.group(1))
            first = first or line.strip()
    if numbers:
        return 'error', '%s: %s' % (','.join(numbers), first)
    if status < 0 or status > 128:
        return 'crash', 'zv8-cc status %d' % status
    return 'error', 'status %d: %s' % (status, first_line(out))


def target_checksum(source, work, args):
    """(result, detail, checksum) of the KOR18 build and run."""
    argv = [args.zv8cc, '-mcpu=' + args.chip, args.opt, '-I', args.header_dir]
    if args.std == 'c90':
        argv.append('-std=c90')
    status, out = run(argv + [os.path.basename(source)], work, BUILD_TIMEOUT)
    with open(os.path.join(work, 'build.log'), 'w') as f:
        f.write(' '.join(argv + [source]) + '\n' + out)
    base = os.path.splitext(os.path.basename(source))[0]
    if status != 0 or not os.path.exists(os.path.join(work, base + '.hex')):
        result, detail = build_failure(status, out)
        return result, detail, None
    sim = [args.sim, '--chip=' + args.chip, '--sym=' + base + '.sym',
           '--max-cycles=%d' % args.max_cycles, '--dump=_csmith_checksum:4', base + '.hex']
    status, out = run(sim, work, BUILD_TIMEOUT)
    with open(os.path.join(work, 'build.log'), 'a') as f:
        f.write(' '.join(sim) + '\n' + out)
    if status != 0:
        return 'run-fail', first_line(out), None
    m = re.search(r'^_csmith_checksum 0x[0-9A-F]+: (\w\w) (\w\w) (\w\w) (\w\w)', out, re.M)
    if not m:
        return 'run-fail', 'no checksum in the simulator\'s dump', None
    return None, '', ''.join(reversed(m.groups()))


def one_seed(seed, args):
    work = os.path.join(args.work, 'seed%d' % seed)
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    source = os.path.join(work, 'csmith-%d.c' % seed)
    status, out = run([args.csmith, '--seed', str(seed), '-o', source] + csmith_options(args),
                      work, BUILD_TIMEOUT)
    if status != 0:
        return seed, 'dropped', 'csmith: ' + first_line(out)
    want, why = host_reference(source, work, args)
    if want is None:
        result, detail = 'dropped', why
    else:
        result, detail, got = target_checksum(source, work, args)
        if result is None:
            result, detail = ('agree', want) if got == want else \
                ('wrong', 'host %s, KOR18 %s' % (want, got))
    if args.save and result not in ('agree', 'dropped'):
        os.makedirs(args.save, exist_ok=True)
        shutil.copy(source, os.path.join(args.save, 'csmith-%d.c' % seed))
        log = os.path.join(work, 'build.log')
        if os.path.exists(log):
            shutil.copy(log, os.path.join(args.save, 'csmith-%d.log' % seed))
    if not args.keep:
        shutil.rmtree(work, ignore_errors=True)
    return seed, result, detail


def seed_list(text):
    seeds = []
    for part in text.split(','):
        first, _, last = part.partition('-')
        seeds += range(int(first), int(last or first) + 1)
    return seeds


def main():
    ap = argparse.ArgumentParser(description=__doc__.split('\n')[0])
    ap.add_argument('--zv8cc', required=True, help='the installed zv8-cc')
    ap.add_argument('--sim', required=True, help='the test simulator')
    ap.add_argument('--work', required=True, help='a folder for the builds')
    ap.add_argument('--seed', required=True, help='seeds: N, N-M, comma-separated')
    ap.add_argument('--chip', default='18F2A64')
    ap.add_argument('--std', choices=['c99', 'c90'], default='c99')
    ap.add_argument('--opt', default='-O2', help='the optimisation option of zv8-cc')
    ap.add_argument('--bitfields', action='store_true', help='let csmith make bit-fields')
    ap.add_argument('--no-longlong', action='store_true', help='no 64-bit types (always in C90)')
    ap.add_argument('--max-cycles', type=int, default=20000000)
    ap.add_argument('--jobs', type=int, default=1, help='seeds built at once (at most 4)')
    ap.add_argument('--save', help='keep the programs that neither agree nor were dropped here')
    ap.add_argument('--keep', action='store_true', help='keep each seed\'s work folder')
    ap.add_argument('--csmith', default='csmith')
    # the host's own compilers: the installation's kor/bin, which may come
    # first in PATH, holds a clang of its own (the C99 front end)
    ap.add_argument('--gcc', default='/usr/bin/gcc')
    ap.add_argument('--clang', default='/usr/bin/clang')
    ap.add_argument('--host-timeout', type=int, default=HOST_TIMEOUT,
                    help='seconds a host build may run before the seed is dropped as one '
                         'that does not end (raise it for fixed seeds on a loaded machine)')
    ap.add_argument('--no-drop', action='store_true',
                    help='count a dropped seed as a failure (for a fixed set of seeds)')
    ap.add_argument('--header-dir', default=HEADER_DIR, help='where csmith.h lies')
    args = ap.parse_args()
    args.work = os.path.abspath(args.work)
    args.zv8cc = os.path.abspath(args.zv8cc)
    args.sim = os.path.abspath(args.sim)
    args.header_dir = os.path.abspath(args.header_dir)
    if args.save:
        args.save = os.path.abspath(args.save)
    if not 1 <= args.jobs <= 4:
        ap.error('--jobs takes 1 to 4')
    os.makedirs(args.work, exist_ok=True)
    bad = 0
    with concurrent.futures.ThreadPoolExecutor(max_workers=args.jobs) as pool:
        for seed, result, detail in pool.map(lambda s: one_seed(s, args), seed_list(args.seed)):
            sys.stdout.write('%-6d %-9s %s\n' % (seed, result, detail))
            sys.stdout.flush()
            bad += result != 'agree' and (result != 'dropped' or args.no_drop)
    sys.exit(1 if bad else 0)


if __name__ == '__main__':
    main()
