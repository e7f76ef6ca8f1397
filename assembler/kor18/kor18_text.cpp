/*
 * Turns nodes, psects and the core registers into KOR18 assembly text. kor18_writeText hands
 * kor18_textTarget to the shared writer, which reaches the functions here through its pointers.
 * For a node, kor18_emasm puts positions and comments around the result of ownText; ownText first
 * tries instructionText, which works by operand format, and falls back to a switch on op_type for
 * labels, data and directives. Operands at a core register's address are written by name, and
 * registerEquates defines those names at the end of the output, so the two must take names from
 * the same list.
 */
#include "kor18_text.h"

#include <cctype>
#include <cstring>

#include "alert.h"
#include "asmemit.h"
#include "asmstate.h"
#include "asmtext.h"
#include "chipinfo.h"
#include "kor18_keywords.h"
#include "kor18_program.h"
#include "kor18_sfr.h"
#include "kor18_tokens.h"
#include "msgids.h"
#include "nodes.h"
#include "objout.h"
#include "stringcache.h"
#include "symtab.h"
#include "zvdebug.h"

namespace {

std::string number(int64_t v) { return asm_numberText(v); }

// A file-register operand of mode 2 with a constant address names the
// core register at that address.
std::string operandText(uint32_t kind, const AsmExpr &e) {
  if (kind == ASM_OPND_FILE && expr_isConst(e)) {
    // The lookup is by exact address; a constant address with no listed register falls through to
    // the plain number.
    if (const char *name = sfr_name_at(e.v_offs)) return name;
    return number(e.v_offs);
  }
  return asm_operandText(kind, e);
}

std::string bracketed(const AsmNode *n, const std::string &operand) {
  return (n->op_flags & K18_OP_INDEXED) ? "[" + operand + "]" : operand;
}

// The indexed form carries no access suffix, whatever op_access holds. K18_ACC_A and K18_ACC_C are
// both written ",c", and K18_ACC_NONE reaches the last return, so an operand written without a
// designator stays without one.
std::string accessText(const AsmNode *n) {
  if (n->op_flags & K18_OP_INDEXED) return "";
  if (n->op_access == K18_ACC_B) return ",b";
  if (n->op_access == K18_ACC_C || n->op_access == K18_ACC_A) return ",c";
  return "";
}

// The search needs the sub-operation as the keyword table holds it. Where operand bits are merged
// into the opcode word, the caller must clear them first, or the search may miss and give "nop".
const char *mnemonic(const AsmNode *n, uint32_t subop) {
  const KwEntry *k = kor18_findOp(n->op_type, subop);
  return k ? k->kw_name : "nop";
}

std::string tab(const char *m) { return std::string("\t") + m + "\t"; }

// The text of an instruction node by its format; false for a node that is
// no instruction.
bool instructionText(const AsmNode *n, const char *m, std::string &t) {
  // On a false return t is left untouched, so the caller can go on to its own cases.
  uint32_t subop = n->op_subop;
  switch (kor18_format(n->op_type)) {
    case K18F_FILE_DEST:
    case K18F_FILE_DEST_SKIP:
      t = tab(m) + bracketed(n, operandText(n->op_kind1, n->op_expr1)) +
          (n->op_dest == K18_W ? ",w" : ",f") + accessText(n);
      return true;
    case K18F_FILE_MOVE:
    case K18F_FILE_ACCESS:
    case K18F_FILE_COMPARE:
    case K18F_FILE_CLEAR:
      t = tab(m) + bracketed(n, operandText(n->op_kind1, n->op_expr1)) + accessText(n);
      return true;
    case K18F_BIT:
    case K18F_BIT_TEST:
      t = tab(m) + bracketed(n, operandText(n->op_kind1, n->op_expr1)) + "," +
          operandText(n->op_kind2, n->op_expr2) + accessText(n);
      return true;
    case K18F_MOVE_FF:
    case K18F_MOVE_FF_LONG:
    case K18F_ADD_FSR:
      t = tab(m) + operandText(n->op_kind1, n->op_expr1) + "," +
          operandText(n->op_kind2, n->op_expr2);
      return true;
    case K18F_STACK_TO_FILE:
    case K18F_STACK_TO_FILE_LONG:
      t = tab(m) + "[" + operandText(n->op_kind1, n->op_expr1) + "]," +
          operandText(n->op_kind2, n->op_expr2);
      return true;
    case K18F_STACK_TO_STACK:
      t = tab(m) + "[" + operandText(n->op_kind1, n->op_expr1) + "],[" +
          operandText(n->op_kind2, n->op_expr2) + "]";
      return true;
    case K18F_LOAD_FSR:
      // The FSR number sits in bits 4 and 5 of the sub-operation, so it is cut out for the operand
      // and cleared for the name search: 0xEE20 is looked up as 0xEE00 and gives "2,". The value
      // loaded is the second operand; the first is not used here.
      t = tab(mnemonic(n, subop & ~uint32_t{K18_FSR_NUMBER})) +
          cache_printf("%u,", (subop & K18_FSR_NUMBER) >> 4) +
          operandText(n->op_kind2, n->op_expr2);
      return true;
    case K18F_TABLE:
    case K18F_TABLE_MODE: {
      // Indexed by the low two bits of the sub-operation, so the order must match the encoding: 0
      // is *, 1 is *+, 2 is *- and 3 is +*.
      static const char *const kForms[] = {"\t*", "\t*+", "\t*-", "\t+*"};
      // The name is searched under K18_TBLRD even if the node has another type, so the type is
      // changed in a copy and the caller's node stays as it is.
      AsmNode plain = *n;
      plain.op_type = K18_TBLRD;
      t = tab(mnemonic(&plain, subop & ~uint32_t{K18_TABLE_MODE})) + kForms[subop & K18_TABLE_MODE];
      return true;
    }
    case K18F_JUMP:
      // The word is fixed, not looked up, so a jump comes out as goto whatever its sub-operation.
      t = "\tgoto\t" + operandText(n->op_kind1, n->op_expr1);
      return true;
    case K18F_CALL:
      // The fast flag is bit 0x100 of the sub-operation: 0xED00 is looked up as 0xEC00 and gets
      // ",f" after the target.
      t = tab(mnemonic(n, subop & ~uint32_t{K18_FAST_CALL})) +
          operandText(n->op_kind1, n->op_expr1) + ((subop & K18_FAST_CALL) ? ",f" : "");
      return true;
    case K18F_RETURN:
      // Here the fast flag is bit 0: 0x0013 is looked up as 0x0012 and gets an "f" operand.
      t = tab(mnemonic(n, subop & ~uint32_t{K18_FAST_RETURN})) +
          ((subop & K18_FAST_RETURN) ? "\tf" : "");
      return true;
    case K18F_BRANCH:
    case K18F_COND_BRANCH:
    case K18F_STACK_OFFSET:
    case K18F_STACK_LITERAL:
    case K18F_LITERAL:
    case K18F_BANK_SELECT:
    case K18F_BANK:
    case K18F_COUNT:
      t = tab(m) + operandText(n->op_kind1, n->op_expr1);
      return true;
    case K18F_CONTROL:
    case K18F_CONTROL_EXTENDED:
    case K18F_STACK:
    case K18F_PLAIN:
      t = tab(m);
      return true;
    case K18F_TRAP:
      t = "\ttrap";
      return true;
    case K18F_NONE:
    case K18F_PAGE_SELECT:  // makes no node
      return false;
  }
  return false;
}

// The node's own text, without comments or positions.
std::string ownText(const AsmNode *n, int mode) {
  // This name comes from the whole sub-operation, merged bits included. The formats with such bits
  // (lfsr, table, call, return) therefore search again with the bits cleared and ignore m.
  const char *m = mnemonic(n, n->op_subop);
  std::string text;
  if (instructionText(n, m, text)) return text;
  uint32_t subop = n->op_subop;
  switch (n->op_type) {
    case K18_IDENT: {
      const AsmSymbol *s = n->op_label;
      if (!s) return "";
      // Only plain text drops a label whose count is exactly 1; the annotated and compare modes
      // still write it.
      if (mode == ASM_TEXT_PLAIN && s->s_refs == 1) return "";
      std::string t = asm_symbolName(s) + ":";
      if (mode == ASM_TEXT_ANNOTATED)
        t += cache_printf("\t\t;refcnt %d", static_cast<int>(s->s_refs));
      if (mode != ASM_TEXT_COMPARE && (s->s_flags & SYM_GLOBAL)) {
        // The depth is taken from the node after the label, or from the label itself when it ends
        // the list. The directive needs a line of its own, since in annotated mode the refcnt
        // comment runs to the end of the label's line.
        const AsmNode *from = node_isEnd(n->next) ? n : n->next;
        t += cache_printf("\n\tcallstack %d", static_cast<int>(from->op_callStack));
      }
      return t;
    }
    case K18_INTEGER:
      return cache_printf("%lu:", static_cast<unsigned long>(n->op_tlabNumber));
    case K18_DS:
      return "\tds\t" + asm_valueText(n->op_expr1);
    case K18_IF:
      return "\tif\t" + asm_valueText(n->op_expr1);
    case K18_ELSIF:
      return "\telsif\t" + asm_valueText(n->op_expr1);
    case K18_DB: {
      std::string t = tab(subop == 1 ? "db" : subop == 2 ? "dw" : "ddw");
      for (size_t i = 0; i < n->op_data.size(); ++i)
        t += (i ? "," : "") + asm_valueText(n->op_data[i]);
      return t;
    }
    case K18_DABS:
      return "\tdabs\t";
    case K18_ALIGN:
      return cache_printf("\talign\t%ld", static_cast<long>(n->op_arg));
    case K18_ORG:
      return cache_printf("\torg\t%lu", static_cast<unsigned long>(n->op_arg));
    case K18_SET:
      if (!n->op_label) return "";
      // The value of a set is in op_expr2, unlike the operand of ds, if and elsif, which is in
      // op_expr1.
      return asm_symbolName(n->op_label) + "\tset\t" + asm_valueText(n->op_expr2);
    case K18_MESSG:
      // The word comes from the keyword table because the token K18_MESSG stands for both messg
      // and error. A null text is written as an empty string.
      return cache_printf("\t%s \"%s\"", m, n->op_text ? n->op_text : "");
    case K18_ELSE:
      return "\telse";
    case K18_ENDIF:
      return "\tendif";
    case K18_ENDM:
    case K18_EQU:
    case K18_INCLUDE:
    case K18_TITLE:
    case K18_SUBTITLE:
      return "";
    default:
      // An unknown kind is reported, and the output goes on without a line for it.
      alert_msg(msg::unknown_op_in_emasm, m);
      return "";
  }
}

}  // namespace

std::string kor18_emasm(const AsmNode *n, int mode) {
  std::string out;
  if (mode != ASM_TEXT_COMPARE) {
    out += asm_positionLines(n);
    // Leading comments go on lines of their own before the node.
    for (const std::string &c : n->op_comment) out += asm_commentLine(c) + "\n";
  }
  std::string text = ownText(n, mode);
  // The line comment follows the last line of the text, so for a global label it lands after the
  // callstack directive. A node with no text loses its line comment, but its position lines and
  // leading comments have already been added.
  if (!text.empty() && mode != ASM_TEXT_COMPARE && n->op_lineComment)
    text += std::string("\t") + n->op_lineComment;
  if (!text.empty()) out += text + "\n";
  return out;
}

namespace {

// Masks of p_optim bits with their words, for asm_optimText. Bit 0x100 is not listed because
// psectDeclaration writes it as the separate flag mintvg.
const AsmOptimWord kOptimWords[] = {{0x8, "inline"}, {0x10, "pa"},     {0x20, "jump"},
                                    {0x40, "peep"},  {0x80, "remove"}, {0x200, "codecov"}};

// The symbol must have a psect record, as s_psect is dereferenced untested. Attributes that are
// zero or null are left out and numbers are decimal: a size of 256 and a delta of 2, with nothing
// else set, add ",size=256,delta=2" to the head.
std::string psectDeclaration(const AsmSymbol *ps) {
  const AsmPsect &p = *ps->s_psect;
  std::string t = asm_psectHead(ps);
  uint64_t f = ps->s_flags;
  // This 0x200 belongs to the symbol's s_flags; the 0x200 tested further down is a bit of p_optim
  // and has another meaning.
  if (f & 0x200) t += ",common";
  // pure and limit= reach the object file too: without them the text would
  // not assemble to the same object.
  if (f & SYM_PURE) t += ",pure";
  if (p.p_size) t += cache_printf(",size=%lu", static_cast<unsigned long>(p.p_size));
  if (p.p_limit) t += cache_printf(",limit=%lu", static_cast<unsigned long>(p.p_limit));
  if (p.p_reloc) t += cache_printf(",reloc=%lu", static_cast<unsigned long>(p.p_reloc));
  if (p.p_class) t += cache_printf(",class=%s", p.p_class->s_name);
  if (p.p_with) t += cache_printf(",with=%s", p.p_with->s_name);
  if (p.p_space) t += cache_printf(",space=%u", static_cast<unsigned>(p.p_space));
  if (p.p_delta) t += cache_printf(",delta=%u", static_cast<unsigned>(p.p_delta));
  if (p.p_lowData) t += ",lowdata";
  if (p.p_noexec) t += ",noexec";
  if (p.p_called) t += ",keep";
  if (p.p_inline) t += ",inline";
  if (p.p_group) t += cache_printf(",group=%u", static_cast<unsigned>(p.p_group));
  if (p.p_optim & 0x100) t += ",mintvg";
  if (p.p_optim & 0x200) t += ",codecov";
  t += asm_optimText(p.p_optim, kOptimWords);
  return t + "\n";
}

// The KOR18 registers, as equates after the program.
void registerEquates(FILE *out) {
  // The whole list is written, whether or not the program used a register, and the walk relies on
  // the closing SFR_END entry. An address of 4056 is printed as 0xFD8.
  for (const Kor18Sfr *r = sfr_list(); r->id != SFR_END; ++r) {
    uint64_t addr = sfr_address_of(r->id);
    DB_ASSERT(addr != 0 && r->name != nullptr);
    // Address 0 marks a register that sfr_init did not find. If the assertion does not stop the
    // run, the entry is left out rather than equated to 0.
    if (!addr || !r->name) continue;
    fputs(cache_printf("%s\tequ\t0x%lX\n", r->name, static_cast<unsigned long>(addr)), out);
  }
}

}  // namespace

// Designated initialisers must follow the order in which AsmTextTarget declares its members, so an
// entry cannot be moved freely here.
const AsmTextTarget kor18_textTarget = {
    .nodeText = kor18_emasm,
    .psectDeclaration = psectDeclaration,
    .trailer = registerEquates,
    .listWhole = false,
    .listPsectLeadingLine = false,
    .commentsBeforeLabels = true,
    .listBeginPsect = nullptr,
    .listNode = nullptr,
    .listUnlistedNodes = false,
};

// sfr_init must have run before this call, since both the operand names and the equates come from
// the register state it fills.
void kor18_writeText(FILE *out) { asm_writeText(out, kor18_textTarget); }
