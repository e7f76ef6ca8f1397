// elfdw_settings: the run settings that the ELF container and the DWARF
// writers read.  The command line of tarvish fills them before any file is
// written; a unit test sets them directly.
#ifndef ZV_TARVISH_ELFDW_SETTINGS_H
#define ZV_TARVISH_ELFDW_SETTINGS_H

#include <cstdint>
#include <vector>

// How a DWARF feature is used: never (the default), when needed, always.
enum : int { DWARF_USE_NEVER = 0, DWARF_USE_AUTO = 1, DWARF_USE_ALWAYS = 2 };

struct ElfDwarfSettings {
  unsigned verbosity = 0;                    // each -V adds 1
  bool dwarfEnabled = true;                  // cleared by --disable-dwarf
  int useRanges = DWARF_USE_NEVER;           // --dwarf-use-ranges=
  int useLoclists = DWARF_USE_NEVER;         // --dwarf-use-loclists=
  uint8_t dwarfAddrSize = 0;                 // --dwarf-addr-size= modulo 256, 0 when absent
  std::vector<const char *> processorWords;  // the words after the processor name of -P
};
extern ElfDwarfSettings elfdw_settings;

#endif
