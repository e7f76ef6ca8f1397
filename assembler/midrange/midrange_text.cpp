/*
 * Renders one node or one psect declaration as assembly text and hands the shared text writer a
 * table of these functions. emasm joins position lines, comments, the node's own text and, in
 * annotated mode, the bank facts. ownText asks the instruction table first and lays the text out
 * by the format found there; tokens that the table lacks are handled as labels and directives. The
 * compare mode leaves out positions and the comments ahead of a node, so only the text itself
 * counts. For the listing, the table's hooks make a psect current and emit each node's code.
 */
#include "midrange_text.h"

#include <cstring>

#include "alert.h"
#include "asmstate.h"
#include "macros.h"
#include "midrange_emit.h"
#include "midrange_grammar.h"
#include "midrange_keywords.h"
#include "midrange_target.h"
#include "msgids.h"
#include "nodes.h"
#include "stringcache.h"
#include "symtab.h"

namespace {

// The name of a directive node: the first main-table keyword of its token
// and value.
const char *directiveName(const AsmNode *n) {
  for (const KwEntry &e : midrange_mainEntries())
    if (e.kw_token == n->op_type && e.kw_value == n->op_subop) return e.kw_name;
  // Never null, since callers pass the result to tab() and to %s formats.
  return "";
}

std::string op1(const AsmNode *n) { return asm_operandText(n->op_kind1, n->op_expr1); }
std::string op2(const AsmNode *n) { return asm_operandText(n->op_kind2, n->op_expr2); }

std::string tab(const char *m) { return std::string("\t") + m + "\t"; }

// KM_W is always written; KM_F only when the caller asks. Clrf passes false, so its file
// destination stays unwritten. Other values of op_dest add nothing, which lets instructions
// without a destination share the same line of code.
std::string destination(const AsmNode *n, bool writeF) {
  if (n->op_dest == KM_W) return ",w";
  if (n->op_dest == KM_F && writeF) return ",f";
  return "";
}

// An expression that is not constant reads as 0, without a message.
uint64_t constant(const AsmExpr &e) {
  return expr_isConst(e) ? static_cast<uint64_t>(e.v_offs) : 0;
}

// A bit operation that a macro without parameters expands to exactly is
// listed as the macro's name.
std::string macroNameFor(const AsmNode *n, const std::string &text) {
  // Only the listing shows macro names, and only for nodes that a macro expansion made.
  if (!asm_text.listing || !n->op_macro) return text;
  auto found = asm_macros.named.find(n->op_macro);
  if (found == asm_macros.named.end() || found->second->paramCount != 0) return text;
  std::string body = found->second->body;
  // The text has no newline yet, so the one that ends the body is dropped first. The comparison is
  // literal: a body with other spacing or a second line does not match, and the instruction is
  // listed as it is.
  if (!body.empty() && body.back() == '\n') body.pop_back();
  return body == text ? "\t" + std::string(n->op_macro->s_name) : text;
}

// Operand 2 holds the FSR number. Operand 1 is either a file offset, written as [offset]fsrN, or
// an FSR form whose value picks the entry of kForms: mode 2 with FSR 1 gives "fsr1++".
std::string indirectText(const AsmNode *n, const char *m) {
  std::string t = cache_printf("\t%s ", m);
  unsigned long fsr = static_cast<unsigned long>(constant(n->op_expr2));
  if (n->op_kind1 == ASM_OPND_FILE) return t + "[" + op1(n) + cache_printf("]fsr%lu", fsr);
  static const char *const kForms[] = {"++fsr%lu", "--fsr%lu", "fsr%lu++", "fsr%lu--"};
  uint64_t mode = constant(n->op_expr1);
  // Keeps the index inside the four forms; a negative mode becomes a huge unsigned value and fails
  // here too. The message then carries the mode, or the operand kind when that was the mismatch,
  // and only the mnemonic is returned.
  if (n->op_kind1 != ASM_OPND_FSR || mode > 3) {
    alert_msg(msg::unknown_addressing_mode,
              static_cast<int>(n->op_kind1 == ASM_OPND_FSR ? mode : n->op_kind1));
    return t;
  }
  return t + cache_printf(kForms[mode], fsr);
}

std::string labelText(const AsmNode *n, int mode) {
  const AsmSymbol *s = n->op_label;
  if (!s) return "";
  std::string t = asm_symbolName(s) + ":";
  if (mode == ASM_TEXT_ANNOTATED) t += cache_printf("\t;refcnt %d", static_cast<int>(s->s_refs));
  // In a comparison a label is its name and colon, whatever its comments or call stack.
  if (mode == ASM_TEXT_COMPARE) return t;
  if (!n->op_comment.empty()) {
    std::string comments;
    for (const std::string &c : n->op_comment) comments += c;
    t += "\t" + asm_commentLine(comments);
  }
  if ((s->s_flags & SYM_GLOBAL) && !asm_text.listing) {
    // The depth comes from the node after the label; a label that ends the list has only the end
    // sentinel behind it and uses its own.
    const AsmNode *from = node_isEnd(n->next) ? n : n->next;
    t += cache_printf("\n\tcallstack %d", static_cast<int>(from->op_callStack));
  }
  return t;
}

std::string instructionText(const AsmNode *n, const MidrangeOp &op, int mode) {
  using F = MidrangeFormat;
  const char *m = op.name;
  std::string switchNote =
      mode == ASM_TEXT_ANNOTATED && (n->op_flags & ASM_OP_SWITCH) ? "\t;OP_SWITCH" : "";
  switch (op.format) {
    case F::FileDest:
    case F::FileDestEnh:
    case F::FileShift:
      return tab(m) + op1(n) + destination(n, true);
    case F::SkipDest:
    case F::Movwf:
    case F::Tris:
    case F::Literal:
    case F::Movlb:
    case F::Movlp:
    case F::Setcnt:
    case F::Jump:
    case F::Call:
    case F::FarCall:
    case F::Banksel:
    case F::Pagesel:
      return tab(m) + op1(n) + destination(n, true) + switchNote;
    case F::Clrf:
      return tab(m) + op1(n) + destination(n, false) + switchNote;
    case F::Bit:
    case F::BitSkip:
      return macroNameFor(n, tab(m) + op1(n) + "," + op2(n));
    case F::ProbaIrq:
      // The operand is the node's first.
      return cache_printf("\t%s ", m) + op1(n);
    case F::Addfsr:
      return cache_printf("\t%s %lu,", m, static_cast<unsigned long>(constant(n->op_expr1))) +
             op2(n);
    case F::Moviw:
      return indirectText(n, m);
    case F::MoviOp:
    case F::MoviOff:
      // The destination comes first here, as a digit: 0 for KM_W, 1 for anything else.
      return cache_printf("\t%s %c, ", m, n->op_dest == KM_W ? '0' : '1') + op1(n) + ", " + op2(n);
    case F::Word:
    case F::Return:
    case F::Computed:
    case F::Debug:
      return cache_printf("\t%s", m);
  }
  return "";
}

// The node's own text, without comments or positions.
std::string ownText(const AsmNode *n, int mode) {
  // The instruction table goes first, so the switch below sees only tokens that it does not hold.
  if (const MidrangeOp *op = midrange_findOp(n->op_type, n->op_subop))
    return instructionText(n, *op, mode);
  switch (n->op_type) {
    case KM_IDENT:
      return labelText(n, mode);
    case KM_INTEGER:
      return cache_printf("%lu:", static_cast<unsigned long>(n->op_tlabNumber));
    case KM_DB: {
      std::string t = tab(directiveName(n));
      for (size_t i = 0; i < n->op_data.size(); ++i)
        t += (i ? "," : "") + asm_valueText(n->op_data[i]);
      return t;
    }
    case KM_DS:
    case KM_IF:
    case KM_ELSIF:
      return tab(directiveName(n)) + op1(n);
    case KM_ELSE:
    case KM_ENDIF:
      return cache_printf("\t%s", directiveName(n));
    case KM_MESSG:
      return cache_printf("\t%s \"%s\"", directiveName(n), n->op_text ? n->op_text : "");
    case KM_ORG:
      return cache_printf("\torg\t%lu", static_cast<unsigned long>(n->op_arg));
    case KM_ALIGN:
      return cache_printf("\talign\t%lu", static_cast<unsigned long>(n->op_arg));
    case KM_SET:
      if (!n->op_label) return "";
      return asm_symbolName(n->op_label) + "\tset\t" + asm_valueText(n->op_expr2);
    case KM_ENDM:
    case KM_EQU:
    case KM_INCLUDE:
    case KM_TITLE:
    case KM_SUBTITLE:
      // With an empty text emasm writes no line at all, unless a line comment or bank facts are
      // added to it.
      return "";
    default:
      alert_msg(msg::unknown_op_in_emasm, directiveName(n));
      return "";
  }
}

// What the optimiser knows of the bank-select bits after the node: 1 known
// set, 2 known clear.
std::string bankFacts(const AsmNode *n) {
  // Bits 1 and 2 of each entry are tested separately and 0 adds nothing: op_bank {2, 1} gives
  // ";RP0=0;RP1=1".
  std::string t;
  static const char *const kBits[] = {"RP0", "RP1"};
  for (int i = 0; i < 2; ++i) {
    if (n->op_bank[i] & 2) t += cache_printf(";%s=0", kBits[i]);
    if (n->op_bank[i] & 1) t += cache_printf(";%s=1", kBits[i]);
  }
  return t;
}

}  // namespace

std::string emasm(const AsmNode *n, int mode) {
  std::string out;
  if (mode != ASM_TEXT_COMPARE) {
    out += asm_positionLines(n);
    // Comments of a label are left to labelText, which puts them on the label's own line; writing
    // them here would show them twice.
    if (!is_label(n))
      for (const std::string &c : n->op_comment) out += asm_commentLine(c) + "\n";
  }
  std::string text = ownText(n, mode);
  if (n->op_lineComment) text += std::string("\t") + n->op_lineComment;
  if (mode == ASM_TEXT_ANNOTATED) text += bankFacts(n);
  if (!text.empty()) out += text + "\n";
  return out;
}

namespace {

const AsmOptimWord kOptimWords[] = {{0x2, "merge"},   {0x4, "split"},    {0x8, "inline"},
                                    {0x10, "pa"},     {0x20, "jump"},    {0x40, "peep"},
                                    {0x80, "remove"}, {0x200, "codecov"}};

// Fields that are 0 or null are left out of the declaration, so only attributes that carry a value
// are written.
std::string psectDeclaration(const AsmSymbol *ps) {
  const AsmPsect &p = *ps->s_psect;
  std::string t = asm_psectHead(ps);
  uint64_t f = ps->s_flags;
  // pure reaches the object file too: without it the text would not
  // assemble to the same object.
  if (f & SYM_PURE) t += ",pure";
  if (p.p_size) t += cache_printf(",size=%lu", static_cast<unsigned long>(p.p_size));
  if (p.p_reloc) t += cache_printf(",reloc=%lu", static_cast<unsigned long>(p.p_reloc));
  if (p.p_class) t += cache_printf(",class=%s", p.p_class->s_name);
  if (p.p_with) t += cache_printf(",with=%s", p.p_with->s_name);
  if (p.p_space) t += cache_printf(",space=%u", static_cast<unsigned>(p.p_space));
  if (p.p_merge) t += cache_printf(",merge=%u", static_cast<unsigned>(p.p_merge));
  if (p.p_inline) t += ",inline";
  // p_split has three states: 0 writes nothing, 1 writes split=1, and 2 stands for an explicit
  // split=0.
  if (p.p_split == 1) t += ",split=1";
  if (p.p_split == 2) t += ",split=0";
  if (p.p_delta) t += cache_printf(",delta=%u", static_cast<unsigned>(p.p_delta));
  if (p.p_pad) t += cache_printf(",pad=%u", static_cast<unsigned>(p.p_pad));
  if (p.p_group) t += cache_printf(",group=%u", static_cast<unsigned>(p.p_group));
  if (p.p_optim & 0x100) t += ",mintvg";
  if (p.p_optim & 0x200) t += ",codecov";
  if (p.p_noexec) t += ",noexec";
  t += asm_optimText(p.p_optim, kOptimWords);
  return t + "\n";
}

// The listing: every psect's code is emitted as its nodes are listed.
void listBeginPsect(AsmSymbol *psect) {
  // p_curr goes back to 0 so that the psect's code is counted from its start as its nodes are
  // listed.
  asm_symtab.current = psect;
  psect->s_psect->p_curr = 0;
}

void listNode(AsmNode *n) { emobj(n, true); }

}  // namespace

// Designated initialisers must follow the order in which AsmTextTarget declares its fields.
// commentsBeforeLabels is false to agree with labelText, which writes the comments after the name.
const AsmTextTarget midrange_textTarget = {
    .nodeText = emasm,
    .psectDeclaration = psectDeclaration,
    .trailer = nullptr,
    .listWhole = true,
    .listPsectLeadingLine = true,
    .commentsBeforeLabels = false,
    .listBeginPsect = listBeginPsect,
    .listNode = listNode,
    .listUnlistedNodes = true,
};
