// pragma: the state of the pragma, attribute and storage-section records
// and its resets by source file and by input.
#include "pragma.h"

#include "hash.h"

CgPragmaState cg_pragma;

void pragmaResetFile(void) {
  cg_pragma.qualDump = false;
  cg_pragma.libnum = -1;
  cg_pragma.subsetCount = 0;
}

void pragmaResetInput(void) {
  if (cg_pragma.attrInstances != nullptr) hash_removeAll(cg_pragma.attrInstances);
  cg_pragma.intLevelMask = 1;
}
