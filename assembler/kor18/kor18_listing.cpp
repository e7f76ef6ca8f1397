/*
 * Keeps the code fields recorded during emission and writes them beside each node's text. After
 * kor18_listBegin, kor18_listNode selects the node that kor18_listRecord appends to. Later
 * kor18_writeListing passes the fields on through listNode, then empties the shared kor18_list.
 */
#include "kor18_listing.h"

#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "asmemit.h"
#include "kor18_keywords.h"
#include "kor18_program.h"
#include "kor18_sfr.h"
#include "kor18_text.h"
#include "listing.h"
#include "nodes.h"
#include "stringcache.h"
#include "symtab.h"

namespace {

struct Kor18ListState {
  bool capturing = false;
  const AsmNode *node = nullptr;
  std::unordered_map<const AsmNode *, std::vector<AsmListCode>> codes;
};
Kor18ListState kor18_list;

}  // namespace

bool kor18_listCapturing() { return kor18_list.capturing; }

void kor18_listNode(const AsmNode *node) { kor18_list.node = node; }

void kor18_listBegin() {
  kor18_list.capturing = true;
  kor18_list.codes.clear();
}

void kor18_listRecord(uint32_t base, uint32_t word, const AsmExpr *operand, unsigned bytes,
                      unsigned width) {
  // With no node selected, the field has no line to go to and is dropped.
  if (!kor18_list.node) return;
  AsmListCode c;
  c.base = base;
  c.digits = 2 * bytes;
  // Shifting a 32-bit one by 32 would be undefined, so four bytes skip the mask; two bytes keep
  // word & 0xFFFF.
  c.value = bytes >= 4 ? word : word & ((uint32_t{1} << (8 * bytes)) - 1);
  if (operand && width && !expr_isConst(*operand)) copyexpr(c.expr, *operand);
  // A width of 12 gives 0xCC, 16 gives 2, and 0 falls back to the byte count.
  c.format = width % 8 ? 0xC0 + width : (width ? width / 8 : bytes);
  kor18_list.codes[kor18_list.node].push_back(c);
}

namespace {

// A node's address and the code its emission recorded, for its first line.
void listNode(AsmNode *n) {
  AsmSymbol *psect = n->op_psect;
  bool absolute = psect_is_absolute(psect);
  AsmExpr address = absolute ? expr_const(n->op_addr) : expr_psectRel(psect, n->op_addr);
  list_setAddress(address, !absolute);
  auto found = kor18_list.codes.find(n);
  if (found != kor18_list.codes.end())
    for (const AsmListCode &c : found->second) list_queueCode(c);
}

}  // namespace

void kor18_writeListing(const char *version) {
  asm_list.addressRelocDigits = 6;
  asm_list.symbolDigits = 6;
  asm_list.symbolHeading = "Vendrel Technology KOR18 Macro Assembler";
  list_start(asm_list.out, version);
  AsmTextTarget target = kor18_textTarget;
  // Only the local copy gets the hook; kor18_textTarget stays as it is.
  target.listNode = listNode;
  asm_listProgram(target);
  kor18_list.capturing = false;
  kor18_list.node = nullptr;
  kor18_list.codes.clear();
}
