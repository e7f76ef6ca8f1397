#!/usr/bin/env python3
"""Reads HTML pages with tidy and fails when tidy finds an error in one.

    htmlcheck.py page.html...

tidy's warnings (a missing document type, attributes of older HTML) are
allowed; an error (markup tidy cannot read) is printed with its page and
ends the check with status 1, as does a page tidy cannot open."""
import subprocess
import sys


def main():
    pages = sys.argv[1:]
    if not pages:
        print('usage: htmlcheck.py page.html...', file=sys.stderr)
        return 2
    failed = False
    for page in pages:
        run = subprocess.run(['tidy', '-q', '-e', page], capture_output=True, text=True)
        if run.returncode >= 2:
            failed = True
            print('%s: tidy status %d' % (page, run.returncode))
            print(run.stderr, end='')
    return 1 if failed else 0


if __name__ == '__main__':
    sys.exit(main())
