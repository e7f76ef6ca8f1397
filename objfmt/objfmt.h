// objfmt: the relocatable and linked object format, read and written in one
// place.
//
// An object file, a relocatable listing, a library module and a linked object
// are all sequences of records: a body length (u16, always little-endian), a
// type byte and the body.  A record holds at most 512 bytes with its 3-byte
// header, so a body is at most 509 bytes.  Multi-byte fields inside bodies
// follow the byte orders of the IDENT record (the assemblers write
// little-endian); names are byte strings ended by one NUL.
//
// This module knows the vocabulary (record types, relocation type byte,
// complex-expression codes, psect and symbol flags), builds records in a
// bounded buffer that never writes past its end, and decodes every record
// type into plain structs.  It reports nothing itself: each reader and writer
// turns the statuses below into its own numbered messages.
//
// Reading, in short:
//
//   ObjRecord rec;
//   ObjByteOrder order;                        // little-endian until an IDENT
//   while (objfmt_readRecord(in, rec) == OBJ_READ_OK) {
//     if (rec.type == OBJ_IDENT) { ObjIdent id; objfmt_decodeIdent(rec.body, id);
//                                  order = id.order; }
//     else if (rec.type == OBJ_SYM) { std::vector<ObjSymEntry> syms;
//                                     objfmt_decodeSym(rec.body, order, syms); }
//     ...
//   }
//
// Writing: open an ObjRecordBuf with its type, append fields or whole
// entries (each append is all or nothing and answers whether it fitted),
// then objfmt_writeRecord.
#ifndef ZV_OBJFMT_H
#define ZV_OBJFMT_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// ---------------------------------------------------------------------------
// Vocabulary

// Record types.  21 (SPACEBASE) is written by no assembler; 24 is one past
// the highest type and never occurs in a file.
enum : uint8_t {
  OBJ_TEXT = 1,
  OBJ_PSECT = 2,
  OBJ_RELOC = 3,
  OBJ_SYM = 4,
  OBJ_START = 5,
  OBJ_END = 6,
  OBJ_IDENT = 7,
  OBJ_XPSECT = 8,
  OBJ_SEGMENT = 9,
  OBJ_XSYM = 10,
  OBJ_SIGNAT = 11,
  OBJ_FNINFO = 12,
  OBJ_FNCONF = 13,
  OBJ_SEGSTART = 14,
  OBJ_PSECTLIM = 15,
  OBJ_LISTRELOC = 16,
  OBJ_LR_TEXT = 17,
  OBJ_LR_RELOC = 18,
  OBJ_COND_EXPR = 19,
  OBJ_DABS = 20,
  OBJ_SPACEBASE = 21,
  OBJ_FNALIGN = 22,
  OBJ_PSECTBOUND = 23,
  OBJ_RECRANGE = 24,
};

// The name of a record type for traces and dumps ("TEXT" ... "PSECTBOUND";
// 21 is "Unknown", 24 "RECRANGE"); NULL outside 1..24.
const char *objfmt_recordName(unsigned type);

// Record framing limits and the format version the assemblers write.
enum : size_t {
  OBJ_RECORD_SIZE = 512,  // header and body
  OBJ_HEADER_SIZE = 3,
  OBJ_MAX_BODY = OBJ_RECORD_SIZE - OBJ_HEADER_SIZE,  // 509
};
enum : uint8_t {
  OBJ_VERSION_MAJOR = 3,
  OBJ_VERSION_MINOR = 11,
};

// Relocation kinds: the high nibble of the relocation type byte.  The low
// nibble is the field size, in bytes for kinds 0 to 11 and in bits for the
// RELBITS kinds 12 to 15.  The RR kinds are relative to the field's
// location, the RS kinds give segment selectors.
enum : uint8_t {
  OBJ_RABS = 0,
  OBJ_RPSECT = 1,
  OBJ_RNAME = 2,
  OBJ_COMPLEX = 3,
  OBJ_RRABS = 4,
  OBJ_RRPSECT = 5,
  OBJ_RRNAME = 6,
  OBJ_RCOMPLEX = 7,
  OBJ_RSABS = 8,
  OBJ_RSPSECT = 9,
  OBJ_RSNAME = 10,
  OBJ_RUNASSIGNED = 11,
  OBJ_RELBITS_RABS = 12,
  OBJ_RELBITS_RPSECT = 13,
  OBJ_RELBITS_RNAME = 14,
  OBJ_RELBITS_COMPLEX = 15,
};
// The type byte 0x30 (COMPLEX of size 0) marks a range check.
enum : uint8_t { OBJ_RANGE_CHECK_TYPE = 0x30 };

constexpr uint8_t objfmt_relocType(unsigned kind, unsigned size) {
  return static_cast<uint8_t>(((kind & 15u) << 4) | (size & 15u));
}
constexpr unsigned objfmt_relocKind(uint8_t type) { return type >> 4; }
constexpr unsigned objfmt_relocSize(uint8_t type) { return type & 15u; }
// The RELBITS kinds count their size in bits.
constexpr bool objfmt_relocIsBits(uint8_t type) { return objfmt_relocKind(type) >= 12; }
// Kinds whose target is a complex expression (3, 7, 15) rather than a name.
constexpr bool objfmt_relocIsComplex(uint8_t type) {
  unsigned k = objfmt_relocKind(type);
  return k == OBJ_COMPLEX || k == OBJ_RCOMPLEX || k == OBJ_RELBITS_COMPLEX;
}
// The bytes a relocated field occupies: the size, or (bits + 7) / 8.
constexpr unsigned objfmt_relocFieldBytes(uint8_t type) {
  return objfmt_relocIsBits(type) ? (objfmt_relocSize(type) + 7) / 8 : objfmt_relocSize(type);
}

// Complex-expression codes: a postfix code ended by OBJ_RC_END (a range
// check ends with OBJ_RC_GE instead).  Binary operators follow their right
// operand and then their left operand; the value is left OP right.
enum : uint8_t {
  OBJ_RC_END = 0,
  OBJ_RC_LOW = 1,
  OBJ_RC_HIGH = 2,
  OBJ_RC_VAL = 3,  // u32 follows
  OBJ_RC_ADD = 4,
  OBJ_RC_SUB = 5,
  OBJ_RC_MUL = 6,
  OBJ_RC_DIV = 7,
  OBJ_RC_SHL = 8,
  OBJ_RC_SHR = 9,
  OBJ_RC_AND = 10,
  OBJ_RC_OR = 11,
  OBJ_RC_XOR = 12,
  OBJ_RC_NOT = 13,
  OBJ_RC_NEG = 14,
  OBJ_RC_BIT = 15,    // bit field; read, never written by the assemblers
  OBJ_RC_PSECT = 16,  // psect name follows
  OBJ_RC_MOD = 17,
  OBJ_RC_GE = 18,       // ends a range check
  OBJ_RC_KEY = 19,      // key text follows
  OBJ_RC_DEFINED = 20,  // symbol name follows
  OBJ_RC_ARM8R = 21,    // read, never written by the assemblers
  OBJ_RC_ASHR = 22,
  OBJ_RC_ABS = 23,
  OBJ_RC_SYMBOL = 32,        // symbol name follows
  OBJ_RC_REL_PSECT = 0x50,   // position-relative psect, name follows
  OBJ_RC_REL_SYMBOL = 0x60,  // position-relative symbol, name follows
  OBJ_RC_SEG_PSECT = 0x90,   // selector of a psect, name follows
  OBJ_RC_SEG_SYMBOL = 0xA0,  // selector of a symbol's psect, name follows
};

// What follows a code in the stream.
enum ObjExprOperand : uint8_t {
  OBJ_OPERAND_NONE,
  OBJ_OPERAND_U32,   // OBJ_RC_VAL
  OBJ_OPERAND_NAME,  // names and the key text
};
// Unknown codes carry nothing (a reader steps over the single byte).
ObjExprOperand objfmt_exprOperand(uint8_t code);
// The values a code takes from the stack: 0 for operands (and the key and
// end codes), 1 for unary and 2 for binary operators, -1 for unknown codes.
int objfmt_exprArity(uint8_t code);

// Psect flags (the PSECT record carries them masked with
// OBJ_PSECT_RECORD_MASK, PSECTBOUND with OBJ_PSECTBOUND_MASK).
enum : uint16_t {
  OBJ_PSECT_GLOBAL = 0x0010,
  OBJ_PSECT_PURE = 0x0020,
  OBJ_PSECT_OVRLD = 0x0040,
  OBJ_PSECT_ABS = 0x0080,
  OBJ_PSECT_BIGSEG = 0x0100,
  OBJ_PSECT_BASEPAGE = 0x0200,
  OBJ_PSECT_BITSEG = 0x0400,
  OBJ_PSECT_INPAGE = 0x0800,
  OBJ_PSECT_NOTE = 0x1000,
  OBJ_PSECT_RECORD_MASK = 0x14F0,
  OBJ_PSECTBOUND_MASK = 0x04F0,
  OBJ_PSECTBOUND_NAME_OFFSET = 13,
};

// Symbol flags: the kind in the low four bits, GLOBAL 0x10.
enum : uint16_t {
  OBJ_SYM_PLAIN = 0,
  OBJ_SYM_STACK = 1,
  OBJ_SYM_COMM = 2,
  OBJ_SYM_REG = 3,
  OBJ_SYM_LINENO = 4,
  OBJ_SYM_FILNAM = 5,
  OBJ_SYM_EXTERN = 6,
  OBJ_SYM_LOCAL = 7,
  OBJ_SYM_REDIRECT = 8,
  OBJ_SYM_KIND_MASK = 0x000F,
  OBJ_SYM_GLOBAL = 0x0010,
};

// FNINFO entry kinds.  The assemblers write 1 to 6 and 9.
enum : uint8_t {
  OBJ_FNCALL = 1,
  OBJ_FNARG = 2,
  OBJ_FNINDIR = 3,
  OBJ_FNADDR = 4,
  OBJ_FNSIZE = 5,
  OBJ_FNROOT = 6,
  OBJ_FNINDARG = 7,
  OBJ_FNSIGARG = 8,
  OBJ_FNBREAK = 9,
};

// ---------------------------------------------------------------------------
// Byte orders

// Entry k holds the position, within a field, of the byte of significance k
// (entry 0 is the least significant byte).  The default is little-endian.
struct ObjByteOrder {
  std::array<uint8_t, 4> order32{0, 1, 2, 3};
  std::array<uint8_t, 2> order16{0, 1};
};

// True when the tables are permutations (0..3 and 0..1).  The accessors
// below stay within their field even for other tables.
bool objfmt_orderValid(const ObjByteOrder &order);

uint16_t objfmt_get16(const ObjByteOrder &order, const uint8_t *field);
uint32_t objfmt_get32(const ObjByteOrder &order, const uint8_t *field);
// A 24-bit field uses entries 0 to 2 of the 32-bit table when entry 0 is 0,
// otherwise entries 1 to 3; the first of the three is the least significant.
uint32_t objfmt_get24(const ObjByteOrder &order, const uint8_t *field);
void objfmt_put16(const ObjByteOrder &order, uint8_t *field, uint16_t value);
void objfmt_put24(const ObjByteOrder &order, uint8_t *field, uint32_t value);
void objfmt_put32(const ObjByteOrder &order, uint8_t *field, uint32_t value);

// The object code version of an IDENT record; 0.0 when it carries none.
struct ObjVersion {
  uint8_t major = 0;
  uint8_t minor = 0;
};
constexpr bool objfmt_versionAtLeast(ObjVersion v, unsigned major, unsigned minor) {
  return v.major > major || (v.major == major && v.minor >= minor);
}

// ---------------------------------------------------------------------------
// Decoded records: one struct per record type, or per entry for the record
// types that hold a sequence of entries.

struct ObjIdent {
  ObjByteOrder order;
  std::string machine;
  bool hasVersion = false;  // two bytes follow the machine name
  ObjVersion version;
};

struct ObjText {
  uint32_t offset = 0;  // byte offset within the module's part of the psect
  std::string psect;
  std::vector<uint8_t> data;
};

struct ObjPsect {
  uint16_t flags = 0;
  std::string name;
};

// One code of a complex expression with what follows it.
struct ObjExprItem {
  uint8_t code = 0;
  uint32_t value = 0;  // OBJ_RC_VAL
  std::string name;    // name and key codes
};

// A complex expression: its codes without the terminator, and the
// terminator (OBJ_RC_END, or OBJ_RC_GE for a range check).
struct ObjExpr {
  std::vector<ObjExprItem> items;
  uint8_t end = OBJ_RC_END;
};

struct ObjRelocEntry {
  uint16_t offset = 0;  // within the data of the preceding TEXT record
  uint8_t type = 0;     // relocation type byte
  std::string name;     // psect or symbol name (non-complex kinds)
  ObjExpr expr;         // complex kinds
};

struct ObjSymEntry {
  uint32_t value = 0;
  uint16_t flags = 0;
  std::string psect;  // empty for absolute values; the target of a REDIRECT
  std::string name;
};

// START and SEGSTART.
struct ObjStart {
  uint32_t address = 0;
  std::string psect;
};

struct ObjXpsect {
  uint32_t size = 0;
  uint16_t reloc = 0;
  uint16_t selector = 0;
  uint8_t space = 0;
  uint8_t delta = 0;
  uint8_t reserved = 0;
  uint8_t type = 0;
  std::string name;       // at body offset 12
  bool hasClass = false;  // the body extends beyond the psect name
  std::string className;
  bool hasWith = false;  // the body extends beyond the class name
  std::string with;
};

// Linked objects only.
struct ObjSegmentEntry {
  uint32_t length = 0;
  uint32_t load = 0;
  uint16_t selector = 0;
  uint16_t pad = 0;
  uint32_t link = 0;
  std::string name;
};

// Linked objects only.
struct ObjXsymEntry {
  uint32_t value = 0;
  uint16_t flags = 0;
  uint16_t selector = 0;
  std::string psect;
  std::string name;
};

struct ObjSignatEntry {
  uint16_t signature = 0;
  std::string name;
};

// One FNINFO entry; the fields a kind does not use stay empty or 0.
//   FNCALL, FNARG, FNBREAK: name, name2        FNADDR, FNROOT: name
//   FNINDIR, FNINDARG: name, sig                FNSIZE: name, size1, size2
//   FNSIGARG: sig, sig2
struct ObjFninfoEntry {
  uint8_t kind = 0;
  std::string name;
  std::string name2;
  uint16_t sig = 0;
  uint16_t sig2 = 0;
  uint32_t size1 = 0;
  uint32_t size2 = 0;
};

struct ObjFnconf {
  std::string psect;
  std::string localPrefix;
  std::string argPrefix;
  bool hasDepth = false;  // bytes remain after the three names
  uint16_t depth = 0;
};

struct ObjPsectLim {
  uint32_t limit = 0;
  std::string name;  // at body offset 16
};

struct ObjListReloc {
  std::string rlfPath;
  std::string listPath;
};

// A listing field of the relocatable listing.
struct ObjLrReloc {
  uint32_t value = 0;       // what the assembler put into the field
  uint8_t fieldOffset = 0;  // where the field starts within those 4 bytes
  uint8_t type = 0;         // relocation type byte: a COMPLEX kind with the field's size
  uint8_t digits = 0;       // hexadecimal digits the listing shows
  ObjExpr expr;
};

struct ObjDabsEntry {
  uint8_t space = 0;
  uint32_t address = 0;
  uint32_t size = 0;
  std::string name;
};

struct ObjSpaceBase {
  uint8_t space = 0;
  uint32_t address = 0;
};

struct ObjFnalign {
  uint16_t list = 0;
  std::vector<std::string> names;
};

struct ObjPsectBound {
  uint8_t nameOffset = OBJ_PSECTBOUND_NAME_OFFSET;
  uint16_t flags = 0;
  uint32_t start = 0;
  uint32_t end = 0;
  uint8_t space = 0;
  uint8_t delta = 0;
  std::string name;
  bool hasClass = false;
  std::string className;
};

// ---------------------------------------------------------------------------
// Reading records

struct ObjRecord {
  uint8_t type = 0;
  uint16_t length = 0;        // body length from the header
  std::vector<uint8_t> body;  // `length` bytes after a complete read
};

enum ObjReadStatus {
  OBJ_READ_OK,
  OBJ_READ_EOF,           // no byte of a header was left
  OBJ_READ_SHORT_HEADER,  // one or two header bytes, then the end
  OBJ_READ_SHORT_BODY,    // the body is shorter than its length (body holds what was read)
};

// Reads one record of any type and length; the caller applies its own
// limits (type range, body length).
ObjReadStatus objfmt_readRecord(FILE *in, ObjRecord &rec);
// The same from memory, starting at `pos`, which moves past the record.
ObjReadStatus objfmt_readRecordAt(std::span<const uint8_t> data, size_t &pos, ObjRecord &rec);

// Decoding statuses.  Entries decoded before a fault are kept.
enum ObjDecodeStatus {
  OBJ_DECODE_OK,
  OBJ_DECODE_SHORT,     // a fixed field runs past the end of the body
  OBJ_DECODE_NO_NUL,    // a name is not ended inside the body
  OBJ_DECODE_BAD_KIND,  // FNINFO kind 0 or above 9 (decoding stops there)
  OBJ_DECODE_BAD_TYPE,  // objfmt_decodeRecord: a type outside 1..23
};

ObjDecodeStatus objfmt_decodeIdent(std::span<const uint8_t> body, ObjIdent &out);
// Data length = body length - 5 - psect-name length; OBJ_DECODE_SHORT when
// that is negative.
ObjDecodeStatus objfmt_decodeText(std::span<const uint8_t> body, const ObjByteOrder &order,
                                  ObjText &out);
ObjDecodeStatus objfmt_decodePsect(std::span<const uint8_t> body, const ObjByteOrder &order,
                                   ObjPsect &out);
ObjDecodeStatus objfmt_decodeReloc(std::span<const uint8_t> body, const ObjByteOrder &order,
                                   std::vector<ObjRelocEntry> &out);
ObjDecodeStatus objfmt_decodeSym(std::span<const uint8_t> body, const ObjByteOrder &order,
                                 std::vector<ObjSymEntry> &out);
// START and SEGSTART.
ObjDecodeStatus objfmt_decodeStart(std::span<const uint8_t> body, const ObjByteOrder &order,
                                   ObjStart &out);
// Every field as the body holds it; the class and "with" names are read
// when the body extends beyond the previous name (see objfmt_xpsectGates
// for the version-dependent fields).
ObjDecodeStatus objfmt_decodeXpsect(std::span<const uint8_t> body, const ObjByteOrder &order,
                                    ObjXpsect &out);
ObjDecodeStatus objfmt_decodeSegment(std::span<const uint8_t> body, const ObjByteOrder &order,
                                     std::vector<ObjSegmentEntry> &out);
ObjDecodeStatus objfmt_decodeXsym(std::span<const uint8_t> body, const ObjByteOrder &order,
                                  std::vector<ObjXsymEntry> &out);
ObjDecodeStatus objfmt_decodeSignat(std::span<const uint8_t> body, const ObjByteOrder &order,
                                    std::vector<ObjSignatEntry> &out);
ObjDecodeStatus objfmt_decodeFninfo(std::span<const uint8_t> body, const ObjByteOrder &order,
                                    std::vector<ObjFninfoEntry> &out);
// The depth is read when bytes remain after the three names.
ObjDecodeStatus objfmt_decodeFnconf(std::span<const uint8_t> body, const ObjByteOrder &order,
                                    ObjFnconf &out);
ObjDecodeStatus objfmt_decodePsectLim(std::span<const uint8_t> body, const ObjByteOrder &order,
                                      ObjPsectLim &out);
ObjDecodeStatus objfmt_decodeListReloc(std::span<const uint8_t> body, ObjListReloc &out);
// The text of an LR_TEXT body: up to its first NUL or to its end.
std::string objfmt_lrText(std::span<const uint8_t> body);
// Entries until the end of the body (the assemblers write one per record).
ObjDecodeStatus objfmt_decodeLrReloc(std::span<const uint8_t> body, const ObjByteOrder &order,
                                     std::vector<ObjLrReloc> &out);
ObjDecodeStatus objfmt_decodeCondExpr(std::span<const uint8_t> body, const ObjByteOrder &order,
                                      ObjExpr &out);
ObjDecodeStatus objfmt_decodeDabs(std::span<const uint8_t> body, const ObjByteOrder &order,
                                  std::vector<ObjDabsEntry> &out);
ObjDecodeStatus objfmt_decodeSpaceBase(std::span<const uint8_t> body, const ObjByteOrder &order,
                                       ObjSpaceBase &out);
ObjDecodeStatus objfmt_decodeFnalign(std::span<const uint8_t> body, const ObjByteOrder &order,
                                     std::vector<ObjFnalign> &out);
// The psect name is read at the offset the first byte gives.
ObjDecodeStatus objfmt_decodePsectBound(std::span<const uint8_t> body, const ObjByteOrder &order,
                                        ObjPsectBound &out);

// Any record, by its type: the field of `out` for that type is filled
// (START and SEGSTART share `start`; END has no fields).
struct ObjDecoded {
  uint8_t type = 0;
  ObjIdent ident;
  ObjText text;
  ObjPsect psect;
  std::vector<ObjRelocEntry> relocs;
  std::vector<ObjSymEntry> syms;
  ObjStart start;
  ObjXpsect xpsect;
  std::vector<ObjSegmentEntry> segments;
  std::vector<ObjXsymEntry> xsyms;
  std::vector<ObjSignatEntry> signats;
  std::vector<ObjFninfoEntry> fninfo;
  ObjFnconf fnconf;
  ObjPsectLim psectLim;
  ObjListReloc listReloc;
  std::string lrText;
  std::vector<ObjLrReloc> lrRelocs;
  ObjExpr condExpr;
  std::vector<ObjDabsEntry> dabs;
  ObjSpaceBase spaceBase;
  std::vector<ObjFnalign> fnalign;
  ObjPsectBound psectBound;
};
ObjDecodeStatus objfmt_decodeRecord(const ObjRecord &rec, const ObjByteOrder &order,
                                    ObjDecoded &out);

// A complex expression from `pos` (moved past its terminator): codes until
// OBJ_RC_END or OBJ_RC_GE.  Unknown codes are kept as items without
// operands.  OBJ_DECODE_SHORT when the body ends first.
ObjDecodeStatus objfmt_decodeExpr(std::span<const uint8_t> body, size_t &pos,
                                  const ObjByteOrder &order, ObjExpr &out);

// The fields an older object version does not have, as a reader of that
// version takes them: selector before 1.0, type before 1.1 and space before
// 3.3 are 0; delta before 3.4 is 1; "with" before 3.5 is none.
void objfmt_xpsectGates(ObjXpsect &xpsect, ObjVersion version);
// The FNCONF depth before 3.4 (or when absent) is 0: no limit.
void objfmt_fnconfGates(ObjFnconf &fnconf, ObjVersion version);

// ---------------------------------------------------------------------------
// Building records

// One record being built: header and body in a fixed 512-byte buffer.  Every
// append either fits completely or changes nothing and answers false, so a
// body never exceeds OBJ_MAX_BODY.
struct ObjRecordBuf {
  std::array<uint8_t, OBJ_RECORD_SIZE> bytes{};
  size_t pos = OBJ_HEADER_SIZE;  // write position within `bytes`
  ObjByteOrder order;            // of the multi-byte fields
};

// Empties the buffer and sets its type.
void objbuf_open(ObjRecordBuf &buf, uint8_t type);
void objbuf_setType(ObjRecordBuf &buf, uint8_t type);
inline uint8_t objbuf_type(const ObjRecordBuf &buf) { return buf.bytes[2]; }
inline size_t objbuf_length(const ObjRecordBuf &buf) { return buf.pos - OBJ_HEADER_SIZE; }
inline size_t objbuf_room(const ObjRecordBuf &buf) { return OBJ_RECORD_SIZE - buf.pos; }
inline bool objbuf_empty(const ObjRecordBuf &buf) { return buf.pos == OBJ_HEADER_SIZE; }
inline const uint8_t *objbuf_body(const ObjRecordBuf &buf) {
  return buf.bytes.data() + OBJ_HEADER_SIZE;
}
// Cuts the body back to `length` bytes (no-op when it is shorter).
void objbuf_truncate(ObjRecordBuf &buf, size_t length);

bool objbuf_put8(ObjRecordBuf &buf, uint8_t value);
bool objbuf_put16(ObjRecordBuf &buf, uint16_t value);
bool objbuf_put32(ObjRecordBuf &buf, uint32_t value);
bool objbuf_putBytes(ObjRecordBuf &buf, std::span<const uint8_t> bytes);
// The text and its NUL (a text holding a NUL is cut there).
bool objbuf_putName(ObjRecordBuf &buf, std::string_view name);
// Listing text without a terminator.
bool objbuf_putText(ObjRecordBuf &buf, std::string_view text);

// Stores the body length in the header; the frame is then the first
// 3 + length bytes of `bytes`.
std::span<const uint8_t> objbuf_frame(ObjRecordBuf &buf);

// Writes the framed record; false when fewer bytes were written.
bool objfmt_writeRecord(FILE *out, ObjRecordBuf &buf);
// Appends the framed record to a byte vector.
void objfmt_appendRecord(std::vector<uint8_t> &out, ObjRecordBuf &buf);

// Bytes a name field takes (text and NUL).
inline size_t objfmt_nameSize(std::string_view name) { return name.size() + 1; }

// Whole records: each opens the buffer with its type and fills it; false
// (and the buffer left empty) when the record does not fit one body.
bool objfmt_encodeIdent(ObjRecordBuf &buf, const ObjIdent &ident);
bool objfmt_encodePsect(ObjRecordBuf &buf, const ObjPsect &psect);
// START or SEGSTART, by `type`.
bool objfmt_encodeStart(ObjRecordBuf &buf, uint8_t type, const ObjStart &start);
bool objfmt_encodeEnd(ObjRecordBuf &buf);
// The class and "with" names are written when hasClass / hasWith are set
// (the assemblers always write both).
bool objfmt_encodeXpsect(ObjRecordBuf &buf, const ObjXpsect &xpsect);
bool objfmt_encodeFnconf(ObjRecordBuf &buf, const ObjFnconf &fnconf);
bool objfmt_encodePsectLim(ObjRecordBuf &buf, const ObjPsectLim &lim);
bool objfmt_encodeListReloc(ObjRecordBuf &buf, const ObjListReloc &lr);
bool objfmt_encodeSpaceBase(ObjRecordBuf &buf, const ObjSpaceBase &sb);
bool objfmt_encodePsectBound(ObjRecordBuf &buf, const ObjPsectBound &bound);
bool objfmt_encodeCondExpr(ObjRecordBuf &buf, const ObjExpr &expr);
bool objfmt_encodeText(ObjRecordBuf &buf, const ObjText &text);

// Entries appended to an open buffer of their record type; false (nothing
// appended) when the entry does not fit the room left.
bool objfmt_putSym(ObjRecordBuf &buf, const ObjSymEntry &entry);
bool objfmt_putXsym(ObjRecordBuf &buf, const ObjXsymEntry &entry);
bool objfmt_putSegment(ObjRecordBuf &buf, const ObjSegmentEntry &entry);
bool objfmt_putSignat(ObjRecordBuf &buf, const ObjSignatEntry &entry);
bool objfmt_putDabs(ObjRecordBuf &buf, const ObjDabsEntry &entry);
bool objfmt_putFninfo(ObjRecordBuf &buf, const ObjFninfoEntry &entry);
bool objfmt_putReloc(ObjRecordBuf &buf, const ObjRelocEntry &entry);
bool objfmt_putLrReloc(ObjRecordBuf &buf, const ObjLrReloc &entry);
// The codes of an expression and its terminator.
bool objfmt_putExpr(ObjRecordBuf &buf, const ObjExpr &expr);

// Sizes of entries as the functions above write them.
size_t objfmt_symEntrySize(const ObjSymEntry &entry);
size_t objfmt_fninfoEntrySize(const ObjFninfoEntry &entry);
size_t objfmt_exprSize(const ObjExpr &expr);  // terminator included

#endif
