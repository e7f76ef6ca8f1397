#include "kor18_listing.h"

#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "asmemit.h"
#include "kor18_keywords.h"
#include "kor18_program.h"
#include "kor18_sfr.h"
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

std::string number(int64_t v) {
  if (askor18.hexConstants) return cache_printf("$%llX", static_cast<unsigned long long>(v));
  return cache_printf("%lld", static_cast<long long>(v));
}

std::string withOffset(const char *name, int64_t offset) {
  std::string s = name ? name : "";
  if (offset > 0) s += "+" + number(offset);
  if (offset < 0) s += "-" + number(-offset);
  return s;
}

// The text of a value.
std::string value(const AsmExpr &e) {
  if (expr_isConst(e)) return number(e.v_offs);
  if ((e.v_rtype == EXPR_SYMBOL || e.v_rtype == EXPR_PSECT) && e.v_sym)
    return withOffset(e.v_sym->s_name, e.v_offs);
  if (e.v_rtype == EXPR_TLAB_FWD) return number(e.v_offs) + "f";
  if (e.v_rtype == EXPR_TLAB_BACK) return number(e.v_offs) + "b";
  std::string s = "(";
  if (e.v_left) s += value(*e.v_left);
  if (e.v_right) s += "," + value(*e.v_right);
  s += ")";
  if (e.v_offs) s += "+" + number(e.v_offs);
  return s;
}

// A file-register operand: a constant address names its register.
std::string fileOperand(const AsmNode *n, uint32_t kind, const AsmExpr &e) {
  if (kind == ASM_OPND_NONE) return "";
  if (kind == ASM_OPND_FILE && expr_isConst(e)) {
    if (const char *name = sfr_name_at(e.v_offs)) return name;
  }
  (void)n;
  return value(e);
}

const char *mnemonic(const AsmNode *n, uint32_t subop) {
  const KwEntry *k = kor18_findOp(n->op_type, subop);
  return k ? k->kw_name : "nop";
}

std::string access(const AsmNode *n) {
  if (n->op_access == K18_ACC_B) return ",b";
  if (n->op_access == K18_ACC_C || n->op_access == K18_ACC_A) return ",c";
  return "";
}

std::string nodeText(const AsmNode *n) {
  std::string s;
  const char *m = mnemonic(n, n->op_subop);
  std::string o1 = fileOperand(n, n->op_kind1, n->op_expr1);
  std::string o2 = fileOperand(n, n->op_kind2, n->op_expr2);
  switch (n->op_type) {
    case K18_IDENT:
      if (!n->op_label) return "";
      return std::string(n->op_label->s_name) + ":";
    case K18_INTEGER:
      return cache_printf("%llu:", static_cast<unsigned long long>(n->op_tlabNumber));
    case K18_SUBWF:
    case K18_MOVF:
    case K18_SWAPF:
    case K18_RLCF:
    case K18_DECFSZ:
    case K18_ANDWF:
    case K18_COMF:
    case K18_ADDWF:
      return std::string("\t") + m + "\t" + o1 + (n->op_dest == K18_W ? ",w" : ",f") + access(n);
    case K18_MULWF:
    case K18_CPFSEQ:
    case K18_MOVWF:
    case K18_CLRF:
      return std::string("\t") + m + "\t" + o1 + access(n);
    case K18_BCF:
    case K18_BTFSC:
      return std::string("\t") + m + "\t" + o1 + "," + o2 + access(n);
    case K18_MOVFF:
    case K18_MOVFFL:
    case K18_ADDFSR:
      return std::string("\t") + m + "\t" + o1 + "," + o2;
    case K18_MOVSF:
    case K18_MOVSFL:
      return std::string("\t") + m + "\t[" + o1 + "]," + o2;
    case K18_MOVSS:
      return std::string("\t") + m + "\t[" + o1 + "],[" + o2 + "]";
    case K18_LFSR:
      return std::string("\t") + mnemonic(n, n->op_subop & ~0x30u) +
             cache_printf("\t%u,", (n->op_subop >> 4) & 3u) + o2;
    case K18_GOTO:
      return "\tgoto\t" + o1;
    case K18_CALL:
      return std::string("\t") + mnemonic(n, n->op_subop & ~0x100u) + "\t" + o1 +
             ((n->op_subop & 0x100) ? ",f" : "");
    case K18_RETFIE:
      return std::string("\t") + mnemonic(n, n->op_subop & ~1u) + "\t" +
             ((n->op_subop & 1) ? "\tf" : "");
    case K18_BRA:
    case K18_BCC:
    case K18_RCALL:
    case K18_ADDULNK:
    case K18_PUSHL:
    case K18_ADDLW:
    case K18_RETLW:
    case K18_MOVLW:
    case K18_BANKSEL:
    case K18_MOVLB:
    case K18_SETCNT:
      return std::string("\t") + m + "\t" + o1;
    case K18_CALLW:
    case K18_PUSH:
    case K18_NOP:
    case K18_TRET:
    case K18_DBOFF:
      return std::string("\t") + m + "\t";
    case K18_TRAP:
      return "\ttrap";
    case K18_DB: {
      s = std::string("\t") + (n->op_subop == 1 ? "db" : n->op_subop == 2 ? "dw" : "ddw") + "\t";
      for (size_t i = 0; i < n->op_data.size(); ++i) s += (i ? "," : "") + value(n->op_data[i]);
      return s;
    }
    case K18_DS:
      return "\tds\t" + o1;
    case K18_ORG:
      return cache_printf("\torg\t%llu", static_cast<unsigned long long>(n->op_arg));
    case K18_ALIGN:
      return cache_printf("\talign\t%lld", static_cast<long long>(n->op_arg));
    default:
      return "";
  }
}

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
  for (AsmSymbol *psect : asm_symtab.psects) {
    AsmPsect &p = *psect->s_psect;
    if (!*psect->s_name || node_isEnd(node_first(p.p_list))) continue;
    list_line(cache_printf("\n\tpsect\t%s\n", psect->s_name) + 1);
    for (AsmNode *n = node_first(p.p_list); !node_isEnd(n); n = n->next) {
      if (n->op_flags & (uint32_t{ASM_OP_EXCLUDED} | ASM_OP_UNLISTED)) continue;
      for (const std::string &c : n->op_comment) list_line(c.c_str());
      std::string text = nodeText(n);
      if (text.empty()) continue;
      if (n->op_lineComment) text += std::string("\t") + n->op_lineComment;
      auto found = kor18_list.codes.find(n);
      bool absolute = psect_is_absolute(psect);
      AsmExpr address = absolute ? expr_const(n->op_addr) : expr_psectRel(psect, n->op_addr);
      list_setAddress(address, !absolute);
      if (found != kor18_list.codes.end())
        for (const AsmListCode &c : found->second) list_queueCode(c);
      list_line(text.c_str());
    }
  }
  kor18_list.capturing = false;
  kor18_list.node = nullptr;
  kor18_list.codes.clear();
}
