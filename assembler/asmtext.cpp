/*
 * Turns expressions, symbols, psects and nodes back into assembly source, either for a text file
 * or for the listing. asm_writeText writes symbols, header and psect contents in that order, while
 * asm_listProgram walks the same psects and sends lines to the listing with each node's address
 * and code. The target supplies the text of a node, and the helpers here supply operands, position
 * directives and psect heads. Both entry points share asm_text, whose listing flag and last
 * position they set before any node is written, because asm_positionLines depends on them.
 */
#include "asmtext.h"

#include <cctype>
#include <cstring>

#include "alert.h"
#include "asmemit.h"
#include "asmmain.h"
#include "asmstate.h"
#include "chipinfo.h"
#include "listing.h"
#include "msgids.h"
#include "nodes.h"
#include "objout.h"
#include "stringcache.h"
#include "symtab.h"

AsmTextState asm_text;

// hexFormat is used directly as a printf format with one unsigned long argument, so it must hold
// exactly one matching conversion. In hexadecimal a negative value appears as its unsigned bit
// pattern; in decimal it keeps its sign.
std::string asm_numberText(int64_t v) {
  if (asm_run.hexConstants) return cache_printf(asm_text.hexFormat, static_cast<unsigned long>(v));
  return cache_printf("%ld", static_cast<long>(v));
}

// A symbol with a null or empty name is written from its label number, so number 12 gives L12.
std::string asm_symbolName(const AsmSymbol *s) {
  if (s->s_name && *s->s_name) return s->s_name;
  return cache_printf("L%d", static_cast<int>(s->s_labelNumber));
}

// asm_complexText and asm_valueText expand the value of a symbol for which this is true. A
// self-referring equate must therefore answer false and be written by name, or the expansion would
// not end.
bool asm_writtenByValue(const AsmSymbol *s) {
  return (s->s_flags & SYM_EQU) && !sym_refersToSelf(s);
}

namespace {

// The characters a quoted string run may hold.
bool quotable(unsigned char c) {
  // The parameter is unsigned char so that bytes above 127 are valid arguments for isalnum.
  if (isalnum(c) || c == ' ' || c == '\t' || c == '\b' || c == '\f' || c == '\r') return true;
  if (c == '"' || c == '\\' || c == '@' || c == '`' || c == '{' || c == '}' || c == '|' || c == '~')
    return false;
  // A newline falls below this range and is refused, so stringText writes it as the number 10 and
  // a string never breaks the output line.
  return c >= 0x21 && c <= 0x7E;
}

// Splits the text into quoted runs and decimal byte values joined by commas: the three characters
// a"b become "a",34,"b". Null and empty text both give an empty result.
std::string stringText(const char *text) {
  std::string out;
  const unsigned char *p = reinterpret_cast<const unsigned char *>(text ? text : "");
  while (*p) {
    if (!out.empty()) out += ",";
    if (quotable(*p)) {
      const unsigned char *start = p;
      while (*p && quotable(*p)) ++p;
      int n = static_cast<int>(p - start);
      // The precision n stops the output at the end of the run, since the text itself goes on to
      // its terminator.
      out += cache_printf("\"%*.*s\"", n, n, reinterpret_cast<const char *>(start));
    } else {
      out += cache_printf("%d", *p++);
    }
  }
  return out;
}

// The blanks around shl and shr keep the words apart from the operands. asm_complexText uses the
// result without a null test, so a kind added to its operator cases needs a word here as well.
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

// These need no further parentheses as operands, because asm_complexText already wraps the offset
// they carry, as in (sym+4).
bool bareOperand(const AsmExpr &e) { return expr_isConst(e) || e.v_rtype == EXPR_SYMBOL; }

std::string operandOf(const AsmExpr *e) {
  if (!e) return "";
  std::string t = asm_complexText(*e);
  return bareOperand(*e) ? t : "(" + t + ")";
}

}  // namespace

// Writes the part that belongs to the kind first, then adds v_offs to it. Operands come back
// through operandOf, so the explicit parentheses preserve the shape of the tree whatever the
// precedence of the operators.
std::string asm_complexText(const AsmExpr &e) {
  std::string t;
  switch (e.v_rtype) {
    // A constant's value is all in v_offs, which is added after the switch: 5 comes out as (0+5),
    // and 0 as a plain 0.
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
    // An equate is replaced by its value and the offset of this reference is added outside it. If
    // the equate stands for foo+2 and the reference adds 3, the text is ((foo+2)+3).
    case EXPR_SYMBOL:
      if (!e.v_sym)
        t = "0";
      else if (asm_writtenByValue(e.v_sym))
        t = asm_complexText(e.v_sym->s_value);
      else
        t = asm_symbolName(e.v_sym);
      break;
    case EXPR_PSECT:
      // A psect-relative value is written as its psect's name.
      t = e.v_sym ? asm_symbolName(e.v_sym) : "0";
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
    // asm_valueText sends operator, location, defined and psect kinds back here. Each of those
    // must have its own case above, or the two functions would call each other without end.
    default:
      t = asm_valueText(e);
      break;
  }
  // For temporary labels v_offs is the label number and is already in the text; floats and strings
  // are complete as they stand. Adding the offset to any of these would change their meaning.
  if (e.v_offs == 0 || e.v_rtype == EXPR_TLAB_FWD || e.v_rtype == EXPR_TLAB_BACK ||
      e.v_rtype == EXPR_FLOAT || e.v_rtype == EXPR_STRING)
    return t;
  if (asm_run.hexConstants && asm_text.hexOffsets)
    return "(" + t + "+" + cache_printf(asm_text.hexFormat, static_cast<unsigned long>(e.v_offs)) +
           ")";
  // The plus sign is fixed and the number brings its own sign, so an offset of -4 on sym gives
  // (sym+-4).
  return "(" + t + cache_printf("+%ld)", static_cast<long>(e.v_offs));
}

// The outermost form of a value, without the wrapping that asm_complexText needs for nesting: 5 is
// written as 5, and a symbol with offset 4 as sym+4.
std::string asm_valueText(const AsmExpr &e) {
  switch (e.v_rtype) {
    case EXPR_CONST:
    case EXPR_RCVAL:
      return asm_numberText(e.v_offs);
    case EXPR_SYMBOL: {
      if (!e.v_sym) return asm_numberText(e.v_offs);
      std::string t =
          asm_writtenByValue(e.v_sym) ? asm_complexText(e.v_sym->s_value) : asm_symbolName(e.v_sym);
      if (e.v_offs != 0) t += "+" + asm_numberText(e.v_offs);
      return t;
    }
    case EXPR_FLOAT:
      // Seventeen significant digits are enough to read an IEEE double back unchanged.
      return cache_printf("%.17g", e.v_float);
    case EXPR_STRING:
      return stringText(e.v_str);
    // The direction letter follows the number, so label 2 ahead is 2f and label 2 behind is 2b.
    case EXPR_TLAB_FWD:
      return cache_printf("%luf", static_cast<unsigned long>(e.v_offs));
    case EXPR_TLAB_BACK:
      return cache_printf("%lub", static_cast<unsigned long>(e.v_offs));
    default:
      if (expr_isUnaryKind(e.v_rtype) || expr_isBinaryKind(e.v_rtype) ||
          e.v_rtype == EXPR_LOCATION || e.v_rtype == EXPR_DEFINED || e.v_rtype == EXPR_PSECT)
        return asm_complexText(e);
      // A kind the grammar never gives a value of: written as its psect or
      // constant part so that the text stays readable.
      return asm_numberText(e.v_offs);
  }
}

std::string asm_operandText(uint32_t kind, const AsmExpr &e) {
  switch (kind) {
    case ASM_OPND_NONE:
      return "";
    case ASM_OPND_LITERAL:
    case ASM_OPND_FILE:
    case ASM_OPND_CODE:
    case ASM_OPND_BIT:
      return asm_valueText(e);
    default:
      alert_msg(msg::unknown_addressing_mode, static_cast<int>(kind));
      return "";
  }
}

// Compares the node with the last position kept in asm_text, then stores the node's own. Calls
// must therefore follow output order; a node without a source line leaves the stored position
// alone.
std::string asm_positionLines(const AsmNode *n) {
  std::string out;
  if (!n->op_srcLine) return out;
  // The reader counts a line marked ";#" one source line on, so such a
  // node's "line" is written one less.
  const char *file = n->op_srcFile;
  bool hash = (n->op_flags & ASM_OP_HASH) != 0;
  bool newFile = file && *file && (!asm_text.lastFile || strcmp(asm_text.lastFile, file) != 0);
  uint64_t expected = newFile ? 0 : asm_text.lastLine + (hash ? 1 : 0);
  if (newFile) {
    // Only the pointer is kept, so the name must outlive the run; names are compared by content,
    // so equal names at different addresses count as one file.
    asm_text.lastFile = file;
    if (!asm_text.listing) out += cache_printf("\tfile\t\"%s\"\n", file);
  }
  if (n->op_srcLine != expected && !asm_text.listing)
    out +=
        cache_printf("\tline\t%lu\n", static_cast<unsigned long>(n->op_srcLine - (hash ? 1 : 0)));
  asm_text.lastLine = n->op_srcLine;
  return out;
}

// No line end is added, so a caller can append further options. Global takes precedence when both
// scope flags are set.
std::string asm_psectHead(const AsmSymbol *ps) {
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
  return t;
}

// Bit 0 decides whether the option is written at all. With bits 7 and words a for 2 and b for 4,
// the result is ",optim=a:b"; with bit 0 clear it is empty whatever else is set.
std::string asm_optimText(uint32_t bits, std::span<const AsmOptimWord> words) {
  if (!(bits & 1)) return "";
  std::string list;
  for (const AsmOptimWord &w : words)
    if (bits & w.bit) list += std::string(list.empty() ? "" : ":") + w.word;
  return ",optim=" + list;
}

// Removes at most one line end; earlier ones stay.
std::string asm_commentLine(const std::string &c) {
  return !c.empty() && c.back() == '\n' ? c.substr(0, c.size() - 1) : c;
}

namespace {

// Where the text goes: the -A file, or the listing one line at a time.
struct TextSink {
  FILE *out;  // NULL: the listing
  void put(const std::string &s) const {
    if (out) {
      fputs(s.c_str(), out);
      return;
    }
    // A final newline ends the last line without adding an empty one, while an empty line in the
    // middle is listed: "a\n\nb\n" makes three lines.
    for (size_t at = 0; at < s.size();) {
      size_t end = s.find('\n', at);
      if (end == std::string::npos) end = s.size();
      list_line(s.substr(at, end - at).c_str());
      at = end + 1;
    }
  }
};

// Symbols declared global, external or local, with their function
// information and, for equates, their values.
void writeSymbols(const TextSink &w) {
  // An equate that names another symbol hands its reference count to that symbol, so a local used
  // only through the equate is still declared by the second pass. This pass must finish first. The
  // sum is taken in 64 bits and capped, so it cannot wrap.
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
    // A local with no references is left out altogether, whereas a global or external symbol is
    // declared in any case.
    if (global)
      w.put(cache_printf("\tglobal\t%s\n", s->s_name));
    else if (local && s->s_refs != 0)
      w.put(cache_printf("\tlocal\t%s\n", s->s_name));
    else
      return;
    // An external symbol nobody refers to gets its declaration and nothing more; one defined as
    // global goes on to its details.
    if (s->s_refs == 0 && !(f & SYM_GLOBAL)) return;
    if (f & SYM_SIGNAT) w.put(cache_printf("\tsignat\t%s,%u\n", s->s_name, s->s_signature));
    if (s->s_size1 || s->s_size2)
      w.put(cache_printf("\tFNSIZE\t%s,%u,%u\n", s->s_name, s->s_size1, s->s_size2));
    if (asm_writtenByValue(s))
      w.put(std::string(s->s_name) + "\tequ\t" + asm_valueText(s->s_value) + "\n");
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

// The processor, the FNCONF settings, the page geometry, the psect
// declarations and the DABS reservations.
void writeHeader(const TextSink &w, const AsmTextTarget &target) {
  const chip_info *chip = asm_settings.chip;
  w.put(cache_printf("\tprocessor\t%s\n", chip && chip->c_name ? chip->c_name : ""));
  const AsmFnconf &fc = asm_obj.fnconf;
  if (fc.given)
    w.put(cache_printf("\tfnconf\t%s,%s,%s,%d\n", fc.psect.c_str(), fc.localPrefix.c_str(),
                       fc.argPrefix.c_str(), fc.number));
  // Zero means that no page size was given, so no directive is written.
  if (asm_settings.pageLength) w.put(cache_printf("\tpagelength %d\n", asm_settings.pageLength));
  if (asm_settings.pageWidth) w.put(cache_printf("\tpagewidth %d\n", asm_settings.pageWidth));
  for (AsmSymbol *ps : asm_symtab.psects)
    if (*ps->s_name) w.put(target.psectDeclaration(ps));
  for (const AsmDabsEntry &d : asm_obj.dabs) {
    std::string t = cache_printf("\tdabs\t%d,0x%lX,%ld", d.space,
                                 static_cast<unsigned long>(d.address), static_cast<long>(d.size));
    if (d.name && *d.name) t += cache_printf(",%s", d.name);
    w.put(t + "\n");
  }
}

void writePsect(const TextSink &w, AsmSymbol *ps, const AsmTextTarget &target) {
  AsmNodeList &list = ps->s_psect->p_list;
  // The unnamed psect has no directive here and no declaration in the header; its nodes are simply
  // written.
  if (*ps->s_name) w.put(cache_printf("\n\tpsect\t%s\n", ps->s_name));
  for (AsmNode *n = node_first(list); !node_isEnd(n); n = n->next) {
    if (n->op_flags & ASM_OP_EXCLUDED) continue;
    // Set before the text is made, so that a message raised while making it can refer to this
    // node.
    asm_setNodePosition(n);
    w.put(target.nodeText(n, ASM_TEXT_PLAIN));
  }
}

// Lists one node: its leading comments one line each, then its own lines,
// the first with the node's address and code.
void listNode(AsmNode *n, const AsmTextTarget &target) {
  if (n->op_flags & ASM_OP_UNLISTED) {
    if (target.listUnlistedNodes) {
      target.listNode(n);
      // target.listNode may leave code and an address waiting for a line. They are dropped here so
      // that they do not show up beside the next node's line.
      asm_list.queue.clear();
      asm_list.addressPending = false;
    }
    return;
  }
  std::string text = target.nodeText(n, ASM_TEXT_PLAIN);
  bool label = n->op_type == asm_target.nameToken;
  // The number of leading lines to pass through as comments. This relies on nodeText giving each
  // comment exactly one line, ahead of the node's own lines.
  size_t comments = label && !target.commentsBeforeLabels ? 0 : n->op_comment.size();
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
    // Called only once the comments are out, so that address and code fall on the node's first own
    // line. With two comments and three lines of text, that is the third line.
    if (first) {
      first = false;
      target.listNode(n);
    }
    list_line(line.c_str());
  }
  if (first) {
    // No line of its own: what it emitted is not shown.
    target.listNode(n);
    asm_list.queue.clear();
    asm_list.addressPending = false;
  }
}

}  // namespace

// The file must be open: TextSink takes a null one to mean the listing.
void asm_writeText(FILE *out, const AsmTextTarget &target) {
  TextSink w{out};
  asm_text.listing = false;
  // Forgetting the last position makes the first node with a source file and line write both
  // directives.
  asm_text.lastFile = nullptr;
  asm_text.lastLine = 0;
  writeSymbols(w);
  writeHeader(w, target);
  for (AsmSymbol *ps : asm_symtab.psects) {
    asm_checkConditionals(ps);
    if (!node_isEnd(node_first(ps->s_psect->p_list))) writePsect(w, ps, target);
  }
  // The psect loop left the position at its last node; clearing it keeps the closing steps from
  // being tied to that node.
  asm_input.fileName = "";
  asm_input.line = 0;
  print_summary_comments(false, out);
  if (target.trailer) target.trailer(out);
  // The start address of an END directive: last, as the assembler reads
  // nothing after it.
  if (asm_obj.entry) w.put("\tend\t" + asm_valueText(*asm_obj.entry) + "\n");
}

void asm_listProgram(const AsmTextTarget &target) {
  TextSink w{nullptr};
  // Keeps asm_positionLines from returning file and line directives while it still tracks the
  // position.
  asm_text.listing = true;
  asm_text.lastFile = nullptr;
  asm_text.lastLine = 0;
  if (target.listWhole) writeHeader(w, target);
  for (AsmSymbol *psect : asm_symtab.psects) {
    AsmPsect &p = *psect->s_psect;
    if (node_isEnd(node_first(p.p_list))) continue;
    // The unnamed psect is listed only when the target lists the whole program, and then without a
    // heading.
    if (*psect->s_name) {
      if (target.listPsectLeadingLine) list_line("");
      list_line(cache_printf("\tpsect\t%s\n", psect->s_name));
    } else if (!target.listWhole) {
      continue;
    }
    if (target.listBeginPsect) target.listBeginPsect(psect);
    for (AsmNode *n = node_first(p.p_list); !node_isEnd(n); n = n->next) {
      if (n->op_flags & ASM_OP_EXCLUDED) continue;
      listNode(n, target);
    }
  }
  asm_text.listing = false;
}
