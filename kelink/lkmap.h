// lkmap: the map file and the records of the TMF map file.
//
// The map (standard output, which -M redirects onto its file) holds, after
// the header and the call graphs, the memory spaces, every module's pieces
// of every psect with their addresses, the psects by class, the segments,
// the unused address ranges and the symbol table.  The driver's memory
// summaries find the sections by their titles and header lines, so their
// layout is fixed.  With --udf= and --ms the HTML report page gets a
// graphical memory map.
//
// With --tmf= the same walks feed the TMF tables (the psects of every
// module, the unused ranges, the line records, the symbols, psect splits,
// DABS reservations, segments and note bytes), which are written to the
// TMF file at the end of the link.
#ifndef ZV_LKMAP_H
#define ZV_LKMAP_H

#include <cstdint>
#include <string>

struct LinkMap {
  bool tmfReady = false;  // --tmf= was given and the TMF tables exist
};
extern LinkMap lk_map;

// Before the first pass: the TMF tables, with --tmf=.
void map_tmfBegin();
// After the last pass: writes the TMF file.
void map_tmfFinish();
// Whether TMF records are being collected.
inline bool map_tmfActive() { return lk_map.tmfReady; }

// The lines of a module's pieces of psects (at its END in pass 2, before
// its contributions are added), and their TMF psect records.
void map_module_psects(const std::string &moduleName);

// The memory-space table and the header of the psect table (the end of the
// placement pass).
void map_psectHeader();

// The end-of-pass-2 handler: the commons' lines, the end of the linked
// object, and the rest of the map and the TMF records.
void write_map();

// TMF records of the end of pass 1: every plain symbol of the table, the
// psect splits, the DABS reservations; then the segments.
void map_tmfSymbols();
void map_tmfSegments();
// TMF note bytes of a NOTE psect written to the linked object.
void map_tmfNote(const std::string &psect, const uint8_t *bytes, size_t count);

// The widths of the symbol table's columns: the longest name, the longest
// psect or class name, the hexadecimal digits of the largest value.
struct MapColumns {
  int name = 0;
  int psect = 0;
  int digits = 1;
};
MapColumns map_columns();

#endif
