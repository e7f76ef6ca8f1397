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
  if (!kor18_list.node) return;
  AsmListCode c;
  c.base = base;
  c.digits = 2 * bytes;
  c.value = bytes >= 4 ? word : word & ((uint32_t{1} << (8 * bytes)) - 1);
  if (operand && width && !expr_isConst(*operand)) copyexpr(c.expr, *operand);
  c.format = width % 8 ? 0xC0 + width : (width ? width / 8 : bytes);
  kor18_list.codes[kor18_list.node].push_back(c);
}

void kor18_writeListing(const char *version) {
  asm_list.addressRelocDigits = 6;
  asm_list.symbolDigits = 6;
  asm_list.symbolHeading = "Vendrel Technology KOR18 Macro Assembler";
  list_start(asm_list.out, version);
  kor18_text.listing = true;
  kor18_text.lastFile = nullptr;
  kor18_text.lastLine = 0;
  for (AsmSymbol *psect : asm_symtab.psects) {
    AsmPsect &p = *psect->s_psect;
    if (!*psect->s_name || node_isEnd(node_first(p.p_list))) continue;
    list_line(cache_printf("\n\tpsect\t%s\n", psect->s_name) + 1);
    for (AsmNode *n = node_first(p.p_list); !node_isEnd(n); n = n->next) {
      if (n->op_flags & (uint32_t{ASM_OP_EXCLUDED} | ASM_OP_UNLISTED)) continue;
      // The node's leading comments come first, one line each; its own
      // lines follow, the first with the node's address and code.
      std::string text = kor18_emasm(n, K18_TEXT_PLAIN);
      size_t comments = n->op_comment.size();
      bool first = true;
      for (size_t at = 0; at < text.size();) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(at, end - at);
        at = end + 1;
        if (comments) {
          --comments;
          list_line(line.c_str());
          continue;
        }
        if (first) {
          first = false;
          bool absolute = psect_is_absolute(psect);
          AsmExpr address = absolute ? expr_const(n->op_addr) : expr_psectRel(psect, n->op_addr);
          list_setAddress(address, !absolute);
          auto found = kor18_list.codes.find(n);
          if (found != kor18_list.codes.end())
            for (const AsmListCode &c : found->second) list_queueCode(c);
        }
        list_line(line.c_str());
      }
    }
  }
  kor18_list.capturing = false;
  kor18_list.node = nullptr;
  kor18_list.codes.clear();
}
