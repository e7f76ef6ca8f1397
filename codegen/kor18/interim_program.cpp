// interim_program: provisional forms, in the program only, of the KOR18
// hooks that the tests' support library stands in for and that are not
// written yet: enumeration sizes, and the sections of the chip option
// "sec=", which the tests' support library records instead.
#include <cstring>

#include "alert.h"
#include "hash.h"
#include "msgids.h"
#include "stringcache.h"

#include "cg_md.h"
#include "cg_node.h"
#include "cg_run.h"
#include "cg_storage.h"
#include "cg_symbol.h"
#include "cg_tree.h"
#include "cg_type.h"
#include "cg_varspace.h"
#include "kor18.h"
#include "mach.h"
#include "pcode.h"

namespace {}  // namespace

void mach_enumSize(CgType *type, int64_t lowest, int64_t highest) {
  bool isSigned = lowest < 0;
  type->t_arith = isSigned ? ARITH_SIGNED : ARITH_UNSIGNED;
  bool small = isSigned ? lowest >= -128 && highest <= 127 : highest < 256;
  type->t_size = small ? 1 : 2;
}

// A section of the chip option "sec=" goes to the legacy-compatible
// section tables.
void orlo_registerSection(const char *section, const char *space) {
  orlo_enterSection(section, space);
}
