// lkreader: the inputs of a link and the reading of their records.
//
// The input table holds every input file in command-line order.  Each pass
// opens every input again and runs its records through the dispatch table
// (lkmain.h).  This module reads one record at a time with the linker's
// checks on top of the object-format reader (record type, body length, end
// of file), keeps the byte orders that the first IDENT record of the run
// fixes, the object code version of the module being read, and the reading
// position that names the place of every message: the file (or
// "library(module)") and the number of records read so far.
#ifndef ZV_LKREADER_H
#define ZV_LKREADER_H

#include <cstdint>
#include <cstdio>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "lkrecords.h"
#include "objfmt.h"

enum InputKind : uint8_t {
  INPUT_OBJECT,   // an object file: its start-of-file handler, then every record
  INPUT_LIBRARY,  // ".lib" and ".a": the selected modules
  INPUT_SYMBOLS,  // ".syf" and ".SYF": an object whose code is ignored
};

struct LinkInput {
  std::string name;
  InputKind kind = INPUT_OBJECT;
  // The module records: an object file has one, made when it is first read;
  // a library one per selected module.
  std::vector<std::unique_ptr<LinkModule>> modules;
  // A library: per directory entry, whether pass 0 selected the module.
  std::vector<uint8_t> selected;
};

// Results of reading a record.
enum RecordStatus {
  RECORD_OK,       // a record to dispatch
  RECORD_DROPPED,  // a record that was read but must not be handled (too long)
  RECORD_STOP,     // the input cannot be read further
};

struct LinkReader {
  std::vector<LinkInput> inputs;
  int pass = 0;
  // The reading position.
  bool reading = false;    // an input is being read
  uint16_t fileIndex = 0;  // the current input
  uint16_t moduleIndex = 0;
  bool inLibrary = false;
  std::string fileName;          // the input's name
  std::string moduleName;        // the library module's name
  int recordCount = 0;           // records read in the current file or module
  LinkModule *module = nullptr;  // the module being read
  FILE *in = nullptr;
  // The current record.
  ObjRecord rec;
  // Byte orders of the run: little-endian until the first IDENT.
  ObjByteOrder order;
  bool firstIdentSeen = false;
  ObjIdent firstIdent;
  std::string machine;  // from the most recent IDENT
  // The file or module has had a COND_EXPR of value 0: the rest up to its
  // END is read and dropped.
  bool skipping = false;
  // Message positions: the text the position hook shows, and a source line
  // that replaces the input position for one message (relocation errors).
  std::string position;
  bool lineOverride = false;
  std::string overrideFile;
  int overrideLine = 0;
};
extern LinkReader lk_in;

// The kind of an input by its name's extension (".lib" and ".a" in any
// case; ".syf" or ".SYF" exactly).
InputKind reader_inputKind(const std::string &name);

// The message position hook (installed once): sets the message position to
// the current input and record count (after the inputs, the last input and
// 0), or to the override line.
void reader_positionHook();
// Sets the position to a file or library module being read, and clears it.
void reader_beginFile(uint16_t file, const std::string &name);
void reader_beginModule(const std::string &moduleName, uint16_t index);
void reader_endFile();

// Reads the next record of the current input into lk_in.rec and counts it
// (each fault once per position, as every pass reads the input again).
//  - fatal 380 for a type outside 1..23;
//  - error 506 for a body of 510 bytes or more: the record is dropped;
//  - error 505 when no header can be read, error 1044 when the body is
//    short: the input is not read further.
RecordStatus reader_next();

// The object code version of the module being read (0.0 outside).
ObjVersion reader_version();
// The module record being read (null outside a module).
inline LinkModule *reader_module() { return lk_in.module; }

// The body of the current record.
inline std::span<const uint8_t> reader_body() { return lk_in.rec.body; }

// A record body that its decoder found malformed (a name not ended inside
// the body, a field past its end): error 3080 with the record's type name.
void reader_malformed(uint8_t type);
// Reports malformed unless the status is OBJ_DECODE_OK; true when it was.
bool reader_decoded(ObjDecodeStatus status, uint8_t type);

// The IDENT handler of pass 0.
void ident_record();

// The place of a definition for messages: the file name, or
// "library(module)" for a library module; "" for no known file.
std::string reader_moduleLabel(uint16_t file, uint16_t module);
// The module record of a file and module index, or null.
LinkModule *reader_findModule(uint16_t file, uint16_t module);
// The short name of a module: a library module's name, else the file
// name, else "-".
std::string reader_moduleShortName(uint16_t file, uint16_t module);

#endif
