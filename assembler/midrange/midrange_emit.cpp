/*
 * Turns sized nodes into instruction words and data, either for the object file or as listing
 * lines. emit_psect walks a psect's list and hands nodes to emobj, which picks an instruction
 * format or a directive; instruction words then go through add_reloc, which joins base, value and
 * field width. The encoders read the current node and the listing flag from midrange_emit, and
 * their own position from p_curr of the current psect. The word-count functions must agree with
 * the encoders, since phaseCheck compares p_curr with the addresses that sizing assigned.
 * Configuration words arrive through hooks as ordinary nodes.
 */
#include "midrange_emit.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "alert.h"
#include "asmconfig.h"
#include "asmstate.h"
#include "chipinfo.h"
#include "listing.h"
#include "midrange_grammar.h"
#include "midrange_keywords.h"
#include "midrange_target.h"
#include "msgids.h"
#include "nodes.h"
#include "objfmt.h"
#include "objout.h"
#include "symtab.h"
#include "zvdebug.h"

// Context shared by the encoders: emobj sets node and listing for one node and clears both
// afterwards, pageRelative reads pageBefore, and emit_psect consults unlined.
MidrangeEmitState midrange_emit;

namespace {

// Makes masking and shifting of negative offsets well defined: U(-1) & 0x1FF is 0x1FF, the
// nine-bit form of -1.
uint64_t U(int64_t v) { return static_cast<uint64_t>(v); }

// Bytes per address unit. A missing psect or a zero p_delta counts as 1, so callers can divide by
// the result.
uint8_t deltaOf(const AsmSymbol *psect) {
  return psect && psect->s_psect && psect->s_psect->p_delta ? psect->s_psect->p_delta : 1;
}

AsmSymbol *currentPsect() { return asm_symtab.current; }

// ---------------------------------------------------------------------------
// Opcode tables: the word of each instruction without a file-register
// operand, by the row its keyword names and the architecture.  0 (other
// than for nop) and 0xB800 stand for instructions the core does not have.

struct OpcodeRow {
  uint8_t row;
  uint16_t kor12, kor12e, kor12ie, kor14, kor14e, kor14ex;
};

// clang-format off
constexpr OpcodeRow kOpcodes[] = {
    {.row = 0, .kor12 = 0x040, .kor12e = 0x040, .kor12ie = 0x040, .kor14 = 0x0103, .kor14e = 0x0103, .kor14ex = 0x0103},  // clrw
    {.row = 1, .kor12 = 0x004, .kor12e = 0x004, .kor12ie = 0x004, .kor14 = 0x0064, .kor14e = 0x0064, .kor14ex = 0x0064},  // clrwdt
    {.row = 2, .kor12 = 0x000, .kor12e = 0x000, .kor12ie = 0x000, .kor14 = 0x0000, .kor14e = 0x0000, .kor14ex = 0x0000},  // nop
    {.row = 3, .kor12 = 0x002, .kor12e = 0x002, .kor12ie = 0x002, .kor14 = 0x0002, .kor14e = 0x0002, .kor14ex = 0x0002},  // option
    {.row = 4, .kor12 = 0x003, .kor12e = 0x003, .kor12ie = 0x003, .kor14 = 0x0063, .kor14e = 0x0063, .kor14ex = 0x0063},  // sleep
    {.row = 5, .kor12 = 0x000, .kor12e = 0x000, .kor12ie = 0x01F, .kor14 = 0x0009, .kor14e = 0x0009, .kor14ex = 0x0009},  // retfie
    {.row = 6, .kor12 = 0x000, .kor12e = 0x800, .kor12ie = 0x01E, .kor14 = 0x0008, .kor14e = 0x0008, .kor14ex = 0x0008},  // return
    {.row = 7, .kor12 = 0, .kor12e = 0, .kor12ie = 0, .kor14 = 0x3E00, .kor14e = 0x3E00, .kor14ex = 0x3E00},              // addlw
    {.row = 8, .kor12 = 0, .kor12e = 0, .kor12ie = 0, .kor14 = 0x3C00, .kor14e = 0x3C00, .kor14ex = 0x3C00},              // sublw
    {.row = 9, .kor12 = 0xE00, .kor12e = 0xE00, .kor12ie = 0xE00, .kor14 = 0x3900, .kor14e = 0x3900, .kor14ex = 0x3900},  // andlw
    {.row = 10, .kor12 = 0xD00, .kor12e = 0xD00, .kor12ie = 0xD00, .kor14 = 0x3800, .kor14e = 0x3800, .kor14ex = 0x3800},  // iorlw
    {.row = 11, .kor12 = 0xC00, .kor12e = 0xC00, .kor12ie = 0xC00, .kor14 = 0x3000, .kor14e = 0x3000, .kor14ex = 0x3000},  // movlw
    {.row = 12, .kor12 = 0xF00, .kor12e = 0xF00, .kor12ie = 0xF00, .kor14 = 0x3A00, .kor14e = 0x3A00, .kor14ex = 0x3A00},  // xorlw
    {.row = 13, .kor12 = 0x800, .kor12e = 0x800, .kor12ie = 0x800, .kor14 = 0x3400, .kor14e = 0x3400, .kor14ex = 0x3400},  // retlw
    {.row = 15, .kor12 = 0xB800, .kor12e = 0x010, .kor12ie = 0x010, .kor14 = 0xB800, .kor14e = 0x0020, .kor14ex = 0x0140},  // movlb
    {.row = 17, .kor12 = 0, .kor12e = 0, .kor12ie = 0, .kor14 = 0, .kor14e = 0x3D00, .kor14ex = 0x3D00},  // addwfc
    {.row = 18, .kor12 = 0, .kor12e = 0, .kor12ie = 0, .kor14 = 0, .kor14e = 0x3700, .kor14ex = 0x3700},  // asrf
    {.row = 19, .kor12 = 0, .kor12e = 0, .kor12ie = 0, .kor14 = 0, .kor14e = 0x3500, .kor14ex = 0x3500},  // lslf
    {.row = 20, .kor12 = 0, .kor12e = 0, .kor12ie = 0, .kor14 = 0, .kor14e = 0x3600, .kor14ex = 0x3600},  // lsrf
    {.row = 21, .kor12 = 0, .kor12e = 0, .kor12ie = 0, .kor14 = 0, .kor14e = 0x3B00, .kor14ex = 0x3B00},  // subwfb
    {.row = 22, .kor12 = 0, .kor12e = 0, .kor12ie = 0, .kor14 = 0, .kor14e = 0x3180, .kor14ex = 0x3180},  // movlp
    {.row = 23, .kor12 = 0, .kor12e = 0, .kor12ie = 0, .kor14 = 0, .kor14e = 0x3200, .kor14ex = 0x3200},  // bra
    {.row = 24, .kor12 = 0, .kor12e = 0, .kor12ie = 0, .kor14 = 0, .kor14e = 0x000B, .kor14ex = 0x000B},  // brw
    {.row = 25, .kor12 = 0, .kor12e = 0, .kor12ie = 0, .kor14 = 0, .kor14e = 0x000A, .kor14ex = 0x000A},  // callw
    {.row = 26, .kor12 = 0, .kor12e = 0, .kor12ie = 0, .kor14 = 0, .kor14e = 0x0001, .kor14ex = 0x0001},  // reset
    {.row = 27, .kor12 = 0, .kor12e = 0, .kor12ie = 0, .kor14 = 0, .kor14e = 0x3100, .kor14ex = 0x3100},  // addfsr
    {.row = 28, .kor12 = 0, .kor12e = 0, .kor12ie = 0, .kor14 = 0, .kor14e = 0x0010, .kor14ex = 0x0010},  // moviw
    {.row = 29, .kor12 = 0, .kor12e = 0, .kor12ie = 0, .kor14 = 0, .kor14e = 0x0018, .kor14ex = 0x0018},  // movwi
};
// clang-format on

// The word of an opcode-table row on the selected architecture.
uint32_t opcodeWord(int row) {
  // Rows are found by their number, not by index, because the numbering has gaps (there is no 14
  // or 16). An unknown row or architecture gives 0, which is also the word of nop, so the result
  // alone cannot tell the two apart.
  uint32_t arch = chip_arch_bits();
  for (const OpcodeRow &r : kOpcodes) {
    if (r.row != row) continue;
    switch (arch) {
      case CHIP_ARCH_KOR12:
        return r.kor12;
      case CHIP_ARCH_KOR12E:
        return r.kor12e;
      case CHIP_ARCH_KOR12IE:
        return r.kor12ie;
      case CHIP_ARCH_KOR14:
        return r.kor14;
      case CHIP_ARCH_KOR14E:
        return r.kor14e;
      case CHIP_ARCH_KOR14EX:
        return r.kor14ex;
      default:
        return 0;
    }
  }
  return 0;
}

// ---------------------------------------------------------------------------
// Messages: a node is emitted twice when a listing is written, and only the
// object file's emission reports.

template <typename... Args>
void report(int number, Args... args) {
  if (!midrange_emit.listing) alert_msg(number, args...);
}

template <typename... Args>
void reportOnce(int number, Args... args) {
  if (!midrange_emit.listing) alert_msgOnce(number, args...);
}

// ---------------------------------------------------------------------------
// Addresses

// An address of the current psect in its units: constant in an absolute
// psect, relative to the psect otherwise.
AsmExpr psectAddress(uint64_t bytes) {
  AsmSymbol *psect = currentPsect();
  // The location counter is in bytes while addresses in expressions are in units: byte 0x20 of a
  // psect with delta 2 is address 0x10.
  int64_t units = static_cast<int64_t>(bytes / deltaOf(psect));
  if (!psect || psect_is_absolute(psect)) return expr_const(units);
  return expr_psectRel(psect, units);
}

// Needs a current psect. The result moves on with each word written, so a caller that wants the
// address of an instruction must ask before emitting it.
AsmExpr here() { return psectAddress(currentPsect()->s_psect->p_curr); }

// Resolves in the context of the node that emobj is working on. The last argument is false for the
// listing, the same condition that keeps report quiet there.
AsmExpr operand(const AsmExpr &e) {
  return asm_resolveOperand(e, midrange_emit.node, !midrange_emit.listing);
}

uint32_t fileBits() { return bank_offset_bits(); }

// One word: E(base, value, width) of the encodings.
void field(uint32_t base, const AsmExpr &value, unsigned width) { add_reloc(base, &value, width); }
void plainWord(uint32_t word) {
  // Width 0 means that there is no field: add_reloc then writes the word as it stands, in as many
  // bytes as the psect has per unit.
  AsmExpr none = expr_const(0);
  add_reloc(word, &none, 0);
}

}  // namespace

// ---------------------------------------------------------------------------
// The field emitter

void add_reloc(uint32_t base, const AsmExpr *given, unsigned width) {
  AsmSymbol *psect = currentPsect();
  uint8_t delta = deltaOf(psect);
  // With delta 2 the size is rounded up to whole 16-bit words, so a 7-bit field still takes 2
  // bytes and a 24-bit one takes 4. With delta 1 it is rounded up to bytes.
  unsigned bytes = width == 0 ? delta : delta == 2 ? (width + 15) / 16 * 2 : (width + 7) / 8;
  AsmExpr operand = given ? *given : expr_const(0);
  expr_fold(operand);
  // The wide case is separate because shifting a 64-bit value by 64 is undefined. Width 0 gives an
  // empty mask, so the value then adds nothing to the word.
  uint64_t fieldMask = width >= 64 ? ~uint64_t{0} : (uint64_t{1} << width) - 1;

  if (midrange_emit.listing) {
    // The listing shows the word and, for a value the linker completes, its
    // expression; the location counter moves as in the object file.
    AsmListCode c;
    c.base = base;
    c.value = static_cast<uint32_t>(base + (U(operand.v_offs) & fieldMask));
    if (width && !expr_isConst(operand)) copyexpr(c.expr, operand);
    bool twelveBit = instruction_mask() == 0xFFF;
    unsigned need = width == 0 ? 2u * delta : delta == 2 ? (width + 15) / 16 * 4 : (width + 3) / 4;
    c.digits = std::max(twelveBit ? 3u : 4u, need);
    c.format = width == 0 ? delta : width % 8 ? 0xC0 + width : width / 8;
    list_queueCode(c);
    // here() and the relative branches read this counter, so the listing has to advance it
    // although it writes no bytes.
    if (psect) psect->s_psect->p_curr += bytes;
    return;
  }

  // The room test comes before both the relocation and the bytes, so that a restart made here
  // cannot fall between the two.
  if (obj_textRoom() < (width + 7) / 8 + (delta == 2 ? 1u : 0u)) text_restart(false);
  int64_t value = 0;
  if (width && !expr_isConst(operand)) {
    // The value comes back by reference and then passes the same truncation test and mask as a
    // constant.
    asm_relocateField(operand, width, value);
  } else if (width) {
    value = operand.v_offs;
  }
  // Only non-negative values are tested: 0x1FF in 8 bits is reported and written as 0xFF, while -1
  // becomes 0xFF without a message. The word is written in either case, so the location counter
  // stays in step.
  if (width && value >= 0 && (U(value) & ~fieldMask) != 0)
    alert_msg(msg::truncation_of_operand_value_0x_to, static_cast<unsigned long long>(value),
              static_cast<int>(width));
  // The base may have bits of its own inside the field, as the bit operations of pageSelect do.
  // The sum is right only while the value is zero at those places.
  uint64_t word = base + (U(value) & fieldMask);
  uint8_t out[8] = {};
  // Low byte first: the word 0x3180 goes out as 80 31.
  for (unsigned i = 0; i < bytes && i < sizeof out; ++i)
    out[i] = static_cast<uint8_t>(word >> (8 * i));
  obj_emitBytes(std::span<const uint8_t>(out, std::min<size_t>(bytes, sizeof out)));
}

// ---------------------------------------------------------------------------
// Shared with sizing

AsmSymbol *midrange_targetPsect(const AsmNode *n) {
  // A symbol with a label node gives the psect of that node directly. Other operands are resolved
  // quietly, and one that is not relative to a psect, such as a constant, yields NULL.
  const AsmExpr &e = n->op_expr1;
  if (e.v_rtype == EXPR_SYMBOL && e.v_sym && e.v_sym->s_labelNode)
    return e.v_sym->s_labelNode->op_psect;
  AsmExpr v = asm_resolveOperand(e, n, false);
  return v.v_rtype == EXPR_PSECT ? v.v_sym : nullptr;
}

bool midrange_samePage(const AsmNode *n) {
  AsmSymbol *psect = n->op_psect;
  const char *name = psect && psect->s_name ? psect->s_name : "";
  // The tests on the name come before the one on page bits, so they answer false even on a device
  // without pages.
  if (strncmp(name, "fpp_", 4) == 0) return false;
  size_t len = strlen(name);
  bool textPsect = len >= 5 && strcmp(name + len - 5, "_text") == 0;
  if (asm_settings.optimise && !(n->op_flags & KM_OP_LEAVE_ALONE) && textPsect) return false;
  if (page_select_bits() == 0) return true;
  if (n->op_flags & KM_OP_FAR) return false;
  // Being in the same psect stands for being on the same page; a constant target has no psect and
  // so does not match a real one.
  return midrange_targetPsect(n) == psect;
}

// Must equal the number of words pageSelect writes: a single movlp on the enhanced core, otherwise
// one bit operation for each page bit.
uint32_t midrange_pageSelectWords() { return chip_is_enhanced() ? 1 : page_select_bits(); }

// Must equal the number of words bankSelect writes. One movlb serves the cores that have it; the
// others need a bit operation for each bank bit, so 2 banks take 1 word, 4 take 2 and more take 3.
uint32_t midrange_bankSelectWords() {
  if (chip_is_kor12e() || chip_is_kor12ie() || chip_is_enhanced()) return 1;
  uint32_t banks = chip_bank_count();
  if (banks <= 1) return 0;
  if (banks == 2) return 1;
  return banks <= 4 ? 2 : 3;
}

namespace {

// A constant FSR offset outside -32..31 split by -InfiniStack: `steps`
// additions of 31 (or -31) and the rest.
struct FsrSplit {
  bool split = false;
  int64_t offset = 0;
  uint64_t steps = 0;
  int64_t rest = 0;
  bool afterSkip = false;  // the instruction before is a skip: branches guard the expansion
};

// The constant offset of an addfsr (operand 2) or a moviw/movwi k[FSRn]
// (operand 1), when it is one.
bool constantOffset(const AsmNode *n, int64_t &k) {
  // The other addressing form of moviw and movwi has a mode instead of an offset, so there is
  // nothing to split.
  bool indexed = n->op_type == KM_ADDFSR || n->op_kind1 == ASM_OPND_FILE;
  if (!indexed) return false;
  AsmExpr v = asm_resolveOperand(n->op_type == KM_ADDFSR ? n->op_expr2 : n->op_expr1, n, false);
  if (!expr_isConst(v)) return false;
  k = v.v_offs;
  return true;
}

FsrSplit fsrSplit(const AsmNode *n) {
  FsrSplit s;
  int64_t k = 0;
  // Offsets that fit the signed six-bit field keep the single-word form, as does everything when
  // the option is off or the offset is not constant.
  if (!midrange_settings.infiniStack || !constantOffset(n, k) || (k >= -32 && k <= 31)) return s;
  s.split = true;
  s.offset = k;
  // For k = 100, q is 3 and the rest is 7, so three steps of 31 are needed.
  int64_t q = k / 31;
  // An exact multiple keeps its last 31 in the rest and saves a step: 62 becomes one step and a
  // rest of 31 instead of two steps and a rest of 0.
  if ((k > 30 || k < -30) && k % 31 == 0) q += k > 0 ? -1 : 1;
  s.rest = k - 31 * q;
  s.steps = static_cast<uint64_t>(q < 0 ? -q : q);
  // Labels and excluded nodes produce no words, so the search passes over them to the instruction
  // that really comes before. The node without a predecessor is the head of the list and is not
  // examined.
  const AsmNode *prev = n->prev;
  while (prev && prev->prev && (is_label(prev) || (prev->op_flags & ASM_OP_EXCLUDED)))
    prev = prev->prev;
  s.afterSkip = prev && prev->prev && is_skip(prev);
  return s;
}

// The words of the expansion itself, without the guarding branches.
uint64_t expansionWords(const AsmNode *n, const FsrSplit &s) {
  // An addfsr needs the steps and the rest. A moviw or movwi also has to undo the steps after the
  // access so that the FSR keeps its value, hence 2 * 3 + 1 = 7 words for an offset of 100.
  return n->op_type == KM_ADDFSR ? s.steps + 1 : 2 * s.steps + 1;
}

}  // namespace

uint32_t midrange_fsrWords(const AsmNode *n) {
  FsrSplit s = fsrSplit(n);
  if (!s.split) return 1;
  // The 2 are the guarding branches that fsrExpansion puts first when a skip comes before.
  return static_cast<uint32_t>(expansionWords(n, s) + (s.afterSkip ? 2 : 0));
}

// ---------------------------------------------------------------------------
// Encodings

namespace {

uint32_t destBit(const AsmNode *n) { return n->op_dest == KM_F ? 1 : 0; }

// Page selection of the page that holds `target`.
void pageSelect(const AsmExpr &target) {
  // On the enhanced core bits 8 to 14 of the address go into one movlp: 0x1234 gives 0x3192. The
  // other cores take one page bit at a time, the highest first, moved to the bit that tells bsf
  // from bcf. On the mid-range core 0x0900 shifted right by 1 and masked with 0x400 gives 0x400,
  // and 0x118A + 0x400 is 0x158A, a bsf.
  uint32_t p = page_select_bits();
  if (chip_is_enhanced()) {
    field(0x3180, asm_mask(asm_shr(target, 8), 127), 7);
  } else if (chip_is_midrange()) {
    // bcf or bsf PCLATH,k+2: the bit value adds 0x400 to the bcf word.
    for (uint32_t k = p; k >= 1; --k)
      field(0x118A + 0x80 * (k - 1), asm_mask(asm_shr(target, static_cast<int>(k)), 0x400), 11);
  } else {
    // bcf or bsf STATUS,k+4: the page bits of the baseline cores; the third
    // (address bit 11) is STATUS bit 7.
    for (uint32_t k = p; k >= 1; --k)
      field(0x4A3 + 0x20 * (k - 1), asm_mask(asm_shr(target, static_cast<int>(k)), 0x100), 9);
  }
}

// Takes a full register address, not a bank number: movlb receives the address shifted right by 5
// or by 7, depending on the core.
void bankSelect(const AsmExpr &a) {
  if (chip_is_kor12e() || chip_is_kor12ie()) {
    field(0x010, asm_mask(asm_shr(a, 5), 7), 3);
    return;
  }
  if (chip_is_enhanced()) {
    uint32_t w = bank_select_width();
    field(opcodeWord(15), asm_mask(asm_shr(a, 7), (int64_t{1} << w) - 1), w);
    return;
  }
  // One bit operation per bank bit, the highest first: STATUS bits 7..5 on
  // the mid-range core, FSR bits 7..5 on the baseline core.
  uint32_t words = midrange_bankSelectWords();
  bool mid = chip_is_midrange();
  // The shift brings the wanted bank bit to the bit that tells bsf from bcf. On the mid-range core
  // address 0xA0 with k = 1 becomes 0x500, masked to 0x400, and 0x1283 + 0x400 is 0x1683, which
  // sets STATUS bit 5.
  for (uint32_t k = words; k >= 1; --k) {
    uint32_t base = mid ? 0x1283 + 0x80 * (k - 1) : 0x4A4 + 0x20 * (k - 1);
    AsmExpr bit = asm_mask(asm_shl(a, static_cast<int>(4 - k)), mid ? 1024 : 256);
    field(base, bit, mid ? 11 : 9);
  }
}

// The field of a goto or call: relative to the start of the current page on
// a device with page bits, so that the linker reports a target in another
// page; the page bits of a target whose page is selected before the node
// (by a pagesel) are those of the selection.
AsmExpr pageRelative(const AsmExpr &target) {
  // A constant goes into the field unchanged, so with page bits left in it add_reloc reports a
  // truncation.
  if (page_select_bits() == 0 || expr_isConst(target)) return target;
  auto known = midrange_emit.pageBefore.find(midrange_emit.node);
  if (known != midrange_emit.pageBefore.end() && known->second &&
      known->second == midrange_targetPsect(midrange_emit.node))
    return asm_mask(target, page_mask());
  // With a page mask of 0x7FF, a jump at 0x0810 has its page start at 0x0800, and a target at
  // 0x0A00 gives the field 0x200. A target in a later page gives a value too large for the field.
  AsmExpr pageStart = asm_mask(here(), ~int64_t{page_mask()});
  return asm_binary(EXPR_OP_MINUS, target, pageStart);
}

// The field has 11 bits on the mid-range core and 9 on the baseline core; higher address bits have
// to come from a page selection.
void gotoWord(const AsmExpr &fieldValue) {
  if (chip_is_midrange())
    field(0x2800, fieldValue, 11);
  else
    field(0x0A00, fieldValue, 9);
}

// A baseline call reaches the first half of a page: its field has 8 bits,
// so that the linker reports a target in the second half.
void callWord(const AsmExpr &fieldValue) {
  if (chip_is_midrange())
    field(0x2000, fieldValue, 11);
  else
    field(0x0900, fieldValue, 8);
}

void relativeBranch(const AsmNode *n, const AsmExpr &target) {
  // This looks at the operand as written: a label that resolves to a constant address is still a
  // target, not an offset.
  if (expr_isConst(n->op_expr1)) {
    // A number is the offset itself.
    int64_t v = target.v_offs;
    if (v < -256 || v > 255) report(msg::branch_out_of_range);
    plainWord(0x3200 | static_cast<uint32_t>(U(v) & 0x1FF));
    return;
  }
  // The distance counts from the word after the branch, 2 bytes on. A branch at word 0x20 to word
  // 0x10 has offset 0x10 - 0x21 = -17 and becomes 0x33EF.
  AsmExpr next = psectAddress(currentPsect()->s_psect->p_curr + 2);
  AsmExpr offset = asm_binary(EXPR_OP_MINUS, target, next);
  if (expr_isConst(offset)) {
    // A target in this psect: the distance is known now.
    if (offset.v_offs < -256 || offset.v_offs > 255) report(msg::branch_out_of_range);
    plainWord(0x3200 | static_cast<uint32_t>(U(offset.v_offs) & 0x1FF));
    return;
  }
  // The field below is masked to nine bits, which would hide an overflow, so the linker gets a
  // separate check. Adding 256 and masking with -512 leaves 0 just for offsets of -256 to 255; 256
  // already gives 512.
  if (!midrange_emit.listing)
    write_range_check(asm_mask(asm_plus(offset, expr_const(256)), -512), expr_const(0), "Branch");
  field(0x3200, asm_mask(offset, 511), 9);
}

void jumpOrCall(const AsmNode *n) {
  AsmExpr target = operand(n->op_expr1);
  uint32_t flags = n->op_flags;
  // Any of these flags means that page selection has been dealt with for this jump, either next to
  // it or ahead of the skip that guards it.
  bool marked = (flags & (uint32_t{ASM_OP_CJMP} | KM_OP_SELECT_AFTER | KM_OP_SELECT_BEFORE)) != 0;
  switch (n->op_type) {
    case KM_GOTO:
    case KM_LJMP: {
      // An ljmp may take the paged form regardless of the settings, a goto only when neither its
      // own hash flag nor an option rules that out. Without a mark both go on to the short forms
      // below.
      bool paged =
          n->op_type == KM_LJMP ||
          (!(flags & ASM_OP_HASH) && !midrange_settings.noGotobits && !asm_settings.noTransform);
      if (paged && marked) {
        if (flags & KM_OP_SELECT_BEFORE) pageSelect(target);
        // The page is already selected, so the field takes just the offset within the page and a
        // target in another page is no error here.
        gotoWord(asm_mask(target, page_mask()));
        // By now here() is past the jump, so this selects the page in which execution goes on.
        if (flags & KM_OP_SELECT_AFTER) pageSelect(here());
        return;
      }
      // The subop decides whether a relative branch may stand in for the goto, and subop 23 allows
      // it only without optimisation. With the branch errata option set no jump becomes relative.
      bool relative = chip_is_enhanced() && !midrange_settings.branchErrata &&
                      (n->op_subop == 255 || (n->op_subop == 23 && !asm_settings.optimise));
      if (relative)
        relativeBranch(n, target);
      else
        gotoWord(pageRelative(target));
      return;
    }
    case KM_CALL:
      callWord(pageRelative(target));
      return;
    default:  // fcall, lcall: as sizing marked them
      if (flags & KM_OP_SELECT_BEFORE) pageSelect(target);
      callWord(asm_mask(target, page_mask()));
      if (flags & KM_OP_SELECT_AFTER) pageSelect(here());
      return;
  }
}

// The page selection a skip puts before itself for the jump it guards.
void guardSelection(const AsmNode *n) {
  // A skip passes over a single instruction, so the selection words cannot stand between it and
  // its jump. They come before the skip, and the target is resolved in the context of the jump.
  if ((n->op_flags & KM_OP_SELECT_BEFORE) && n->op_partner)
    pageSelect(asm_resolveOperand(n->op_partner->op_expr1, n->op_partner, !midrange_emit.listing));
}

void bitOperation(const AsmNode *n, uint32_t v) {
  uint32_t b = fileBits();
  AsmExpr f = operand(n->op_expr1);
  AsmExpr bit = operand(n->op_expr2);
  // A known bit number becomes part of the opcode, leaving the file register as the only field.
  // With b = 7, v = 4 and bit 5 the base is (32 | 5) << 7 = 0x1280. A number out of range is
  // reported and its low three bits are used.
  if (expr_isConst(bit)) {
    if (bit.v_offs < 0 || bit.v_offs > 7) report(msg::bad_bit_number);
    field((8 * v | static_cast<uint32_t>(U(bit.v_offs) & 7)) << b, f, b);
    return;
  }
  // The mask in the field below would hide a bit number above 7, so it is checked separately. File
  // register and bit number then share one field of b + 3 bits, with the bit number on top.
  if (!midrange_emit.listing) write_range_check(bit, expr_const(7), "bit number");
  field(v << (b + 3), asm_plus(asm_shl(asm_mask(bit, 7), static_cast<int>(b)), f), b + 3);
}

// A constant outside -32..31 in a signed 6-bit field is reported once.
void signed6(const AsmExpr &k) {
  // Callers mask the offset to six bits before it reaches add_reloc, so the truncation test there
  // would not notice a bad one.
  if (expr_isConst(k) && (k.v_offs < -32 || k.v_offs > 31))
    reportOnce(msg::operand_must_be_a_bit_wide_1339, 6, "signed");
}

void unsignedField(const AsmExpr &v, unsigned bits) {
  if (expr_isConst(v) && (v.v_offs < 0 || v.v_offs >= (int64_t{1} << bits)))
    reportOnce(msg::operand_must_be_a_bit_wide_1339, bits, "unsigned");
}

uint32_t fsrNumber(const AsmNode *n, const AsmExpr &e) {
  // Only the low bit of a constant counts; an operand that does not resolve to a constant selects
  // FSR 0.
  AsmExpr v = asm_resolveOperand(e, n, false);
  return expr_isConst(v) ? static_cast<uint32_t>(U(v.v_offs) & 1) : 0;
}

// An FSR offset instruction split by -InfiniStack.
void fsrExpansion(const AsmNode *n, const FsrSplit &s, uint32_t fsr) {
  // If the skip is not taken, the first branch hops over the second into the expansion. If it is
  // taken, the second branch runs and jumps past the whole expansion. Thus the skip still governs
  // the expansion as if it were one instruction.
  if (s.afterSkip) {
    plainWord(0x3201);  // bra $+1: over the branch around the expansion
    plainWord(0x3200 | static_cast<uint32_t>(expansionWords(n, s) & 0x1FF));
  }
  uint32_t toward = s.offset > 0 ? 31 : 33;  // +31 or -31 in six bits
  uint32_t back = s.offset > 0 ? 33 : 31;
  uint32_t addfsr = opcodeWord(27) | fsr << 6;
  // moviw 100[FSR0] gives three times 0x311F, then 0x3F07 for the access at the remaining 7, then
  // three times 0x3121 to restore FSR0.
  for (uint64_t i = 0; i < s.steps; ++i) plainWord(addfsr | toward);
  uint32_t rest = static_cast<uint32_t>(U(s.rest) & 63);
  if (n->op_type == KM_ADDFSR) {
    plainWord(addfsr | rest);
    return;
  }
  const MidrangeOp *op = midrange_findOp(n->op_type, n->op_subop);
  plainWord((opcodeWord(op->opcode) * 16 | 0x3F00 | fsr << 6) | rest);
  for (uint64_t i = 0; i < s.steps; ++i) plainWord(addfsr | back);
}

void addfsr(const AsmNode *n) {
  uint32_t fsr = fsrNumber(n, n->op_expr1);
  FsrSplit s = fsrSplit(n);
  if (s.split) return fsrExpansion(n, s, fsr);
  AsmExpr k = operand(n->op_expr2);
  signed6(k);
  field(opcodeWord(27) | fsr << 6, asm_mask(k, 63), 6);
}

void indirect(const AsmNode *n, const MidrangeOp &op) {
  // The operands are the addressing mode or offset first and the FSR second, the reverse of what
  // moviForm expects.
  uint32_t fsr = fsrNumber(n, n->op_expr2);
  uint32_t t = opcodeWord(op.opcode);
  if (n->op_kind1 == ASM_OPND_FSR) {
    AsmExpr mode = operand(n->op_expr1);
    if (expr_isConst(mode) && (mode.v_offs < 0 || mode.v_offs > 3)) {
      report(msg::unknown_addressing_mode, static_cast<int>(mode.v_offs));
      return;
    }
    field(t | fsr << 2, mode, 2);
    return;
  }
  if (n->op_kind1 != ASM_OPND_FILE) {
    report(msg::unknown_addressing_mode, static_cast<int>(n->op_kind1));
    return;
  }
  FsrSplit s = fsrSplit(n);
  if (s.split) return fsrExpansion(n, s, fsr);
  AsmExpr k = operand(n->op_expr1);
  signed6(k);
  // Multiplying the table word by 16 moves its direction bit to bit 7: movwi has 0x0018, so 0x180
  // | 0x3F00 is 0x3F80. With FSR1 and offset -1 the result is 0x3FFF.
  field(t * 16 | 0x3F00 | fsr << 6, asm_mask(k, 63), 6);
}

void moviForm(const AsmNode *n, const MidrangeOp &op) {
  AsmExpr x = operand(n->op_expr1);
  AsmExpr y = operand(n->op_expr2);
  // The direction, the FSR number and the offset all go into one field above the base op_subop. In
  // the offset form they are bit 7, bit 6 and the low six bits, so reading through FSR1 at -1
  // gives 0x40 | 0x3F = 0x7F.
  bool toW = n->op_dest == KM_W;
  unsignedField(x, 1);
  AsmExpr fsr = asm_mask(x, 1);
  if (op.format == MidrangeFormat::MoviOp) {
    unsignedField(y, 3);
    AsmExpr v = asm_bitOr(expr_const(toW ? 0 : 8), asm_bitOr(asm_shl(fsr, 2), y));
    field(op.subop, v, 4);
    return;
  }
  signed6(y);
  AsmExpr v = asm_bitOr(expr_const(toW ? 0 : 128), asm_bitOr(asm_shl(fsr, 6), asm_mask(y, 63)));
  field(op.subop, v, 8);
}

void wordInstruction(const AsmNode *n, const MidrangeOp &op) {
  if (n->op_subop != 255) {
    plainWord(opcodeWord(op.opcode));
    return;
  }
  // nop2: a branch to the next word, or a goto there.
  if (chip_is_enhanced() && !midrange_settings.branchErrata) {
    // Offset 0 counts from the following word, so this branch simply goes on there.
    plainWord(0x3200);
    return;
  }
  AsmExpr next = psectAddress(currentPsect()->s_psect->p_curr + deltaOf(currentPsect()));
  gotoWord(pageRelative(next));
}

void instruction(AsmNode *n, const MidrangeOp &op) {
  using F = MidrangeFormat;
  // Where the opcode comes from op_subop, it is shifted left over the b file address bits with the
  // destination in its lowest bit: v = 14 to the file with b = 7 gives 15 << 7 = 0x780. Formats
  // using opcodeWord start from a complete word instead.
  uint32_t b = fileBits();
  uint32_t v = n->op_subop;
  switch (op.format) {
    case F::FileDest:
      field((v | destBit(n)) << b, operand(n->op_expr1), b);
      return;
    case F::FileDestEnh:
      if (chip_is_enhanced())
        field(opcodeWord(op.opcode) | destBit(n) << b, operand(n->op_expr1), b);
      else
        field((v | destBit(n)) << b, operand(n->op_expr1), b);
      return;
    case F::FileShift:
      field(destBit(n) << b | opcodeWord(op.opcode), operand(n->op_expr1), b);
      return;
    case F::SkipDest:
      // The selection has to be out before the skip itself is written.
      guardSelection(n);
      field((v | destBit(n)) << b, operand(n->op_expr1), b);
      return;
    case F::Movwf:
    case F::Clrf:
    case F::Tris:
      field(v << b, operand(n->op_expr1), b);
      return;
    case F::BitSkip:
      guardSelection(n);
      bitOperation(n, v);
      return;
    case F::Bit:
      bitOperation(n, v);
      return;
    case F::Literal:
      field(opcodeWord(op.opcode), operand(n->op_expr1), 8);
      return;
    case F::Movlb:
      field(opcodeWord(op.opcode), operand(n->op_expr1), bank_select_width());
      return;
    case F::Movlp:
      field(opcodeWord(op.opcode), operand(n->op_expr1), 8);
      return;
    case F::Setcnt:
      if (chip_arch_bits() == CHIP_ARCH_KOR14EX)
        field(0x20, operand(n->op_expr1), 5);
      else
        field(0x140, operand(n->op_expr1), 6);
      return;
    case F::ProbaIrq:
      field(v, operand(n->op_expr1), 1);
      return;
    case F::Jump:
    case F::Call:
    case F::FarCall:
      jumpOrCall(n);
      return;
    case F::Word:
      wordInstruction(n, op);
      return;
    case F::Return:
      plainWord(opcodeWord(op.opcode));
      return;
    case F::Computed:
      if (n->op_type == KM_BRW && midrange_settings.branchErrata)
        alert_fatal(msg::the_branch_errata_option_is_turned);
      plainWord(opcodeWord(op.opcode));
      return;
    case F::Debug:
      plainWord(v);
      return;
    case F::Addfsr:
      addfsr(n);
      return;
    case F::Moviw:
      indirect(n, op);
      return;
    case F::MoviOp:
    case F::MoviOff:
      moviForm(n, op);
      return;
    case F::Banksel:
      bankSelect(operand(n->op_expr1));
      return;
    case F::Pagesel:
      // A pagesel without the first flag or with the second writes no word.
      if ((n->op_flags & KM_OP_SELECT_AFTER) && !(n->op_flags & KM_OP_SELECT_OMITTED))
        pageSelect(operand(n->op_expr1));
      return;
  }
}

// ds and org end the TEXT record; the next one starts at the new position.
// The listing writes the relocatable listing's IDENT again there.
void moveTo(uint64_t position) {
  AsmPsect &p = *currentPsect()->s_psect;
  if (midrange_emit.listing) {
    if (rlf_active()) {
      text_flush();
      // The pending listing text still belongs to the old position, so it is flushed before the
      // counter moves.
      p.p_curr = position;
      rlf_begin("Vendrel KOR");
    } else {
      p.p_curr = position;
    }
    return;
  }
  // The open record has to be closed while p_curr still holds the old position, and the new one
  // opened after the change.
  text_flush();
  p.p_curr = position;
  text_begin();
}

void align(const AsmNode *n) {
  uint8_t delta = deltaOf(currentPsect());
  // op_size is in bytes. With delta 2 a gap of 5 bytes becomes two zero words, which are nops, and
  // one single zero byte.
  uint32_t units = n->op_size / delta;
  for (uint32_t i = 0; i < units; ++i) plainWord(0);
  for (uint32_t i = units * delta; i < n->op_size; ++i) {
    if (midrange_emit.listing) {
      currentPsect()->s_psect->p_curr++;
    } else {
      static const uint8_t zero[1] = {0};
      obj_emitBytes(zero);
    }
  }
}

void directive(AsmNode *n) {
  AsmPsect &p = *currentPsect()->s_psect;
  uint8_t delta = deltaOf(currentPsect());
  switch (n->op_type) {
    case KM_DB:
      for (const AsmExpr &item : n->op_data) {
        AsmExpr v = operand(item);
        // op_subop is the item size in bytes, so 2 gives a field of 16 bits.
        add_reloc(0, &v, 8u * n->op_subop);
      }
      return;
    case KM_DS: {
      AsmExpr count = operand(n->op_expr1);
      // A count that is negative or not constant reserves nothing, but the record is still
      // restarted.
      int64_t units = expr_isConst(count) && count.v_offs > 0 ? count.v_offs : 0;
      moveTo(p.p_curr + static_cast<uint64_t>(units) * delta);
      return;
    }
    case KM_ORG:
      // op_arg is in address units: with delta 2 an org of 0x10 moves to byte 0x20.
      moveTo(n->op_arg * delta);
      return;
    case KM_ALIGN:
      align(n);
      return;
    case KM_IF:
    case KM_ELSIF: {
      // The linker decides a condition that is not constant.  The listing
      // shows both branches and keeps its text in listing records.
      if (midrange_emit.listing) return;
      AsmExpr c = operand(n->op_expr1);
      if (!expr_isConst(c)) write_cond_expr(c);
      return;
    }
    case KM_MESSG:
      // The message belongs to the object file's emission; without this return it would appear a
      // second time with the listing.
      if (midrange_emit.listing) return;
      if (n->op_subop)
        alert_msg(msg::message_2067, n->op_text ? n->op_text : "");
      else
        alert_msg(msg::message_2066, n->op_text ? n->op_text : "");
      return;
    case KM_ELSE:
    case KM_ENDIF:
    case KM_ENDM:
    case KM_INCLUDE:
    case KM_TITLE:
    case KM_SUBTITLE:
    case KM_EQU:
    case KM_SET:
    case KM_IDENT:
    case KM_INTEGER:
      return;
    default:
      report(msg::unknown_operator_in_emobj, static_cast<unsigned>(n->op_type));
      return;
  }
}

}  // namespace

// Emits one node into the current psect, which must be set. A node with no entry in the
// instruction table goes to directive, and a kind unknown there is reported.
void emobj(AsmNode *n, bool listing) {
  midrange_emit.listing = listing;
  midrange_emit.node = n;
  if (const MidrangeOp *op = midrange_findOp(n->op_type, n->op_subop))
    instruction(n, *op);
  else
    directive(n);
  if (listing && !(n->op_flags & ASM_OP_EXCLUDED)) {
    AsmSymbol *psect = currentPsect();
    uint8_t delta = deltaOf(psect);
    // Uses the address from sizing, because p_curr already stands behind the node.
    int64_t units = static_cast<int64_t>(n->op_addr / delta);
    bool absolute = psect_is_absolute(psect);
    list_setAddress(absolute ? expr_const(units) : expr_psectRel(psect, units), !absolute);
  }
  midrange_emit.node = nullptr;
  midrange_emit.listing = false;
}

// ---------------------------------------------------------------------------
// Psects

namespace {

// Node kinds that emit_psect writes without recording line entries for them.
bool directlyEmitted(uint32_t kind) {
  switch (kind) {
    case KM_DS:
    case KM_ENDM:
    case KM_EQU:
    case KM_SET:
    case KM_TITLE:
      return true;
    default:
      return false;
  }
}

// After a node, the location counter stands where sizing put the next node.
void phaseCheck(const AsmNode *n) {
  // Excluded nodes are not written, so the comparison is with the next node that is. An org sets
  // its own position and cannot disagree, and the last node has nothing to compare with.
  AsmNode *next = n->next;
  while (next && !node_isEnd(next) && (next->op_flags & ASM_OP_EXCLUDED)) next = next->next;
  if (!next || node_isEnd(next) || next->op_type == KM_ORG) return;
  if (currentPsect()->s_psect->p_curr != next->op_addr) alert_msgOnce(msg::phase_error);
}

}  // namespace

void emit_psect(AsmSymbol *psect) {
  // emobj works on the current psect of the symbol table and not on this argument, so the two must
  // be the same by the time the loop starts.
  obj_beginPsect(psect);
  AsmPsect &p = *psect->s_psect;
  // The psects of configuration words are built by emitWord and not from source lines, so they get
  // no line entries.
  bool lines = !midrange_emit.unlined.count(psect);
  midrange_emit.lines = {};
  for (AsmNode *n = node_first(p.p_list); !node_isEnd(n); n = n->next) {
    if (n->op_flags & ASM_OP_EXCLUDED) continue;
    asm_setNodePosition(n);
    if (directlyEmitted(n->op_type)) {
      emobj(n, false);
      phaseCheck(n);
      continue;
    }
    if (lines) asm_lineEntries(n, psect, midrange_emit.lines);
    // A label still gets its line entry above, but it has no words to emit.
    if (is_label(n)) continue;
    emobj(n, false);
    phaseCheck(n);
  }
}

void write_psect_size(AsmSymbol *psect) { obj_writePsectSize(psect); }

// ---------------------------------------------------------------------------
// Configuration words

namespace {

// The unit layout stays one register per unit.
void beginUnit(const cfg_register *) {}

AsmSymbol *wordPsect(uint64_t address) {
  bool idloc = chip_is_idloc_addr(address);
  AsmSymbol *psect = enter_symbol(idloc ? "idloc" : "config", SYM_PSECT);
  AsmPsect &p = *psect->s_psect;
  // Attributes are set only while the psect is neither global nor in a class, so one that already
  // has them keeps its own and later calls change nothing.
  if (!(psect->s_flags & SYM_GLOBAL) && !p.p_class) {
    psect->s_flags |= SYM_GLOBAL | SYM_OVRLD | SYM_ABS;
    p.p_delta = 2;
    p.p_space = idloc ? 5 : 4;
    p.p_class = enter_symbol(idloc ? "IDLOC" : "CONFIG", SYM_CLASS);
  }
  midrange_emit.unlined.insert(psect);
  return psect;
}

void appendNode(AsmSymbol *psect, AsmNode *n) {
  // The tail is a sentinel, so inserting after its predecessor puts the node last, also in an
  // empty list.
  AsmNodeList &list = psect->s_psect->p_list;
  insert_node_after(list.tail.prev, n);
}

void emitWord(uint64_t address, uint64_t, uint64_t value, bool applyMask) {
  // Nothing is written here: each word becomes an org and a data node that emit_psect writes
  // later, so the call must come before that psect is emitted. The org lets words come at any
  // address without filling the gaps between them.
  AsmSymbol *psect = wordPsect(address);
  AsmNode *org = new_node();
  org->op_type = KM_ORG;
  org->op_arg = address;
  appendNode(psect, org);
  AsmNode *data = new_node();
  data->op_type = KM_DB;
  // Two bytes, so directive writes a 16-bit field, matching the delta of 2 that wordPsect sets.
  data->op_subop = 2;
  data->op_data.push_back(
      expr_const(static_cast<int64_t>(applyMask ? value & instruction_mask() : value)));
  appendNode(psect, data);
}

// askor's units hold one register each, so no unit has an address
// without one.
void pad(uint64_t) { DB_ASSERT(!"a configuration unit of askor has no padding"); }

}  // namespace

// Has to run before the configuration words are produced, since they reach this emitter through
// these three pointers.
void midrange_setEmitHooks() {
  asm_target.cfgBeginUnit = beginUnit;
  asm_target.cfgEmitWord = emitWord;
  asm_target.cfgPad = pad;
}
