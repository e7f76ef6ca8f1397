#!/usr/bin/env python3
"""Whole-program fuzzing of the tool chain's programs.

Each program runs on mutated copies of real inputs that the tool chain
itself made (objects, listings, linked objects, HEX, map, symbol, TMF and
SDB files, ELF and COFF files, libraries, p-code and preprocessed sources,
ZEP objects).  Every case runs in a directory of its own, in private mount
and process namespaces with a private /tmp, as the unprivileged user
nobody: a faulty program cannot reach the machine's files, and whatever it
leaves in /tmp is seen.  A case is classified as

  crash       died by a signal, or a sanitizer report
  hang        more than the time limit of processor time, or waiting
              without end, in two tries (the second with five times the
              limits; a run that ends in the second counts as slow)
  output      an output file left behind after a fatal message
  temp        a temporary file or directory left behind
  status      an exit status the program may not give, or status 0
              after an error or fatal message
  destroyed   an input file changed, replaced or removed by a run that
              was not asked to rewrite it

and the first cases of each kind that show something are kept, each with a
script that runs it again.  The table at the end gives the counts per program.

    bench/fuzz_programs.py --build build-san --cases 3000 [program ...]
"""

import argparse
import concurrent.futures
import fnmatch
import hashlib
import os
import random
import re
import shutil
import signal
import stat
import subprocess
import sys
import threading
import time

PROGRAMS = ['askor18', 'kelink', 'cgkor18', 'objhexer', 'hexweave', 'libvor', 'dump',
            'annolist', 'tarvish', 'zep-pa', 'korc18', 'zv8-cc']
CHIP = '18F2A64'
NOBODY = 65534
KINDS = ['crash', 'hang', 'output', 'temp', 'status', 'destroyed']

SANITIZER_MARKS = ('AddressSanitizer', 'LeakSanitizer', 'UndefinedBehaviorSanitizer',
                   'runtime error:', 'terminate called', 'Segmentation fault', 'core dumped')

INTERESTING_NUMBERS = ['0', '1', '-1', '255', '256', '65535', '65536', '2147483647',
                       '2147483648', '4294967295', '4294967296', '99999999999999999999',
                       '0FFFFh', '0FFFFFFFFh', '0x7FFFFFFF', '0xFFFFFFFF', '-2147483648']


# ---------------------------------------------------------------------------
# Mutation

def mutate_bytes(rng, data, others):
    data = bytearray(data)
    # Mostly one change, so that many runs get past the first checks.
    for _ in range(rng.choice([1, 1, 1, 2, 3, 8])):
        op = rng.randrange(10)
        n = len(data)
        if n == 0:
            data += bytes(rng.randrange(256) for _ in range(rng.randint(1, 16)))
            continue
        at = rng.randrange(n)
        if op == 0:
            data[at] ^= 1 << rng.randrange(8)
        elif op == 1:
            data[at] = rng.choice([0, 0xFF, 0x7F, 0x80, 1, 2, 0x20, 0x0A])
        elif op in (2, 3):
            width = 2 if op == 2 else 4
            value = rng.choice([0, 0xFFFFFFFF, 0x7FFFFFFF, 0x80000000, 0xFFFF, 0x8000,
                                0x1000, rng.randrange(1 << 32)])
            chunk = value.to_bytes(4, rng.choice(['little', 'big']))[:width]
            data[at:at + width] = chunk
        elif op == 4:
            data[at:at] = bytes(rng.randrange(256) for _ in range(rng.randint(1, 32)))
        elif op == 5:
            del data[at:at + rng.randint(1, 64)]
        elif op == 6:
            end = min(n, at + rng.randint(1, 256))
            data[at:at] = data[at:end] * rng.randint(1, 8)
        elif op == 7:
            del data[rng.randrange(n):]
        elif op == 8 and others:
            other = rng.choice(others)
            if other:
                o = rng.randrange(len(other))
                data[at:at] = other[o:o + rng.randint(1, 512)]
        else:
            data[at] = rng.randrange(256)
    return bytes(data)


NUMBER = re.compile(rb'(?<![A-Za-z_])-?(?:0x[0-9A-Fa-f]+|[0-9][0-9A-Fa-f]*[hH]?)')


def mutate_text(rng, data, others):
    if rng.random() < 0.3:
        return mutate_bytes(rng, data, others)
    lines = data.split(b'\n')
    for _ in range(rng.choice([1, 1, 2, 3, 6])):
        if not lines:
            lines = [b'']
        at = rng.randrange(len(lines))
        op = rng.randrange(7)
        if op == 0:
            del lines[at]
        elif op == 1:
            lines[at:at] = [lines[at]] * rng.randint(1, 20)
        elif op == 2:
            other = rng.randrange(len(lines))
            lines[at], lines[other] = lines[other], lines[at]
        elif op == 3 and others:
            source = rng.choice(others).split(b'\n')
            lines.insert(at, rng.choice(source))
        elif op in (4, 5):
            numbers = list(NUMBER.finditer(lines[at]))
            if numbers:
                m = rng.choice(numbers)
                lines[at] = lines[at][:m.start()] + rng.choice(INTERESTING_NUMBERS).encode() \
                    + lines[at][m.end():]
        else:
            cut = rng.randrange(len(lines[at]) + 1)
            lines[at] = lines[at][:cut]
    return b'\n'.join(lines)


class Special:
    """An input that is not a plain file: a link to a device, a directory,
    a file that grows without end for the reader (a link to /dev/zero)."""

    def __init__(self, kind):
        self.kind = kind


def mutated(rng, seed, others, text):
    r = rng.random()
    if r < 0.01:
        return Special('zero')
    if r < 0.015:
        return Special('directory')
    if r < 0.02:
        return b''
    return (mutate_text if text else mutate_bytes)(rng, seed, others)


# ---------------------------------------------------------------------------
# Seeds: real files of the tool chain

def run(argv, cwd, env=None, check=True):
    p = subprocess.run(argv, cwd=cwd, env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    if check and p.returncode != 0:
        sys.exit('seed step failed (%d): %s\n%s' % (p.returncode, ' '.join(argv),
                                                    p.stdout.decode(errors='replace')))
    return p.stdout.decode(errors='replace')


def tool_lines(log):
    """The tool runs that the driver's -v output shows: name -> list of
    argument lists, in order."""
    runs = {}
    for line in log.splitlines():
        m = re.match(r'^(\S+) @\S+ \[ (.*) \]$', line)
        if m:
            runs.setdefault(os.path.basename(m.group(1)), []).append(m.group(2).split(' '))
    return runs


class Seeds:
    def __init__(self, root, build, work):
        self.root = root
        self.build = build
        self.dir = os.path.join(work, 'seeds')
        self.kbin = os.path.join(build, 'zv8', 'v2.29', 'kor', 'bin')
        self.vbin = os.path.join(build, 'zv8', 'v2.29', 'bin')
        self.zbin = os.path.join(build, 'zv8', 'v2.29', 'zep', 'bin')
        self.files = {}      # kind -> list of (name, bytes)
        self.programs = []   # per C program: dict of its files and tool arguments
        shutil.rmtree(self.dir, ignore_errors=True)
        os.makedirs(self.dir)
        self.make()

    def add(self, kind, path):
        with open(path, 'rb') as f:
            self.files.setdefault(kind, []).append((os.path.basename(path), f.read()))

    def make(self):
        corpus = os.path.join(self.root, 'tests', 'lit', 'corpus')
        env = dict(os.environ, PATH=os.pathsep.join([self.kbin, self.vbin, os.environ['PATH']]),
                   ASAN_OPTIONS='detect_leaks=0')
        for name in ('bcd', 'ptrclass', 'bitfieldcases'):
            d = os.path.join(self.dir, name)
            shutil.copytree(os.path.join(corpus, 'Inputs'), os.path.join(d, 'Inputs'))
            shutil.copy(os.path.join(corpus, name + '.c'), d)
            log = run([os.path.join(self.kbin, 'korc18'), '--chip=' + CHIP,
                       '--output=intel,elf:multilocs,vcoff', '-Q', '--nodel', '-v', '--asmlist',
                       name + '.c'], d, env)
            runs = tool_lines(log)
            # The linked object goes to a temporary file: link again into one that stays.
            link = [a for a in runs['kelink'][-1]]
            link = [('-o' + name + '.lnk' if a.startswith('-o/') else
                     '-M' + name + '.map' if a.startswith('-M') else a) for a in link]
            run([os.path.join(self.kbin, 'kelink')] + link, d, env)
            run([os.path.join(self.kbin, 'libvor'), 'r', name + '.lib', 'startup.obj',
                 name + '.obj'], d, env)
            run([os.path.join(self.kbin, 'libvor'), 'r', name + '.lpp', name + '.vem'], d, env)
            p = {'name': name, 'dir': d, 'runs': runs, 'link': link}
            self.programs.append(p)
            for ext, kind in (('.as', 'as'), ('.obj', 'obj'), ('.lnk', 'lnk'), ('.hex', 'hex'),
                              ('.sym', 'sym'), ('.tmf', 'tmf'), ('.sdb', 'sdb'), ('.elf', 'elf'),
                              ('.cof', 'cof'), ('.lib', 'lib'), ('.lpp', 'lpp'), ('.vem', 'vem'),
                              ('.pre', 'pre'), ('.c', 'c'), ('.lst', 'lst'), ('.map', 'map')):
                if os.path.exists(os.path.join(d, name + ext)):
                    self.add(kind, os.path.join(d, name + ext))
            self.add('as', os.path.join(d, 'startup.as'))
            self.add('obj', os.path.join(d, 'startup.obj'))
        # ZEP objects and archives, as the outliner's tests make them
        z = os.path.join(self.dir, 'zep')
        os.makedirs(z)
        for desc in ('objects.desc', 'three.desc', 'two.desc'):
            run([os.path.join(self.build, 'tests', 'bin', 'zepobj'),
                 os.path.join(self.root, 'tests', 'lit', 'zep-pa', 'Inputs', desc), z], z, env)
        for f in sorted(os.listdir(z)):
            if f.endswith('.o') or f.endswith('.a'):
                self.add('zep', os.path.join(z, f))

    def pick(self, rng, kind):
        return rng.choice(self.files[kind])

    def others(self, kind):
        return [data for _, data in self.files[kind]]


# ---------------------------------------------------------------------------
# Cases: the inputs, command line and expectations of one run

class Case:
    def __init__(self, program):
        self.program = program
        self.files = {}          # name -> bytes, Special, or ('copy', path)
        self.argv = []
        self.outputs = []        # files the run is told to write
        self.rewrites = []       # inputs the run may rewrite when it succeeds
        self.kept = []           # outputs that stay after errors as the program's rules say
        self.statuses = {0, 1}
        self.byproducts = []     # name patterns of other files a run may make
        self.numbered = True     # diagnostics are numbered catalogue messages

    def input(self, name, data):
        self.files[name] = data


def seed_program(rng, seeds):
    return rng.choice(seeds.programs)


def case_askor18(rng, seeds):
    c = Case('askor18')
    name, data = seeds.pick(rng, 'as')
    c.input('x.as', mutated(rng, data, seeds.others('as'), True))
    c.argv = ['askor18', '-mcpu=' + CHIP, '--opt=', '-lx.lst', '-ox.obj', 'x.as']
    if rng.random() < 0.2:
        c.argv.insert(1, '-A')
        c.argv[c.argv.index('-ox.obj')] = '-ox.s'
        c.outputs = ['x.s', 'x.lst']
    else:
        c.outputs = ['x.obj', 'x.lst', 'x.rlf']
    c.byproducts = ['x.*']
    return c


def case_kelink(rng, seeds):
    c = Case('kelink')
    p = seed_program(rng, seeds)
    objs = [a for a in p['link'] if a.endswith('.obj')]
    args = [a for a in p['link'] if not a.endswith('.obj')]
    for o in objs:
        with open(os.path.join(p['dir'], o), 'rb') as f:
            data = f.read()
        c.input(o, mutated(rng, data, seeds.others('obj'), False) if rng.random() < 0.7 else data)
    if rng.random() < 0.2:
        with open(os.path.join(p['dir'], p['name'] + '.lib'), 'rb') as f:
            c.input('x.lib', mutated(rng, f.read(), seeds.others('lib'), False))
        objs.append('x.lib')
    args = [('-ox.lnk' if a.startswith('-o') else '-Mx.map' if a.startswith('-M') else
             '-h+x.sym' if a.startswith('-h+') else '--tmf=x.tmf' if a.startswith('--tmf=') else a)
            for a in args]
    c.argv = ['kelink'] + args + objs
    c.outputs = ['x.lnk', 'x.map', 'x.sym', 'x.tmf']
    c.kept = ['x.map', 'x.sym', 'x.tmf']
    return c


def case_cgkor18(rng, seeds):
    c = Case('cgkor18')
    p = seed_program(rng, seeds)
    args = p['runs']['cgkor18'][-1]
    name, data = next((n, d) for n, d in seeds.files['vem'] if n == p['name'] + '.vem')
    c.input('x.vem', mutated(rng, data, seeds.others('vem'), True))
    out = []
    for a in args:
        if a.endswith('.vem'):
            a = 'x.vem'
        elif a.startswith('-A'):
            a = '-Ax.as'
        elif a.startswith('-D') and a.endswith('.sdb'):
            a = '-Dx.sdb'
        elif a.startswith('--funcdat='):
            a = '--funcdat=x.fd'
        elif a.endswith('.lpp') and rng.random() < 0.1:
            with open(a, 'rb') as f:
                c.input('y.lpp', mutated(rng, f.read(), seeds.others('lpp'), False))
            a = 'y.lpp'
        out.append(a)
    c.argv = ['cgkor18'] + out
    c.outputs = ['x.as', 'x.sdb', 'x.fd']
    c.byproducts = ['x.*']
    return c


def case_objhexer(rng, seeds):
    c = Case('objhexer')
    name, data = seeds.pick(rng, 'lnk')
    c.input('x.lnk', mutated(rng, data, seeds.others('lnk'), False))
    c.argv = ['objhexer', '-i', '-16,1', 'x.lnk', 'x.hex']
    c.outputs = ['x.hex']
    return c


def case_hexweave(rng, seeds):
    c = Case('hexweave')
    inputs = []
    for i in range(rng.choice([1, 1, 1, 2])):
        name, data = seeds.pick(rng, 'hex')
        c.input('in%d.hex' % i, mutated(rng, data, seeds.others('hex'), True))
        inputs.append('in%d.hex' % i)
    extra = rng.choice([[], [], ['-fill=0xFF@0:0x1FF'], ['-ck=0-FF@3F0w2'],
                        ['-find=0E00@0-FFFF,DELETE'], ['-find=00@0-FFFFFFFF,REPLACE=01'],
                        ['-serial=1234@200'], ['-size'], ['-format=INHX032,0']])
    c.argv = ['hexweave'] + inputs + ['-Oout.hex', '-logfile=x.hxl', '-addressing=1',
                                      '-break=300000'] + extra
    c.outputs = ['out.hex', 'x.hxl']
    return c


def case_libvor(rng, seeds):
    c = Case('libvor')
    c.numbered = False
    c.statuses = set(range(7))
    pcode = rng.random() < 0.3
    p = seed_program(rng, seeds)
    with open(os.path.join(p['dir'], p['name'] + ('.lpp' if pcode else '.lib')), 'rb') as f:
        lib = f.read()
    libname = 'x.lpp' if pcode else 'x.lib'
    key = rng.choice(['r', 'r', 'r', 'd', 'x', 'm', 's', 'o'])
    c.input(libname, mutated(rng, lib, seeds.others('lpp' if pcode else 'lib'), False)
            if rng.random() < 0.7 else lib)
    members = []
    if key in ('r', 'd', 'o'):
        kind = 'vem' if pcode else 'obj'
        for i in range(rng.randint(1, 2)):
            name, data = seeds.pick(rng, kind)
            member = 'm%d.%s' % (i, kind)
            if key == 'r':
                c.input(member, mutated(rng, data, seeds.others(kind), pcode)
                        if rng.random() < 0.6 else data)
            members.append(member)
    if key == 'x':
        c.byproducts = ['*']   # the modules the library names
    if key in ('r', 'd', 'o'):
        c.rewrites = [libname]
    c.argv = ['libvor', key, libname] + members
    return c


def case_dump(rng, seeds):
    c = Case('dump')
    name, data = seeds.pick(rng, rng.choice(['obj', 'lnk']))
    c.input('x.obj', mutated(rng, data, seeds.others('obj'), False))
    if rng.random() < 0.5:
        c.argv = ['dump', '-Oout.txt', 'x.obj']
        c.outputs = ['out.txt']
        c.kept = ['out.txt']   # what was printed before a fatal message stays
    else:
        c.argv = ['dump', '-V', 'x.obj']
    return c


def case_annolist(rng, seeds):
    c = Case('annolist')
    c.numbered = False
    p = seed_program(rng, seeds)
    get = lambda kind: next(d for n, d in seeds.files[kind] if n == p['name'] + '.' + kind)
    mode = rng.choice(['out', 'out', 'inplace', 'listing'])
    if mode == 'listing':
        c.input('x.c', mutated(rng, get('c'), seeds.others('c'), True))
        c.argv = ['annolist', 'x.c', 'x.lst']
        c.outputs = ['x.lst']
        return c
    c.input('x.pre', mutated(rng, get('pre'), seeds.others('pre'), True) if rng.random() < 0.7
            else get('pre'))
    c.input('x.vem', mutated(rng, get('vem'), seeds.others('vem'), True) if rng.random() < 0.7
            else get('vem'))
    if mode == 'out':
        c.argv = ['annolist', '-ox.out', 'x.pre', 'x.vem']
        c.outputs = ['x.out']
    else:
        c.argv = ['annolist', 'x.pre', 'x.vem']
        c.rewrites = ['x.vem']
    return c


def case_tarvish(rng, seeds):
    c = Case('tarvish')
    p = seed_program(rng, seeds)
    base = p['name']
    mode = rng.choice(['elf', 'coff', 'dump-elf', 'dump-coff', 'sym'])
    get = lambda ext: open(os.path.join(p['dir'], base + ext), 'rb').read()
    if mode.startswith('dump'):
        ext = '.elf' if mode == 'dump-elf' else '.cof'
        c.input(base + ext, mutated(rng, get(ext), seeds.others(ext[1:4]), False))
        c.argv = ['tarvish', '-D', base + ext]
        if rng.random() < 0.3:
            c.argv.insert(1, '-v3')
        return c
    if mode == 'sym':
        c.input(base + '.sym', mutated(rng, get('.sym'), seeds.others('sym'), True))
        c.argv = ['tarvish', '--code-spaces=0', '--data-spaces=1', '-imorven', base + '.sym',
                  '-omorven', 'back']
        c.outputs = ['back.sym']
        return c
    runs = p['runs']['tarvish']
    args = runs[0] if mode == 'coff' else runs[-1]
    for ext, kind, text in (('.hex', 'hex', True), ('.tmf', 'tmf', True), ('.sdb', 'sdb', True)):
        data = get(ext)
        c.input(base + ext, mutated(rng, data, seeds.others(kind), text)
                if rng.random() < 0.5 else data)
    c.argv = ['tarvish'] + [a for a in args if not a.startswith('--edf=')]
    c.outputs = [base + ('.cof' if mode == 'coff' else '.elf')]
    return c


def case_zeppa(rng, seeds):
    c = Case('zep-pa')
    c.numbered = False
    names = []
    for i in range(rng.randint(1, 3)):
        name, data = seeds.pick(rng, 'zep')
        local = 'i%d_%s' % (i, name)
        c.input(local, mutated(rng, data, seeds.others('zep'), False) if rng.random() < 0.8
                else data)
        if local.endswith('.a') and rng.random() < 0.5:
            names.append('%s(%s)' % (local, rng.choice(['fp.o', 'other.o', 'x.o'])))
        else:
            names.append(local)
    c.argv = ['zep-pa', '-s'] + rng.choice([[], ['-v'], ['-a', 'shortcall']]) + names
    return c


def driver_inputs(rng, seeds, c):
    p = seed_program(rng, seeds)
    kind = rng.choice(['c', 'c', 'as', 'obj'])
    shutil_inputs = os.path.join(p['dir'], 'Inputs')
    for f in os.listdir(shutil_inputs):
        with open(os.path.join(shutil_inputs, f), 'rb') as h:
            c.input('Inputs/' + f, h.read())
    with open(os.path.join(p['dir'], p['name'] + '.c'), 'rb') as f:
        source = f.read()
    if kind == 'c':
        c.input('x.c', mutated(rng, source, seeds.others('c'), True))
        return ['x.c']
    if kind == 'as':
        name, data = seeds.pick(rng, 'as')
        c.input('x.as', mutated(rng, data, seeds.others('as'), True))
        return ['x.as']
    name, data = next((n, d) for n, d in seeds.files['obj'] if n == p['name'] + '.obj')
    c.input('x.obj', mutated(rng, data, seeds.others('obj'), False))
    return ['x.obj']


def case_korc18(rng, seeds):
    c = Case('korc18')
    files = driver_inputs(rng, seeds, c)
    c.argv = ['korc18', '--chip=' + CHIP, '-Q', '--output=intel,elf:multilocs'] + \
        rng.choice([[], ['--asmlist'], ['--opt=none']]) + files
    c.outputs = ['x.hex', 'x.elf']
    c.byproducts = ['x.*', 'startup.*', 'doprnt.*', 'Inputs']
    return c


def case_zv8cc(rng, seeds):
    c = Case('zv8-cc')
    files = driver_inputs(rng, seeds, c)
    c.argv = ['zv8-cc', '-mcpu=' + CHIP] + rng.choice([[], ['-O0'], ['-std=c90']]) + files
    c.outputs = ['x.hex', 'x.elf']
    c.byproducts = ['x.*', 'startup.*', 'doprnt.*', 'Inputs']
    return c


CASES = {
    'askor18': case_askor18, 'kelink': case_kelink, 'cgkor18': case_cgkor18,
    'objhexer': case_objhexer, 'hexweave': case_hexweave, 'libvor': case_libvor,
    'dump': case_dump, 'annolist': case_annolist, 'tarvish': case_tarvish,
    'zep-pa': case_zeppa, 'korc18': case_korc18, 'zv8-cc': case_zv8cc,
}


# ---------------------------------------------------------------------------
# Running a case in its own directory, namespaces and user

# Run as root inside new mount and PID namespaces: a private /tmp, then the
# program as nobody.  The PID namespace ends every process of the case when
# its first process ends.  The time limit is one of processor time for each
# process (SIGXCPU), so that a loaded machine does not make a slow run look
# like a hang.  A run that waits without end is stopped after six times as
# long of wall time.  A machine loaded by other work can keep a busy run from
# finishing in that time too, and the sanitizers make the programs several
# times slower than the normal build (a compile of 2 s takes 10 s of
# processor time): a run stopped by either limit is run once more with five
# times both limits, and only a second stop counts as a hang.  A run that
# ends in the second try counts as slow.
INSIDE = r'''
mount --make-rprivate / &&
mount -t tmpfs -o mode=1777,size=512m tmpfs /tmp &&
cd "$FUZZ_CASE" || exit 97
ulimit -S -t "$FUZZ_TIMEOUT" && ulimit -H -t "$((FUZZ_TIMEOUT + 5))" || exit 97
start=$(date +%s%N)
setpriv --reuid=65534 --regid=65534 --clear-groups -- \
  timeout -s KILL "$FUZZ_WALL" "$@" > .fuzz.stdout 2> .fuzz.stderr < /dev/null
echo $? > .fuzz.status
end=$(date +%s%N)
echo $(( (end - start) / 1000000 )) > .fuzz.ms
ls -A /tmp > .fuzz.tmp
'''

RUN_FILES = {'.fuzz.stdout', '.fuzz.stderr', '.fuzz.status', '.fuzz.ms', '.fuzz.tmp'}


def digest(path):
    try:
        st = os.lstat(path)
    except OSError:
        return None
    if stat.S_ISLNK(st.st_mode):
        return ('link', os.readlink(path))
    if stat.S_ISDIR(st.st_mode):
        return ('dir', st.st_ino)
    with open(path, 'rb') as f:
        return ('file', st.st_ino, hashlib.sha256(f.read()).hexdigest())


def write_inputs(case, d):
    for name, data in case.files.items():
        path = os.path.join(d, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        if isinstance(data, Special):
            if data.kind == 'zero':
                os.symlink('/dev/zero', path)
            else:
                os.mkdir(path)
        else:
            with open(path, 'wb') as f:
                f.write(data)
    for top, dirs, files in os.walk(d):
        os.chown(top, NOBODY, NOBODY)
        for f in files:
            os.lchown(os.path.join(top, f), NOBODY, NOBODY)


class Catalogue:
    def __init__(self, path):
        self.types = {}
        with open(path, errors='replace') as f:
            for line in f:
                m = re.match(r'^(\d+)\t(\S+)\t', line)
                if m:
                    self.types[int(m.group(1))] = m.group(2)

    def failing(self, text):
        """The error and fatal messages of a run's output."""
        found = []
        for line in text.splitlines():
            for m in re.finditer(r'\((\d+)\) ', line):
                kind = self.types.get(int(m.group(1)), '')
                if kind in ('E', 'e', 'F', 'f') and not re.search(r'\((warning|advisory)\)\s*$',
                                                                   line):
                    found.append((kind.upper(), line))
        return found


def fnmatch_any(name, patterns):
    return any(fnmatch.fnmatch(name, p) for p in patterns)


def classify(case, d, before, catalogue, timeout, wall):
    read = lambda f: open(os.path.join(d, f), errors='replace').read() \
        if os.path.exists(os.path.join(d, f)) else ''
    status = int(read('.fuzz.status').strip() or '-1')
    text = read('.fuzz.stdout') + read('.fuzz.stderr')
    found = []
    ms = int(read('.fuzz.ms').strip() or '0')
    if status == 137 and ms >= wall * 1000 - 100:
        found.append(('hang', 'still waiting after %d s' % wall))
    elif (status == 128 + 24 or re.search(r'signal 24\b', text) or
          (status == 137 and ms >= timeout * 1000)):
        found.append(('hang', 'more than %d s of processor time' % timeout))
    elif status >= 128 or status < 0 or any(m in text for m in SANITIZER_MARKS):
        found.append(('crash', 'status %d' % status))
    failing = catalogue.failing(text) if case.numbered else []
    fatal = any(k == 'F' for k, _ in failing)
    if status not in case.statuses and not found:
        found.append(('status', 'status %d' % status))
    elif status == 0 and failing:
        found.append(('status', 'status 0 after: ' + failing[0][1]))
    if status != 0 and fatal:
        left = [o for o in case.outputs
                if o not in case.kept and os.path.lexists(os.path.join(d, o))]
        if left:
            found.append(('output', 'after a fatal message: ' + ' '.join(left)))
    # A run the time limit killed cannot clean up after itself.
    killed = any(k == 'hang' for k, _ in found)
    tmp = [] if killed else read('.fuzz.tmp').split()
    if tmp:
        found.append(('temp', '/tmp: ' + ' '.join(tmp)))
    new = []
    for entry in os.listdir(d):
        if entry in RUN_FILES or entry in before or entry in case.outputs:
            continue
        if fnmatch_any(entry, case.byproducts):
            continue
        new.append(entry)
    if new and not killed:
        found.append(('temp', 'left in the directory: ' + ' '.join(sorted(new))))
    for name, old in before.items():
        now = digest(os.path.join(d, name))
        if now == old:
            continue
        if name in case.rewrites and status == 0:
            continue
        found.append(('destroyed', '%s changed (status %d)' % (name, status)))
    return status, found


# The findings kept with their inputs: the first few of each kind and
# program (all of them count in the table).
KEEP_PER_KIND = 20
kept_lock = threading.Lock()
kept_count = {}


def keep_finding(program, kinds):
    with kept_lock:
        wanted = False
        for kind in kinds:
            n = kept_count.get((program, kind), 0)
            if n < KEEP_PER_KIND:
                wanted = True
            kept_count[(program, kind)] = n + 1
        return wanted


def execute(args, case, d, timeout, wall):
    """Runs a case in a fresh directory d; gives the inputs' digests."""
    shutil.rmtree(d, ignore_errors=True)
    os.makedirs(d)
    write_inputs(case, d)
    before = {name: digest(os.path.join(d, name)) for name in case.files}
    env = dict(os.environ)
    env.update({
        'PATH': os.pathsep.join([args.kbin, args.vbin, args.zbin, '/usr/bin', '/bin']),
        'ASAN_OPTIONS': 'detect_leaks=0', 'UBSAN_OPTIONS': 'print_stacktrace=1',
        'FUZZ_CASE': d, 'FUZZ_TIMEOUT': str(timeout), 'FUZZ_WALL': str(wall),
        'HOME': d, 'LC_ALL': 'C'})
    for var in ('MVN_ERR_FORMAT', 'MVN_WARN_FORMAT', 'MVN_MSG_FORMAT', 'ZV8_OPTIONS', 'TMPDIR'):
        env.pop(var, None)
    setup = subprocess.run(['unshare', '-m', '-p', '-f', '--mount-proc', 'sh', '-c', INSIDE, 'sh']
                           + case.argv, env=env, stdout=subprocess.DEVNULL,
                           stderr=subprocess.PIPE)
    if setup.returncode != 0:
        sys.exit('the namespaces of a case could not be made: %s'
                 % setup.stderr.decode(errors='replace'))
    return before


def run_case(args, case, index, catalogue):
    """Runs a case; gives its status, findings and whether it was slow."""
    d = os.path.join(args.work, 'cases', case.program, str(index))
    slow = False
    for scale in (1, 5):
        timeout, wall = args.timeout * scale, args.timeout * 6 * scale
        before = execute(args, case, d, timeout, wall)
        status, found = classify(case, d, before, catalogue, timeout, wall)
        if not any(kind == 'hang' for kind, _ in found):
            break
        slow = True
    slow = slow and not any(kind == 'hang' for kind, _ in found)
    if found and keep_finding(case.program, {k for k, _ in found}):
        keep = os.path.join(args.work, 'findings', case.program, str(index))
        shutil.rmtree(keep, ignore_errors=True)
        os.makedirs(os.path.dirname(keep), exist_ok=True)
        # The inputs as they were, to run the case again.
        inputs = keep + '/inputs'
        write_inputs(case, inputs)
        shutil.move(d, keep + '/after')
        with open(os.path.join(keep, 'repro.sh'), 'w') as f:
            f.write('#!/bin/sh\n# %s\n' % '; '.join('%s: %s' % x for x in found))
            f.write('rm -rf run && cp -a inputs run && cd run && PATH=%s:%s:%s:$PATH ASAN_OPTIONS=detect_leaks=0 '
                    % (args.kbin, args.vbin, args.zbin))
            f.write(' '.join("'%s'" % a.replace("'", "'\\''") for a in case.argv) + '\n')
        os.chmod(os.path.join(keep, 'repro.sh'), 0o755)
    else:
        shutil.rmtree(d, ignore_errors=True)
    return status, found, slow


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument('--build', required=True)
    ap.add_argument('--work', required=True)
    ap.add_argument('--cases', type=int, default=3000)
    ap.add_argument('--jobs', type=int, default=4)
    ap.add_argument('--timeout', type=int, default=10)
    ap.add_argument('--seed', type=int, default=1)
    ap.add_argument('programs', nargs='*')
    args = ap.parse_args()
    if os.geteuid() != 0:
        sys.exit('the cases run in namespaces of their own and as nobody: run as root')
    args.jobs = max(1, min(args.jobs, 4))
    # SIGINT and SIGTERM stop the campaign with the table so far, also when
    # it was started in the background (where SIGINT comes ignored).
    def stop(signum, frame):
        raise KeyboardInterrupt
    for sig in (signal.SIGINT, signal.SIGTERM):
        signal.signal(sig, stop)
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    args.build = os.path.abspath(args.build)
    args.work = os.path.abspath(args.work)
    if os.path.commonpath([args.work, '/tmp']) == '/tmp':
        sys.exit('the cases get a /tmp of their own: the work directory must lie outside /tmp')
    os.makedirs(args.work, exist_ok=True)
    os.chmod(args.work, 0o755)  # nobody reaches the cases below it
    seeds = Seeds(root, args.build, args.work)
    args.kbin, args.vbin, args.zbin = seeds.kbin, seeds.vbin, seeds.zbin
    catalogue = Catalogue(os.path.join(root, 'data', 'kor', 'dat', 'en_msgs.txt'))
    programs = args.programs or PROGRAMS
    devices = {p: os.stat(p).st_rdev for p in ('/dev/null', '/dev/zero', '/dev/tty')
               if os.path.exists(p)}
    table = {}
    progress = os.path.join(args.work, 'progress')
    stopped = False
    for program in programs:
        shutil.rmtree(os.path.join(args.work, 'findings', program), ignore_errors=True)
        shutil.rmtree(os.path.join(args.work, 'cases', program), ignore_errors=True)
        rng = random.Random('%s-%d' % (program, args.seed))
        cases = [CASES[program](rng, seeds) for _ in range(args.cases)]
        counts = dict.fromkeys(KINDS + ['slow', 'ok'], 0)
        done = 0
        started = time.time()
        pool = concurrent.futures.ThreadPoolExecutor(max_workers=args.jobs)
        try:
            futures = [pool.submit(run_case, args, c, i, catalogue) for i, c in enumerate(cases)]
            for f in concurrent.futures.as_completed(futures):
                status, found, slow = f.result()
                for kind in {k for k, _ in found}:
                    counts[kind] += 1
                counts['slow'] += slow
                counts['ok'] += status == 0
                done += 1
                # The counts so far, for a campaign that is watched or stopped.
                with open(progress, 'w') as out:
                    out.write('%s %d of %d cases in %.0f s: %s\n' % (
                        program, done, args.cases, time.time() - started,
                        ' '.join('%s %d' % (k, counts[k]) for k in KINDS + ['slow', 'ok'])))
        except KeyboardInterrupt:
            # Stopped: the cases not yet begun are dropped, the table shows
            # the ones that ended.
            pool.shutdown(wait=False, cancel_futures=True)
            stopped = True
        else:
            pool.shutdown()
        table[program] = (done, counts, time.time() - started)
        print('%-10s %6d cases in %5.0f s: %s' % (program, done, time.time() - started,
                                                   ' '.join('%s %d' % (k, counts[k]) for k in KINDS)),
              flush=True)
        if stopped:
            print('stopped after %d of %d cases' % (done, args.cases), flush=True)
            break
    for p, rdev in devices.items():
        st = os.stat(p)
        if not stat.S_ISCHR(st.st_mode) or st.st_rdev != rdev:
            print('DEVICE REPLACED: %s' % p)
    print()
    # The last columns: the runs that ended only with the longer limits, and
    # the runs that ended with status 0 (the others ended with the errors
    # the mutations caused).
    print('%-10s %7s %6s %5s %7s %5s %7s %10s %5s %9s' % (
        'program', 'cases', 'crash', 'hang', 'output', 'temp', 'status', 'destroyed', 'slow',
        'status 0'))
    for program, (n, counts, _) in table.items():
        print('%-10s %7d %6d %5d %7d %5d %7d %10d %5d %9d' % (
            program, n, counts['crash'], counts['hang'], counts['output'], counts['temp'],
            counts['status'], counts['destroyed'], counts['slow'], counts['ok']))
    print('\nfindings (inputs, the directory after the run, repro.sh): %s/findings' % args.work)
    if stopped:
        sys.exit(130)

if __name__ == '__main__':
    main()
