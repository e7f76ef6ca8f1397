"""Runs zv8-cc on every row of a table and compares what the driver
receives with the row's expectation.

Usage: translations.py <table> <installation bin of zv8-cc> <work dir>

A row is "<words> => <driver words>", words split as a shell would split
them.  The driver words are what the stand-in driver records after the
words every run starts with ("--zv8cc -q --opt=none", unless the row starts
with NOHEAD) and before the three message-format words (appended unless the
row names one of them: ERRF, WARNF, MSGF stand for them; NOFORMATS drops
them).  "@korc" first names the driver the row expects (korc18 otherwise).
"=> status <n>" expects zv8-cc to end with that status without starting
anything.  After ";;" follows a text that standard error must hold; without
it, standard error must be empty.  %work stands for the work directory.
"""
import os
import shlex
import subprocess
import sys

HEAD = ['--zv8cc', '-q', '--opt=none']
FORMATS = {
    'ERRF': '--errformat=%f:%l:%c: error: (%n) %s',
    'WARNF': '--warnformat=%f:%l:%c: warning: (%n) %s',
    'MSGF': '--msgformat=%f:%l:%c: advisory: (%n) %s',
}


def driver_runs(log):
    """The driver runs of a stand-in log: (tool, [arguments])."""
    runs = []
    if not os.path.exists(log):
        return runs
    with open(log) as f:
        for line in f.read().split('\n'):
            if line.startswith('TOOL '):
                runs.append((line[5:], []))
            elif line.startswith('ARG ') and runs:
                runs[-1][1].append(line[4:])
    return runs


def expected_words(words):
    tool = 'korc18'
    if words and words[0].startswith('@'):
        tool = words.pop(0)[1:]
    head = HEAD
    if words and words[0] == 'NOHEAD':
        words.pop(0)
        head = []
    if 'NOFORMATS' in words:
        words.remove('NOFORMATS')
    elif not any(w in FORMATS for w in words):
        words += list(FORMATS)
    return tool, head + [FORMATS.get(w, w) for w in words]


def main():
    table, bindir, work = sys.argv[1:4]
    work = os.path.realpath(work)
    zv8cc = os.path.join(bindir, 'zv8-cc')
    log = os.path.join(work, 'stub.log')
    failures = 0
    with open(table) as f:
        rows = [l.rstrip('\n') for l in f if l.strip() and not l.startswith('#')]
    for row in rows:
        row = row.replace('%work', work)
        case, _, expectation = row.partition('=>')
        expectation, _, message = expectation.partition(';;')
        message = message.strip()
        if os.path.exists(log):
            os.remove(log)
        env = dict(os.environ, ZV_STUB_LOG=log)
        run = subprocess.run([zv8cc] + shlex.split(case), cwd=work, env=env,
                             stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        runs = driver_runs(log)
        problems = []
        words = shlex.split(expectation)
        if words and words[0] == 'status':
            if run.returncode != int(words[1]):
                problems.append('status %d, expected %s' % (run.returncode, words[1]))
            if runs:
                problems.append('a driver was started: %r' % (runs,))
        else:
            tool, want = expected_words(words)
            if run.returncode != 0:
                problems.append('status %d' % run.returncode)
            if len(runs) != 1:
                problems.append('driver runs: %r' % (runs,))
            elif runs[0] != (tool, want):
                problems.append('driver %s got\n    %r\n  expected %s\n    %r'
                                % (runs[0][0], runs[0][1], tool, want))
        if message and message not in run.stderr:
            problems.append('standard error lacks %r' % message)
        if not message and run.stderr:
            problems.append('unexpected standard error')
        if problems:
            failures += 1
            print('FAIL: %s' % case.strip())
            for p in problems:
                print('  ' + p)
            if run.stderr:
                print('  stderr: ' + run.stderr.strip().replace('\n', '\n          '))
    print('all rows pass' if not failures else 'some rows fail')
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())
