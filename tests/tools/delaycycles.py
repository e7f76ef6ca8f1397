#!/usr/bin/env python3
"""Build a program of built-in delays with the installed driver, run it in
the test simulator and check that each delay takes exactly the number of
instruction cycles it asks for.

The table names the delays, one built-in a line (other lines are ignored):

    DELAY: _delay 0 1 2 1793
    DELAY: _delaywdt 0 3 771

The program, in the order of the counts, stores the number of each step in
a volatile byte and then runs the step's delay, all in one function that
main calls (under --stack=reentrant that function is on the software
stack):

    step = 1; step = 2; step = 3; _delay(0); step = 4; _delay(1); ...

The store of step k completes at some cycle S(k).  Run for exactly S(k)
cycles the simulator shows step k, run for one cycle fewer it shows the
step before: so each step's cycle is checked, one simulator run each way,
against the cycle that the delays before it predict, starting from S(2),
found by search, and the cost of a store, S(2) - S(1).  A delay that takes
other than its count is reported with the cycles it took, found by search.

Exit status 0 when every delay is exact, 1 otherwise.  Each delay is listed
with the cycles it took.
"""

import argparse
import os
import subprocess
import sys

sys.dont_write_bytecode = True  # nothing written beside the sources
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from runc import add_build_options, driver_with_intlib, fail, run  # noqa: E402


def read_table(path):
    """The delays of the table, (built-in, count), in the table's order."""
    delays = []
    with open(path) as f:
        for line in f:
            words = line.split()
            if 'DELAY:' not in words:
                continue
            words = words[words.index('DELAY:') + 1:]
            if len(words) < 2:
                fail('%s: a built-in and its counts expected: %s' % (path, line.strip()))
            for w in words[1:]:
                delays.append((words[0], int(w, 0)))
    if not delays:
        fail('%s names no DELAY' % path)
    return delays


def write_program(path, delays):
    with open(path, 'w') as f:
        f.write('#include <zv.h>\n\nvolatile unsigned char step;\n\n'
                'static void delays(void)\n{\n    step = 1;\n    step = 2;\n')
        for k, (builtin, n) in enumerate(delays):
            f.write('    step = %d;\n    %s(%dUL);\n' % (k + 3, builtin, n))
        f.write('    step = %d;\n}\n\nvoid main(void)\n{\n    delays();\n    for (;;)\n'
                '        ;\n}\n' % (len(delays) + 3))


class Sim:
    def __init__(self, args, work, base):
        self.argv = [args.sim, '--chip=' + args.chip, '--sym=' + base + '.sym', '--dump=_step:1',
                     base + '.hex']
        self.work = work
        self.last = 0

    def step_at(self, cycles):
        """The step stored once the simulator has run the given cycles."""
        p = subprocess.run(self.argv[:1] + ['--max-cycles=%d' % cycles] + self.argv[1:],
                           cwd=self.work, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                           universal_newlines=True)
        # 2: the cycle limit; 0: the program ended in its endless loop
        if p.returncode not in (0, 2):
            fail('simulator run failed (status %d):\n%s' % (p.returncode, p.stdout))
        for line in p.stdout.splitlines():
            if line.startswith('_step '):
                return int(line.split('=')[-1].split()[0], 16)
        fail('the simulator showed no step:\n%s' % p.stdout)

    def first_cycle(self, step, low, high):
        """The first cycle count in low..high at which the step is stored
        (or a later one), by bisection.  Before the start-up code clears it
        the byte holds what RAM holds at reset, outside the steps."""
        while low < high:
            mid = (low + high) // 2
            if step <= self.step_at(mid) <= self.last:
                high = mid
            else:
                low = mid + 1
        return low


def main():
    ap = argparse.ArgumentParser(description=__doc__.split('\n')[0])
    add_build_options(ap)
    ap.add_argument('table')
    args = ap.parse_args()

    delays = read_table(args.table)
    order = sorted(range(len(delays)), key=lambda i: delays[i][1])
    program = [delays[i] for i in order]
    work = os.path.abspath(args.work)
    subprocess.run(['rm', '-rf', work], check=True)
    os.makedirs(work)
    write_program(os.path.join(work, 'delays.c'), program)
    run([driver_with_intlib(args.kbin, work), '--chip=' + args.chip, '--output=intel', '-Q',
         '--summary=-mem'] + args.driver_option + ['delays.c'], work, 'KOR18 build')

    sim = Sim(args, work, 'delays')
    sim.last = len(program) + 3
    if 1 <= sim.step_at(1) <= sim.last:
        fail('the byte of the steps holds %d at reset, a step' % sim.step_at(1))
    total = sum(n for _, n in program)
    s1 = sim.first_cycle(1, 1, 10000)
    store = sim.first_cycle(2, s1, s1 + 100) - s1
    bound = s1 + (store + 100) * (len(program) + 2) + total
    # step 3 follows step 2 with no delay between; step k + 4 follows the
    # delay of program[k]
    at = s1 + store
    gaps = [0] + [n for _, n in program]
    took = {}
    for k, gap in enumerate(gaps):
        step = k + 3
        expected = at + gap + store
        if sim.step_at(expected) == step and sim.step_at(expected - 1) == step - 1:
            at = expected
        else:
            at = sim.first_cycle(step, at, bound)
        if k == 0 and at != expected:
            fail('two stores took %d cycles, then %d' % (store, at - expected + store))
        if k > 0:
            took[order[k - 1]] = at - expected + gap
    bad = False
    for i, (builtin, n) in enumerate(delays):
        sys.stdout.write('%s(%d): %d cycles%s\n' % (builtin, n, took[i],
                                                      '' if took[i] == n else ' (wrong)'))
        bad = bad or took[i] != n
    sys.exit(1 if bad else 0)


if __name__ == '__main__':
    main()
