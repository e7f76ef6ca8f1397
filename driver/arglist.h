// ArgList: the arguments of one run of one tool.  The tool builders fill a
// list and hand it to the tool runner (app_run), which writes it into a
// command file and frees it.
#ifndef ZV_DRIVER_ARGLIST_H
#define ZV_DRIVER_ARGLIST_H

#include <cstdint>

#include "llist.h"

struct mem_space;

// Item flag: the item is an option (not a file name or positional word).
// Only option items are written by --getoption, replaced by --setoption and
// take part in the -p merge rule of arglist_add_option.
enum : uint32_t { ARG_OPTION = 1 };

struct ArgItem {
  const char *text;  // interned when added by copy; never freed by the list
  uint32_t flags;
};

struct ArgList {
  int tool;            // index into the tool table (toolrun.h)
  llist *items;        // of ArgItem, in argument order
  uint32_t run_flags;  // handed to the process runner; 0 as the driver builds them
};

ArgList *arglist_new(int tool);
void arglist_free(ArgList *list);

// Appending (a NULL text adds nothing).
void arglist_add(ArgList *list, const char *text);      // interned copy
void arglist_add_raw(ArgList *list, const char *text);  // the pointer itself
void arglist_add_flag(ArgList *list, uint32_t flags, const char *text);
void arglist_addf(ArgList *list, const char *format, ...) __attribute__((format(printf, 2, 3)));
// "-D<macro>" or "-D<macro>=<value>", recorded for --info as well.
void arglist_add_define(ArgList *list, const char *macro, const char *value);
void arglist_prepend(ArgList *list, const char *text);
void arglist_prepend_raw(ArgList *list, const char *text);

// Appends an option item, first dropping from an option the driver
// generates ("-p<name>=...,<name>=...") the names that a linker option of
// the user (-L-p...) with the same letter already names, together with
// every name after it in the option.
void arglist_add_option(ArgList *list, const char *option);
void arglist_add_option_copy(ArgList *list, const char *option);
void arglist_add_optionf(ArgList *list, const char *format, ...)
    __attribute__((format(printf, 2, 3)));

// One linker class option "-A<class>=<free ranges>" per class of the space
// that has free ranges.
void arglist_add_class_options(mem_space *space, ArgList *list);

#endif
