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

// The removal the handler does, callable outside it (tests, and programs
// that end the same way on their own): temporary paths and registered
// outputs, then _exit(status).
[[noreturn]] void osdep_signalExit(int status);

#endif
