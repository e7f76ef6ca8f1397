// lklibrary: the object libraries of a link.
//
// A library (".lib" or ".a") contributes only the modules that define
// symbols still undefined when the library is reached in command-line
// order.  In pass 0 the directory is scanned again and again until a scan
// selects nothing: a module is selected for the first of its defined
// symbols that is an undefined reference no selected module has claimed;
// its own references can then select further modules.  The selected
// modules are read like object files in every pass; passes 1 and 2 read
// exactly the modules pass 0 selected.
//
// The file: a little-endian header {directory size u16, module count u16},
// the directory (per module {symbol-list size u16, symbol count u16, module
// size u32, time stamp u32, name, symbols {kind u8, name}}), then the
// module bodies in directory order.  P-code modules (names ending ".vem")
// are never read.
#ifndef ZV_LKLIBRARY_H
#define ZV_LKLIBRARY_H

#include <cstdint>
#include <string>
#include <vector>

// One directory entry.
struct LibraryEntry {
  std::string name;
  uint32_t size = 0;  // bytes of the module's body
  struct Symbol {
    uint8_t kind = 0;  // 0 defined, 2 common, 6 undefined
    std::string name;
  };
  std::vector<Symbol> symbols;
};

struct LibraryDirectory {
  uint16_t size = 0;  // bytes of the directory
  std::vector<LibraryEntry> entries;
};

// Bodies start after the header and the directory.
enum : uint32_t { LIBRARY_HEADER_SIZE = 4 };

// Reads the header and directory of a library (a stream of its own);
// false after error 507 when they are cut short.  Fatal 141 when the file
// cannot be opened.
bool library_directory(const std::string &name, LibraryDirectory &dir);

// Handles the library input being read (lk_in.in at its start) in the
// current pass: the selection in pass 0, then the selected modules.
void library_read(uint16_t file);

// The scans of the last pass-0 selection (tests).
extern unsigned library_lastScans;

#endif
