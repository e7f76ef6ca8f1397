#!/usr/bin/env python3
"""Record every object and HEX file the KOR18 tests make, or compare two
recordings, to show that a change of the tool chain leaves selection and
encoding as they were.

    bench/kor18_outputs.py record BUILD DIR
    bench/kor18_outputs.py compare OLD NEW

`record` runs the lit suites of BUILD (ctest -R '^lit-'), copies every
object and HEX file they leave in BUILD/tests/lit-out, and then builds
again each program of the corpus suites (tests/lit/corpus, corpus-c99:
every %runc and %delaycycles line, the differential seeds included) in a
work folder of its own below BUILD/tests/kor18-outputs (removed after),
keeping its object and HEX files, since several lines of one test share one
lit work folder.  Objects name their sources: recordings compare only when
made in the same build folder.  It writes DIR/manifest, one line per file
with its SHA-256.  `compare` prints, per set, how many files are the same
in both recordings, how many differ and which are missing from either,
and ends with status 1 when any differ or are missing.
"""

import argparse
import concurrent.futures
import hashlib
import os
import re
import shutil
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
CORPORA = ('corpus', 'corpus-c99')
# Libraries are left out: their directories hold dates.
KINDS = ('.obj', '.hex')


def recorded(path):
    """Whether a file is one to record: a regular file of the kinds above
    (some tests leave named pipes with these extensions)."""
    return path.endswith(KINDS) and os.path.isfile(path) and not os.path.islink(path)


def sha256(path):
    h = hashlib.sha256()
    with open(path, 'rb') as f:
        for block in iter(lambda: f.read(1 << 16), b''):
            h.update(block)
    return h.hexdigest()


class LocalConfig:
    """What a lit.local.cfg of the corpus suites sets: its substitutions."""

    def __init__(self):
        self.suffixes = []
        self.substitutions = []


def substitutions(suite):
    """The suite's own substitutions, read from its lit.local.cfg."""
    config = LocalConfig()
    path = os.path.join(ROOT, 'tests', 'lit', suite, 'lit.local.cfg')
    with open(path) as f:
        code = compile(f.read(), path, 'exec')
    exec(code, {'config': config, '__file__': path})
    return config.substitutions


def run_lines(path):
    """The RUN lines of one test file, continuation lines joined."""
    lines, pending = [], ''
    with open(path) as f:
        for text in f:
            m = re.search(r'RUN:(.*)$', text.rstrip('\n'))
            if not m:
                continue
            part = m.group(1).strip()
            if part.endswith('\\'):
                pending += part[:-1] + ' '
                continue
            lines.append(pending + part)
            pending = ''
    return lines


def corpus_jobs(suite, work):
    """(name, shell command, work folder) for every build line of a suite:
    the lines that generate programs run first, in the order of the test."""
    subs = substitutions(suite)
    folder = os.path.join(ROOT, 'tests', 'lit', suite)
    jobs = []
    for test in sorted(os.listdir(folder)):
        if not test.endswith(('.c', '.test')):
            continue
        path = os.path.join(folder, test)
        gen = os.path.join(work, suite, test + '.gen')
        setup, builds = [], []
        for n, line in enumerate(run_lines(path)):
            if '%runc' not in line and '%delaycycles' not in line and '%t.gen' not in line:
                continue
            t = os.path.join(work, suite, '%s.%d' % (test, n))
            for name, text in subs:
                line = line.replace(name, text)
            line = line.replace('%t.gen', gen).replace('%t', t)
            line = line.replace('%s', path).replace('%S', folder)
            if '--work=' in line:
                builds.append(('%s/%s.%d' % (suite, test, n), line, t))
            else:
                setup.append(line)
        if builds or setup:
            jobs.append((setup, builds))
    return jobs


def run_test_jobs(setup, builds, env):
    """Runs one test's lines; answers (name, work folder, status) per build."""
    for line in setup:
        subprocess.run(line, shell=True, env=env, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL)
    done = []
    for name, line, t in builds:
        p = subprocess.run(line, shell=True, env=env, stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL)
        done.append((name, t, p.returncode))
    return done


def record(build, out):
    build = os.path.abspath(build)
    out = os.path.abspath(out)
    if os.path.exists(out):
        shutil.rmtree(out)
    os.makedirs(out)
    version = sorted(d for d in os.listdir(os.path.join(build, 'zv8')) if d.startswith('v'))[-1]
    env = dict(os.environ, ZV_VERSION_DIR=os.path.join(build, 'zv8', version),
               ZV_TEST_BIN=os.path.join(build, 'tests', 'bin'), LC_ALL='C')
    env['PATH'] = os.pathsep.join([env.get('ZV_LLVM_BIN', '/usr/lib/llvm-15/bin'),
                                   os.path.join(env['ZV_VERSION_DIR'], 'kor', 'bin'),
                                   os.path.join(env['ZV_VERSION_DIR'], 'bin'), env['ZV_TEST_BIN'],
                                   env.get('PATH', '/usr/bin:/bin')])
    for var in ('MVN_ERR_FORMAT', 'MVN_WARN_FORMAT', 'MVN_MSG_FORMAT', 'ZV8_OPTIONS'):
        env.pop(var, None)
    # The suites' configurations read where the programs lie from here.
    os.environ['ZV_VERSION_DIR'] = env['ZV_VERSION_DIR']
    os.environ['ZV_TEST_BIN'] = env['ZV_TEST_BIN']
    manifest = []
    # The lit suites, with what they leave behind.
    lit = subprocess.run(['ctest', '-R', '^lit-', '-j4'], cwd=build, stdout=subprocess.DEVNULL)
    litout = os.path.join(build, 'tests', 'lit-out')
    for base, _, files in os.walk(litout):
        for f in sorted(files):
            if recorded(os.path.join(base, f)):
                rel = os.path.relpath(os.path.join(base, f), litout)
                manifest.append(('lit', rel, sha256(os.path.join(base, f))))
    # The corpus programs, one work folder per build line, at the same
    # place for every recording of a build: objects name their sources.
    work = os.path.join(build, 'tests', 'kor18-outputs')
    if os.path.exists(work):
        shutil.rmtree(work)
    failed = []
    jobs = [j for suite in CORPORA for j in corpus_jobs(suite, work)]
    with concurrent.futures.ThreadPoolExecutor(max_workers=4) as pool:
        for done in pool.map(lambda j: run_test_jobs(j[0], j[1], env), jobs):
            for name, t, status in done:
                if status != 0:
                    failed.append(name)
                for base, _, files in os.walk(t):
                    for f in sorted(files):
                        if recorded(os.path.join(base, f)):
                            rel = os.path.relpath(os.path.join(base, f), t)
                            manifest.append((name.split('/')[0], name + '/' + rel,
                                             sha256(os.path.join(base, f))))
    shutil.rmtree(work)
    with open(os.path.join(out, 'manifest'), 'w') as f:
        for kind, rel, digest in sorted(manifest):
            f.write('%s %s %s\n' % (kind, digest, rel))
    print('%-12s %s' % ('set', 'files'))
    for kind in sorted({m[0] for m in manifest}):
        print('%-12s %d' % (kind, sum(1 for m in manifest if m[0] == kind)))
    if lit.returncode != 0:
        print('lit suites failed (ctest status %d)' % lit.returncode)
    for name in failed:
        print('build line failed: %s' % name)


def load(path):
    files = {}
    with open(os.path.join(path, 'manifest')) as f:
        for line in f:
            kind, digest, rel = line.rstrip('\n').split(' ', 2)
            files[(kind, rel)] = digest
    return files


def compare(old, new):
    a, b = load(old), load(new)
    kinds = sorted({k for k, _ in a} | {k for k, _ in b})
    print('%-12s %8s %8s %8s %8s' % ('set', 'same', 'differ', 'only old', 'only new'))
    bad = []
    for kind in kinds:
        keys = {key for key in a if key[0] == kind} | {key for key in b if key[0] == kind}
        same = sum(1 for k in keys if k in a and k in b and a[k] == b[k])
        differ = [k for k in keys if k in a and k in b and a[k] != b[k]]
        only_old = [k for k in keys if k in a and k not in b]
        only_new = [k for k in keys if k in b and k not in a]
        print('%-12s %8d %8d %8d %8d' % (kind, same, len(differ), len(only_old), len(only_new)))
        bad += [('differs', k) for k in differ] + [('only old', k) for k in only_old] + \
            [('only new', k) for k in only_new]
    for what, (kind, rel) in sorted(bad):
        print('%s: %s %s' % (what, kind, rel))
    return 1 if bad else 0


def main():
    ap = argparse.ArgumentParser(description=__doc__.split('\n')[0])
    sub = ap.add_subparsers(dest='command', required=True)
    r = sub.add_parser('record')
    r.add_argument('build')
    r.add_argument('dir')
    c = sub.add_parser('compare')
    c.add_argument('old')
    c.add_argument('new')
    args = ap.parse_args()
    if args.command == 'record':
        record(args.build, args.dir)
        return 0
    return compare(args.old, args.new)


if __name__ == '__main__':
    sys.exit(main())
