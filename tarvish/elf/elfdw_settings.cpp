// elfdw_settings: the one record of the ELF and DWARF run settings.
#include "elfdw_settings.h"

ElfDwarfSettings elfdw_settings;
