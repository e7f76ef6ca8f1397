// sections: named sections of file-scope variables and functions
// (__section("name")), numbered from 1 in the order their names are met.
#ifndef VEM_SECTIONS_H
#define VEM_SECTIONS_H

#include <cstdint>

struct symbol;

struct section_entry {
  uint32_t se_number;   // from 1; 0 stands for no section in the p-code
  const char *se_name;  // interned
  uint8_t se_written;   // set once the section record is written
};

// The section named by the last __section that no declaration took yet.
extern section_entry *section_current;

// The entry of an interned name, created with the next number when absent;
// it becomes the current section.
section_entry *find_section(const char *name);
void section_clear(void);
// Moves the current section into *slot (when given, warning 1430 when the
// slot holds another one) and clears it; returns the section.
section_entry *section_take(section_entry **slot);
// Attaches a section (or none) to a declared symbol.
void section_apply(symbol *sy, section_entry *section);
// Reads the rest of the specifier after __section: "(" string ")".
void section_specifier(void);
// Whether a name may name a section.
bool section_name_valid(const char *name);
// Forgets every section (tests).
void section_reset(void);

#endif
