// cmdline: a program's own argument vector turned into one list of words.
//
// The drivers, the front ends and the listing annotator start from it: an
// argument "@file" naming a readable file is replaced, in place, by the
// words of that file (read with the command-file rules of the argument
// reader, so files nest), empty words are dropped, a "--zvdebug" word sets
// up the debug facility at once, and every word loses the backslash of the
// escapes "\ ", "\"", "\'" and "\\".
#ifndef ZV_CMDLINE_H
#define ZV_CMDLINE_H

struct vector;

// Called with every word as met, before it is expanded or unescaped.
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

// Forgets the program name and the "seen" flag.  For tests.
void cmdline_reset(void);

#endif
