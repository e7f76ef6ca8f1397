// cg_storage: the storage allocation and declaration checks that the
// program model calls while it reads declarations and makes its own
// symbols (written with the allocator: symAssignSpace, symSelectSpace and
// the absolute-object handling of the classification; symCheckDecl and
// symNewAbsArray).
#ifndef CG_STORAGE_H
#define CG_STORAGE_H

#include <cstdint>

struct CgSymbol;
struct CgVarspace;

// Gives a newly declared object its first space (s_space).
void symAssignSpace(CgSymbol *sym);
// The space for an object; with report clear a failure gives no message.
CgVarspace *symSelectSpace(CgSymbol *sym, bool report);
// Checks and normalises a declaration.
void symCheckDecl(CgSymbol *sym);
// An absolute array of `count` unsigned char at `address` (a placeholder
// named `name`), checked.
CgSymbol *symNewAbsArray(const char *name, uint64_t quals, uint32_t count, uint64_t address);
// Collects the absolute objects of alloc_list; cuts the data spaces around
// them (once) and builds the containment graph.
void collectAbsObjects(void);
void varspaceCutForAbsolutes(void);

#endif
