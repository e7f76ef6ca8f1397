// Stand-ins for the parts of the code generator that the program model calls
// and that are not written yet: configuration records, the switch services of
// the code selector and the target hooks of the KOR18 back end that the
// model needs.  Each does the least its caller relies on, in the
// way the part it stands for will do it, and records what it was given
// (standins.h).  A part that gets written replaces its stand-in here.
#include "standins.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include "alert.h"
#include "bitset.h"
#include "hash.h"
#include "msgids.h"
#include "stringcache.h"
#include "vector.h"

#include "cg_func.h"
#include "cg_funcrec.h"
#include "cg_globals.h"
#include "cg_node.h"
#include "cg_optim.h"
#include "cg_point.h"
#include "cg_run.h"
#include "cg_storage.h"
#include "cg_symbol.h"
#include "cg_tree.h"
#include "cg_type.h"
#include "cg_varspace.h"
#include "kor18_storage.h"
#include "mach.h"
#include "pcode.h"
#include "pragma.h"
#include "records.h"

StandinLog standin_log;

// ---------------------------------------------------------------------------
// Configuration records

void cfg_handleRecord(vector *tokens) {
  std::vector<std::string> t;
  for (uint32_t i = 0; i < vec_size(tokens); ++i)
    t.emplace_back(static_cast<const char *>(vec_elementAt(tokens, i)));
  standin_log.configRecords.push_back(t);
  vec_destroy(tokens);
}

// ---------------------------------------------------------------------------
// Target hooks
