#include "kor18_text.h"

#include <cctype>
#include <cstring>

#include "alert.h"
#include "asmemit.h"
#include "asmstate.h"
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

Kor18TextState kor18_text;

namespace {

// A number in the current format: decimal, or "$" and hexadecimal with -H.
std::string number(int64_t v) {
  if (asm_run.hexConstants) return cache_printf("$%lX", static_cast<unsigned long>(v));
  return cache_printf("%ld", static_cast<long>(v));
}

// The name a symbol reference writes: its own, or "L%d" for a label the
// assembler made without a name.
std::string symbolName(const AsmSymbol *s) {
  if (s->s_name && *s->s_name) return s->s_name;
  return cache_printf("L%d", static_cast<int>(s->s_labelNumber));
}

bool writtenByValue(const AsmSymbol *s) { return (s->s_flags & SYM_EQU) && !sym_refersToSelf(s); }

// The characters a quoted string run may hold.
bool quotable(unsigned char c) {
  if (isalnum(c) || c == ' ' || c == '\t' || c == '\b' || c == '\f' || c == '\r') return true;
  if (c == '"' || c == '\\' || c == '@' || c == '`' || c == '{' || c == '}' || c == '|' || c == '~')
    return false;
  return c >= 0x21 && c <= 0x7E;
}

std::string stringText(const char *text) {
  std::string out;
  const unsigned char *p = reinterpret_cast<const unsigned char *>(text ? text : "");
  while (*p) {
    if (!out.empty()) out += ",";
    if (quotable(*p)) {
      const unsigned char *start = p;
      while (*p && quotable(*p)) ++p;
      int n = static_cast<int>(p - start);
      out += cache_printf("\"%*.*s\"", n, n, reinterpret_cast<const char *>(start));
    } else {
      out += cache_printf("%d", *p++);
    }
  }
  return out;
}

const char *operatorWord(uint8_t kind) {
  switch (kind) {
    case EXPR_LOW:
      return "low ";
    case EXPR_HIGH:
      return "high ";
    case EXPR_ADD:
      return "+";
    case EXPR_SUB:
      return "-";
    case EXPR_MUL:
      return "*";
    case EXPR_DIV:
      return "/";
    case EXPR_SHL:
      return " shl ";
    case EXPR_SHR:
      return " shr ";
    case EXPR_AND:
      return "& ";
    case EXPR_OR:
      return "| ";
    case EXPR_XOR:
      return "^";
    case EXPR_NOT:
      return "not ";
    case EXPR_NEG:
      return "-";
    case EXPR_MOD:
      return "%";
    default:
      return nullptr;
  }
}

bool bareOperand(const AsmExpr &e) { return expr_isConst(e) || e.v_rtype == EXPR_SYMBOL; }

std::string operandOf(const AsmExpr *e) {
  if (!e) return "";
  std::string t = kor18_complexText(*e);
  return bareOperand(*e) ? t : "(" + t + ")";
}

// A file-register operand of mode 2 with a constant address names the
// core register at that address.
std::string operandText(uint32_t kind, const AsmExpr &e) {
  switch (kind) {
    case ASM_OPND_NONE:
      return "";
    case ASM_OPND_FILE:
      if (expr_isConst(e)) {
        if (const char *name = sfr_name_at(e.v_offs)) return name;
        return number(e.v_offs);
      }
      return kor18_valueText(e);
    case ASM_OPND_LITERAL:
    case ASM_OPND_CODE:
    case ASM_OPND_BIT:
      return kor18_valueText(e);
    default:
      alert_msg(msg::unknown_addressing_mode, static_cast<int>(kind));
      return "";
  }
}

std::string bracketed(const AsmNode *n, const std::string &operand) {
  return (n->op_flags & K18_OP_INDEXED) ? "[" + operand + "]" : operand;
}

std::string accessText(const AsmNode *n) {
  if (n->op_flags & K18_OP_INDEXED) return "";
  if (n->op_access == K18_ACC_B) return ",b";
  if (n->op_access == K18_ACC_C || n->op_access == K18_ACC_A) return ",c";
  return "";
}

const char *mnemonic(const AsmNode *n, uint32_t subop) {
  const KwEntry *k = kor18_findOp(n->op_type, subop);
  return k ? k->kw_name : "nop";
}

std::string tab(const char *m) { return std::string("\t") + m + "\t"; }

// The node's own text, without comments or positions.
std::string ownText(const AsmNode *n, int mode) {
  const char *m = mnemonic(n, n->op_subop);
  uint32_t subop = n->op_subop;
  switch (n->op_type) {
    case K18_IDENT: {
      const AsmSymbol *s = n->op_label;
      if (!s) return "";
      if (mode == K18_TEXT_PLAIN && s->s_refs == 1) return "";
      std::string t = symbolName(s) + ":";
      if (mode == K18_TEXT_ANNOTATED)
        t += cache_printf("\t\t;refcnt %d", static_cast<int>(s->s_refs));
      if (mode != K18_TEXT_COMPARE && (s->s_flags & SYM_GLOBAL)) {
        const AsmNode *from = node_isEnd(n->next) ? n : n->next;
        t += cache_printf("\n\tcallstack %d", static_cast<int>(from->op_callStack));
      }
      return t;
    }
    case K18_INTEGER:
      return cache_printf("%lu:", static_cast<unsigned long>(n->op_tlabNumber));
    case K18_SUBWF:
    case K18_MOVF:
    case K18_SWAPF:
    case K18_RLCF:
    case K18_DECFSZ:
    case K18_ANDWF:
    case K18_COMF:
    case K18_ADDWF:
      return tab(m) + bracketed(n, operandText(n->op_kind1, n->op_expr1)) +
             (n->op_dest == K18_W ? ",w" : ",f") + accessText(n);
    case K18_MULWF:
    case K18_CPFSEQ:
    case K18_MOVWF:
    case K18_CLRF:
      return tab(m) + bracketed(n, operandText(n->op_kind1, n->op_expr1)) + accessText(n);
    case K18_BCF:
    case K18_BTFSC:
      return tab(m) + bracketed(n, operandText(n->op_kind1, n->op_expr1)) + "," +
             operandText(n->op_kind2, n->op_expr2) + accessText(n);
    case K18_MOVFF:
    case K18_MOVFFL:
    case K18_ADDFSR:
      return tab(m) + operandText(n->op_kind1, n->op_expr1) + "," +
             operandText(n->op_kind2, n->op_expr2);
    case K18_MOVSF:
    case K18_MOVSFL:
      return tab(m) + "[" + operandText(n->op_kind1, n->op_expr1) + "]," +
             operandText(n->op_kind2, n->op_expr2);
    case K18_MOVSS:
      return tab(m) + "[" + operandText(n->op_kind1, n->op_expr1) + "],[" +
             operandText(n->op_kind2, n->op_expr2) + "]";
    case K18_LFSR:
      return tab(mnemonic(n, subop & ~0x30u)) + cache_printf("%u,", (subop >> 4) & 3u) +
             operandText(n->op_kind2, n->op_expr2);
    case K18_TBLRD:
    case K18_TBLRDPOSTINC: {
      static const char *const kForms[] = {"\t*", "\t*+", "\t*-", "\t+*"};
      AsmNode plain = *n;
      plain.op_type = K18_TBLRD;
      return tab(mnemonic(&plain, subop & ~3u)) + kForms[subop & 3u];
    }
    case K18_GOTO:
      return "\tgoto\t" + operandText(n->op_kind1, n->op_expr1);
    case K18_CALL:
      return tab(mnemonic(n, subop & ~uint32_t{K18_FAST_CALL})) +
             operandText(n->op_kind1, n->op_expr1) + ((subop & K18_FAST_CALL) ? ",f" : "");
    case K18_RETFIE:
      return tab(mnemonic(n, subop & ~uint32_t{K18_FAST_RETURN})) +
             ((subop & K18_FAST_RETURN) ? "\tf" : "");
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
      return tab(m) + operandText(n->op_kind1, n->op_expr1);
    case K18_CALLW:
    case K18_PUSH:
    case K18_NOP:
    case K18_TRET:
    case K18_DBOFF:
      return tab(m);
    case K18_TRAP:
      return "\ttrap";
    case K18_DS:
      return "\tds\t" + kor18_valueText(n->op_expr1);
    case K18_IF:
      return "\tif\t" + kor18_valueText(n->op_expr1);
    case K18_ELSIF:
      return "\telsif\t" + kor18_valueText(n->op_expr1);
    case K18_DB: {
      std::string t = tab(subop == 1 ? "db" : subop == 2 ? "dw" : "ddw");
      for (size_t i = 0; i < n->op_data.size(); ++i)
        t += (i ? "," : "") + kor18_valueText(n->op_data[i]);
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
      return symbolName(n->op_label) + "\tset\t" + kor18_valueText(n->op_expr2);
    case K18_MESSG:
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
      alert_msg(msg::unknown_op_in_emasm, m);
      return "";
  }
}

// A leading comment line without its newline.
std::string commentLine(const std::string &c) {
  return !c.empty() && c.back() == '\n' ? c.substr(0, c.size() - 1) : c;
}

}  // namespace

std::string kor18_complexText(const AsmExpr &e) {
  std::string t;
  switch (e.v_rtype) {
    case EXPR_CONST:
    case EXPR_RCVAL:
      t = "0";
      break;
    case EXPR_LOCATION:
      t = "$";
      break;
    case EXPR_DEFINED:
      t = cache_printf("defined \"%s\" ", e.v_str ? e.v_str : "");
      break;
    case EXPR_SYMBOL:
      if (!e.v_sym)
        t = "0";
      else if (writtenByValue(e.v_sym))
        t = kor18_complexText(e.v_sym->s_value);
      else
        t = symbolName(e.v_sym);
      break;
    case EXPR_PSECT:
      // A psect-relative value is written as its psect's name.
      t = e.v_sym ? symbolName(e.v_sym) : "0";
      break;
    case EXPR_LOW:
    case EXPR_HIGH:
    case EXPR_NOT:
    case EXPR_NEG:
      t = std::string(operatorWord(e.v_rtype)) + operandOf(e.v_left);
      break;
    case EXPR_ADD:
    case EXPR_SUB:
    case EXPR_MUL:
    case EXPR_DIV:
    case EXPR_SHL:
    case EXPR_SHR:
    case EXPR_AND:
    case EXPR_OR:
    case EXPR_XOR:
    case EXPR_MOD:
      t = operandOf(e.v_left) + operatorWord(e.v_rtype) + operandOf(e.v_right);
      break;
    default:
      t = kor18_valueText(e);
      break;
  }
  if (e.v_offs == 0 || e.v_rtype == EXPR_TLAB_FWD || e.v_rtype == EXPR_TLAB_BACK ||
      e.v_rtype == EXPR_FLOAT || e.v_rtype == EXPR_STRING)
    return t;
  if (asm_run.hexConstants)
    return "(" + t + cache_printf("+$%lX)", static_cast<unsigned long>(e.v_offs));
  return "(" + t + cache_printf("+%ld)", static_cast<long>(e.v_offs));
}

std::string kor18_valueText(const AsmExpr &e) {
  switch (e.v_rtype) {
    case EXPR_CONST:
    case EXPR_RCVAL:
      return number(e.v_offs);
    case EXPR_SYMBOL: {
      if (!e.v_sym) return number(e.v_offs);
      std::string t =
          writtenByValue(e.v_sym) ? kor18_complexText(e.v_sym->s_value) : symbolName(e.v_sym);
      if (e.v_offs != 0) t += "+" + number(e.v_offs);
      return t;
    }
    case EXPR_FLOAT:
      return cache_printf("%.17g", e.v_float);
    case EXPR_STRING:
      return stringText(e.v_str);
    case EXPR_TLAB_FWD:
      return cache_printf("%luf", static_cast<unsigned long>(e.v_offs));
    case EXPR_TLAB_BACK:
      return cache_printf("%lub", static_cast<unsigned long>(e.v_offs));
    default:
      if (expr_isUnaryKind(e.v_rtype) || expr_isBinaryKind(e.v_rtype) ||
          e.v_rtype == EXPR_LOCATION || e.v_rtype == EXPR_DEFINED || e.v_rtype == EXPR_PSECT)
        return kor18_complexText(e);
      // A kind the grammar never gives a value of: written as its psect or
      // constant part so that the text stays readable.
      return number(e.v_offs);
  }
}

std::string kor18_emasm(const AsmNode *n, int mode) {
  std::string out;
  if (mode != K18_TEXT_COMPARE) {
    // The C source position of the node, for the -A file only.  The reader
    // counts a line marked ";#" one source line on, so such a node's
    // "line" is written one less.
    if (n->op_srcLine) {
      const char *file = n->op_srcFile;
      bool hash = (n->op_flags & ASM_OP_HASH) != 0;
      bool newFile =
          file && *file && (!kor18_text.lastFile || strcmp(kor18_text.lastFile, file) != 0);
      uint64_t expected = newFile ? 0 : kor18_text.lastLine + (hash ? 1 : 0);
      if (newFile) {
        kor18_text.lastFile = file;
        if (!kor18_text.listing) out += cache_printf("\tfile\t\"%s\"\n", file);
      }
      if (n->op_srcLine != expected && !kor18_text.listing)
        out += cache_printf("\tline\t%lu\n",
                            static_cast<unsigned long>(n->op_srcLine - (hash ? 1 : 0)));
      kor18_text.lastLine = n->op_srcLine;
    }
    // Leading comments go on lines of their own before the node.
    for (const std::string &c : n->op_comment) out += commentLine(c) + "\n";
  }
  std::string text = ownText(n, mode);
  if (!text.empty() && mode != K18_TEXT_COMPARE && n->op_lineComment)
    text += std::string("\t") + n->op_lineComment;
  if (!text.empty()) out += text + "\n";
  return out;
}

namespace {

struct TextWriter {
  FILE *out;
  void put(const std::string &s) const { fputs(s.c_str(), out); }
};

const char *const kOptimWords[] = {"inline", "pa", "jump", "peep", "remove", "codecov"};
const uint32_t kOptimBits[] = {0x8, 0x10, 0x20, 0x40, 0x80, 0x200};

std::string psectDeclaration(const AsmSymbol *ps) {
  const AsmPsect &p = *ps->s_psect;
  std::string t = cache_printf("\tpsect\t%s", ps->s_name);
  uint64_t f = ps->s_flags;
  if (f & SYM_GLOBAL)
    t += ",global";
  else if (f & SYM_LOCAL)
    t += ",local";
  if (f & SYM_NOTE) t += ",note";
  if (f & SYM_ABS) t += ",abs";
  if (f & SYM_OVRLD) t += ",ovrld";
  if (f & SYM_BIT) t += ",bit";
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
  if (p.p_optim & 1) {
    std::string words;
    for (size_t i = 0; i < sizeof kOptimBits / sizeof kOptimBits[0]; ++i)
      if (p.p_optim & kOptimBits[i])
        words += std::string(words.empty() ? "" : ":") + kOptimWords[i];
    t += ",optim=" + words;
  }
  return t + "\n";
}

// Symbols declared global, external or local, with their function
// information and, for equates, their values.
void writeSymbols(const TextWriter &w) {
  sym_forEach([](AsmSymbol *s) {
    if (!(s->s_flags & SYM_EQU) || s->s_value.v_rtype != EXPR_SYMBOL) return;
    AsmSymbol *to = s->s_value.v_sym;
    if (!to || to == s) return;
    uint64_t sum = uint64_t{to->s_refs} + s->s_refs;
    to->s_refs = sum > SYM_REFS_PERMANENT ? SYM_REFS_PERMANENT : static_cast<uint32_t>(sum);
  });
  constexpr uint64_t kOthers = SYM_LOCAL | SYM_PSECT | 0x1000 | SYM_CLASS;
  sym_forEach([&w](AsmSymbol *s) {
    uint64_t f = s->s_flags;
    bool global = (f & (SYM_GLOBAL | SYM_EXTERN)) && !(f & kOthers);
    bool local =
        (f & SYM_LOCAL) && !(f & (SYM_GLOBAL | SYM_EXTERN | SYM_PSECT | 0x1000 | SYM_CLASS));
    if (global)
      w.put(cache_printf("\tglobal\t%s\n", s->s_name));
    else if (local && s->s_refs != 0)
      w.put(cache_printf("\tlocal\t%s\n", s->s_name));
    else
      return;
    if (s->s_refs == 0 && !(f & SYM_GLOBAL)) return;
    if (f & SYM_SIGNAT) w.put(cache_printf("\tsignat\t%s,%u\n", s->s_name, s->s_signature));
    if (s->s_size1 || s->s_size2)
      w.put(cache_printf("\tFNSIZE\t%s,%u,%u\n", s->s_name, s->s_size1, s->s_size2));
    if (writtenByValue(s))
      w.put(std::string(s->s_name) + "\tequ\t" + kor18_valueText(s->s_value) + "\n");
    if (f & SYM_FNADDR) w.put(cache_printf("\tFNADDR\t%s\n", s->s_name));
    if (f & SYM_FNROOT) w.put(cache_printf("\tFNROOT\t%s\n", s->s_name));
    for (const AsmSymbol *c : s->s_calls)
      w.put(cache_printf("\tFNCALL\t%s,%s\n", s->s_name, c->s_name));
    for (const AsmSymbol *a : s->s_args)
      w.put(cache_printf("\tFNARG\t%s,%s\n", s->s_name, a->s_name));
    for (const AsmSymbol *b : s->s_breaks)
      w.put(cache_printf("\tFNBREAK\t%s,%s\n", s->s_name, b->s_name));
    for (uint16_t sig : s->s_indirSigs)
      w.put(cache_printf("\tFNINDIR\t%s,%lu\n", s->s_name, static_cast<unsigned long>(sig)));
  });
  for (const std::vector<AsmSymbol *> &group : asm_obj.fnalignGroups) {
    std::string t = "\tFNALIGN\t";
    for (size_t i = 0; i < group.size(); ++i) t += std::string(i ? "," : "") + group[i]->s_name;
    w.put(t + "\n");
  }
}

void writePsect(const TextWriter &w, AsmSymbol *ps) {
  AsmNodeList &list = ps->s_psect->p_list;
  if (*ps->s_name) w.put(cache_printf("\n\tpsect\t%s\n", ps->s_name));
  for (AsmNode *n = node_first(list); !node_isEnd(n); n = n->next) {
    if (n->op_flags & ASM_OP_EXCLUDED) continue;
    asm_input.fileName = n->op_asmFile ? n->op_asmFile : "";
    asm_input.line = static_cast<int>(n->op_asmLine);
    w.put(kor18_emasm(n, K18_TEXT_PLAIN));
  }
}

}  // namespace

void kor18_writeText(FILE *out) {
  TextWriter w{out};
  kor18_text.listing = false;
  kor18_text.lastFile = nullptr;
  kor18_text.lastLine = 0;
  writeSymbols(w);
  const chip_info *chip = asm_settings.chip;
  w.put(cache_printf("\tprocessor\t%s\n", chip && chip->c_name ? chip->c_name : ""));
  const AsmFnconf &fc = asm_obj.fnconf;
  if (fc.given)
    w.put(cache_printf("\tfnconf\t%s,%s,%s,%d\n", fc.psect.c_str(), fc.localPrefix.c_str(),
                       fc.argPrefix.c_str(), fc.number));
  if (asm_settings.pageLength) w.put(cache_printf("\tpagelength %d\n", asm_settings.pageLength));
  if (asm_settings.pageWidth) w.put(cache_printf("\tpagewidth %d\n", asm_settings.pageWidth));
  for (AsmSymbol *ps : asm_symtab.psects)
    if (*ps->s_name) w.put(psectDeclaration(ps));
  for (const AsmDabsEntry &d : asm_obj.dabs) {
    w.put(cache_printf("\tdabs\t%d,0x%lX,%ld", d.space, static_cast<unsigned long>(d.address),
                       static_cast<long>(d.size)));
    if (d.name && *d.name) w.put(cache_printf(",%s", d.name));
    w.put("\n");
  }
  for (AsmSymbol *ps : asm_symtab.psects) {
    asm_checkConditionals(ps);
    if (!node_isEnd(node_first(ps->s_psect->p_list))) writePsect(w, ps);
  }
  asm_input.fileName = "";
  asm_input.line = 0;
  print_summary_comments(false, out);
  for (const Kor18Sfr *r = sfr_list(); r->id != SFR_END; ++r) {
    uint64_t addr = sfr_address_of(r->id);
    DB_ASSERT(addr != 0 && r->name != nullptr);
    if (!addr || !r->name) continue;
    w.put(cache_printf("%s\tequ\t0x%lX\n", r->name, static_cast<unsigned long>(addr)));
  }
  // The start address of an END directive: last, as the assembler reads
  // nothing after it.
  if (asm_obj.entry) w.put("\tend\t" + kor18_valueText(*asm_obj.entry) + "\n");
}
