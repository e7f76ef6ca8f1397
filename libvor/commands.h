// commands: the librarian's command line and its keys.
//
//   libvor [options] key[subkeys] [symbol] library [modules ...]
//
// r replaces (or appends) modules, d deletes, x extracts, m lists modules
// (with the subkeys d and u: those that define, or need, a symbol), s lists
// the symbols of the modules, o reorders.  The keys r, d and o write a new
// library beside the old one and rename it into place once it is complete.
#ifndef ZV_LIBVOR_COMMANDS_H
#define ZV_LIBVOR_COMMANDS_H

// The whole run: returns only through lv_end (the status is the process's).
[[noreturn]] void libvor_main(int argc, char **argv);

// The list position of a directory entry's name: the index of the last
// listed module of that name (its base name with -i), or -1.  With no
// module listed every entry counts as listed (position 0 is not used then;
// the caller tests libvor.listed.empty()).
int lv_listedIndex(const char *entryName);

#endif
