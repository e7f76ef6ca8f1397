// lkreloc: relocation entries, fix-ups and the complex-expression evaluator.
#include "lkreloc.h"

#include <array>

#include "alert.h"
#include "lkoptions.h"
#include "lkoutput.h"
#include "lkpsect.h"
#include "lkreader.h"
#include "lksymtab.h"
#include "lkunits.h"
#include "msgids.h"

// Patches the TEXT data held in lk_out.text with the relocation entries of pass 2, and evaluates
// the postfix expressions of complex entries and COND_EXPR records. reloc_pass2 decodes a RELOC
// record and passes an entry to eval_complex, relocatableEntry or normalEntry, which work out a
// value that apply_fixup adds into the field. Entry offsets count from the start of the buffered
// TEXT data, so that data must still be in lk_out.text when its entries are handled. An entry kept
// for the output has its record begun before the patch and is appended after it. lk_in supplies
// the byte order and the position that messages show.
LinkReloc lk_reloc;

namespace {

// The field a relocation type byte describes.
struct Field {
  unsigned bytes = 0;  // bytes the field occupies
  unsigned width = 0;  // bits
  uint32_t mask = 0;
};

// Derives the field's extent from the type byte. A bit type gives its width directly, while for
// the other types the size counts bytes and is multiplied by 8, so size 2 gives width 16 and mask
// 0xFFFF. Width 32 takes its mask from a constant, because shifting a 32-bit value by 32 is
// undefined.
Field fieldOf(uint8_t type) {
  Field f;
  f.bytes = objfmt_relocFieldBytes(type);
  f.width = objfmt_relocIsBits(type) ? objfmt_relocSize(type) : objfmt_relocSize(type) * 8;
  f.mask = f.width >= 32 ? 0xFFFFFFFFu : (1u << f.width) - 1;
  return f;
}

// Sign-extends the masked contents from the field's width: the bit just
// below the top of the mask is the sign.
uint32_t signExtend(uint32_t v, const Field &f) {
  // Widths 0 and 32 have no sign bit to spread, and the shift below would be out of range for
  // them. For width 8, 0xFE becomes 0xFFFFFFFE and 0x7E stays 0x7E; bits above the field are
  // overwritten either way.
  if (f.width == 0 || f.width >= 32) return v;
  uint32_t sign = 1u << (f.width - 1);
  return (v & sign) ? (v | ~f.mask) : (v & f.mask);
}

// Reads in the input's byte order. Any count other than 1 to 3 is read as four bytes, so the
// caller must have checked both the count and the space left in the buffer.
uint32_t readField(const uint8_t *p, unsigned bytes) {
  switch (bytes) {
    case 1:
      return p[0];
    case 2:
      return objfmt_get16(lk_in.order, p);
    case 3:
      return objfmt_get24(lk_in.order, p);
    default:
      return objfmt_get32(lk_in.order, p);
  }
}

void writeField(uint8_t *p, unsigned bytes, uint32_t v) {
  switch (bytes) {
    case 1:
      p[0] = static_cast<uint8_t>(v);
      break;
    case 2:
      objfmt_put16(lk_in.order, p, static_cast<uint16_t>(v));
      break;
    case 3:
      objfmt_put24(lk_in.order, p, v);
      break;
    default:
      objfmt_put32(lk_in.order, p, v);
      break;
  }
}

// The message position of a fault at a location: the source line that
// covers it, when the line records know one.
struct LinePosition {
  // The override lasts as long as the object does, so the object has to be alive while alert_msg
  // runs. The location is in bytes and is divided by the TEXT delta because the line records are
  // looked up by address unit. When no record is found, the override stays as it was.
  explicit LinePosition(uint32_t location) {
    const LinkText &t = lk_out.text;
    if (const LineRecord *r = line_at_address(location / t.delta, t.psect)) {
      lk_in.lineOverride = true;
      lk_in.overrideFile = r->source;
      lk_in.overrideLine = static_cast<int>(r->line);
    }
  }
  ~LinePosition() { lk_in.lineOverride = false; }
};

// The place of a fix-up in 1356 and 1357: library, ":" and module, or the
// file name.
struct Place {
  const char *library = "";
  const char *colon = "";
  // Borrowed pointers into the strings of lk_in: a Place is good only until the file or module
  // name changes, so build it right before the message.
  const char *module = lk_in.inLibrary ? lk_in.moduleName.c_str() : lk_in.fileName.c_str();
  Place() {
    if (lk_in.inLibrary) {
      library = lk_in.fileName.c_str();
      colon = ":";
    }
  }
};

bool placementFailed(const LinkSym *psect) {
  return psect && (psect->sy_marks & MARK_PLACE_FAILED);
}

// ---------------------------------------------------------------------------
// The evaluator

struct Evaluator {
  std::array<uint32_t, EVAL_STACK_DEPTH> stack{};
  size_t depth = 0;
  bool failed = false;

  // Reports just the first fault of an evaluation, however often it is called.
  void fail(int number) {
    if (!failed) alert_msg(number);
    failed = true;
  }
  bool push(uint32_t v) {
    if (depth == stack.size()) {
      fail(msg::bad_complex_relocation);
      return false;
    }
    stack[depth++] = v;
    return true;
  }
  uint32_t &top() { return stack[depth - 1]; }
};

// Encodes a constant as an ARM immediate: an 8-bit value in the low byte and half of an even right
// rotation above it. 0x100 has 8 trailing zeros, giving byte 1 and rotation 24, hence 0xC01.
// Values below 256 need no rotation and return unchanged. A value that this scheme cannot hold
// yields 0xFFFF or 0xFFFFFFFF instead of an encoding.
uint32_t arm8r(uint32_t v) {
  if (v < 256) return v;
  if (v & 1) return 0xFFFF;
  unsigned t = 0;
  while (!((v >> t) & 1)) ++t;
  // The set bits must fit in eight positions counted from the lowest one. The first test keeps the
  // shift count below 32.
  if (t + 8 < 32 && (v >> (t + 8)) != 0) return 0xFFFF;
  uint32_t byte, rotation;
  if (t % 2 == 0) {
    byte = v >> t;
    rotation = 32 - t;
  } else {
    // Rotations are even, so an odd count of trailing zeros leaves one zero inside the byte. 0x200
    // has 9 of them: byte 2, rotation 24, result 0xC02. The extra zero can push the byte past 255,
    // as 0x7F8 does with 0x1FE.
    byte = (v >> t) << 1;
    rotation = 33 - t;
    if (byte > 255) return 0xFFFFFFFFu;
  }
  return ((rotation / 2) << 8) | byte;
}

// The bit field: the right operand's low half is the start bit, its high
// half the width of the field (0 for all the bits above the start).
uint32_t bitField(uint32_t left, uint32_t right) {
  // With left 0xABCD and right 0x00040008 the start is 8 and the width 4: the shift gives 0xAB and
  // the mask leaves 0xB. A width of 32 or more needs no mask, and skipping it avoids an undefined
  // shift.
  uint32_t v = left >> (right & 31);
  uint32_t width = right >> 16;
  if (width && width < 32) v &= (1u << width) - 1;
  return v;
}

}  // namespace

uint32_t reloc_psectValue(LinkSym *psectName) {
  if (!psectName) return 0;
  // The sum is made in bytes and converted once. With link 0x100, module offset 0x20 and delta 2
  // the result is 0x90.
  uint32_t bytes = sym_psectLink(psectName) + psect_moduleOffset(psectName);
  return units_fromBytes(bytes, psectName);
}

uint32_t reloc_symbolValue(const LinkSym *sym) {
  if (!sym->sy_psect) return sym->sy_value;
  return units_fromBytes(sym->sy_value, sym->sy_psect);
}

uint32_t reloc_selector(LinkSym *psectName) {
  // A name without a psect record has no selector, so it yields 0 and its flags stay untouched.
  if (!psectName || !psectName->sy_ps) return 0;
  psectName->sy_flags |= OBJ_PSECT_INPAGE;  // the psect's segment is referenced by a selector
  return psectName->sy_ps->ps_selector;
}

// Runs the items over a value stack: operands push, operators replace their arguments by the
// result. A false ok means the caller must not use the value; ok with a false apply marks a range
// check, which leaves the field alone even when the check fails. The type byte matters here just
// for the width used by a range check.
EvalResult eval_complex(const ObjExpr &expr, uint16_t offset, uint8_t type, bool entry) {
  EvalResult r;
  // This is reported but does not stop the evaluation, and the field is still patched.
  if (entry && (lk_opt.relocatable || lk_opt.keepRelocs))
    alert_msg(msg::complex_relocation_not_supported_for_r);
  Field field = fieldOf(type);
  Evaluator ev;
  std::string key;
  uint32_t here = lk_out.text.base + offset;
  for (const ObjExprItem &item : expr.items) {
    uint8_t code = item.code;
    int arity = objfmt_exprArity(code);
    // An unknown operator is reported and skipped with the stack unchanged, so the remaining items
    // are still evaluated.
    if (arity < 0) {
      alert_msg(msg::unknown_complex_operator_0x, static_cast<unsigned>(code));
      continue;
    }
    // The key is text for the range-check message and takes no stack slot, which is why it is
    // handled before the depth check.
    if (code == OBJ_RC_KEY) {
      if (item.name.size() > EVAL_KEY_LENGTH) {
        alert_msg(msg::bad_complex_range_check);
        return r;
      }
      key = item.name;
      continue;
    }
    if (ev.depth < static_cast<size_t>(arity)) {
      alert_msg(msg::bad_complex_relocation);
      return r;
    }
    if (arity == 2) {
      // The left operand is on top, so an expression pushes its right operand first: 3, then 10,
      // then OBJ_RC_SUB gives 7. Swapping the two would change subtraction, division, shifts and
      // the bit field.
      uint32_t left = ev.stack[ev.depth - 1];
      uint32_t right = ev.stack[ev.depth - 2];
      --ev.depth;
      uint32_t v = 0;
      switch (code) {
        case OBJ_RC_ADD:
          v = left + right;
          break;
        case OBJ_RC_SUB:
          v = left - right;
          break;
        case OBJ_RC_MUL:
          v = left * right;
          break;
        case OBJ_RC_DIV:
        case OBJ_RC_MOD:
          if (right == 0) {
            alert_msg(msg::division_or_remainder_by_zero_in);
            return r;
          }
          v = code == OBJ_RC_DIV ? left / right : left % right;
          break;
        case OBJ_RC_SHL:
          // Counts are reduced modulo 32, here and in the right shifts, because a larger count is
          // undefined in C++. A count of 33 therefore shifts by 1.
          v = left << (right & 31);
          break;
        case OBJ_RC_SHR:
          v = left >> (right & 31);
          break;
        case OBJ_RC_ASHR:
          v = static_cast<uint32_t>(static_cast<int32_t>(left) >> (right & 31));
          break;
        case OBJ_RC_AND:
          v = left & right;
          break;
        case OBJ_RC_OR:
          v = left | right;
          break;
        case OBJ_RC_XOR:
          v = left ^ right;
          break;
        case OBJ_RC_BIT:
          v = bitField(left, right);
          break;
        default:
          break;
      }
      // The depth was already lowered, so the top is now the slot of the right operand and the
      // result takes its place.
      ev.top() = v;
      continue;
    }
    if (arity == 1) {
      uint32_t &t = ev.top();
      switch (code) {
        case OBJ_RC_LOW:
          t %= 256;
          break;
        case OBJ_RC_HIGH:
          t = (t >> 8) & 255;
          break;
        case OBJ_RC_NOT:
          t = ~t;
          break;
        case OBJ_RC_NEG:
          t = 0u - t;
          break;
        case OBJ_RC_ARM8R:
          t = arm8r(t);
          break;
        default:  // abs: no change
          break;
      }
      continue;
    }
    uint32_t v = 0;
    switch (code) {
      case OBJ_RC_VAL:
        v = item.value;
        break;
      case OBJ_RC_PSECT: {
        LinkSym *ps = psect_piece(item.name);
        v = reloc_psectValue(ps);
        // Remembered so that apply_fixup can hold back an overflow message about a psect whose
        // placement already failed. The last PSECT or SYMBOL operand wins, and a symbol without a
        // psect resets it to null.
        r.lastPsect = ps;
        break;
      }
      case OBJ_RC_DEFINED:
        // Uses sym_find, whose null result is the answer 0, where the symbol operands use
        // sym_enter and read the record it returns.
        v = sym_find(item.name, 0) ? 1 : 0;
        break;
      case OBJ_RC_SYMBOL: {
        LinkSym *s = sym_enter(item.name, SY_GLOBAL);
        v = reloc_symbolValue(s);
        r.lastPsect = s->sy_psect;
        break;
      }
      case OBJ_RC_REL_PSECT:
        v = reloc_psectValue(psect_piece(item.name)) - here;
        break;
      case OBJ_RC_REL_SYMBOL: {
        LinkSym *s = sym_enter(item.name, SY_GLOBAL);
        // A symbol without a psect contributes its plain value, with no location subtracted.
        v = s->sy_psect ? reloc_symbolValue(s) - here : s->sy_value;
        break;
      }
      case OBJ_RC_SEG_PSECT:
        v = reloc_selector(psect_enter(item.name));
        break;
      case OBJ_RC_SEG_SYMBOL: {
        LinkSym *s = sym_enter(item.name, SY_GLOBAL);
        v = s->sy_psect ? reloc_selector(s->sy_psect) : 0;
        break;
      }
      default:
        break;
    }
    if (!ev.push(v)) return r;
  }
  if (expr.end == OBJ_RC_GE) {
    // A range check needs exactly two values: the checked value was pushed first and the limit
    // second.
    if (ev.depth != 2) {
      alert_msg(msg::bad_complex_range_check);
      return r;
    }
    uint32_t value = ev.stack[0];
    uint32_t limit = ev.stack[1];
    // A range check of size 0 compares the full 32-bit values.
    if (field.mask != 0xFFFFFFFFu && field.width) {
      value = signExtend(value, field);
      limit = signExtend(limit, field);
    }
    // The comparison is unsigned even after sign extension. In an 8-bit check, 0x80 becomes
    // 0xFFFFFF80 and so exceeds a limit of 0x7F.
    if (limit < value) {
      LinePosition position(here);
      alert_msg(msg::range_check_failed_location_0x_0x, key.c_str(),
                static_cast<unsigned long>(here), static_cast<unsigned long>(lk_out.text.base),
                static_cast<int>(offset), static_cast<unsigned long>(value),
                static_cast<unsigned long>(limit));
    }
    r.ok = true;
    r.apply = false;
    return r;
  }
  if (ev.depth == 0) {
    alert_msg(msg::bad_complex_relocation);
    return r;
  }
  // Leftover values are reported, yet the topmost one is still used as the result.
  if (ev.depth != 1) alert_msg(msg::bad_complex_relocation);
  r.ok = true;
  r.apply = true;
  r.value = ev.top();
  return r;
}

void apply_fixup(uint16_t offset, uint8_t type, uint32_t value, uint32_t psectFlags,
                 const LinkSym *referenced, const char *kindName, const std::string &name) {
  LinkText &t = lk_out.text;
  Field field = fieldOf(type);
  // The sum is made in size_t, so an offset near 0xFFFF cannot wrap around and pass. This test
  // must come before the field is read.
  if (static_cast<size_t>(offset) + field.bytes > t.data.size()) {
    alert_msg(msg::relocation_offset_out_of_range_0, static_cast<int>(offset),
              static_cast<int>(t.data.size()), static_cast<int>(t.headerLength));
    return;
  }
  if (field.bytes == 0 || field.bytes > 4) {
    alert_msg(msg::illegal_relocation_size, static_cast<unsigned>(type));
    return;
  }
  uint8_t *p = t.data.data() + offset;
  uint32_t old = readField(p, field.bytes);
  // The old contents are a signed addend, so a field of 0xFC with value 0x10 gives 0x0C.
  uint32_t result = value + signExtend(old, field);
  // Replaces just the masked bits and keeps their neighbours. For a 3-bit field in byte 0xA5 the
  // addend is 5, read as -3; value 5 gives 2, and 0xA2 is stored.
  writeField(p, field.bytes, old ^ ((old ^ result) & field.mask));
  // The cut comes after the write and affects the overflow test alone: in a base page or bit
  // psect, 0x1F0 in a one-byte field counts as 0xF0.
  if (field.bytes == 1 && (psectFlags & (OBJ_PSECT_BASEPAGE | OBJ_PSECT_BITSEG))) result &= 0xFF;
  uint32_t outside = result & ~field.mask;
  // The bits above the field must be all 0 or all 1, so a one-byte field takes -256 to 255. For a
  // 32-bit field the mask leaves nothing outside and no overflow can arise. The truncated value
  // has been stored by now, whatever is reported.
  if (!lk_reloc.listingMode && outside && outside != ~field.mask && !placementFailed(referenced)) {
    uint32_t location = t.base + offset;
    Place place;
    LinePosition position(location);
    const char *plural = field.bytes == 1 ? "" : "s";
    if (kindName)
      alert_msg(msg::fixup_overflow_referencing_0x_into_byte, kindName, name.c_str(),
                static_cast<unsigned long>(result), static_cast<int>(field.bytes), plural,
                static_cast<unsigned long>(location), t.delta,
                static_cast<unsigned long>(location / t.delta), place.library, place.colon,
                place.module, lk_in.recordCount, static_cast<unsigned>(offset));
    else
      alert_msg(msg::fixup_overflow_storing_0x_in_byte, static_cast<unsigned long>(result),
                static_cast<int>(field.bytes), plural, static_cast<unsigned long>(location),
                t.delta, static_cast<unsigned long>(location / t.delta), place.library, place.colon,
                place.module, lk_in.recordCount, static_cast<unsigned>(offset));
  }
  text_notePatched(static_cast<size_t>(offset) + field.bytes);
}

// ---------------------------------------------------------------------------
// RELOC

namespace {

// Appends a kept relocation entry to the output's RELOC record, relative to
// the TEXT data not yet written.  The record is begun before the field is
// patched, so that a flush writes only the data the entries before patch.
struct KeptEntry {
  bool keep = false;
  uint16_t offset = 0;
  uint8_t type = 0;
  std::string name;

  void begin() {
    if (keep) out_begin_record(OBJ_RELOC, 2 + 1 + objfmt_nameSize(name));
  }
  void append() {
    if (!keep) return;
    // Read here and not in begin, since starting the record may have flushed data. With 0x20 bytes
    // written, a field at 0x30 is recorded at offset 0x10.
    size_t written = lk_out.text.written;
    if (offset < written) return;  // its field was written already
    ObjRelocEntry e;
    e.offset = static_cast<uint16_t>(offset - written);
    e.type = type;
    e.name = name;
    ObjRecordBuf &buf = out_begin_record(OBJ_RELOC, 2 + 1 + objfmt_nameSize(name));
    if (!objfmt_putReloc(buf, e))
      alert_msg(msg::linked_object_record_cannot_hold_the, "RELOC", name.c_str());
  }
};

bool isNameKind(unsigned kind) {
  return kind == OBJ_RNAME || kind == OBJ_RRNAME || kind == OBJ_RSNAME || kind == OBJ_RELBITS_RNAME;
}

// Handles an entry when the output stays relocatable. An entry naming a symbol that has a psect is
// rewritten to refer to that psect, and other symbol entries keep their name and leave the field's
// value unchanged. Psect kinds add the module's offset in the psect, because the kept entry will
// be relative to the whole psect.
void relocatableEntry(const ObjRelocEntry &e) {
  unsigned kind = objfmt_relocKind(e.type);
  uint8_t type = e.type;
  std::string name = e.name;
  LinkSym *sym = nullptr;
  LinkSym *psect = nullptr;
  if (isNameKind(kind)) {
    sym = sym_enter(e.name, SY_GLOBAL);
    if (sym_kind(sym) != SYK_EXTERN && sym->sy_psect) {
      psect = sym->sy_psect;
      bool absolute = (sym->sy_flags & OBJ_PSECT_ABS) || (psect->sy_flags & OBJ_PSECT_ABS);
      // Relies on the kind numbers: the psect form lies one below the name form and the absolute
      // form two below.
      kind -= absolute ? 2 : 1;
      type = objfmt_relocType(kind, objfmt_relocSize(e.type));
      name = psect->sy_name;
    } else {
      sym = nullptr;
    }
  }
  KeptEntry kept{kind != OBJ_RABS, e.offset, type, name};
  kept.begin();
  // First of two fix-ups on the same field. For the psect kinds the second one below adds the
  // module offset back: with symbol value 0x24 and module offset 0x20 they add 0x04 and 0x20,
  // together 0x24.
  if (sym)
    apply_fixup(e.offset, type,
                reloc_symbolValue(sym) - units_fromBytes(psect_moduleOffset(psect), psect),
                psect->sy_flags, psect, "symbol", e.name);
  switch (kind) {
    case OBJ_RPSECT:
    case OBJ_RRABS:
    case OBJ_RRPSECT: {
      LinkSym *named = psect ? psect : psect_piece(name);
      apply_fixup(e.offset, type, units_fromBytes(psect_moduleOffset(named), named),
                  named->sy_flags, named, "psect", name);
      break;
    }
    case OBJ_RABS:
    case OBJ_RNAME:
    case OBJ_RRNAME:
    case OBJ_RSABS:
    case OBJ_RSPSECT:
    case OBJ_RSNAME:
      apply_fixup(e.offset, type, 0, 0, nullptr, nullptr, name);
      break;
    default:
      alert_msg(msg::illegal_relocation_type, static_cast<unsigned>(type));
      break;
  }
  kept.append();
}

// Resolves an entry to its final value, in contrast to relocatableEntry. The PC-relative kinds
// subtract the location of the field, and the selector kinds use the psect's selector in place of
// an address.
void normalEntry(const ObjRelocEntry &e) {
  unsigned kind = objfmt_relocKind(e.type);
  uint32_t here = lk_out.text.base + e.offset;
  LinkSym *psect = nullptr;  // the psect the entry refers to
  uint32_t value = 0;
  const char *kindName = "psect";
  switch (kind) {
    case OBJ_RABS:
    case OBJ_RSABS:
      kindName = nullptr;
      break;
    case OBJ_RPSECT:
    case OBJ_RELBITS_RPSECT:
      psect = psect_piece(e.name);
      value = reloc_psectValue(psect);
      break;
    case OBJ_RRABS:
    case OBJ_RRPSECT:
      psect = psect_piece(e.name);
      value = reloc_psectValue(psect) - here;
      break;
    case OBJ_RSPSECT:
      psect = psect_enter(e.name);
      value = reloc_selector(psect);
      break;
    case OBJ_RNAME:
    case OBJ_RELBITS_RNAME:
    case OBJ_RRNAME:
    case OBJ_RSNAME: {
      LinkSym *s = sym_enter(e.name, SY_GLOBAL);
      kindName = "symbol";
      // Returns before anything is begun, so the field keeps its contents and no entry is kept.
      if (!s->sy_psect) return;
      psect = s->sy_psect;
      if (kind == OBJ_RSNAME)
        value = reloc_selector(psect);
      else
        value = reloc_symbolValue(s) - (kind == OBJ_RRNAME ? here : 0);
      break;
    }
    default:
      alert_msg(msg::illegal_relocation_type, static_cast<unsigned>(e.type));
      return;
  }
  bool segmentKind = (e.type & 0x80) != 0;
  bool keeping = segmentKind ? lk_opt.keepSegmentRelocs : lk_opt.keepRelocs;
  KeptEntry kept;
  // References to absolute psects are not kept. The mask clears bits 4 to 6 of the type byte and
  // retains bit 7 and the low four, so 0x12 is kept as 0x02.
  if (keeping && psect && !(psect->sy_flags & OBJ_PSECT_ABS))
    kept = KeptEntry{true, e.offset, static_cast<uint8_t>(e.type & 0x8F), psect->sy_name};
  kept.begin();
  apply_fixup(e.offset, e.type, value, psect ? psect->sy_flags : 0, psect, kindName, e.name);
  kept.append();
}

}  // namespace

void reloc_pass1() {}

void reloc_pass2() {
  std::vector<ObjRelocEntry> entries;
  ObjDecodeStatus st = objfmt_decodeReloc(reader_body(), lk_in.order, entries);
  // The decode status is examined after the loop, so entries decoded before a fault are still
  // applied.
  for (const ObjRelocEntry &e : entries) {
    if (objfmt_relocIsComplex(e.type)) {
      EvalResult r = eval_complex(e.expr, e.offset, e.type, true);
      if (!r.ok || !r.apply) continue;
      uint32_t value = r.value;
      // A relative complex entry has its location subtracted here, because the evaluator returns
      // the expression's value alone.
      if (objfmt_relocKind(e.type) == OBJ_RCOMPLEX) value -= lk_out.text.base + e.offset;
      apply_fixup(e.offset, e.type, value, 0, r.lastPsect, nullptr, std::string());
    } else if (lk_opt.relocatable) {
      relocatableEntry(e);
    } else {
      normalEntry(e);
    }
  }
  reader_decoded(st, OBJ_RELOC);
}

void cond_expr_record() {
  ObjExpr expr;
  size_t pos = 0;
  ObjDecodeStatus st = objfmt_decodeExpr(reader_body(), pos, lk_in.order, expr);
  if (!reader_decoded(st, OBJ_COND_EXPR)) return;
  // Size 4 makes the evaluator work at full width, and offset 0 stands in for the missing field.
  EvalResult r = eval_complex(expr, 0, objfmt_relocType(OBJ_COMPLEX, 4), false);
  // Skipping starts on a computed value of 0. A failed evaluation or a range check leaves the flag
  // as it was.
  if (r.ok && r.apply && r.value == 0) lk_in.skipping = true;
}
