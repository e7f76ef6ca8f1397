// directive: the preprocessor directives, the stack of conditionals and the
// #include search.
#ifndef CPREP_DIRECTIVE_H
#define CPREP_DIRECTIVE_H

#include <cstdint>

struct hash_table;

// Flags of a conditional frame.
enum : uint8_t {
  COND_OUTER_ACTIVE = 1,  // the region around this conditional was compiled
  COND_ELSE_DONE = 2,
  COND_TAKEN = 4,  // a branch of this conditional was taken
};

struct cond_frame {
  uint8_t flags;
  uint32_t line;
};

#define COND_MAX_FRAMES 31

// The directive module's state.
struct DirectiveState {
  cond_frame cond_stack[COND_MAX_FRAMES] = {};
  int cond_depth = 0;
  int region_active = 1;  // the current lines are compiled
  bool in_asm_block = false;
  // Paths of the files #include opened (keys and values: interned strings).
  hash_table *include_table = nullptr;
};
extern DirectiveState directives;

// Called after "#" at the start of a line with the pending line ends;
// returns the new pending count.
int handle_directive(int pending);
void handle_include(void);
int search_include(const char *name, bool quoted);
uint32_t include_hash(const void *key);
// Returns the module to its start-up state (no conditionals, no includes).
void directive_reset(void);

#endif
