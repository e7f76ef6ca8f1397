/*
 * Answers questions about the selected chip and about single nodes for the other midrange passes.
 * Most chip queries go through selectedChip, so without a device they issue a message and carry on
 * with a default; page_split_size reads the setting directly and stays silent. The node tests
 * accept a null node and classify by operation type or by the format in the operation table, and
 * ends_flow and jump_target build on the simpler ones. midrange_setOperations hands three of the
 * functions to asm_target.
 */
#include "midrange_target.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

#include "alert.h"
#include "asmstate.h"
#include "chip.h"
#include "chipinfo.h"
#include "lists.h"
#include "midrange_keywords.h"
#include "msgids.h"
#include "nodes.h"
#include "objout.h"
#include "symtab.h"
#include "vector.h"

MidrangeSettings midrange_settings;

namespace {

// The selected chip, or NULL after message 814 (once per position).
const chip_info *selectedChip() {
  if (!asm_settings.chip) alert_msgOnce(msg::processor_type_not_defined);
  return asm_settings.chip;
}

// The number of significant bits of a value.
uint32_t bitLength(uint64_t v) {
  uint32_t n = 0;
  for (; v; v >>= 1) ++n;
  return n;
}

bool archIs(bool (*test)(const chip_info *)) {
  const chip_info *ci = selectedChip();
  return ci && test(ci);
}

}  // namespace

// ---------------------------------------------------------------------------
// Chip queries

bool chip_is_kor12() { return archIs(isKOR12); }
bool chip_is_kor12e() { return archIs(isKOR12E); }
bool chip_is_kor12ie() { return archIs(isKOR12IE); }
bool chip_is_kor14() { return archIs(isKOR14); }
bool chip_is_baseline() { return archIs(isKOR12Family); }
bool chip_is_midrange() { return archIs(isKOR14Family); }
bool chip_is_enhanced() { return archIs(isKOR14EFamily); }

// Without a chip the 12-bit mask applies.
uint32_t instruction_mask() { return chip_is_midrange() ? 0x3FFF : 0xFFF; }

uint32_t page_mask() {
  const chip_info *ci = selectedChip();
  // The result is a proper mask only if the page size is a power of two: 0x800 gives 0x7FF.
  return ci && ci->c_pagesize ? ci->c_pagesize - 1 : 0;
}

uint32_t page_select_bits() {
  const chip_info *ci = selectedChip();
  if (!ci || !ci->c_pagesize) return 0;
  uint64_t rom =
      ci->c_romsize > midrange_settings.romFloor ? ci->c_romsize : midrange_settings.romFloor;
  if (rom == 0) return 0;
  // A ROM of 0x2000 words with pages of 0x800 has 3 as its highest page number, hence 2 bits. A
  // ROM that fits in one page gives 0, which callers take to mean that no selections are needed.
  return bitLength((rom - 1) / ci->c_pagesize);
}

uint32_t bank_offset_bits() {
  const chip_info *ci = selectedChip();
  return ci && ci->c_banksize ? bitLength(ci->c_banksize - 1) : 0;
}

uint32_t chip_bank_count() {
  const chip_info *ci = selectedChip();
  return ci ? ci->c_banks : 0;
}

uint32_t bank_select_width() {
  const chip_info *ci = selectedChip();
  return ci ? ci->c_bankselbits : 0;
}

uint64_t page_split_size() {
  const chip_info *ci = asm_settings.chip;
  // The chip counts words while the result is in bytes, two for each word.
  uint64_t page = ci ? 2 * uint64_t{ci->c_pagesize} : 2;
  uint64_t minimum = page < 512 ? page : 512;
  uint64_t reserve = midrange_settings.debuggerReserve ? 512 : 0;
  uint64_t size = 0;
  const mem_class *prog = midrange_settings.program;
  if (prog && prog->cl_ranges) {
    const mem_range *r = prog->cl_ranges;
    // Both ends of the range belong to it: 0 to 0x7FF gives 2 * 0x7FF + 2 = 4096 bytes. Only the
    // first range of the class is read.
    size = 2 * (uint64_t{r->hi} - r->lo) + 2;
  }
  if (minimum > size) {
    // Reached when the program class gives no range or a very short one. Without a range, a
    // 4096-byte page yields 3584 bytes with the debugger reserve and 4096 without it.
    uint64_t taken = size > reserve ? size : reserve;
    size = taken > page ? page : page - taken;
  }
  return size < page ? size : page;
}

bool is_code_psect(const AsmSymbol *psect) {
  if (!selectedChip()) return false;
  const char *name = psect->s_name ? psect->s_name : "";
  // The name may contain "text" anywhere; without it, only "intentry" on an enhanced core counts
  // as code.
  if (!strstr(name, "text")) return chip_is_enhanced() && strcmp(name, "intentry") == 0;
  return strncmp(name, "swtext", 6) != 0 && strncmp(name, "string", 6) != 0;
}

void reserve_linear_memory(uint8_t space, uint32_t address, uint32_t size, AsmSymbol *sym) {
  const chip_info *ci = selectedChip();
  if (!ci) return;
  if (!isKOR14EFamily(ci)) {
    alert_msg(msg::illegal_instruction_for_this_processor);
    return;
  }
  vector *pieces = chip_linearRanges(ci, address, size);
  for (uint32_t i = 0; i < vec_size(pieces); ++i) {
    auto *r = static_cast<mem_range *>(vec_elementAt(pieces, i));
    // The pieces reserve the memory without a name; hi is inclusive, hence the + 1.
    add_dabs_entry(space, r->lo, r->hi - r->lo + 1, nullptr);
    // The ranges belong to this function and are freed one by one before the vector that holds
    // them.
    free(r);
  }
  vec_destroy(pieces);
  uint32_t linear = address >= ci->c_linearbase ? address : chip_bankedToLinear(ci, address);
  // The symbol goes into an entry of its own with length 0, placed at the linear address, so that
  // the bytes are not counted twice.
  add_dabs_entry(space, linear, 0, sym);
}

// ---------------------------------------------------------------------------
// Target operations

namespace {

const MidrangeOp *opOf(const AsmNode *node) {
  return node ? midrange_findOp(node->op_type, node->op_subop) : nullptr;
}

bool hasFormat(const AsmNode *node, MidrangeFormat f) {
  const MidrangeOp *op = opOf(node);
  return op && op->format == f;
}

// The node after `node` that is neither a label nor the end of the list.
AsmNode *nextInstruction(AsmNode *node) {
  for (AsmNode *n = node ? node->next : nullptr; n && !node_isEnd(n); n = n->next)
    if (!is_label(n)) return n;
  return nullptr;
}

}  // namespace

bool is_label(const AsmNode *node) {
  return node && (node->op_type == KM_IDENT || node->op_type == KM_INTEGER);
}

bool is_goto(const AsmNode *node) {
  return node && (node->op_type == KM_GOTO || node->op_type == KM_LJMP);
}

bool is_call(const AsmNode *node) {
  if (!node) return false;
  switch (node->op_type) {
    case KM_CALL:
    case KM_CALLW:
    case KM_LCALL:
    case KM_FCALL:
      return true;
    default:
      return false;
  }
}

bool is_return(const AsmNode *node) {
  return node && (node->op_type == KM_RETURN || node->op_type == KM_RETLW);
}

bool is_skip(const AsmNode *node) {
  return hasFormat(node, MidrangeFormat::BitSkip) || hasFormat(node, MidrangeFormat::SkipDest);
}

// Calls are left out because control comes back behind them.
bool ends_flow(const AsmNode *node) {
  return node && (node->op_type == KM_BRW || is_goto(node) || is_return(node));
}

AsmNode *skip_labels(AsmNode *node) {
  while (node && !node_isEnd(node) && is_label(node)) node = node->next;
  return node && !node_isEnd(node) ? node : nullptr;
}

AsmNode *jump_target(AsmNode *node) {
  if (!node) return nullptr;
  switch (node->op_type) {
    case KM_GOTO:
    case KM_LJMP:
    case KM_CALL:
    case KM_FCALL: {
      const AsmExpr &e = node->op_expr1;
      // The offset of the operand is ignored, so a jump to label+1 also yields the label's node.
      // Callers that need the exact place must check v_offs themselves.
      if (e.v_rtype == EXPR_SYMBOL && e.v_sym) return e.v_sym->s_labelNode;
      return nullptr;
    }
    default:
      break;
  }
  if (!is_skip(node)) return nullptr;
  // A skip can land behind the instruction it guards: for a skip followed by a goto and a movwf,
  // the result is the movwf. Labels in between are passed over, and the inner call may return
  // null.
  return nextInstruction(nextInstruction(node));
}

bool selects_page(const AsmNode *node) {
  if (!node) return false;
  if (node->op_type == KM_MOVLP || node->op_type == KM_PAGESEL) return true;
  bool writes = node->op_type == KM_MOVWF || node->op_dest == KM_F;
  // Only a constant file address is recognised; a write through a symbol that is still unresolved
  // does not count as a selection.
  if (!writes || node->op_kind1 != ASM_OPND_FILE || !expr_isConst(node->op_expr1)) return false;
  int64_t address = node->op_expr1.v_offs;
  if (chip_is_midrange()) return address == 10;
  return chip_is_baseline() && address == 2;
}

void label_hook(AsmNode *label) {
  // Gives an unused label one reference, so that it does not look unreferenced; a higher count is
  // kept.
  if (label->op_label && label->op_label->s_refs == 0) label->op_label->s_refs = 1;
  label->op_flags |= KM_OP_REACHED;
  label->op_bank[0] = label->op_bank[1] = 0;
}

namespace {

// "__ccov" digits `middle` digits.
bool coverageName(const char *name, const char *middle) {
  if (strncmp(name, "__ccov", 6) != 0) return false;
  const char *p = name + 6;
  // At least one digit is required here and after the middle part: "__ccov3_end_blk12" matches,
  // "__ccov_end_blk12" does not. The cast keeps negative char values away from isdigit.
  if (!isdigit(static_cast<unsigned char>(*p))) return false;
  while (isdigit(static_cast<unsigned char>(*p))) ++p;
  size_t n = strlen(middle);
  if (strncmp(p, middle, n) != 0) return false;
  p += n;
  if (!isdigit(static_cast<unsigned char>(*p))) return false;
  while (isdigit(static_cast<unsigned char>(*p))) ++p;
  return *p == 0;
}

}  // namespace

MidrangeLabelKind midrange_labelKind(const AsmNode *node) {
  if (!is_label(node)) return MidrangeLabelKind::NotLabel;
  // A label without a name is treated as an empty one and ends up as Plain.
  const char *name = node->op_label && node->op_label->s_name ? node->op_label->s_name : "";
  if (coverageName(name, "_start_blk")) return MidrangeLabelKind::BlockStart;
  if (coverageName(name, "_end_blk")) return MidrangeLabelKind::BlockEnd;
  if (strncmp(name, "__end_of_", 9) == 0) return MidrangeLabelKind::FunctionEnd;
  return MidrangeLabelKind::Plain;
}

// Must run before anything calls through these three members of asm_target.
void midrange_setOperations() {
  asm_target.jumpTarget = jump_target;
  asm_target.labelHook = label_hook;
  asm_target.reserveLinear = reserve_linear_memory;
}
