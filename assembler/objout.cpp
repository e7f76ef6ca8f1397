/*
 * Builds the records of an object file or of a relocatable listing in buffers held in asm_obj, and
 * writes each to the open stream when it is full or its part of the output ends. Assembled bytes
 * collect in the TEXT buffer and the fields to be patched in the RELOC buffer; text_flush sends
 * the two out in that order. Expressions become postfix code in putcomplex, after complex_size has
 * told the caller whether the code fits. Symbol, DABS and function entries go through appendEntry.
 * The stream must be set before obj_begin or rlf_begin, since both write the IDENT record at once;
 * obj_finish and rlf_finish write the END record and close the stream.
 */
#include "objout.h"

#include <algorithm>
#include <cstdarg>
#include <cstring>
#include <unordered_map>

#include "alert.h"
#include "msgids.h"
#include "stringcache.h"
#include "symtab.h"

ObjWriterState asm_obj;

// The fixed parts of the IDENT record: little-endian byte orders.
static ObjIdent identFor(const char *machine) {
  ObjIdent id;
  id.machine = machine ? machine : "";
  id.hasVersion = true;
  id.version = {OBJ_VERSION_MAJOR, OBJ_VERSION_MINOR};
  return id;
}

static void reportLongName(const char *name, uint8_t type) {
  alert_msg(msg::name_too_long_for_a_record, objfmt_recordName(type), name);
}

// Without a stream this does nothing, so the builders can run unchanged when there is no output. A
// failed write is reported but does not stop the caller. Callers that go on using the buffer
// reopen it themselves.
static void writeRecord(ObjRecordBuf &buf) {
  if (!asm_obj.out) return;
  if (!objfmt_writeRecord(asm_obj.out, buf)) alert_msg(msg::write_error_on_object_file);
}

static void closeStream() {
  if (!asm_obj.out) return;
  // Buffered data may reach the disk only at fclose, so a full disk can show up here for the first
  // time. Clearing the pointer afterwards turns later writes and closes into no-ops.
  if (fclose(asm_obj.out) != 0) alert_msg(msg::write_error_on_object_file);
  asm_obj.out = nullptr;
}

void obj_setStream(FILE *out) { asm_obj.out = out; }

static void writeIdent(const char *machine) {
  ObjRecordBuf buf;
  ObjIdent id = identFor(machine);
  if (!objfmt_encodeIdent(buf, id)) {
    // The first record must be there; the machine name is cut to fit.
    reportLongName(id.machine.c_str(), OBJ_IDENT);
    // With a 509-byte body this keeps 500 characters. The name is reported before the cut, so the
    // message shows it in full.
    id.machine.resize(OBJ_MAX_BODY - 9);
    objfmt_encodeIdent(buf, id);
  }
  writeRecord(buf);
}

// A psect whose name leaves no room for its data in a TEXT record is
// reported once and not written.
static bool psectNameOk(AsmSymbol *psect) {
  // The limit is 509 - 5 - 16 = 488 characters: the 4-byte offset and the name's terminator take 5
  // bytes, and 16 stay free for data. The flag below lives in the psect, so s_psect must not be
  // null when the name is too long.
  if (strlen(psect->s_name) <= OBJ_PSECT_NAME_MAX) return true;
  if (!psect->s_psect->p_nameTooLong) {
    psect->s_psect->p_nameTooLong = true;
    reportLongName(psect->s_name, OBJ_PSECT);
  }
  return false;
}

static AsmPsect *currentPsect() {
  AsmSymbol *cur = asm_symtab.current;
  return cur ? cur->s_psect : nullptr;
}

// Converts a byte count to address units: 10 bytes at a p_delta of 2 are 5 units. A p_delta of 0
// or 1, or no psect, leaves the count as it is, which also keeps a zero from being a divisor.
static uint64_t unitsOf(uint64_t bytes, const AsmPsect *p) {
  return p && p->p_delta > 1 ? bytes / p->p_delta : bytes;
}

// ---------------------------------------------------------------------------
// TEXT and RELOC

void obj_begin(const char *machine) {
  asm_obj.rlf = false;
  writeIdent(machine);
  text_begin();
  objbuf_open(asm_obj.dabsBuf, OBJ_DABS);
  objbuf_open(asm_obj.fninfo, OBJ_FNINFO);
  objbuf_open(asm_obj.sym, OBJ_SYM);
}

// Opens a fresh TEXT/RELOC pair for the current psect, with the psect's location counter as the
// record's start offset. What the old buffers held is discarded, so text_flush has to run first if
// it matters. Without a current psect the record starts at offset 0 with an empty name.
void text_begin() {
  AsmSymbol *cur = asm_symtab.current;
  objbuf_open(asm_obj.text, OBJ_TEXT);
  // When the name is too long, the buffer still takes bytes and the location counter still
  // advances; text_flush then drops the records. Addresses in the rest of the assembly therefore
  // stay right.
  asm_obj.textDropped = false;
  if (cur && cur->s_psect) {
    objbuf_put32(asm_obj.text, static_cast<uint32_t>(cur->s_psect->p_curr));
    if (psectNameOk(cur))
      objbuf_putName(asm_obj.text, cur->s_name);
    else
      asm_obj.textDropped = true;
  } else {
    objbuf_put32(asm_obj.text, 0);
    objbuf_putName(asm_obj.text, "");
  }
  // Relocation offsets and the test for an empty record count from here, past the offset and the
  // name. For a psect called "text" this is 4 + 5 = 9.
  asm_obj.textDataStart = objbuf_length(asm_obj.text);
  objbuf_open(asm_obj.reloc, OBJ_RELOC);
}

static bool textIsListing() { return objbuf_type(asm_obj.text) == OBJ_LR_TEXT; }

// Writes the pending TEXT record, then the RELOC record that patches it. A TEXT record without
// data is skipped, but relocation entries still go out, which write_cond_expr relies on.
void text_flush() {
  if (textIsListing()) {
    writeRecord(asm_obj.text);
    objbuf_open(asm_obj.text, OBJ_LR_TEXT);
  } else {
    if (objbuf_length(asm_obj.text) > asm_obj.textDataStart && !asm_obj.textDropped)
      writeRecord(asm_obj.text);
    // Truncating keeps the old start offset and psect name in the buffer. To continue at the
    // present location a caller must follow with text_begin, as text_restart does.
    objbuf_truncate(asm_obj.text, asm_obj.textDataStart);
  }
  if (!objbuf_empty(asm_obj.reloc) && !asm_obj.textDropped) writeRecord(asm_obj.reloc);
  objbuf_open(asm_obj.reloc, OBJ_RELOC);
}

void text_restart(bool listing) {
  text_flush();
  if (!listing) {
    text_begin();
    return;
  }
  objbuf_open(asm_obj.text, OBJ_LR_TEXT);
  asm_obj.textDataStart = 0;
}

void obj_beginPsect(AsmSymbol *psect) {
  // The flush must come before the current psect changes, because the buffers and textDropped
  // still belong to the old one. text_begin then reads the new name and counter, so both have to
  // be set before it.
  text_flush();
  asm_symtab.current = psect;
  if (psect->s_psect) psect->s_psect->p_curr = 0;
  text_begin();
}

size_t obj_textRoom() { return objbuf_room(asm_obj.text); }

size_t obj_textDataLength() { return objbuf_length(asm_obj.text) - asm_obj.textDataStart; }

void obj_emitBytes(std::span<const uint8_t> bytes) {
  AsmPsect *p = currentPsect();
  for (uint8_t b : bytes) {
    // A refused byte starts a new record and is put again. With psect "text" a record holds 509 -
    // 9 = 500 data bytes, so byte 501 opens one that starts 500 further on. The split can fall
    // between any two bytes: a caller that must keep a field whole checks obj_textRoom first.
    if (!objbuf_put8(asm_obj.text, b)) {
      text_restart(false);
      objbuf_put8(asm_obj.text, b);
    }
    // Counted byte by byte, not once at the end, because text_begin uses p_curr as the start
    // offset when the loop opens a new record.
    if (p) p->p_curr++;
  }
  if (p) p->p_dataEnd = p->p_curr;
}

size_t obj_relocRoom() { return objbuf_room(asm_obj.reloc); }

// The offset is that of the next byte to be emitted, so a relocation has to be put before the
// bytes of its field.
static uint16_t relocOffset() { return static_cast<uint16_t>(obj_textDataLength()); }

bool obj_putRelocName(uint8_t type, const char *name) {
  ObjRelocEntry e;
  e.offset = relocOffset();
  e.type = type;
  e.name = name;
  return objfmt_putReloc(asm_obj.reloc, e);
}

bool obj_putRelocComplex(uint8_t type, const AsmExpr &expr) {
  // The 4 extra bytes are the 2-byte offset, the type and the end code. Checking first matters
  // because putcomplex does not report a full buffer.
  if (complex_size(expr) + 4 > obj_relocRoom()) return false;
  size_t start = asm_obj.reloc.pos;
  objbuf_put16(asm_obj.reloc, relocOffset());
  objbuf_put8(asm_obj.reloc, type);
  putcomplex(expr);
  if (!objbuf_put8(asm_obj.reloc, OBJ_RC_END)) {
    // Takes back the partly written entry, so that the buffer again ends with a complete one.
    asm_obj.reloc.pos = start;
    return false;
  }
  return true;
}

// ---------------------------------------------------------------------------
// Complex expressions

// Reports an undefined symbol written by name once: afterwards it is
// marked global.
static void reportUndefined(AsmSymbol *s) {
  // Setting SYM_GLOBAL makes this test fail the next time, which keeps the message to one per
  // symbol. A symbol already declared global or local is not reported.
  if (sym_isUndefined(s) && !(s->s_flags & (SYM_GLOBAL | SYM_LOCAL))) {
    alert_msg(msg::undefined_symbol_800, s->s_name);
    s->s_flags |= SYM_GLOBAL;
  }
}

// How a symbol reference is written: by name, or through its value.
static bool writtenByName(const AsmSymbol *s) {
  // A symbol whose value is being expanded further up the call chain (s_walking) is also written
  // by name; this ends the recursion when a definition leads back to itself. A null symbol is
  // written with an empty name.
  return !s || sym_isUndefined(s) || sym_refersToSelf(s) || s->s_walking;
}

static const char *nameOf(const AsmSymbol *s) { return s && s->s_name ? s->s_name : ""; }

// The location counter: the current position in address units plus the
// offset.
static uint32_t locationValue(const AsmExpr &e) {
  // With p_curr at 0x20, a p_delta of 2 and an offset of 1 the result is 0x10 + 1 = 0x11. The sum
  // is made in unsigned 64 bits and cut to 32, so a negative offset wraps as intended.
  AsmPsect *p = currentPsect();
  uint64_t pos = p ? unitsOf(p->p_curr, p) : 0;
  return static_cast<uint32_t>(pos + static_cast<uint64_t>(e.v_offs));
}

static bool locationIsAbsolute() {
  return asm_symtab.current && psect_is_absolute(asm_symtab.current);
}

// The sizes below mirror putcomplex exactly.
size_t complex_size(const AsmExpr &e) {
  size_t n;
  uint8_t kind = e.v_rtype;
  switch (kind) {
    case EXPR_CONST:
    case EXPR_RCVAL:
      return 5;
    case EXPR_LOCATION: {
      if (locationIsAbsolute()) return 5;
      size_t name = strlen(nameOf(asm_symtab.current));
      AsmPsect *p = currentPsect();
      bool constant = (p && p->p_curr) || e.v_offs;
      // In a psect "text" with a non-zero location the code is a value (5), the named psect (2 +
      // 4) and an add (1), 12 bytes; at location 0 with no offset it is the name alone, 6 bytes.
      return constant ? 2 + name + 6 : 2 + name;
    }
    case EXPR_DEFINED:
      n = 2 + strlen(e.v_str ? e.v_str : "");
      break;
    case EXPR_PSECT:
    case EXPR_SEG_PSECT:
    case EXPR_SEG_SYMBOL:
      n = 2 + strlen(nameOf(e.v_sym));
      break;
    case EXPR_SYMBOL:
      if (writtenByName(e.v_sym)) {
        n = 2 + strlen(nameOf(e.v_sym));
      } else {
        // Marks the symbol just as putcomplex does, so that a reference back to it is counted by
        // name in both. The mark must be cleared again, or later references would be written by
        // name too.
        e.v_sym->s_walking = true;
        n = complex_size(e.v_sym->s_value);
        e.v_sym->s_walking = false;
      }
      break;
    default:
      if (expr_isUnaryKind(kind) && e.v_left) {
        n = 1 + complex_size(*e.v_left);
      } else if (expr_isBinaryKind(kind) && e.v_left && e.v_right) {
        n = 1 + complex_size(*e.v_left) + complex_size(*e.v_right);
      } else {
        alert_msg(msg::bad_relocation_type_0x, static_cast<unsigned>(kind));
        return 0;
      }
      break;
  }
  // A remaining offset costs a value and an add. A symbol defined as 0x10 and used with offset 4
  // gives 5 + 6 = 11 bytes.
  return e.v_offs ? n + 6 : n;
}

static void putCode(uint8_t code) { objbuf_put8(asm_obj.reloc, code); }
static void putValue(uint32_t v) {
  putCode(OBJ_RC_VAL);
  objbuf_put32(asm_obj.reloc, v);
}
static void putNamed(uint8_t code, const char *name) {
  putCode(code);
  objbuf_putName(asm_obj.reloc, name);
}

// Emits operands before their operator, and the right operand before the left: L op R comes out as
// R, L, op. The results of the puts are not looked at, so the caller must have made room by
// complex_size.
void putcomplex(const AsmExpr &e) {
  uint8_t kind = e.v_rtype;
  switch (kind) {
    case EXPR_CONST:
    case EXPR_RCVAL:
      putValue(static_cast<uint32_t>(e.v_offs));
      // Constants and the location counter return early because v_offs is already part of the
      // value written; falling through would add it twice.
      return;
    case EXPR_LOCATION: {
      if (locationIsAbsolute()) {
        putValue(locationValue(e));
        return;
      }
      AsmPsect *p = currentPsect();
      const char *name = nameOf(asm_symtab.current);
      if ((p && p->p_curr) || e.v_offs) {
        putValue(locationValue(e));
        putNamed(OBJ_RC_PSECT, name);
        putCode(OBJ_RC_ADD);
      } else {
        putNamed(OBJ_RC_PSECT, name);
      }
      return;
    }
    case EXPR_DEFINED:
      putNamed(OBJ_RC_DEFINED, e.v_str ? e.v_str : "");
      break;
    case EXPR_PSECT:
    case EXPR_SEG_PSECT:
      // The kind itself is the code byte in the record here, as it is for the operators below.
      putNamed(kind, nameOf(e.v_sym));
      break;
    case EXPR_SEG_SYMBOL:
      if (e.v_sym) reportUndefined(e.v_sym);
      putNamed(kind, nameOf(e.v_sym));
      break;
    case EXPR_SYMBOL: {
      AsmSymbol *s = e.v_sym;
      if (s && s->s_walking) {
        // The symbol's value leads back to the symbol: written by name.
        alert_msg(msg::symbol_is_defined_through_itself, s->s_name);
        putNamed(OBJ_RC_SYMBOL, s->s_name);
      } else if (writtenByName(s)) {
        if (s) reportUndefined(s);
        putNamed(OBJ_RC_SYMBOL, nameOf(s));
      } else {
        s->s_walking = true;
        putcomplex(s->s_value);
        s->s_walking = false;
      }
      break;
    }
    default:
      if (expr_isUnaryKind(kind) && e.v_left) {
        putcomplex(*e.v_left);
        putCode(kind);
      } else if (expr_isBinaryKind(kind) && e.v_left && e.v_right) {
        putcomplex(*e.v_right);
        putcomplex(*e.v_left);
        putCode(kind);
      } else {
        alert_plain("Bad operator in putcomplex: %2.2X", static_cast<unsigned>(kind));
        // Leaves without the trailing offset, in step with complex_size, which returns 0 for such
        // a kind.
        return;
      }
      break;
  }
  // The other kinds carry their offset beside the operand, so it is added at run end of their code
  // as a value and an add.
  if (e.v_offs) {
    putValue(static_cast<uint32_t>(e.v_offs));
    putCode(OBJ_RC_ADD);
  }
}

void write_range_check(const AsmExpr &value, const AsmExpr &limit, const char *key) {
  // Nothing is written when the check already holds: 5 against a limit of 10 needs no record,
  // while 12 against 10 still gets one.
  if (expr_isConst(value) && expr_isConst(limit) && value.v_offs <= limit.v_offs) return;
  // One byte short of what is written: offset 2, type 1, key code and terminator 2 and the compare
  // 1 make 6 beside the key and both expressions. The limit below is therefore OBJ_MAX_BODY - 1.
  size_t size = complex_size(value) + complex_size(limit) + strlen(key) + 5;
  if (size > OBJ_MAX_BODY - 1) {
    alert_msg(msg::range_check_too_complex);
    return;
  }
  if (obj_relocRoom() < size + 3) {
    // text_begin after the flush moves the start offset to the current location, so relocOffset is
    // 0 for the entry that follows.
    text_flush();
    text_begin();
  }
  objbuf_put16(asm_obj.reloc, relocOffset());
  objbuf_put8(asm_obj.reloc, OBJ_RANGE_CHECK_TYPE);
  putNamed(OBJ_RC_KEY, key);
  putcomplex(value);
  putcomplex(limit);
  // As in putcomplex, the operand written last is the left one, so this reads limit >= value, the
  // same condition as the early return above.
  putCode(OBJ_RC_GE);
}

void write_cond_expr(const AsmExpr &expr) {
  if (complex_size(expr) + 1 > OBJ_MAX_BODY) {
    alert_msg(msg::relocation_too_complex);
    return;
  }
  // Empties the pair so that the RELOC buffer can hold this one expression under another record
  // type. The flush below writes it with no TEXT record, as there is no data, and text_begin
  // restores the buffer to RELOC.
  text_flush();
  text_begin();
  objbuf_setType(asm_obj.reloc, OBJ_COND_EXPR);
  putcomplex(expr);
  putCode(OBJ_RC_END);
  text_flush();
  text_begin();
}

// ---------------------------------------------------------------------------
// Symbols

void write_signat(const char *name, uint16_t signature) {
  ObjRecordBuf buf;
  objbuf_open(buf, OBJ_SIGNAT);
  if (!objfmt_putSignat(buf, {signature, name})) {
    reportLongName(name, OBJ_SIGNAT);
    return;
  }
  writeRecord(buf);
}

// Appends an entry to a buffer that is flushed first when the write
// position plus `margin` reaches the buffer's end; an entry that would not
// fit even an empty buffer is reported and left out.
template <typename Put>
static void appendEntry(ObjRecordBuf &buf, size_t margin, const char *name, Put put) {
  if (OBJ_HEADER_SIZE + margin >= OBJ_RECORD_SIZE) {
    reportLongName(name, objbuf_type(buf));
    return;
  }
  // With 512-byte records an entry of margin 20 still goes in at position 491, but at 492 the
  // record is written and a new one of the same type opened, since 492 + 20 reaches the end.
  if (buf.pos + margin >= OBJ_RECORD_SIZE) {
    writeRecord(buf);
    objbuf_open(buf, objbuf_type(buf));
  }
  put();
}

void obj_lineEntry(uint32_t value, uint16_t flags, const char *psect, const char *name) {
  ObjSymEntry e{value, flags, psect ? psect : "", name ? name : ""};
  appendEntry(asm_obj.sym, objfmt_symEntrySize(e), e.name.c_str(),
              [&] { objfmt_putSym(asm_obj.sym, e); });
}

// Follows a chain of references to other symbols: the offsets add up and
// the symbol takes the value of the last symbol that is not itself such a
// reference.  A chain that comes back to a symbol on it is reported.
static void resolveChain(AsmSymbol *sym) {
  AsmExpr &v = sym->s_value;
  if (v.v_rtype != EXPR_SYMBOL || !v.v_sym) return;
  if (v.v_sym == sym) {
    // An undefined symbol may refer to itself; this is left alone without a message, and write_sym
    // then writes it with an empty psect field.
    if (!sym_isUndefined(sym)) alert_msg(msg::symbol_is_defined_through_itself, sym->s_name);
    return;
  }
  std::vector<AsmSymbol *> seen{sym};
  int64_t total = v.v_offs;
  AsmSymbol *t = v.v_sym;
  // With A = B + 2, B = C + 3 and C = 0x10, the total goes from 2 to 5, t ends at C, and A becomes
  // 0x15. The loop also stops at a symbol that refers to itself.
  while (t->s_value.v_rtype == EXPR_SYMBOL && t->s_value.v_sym && t->s_value.v_sym != t) {
    if (std::find(seen.begin(), seen.end(), t) != seen.end()) {
      alert_msg(msg::symbol_is_defined_through_itself, sym->s_name);
      // Breaks the loop for good by making the symbol a constant: A = B + 1 with B = A + 2 leaves
      // A at 3.
      sym->s_value = expr_const(total);
      return;
    }
    seen.push_back(t);
    // Added as unsigned, because overflow of a signed sum would be undefined; here it wraps.
    total = static_cast<int64_t>(static_cast<uint64_t>(total) +
                                 static_cast<uint64_t>(t->s_value.v_offs));
    t = t->s_value.v_sym;
  }
  if (sym_refersToSelf(t)) {
    // The chain ends in a symbol without a value of its own, so the reference to it is kept with
    // the summed offset. write_sym turns it into a redirect entry.
    sym->s_value = expr_symbolRef(t, total);
  } else {
    AsmExpr resolved = t->s_value;
    resolved.v_offs =
        static_cast<int64_t>(static_cast<uint64_t>(total) + static_cast<uint64_t>(resolved.v_offs));
    sym->s_value = resolved;
  }
}

// Stores the resolved value in the symbol itself, so later users of s_value, such as writeStart,
// see the end of the chain.
void write_sym(AsmSymbol *sym, uint16_t flags) {
  resolveChain(sym);
  AsmExpr &v = sym->s_value;
  const char *field = "";
  if (v.v_rtype == EXPR_PSECT && v.v_sym) {
    field = v.v_sym->s_name;
  } else if (v.v_rtype == EXPR_SYMBOL && v.v_sym && v.v_sym != sym) {
    field = v.v_sym->s_name;
    // The field that otherwise names the psect holds the target symbol here, and the redirect flag
    // tells the two apart. The caller's flags are replaced.
    flags = OBJ_SYM_REDIRECT | OBJ_SYM_GLOBAL;
  } else if (expr_isConst(v)) {
    v.v_sym = nullptr;
  }
  obj_lineEntry(static_cast<uint32_t>(v.v_offs), flags, field, sym->s_name);
}

static bool excludedFromObject(const AsmSymbol *s) {
  return sym_isPsect(s) || !(s->s_flags & (SYM_GLOBAL | SYM_LOCAL)) ||
         (s->s_flags & SYM_NOT_WRITTEN);
}

static void writeFunctionInfo(AsmSymbol *s) {
  if (s->s_flags & SYM_FNADDR) fninfo_name(OBJ_FNADDR, s->s_name);
  if (s->s_flags & SYM_SIGNAT) write_signat(s->s_name, s->s_signature);
  if (s->s_flags & SYM_FNROOT) fninfo_name(OBJ_FNROOT, s->s_name);
  for (AsmSymbol *callee : s->s_calls) fninfo_pair(OBJ_FNCALL, s->s_name, callee->s_name);
  for (AsmSymbol *other : s->s_args) fninfo_pair(OBJ_FNARG, s->s_name, other->s_name);
  for (AsmSymbol *other : s->s_breaks) fninfo_pair(OBJ_FNBREAK, s->s_name, other->s_name);
  for (uint16_t sig : s->s_indirSigs) fninfo_indir(s->s_name, sig);
  if (s->s_flags & SYM_FNSIZE) fninfo_size(s->s_name, s->s_size1, s->s_size2);
}

// Lists that share a function become one list, until no two lists share
// one; the merged list keeps the first list's place.
static std::vector<std::vector<AsmSymbol *>> mergeAlignLists() {
  // Works on a copy; the lists in asm_obj stay as the directives gave them. Lists {a,b}, {c},
  // {b,d} become {a,b,d}, {c}.
  std::vector<std::vector<AsmSymbol *>> lists = asm_obj.fnalignGroups;
  bool changed = true;
  while (changed) {
    changed = false;
    std::unordered_map<AsmSymbol *, size_t> owner;
    for (size_t i = 0; i < lists.size(); ++i) {
      size_t into = i;
      for (AsmSymbol *f : lists[i]) {
        auto at = owner.find(f);
        if (at != owner.end() && at->second != i) {
          into = at->second;
          break;
        }
      }
      if (into == i) {
        for (AsmSymbol *f : lists[i]) owner.emplace(f, i);
        continue;
      }
      for (AsmSymbol *f : lists[i]) {
        if (std::find(lists[into].begin(), lists[into].end(), f) == lists[into].end()) {
          lists[into].push_back(f);
          owner[f] = into;
        }
      }
      lists.erase(lists.begin() + static_cast<ptrdiff_t>(i));
      changed = true;
      // The erase shifts the later lists, so the indices in owner are stale and the scan starts
      // over. It can also reveal a new overlap: {a}, {b}, {a,b} becomes {a,b}, {b} and then {a,b}.
      // Each round removes a list, so the loop ends.
      break;
    }
  }
  return lists;
}

void write_symbols() {
  sym_forEach([](AsmSymbol *s) {
    // Without this mark, excludedFromObject would skip a function that is neither global nor
    // local, and its function information would be lost.
    if ((s->s_flags & (SYM_FNADDR | SYM_FNROOT | SYM_FNSIZE)) && !(s->s_flags & SYM_GLOBAL))
      s->s_flags |= SYM_LOCAL;
    if (excludedFromObject(s)) return;
    bool local = (s->s_flags & SYM_LOCAL) != 0;
    bool used = (s->s_flags & SYM_FNROOT) || s->s_refs != 0 ||
                (s->s_labelNode && !s->s_labelNode->op_refs.empty());
    // Undefined symbols are written as external only if something refers to them or they are
    // marked as a function root.
    if (sym_isUndefined(s)) {
      if (used)
        write_sym(s, local ? uint16_t{OBJ_SYM_EXTERN} : uint16_t{OBJ_SYM_EXTERN | OBJ_SYM_GLOBAL});
      return;
    }
    if (local && asm_obj.dropLocals) return;
    uint16_t flags = static_cast<uint16_t>(s->s_flags & (SYM_KIND_MASK | SYM_GLOBAL));
    write_sym(s, local ? uint16_t{OBJ_SYM_LOCAL} : flags);
  });
  // Sends the symbol entries out before the second pass, whose signature records are written
  // directly. That pass also covers symbols the first one left out as unused or as dropped locals.
  if (!objbuf_empty(asm_obj.sym)) {
    writeRecord(asm_obj.sym);
    objbuf_open(asm_obj.sym, OBJ_SYM);
  }
  sym_forEach([](AsmSymbol *s) {
    if (!excludedFromObject(s)) writeFunctionInfo(s);
  });
  for (const std::vector<AsmSymbol *> &list : mergeAlignLists()) write_fnalign(list);
}

// ---------------------------------------------------------------------------
// Psects, DABS, FN records

void write_psects() {
  ObjRecordBuf buf;
  for (AsmSymbol *s : psect_output_order()) {
    AsmPsect *p = s->s_psect;
    // This bounds the PSECT and limit records, where the name is the only part of variable length.
    // The other two records also carry a class name, so their encoders' results are checked.
    if (!psectNameOk(s)) continue;
    objfmt_encodePsect(buf, {static_cast<uint16_t>(s->s_flags & OBJ_PSECT_RECORD_MASK), s->s_name});
    writeRecord(buf);
    const char *cls = p->p_class ? p->p_class->s_name : "";
    if (p->p_size || p->p_reloc || p->p_class || p->p_space || p->p_delta || p->p_with) {
      ObjXpsect x;
      x.size = static_cast<uint32_t>(p->p_size);
      x.reloc = static_cast<uint16_t>(p->p_reloc);
      x.space = p->p_space;
      x.delta = p->p_delta;
      x.name = s->s_name;
      x.hasClass = x.hasWith = true;
      x.className = cls;
      x.with = p->p_with ? p->p_with->s_name : "";
      if (objfmt_encodeXpsect(buf, x))
        writeRecord(buf);
      else
        reportLongName(s->s_name, OBJ_XPSECT);
    }
    if (p->p_limit) {
      objfmt_encodePsectLim(buf, {static_cast<uint32_t>(p->p_limit), s->s_name});
      writeRecord(buf);
    }
    if (psect_is_absolute(s) || p->p_start) {
      ObjPsectBound b;
      b.flags = static_cast<uint16_t>(s->s_flags & OBJ_PSECTBOUND_MASK);
      b.start = static_cast<uint32_t>(p->p_start);
      b.end = static_cast<uint32_t>(p->p_top);
      b.space = p->p_space;
      b.delta = p->p_delta;
      b.name = s->s_name;
      b.hasClass = true;
      b.className = cls;
      if (objfmt_encodePsectBound(buf, b))
        writeRecord(buf);
      else
        reportLongName(s->s_name, OBJ_PSECTBOUND);
    }
  }
}

void add_dabs_entry(uint8_t space, uint32_t address, uint32_t size, AsmSymbol *sym) {
  // Keeps a pointer to the symbol's name, not a copy, so the name must stay valid until write_dabs
  // has run.
  asm_obj.dabs.push_back({space, address, size, sym ? sym->s_name : ""});
  if (!sym) return;
  sym->s_value = expr_const(address);
  sym->s_flags = (sym->s_flags & ~SYM_UNDEFINED) | SYM_GLOBAL | SYM_DABS;
  sym_addRef(sym);
}

void write_dabs() {
  ObjRecordBuf &buf = asm_obj.dabsBuf;
  for (const AsmDabsEntry &d : asm_obj.dabs) {
    ObjDabsEntry e{d.space, d.address, d.size, d.name};
    appendEntry(buf, strlen(d.name) + 18, d.name, [&] { objfmt_putDabs(buf, e); });
  }
  if (!objbuf_empty(buf)) {
    writeRecord(buf);
    objbuf_open(buf, OBJ_DABS);
  }
}

void write_fnconf(const char *psect, const char *localPrefix, const char *argPrefix,
                  uint16_t number) {
  ObjRecordBuf buf;
  ObjFnconf f{psect, localPrefix, argPrefix, true, number};
  if (!objfmt_encodeFnconf(buf, f)) {
    reportLongName(psect, OBJ_FNCONF);
    return;
  }
  writeRecord(buf);
}

static void putFninfo(const ObjFninfoEntry &e) {
  appendEntry(asm_obj.fninfo, objfmt_fninfoEntrySize(e), e.name.c_str(),
              [&] { objfmt_putFninfo(asm_obj.fninfo, e); });
}

void fninfo_pair(uint8_t kind, const char *name, const char *name2) {
  ObjFninfoEntry e;
  e.kind = kind;
  e.name = name;
  e.name2 = name2;
  putFninfo(e);
}

void fninfo_name(uint8_t kind, const char *name) {
  ObjFninfoEntry e;
  e.kind = kind;
  e.name = name;
  putFninfo(e);
}

void fninfo_indir(const char *name, uint16_t signature) {
  ObjFninfoEntry e;
  e.kind = OBJ_FNINDIR;
  e.name = name;
  e.sig = signature;
  putFninfo(e);
}

void fninfo_size(const char *name, uint32_t size1, uint32_t size2) {
  ObjFninfoEntry e;
  e.kind = OBJ_FNSIZE;
  e.name = name;
  e.size1 = size1;
  e.size2 = size2;
  putFninfo(e);
}

// Each record of a list begins with the list's number, so a list spread over several records can
// be put together again. The number advances after the call even if no name could be written.
void write_fnalign(const std::vector<AsmSymbol *> &functions) {
  const uint16_t number = asm_obj.fnalignNumber;
  ObjRecordBuf buf;
  auto open = [&] {
    objbuf_open(buf, OBJ_FNALIGN);
    objbuf_put16(buf, number);
  };
  open();
  bool holdsNames = false;
  for (AsmSymbol *f : functions) {
    size_t len = strlen(f->s_name);
    if (2 + len + 1 > OBJ_MAX_BODY) {
      reportLongName(f->s_name, OBJ_FNALIGN);
      continue;
    }
    // A record continues while the name fits with two bytes to spare in
    // the 512-byte body, and never beyond 509 body bytes.
    size_t spaceLeft = OBJ_RECORD_SIZE - objbuf_length(buf);
    // The tighter bound is the second: at 400 body bytes a name of 108 characters still fits (400
    // + 108 + 1 = 509), one of 109 opens a new record. holdsNames prevents a record with a number
    // and no names.
    if (spaceLeft - 2 <= len || objbuf_length(buf) + len + 1 > OBJ_MAX_BODY) {
      if (holdsNames) writeRecord(buf);
      open();
      holdsNames = false;
    }
    objbuf_putName(buf, f->s_name);
    holdsNames = true;
  }
  if (holdsNames) writeRecord(buf);
  asm_obj.fnalignNumber++;
}

void obj_writePsectSize(AsmSymbol *psect, bool always) {
  AsmPsect *p = psect->s_psect;
  if (!p) return;
  // Rounds the top up to a multiple of p_pad: 13 with a pad of 4 becomes 16. The new top is stored
  // even when no record follows. A pad of 0 means no rounding.
  if (p->p_pad) p->p_top = (p->p_top + p->p_pad - 1) / p->p_pad * p->p_pad;
  // p_dataEnd is final only once the psect's bytes have been emitted, so this belongs after them.
  if ((!always && p->p_top <= p->p_dataEnd) || !psectNameOk(psect)) return;
  ObjRecordBuf buf;
  ObjText t;
  t.offset = static_cast<uint32_t>(p->p_top);
  t.psect = psect->s_name;
  objfmt_encodeText(buf, t);
  writeRecord(buf);
}

// Accepts an address in a psect, or a symbol whose value is one; a symbol at 0x10 used with offset
// 4 starts at 0x14. Just one step is followed, so a longer chain works only if write_sym has
// already resolved it. asm_obj.entry must be set.
static void writeStart() {
  const AsmExpr &e = *asm_obj.entry;
  ObjStart start;
  if (e.v_rtype == EXPR_PSECT && e.v_sym) {
    start = {static_cast<uint32_t>(e.v_offs), e.v_sym->s_name};
  } else if (e.v_rtype == EXPR_SYMBOL && e.v_sym && !sym_isUndefined(e.v_sym) &&
             e.v_sym->s_value.v_rtype == EXPR_PSECT && e.v_sym->s_value.v_sym) {
    const AsmExpr &v = e.v_sym->s_value;
    uint64_t address = static_cast<uint64_t>(v.v_offs) + static_cast<uint64_t>(e.v_offs);
    start = {static_cast<uint32_t>(address), v.v_sym->s_name};
  } else {
    alert_msg(msg::invalid_address_after_end_directive);
    return;
  }
  ObjRecordBuf buf;
  if (!objfmt_encodeStart(buf, OBJ_START, start)) return;
  writeRecord(buf);
}

void obj_finish() {
  // Line entries may have gathered since write_symbols emptied this buffer, so the rest is written
  // here.
  if (!objbuf_empty(asm_obj.sym)) writeRecord(asm_obj.sym);
  objbuf_open(asm_obj.sym, OBJ_SYM);
  text_flush();
  ObjRecordBuf buf;
  if (asm_obj.listingPath && asm_obj.rlfPath) {
    if (objfmt_encodeListReloc(buf, {asm_obj.rlfPath, asm_obj.listingPath}))
      writeRecord(buf);
    else
      reportLongName(asm_obj.rlfPath, OBJ_LISTRELOC);
  }
  if (asm_obj.entry) writeStart();
  // Function entries gather over the whole run and are written when their buffer fills or here,
  // ahead of the END record.
  if (!objbuf_empty(asm_obj.fninfo)) writeRecord(asm_obj.fninfo);
  objbuf_open(asm_obj.fninfo, OBJ_FNINFO);
  objfmt_encodeEnd(buf);
  writeRecord(buf);
  closeStream();
}

// ---------------------------------------------------------------------------
// Relocatable listing

void rlf_begin(const char *machine) {
  asm_obj.rlf = true;
  writeIdent(machine);
  objbuf_open(asm_obj.text, OBJ_LR_TEXT);
  asm_obj.textDataStart = 0;
  objbuf_open(asm_obj.reloc, OBJ_RELOC);
}

bool rlf_active() { return asm_obj.rlf && asm_obj.out; }

void lrtext_write(const char *text) {
  for (const char *p = text; *p; ++p) {
    objbuf_put8(asm_obj.text, static_cast<uint8_t>(*p));
    // Writing as soon as the buffer is full keeps at least one byte free between calls, which is
    // why the put above needs no check.
    if (objbuf_room(asm_obj.text) == 0) {
      writeRecord(asm_obj.text);
      objbuf_open(asm_obj.text, OBJ_LR_TEXT);
    }
  }
}

// The relocation type byte of a listing field of the given size code.
static uint8_t listingFieldType(unsigned format) {
  // The low four bits carry the width in both forms: 0xCB is a field of 11 bits, 2 a field of 2
  // bytes.
  return format >= 0xC0 ? objfmt_relocType(OBJ_RELBITS_COMPLEX, format & 15)
                        : objfmt_relocType(OBJ_COMPLEX, format & 15);
}

void lrreloc_write(const AsmExpr &expr, uint32_t value, unsigned digits, unsigned format) {
  // Text before the field must leave first, since the order of the records is what places the
  // field in the listing.
  if (!objbuf_empty(asm_obj.text)) {
    writeRecord(asm_obj.text);
    objbuf_open(asm_obj.text, OBJ_LR_TEXT);
  }
  // The 8 bytes are the 4-byte value, the zero byte, the type, the digit count and the end code.
  if (complex_size(expr) + 8 > OBJ_MAX_BODY) {
    // The field is too complex for one record: its assembled value stands
    // in the listing instead.
    alert_msg(msg::relocation_too_complex);
    // Padded with zeros to the field's width: 0x1F with 4 digits prints as 001F.
    lrtext_write(cache_printf("%0*X", static_cast<int>(digits), value));
    return;
  }
  // putcomplex writes to asm_obj.reloc alone, so the listing record is built there and the buffer
  // is reopened as RELOC afterwards.
  ObjRecordBuf &buf = asm_obj.reloc;
  objbuf_open(buf, OBJ_LR_RELOC);
  objbuf_put32(buf, value);
  objbuf_put8(buf, 0);
  objbuf_put8(buf, listingFieldType(format));
  objbuf_put8(buf, static_cast<uint8_t>(digits));
  putcomplex(expr);
  putCode(OBJ_RC_END);
  writeRecord(buf);
  objbuf_open(buf, OBJ_RELOC);
}

void rlf_finish() {
  if (!objbuf_empty(asm_obj.text)) writeRecord(asm_obj.text);
  objbuf_open(asm_obj.text, OBJ_LR_TEXT);
  ObjRecordBuf buf;
  objfmt_encodeEnd(buf);
  writeRecord(buf);
  asm_obj.rlf = false;
  closeStream();
}

// ---------------------------------------------------------------------------
// Line buffer

void strbuf_begin() {
  asm_obj.line.clear();
  // Tells an empty line from one never begun: strbuf_string gives an empty string for the first
  // and null for the second.
  asm_obj.lineBegun = true;
}

void strbuf_putc(char c) { asm_obj.line.push_back(c); }

void strbuf_puts(const char *text) { asm_obj.line.append(text); }

void strbuf_printf(const char *format, ...) {
  va_list args;
  va_start(args, format);
  const char *text = cache_vprintf(format, args);
  va_end(args);
  strbuf_puts(text);
}

const char *strbuf_string() {
  return asm_obj.lineBegun ? cache_string(asm_obj.line.c_str()) : nullptr;
}

size_t strbuf_length() { return asm_obj.line.size(); }
