// cmdline: a program's own argument vector turned into one list of words.
//
// The drivers, the front ends and the listing annotator start from it: an
// argument "@file" naming a readable file is replaced, in place, by the
// words of that file (read with the command-file rules of the argument
// reader, so files nest), empty words are dropped and a "--zvdebug" word
// sets up the debug facility at once.  Every word is kept as its source
// gives it: a word of the command line as the program received it, a word
// of a command file as the argument reader decoded it.  (Removing escapes a
// second time would change what the user typed on its way through the
// chain: a value holding a backslash before a quote loses the backslash.)
//
// It also writes what the readers read back: the command-file form of a
// word, and the start of a program with a list of words that goes through a
// command file when it must (cmdline_spawn).
#ifndef ZV_CMDLINE_H
#define ZV_CMDLINE_H

#include <string>

struct vector;

// Called with every word as met, before it is expanded.
typedef void (*cmdline_callback)(const char *word);

// A new vector of the gathered words (interned strings); element 0 of argv
// (the program's path) is not among them.
vector *cmdline_gather(int argc, char **argv, cmdline_callback callback);

// The same without a callback, and with a callback; afterwards the argument
// vector as received is traced when the debug facility is on.
vector *cmdline_gather_traced(int argc, char **argv);
vector *cmdline_gather_cb_traced(int argc, char **argv, cmdline_callback callback);

// The base name of argv[0] of the first gathering ("" before it).
const char *cmdline_progname(void);

// True once a word beginning with "--zvdebug" has been met.
bool cmdline_zvdebug_seen(void);

// The words of a command file, read line by line with the argument
// reader's rules, appended to `words` as interned strings (empty words
// included).  The drivers' option engine reads its command files with it.
void cmdline_file_words(const char *path, vector *words);

// The line of a command file that the argument reader gives back as
// `argument`: a backslash before every backslash, single quote, double
// quote and blank.  (A tab or a line end cannot be carried: the reader ends
// the word there.)
std::string cmdline_file_word(const char *argument);

// The same, enclosed in double quotes when the argument holds a blank, a
// tab, a line feed or a carriage return: the layout of the command files
// the front ends write.
std::string cmdline_file_line(const char *argument);

// Runs the program args[0] (a full path) with the words after it and waits
// for it.  Unless `forced`, the words are passed directly when the program
// and the words joined by blanks fit the host's command-line limit;
// otherwise they go one a line (cmdline_file_line) into a temporary
// command file "/tmp/zvXXXXXXX.cmd" and the program receives the one
// argument "@<file>".  With `echo`, the line "<program> <words>" or
// "<program> @<file> [ <words> ]" is written to standard output first.  A
// word holding a tab or a line end cannot go into a command file: fatal
// message 3181.  Returns the program's exit status, or -1 when the command
// file cannot be written, the program cannot be run or it died by a signal.
int cmdline_spawn(vector *args, bool forced, bool echo);

// Forgets the program name and the "seen" flag.  For tests.
void cmdline_reset(void);

#endif
