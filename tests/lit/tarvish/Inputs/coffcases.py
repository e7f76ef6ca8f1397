#!/usr/bin/env python3
"""Reads and dumps each COFF file named on the command line with tarvish
and prints one line per run: the file, the operation, the exit status and
the numbers of the messages given, in order.  A run that a sanitizer
stops, or that ends by a signal, shows in the status and the messages."""
import re
import subprocess
import sys

RUNS = {
    "read": ["--code-spaces=0", "--data-spaces=1", "-ivcoff", "{}", "-omorven", "out.sym"],
    "dump": ["-D", "-V", "-V", "-ivcoff", "{}"],
}

for name in sys.argv[1:]:
    for what, args in RUNS.items():
        done = subprocess.run(["tarvish"] + [a.replace("{}", name) for a in args],
                              stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True,
                              errors="replace")
        numbers = re.findall(r"\((\d+)\)", done.stderr)
        sanitizer = "sanitizer" if "Sanitizer" in done.stderr or "runtime error" in done.stderr \
            else ""
        print(name, what, done.returncode, " ".join(numbers), sanitizer)
