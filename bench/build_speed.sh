#!/usr/bin/env bash
# Compile speed of whole builds, tool by tool.
#
# Builds every program of the corpus suites (tests/lit/corpus with korc18,
# tests/lit/corpus-c99 with zv8-cc, each with the chip and driver options
# of its first %runc line, as tests/tools/runc.py builds it), the empty
# program, and generated programs of N integer functions
# (bench/gen_code_heavy.py --functions N, built with zv8-cc -O2 for the
# 18F4X128) for N = 50, 100, 200, 400 and 800.  Per build it prints the
# instructions that each tool of the build executed (callgrind, children
# traced; counts do not depend on the machine's load), the wall time, the
# CPU time with all child processes and the peak memory of the largest
# process.  The feature pass of the code generator is the column cgF, its
# real pass cgkor18; kelink adds up the prelink and the final link,
# askor18 the module and both start-up assemblies.
#
# For the generated programs it prints as well, per tool, the instructions
# per function above the empty program's build for the same device and how
# that figure changes from the smallest N (a growth that stays near 1 means
# a cost per function that does not rise), and kelink's instructions over
# n log2 n, n the symbols of the link.
#
#   bench/build_speed.sh [options]
#     --build DIR        the build folder (default: build)
#     --jobs N           builds at once (default: 4)
#     --only REGEX       only the builds whose name matches
#     --sizes "N ..."    the generated sizes (default: "50 100 200 400 800")
#     --no-callgrind     wall and CPU time only
#     --runs N           timed runs per build, the median kept (default: 1;
#                        the empty program always takes 5)
#     --save FILE        also write the figures as JSON
#     --compare FILE     figures saved before: print each build's total
#                        instructions then and now, and the corpus sums
set -euo pipefail
cd "$(dirname "$0")/.."
exec python3 - "$@" <<'PY'
import argparse
import concurrent.futures
import glob
import json
import math
import os
import re
import shlex
import shutil
import subprocess
import sys
import tempfile

ap = argparse.ArgumentParser()
ap.add_argument('--build', default='build')
ap.add_argument('--jobs', type=int, default=4)
ap.add_argument('--only')
ap.add_argument('--sizes', default='50 100 200 400 800')
ap.add_argument('--no-callgrind', action='store_true')
ap.add_argument('--runs', type=int, default=1)
ap.add_argument('--save')
ap.add_argument('--compare')
args = ap.parse_args()

ROOT = os.getcwd()
build = os.path.abspath(args.build)
versions = sorted(glob.glob(os.path.join(build, 'zv8', 'v*')))
if not versions:
    sys.exit('no installation under %s; build first' % build)
VERSION = versions[-1]
KBIN = os.path.join(VERSION, 'kor', 'bin')
ZV8CC = os.path.join(VERSION, 'bin', 'zv8-cc')
KORC18 = os.path.join(KBIN, 'korc18')
callgrind = not args.no_callgrind and shutil.which('valgrind') is not None
GEN_CHIP = '18F4X128'
TOOLS = ['zv8-cc', 'zv8', 'korc18', 'cprep', 'vem', 'clang', 'cgF', 'cgkor18', 'askor18',
         'kelink', 'objhexer', 'hexweave', 'tarvish', 'other']
EMPTY = 'int main(void)\n{\n    return 0;\n}\n'

env = dict(os.environ, LC_ALL='C')
for var in ('MVN_ERR_FORMAT', 'MVN_WARN_FORMAT', 'MVN_MSG_FORMAT', 'ZV8_OPTIONS'):
    env.pop(var, None)


def corpus_builds():
    """(name, source, argv maker) of each corpus program: the build of its
    first %runc line, as runc.py makes it."""
    builds = []
    for suite in ('corpus', 'corpus-c99'):
        for path in sorted(glob.glob(os.path.join(ROOT, 'tests', 'lit', suite, '*.c'))):
            line = None
            with open(path) as f:
                for text in f:
                    m = re.search(r'RUN:\s*(%runc\S*)(.*)$', text)
                    if m:
                        line = m
                        break
            if line is None:
                continue
            kind, rest = line.group(1), shlex.split(line.group(2).replace('%s', ''))
            chip, options = '18F2A64', []
            for word in rest:
                if word.startswith('--chip='):
                    chip = word[len('--chip='):]
                elif word.startswith('--driver-option='):
                    options.append(word[len('--driver-option='):])
            if suite == 'corpus':
                argv = [KORC18, '--chip=' + chip, '--output=intel', '-Q', '--summary=-mem']
                if kind == '%runc-O0':
                    argv.append('--opt=none')
                argv += options
                if 'noelf' not in kind:
                    argv.append('--output=+elf:multilocs')
            else:
                argv = [ZV8CC, '-mcpu=' + chip] + options
                if kind in ('%runc', '%runc-noelf'):
                    argv.append('-O2')
            builds.append(('%s/%s' % (suite, os.path.basename(path)), path, argv))
    return builds


def run_callgrind(argv, work):
    """Instructions per tool of one build under callgrind."""
    out = os.path.join(work, 'cg')
    os.makedirs(out)
    subprocess.run(['valgrind', '--tool=callgrind', '--trace-children=yes',
                    '--callgrind-out-file=' + os.path.join(out, 'cg.%p')] + argv,
                   cwd=work, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    procs = []
    for f in os.listdir(out):
        # a process's counts are written when it ends: the order of the
        # files' times is the order in which the passes ended (process
        # numbers can wrap)
        ended, tool, total = os.stat(os.path.join(out, f)).st_mtime_ns, None, 0
        with open(os.path.join(out, f), errors='replace') as fh:
            for text in fh:
                if text.startswith('cmd:') and tool is None:
                    tool = os.path.basename(text.split()[1])
                elif text.startswith(('summary:', 'totals:')):
                    total = int(text.split()[1])
                    break
        procs.append((ended, tool, total))
    counts = dict.fromkeys(TOOLS, 0)
    passes = [total for _, tool, total in sorted(procs) if tool == 'cgkor18']
    for _, tool, total in procs:
        counts[tool if tool in counts and tool != 'cgkor18' else
               'cgkor18' if tool == 'cgkor18' else 'other'] += total
    if len(passes) == 2:
        # the feature pass runs first
        counts['cgF'], counts['cgkor18'] = passes[0], passes[1]
    shutil.rmtree(out)
    return counts


def run_timed(argv, work, runs):
    """(wall s, CPU s, peak KB, status), the median run by CPU time."""
    results = []
    for _ in range(runs):
        stats = os.path.join(work, 'time.out')
        p = subprocess.run(['/usr/bin/time', '-f', '%e %U %S %M', '-o', stats] + argv, cwd=work,
                           env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        with open(stats) as f:
            words = f.read().split()[-4:]
        wall, user, system, peak = float(words[0]), float(words[1]), float(words[2]), int(words[3])
        results.append((user + system, wall, peak, p.returncode))
    results.sort()
    cpu, wall, peak, status = results[len(results) // 2]
    return wall, cpu, peak, status


def count_symbols(work):
    n = 0
    for sym in glob.glob(os.path.join(work, '*.sym')):
        with open(sym, errors='replace') as f:
            n += sum(1 for _ in f)
    return n


def one_build(job):
    name, source, argv, runs, functions = job
    work = tempfile.mkdtemp(prefix='zvspeed')
    try:
        if source.endswith('.c') and os.path.exists(source):
            src = source  # includes are found beside it
        else:
            src = os.path.join(work, os.path.basename(name) + '.c')
            with open(src, 'w') as f:
                f.write(source)
        full = argv + [src]
        wall, cpu, peak, status = run_timed(full, work, runs)
        symbols = count_symbols(work)
        counts = run_callgrind(full, work) if callgrind else {}
        return {'name': name, 'functions': functions, 'wall': wall, 'cpu': cpu, 'peak': peak,
                'status': status, 'symbols': symbols, 'ir': counts}
    finally:
        shutil.rmtree(work, ignore_errors=True)


def generated(n):
    return subprocess.run([sys.executable, os.path.join(ROOT, 'bench', 'gen_code_heavy.py'),
                           '--functions', str(n)], stdout=subprocess.PIPE, text=True,
                          check=True).stdout


jobs = [('empty', EMPTY, [ZV8CC, '-mcpu=18F2A64', '-O2'], max(args.runs, 5), 1),
        ('empty-' + GEN_CHIP, EMPTY, [ZV8CC, '-mcpu=' + GEN_CHIP, '-O2'], args.runs, 1)]
sizes = [int(s) for s in args.sizes.split()]
for n in sizes:
    jobs.append(('gen/%d' % n, generated(n), [ZV8CC, '-mcpu=' + GEN_CHIP, '-O2'], args.runs, n))
jobs += [(name, src, argv, args.runs, None) for name, src, argv in corpus_builds()]
if args.only:
    jobs = [j for j in jobs if re.search(args.only, j[0])]
# the largest first, so that the pool ends together
jobs.sort(key=lambda j: -(j[4] or 0))
with concurrent.futures.ThreadPoolExecutor(max_workers=args.jobs) as pool:
    results = list(pool.map(one_build, jobs))
order = {j[0]: i for i, j in enumerate(sorted(jobs, key=lambda j: (
    0 if j[0].startswith('empty') else 1 if j[0].startswith('gen/') else 2, j[4] or 0, j[0])))}
results.sort(key=lambda r: order[r['name']])
shown = [t for t in TOOLS if any(r['ir'].get(t) for r in results)]


def mega(v):
    return '%.1f' % (v / 1e6)


print('Instructions per tool in millions (callgrind, children traced); wall and CPU seconds, '
      'CPU with every child process; peak KB of the largest process'
      if callgrind else 'Wall and CPU seconds (CPU with every child process); peak KB')
head = '%-34s' % 'build' + ''.join('%9s' % t for t in shown) + '%10s %7s %6s %7s' % (
    'total', 'wall', 'cpu', 'peakKB')
print(head)
for r in results:
    total = sum(r['ir'].values())
    line = '%-34s' % (r['name'] + ('' if r['status'] == 0 else ' (failed)'))
    line += ''.join('%9s' % mega(r['ir'].get(t, 0)) for t in shown)
    line += '%10s %7.2f %6.2f %7d' % (mega(total) if callgrind else '-', r['wall'], r['cpu'],
                                      r['peak'])
    print(line)

corpus = [r for r in results if r['name'].startswith('corpus')]
if corpus:
    print()
    print('corpus builds: %d, %d failed; instructions %s M, CPU %.1f s' % (
        len(corpus), sum(1 for r in corpus if r['status'] != 0),
        mega(sum(sum(r['ir'].values()) for r in corpus)), sum(r['cpu'] for r in corpus)))

gen = [r for r in results if r['name'].startswith('gen/')]
base = next((r for r in results if r['name'] == 'empty-' + GEN_CHIP), None)
if callgrind and gen and base:
    print()
    print('Generated programs: instructions per function above the empty build (thousands), '
          'and the growth from N = %d' % gen[0]['functions'])
    print('%-10s' % 'N' + ''.join('%9s' % t for t in shown) + '%9s' % 'total')
    first = None
    for r in gen:
        n = r['functions']
        per = {t: (r['ir'].get(t, 0) - base['ir'].get(t, 0)) / n for t in shown}
        per['total'] = sum(per.values())
        if first is None:
            first = per
        print('%-10d' % n + ''.join('%9.1f' % (per[t] / 1e3) for t in shown) +
              '%9.1f' % (per['total'] / 1e3))
        print('%-10s' % '  growth' + ''.join(
            '%9s' % ('%.2f' % (per[t] / first[t]) if first[t] > 1e3 else '-')
            for t in shown + ['total']))
    print()
    print('kelink: instructions over n log2 n, n the symbols of the link, from N = %d' %
          gen[0]['functions'])
    print('%-10s %9s %12s %10s' % ('N', 'symbols', 'kelink M', 'rel'))
    ref = None
    for r in gen:
        n = max(r['symbols'], 2)
        v = r['ir'].get('kelink', 0) / (n * math.log2(n))
        ref = ref or v
        print('%-10d %9d %12s %10.2f' % (r['functions'], r['symbols'], mega(r['ir'].get(
            'kelink', 0)), v / ref))

if args.save:
    with open(args.save, 'w') as f:
        json.dump(results, f, indent=1)

if args.compare:
    with open(args.compare) as f:
        before = {r['name']: r for r in json.load(f)}
    print()
    print('Total instructions (millions) and CPU seconds: before, now, before/now')
    print('%-34s %10s %10s %7s %7s %7s %7s' % ('build', 'before', 'now', 'ratio', 'cpu0',
                                                 'cpu', 'ratio'))
    sums = [0, 0, 0.0, 0.0]
    for r in results:
        b = before.get(r['name'])
        if b is None:
            continue
        ib, ia = sum(b['ir'].values()), sum(r['ir'].values())
        print('%-34s %10s %10s %7.2f %7.2f %7.2f %7.2f' % (
            r['name'], mega(ib), mega(ia), ib / ia if ia else 0, b['cpu'], r['cpu'],
            b['cpu'] / r['cpu'] if r['cpu'] else 0))
        if r['name'].startswith('corpus'):
            sums = [sums[0] + ib, sums[1] + ia, sums[2] + b['cpu'], sums[3] + r['cpu']]
    if sums[1]:
        print('%-34s %10s %10s %7.2f %7.2f %7.2f %7.2f' % (
            'corpus, all builds', mega(sums[0]), mega(sums[1]), sums[0] / sums[1], sums[2],
            sums[3], sums[2] / sums[3] if sums[3] else 0))
PY
