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
// handler, stream flush or allocation runs in the handler.
#ifndef ZV_SIGCLEAN_H
#define ZV_SIGCLEAN_H

// Installs the handler for SIGINT, SIGHUP and SIGTERM; a signal that was
// ignored when the program started stays ignored.  `status` is the exit
// status of an interrupted run; `note` (may be NULL) is written to standard
// error first, as it stands.  Calling it again replaces status and note.
void osdep_catchSignals(int status, const char *note);

// Registers an output file that an interrupted run removes, and takes it
// back once the file is complete (or has been removed by the program).
// Both are no-ops for NULL; the path is copied.
void osdep_removeOnSignal(const char *path);
void osdep_keepOnSignal(const char *path);

// Creates the new file of an output that is to replace `target` once it is
// complete: an empty file in the directory of `target`, named `prefix` and
// six random characters (mkstemp: created exclusively, owner-only), which
// is registered for removal on a signal with signals blocked in between, so
// that no interrupt leaves it behind.  The caller writes it and renames it
// over `target` (or removes it), then takes it back with
// osdep_keepOnSignal.  Returns its descriptor and its path in *path (a new
// string), or -1 with errno set and *path set to the name it tried.
int osdep_createBeside(const char *target, const char *prefix, char **path);

// The removal the handler does, callable outside it (tests, and programs
// that end the same way on their own): temporary paths and registered
// outputs, then _exit(status).
[[noreturn]] void osdep_signalExit(int status);

#endif
