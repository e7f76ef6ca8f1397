// sigclean: the one clean-up that runs when a program is interrupted.
//
// A program that must not leave files behind when it is stopped by SIGINT,
// SIGHUP or SIGTERM installs the handler once with osdep_catchSignals.  The
// handler does only async-signal-safe work: it removes every temporary path
// the OS layer has recorded (osdep_tempFile and friends, directories with
// their contents) unless temporary files are kept, removes every output file
// registered here (plain files and links only, never a device or a
// directory), writes the optional note to standard error, and ends the
// process with _exit and the program's own interrupt status.  No exit
// handler, stream flush or allocation runs in the handler.  While a child
// process runs, the signal is passed on to it first (see Child processes).
#ifndef ZV_SIGCLEAN_H
#define ZV_SIGCLEAN_H

#include <sys/types.h>

#include <cstdio>
#include <string>

// Installs the handler for SIGINT, SIGHUP and SIGTERM; a signal that was
// ignored when the program started stays ignored.  A crash (SIGSEGV, SIGBUS,
// SIGFPE, SIGILL, SIGABRT) that nothing else handles removes the same files
// and then ends the program by that signal, as it would have ended.  `status` is the exit
// status of an interrupted run; `note` (may be NULL) is written to standard
// error first, as it stands.  Calling it again replaces status and note.
void osdep_catchSignals(int status, const char *note);

// Registers an output file that an interrupted run removes, and takes it
// back once the file is complete (or has been removed by the program).
// Both are no-ops for NULL; the path is copied.
void osdep_removeOnSignal(const char *path);
void osdep_keepOnSignal(const char *path);

// Opens an output file with fopen's `mode`, registered for removal on a
// signal from before it exists; NULL (errno set, nothing registered) when
// it cannot be opened.
FILE *osdep_createOutput(const char *path, const char *mode);

// An output that replaces a file once it is complete, begun by
// osdep_createBeside.
struct BesideFile {
  // The new file being written beside the target; empty when the target is
  // written in place.  After a failed osdep_createBeside: the name tried.
  std::string path;
  // The file that is replaced: the path named, its symbolic links followed.
  std::string target;
};

// Begins an output that is to replace `target` once it is complete.  A
// symbolic link is followed to the file it finally names (which need not
// exist yet): that file is replaced and the link stays as it is.  For a
// regular file, or none, the new contents go into a new empty file in the
// directory of that file, named `prefix` and six random characters (created
// exclusively, owner-only, closed on exec), registered for removal on a
// signal with signals blocked in between, so that no interrupt leaves it
// behind.  A device, FIFO or other file that is neither regular nor a
// directory is opened for writing and written in place (path empty), so that
// an output of /dev/null still discards and no such file is ever replaced.
// A directory is refused (EISDIR).  Returns the descriptor to write, or -1
// with errno set.
int osdep_createBeside(const char *target, const char *prefix, BesideFile *file);

// Completes it: flushes and closes `out` (the stream written, on the
// descriptor osdep_createBeside returned), and for a new file gives it the
// permissions of the file it replaces (a new target those a newly created
// file gets), forces it to disk, renames it over the target and takes it
// back from the signal clean-up.  The rename happens only over a regular
// file or none.  0 on success; -1 with errno set on any failure, the new
// file removed and the target left as it was.
int osdep_finishBeside(FILE *out, const BesideFile &file);

// Abandons it: closes `out` (when not NULL) and removes the new file; a
// target written in place is left alone.
void osdep_discardBeside(FILE *out, const BesideFile &file);

// ---------------------------------------------------------------------------
// Child processes
//
// While a child runs, a terminating signal does not end the program at once:
// the handler passes it on to the child, the program waits for the child to
// end (the child removes its own partial outputs), and then ends as the
// handler would have ended it, with the program's interrupt status.  A
// program that has not called osdep_catchSignals keeps the system's default
// actions.

// Forks a child that is registered for the passing-on of signals, with the
// signals blocked across the fork so that none falls between.  In the child
// (result 0), with `forExec`, the handled signals are set back to their
// default actions before they are unblocked, so that a signal before the
// exec ends the child and never runs the parent's clean-up there; without
// it the child keeps the handler (and installs its own status with
// osdep_catchSignals).  -1 with errno set when no process could be created.
pid_t osdep_forkChild(bool forExec);

// Waits for the child `pid` from osdep_forkChild; other children that end
// meanwhile are collected and ignored.  Stores its wait status and returns
// 0, or -1 when there is nothing to wait for.  When a signal was passed on
// to the child, the program ends here, once the child has ended.
int osdep_waitChild(pid_t pid, int *status);

// The removal the handler does, callable outside it (tests, and programs
// that end the same way on their own): temporary paths and registered
// outputs, then _exit(status).
[[noreturn]] void osdep_signalExit(int status);

#endif
