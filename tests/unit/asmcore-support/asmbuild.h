// asmbuild: assembler-core state built in code, for the tests of the core
// and for programs that write test objects with the core's object writer:
// a fresh core, psects and labels as the assembler's parser would make them.
#ifndef ASMCORE_ASMBUILD_H
#define ASMCORE_ASMBUILD_H

#include <cstdint>

#include "symtab.h"

// The label token of the mid-range build, as the tests use it.
enum : uint32_t { ASMBUILD_NAME_TOKEN = 400 };

// Every module of the core back in its start-up state, with the target
// settings of the mid-range build and an input file of the given name.
void asmbuild_reset(const char *fileName);
// A psect with flags; SYM_GLOBAL is added unless SYM_LOCAL is given, as the
// PSECT directive does.
AsmSymbol *asmbuild_psect(const char *name, uint64_t flags = 0);
// A node of a kind appended to a psect's node list.
AsmNode *asmbuild_appendNode(AsmSymbol *psect, uint32_t type);
// A label node in a psect at a byte address, defined psect-relative.
AsmSymbol *asmbuild_label(AsmSymbol *psect, const char *name, uint32_t addr, bool global);

#endif
