// cg_data: the operations of the data writer that the code writer calls:
// the file and line position directives of the assembly output and the
// numbering of floating constants.
#ifndef CG_DATA_H
#define CG_DATA_H

#include <cstdint>

struct CgNode;

// Writes the "file" and "line" directives for a position (forced: the file
// directive even when the file did not change).
void outFileLine(uint32_t line, const char *file, bool force);
// The 1-based number of a floating constant in the program's table.
uint32_t fconstIndex(CgNode *node);

#endif
