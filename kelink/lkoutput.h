// lkoutput: the linked object and the binary image.
//
// The linked object is a file in the object format whose TEXT records hold
// code and data at their final (load) addresses in bytes, with the symbols
// (SYM, or XSYM with -G) whose values count address units of their psects,
// PSECT records, SEGMENT records with -G, the entry point (START or
// SEGSTART) and END as its last record.  Its multi-byte fields follow the
// byte order of the first IDENT record of the run, which is also its first
// record.
//
// Records are built one at a time in a 512-byte pending record; a pending
// RELOC record (kept relocations) is always preceded by the TEXT data its
// entries patch.  In pass 2 the current TEXT record is held in the TEXT
// buffer while its relocations patch it, and written out in parts.  With
// -C<base> only TEXT data is written, each byte at its address minus the
// base (a binary image).
#ifndef ZV_LKOUTPUT_H
#define ZV_LKOUTPUT_H

#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <vector>

#include "lkrecords.h"
#include "objfmt.h"

// The TEXT record being relocated.
struct LinkText {
  bool active = false;
  uint32_t address = 0;  // output address of the first unwritten byte (bytes)
  std::string psectName;
  LinkSym *psect = nullptr;  // the psect the data belongs to
  std::vector<uint8_t> data;
  size_t firstUnwritten = 0;
  size_t partEnd = 0;  // the data up to here may be written
  size_t written = 0;  // bytes of this record already written
  uint32_t base = 0;   // location base: link address of the first data byte
  uint32_t delta = 1;
  size_t headerLength = 0;  // the record's address and name (4 + name + 1)
};

struct LinkOutput {
  FILE *file = nullptr;
  std::string name;
  bool created = false;     // the output file was created by this run
  bool suppressed = false;  // a psect exceeded its maximum size: nothing more is written
  ObjRecordBuf pending;     // the record under construction
  uint8_t pendingType = 0;  // 0: none
  LinkText text;
  bool entrySeen = false;  // a START or SEGSTART record was handled
};
extern LinkOutput lk_out;

// Opens the output (binary write, kind "output" on failure) and sets the
// byte order of the records written.
void out_open(const std::string &name);
void out_setOrder(const ObjByteOrder &order);
// Writes one whole record; the pending record is flushed first.  Nothing
// with output suppressed or for a binary image.
void out_write_record(uint8_t type, std::span<const uint8_t> body);
void out_write_buffer(ObjRecordBuf &buf);
// Makes the pending record one of this type with room for `room` more body
// bytes, flushing it first when it has another type or too little room.
ObjRecordBuf &out_begin_record(uint8_t type, size_t room);
void out_flush();

// The pass 2 TEXT handler: writes out the previous TEXT record, loads the
// current one and computes its output address and location base.
void text_pass2();
// Part write of the TEXT data up to the end of the patched part, and the
// final write of all of it.
void text_partWrite();
void text_finalWrite();
// Notes that the data up to `end` may be written.
void text_notePatched(size_t end);

// START and SEGSTART handlers of pass 2.
void start_record();
void segstart_record();

// The end of the linked object at the end of pass 2: the last TEXT data,
// the pending record, the default entry point (warning 528) and END.
void out_finish();
// Closes the output; removes it when the run failed.
void out_close(bool failed);

#endif
