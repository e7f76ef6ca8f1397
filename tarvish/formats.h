// formats: the table of file formats tarvish reads and writes.  A format's
// 1-based position in the table is its format number.
#ifndef ZV_TARVISH_FORMATS_H
#define ZV_TARVISH_FORMATS_H

#include <cstdint>
#include <cstdio>

struct DebugFormat {
  bool (*identify)(FILE *in);                  // true when the stream holds this format
  bool (*read)(FILE *in, const char *name);    // reads the stream into the debug model
  bool (*write)(FILE *out, const char *name);  // writes the debug model
  bool (*dump)(FILE *in);                      // prints the stream in readable form
  const char *description;
  const char *key;        // the name given to -I and -O
  const char *extension;  // of a default output name, without the dot
  uint8_t binary;         // 1: opened "rb"/"wb"
};

// Format numbers.
enum {
  FMT_TARVSYM = 1,
  FMT_MORVEN = 2,
  FMT_IHEX = 3,
  FMT_S19 = 4,
  FMT_VCOFF = 5,
  FMT_ELF = 6,
  FMT_UBROF = 7,
  FMT_COUNT = 7,
};

extern const DebugFormat debug_formats[FMT_COUNT];
// The descriptor of a format number 1..FMT_COUNT.
const DebugFormat &debug_format(int number);
// The format number of a key or an unambiguous beginning of one (fatal
// messages 602, 603, 604).
int find_format(const char *key);

// The operations of each format (their own modules).
bool morven_identify(FILE *in);
bool morven_read(FILE *in, const char *name);
bool morven_write(FILE *out, const char *name);
bool ihex_identify(FILE *in);
bool ihex_read(FILE *in, const char *name);
bool ihex_write(FILE *out, const char *name);
bool s19_identify(FILE *in);
bool s19_read(FILE *in, const char *name);
bool s19_write(FILE *out, const char *name);
bool tarvsym_identify(FILE *in);
bool tarvsym_read(FILE *in, const char *name);
bool elf_format_identify(FILE *in);
bool elf_format_write(FILE *out, const char *name);
bool elf_format_dump(FILE *in);
bool ubrof_identify(FILE *in);
bool ubrof_dump(FILE *in);

#endif
