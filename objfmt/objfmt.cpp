/*
 * Converts the records of object modules between bytes and structs, in both directions. A record
 * is a 16-bit length, a type byte and a body; the read functions cut a file or a memory range into
 * records, and objfmt_decodeRecord picks the body decoder by type. Decoders read through a Cursor
 * whose first fault sticks, and take multi-byte fields in the byte order the caller passes. For
 * output, an ObjRecordBuf is opened, filled by put functions that add a whole entry or nothing,
 * and given its length by objbuf_frame when it is written or appended.
 */
#include "objfmt.h"

#include <cstring>

// ---------------------------------------------------------------------------
// Vocabulary

const char *objfmt_recordName(unsigned type) {
  // Indexed by the type number, so the order of the names is fixed. Type 0 and types from 25 up
  // give a null pointer, which callers must expect.
  static const char *const names[] = {nullptr,    "TEXT",      "PSECT",   "RELOC",      "SYM",
                                      "START",    "END",       "IDENT",   "XPSECT",     "SEGMENT",
                                      "XSYM",     "SIGNAT",    "FNINFO",  "FNCONF",     "SEGSTART",
                                      "PSECTLIM", "LISTRELOC", "LR_TEXT", "LR_RELOC",   "COND_EXPR",
                                      "DABS",     "Unknown",   "FNALIGN", "PSECTBOUND", "RECRANGE"};
  return type < sizeof names / sizeof names[0] ? names[type] : nullptr;
}

// Tells what follows a code byte. The decoder, the encoder and the size function for expressions
// all ask here, so a new code with an operand has to be added in this one place for them to agree.
// An unknown code counts as having no operand.
ObjExprOperand objfmt_exprOperand(uint8_t code) {
  switch (code) {
    case OBJ_RC_VAL:
      return OBJ_OPERAND_U32;
    case OBJ_RC_PSECT:
    case OBJ_RC_KEY:
    case OBJ_RC_DEFINED:
    case OBJ_RC_SYMBOL:
    case OBJ_RC_REL_PSECT:
    case OBJ_RC_REL_SYMBOL:
    case OBJ_RC_SEG_PSECT:
    case OBJ_RC_SEG_SYMBOL:
      return OBJ_OPERAND_NAME;
    default:
      return OBJ_OPERAND_NONE;
  }
}

// The number of values an operator takes; codes that end an expression or supply a value give 0.
// The -1 marks an unknown code, which objfmt_exprOperand cannot tell from a plain operator.
int objfmt_exprArity(uint8_t code) {
  switch (code) {
    case OBJ_RC_END:
    case OBJ_RC_VAL:
    case OBJ_RC_PSECT:
    case OBJ_RC_KEY:
    case OBJ_RC_DEFINED:
    case OBJ_RC_SYMBOL:
    case OBJ_RC_REL_PSECT:
    case OBJ_RC_REL_SYMBOL:
    case OBJ_RC_SEG_PSECT:
    case OBJ_RC_SEG_SYMBOL:
      return 0;
    case OBJ_RC_LOW:
    case OBJ_RC_HIGH:
    case OBJ_RC_NOT:
    case OBJ_RC_NEG:
    case OBJ_RC_ARM8R:
    case OBJ_RC_ABS:
      return 1;
    case OBJ_RC_ADD:
    case OBJ_RC_SUB:
    case OBJ_RC_MUL:
    case OBJ_RC_DIV:
    case OBJ_RC_SHL:
    case OBJ_RC_SHR:
    case OBJ_RC_AND:
    case OBJ_RC_OR:
    case OBJ_RC_XOR:
    case OBJ_RC_BIT:
    case OBJ_RC_MOD:
    case OBJ_RC_GE:
    case OBJ_RC_ASHR:
      return 2;
    default:
      return -1;
  }
}

// ---------------------------------------------------------------------------
// Byte orders

bool objfmt_orderValid(const ObjByteOrder &order) {
  // Each position sets one bit, so the masks come out full only if every position occurs exactly
  // once. For example 0,1,1,3 gives 0xB, not 0xF, and is refused.
  unsigned seen32 = 0, seen16 = 0;
  for (uint8_t p : order.order32) {
    // The range test has to precede the shift, since shifting by 32 or more is undefined.
    if (p > 3) return false;
    seen32 |= 1u << p;
  }
  for (uint8_t p : order.order16) {
    if (p > 1) return false;
    seen16 |= 1u << p;
  }
  return seen32 == 0xF && seen16 == 0x3;
}

// Positions are taken within the field whatever the tables hold, so that a
// damaged IDENT record can never move an access outside its field.
uint16_t objfmt_get16(const ObjByteOrder &order, const uint8_t *field) {
  // order16[0] is the place of the low byte. With the order 1,0 the bytes 12 34 (hex) give 0x34 |
  // 0x12 << 8 = 0x1234.
  return static_cast<uint16_t>(field[order.order16[0] & 1] | (field[order.order16[1] & 1] << 8));
}

// order32[k] is the place of the byte that counts 256 to the power k. With the order 3,2,1,0 the
// bytes 00 00 01 02 give 2 from place 3 and 1 << 8 from place 2, so 0x102.
uint32_t objfmt_get32(const ObjByteOrder &order, const uint8_t *field) {
  uint32_t v = 0;
  for (unsigned k = 0; k < 4; ++k)
    v |= static_cast<uint32_t>(field[order.order32[k] & 3]) << (8 * k);
  return v;
}

// Derives the place of byte k in a 3-byte field from the 32-bit order, leaving out the entry for
// one of the four bytes. The order 0,1,2,3 uses its first three entries and gives 0,1,2; the order
// 3,2,1,0 skips its first entry and gives 2,1,0. The final remainder keeps the place below 3 for
// other tables.
static unsigned pos24(const ObjByteOrder &order, unsigned k) {
  unsigned first = order.order32[0] == 0 ? 0 : 1;
  return (order.order32[first + k] & 3) % 3;
}

uint32_t objfmt_get24(const ObjByteOrder &order, const uint8_t *field) {
  uint32_t v = 0;
  for (unsigned k = 0; k < 3; ++k) v |= static_cast<uint32_t>(field[pos24(order, k)]) << (8 * k);
  return v;
}

void objfmt_put16(const ObjByteOrder &order, uint8_t *field, uint16_t value) {
  field[order.order16[0] & 1] = static_cast<uint8_t>(value);
  field[order.order16[1] & 1] = static_cast<uint8_t>(value >> 8);
}

// The top eight bits of the value are dropped without notice, so the caller has to check the
// range.
void objfmt_put24(const ObjByteOrder &order, uint8_t *field, uint32_t value) {
  for (unsigned k = 0; k < 3; ++k) field[pos24(order, k)] = static_cast<uint8_t>(value >> (8 * k));
}

void objfmt_put32(const ObjByteOrder &order, uint8_t *field, uint32_t value) {
  for (unsigned k = 0; k < 4; ++k)
    field[order.order32[k] & 3] = static_cast<uint8_t>(value >> (8 * k));
}

// ---------------------------------------------------------------------------
// Reading records

static ObjReadStatus headerStatus(size_t got) {
  // Nothing at all is a regular end of input; one or two bytes are the start of a header that was
  // cut off.
  return got == 0 ? OBJ_READ_EOF : OBJ_READ_SHORT_HEADER;
}

// On OBJ_READ_EOF and OBJ_READ_SHORT_HEADER the body is empty but length and type keep their
// former values, so look at the status first. On OBJ_READ_SHORT_BODY both are set, length is what
// the header claims, and the body holds just the bytes that came.
ObjReadStatus objfmt_readRecord(FILE *in, ObjRecord &rec) {
  uint8_t header[OBJ_HEADER_SIZE];
  size_t got = fread(header, 1, sizeof header, in);
  rec.body.clear();
  if (got < sizeof header) return headerStatus(got);
  // The length is little-endian whatever byte order the module uses, since it is needed to read
  // the IDENT record itself. Header bytes 10 02 (hex) mean 0x210, or 528 body bytes.
  rec.length = static_cast<uint16_t>(header[0] | (header[1] << 8));
  rec.type = header[2];
  rec.body.resize(rec.length);
  // A body of length 0 is complete without a read; the data pointer of an empty vector may be
  // null.
  size_t n = rec.length ? fread(rec.body.data(), 1, rec.length, in) : 0;
  if (n < rec.length) {
    rec.body.resize(n);
    return OBJ_READ_SHORT_BODY;
  }
  return OBJ_READ_OK;
}

// The same contract as objfmt_readRecord for data in memory. pos moves past whatever was taken, so
// repeated calls walk the records, and input that is cut short leaves it at the end of the data.
ObjReadStatus objfmt_readRecordAt(std::span<const uint8_t> data, size_t &pos, ObjRecord &rec) {
  rec.body.clear();
  // A pos beyond the end counts as nothing left; a plain subtraction would wrap to a huge number.
  size_t left = pos < data.size() ? data.size() - pos : 0;
  if (left < OBJ_HEADER_SIZE) {
    pos += left;
    return headerStatus(left);
  }
  rec.length = static_cast<uint16_t>(data[pos] | (data[pos + 1] << 8));
  rec.type = data[pos + 2];
  pos += OBJ_HEADER_SIZE;
  left -= OBJ_HEADER_SIZE;
  size_t n = rec.length < left ? rec.length : left;
  rec.body.assign(data.begin() + static_cast<ptrdiff_t>(pos),
                  data.begin() + static_cast<ptrdiff_t>(pos + n));
  pos += n;
  return n < rec.length ? OBJ_READ_SHORT_BODY : OBJ_READ_OK;
}

namespace {

// A read position in a body; the first fault sticks and later reads give 0
// and empty names.
struct Cursor {
  // A view, not a copy: the bytes, and the order referred to below, must outlive the cursor.
  std::span<const uint8_t> body;
  size_t pos = 0;
  const ObjByteOrder &order;
  ObjDecodeStatus status = OBJ_DECODE_OK;

  Cursor(std::span<const uint8_t> b, const ObjByteOrder &o, size_t start = 0)
      : body(b), pos(start), order(o) {}

  bool ok() const { return status == OBJ_DECODE_OK; }
  bool atEnd() const { return pos >= body.size(); }
  size_t left() const { return pos < body.size() ? body.size() - pos : 0; }

  // Checks that n bytes remain before a read. On a shortage the position jumps to the end as well,
  // so loops that test atEnd stop too.
  bool need(size_t n) {
    if (!ok()) return false;
    if (left() < n) {
      status = OBJ_DECODE_SHORT;
      pos = body.size();
      return false;
    }
    return true;
  }
  // A 0 from this or the other readers may be data or a fault; ok() tells which.
  uint8_t u8() {
    if (!need(1)) return 0;
    return body[pos++];
  }
  uint16_t u16() {
    if (!need(2)) return 0;
    uint16_t v = objfmt_get16(order, body.data() + pos);
    pos += 2;
    return v;
  }
  uint32_t u32() {
    if (!need(4)) return 0;
    uint32_t v = objfmt_get32(order, body.data() + pos);
    pos += 4;
    return v;
  }
  // Takes the bytes up to a NUL that must lie inside the body, and steps over it: from "ab", NUL,
  // "c" it returns "ab" and moves on by 3. Without a NUL the rest of the body is given up, not
  // returned as a name.
  std::string name() {
    if (!ok()) return {};
    const uint8_t *start = body.data() + pos;
    // memchr is left out when nothing remains, as the pointer may then be null.
    const void *nul = left() ? memchr(start, 0, left()) : nullptr;
    if (!nul) {
      status = OBJ_DECODE_NO_NUL;
      pos = body.size();
      return {};
    }
    size_t n = static_cast<const uint8_t *>(nul) - start;
    std::string s(reinterpret_cast<const char *>(start), n);
    pos += n + 1;
    return s;
  }
};

}  // namespace

// Fills the order parameter of Cursor for IDENT and LISTRELOC bodies, which consist of single
// bytes and names and so do not depend on a byte order.
static const ObjByteOrder kLittleEndian{};

// A body that is a sequence of entries: `read` takes one entry from the
// cursor; entries read before a fault are kept.
template <typename Entry, typename Read>
static ObjDecodeStatus decodeEntries(std::span<const uint8_t> body, const ObjByteOrder &order,
                                     std::vector<Entry> &out, Read read) {
  out.clear();
  Cursor c(body, order);
  // The loop ends because each `read` takes at least one byte or sets a fault. An empty body is a
  // valid sequence of no entries.
  while (c.ok() && !c.atEnd()) {
    Entry e;
    read(c, e);
    // The entry in which the fault occurred is half filled and is dropped.
    if (c.ok()) out.push_back(std::move(e));
  }
  return c.status;
}

ObjDecodeStatus objfmt_decodeIdent(std::span<const uint8_t> body, ObjIdent &out) {
  out = {};
  Cursor c(body, kLittleEndian);
  for (uint8_t &b : out.order.order32) b = c.u8();
  for (uint8_t &b : out.order.order16) b = c.u8();
  out.machine = c.name();
  // The version is optional: with fewer than two bytes after the machine name it counts as absent,
  // and a single leftover byte is no fault.
  if (c.ok() && c.left() >= 2) {
    out.hasVersion = true;
    out.version.major = c.u8();
    out.version.minor = c.u8();
  }
  // After any fault the default order is put back, so a caller never gets a partly read one.
  if (!c.ok()) out.order = ObjByteOrder{};
  return c.status;
}

ObjDecodeStatus objfmt_decodeText(std::span<const uint8_t> body, const ObjByteOrder &order,
                                  ObjText &out) {
  out = {};
  Cursor c(body, order);
  out.offset = c.u32();
  out.psect = c.name();
  // The data has no length of its own: it is what remains after the name, possibly nothing.
  if (c.ok()) out.data.assign(body.begin() + static_cast<ptrdiff_t>(c.pos), body.end());
  return c.status;
}

ObjDecodeStatus objfmt_decodePsect(std::span<const uint8_t> body, const ObjByteOrder &order,
                                   ObjPsect &out) {
  out = {};
  Cursor c(body, order);
  out.flags = c.u16();
  out.name = c.name();
  return c.status;
}

// pos is both input and output: decoding starts there, and on success it ends just behind the
// terminator, which lets an expression sit in the middle of a larger entry. Items read before a
// fault are kept.
ObjDecodeStatus objfmt_decodeExpr(std::span<const uint8_t> body, size_t &pos,
                                  const ObjByteOrder &order, ObjExpr &out) {
  out = {};
  Cursor c(body, order, pos);
  for (;;) {
    uint8_t code = c.u8();
    // A failed read gives 0, which must not be taken for a code.
    if (!c.ok()) break;
    // Either code closes the expression, and which one it was is kept in out.end, not among the
    // items. objfmt_putExpr writes it back from there.
    if (code == OBJ_RC_END || code == OBJ_RC_GE) {
      out.end = code;
      break;
    }
    ObjExprItem item;
    item.code = code;
    switch (objfmt_exprOperand(code)) {
      case OBJ_OPERAND_U32:
        item.value = c.u32();
        break;
      case OBJ_OPERAND_NAME:
        item.name = c.name();
        break;
      case OBJ_OPERAND_NONE:
        break;
    }
    if (!c.ok()) break;
    out.items.push_back(std::move(item));
  }
  pos = c.pos;
  return c.status;
}

ObjDecodeStatus objfmt_decodeReloc(std::span<const uint8_t> body, const ObjByteOrder &order,
                                   std::vector<ObjRelocEntry> &out) {
  return decodeEntries(body, order, out, [](Cursor &c, ObjRelocEntry &e) {
    e.offset = c.u16();
    e.type = c.u8();
    // The type decides whether a name or an expression follows. The expression decoder starts a
    // cursor of its own and its status replaces this one, so it runs only when no earlier fault
    // would be overwritten.
    if (!objfmt_relocIsComplex(e.type))
      e.name = c.name();
    else if (c.ok())
      c.status = objfmt_decodeExpr(c.body, c.pos, c.order, e.expr);
  });
}

ObjDecodeStatus objfmt_decodeSym(std::span<const uint8_t> body, const ObjByteOrder &order,
                                 std::vector<ObjSymEntry> &out) {
  // An entry takes at least 8 bytes: 4 for the value, 2 for the flags and a NUL for each of the
  // two names.
  return decodeEntries(body, order, out, [](Cursor &c, ObjSymEntry &e) {
    e.value = c.u32();
    e.flags = c.u16();
    e.psect = c.name();
    e.name = c.name();
  });
}

// Also serves SEGSTART records, which have the same body.
ObjDecodeStatus objfmt_decodeStart(std::span<const uint8_t> body, const ObjByteOrder &order,
                                   ObjStart &out) {
  out = {};
  Cursor c(body, order);
  out.address = c.u32();
  out.psect = c.name();
  return c.status;
}

ObjDecodeStatus objfmt_decodeXpsect(std::span<const uint8_t> body, const ObjByteOrder &order,
                                    ObjXpsect &out) {
  out = {};
  Cursor c(body, order);
  out.size = c.u32();
  out.reloc = c.u16();
  out.selector = c.u16();
  out.space = c.u8();
  out.delta = c.u8();
  out.reserved = c.u8();
  out.type = c.u8();
  out.name = c.name();
  // The tail is optional and told apart by position alone: the first extra name is the class, the
  // second is `with`. There can be no second without a first.
  if (c.ok() && !c.atEnd()) {
    out.hasClass = true;
    out.className = c.name();
    if (c.ok() && !c.atEnd()) {
      out.hasWith = true;
      out.with = c.name();
    }
  }
  return c.status;
}

ObjDecodeStatus objfmt_decodeSegment(std::span<const uint8_t> body, const ObjByteOrder &order,
                                     std::vector<ObjSegmentEntry> &out) {
  // The fixed part is 4 + 4 + 2 + 2 + 4 = 16 bytes, with the name after it.
  return decodeEntries(body, order, out, [](Cursor &c, ObjSegmentEntry &e) {
    e.length = c.u32();
    e.load = c.u32();
    e.selector = c.u16();
    e.pad = c.u16();
    e.link = c.u32();
    e.name = c.name();
  });
}

ObjDecodeStatus objfmt_decodeXsym(std::span<const uint8_t> body, const ObjByteOrder &order,
                                  std::vector<ObjXsymEntry> &out) {
  // Like a SYM entry with a selector between flags and names, so at least 10 bytes instead of 8.
  return decodeEntries(body, order, out, [](Cursor &c, ObjXsymEntry &e) {
    e.value = c.u32();
    e.flags = c.u16();
    e.selector = c.u16();
    e.psect = c.name();
    e.name = c.name();
  });
}

ObjDecodeStatus objfmt_decodeSignat(std::span<const uint8_t> body, const ObjByteOrder &order,
                                    std::vector<ObjSignatEntry> &out) {
  return decodeEntries(body, order, out, [](Cursor &c, ObjSignatEntry &e) {
    e.signature = c.u16();
    e.name = c.name();
  });
}

// The kind byte decides the layout of each entry, so the cases here, in objfmt_putFninfo and in
// objfmt_fninfoEntrySize have to change together.
ObjDecodeStatus objfmt_decodeFninfo(std::span<const uint8_t> body, const ObjByteOrder &order,
                                    std::vector<ObjFninfoEntry> &out) {
  return decodeEntries(body, order, out, [](Cursor &c, ObjFninfoEntry &e) {
    e.kind = c.u8();
    switch (e.kind) {
      case OBJ_FNCALL:
      case OBJ_FNARG:
      case OBJ_FNBREAK:
        e.name = c.name();
        e.name2 = c.name();
        break;
      case OBJ_FNINDIR:
      case OBJ_FNINDARG:
        e.name = c.name();
        e.sig = c.u16();
        break;
      case OBJ_FNADDR:
      case OBJ_FNROOT:
        e.name = c.name();
        break;
      case OBJ_FNSIZE:
        e.name = c.name();
        e.size1 = c.u32();
        e.size2 = c.u32();
        break;
      case OBJ_FNSIGARG:
        e.sig = c.u16();
        e.sig2 = c.u16();
        break;
      default:
        // The length of an unknown kind cannot be known, so the start of the next entry cannot be
        // found and decoding stops; the entries before it are kept.
        if (c.ok()) c.status = OBJ_DECODE_BAD_KIND;
        break;
    }
  });
}

ObjDecodeStatus objfmt_decodeFnconf(std::span<const uint8_t> body, const ObjByteOrder &order,
                                    ObjFnconf &out) {
  out = {};
  Cursor c(body, order);
  out.psect = c.name();
  out.localPrefix = c.name();
  out.argPrefix = c.name();
  // A body that ends after the third name simply has no depth, but one stray byte there is a
  // fault, and hasDepth then stays false.
  if (c.ok() && !c.atEnd()) {
    out.depth = c.u16();
    out.hasDepth = c.ok();
  }
  return c.status;
}

ObjDecodeStatus objfmt_decodePsectLim(std::span<const uint8_t> body, const ObjByteOrder &order,
                                      ObjPsectLim &out) {
  out = {};
  Cursor c(body, order);
  out.limit = c.u32();
  // Twelve bytes are passed over unread; objfmt_encodePsectLim writes them as zeros. need comes
  // first so that pos cannot run beyond the body.
  if (c.need(12)) c.pos += 12;
  out.name = c.name();
  return c.status;
}

ObjDecodeStatus objfmt_decodeListReloc(std::span<const uint8_t> body, ObjListReloc &out) {
  out = {};
  Cursor c(body, kLittleEndian);
  out.rlfPath = c.name();
  out.listPath = c.name();
  return c.status;
}

// The text may fill the body without a closing NUL, so unlike the name fields it cannot fail.
std::string objfmt_lrText(std::span<const uint8_t> body) {
  if (body.empty()) return {};
  const void *nul = memchr(body.data(), 0, body.size());
  size_t n = nul ? static_cast<const uint8_t *>(nul) - body.data() : body.size();
  return std::string(reinterpret_cast<const char *>(body.data()), n);
}

ObjDecodeStatus objfmt_decodeLrReloc(std::span<const uint8_t> body, const ObjByteOrder &order,
                                     std::vector<ObjLrReloc> &out) {
  return decodeEntries(body, order, out, [](Cursor &c, ObjLrReloc &e) {
    e.value = c.u32();
    e.fieldOffset = c.u8();
    e.type = c.u8();
    e.digits = c.u8();
    // The guard is the one objfmt_decodeReloc needs: the nested status must not overwrite an
    // earlier fault.
    if (c.ok()) c.status = objfmt_decodeExpr(c.body, c.pos, c.order, e.expr);
  });
}

// Bytes after the terminator are ignored, as the end position is thrown away.
ObjDecodeStatus objfmt_decodeCondExpr(std::span<const uint8_t> body, const ObjByteOrder &order,
                                      ObjExpr &out) {
  size_t pos = 0;
  return objfmt_decodeExpr(body, pos, order, out);
}

ObjDecodeStatus objfmt_decodeDabs(std::span<const uint8_t> body, const ObjByteOrder &order,
                                  std::vector<ObjDabsEntry> &out) {
  // An entry takes at least 10 bytes: 1 + 4 + 4 and the NUL of the name.
  return decodeEntries(body, order, out, [](Cursor &c, ObjDabsEntry &e) {
    e.space = c.u8();
    e.address = c.u32();
    e.size = c.u32();
    e.name = c.name();
  });
}

ObjDecodeStatus objfmt_decodeSpaceBase(std::span<const uint8_t> body, const ObjByteOrder &order,
                                       ObjSpaceBase &out) {
  out = {};
  Cursor c(body, order);
  out.space = c.u8();
  out.address = c.u32();
  return c.status;
}

// The body is one list number followed by names up to the end, so `out` receives at most one
// element.
ObjDecodeStatus objfmt_decodeFnalign(std::span<const uint8_t> body, const ObjByteOrder &order,
                                     std::vector<ObjFnalign> &out) {
  out.clear();
  Cursor c(body, order);
  ObjFnalign list;
  list.list = c.u16();
  while (c.ok() && !c.atEnd()) {
    std::string name = c.name();
    if (c.ok()) list.names.push_back(std::move(name));
  }
  // A list number without names is accepted. After a fault the list is passed on only if it has at
  // least one whole name.
  if (c.ok() || !list.names.empty()) out.push_back(std::move(list));
  return c.status;
}

ObjDecodeStatus objfmt_decodePsectBound(std::span<const uint8_t> body, const ObjByteOrder &order,
                                        ObjPsectBound &out) {
  out = {};
  Cursor c(body, order);
  out.nameOffset = c.u8();
  out.flags = c.u16();
  out.start = c.u32();
  out.end = c.u32();
  out.space = c.u8();
  out.delta = c.u8();
  if (c.ok()) {
    // The name is found by an offset from the start of the body, not by following the fixed
    // fields. An offset equal to the body size passes here, and the name read then reports
    // OBJ_DECODE_NO_NUL.
    if (out.nameOffset > body.size()) return OBJ_DECODE_SHORT;
    c.pos = out.nameOffset;
  }
  out.name = c.name();
  if (c.ok() && !c.atEnd()) {
    out.hasClass = true;
    out.className = c.name();
  }
  return c.status;
}

ObjDecodeStatus objfmt_decodeRecord(const ObjRecord &rec, const ObjByteOrder &order,
                                    ObjDecoded &out) {
  // Everything is reset first, so after the call only the member that belongs to out.type can hold
  // decoded data, possibly partial if the status is a fault.
  out = {};
  out.type = rec.type;
  std::span<const uint8_t> b = rec.body;
  switch (rec.type) {
    case OBJ_TEXT:
      return objfmt_decodeText(b, order, out.text);
    case OBJ_PSECT:
      return objfmt_decodePsect(b, order, out.psect);
    case OBJ_RELOC:
      return objfmt_decodeReloc(b, order, out.relocs);
    case OBJ_SYM:
      return objfmt_decodeSym(b, order, out.syms);
    case OBJ_START:
    case OBJ_SEGSTART:
      return objfmt_decodeStart(b, order, out.start);
    case OBJ_END:
      // The body of an END record is not looked at.
      return OBJ_DECODE_OK;
    case OBJ_IDENT:
      return objfmt_decodeIdent(b, out.ident);
    case OBJ_XPSECT:
      return objfmt_decodeXpsect(b, order, out.xpsect);
    case OBJ_SEGMENT:
      return objfmt_decodeSegment(b, order, out.segments);
    case OBJ_XSYM:
      return objfmt_decodeXsym(b, order, out.xsyms);
    case OBJ_SIGNAT:
      return objfmt_decodeSignat(b, order, out.signats);
    case OBJ_FNINFO:
      return objfmt_decodeFninfo(b, order, out.fninfo);
    case OBJ_FNCONF:
      return objfmt_decodeFnconf(b, order, out.fnconf);
    case OBJ_PSECTLIM:
      return objfmt_decodePsectLim(b, order, out.psectLim);
    case OBJ_LISTRELOC:
      return objfmt_decodeListReloc(b, out.listReloc);
    case OBJ_LR_TEXT:
      out.lrText = objfmt_lrText(b);
      return OBJ_DECODE_OK;
    case OBJ_LR_RELOC:
      return objfmt_decodeLrReloc(b, order, out.lrRelocs);
    case OBJ_COND_EXPR:
      return objfmt_decodeCondExpr(b, order, out.condExpr);
    case OBJ_DABS:
      return objfmt_decodeDabs(b, order, out.dabs);
    case OBJ_SPACEBASE:
      return objfmt_decodeSpaceBase(b, order, out.spaceBase);
    case OBJ_FNALIGN:
      return objfmt_decodeFnalign(b, order, out.fnalign);
    case OBJ_PSECTBOUND:
      return objfmt_decodePsectBound(b, order, out.psectBound);
    default:
      return OBJ_DECODE_BAD_TYPE;
  }
}

// Resets the fields that the given version does not yet have. For 3.4 selector, type, space and
// delta stay and just `with` is cleared; below that delta becomes 1, not 0.
void objfmt_xpsectGates(ObjXpsect &x, ObjVersion v) {
  if (!objfmt_versionAtLeast(v, 1, 0)) x.selector = 0;
  if (!objfmt_versionAtLeast(v, 1, 1)) x.type = 0;
  if (!objfmt_versionAtLeast(v, 3, 3)) x.space = 0;
  if (!objfmt_versionAtLeast(v, 3, 4)) x.delta = 1;
  if (!objfmt_versionAtLeast(v, 3, 5)) {
    x.hasWith = false;
    x.with.clear();
  }
}

void objfmt_fnconfGates(ObjFnconf &f, ObjVersion v) {
  if (!f.hasDepth || !objfmt_versionAtLeast(v, 3, 4)) f.depth = 0;
}

// ---------------------------------------------------------------------------
// Building records

void objbuf_open(ObjRecordBuf &buf, uint8_t type) {
  // Starts an empty body behind the header and discards what the buffer held. The length bytes
  // stay 0 until objbuf_frame fills them in; the byte order of the buffer is not touched.
  buf.pos = OBJ_HEADER_SIZE;
  buf.bytes[0] = buf.bytes[1] = 0;
  buf.bytes[2] = type;
}

void objbuf_setType(ObjRecordBuf &buf, uint8_t type) { buf.bytes[2] = type; }

void objbuf_truncate(ObjRecordBuf &buf, size_t length) {
  // Cuts the body back to `length` bytes and never extends it: a 40-byte body cut to 10 loses 30
  // bytes, while cutting it to 50 changes nothing.
  if (OBJ_HEADER_SIZE + length < buf.pos) buf.pos = OBJ_HEADER_SIZE + length;
}

bool objbuf_put8(ObjRecordBuf &buf, uint8_t value) {
  // The pattern of all the put functions: check the room first, so that a false result leaves the
  // position where it was.
  if (objbuf_room(buf) < 1) return false;
  buf.bytes[buf.pos++] = value;
  return true;
}

bool objbuf_put16(ObjRecordBuf &buf, uint16_t value) {
  if (objbuf_room(buf) < 2) return false;
  // Body fields follow the order stored in the buffer, which therefore has to be set before the
  // first multi-byte field goes in.
  objfmt_put16(buf.order, buf.bytes.data() + buf.pos, value);
  buf.pos += 2;
  return true;
}

bool objbuf_put32(ObjRecordBuf &buf, uint32_t value) {
  if (objbuf_room(buf) < 4) return false;
  objfmt_put32(buf.order, buf.bytes.data() + buf.pos, value);
  buf.pos += 4;
  return true;
}

bool objbuf_putBytes(ObjRecordBuf &buf, std::span<const uint8_t> bytes) {
  if (objbuf_room(buf) < bytes.size()) return false;
  // memcpy must not be given a null pointer, even for 0 bytes, and an empty span may have one.
  if (!bytes.empty()) memcpy(buf.bytes.data() + buf.pos, bytes.data(), bytes.size());
  buf.pos += bytes.size();
  return true;
}

bool objbuf_putText(ObjRecordBuf &buf, std::string_view text) {
  return objbuf_putBytes(
      buf, std::span<const uint8_t>(reinterpret_cast<const uint8_t *>(text.data()), text.size()));
}

bool objbuf_putName(ObjRecordBuf &buf, std::string_view name) {
  // A name is cut at an embedded NUL, because a reader would stop there and take the rest for the
  // next field.
  size_t nul = name.find('\0');
  if (nul != std::string_view::npos) name = name.substr(0, nul);
  // Room for the text and its NUL is checked together, so the objbuf_putText below cannot fail and
  // its result needs no test.
  if (objbuf_room(buf) < name.size() + 1) return false;
  objbuf_putText(buf, name);
  buf.bytes[buf.pos++] = 0;
  return true;
}

// Stores the body length low byte first, whatever buf.order is: 528 becomes 10 02 (hex). The span
// points into the buffer, so it has to be used before the buffer is changed.
std::span<const uint8_t> objbuf_frame(ObjRecordBuf &buf) {
  size_t len = objbuf_length(buf);
  buf.bytes[0] = static_cast<uint8_t>(len);
  buf.bytes[1] = static_cast<uint8_t>(len >> 8);
  return std::span<const uint8_t>(buf.bytes.data(), buf.pos);
}

// False means that not all bytes were accepted; part of the record may already be in the file.
bool objfmt_writeRecord(FILE *out, ObjRecordBuf &buf) {
  std::span<const uint8_t> frame = objbuf_frame(buf);
  return fwrite(frame.data(), 1, frame.size(), out) == frame.size();
}

void objfmt_appendRecord(std::vector<uint8_t> &out, ObjRecordBuf &buf) {
  std::span<const uint8_t> frame = objbuf_frame(buf);
  out.insert(out.end(), frame.begin(), frame.end());
}

// Runs `fill` on the buffer; when any part did not fit, the appended bytes
// are taken back so that the entry is all or nothing.
template <typename Fill>
static bool appendAll(ObjRecordBuf &buf, Fill fill) {
  // Calls may nest: objfmt_putReloc runs objfmt_putExpr inside its own fill. The inner call takes
  // back the expression, the outer one the fields in front of it.
  size_t start = buf.pos;
  if (fill()) return true;
  buf.pos = start;
  return false;
}

template <typename Fill>
static bool encodeRecord(ObjRecordBuf &buf, uint8_t type, Fill fill) {
  // For records built in one go. Opening lies outside appendAll, so after a failure the buffer
  // holds an empty record of this type and its former contents are gone.
  objbuf_open(buf, type);
  return appendAll(buf, fill);
}

bool objfmt_encodeIdent(ObjRecordBuf &buf, const ObjIdent &ident) {
  return encodeRecord(buf, OBJ_IDENT, [&] {
    bool ok = true;
    // Once one put fails, `ok` keeps the later ones from running, so no field lands in the place
    // of another.
    for (uint8_t b : ident.order.order32) ok = ok && objbuf_put8(buf, b);
    for (uint8_t b : ident.order.order16) ok = ok && objbuf_put8(buf, b);
    ok = ok && objbuf_putName(buf, ident.machine);
    if (ident.hasVersion)
      ok = ok && objbuf_put8(buf, ident.version.major) && objbuf_put8(buf, ident.version.minor);
    return ok;
  });
}

bool objfmt_encodePsect(ObjRecordBuf &buf, const ObjPsect &psect) {
  return encodeRecord(buf, OBJ_PSECT, [&] {
    return objbuf_put16(buf, psect.flags) && objbuf_putName(buf, psect.name);
  });
}

// The type is a parameter because START and SEGSTART share this body.
bool objfmt_encodeStart(ObjRecordBuf &buf, uint8_t type, const ObjStart &start) {
  return encodeRecord(buf, type, [&] {
    return objbuf_put32(buf, start.address) && objbuf_putName(buf, start.psect);
  });
}

bool objfmt_encodeEnd(ObjRecordBuf &buf) {
  // The body is a 16-bit zero.
  return encodeRecord(buf, OBJ_END, [&] { return objbuf_put16(buf, 0); });
}

bool objfmt_encodeXpsect(ObjRecordBuf &buf, const ObjXpsect &x) {
  return encodeRecord(buf, OBJ_XPSECT, [&] {
    bool ok = objbuf_put32(buf, x.size) && objbuf_put16(buf, x.reloc) &&
              objbuf_put16(buf, x.selector) && objbuf_put8(buf, x.space) &&
              objbuf_put8(buf, x.delta) && objbuf_put8(buf, x.reserved) &&
              objbuf_put8(buf, x.type) && objbuf_putName(buf, x.name);
    // `with` is recognised by being the second extra name, so the class name is written, even if
    // it is empty, whenever `with` is present. Such a record decodes with hasClass set.
    if (ok && (x.hasClass || x.hasWith)) ok = objbuf_putName(buf, x.className);
    if (ok && x.hasWith) ok = objbuf_putName(buf, x.with);
    return ok;
  });
}

bool objfmt_encodeFnconf(ObjRecordBuf &buf, const ObjFnconf &f) {
  return encodeRecord(buf, OBJ_FNCONF, [&] {
    bool ok = objbuf_putName(buf, f.psect) && objbuf_putName(buf, f.localPrefix) &&
              objbuf_putName(buf, f.argPrefix);
    // The depth is left out altogether when absent, since the decoder takes any byte here for its
    // start.
    if (ok && f.hasDepth) ok = objbuf_put16(buf, f.depth);
    return ok;
  });
}

bool objfmt_encodePsectLim(ObjRecordBuf &buf, const ObjPsectLim &lim) {
  static const uint8_t zeros[12] = {};
  return encodeRecord(buf, OBJ_PSECTLIM, [&] {
    return objbuf_put32(buf, lim.limit) && objbuf_putBytes(buf, zeros) &&
           objbuf_putName(buf, lim.name);
  });
}

bool objfmt_encodeListReloc(ObjRecordBuf &buf, const ObjListReloc &lr) {
  return encodeRecord(buf, OBJ_LISTRELOC, [&] {
    return objbuf_putName(buf, lr.rlfPath) && objbuf_putName(buf, lr.listPath);
  });
}

bool objfmt_encodeSpaceBase(ObjRecordBuf &buf, const ObjSpaceBase &sb) {
  return encodeRecord(buf, OBJ_SPACEBASE,
                      [&] { return objbuf_put8(buf, sb.space) && objbuf_put32(buf, sb.address); });
}

bool objfmt_encodePsectBound(ObjRecordBuf &buf, const ObjPsectBound &b) {
  return encodeRecord(buf, OBJ_PSECTBOUND, [&] {
    // The constant has to equal the number of bytes put ahead of the name, 1 + 2 + 4 + 4 + 1 + 1 =
    // 13, because objfmt_decodePsectBound jumps to that offset. A new fixed field means changing
    // both.
    bool ok = objbuf_put8(buf, OBJ_PSECTBOUND_NAME_OFFSET) && objbuf_put16(buf, b.flags) &&
              objbuf_put32(buf, b.start) && objbuf_put32(buf, b.end) && objbuf_put8(buf, b.space) &&
              objbuf_put8(buf, b.delta) && objbuf_putName(buf, b.name);
    if (ok && b.hasClass) ok = objbuf_putName(buf, b.className);
    return ok;
  });
}

bool objfmt_encodeCondExpr(ObjRecordBuf &buf, const ObjExpr &expr) {
  return encodeRecord(buf, OBJ_COND_EXPR, [&] { return objfmt_putExpr(buf, expr); });
}

bool objfmt_encodeText(ObjRecordBuf &buf, const ObjText &text) {
  // The data is not split: if it does not fit beside the offset and the name, the call fails and
  // the caller has to use smaller pieces.
  return encodeRecord(buf, OBJ_TEXT, [&] {
    return objbuf_put32(buf, text.offset) && objbuf_putName(buf, text.psect) &&
           objbuf_putBytes(buf, text.data);
  });
}

// Adds one entry to a record that is already open. After false the record still holds its earlier
// entries whole, so it can be written out and the same entry put into a fresh one.
bool objfmt_putSym(ObjRecordBuf &buf, const ObjSymEntry &e) {
  return appendAll(buf, [&] {
    return objbuf_put32(buf, e.value) && objbuf_put16(buf, e.flags) &&
           objbuf_putName(buf, e.psect) && objbuf_putName(buf, e.name);
  });
}

bool objfmt_putXsym(ObjRecordBuf &buf, const ObjXsymEntry &e) {
  return appendAll(buf, [&] {
    return objbuf_put32(buf, e.value) && objbuf_put16(buf, e.flags) &&
           objbuf_put16(buf, e.selector) && objbuf_putName(buf, e.psect) &&
           objbuf_putName(buf, e.name);
  });
}

bool objfmt_putSegment(ObjRecordBuf &buf, const ObjSegmentEntry &e) {
  return appendAll(buf, [&] {
    return objbuf_put32(buf, e.length) && objbuf_put32(buf, e.load) &&
           objbuf_put16(buf, e.selector) && objbuf_put16(buf, e.pad) && objbuf_put32(buf, e.link) &&
           objbuf_putName(buf, e.name);
  });
}

bool objfmt_putSignat(ObjRecordBuf &buf, const ObjSignatEntry &e) {
  return appendAll(buf,
                   [&] { return objbuf_put16(buf, e.signature) && objbuf_putName(buf, e.name); });
}

bool objfmt_putDabs(ObjRecordBuf &buf, const ObjDabsEntry &e) {
  return appendAll(buf, [&] {
    return objbuf_put8(buf, e.space) && objbuf_put32(buf, e.address) && objbuf_put32(buf, e.size) &&
           objbuf_putName(buf, e.name);
  });
}

bool objfmt_putFninfo(ObjRecordBuf &buf, const ObjFninfoEntry &e) {
  return appendAll(buf, [&] {
    if (!objbuf_put8(buf, e.kind)) return false;
    switch (e.kind) {
      case OBJ_FNCALL:
      case OBJ_FNARG:
      case OBJ_FNBREAK:
        return objbuf_putName(buf, e.name) && objbuf_putName(buf, e.name2);
      case OBJ_FNINDIR:
      case OBJ_FNINDARG:
        return objbuf_putName(buf, e.name) && objbuf_put16(buf, e.sig);
      case OBJ_FNSIZE:
        return objbuf_putName(buf, e.name) && objbuf_put32(buf, e.size1) &&
               objbuf_put32(buf, e.size2);
      case OBJ_FNSIGARG:
        return objbuf_put16(buf, e.sig) && objbuf_put16(buf, e.sig2);
      // FNADDR and FNROOT come here: a single name after the kind.
      default:
        return objbuf_putName(buf, e.name);
    }
  });
}

// The items must not contain OBJ_RC_END or OBJ_RC_GE: the decoder would end the expression there
// and read the rest as something else. The terminator belongs in expr.end.
bool objfmt_putExpr(ObjRecordBuf &buf, const ObjExpr &expr) {
  return appendAll(buf, [&] {
    for (const ObjExprItem &item : expr.items) {
      if (!objbuf_put8(buf, item.code)) return false;
      switch (objfmt_exprOperand(item.code)) {
        case OBJ_OPERAND_U32:
          if (!objbuf_put32(buf, item.value)) return false;
          break;
        case OBJ_OPERAND_NAME:
          if (!objbuf_putName(buf, item.name)) return false;
          break;
        case OBJ_OPERAND_NONE:
          break;
      }
    }
    // An expression with one OBJ_RC_VAL item takes 1 + 4 bytes and this terminator, 6 in all, the
    // same as objfmt_exprSize works out.
    return objbuf_put8(buf, expr.end);
  });
}

bool objfmt_putReloc(ObjRecordBuf &buf, const ObjRelocEntry &e) {
  return appendAll(buf, [&] {
    if (!objbuf_put16(buf, e.offset) || !objbuf_put8(buf, e.type)) return false;
    // The same test on the type as in objfmt_decodeReloc; the two have to agree for an entry to be
    // read back.
    return objfmt_relocIsComplex(e.type) ? objfmt_putExpr(buf, e.expr)
                                         : objbuf_putName(buf, e.name);
  });
}

bool objfmt_putLrReloc(ObjRecordBuf &buf, const ObjLrReloc &e) {
  return appendAll(buf, [&] {
    // Seven fixed bytes come first, 4 + 1 + 1 + 1, then an expression in every case, never a plain
    // name.
    return objbuf_put32(buf, e.value) && objbuf_put8(buf, e.fieldOffset) &&
           objbuf_put8(buf, e.type) && objbuf_put8(buf, e.digits) && objfmt_putExpr(buf, e.expr);
  });
}

size_t objfmt_symEntrySize(const ObjSymEntry &e) {
  // The 6 is the 32-bit value and the 16-bit flags that objfmt_putSym writes ahead of the names.
  return 6 + objfmt_nameSize(e.psect) + objfmt_nameSize(e.name);
}

// Has to match objfmt_putFninfo case by case, with 1 for the kind byte, 2 for a signature and 8
// for the two sizes. FNSIGARG has no name, so it is fixed at 1 + 2 + 2 = 5.
size_t objfmt_fninfoEntrySize(const ObjFninfoEntry &e) {
  switch (e.kind) {
    case OBJ_FNCALL:
    case OBJ_FNARG:
    case OBJ_FNBREAK:
      return 1 + objfmt_nameSize(e.name) + objfmt_nameSize(e.name2);
    case OBJ_FNINDIR:
    case OBJ_FNINDARG:
      return 1 + objfmt_nameSize(e.name) + 2;
    case OBJ_FNSIZE:
      return 1 + objfmt_nameSize(e.name) + 8;
    case OBJ_FNSIGARG:
      return 5;
    default:
      return 1 + objfmt_nameSize(e.name);
  }
}

size_t objfmt_exprSize(const ObjExpr &expr) {
  // Starts at 1 for the terminator, so an expression without items has size 1.
  size_t n = 1;
  for (const ObjExprItem &item : expr.items) {
    n += 1;
    switch (objfmt_exprOperand(item.code)) {
      case OBJ_OPERAND_U32:
        n += 4;
        break;
      case OBJ_OPERAND_NAME:
        n += objfmt_nameSize(item.name);
        break;
      case OBJ_OPERAND_NONE:
        break;
    }
  }
  return n;
}
