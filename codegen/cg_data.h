// cg_data: the operations of the data writer that the code writer and the
// start-up code call: the file and line position directives of the
// assembly output, the numbering of floating constants and the byte
// totals of each space's initialised and cleared objects.
#ifndef CG_DATA_H
#define CG_DATA_H

#include <cstdint>

struct CgNode;
struct CgVarspace;

// Writes the "file" and "line" directives for a position (forced: the file
// directive even when the file did not change).
void outFileLine(uint32_t line, const char *file, bool force);
// The 1-based number of a floating constant in the program's table.
uint32_t fconstIndex(CgNode *node);

// The bytes of a space's initialised objects that the start-up code copies
// from the space's image psect, and of its cleared objects that it clears
// (eight bit objects count one byte); known once the data is written.
uint32_t dataInitSize(const CgVarspace *vs);
uint32_t dataClearedSize(const CgVarspace *vs);

#endif
