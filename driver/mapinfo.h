// The memory summaries after a link: the psect table of the linker's map
// read into the device's memory classes, the psect usage map, the memory
// class usage, the memory summary, the HEX usage map of hexweave's log and
// the SHA lines of the HEX file, printed and written beside the output.
#ifndef ZV_DRIVER_MAPINFO_H
#define ZV_DRIVER_MAPINFO_H

#include <cstdint>
#include <cstdio>

struct mem_class;
struct mem_space;
struct psect_list;

// The psects of a class (made empty on first use).
psect_list *class_psects(mem_class *cls);
// A class's or space's mark "left out of the summaries".
void summary_leave_out(mem_space *space);
void summary_leave_out(mem_class *cls);

void mapinfo_read(FILE *map, mem_space **spaces);
// memory.xml (or the --summarydir path): the used and free memory of the
// program and data spaces (the --summary bit xml) or of every space
// (xmlfull).
void write_memory_xml(mem_space *spaces, uint64_t selection);
void print_summaries(mem_space *spaces, bool files);

void summary_psect_map(FILE *stream, mem_space *spaces);
void summary_class_usage(FILE *stream, mem_space *spaces);
void summary_memory(FILE *stream, mem_space *spaces);
void summary_hex_map(FILE *stream, FILE *log);
void summary_sha1(FILE *stream, FILE *hex);
void summary_sha256(FILE *stream, FILE *hex);
// Appends the function and module information to the map (and closes it):
// the code generator's function data, then each module's functions of the
// symbol file with their sizes.
void function_info_report(FILE *map, const char *function_data);
// Forgets the psect lists and marks.  For tests.
void mapinfo_reset(void);

#endif
