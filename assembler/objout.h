// objout: the object writer and the relocatable-listing writer of both
// assemblers, and the line buffer of the assembly-text writer.
//
// One record buffer per record kind is built incrementally and flushed when
// the next entry would not fit; every RELOC record follows the TEXT record
// it patches; assembler expressions that are not constant are written as
// complex relocations.  The program part opens the output stream and calls,
// for an object file:
//
//   obj_setStream(out); obj_begin(machine);
//   write_fnconf(...) when an fnconf directive was given;
//   write_psects(); write_symbols(); write_dabs();
//   for each psect: obj_beginPsect(psect), then the target emits its nodes
//     through obj_emitBytes, obj_putRelocName, obj_putRelocComplex,
//     write_range_check, write_cond_expr and obj_lineEntry;
//   text_restart(false); obj_writePsectSize(psect) for each psect;
//   obj_finish();                                       (closes the stream)
//
// and for a relocatable listing: obj_setStream(out); rlf_begin(machine);
// lrtext_write / lrreloc_write; rlf_finish().
//
// Names that do not fit a record are reported (message 3040) and their
// entry is left out; no body ever exceeds 509 bytes.
#ifndef ZV_OBJOUT_H
#define ZV_OBJOUT_H

#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <vector>

#include "asmexpr.h"
#include "objfmt.h"

struct AsmSymbol;

// The compiled-stack settings of the fnconf directive.
struct AsmFnconf {
  bool given = false;
  std::string psect;
  std::string localPrefix;
  std::string argPrefix;
  uint16_t number = 0;
};

// One absolute data reservation (DABS directive).
struct AsmDabsEntry {
  uint8_t space = 0;
  uint32_t address = 0;
  uint32_t size = 0;
  const char *name = "";  // empty when none
};

// The longest psect name the writer accepts: its TEXT records must still
// hold a field of the largest size.
enum : size_t { OBJ_PSECT_NAME_MAX = OBJ_MAX_BODY - 5 - 16 };

struct ObjWriterState {
  FILE *out = nullptr;  // the open output; obj_finish and rlf_finish close it
  bool rlf = false;     // the output is a relocatable listing
  ObjRecordBuf text;    // TEXT, or LR_TEXT while the listing is written
  ObjRecordBuf reloc;   // RELOC, or one COND_EXPR at a time
  ObjRecordBuf sym;
  ObjRecordBuf dabsBuf;
  ObjRecordBuf fninfo;
  size_t textDataStart = 0;  // body length at which the TEXT data begins
  bool textDropped = false;  // the current psect's name does not fit a TEXT record
  // What the source gave, written by the calls above.
  AsmFnconf fnconf;
  std::vector<std::vector<AsmSymbol *>> fnalignGroups;  // FNALIGN directives in order
  uint16_t fnalignNumber = 0;                           // next FNALIGN list number
  std::vector<AsmDabsEntry> dabs;                       // in source order
  const AsmExpr *entry = nullptr;                       // the END directive's address, when given
  bool dropLocals = false;                              // -X: no symbol records of local symbols
  const char *listingPath = nullptr;
  const char *rlfPath = nullptr;
  // The line buffer.
  std::string line;
  bool lineBegun = false;
};
extern ObjWriterState asm_obj;

void obj_setStream(FILE *out);

// Object file.
void obj_begin(const char *machine);
void text_begin();
void text_flush();
void text_restart(bool listing);
// The psect becomes current with its location counter at 0 and a new TEXT
// record at that position.
void obj_beginPsect(AsmSymbol *psect);
// Free bytes of the TEXT buffer, and bytes of TEXT data written so far.
size_t obj_textRoom();
size_t obj_textDataLength();
// Appends bytes to the current psect's TEXT data, advancing its location
// counter and its data end; a full buffer starts a new TEXT/RELOC pair.
void obj_emitBytes(std::span<const uint8_t> bytes);
// Free bytes of the relocation buffer.
size_t obj_relocRoom();
// A RELOC entry for the field at the current end of the TEXT data: named, or
// a complex expression; false (nothing written) when it does not fit.
bool obj_putRelocName(uint8_t type, const char *name);
bool obj_putRelocComplex(uint8_t type, const AsmExpr &expr);
// Appends the postfix code of an expression (without its end code) to the
// relocation buffer, and the exact number of bytes that takes.
void putcomplex(const AsmExpr &expr);
size_t complex_size(const AsmExpr &expr);
void write_range_check(const AsmExpr &value, const AsmExpr &limit, const char *key);
void write_cond_expr(const AsmExpr &expr);
void write_signat(const char *name, uint16_t signature);
void write_sym(AsmSymbol *sym, uint16_t flags);
// A LINENO or FILNAM entry (or any other raw entry) for the symbol buffer.
void obj_lineEntry(uint32_t value, uint16_t flags, const char *psect, const char *name);
void write_psects();
void write_symbols();
void write_dabs();
void write_fnconf(const char *psect, const char *localPrefix, const char *argPrefix,
                  uint16_t number);
void fninfo_pair(uint8_t kind, const char *name, const char *name2);
void fninfo_name(uint8_t kind, const char *name);
void fninfo_indir(const char *name, uint16_t signature);
void fninfo_size(const char *name, uint32_t size1, uint32_t size2);
void write_fnalign(const std::vector<AsmSymbol *> &functions);
// The empty TEXT record that marks a psect's size: when its top lies beyond
// the last byte written, or with `always` in any case.
void obj_writePsectSize(AsmSymbol *psect, bool always = false);
void obj_finish();

// Records a DABS reservation; with a symbol, the symbol becomes a defined
// absolute global at `address`.
void add_dabs_entry(uint8_t space, uint32_t address, uint32_t size, AsmSymbol *sym);

// Relocatable listing.
void rlf_begin(const char *machine);
bool rlf_active();
void lrtext_write(const char *text);
// A listing field: `format` is the field's size code (its width in bytes,
// or 0xC0 plus its width in bits), `digits` the hexadecimal digits shown.
void lrreloc_write(const AsmExpr &expr, uint32_t value, unsigned digits, unsigned format);
void rlf_finish();

// Line buffer of the assembly-text writer.
void strbuf_begin();
void strbuf_putc(char c);
void strbuf_puts(const char *text);
void strbuf_printf(const char *format, ...) __attribute__((format(printf, 1, 2)));
const char *strbuf_string();  // interned; NULL before strbuf_begin
size_t strbuf_length();

#endif
