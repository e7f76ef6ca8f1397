"""Interrupts a build: starts the command after "--", waits until the
trigger file exists, sends the signal to the command's own process only and
waits for it.  The script is a subreaper, so that any process of the build
still running once the command has ended becomes its child: it waits for
those too and counts them.  Prints the command's status, the count of
processes left running and the files of the current directory.

    interrupt.py SIGNAL TRIGGER LOG -- command ...
"""
import ctypes
import os
import signal
import subprocess
import sys
import time

PR_SET_CHILD_SUBREAPER = 36


def main():
    sig = getattr(signal, 'SIG' + sys.argv[1])
    trigger, log = sys.argv[2], sys.argv[3]
    command = sys.argv[sys.argv.index('--') + 1:]
    libc = ctypes.CDLL(None, use_errno=True)
    if libc.prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0) != 0:
        sys.exit('cannot become a subreaper')
    with open(log, 'w') as out:
        # The signal is handled by the default action in the command, also
        # when this script was started with it ignored (as a background
        # command is with SIGINT).
        child = subprocess.Popen(command, stdout=out, stderr=subprocess.STDOUT,
                                 preexec_fn=lambda: signal.signal(sig, signal.SIG_DFL))
        deadline = time.monotonic() + 60
        while not os.path.exists(trigger) and child.poll() is None:
            if time.monotonic() > deadline:
                break
            time.sleep(0.005)
        child.send_signal(sig)
        status = child.wait()
    left = 0
    while True:
        try:
            os.waitpid(-1, 0)
        except ChildProcessError:
            break
        left += 1
    print('status', status if status >= 0 else 'signal %d' % -status)
    print('left', left)
    print('files', ' '.join(sorted(os.listdir('.'))))


main()
