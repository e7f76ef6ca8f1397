#!/usr/bin/env python3
"""Compile a C program for a KOR18 device and with the host compiler, run
both, and compare the named globals byte for byte.

The program names the globals to compare on a line of its own:

    RESULT: total table flags

and declares them volatile: they are written for the outside world, and a
whole-program compiler drops globals that the program itself never reads.

A floating-point scalar is named with the width of its target format,
name:f32 (IEEE single) or name:f24 (the upper 24 bits of the single): its
value is compared within a few units of the format's last place, since the
host computes with its own float or double.  An array of floats is named
name[]:f32 or name[]:f24, and each element is compared so.

With --midrange the program is built for a baseline or mid-range device
(--chip) with the mid-range driver korc, and the simulator runs it on that
device's core, where main ends by jumping back to the start-up code.

The KOR18 side is built with the installed driver (korc18 --output=intel),
or with --zv8cc through the gcc-style driver zv8-cc in its default
language, C99 (the host side is then compiled as C99 too), and run in the
test simulator, which dumps each global through the linker's
symbol file.  The simulator knows the device's registers from the
installation's chip information, so that an access of an address the
device does not implement stops the run.  The one build runs twice, with
general-purpose RAM filled with 0x5A and with 0xA5 at reset: the globals
must agree between the two runs as well as with the host, so that a read
of memory nothing wrote shows up as a difference.  The host side includes the same source with main renamed and
prints each global's bytes; structures are packed, as on the target, and
both sides are little-endian, so the bytes compare directly.  The programs
use the fixed-width types of <stdint.h>, so that the host's wider int does
not change the values.  A plain int bit-field is unsigned on the target
(its parser makes every bit-field unsigned), so the host builds plain
int bit-fields unsigned as well.

With --dwarfdump the ELF file of the build (the one zv8-cc writes by
default; korc18 is asked for it with its default DWARF settings and
location lists, as zv8-cc does) is checked with llvm-dwarfdump --verify,
and dumped with tarvish -D without a message, before the program runs.

With --asm-opt=off the assembler's optimiser is kept off for the
compiled code, whatever the driver's options choose: the driver then runs
from a tree of links to the installation whose assembler (askor18, or
askor with --midrange) drops the lone optimise word "-o" from its argument
list (--asm-opt=on, the default, leaves the driver's choice).  A program
must run the same either way.

Exit status 0 when every byte agrees, 1 otherwise (with a report of what
differed or which step failed).
"""

import argparse
import math
import os
import re
import struct
import subprocess
import sys


def fail(text):
    sys.stdout.write(text.rstrip('\n') + '\n')
    sys.exit(1)


def run(argv, cwd, what):
    try:
        p = subprocess.run(argv, cwd=cwd, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                           universal_newlines=True)
    except OSError as e:
        fail('%s failed: %s: %s' % (what, argv[0], e.strerror))
    if p.returncode != 0:
        fail('%s failed (status %d): %s\n%s' % (what, p.returncode, ' '.join(argv), p.stdout))
    return p.stdout


# The target floating formats a RESULT entry can name: bytes, mantissa bits.
FLOAT_FORMATS = {'f32': (4, 23), 'f24': (3, 15)}
# How many units of the last place a float result may differ by.
FLOAT_ULPS = 4
# The float results that are arrays (named name[] on the RESULT line).
FLOAT_ARRAYS = set()


def result_names(source):
    """The globals to compare: name -> None (bytes) or a float format."""
    names = {}
    with open(source) as f:
        for line in f:
            m = re.search(r'\bRESULT:(.*)', line)
            if m:
                for word in m.group(1).replace('*/', ' ').split():
                    name, _, fmt = word.partition(':')
                    if fmt and fmt not in FLOAT_FORMATS:
                        fail('%s: unknown format of %s (f32 or f24)' % (source, word))
                    if name.endswith('[]'):
                        if not fmt:
                            fail('%s: %s names no float format' % (source, word))
                        name = name[:-2]
                        FLOAT_ARRAYS.add(name)
                    names[name] = fmt or None
    if not names:
        fail('%s names no RESULT globals' % source)
    return names


def float_of(fmt, data):
    """The value of the target bytes (hex words, low byte first) in fmt."""
    bits = 0
    for i, b in enumerate(data):
        bits |= int(b, 16) << (8 * i)
    if fmt == 'f24':
        bits <<= 8
    return struct.unpack('<f', struct.pack('<I', bits))[0]


def floats_agree(fmt, host, target):
    if math.isnan(host) or math.isnan(target):
        return math.isnan(host) and math.isnan(target)
    if math.isinf(host) or math.isinf(target):
        return host == target
    # the formats have no numbers below the smallest normal one
    if abs(host) < 1.2e-38 and abs(target) < 1.2e-38:
        return True
    ulp = 2.0 ** (math.frexp(max(abs(host), abs(target)))[1] - 1 - FLOAT_FORMATS[fmt][1])
    return abs(host - target) <= FLOAT_ULPS * ulp


def host_values(source, names, work, cc, std):
    wrapper = os.path.join(work, 'host.c')
    with open(wrapper, 'w') as f:
        f.write('#pragma pack(1)\n#define main zv_program_main\n')
        f.write('#include "%s"\n#undef main\n#include <stdio.h>\n' % os.path.abspath(source))
        f.write('static void zv_show(const char *name, const void *p, unsigned long n)\n{\n'
                '  const unsigned char *b = (const unsigned char *)p;\n'
                '  unsigned long i;\n  printf("%s", name);\n'
                '  for (i = 0; i < n; i++) printf(" %02X", b[i]);\n  printf("\\n");\n}\n')
        f.write('int main(void)\n{\n  zv_program_main();\n')
        for n, fmt in names.items():
            if fmt and n in FLOAT_ARRAYS:
                f.write('  {\n    unsigned long i;\n    printf("%s");\n'
                        '    for (i = 0; i < sizeof %s / sizeof %s[0]; i++)\n'
                        '      printf(" %%.17g", (double)%s[i]);\n    printf("\\n");\n  }\n'
                        % (n, n, n, n))
            elif fmt:
                f.write('  printf("%s %%.17g\\n", (double)%s);\n' % (n, n))
            else:
                f.write('  zv_show("%s", &%s, sizeof %s);\n' % (n, n, n))
        f.write('  return 0;\n}\n')
    exe = os.path.join(work, 'host')
    run([cc, '-std=' + std, '-w', '-fwrapv', '-funsigned-bitfields', '-o', exe, wrapper], work, 'host compile')
    values = {}
    for line in run([exe], work, 'host run').splitlines():
        words = line.split()
        values[words[0]] = words[1:]
    return values


# The assembler of a tree that keeps the optimiser off: the argument list
# comes in a command file of one word a line, and the lone "-o" (optimise;
# an output name follows its letter directly) is left out of a copy.
ASSEMBLER_WITHOUT_OPTIMISER = r'''#!/usr/bin/env python3
import os, subprocess, sys, tempfile
real = %r
args = sys.argv[1:]
if len(args) == 1 and args[0].startswith('@'):
    with open(args[0][1:]) as f:
        words = f.read().split('\n')
    fd, path = tempfile.mkstemp(suffix='.cmd')
    with os.fdopen(fd, 'w') as f:
        f.write('\n'.join(w for w in words if w not in ('-o', '-O')))
    try:
        status = subprocess.call([real, '@' + path])
    finally:
        os.unlink(path)
else:
    status = subprocess.call([real] + [a for a in args if a not in ('-o', '-O')])
sys.exit(status)
'''


def links_tree(kbin, work, driver, assembler, asm_opt, own=('bin',)):
    """A tree of links to the installation for the driver: its kor folder's
    entries other than those in own are links, the tools of kor/bin are
    links but for the driver, which is copied (it finds its installation
    from where it lies), and the assembler, which keeps the optimiser off
    when asm_opt is false.  Answers the tree's kor folder."""
    kor = os.path.dirname(os.path.abspath(kbin))
    tree = os.path.join(work, 'inst', os.path.basename(os.path.dirname(kor)), 'kor')
    os.makedirs(os.path.join(tree, 'bin'))
    for entry in os.listdir(kor):
        if entry not in own:
            os.symlink(os.path.join(kor, entry), os.path.join(tree, entry))
    for tool in os.listdir(kbin):
        if tool == assembler and not asm_opt:
            wrapper = os.path.join(tree, 'bin', tool)
            with open(wrapper, 'w') as f:
                f.write(ASSEMBLER_WITHOUT_OPTIMISER % os.path.join(os.path.abspath(kbin), tool))
            os.chmod(wrapper, 0o755)
        elif tool != driver:
            os.symlink(os.path.join(kbin, tool), os.path.join(tree, 'bin', tool))
    with open(os.path.join(kbin, driver), 'rb') as src, \
            open(os.path.join(tree, 'bin', driver), 'wb') as dst:
        dst.write(src.read())
    os.chmod(os.path.join(tree, 'bin', driver), 0o755)
    return tree


def driver_with_intlib(kbin, work, asm_opt=True):
    """The driver to build with.  The installed one, when the installation
    holds the run-time library kor18-intlib and the assembler's optimiser
    is left to the driver; otherwise a copy of it in a tree of links to the
    installation whose library folders add empty stand-ins of kor18-intlib,
    made with the installed librarian, where one is missing, and whose
    askor18 keeps the optimiser off when asm_opt is false."""
    kor = os.path.dirname(os.path.abspath(kbin))
    libs = os.path.join(kor, 'lib')
    variants = [v for v in sorted(os.listdir(libs)) if os.path.isdir(os.path.join(libs, v))]
    has_intlib = any(f.startswith('kor18-intlib')
                     for v in variants for f in os.listdir(os.path.join(libs, v)))
    if has_intlib and asm_opt:
        return os.path.join(kbin, 'korc18')
    tree = links_tree(kbin, work, 'korc18', 'askor18', asm_opt, own=('bin', 'lib'))
    empty = os.path.join(work, 'empty.lpp')
    run([os.path.join(kbin, 'libvor'), 'r', empty], work, 'stand-in library')
    for v in variants:
        os.makedirs(os.path.join(tree, 'lib', v))
        for f in os.listdir(os.path.join(libs, v)):
            os.symlink(os.path.join(libs, v, f), os.path.join(tree, 'lib', v, f))
            if f.startswith('kor18-stdlib') and not has_intlib:
                os.symlink(empty, os.path.join(tree, 'lib', v, f.replace('stdlib', 'intlib')))
    return os.path.join(tree, 'bin', 'korc18')


def midrange_driver_without_optimiser(kbin, work):
    """A copy of the mid-range driver korc in a tree of links to the
    installation whose askor keeps the optimiser off."""
    return os.path.join(links_tree(kbin, work, 'korc', 'askor', False), 'bin', 'korc')


# The bytes general-purpose RAM holds at reset in the two runs of a build:
# every bit differs between them.
RAM_FILLS = (0x5A, 0xA5)


def chip_info(kbin, midrange=False):
    """The installation's chip information of the family, beside kor/bin."""
    return os.path.join(os.path.dirname(os.path.abspath(kbin)), 'dat',
                        'korc.ini' if midrange else 'korc-18.ini')


def simulate(base, names, sizes, work, args, fill):
    """The globals' bytes after a run of the build with RAM filled with fill."""
    dumps = ['--dump=_%s:%d' % (n, FLOAT_FORMATS[fmt][0] * len(sizes.get(n, [0])) if fmt
                                else len(sizes[n]))
             for n, fmt in names.items()]
    ends = ['--restart-ends'] if args.midrange else []
    p = subprocess.run([args.sim, '--chip=' + args.chip,
                        '--chipinfo=' + chip_info(args.kbin, args.midrange),
                        '--sym=' + base + '.sym', '--fill=0x%02X' % fill,
                        '--max-cycles=%d' % args.max_cycles] + ends + dumps + [base + '.hex'],
                       cwd=work, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                       universal_newlines=True)
    if p.returncode != 0:
        fail('simulator run with RAM filled with 0x%02X failed (status %d):\n%s'
             % (fill, p.returncode, p.stdout))
    values = {}
    for line in p.stdout.splitlines():
        m = re.match(r'_(\w+) 0x[0-9A-F]+:((?: [0-9A-F]{2})+)', line)
        if m:
            values[m.group(1)] = m.group(2).split()
    return values


def target_values(source, names, sizes, work, args):
    """The globals' bytes of the KOR18 build, one dictionary per RAM fill."""
    base = os.path.splitext(os.path.basename(source))[0]
    if args.zv8cc:
        # zv8-cc names the HEX and symbol files after the source, as korc18
        # does; no -std: C99 is its default.
        argv = [args.zv8cc, '-mcpu=' + args.chip] + args.driver_option + [os.path.abspath(source)]
    elif args.midrange:
        driver = (os.path.join(args.kbin, 'korc') if args.asm_opt == 'on'
                  else midrange_driver_without_optimiser(args.kbin, work))
        argv = [driver, '--chip=' + args.chip, '--output=intel', '-Q',
                '--summary=-mem'] + args.driver_option
        if args.dwarfdump:
            argv.append('--output=+elf:multilocs')
        argv.append(os.path.abspath(source))
    else:
        argv = [driver_with_intlib(args.kbin, work, args.asm_opt == "on"),
                '--chip=' + args.chip,
                '--output=intel', '-Q', '--summary=-mem'] + args.driver_option
        if args.dwarfdump:
            argv.append('--output=+elf:multilocs')
        argv.append(os.path.abspath(source))
    run(argv, work, 'mid-range build' if args.midrange else 'KOR18 build')
    if args.dwarfdump:
        # The debug file must satisfy a DWARF consumer as well as the
        # program running right.
        elf = base + '.elf'
        if not os.path.exists(os.path.join(work, elf)):
            fail('the build wrote no %s' % elf)
        run([args.dwarfdump, '--debug-info', '--verify', elf], work, 'ELF check')
        # and the converter's own dump reads it back without a message
        p = subprocess.run([os.path.join(args.kbin, 'tarvish'), '-D', elf], cwd=work,
                           stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                           universal_newlines=True)
        if p.returncode != 0 or p.stderr:
            fail('tarvish -D %s (status %d):\n%s' % (elf, p.returncode, p.stderr))
    return [simulate(base, names, sizes, work, args, fill) for fill in RAM_FILLS]


def add_build_options(ap):
    """The options of a KOR18 build with the installed driver that runs in
    the test simulator."""
    ap.add_argument('--kbin', required=True, help='the installation\'s kor/bin')
    ap.add_argument('--sim', required=True, help='the test simulator')
    ap.add_argument('--chip', default='18F2A64')
    ap.add_argument('--midrange', action='store_true',
                    help='a baseline or mid-range device, built with korc')
    ap.add_argument('--work', required=True, help='a folder for the build (made afresh)')
    ap.add_argument('--driver-option', action='append', default=[],
                    help='one more option for the driver')
    ap.add_argument('--asm-opt', choices=('on', 'off', 'both'), default='on',
                    help='off: the assembler\'s optimiser stays off for the compiled code; '
                    'both: the program is built and run both ways')


def main():
    ap = argparse.ArgumentParser(description=__doc__.split('\n')[0])
    add_build_options(ap)
    ap.add_argument('--cc', default='cc', help='the host C compiler')
    ap.add_argument('--max-cycles', type=int, default=2000000)
    ap.add_argument('--zv8cc', help='build through this zv8-cc in its default language, C99')
    ap.add_argument('--dwarfdump', help='check the ELF file of the build with this llvm-dwarfdump')
    ap.add_argument('source')
    args = ap.parse_args()
    if args.zv8cc and args.asm_opt != 'on':
        fail('--asm-opt=%s builds with the driver, not with --zv8cc' % args.asm_opt)

    work = os.path.abspath(args.work)
    subprocess.run(['rm', '-rf', work], check=True)
    os.makedirs(os.path.join(work, 'host'))
    names = result_names(args.source)
    host = host_values(args.source, names, os.path.join(work, 'host'), args.cc,
                       'c99' if args.zv8cc else 'gnu89')
    bad = []
    modes = ('on', 'off') if args.asm_opt == 'both' else (args.asm_opt,)
    for mode in modes:
        args.asm_opt = mode
        build = os.path.join(work, 'kor18' if len(modes) == 1 else 'kor18-opt-' + mode)
        os.makedirs(build)
        runs = target_values(args.source, names, host, build, args)
        how = '' if len(modes) == 1 else ' (assembler optimiser %s)' % mode
        bad += compare(names, host, runs, how)
    if bad:
        fail('\n'.join(['values differ:'] + bad))
    sys.stdout.write('all %s agree\n' % ' '.join(names))


def compare(names, host, runs, how):
    """What differs between the host's values and the target's two runs."""
    bad = []
    for n, fmt in names.items():
        for fill, target in zip(RAM_FILLS, runs):
            if fmt and n in host and n in target:
                width = FLOAT_FORMATS[fmt][0]
                for i, text in enumerate(host[n]):
                    data = target[n][i * width:(i + 1) * width]
                    h, t = float(text), float_of(fmt, data)
                    if not floats_agree(fmt, h, t):
                        where = '%s[%d]' % (n, i) if n in FLOAT_ARRAYS else n
                        bad.append('%s: host %.9g, KOR18 %.9g (%s) with RAM filled with 0x%02X%s'
                                   % (where, h, t, ' '.join(data), fill, how))
            elif host.get(n) != target.get(n):
                bad.append('%s: host %s, KOR18 %s with RAM filled with 0x%02X%s'
                           % (n, ' '.join(host.get(n, [])), ' '.join(target.get(n, ['(none)'])),
                              fill, how))
        # the same bytes whatever RAM held at reset, floats included
        if runs[0].get(n) != runs[1].get(n):
            bad.append('%s: KOR18 %s with RAM filled with 0x%02X, %s with 0x%02X: it depends '
                       'on memory nothing wrote%s'
                       % (n, ' '.join(runs[0].get(n, ['(none)'])), RAM_FILLS[0],
                          ' '.join(runs[1].get(n, ['(none)'])), RAM_FILLS[1], how))
    return bad


if __name__ == '__main__':
    main()
