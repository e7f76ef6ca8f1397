// The KOR18 link hooks' own operations: the placement options of a link,
// the stack placement of the final link and the division of the stack among
// the main line and the two interrupt levels.
#ifndef ZV_DRIVER_KOR18_LINK_H
#define ZV_DRIVER_KOR18_LINK_H

#include <string>

struct ArgList;

struct Kor18StackSizes {
  int main = 0, low = 0, high = 0;
};
// The sizes of the main-line, low- and high-priority stacks from the text
// of --stack ("size:size:size", "auto" for an open size) and the available
// size.
Kor18StackSizes kor18_stack_sizes(const std::string &text, int available);
void kor18_psect_placement(ArgList *list);
void linker_stack_options(ArgList *list);
// Before C99, whole-program-limited code (reported by the feature pass) or
// local optimisation make float 24 and double 32 bits; true when they do.
bool kor18_mintvg_sizes(void);
// The peripheral library of the chip: ".lpp", or ".a" when only that exists.
const char *kor18_plib_file(void);
// Forgets the state of the links.  For tests.
void kor18_link_reset(void);

#endif
