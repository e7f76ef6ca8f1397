/*
 * Turns the binary records of an object file into a text listing. dump_stream reads one record
 * after another, prints its number, type and length, and hands it to dump_record, which picks the
 * printer for the type. A printer has objfmt decode the body into a struct or list and writes that
 * through out. dump_state is shared by all of them: an IDENT record stores the byte order and
 * version there, and later records are decoded and shown by these, so records must be handled in
 * file order. Broken records end in a fatal alert.
 */
#include "dumper.h"

#include <cstdarg>
#include <string>
#include <vector>

#include "alert.h"
#include "msgids.h"

DumpState dump_state;

namespace {

// --- name tables -----------------------------------------------------------------

const char *const kFninfoNames[] = {"Invalid", "FNCALL", "FNARG",    "FNINDIR",  "FNADDR",
                                    "FNSIZE",  "FNROOT", "FNINDARG", "FNSIGARG", "FNBREAK"};

// Indexed by the expression item code, so the order is fixed. "-" stands twice: code 5 subtracts,
// code 14 negates.
const char *const kExprNames[] = {nullptr, "low",  "high",     "RC_VAL", "+",           "-",
                                  "*",     "/",    "<<",       ">>",     "&",           "|",
                                  "^",     "~",    "-",        "bit",    "Bad RC type", "%",
                                  ">=",    "Key:", "Defined:", "arm8r",  "ashr",        "abs"};

const char *const kSymbolKinds[] = {"",       "STACK",  "COMM",  "REG",     "LINENO",
                                    "FILNAM", "EXTERN", "LOCAL", "REDIRECT"};

// Indexed by the result of objfmt_relocKind, which must stay below 16.
const char *const kRelocKinds[] = {
    "RABS",         "RPSECT",         "RNAME",         "COMPLEX",        "RRABS",  "RRPSECT",
    "RRNAME",       "RCOMPLEX",       "RSABS",         "RSPSECT",        "RSNAME", "Unknown",
    "RELBITS RABS", "RELBITS RPSECT", "RELBITS RNAME", "RELBITS COMPLEX"};

// Entry 0 belongs to flag bit 4; psectFlags subtracts 4 from the bit number.
const char *const kPsectFlags[] = {"GLOBAL",   "PURE",   "OVRLD",  "ABS", "BIGSEG",
                                   "BASEPAGE", "BITSEG", "INPAGE", "NOTE"};

// The format attribute lets the compiler check the arguments against the format, as it does for
// printf.
void out(const char *format, ...) __attribute__((format(printf, 1, 2)));
void out(const char *format, ...) {
  va_list ap;
  va_start(ap, format);
  std::vfprintf(dump_state.out, format, ap);
  va_end(ap);
}

// The result may point into `name`, so it is good only while that string lives unchanged.
const char *nameOrAbs(const std::string &name) { return name.empty() ? "(abs)" : name.c_str(); }

// A body whose fields do not fit it: fatal, after what was printed.
[[noreturn]] void malformed(const ObjRecord &rec, ObjDecodeStatus status) {
  // The listing is buffered; flushing it first puts the lines already printed ahead of the alert.
  std::fflush(dump_state.out);
  const char *type = objfmt_recordName(rec.type);
  // For a TEXT record this message is used whatever the status is.
  if (rec.type == OBJ_TEXT) alert_fatal(msg::text_record_has_length_too_small, rec.length);
  if (status == OBJ_DECODE_NO_NUL) alert_fatal(msg::name_not_ended_inside_the_record, type);
  alert_fatal(msg::field_past_the_end_of_the, type);
}

// Printers of a single struct call this before they print. Printers of a list call it after their
// loop, so the entries decoded ahead of the bad spot still appear in the listing.
void check(const ObjRecord &rec, ObjDecodeStatus status) {
  if (status != OBJ_DECODE_OK) malformed(rec, status);
}

// Bits 0 to 3 are ignored. Bits 4 to 12 have names; for the rest the value shown is shifted down
// by 4 as well, so flag 0x2000 (bit 13) prints as UNKNOWN(0x200).
void psectFlags(uint16_t flags) {
  for (unsigned bit = 4; bit < 16; ++bit) {
    if (!(flags & (1u << bit))) continue;
    if (bit <= 12)
      out("\t%s", kPsectFlags[bit - 4]);
    else
      out("\tUNKNOWN(0x%X)", 1u << (bit - 4));
  }
}

// The psect column of a symbol: "(abs)" for an absolute symbol, nothing for
// a common or external one.
const char *symbolPsect(const std::string &psect, uint16_t flags) {
  if (!psect.empty()) return psect.c_str();
  // The mask tests two bits, not a single kind: kinds 2 to 7 all leave the column empty, and
  // "(abs)" remains for kinds 0, 1 and 8.
  return (flags & 0x6) ? "" : "(abs)";
}

// The end of a symbol line: GLOBAL, then the kind's name, or the kind
// number in `unknown` for kinds without a name.
void symbolFlags(uint16_t flags, const char *unknown) {
  // `unknown` is used as a printf format, so it must hold exactly one integer conversion and its
  // own newline. Kind 0 has an empty name and leaves just a tab at the end of the line.
  if (flags & OBJ_SYM_GLOBAL) out("\tGLOBAL");
  unsigned kind = flags & OBJ_SYM_KIND_MASK;
  if (kind < 9)
    out("\t%s\n", kSymbolKinds[kind]);
  else
    out(unknown, kind);
}

// --- complex expressions -------------------------------------------------------

struct ExprNode {
  // One slot of the postfix stack. The code decides how many operands tree takes from the slots
  // beneath; the text is the operator's sign or the finished leaf.
  uint8_t code;
  std::string text;
};

// Each code accepted here needs a non-null name in kExprNames and must be unary, binary or 15 in
// tree; otherwise tree would print it as a leaf and leave its operands out.
bool isOperator(uint8_t code) {
  return code == 1 || code == 2 || (code >= 4 && code <= 15) || code == 17 ||
         (code >= 21 && code <= 23);
}
bool isUnary(uint8_t code) {
  return code == 1 || code == 2 || code == 13 || code == 14 || code == 21 || code == 23;
}
bool isBinary(uint8_t code) {
  // 18 (">=") is missing from isOperator because dump_expression pushes it by itself, after the
  // items.
  return (code >= 4 && code <= 12) || code == 17 || code == 18 || code == 22;
}

// The tree whose root is stack[index]; `below` receives the index of the
// first value under it.  False when an operand would lie below the stack.
bool tree(const std::vector<ExprNode> &stack, long index, std::string &text, long &below);

// Puts parentheses around a subtree whose root code is 1 to 15, except 3, which is a plain number.
// "_x + 2" under "*" thus becomes "(_x + 2)", while a leaf with code 0x50 stays bare.
bool operand(const std::vector<ExprNode> &stack, long index, std::string &text, long &below) {
  if (!tree(stack, index, text, below)) return false;
  uint8_t code = stack[static_cast<size_t>(index)].code;
  if (code <= 15 && code != 3) text = "(" + text + ")";
  return true;
}

// Walks down from the root, and each call uses a lower index, so the recursion ends. Example:
// slots 4, 2, _x, +, * have the root at index 4. Its left operand is the "+" at 3, which takes _x
// at 2 and the 2 at 1 and returns below = 0; the right operand is then the 4 at 0. The text is
// "(_x + 2) * 4" and below is -1.
bool tree(const std::vector<ExprNode> &stack, long index, std::string &text, long &below) {
  // Also catches an empty stack, for which printTree passes -1.
  if (index < 0) return false;
  const ExprNode &node = stack[static_cast<size_t>(index)];
  uint8_t code = node.code;
  if (isUnary(code)) {
    std::string a;
    if (!operand(stack, index - 1, a, below)) return false;
    text = node.text + " " + a;
    return true;
  }
  if (isBinary(code)) {
    std::string left, right;
    long mid;
    // The slot next to the operator is the left operand. The right one starts at `mid`, which is
    // known only once the left subtree has been walked, so the order of the two calls matters.
    if (!operand(stack, index - 1, left, mid) || !operand(stack, mid, right, below)) return false;
    text = left + " " + node.text + " " + right;
    return true;
  }
  // Three operands, again taken from the top down: the slot nearest the operator comes first in
  // the list.
  if (code == 15) {
    std::string a, b, c;
    long m1, m2;
    if (!operand(stack, index - 1, a, m1) || !operand(stack, m1, b, m2) ||
        !operand(stack, m2, c, below))
      return false;
    text = "bitf(" + a + "," + b + "," + c + ")";
    return true;
  }
  // A leaf takes up one slot only.
  below = index - 1;
  if (code == 0x50 || code == 0x60)
    text = "REL " + node.text;
  else if (code == 0x90 || code == 0xA0)
    text = "SEG " + node.text;
  else
    text = node.text;
  return true;
}

// The root is the last slot pushed. If an operator lacks an operand, the partial text is dropped
// and the "idx < 0" line takes its place.
void printTree(const std::vector<ExprNode> &stack) {
  std::string text;
  long below;
  if (tree(stack, static_cast<long>(stack.size()) - 1, text, below))
    out("\t\t%s\n", text.c_str());
  else
    out("idx < 0\n");
}

// --- printers -----------------------------------------------------------------------

void printText(const ObjRecord &rec) {
  ObjText t;
  check(rec, objfmt_decodeText(rec.body, dump_state.order, t));
  out("\t\t%s\t0x%lX\t0x%X\n", t.psect.c_str(), static_cast<unsigned long>(t.offset),
      static_cast<unsigned>(t.data.size()));
  for (size_t line = 0; line < t.data.size(); line += 16) {
    size_t n = t.data.size() - line < 16 ? t.data.size() - line : 16;
    out("\t%6X:", static_cast<unsigned>(line));
    for (size_t i = 0; i < n; ++i) out(" %02X", t.data[line + i]);
    if (dump_state.printable) {
      // Each byte takes three columns, so a short last line is padded to keep the character column
      // aligned. With 20 data bytes the second line holds 4 and gets (16 - 4) * 3 = 36 blanks; a
      // full line gets none.
      out("%*s\t", static_cast<int>((16 - n) * 3), "");
      for (size_t i = 0; i < n; ++i) {
        uint8_t c = t.data[line + i];
        out("%c", c >= 32 && c <= 126 ? static_cast<char>(c) : '.');
      }
    }
    out("\n");
  }
}

void printPsect(const ObjRecord &rec) {
  ObjPsect p;
  check(rec, objfmt_decodePsect(rec.body, dump_state.order, p));
  out("\t\t%s", nameOrAbs(p.name));
  psectFlags(p.flags);
  out("\n");
}

void printReloc(const ObjRecord &rec) {
  std::vector<ObjRelocEntry> entries;
  ObjDecodeStatus status = objfmt_decodeReloc(rec.body, dump_state.order, entries);
  for (const ObjRelocEntry &e : entries) {
    const char *kind = kRelocKinds[objfmt_relocKind(e.type)];
    if (objfmt_relocIsComplex(e.type)) {
      out("\t\t0x%X\t%s\t\t%d\n", e.offset, kind, objfmt_relocSize(e.type));
      // dump_expression ends its own line, so the entry's line must be complete before the call.
      dump_expression(e.expr);
    } else {
      out("\t\t0x%X\t%s\t%s\t%d\n", e.offset, kind, e.name.c_str(), objfmt_relocSize(e.type));
    }
  }
  check(rec, status);
}

void printSym(const ObjRecord &rec) {
  std::vector<ObjSymEntry> entries;
  ObjDecodeStatus status = objfmt_decodeSym(rec.body, dump_state.order, entries);
  for (const ObjSymEntry &e : entries) {
    out("\t\t%s\t%s\t%lX", e.name.c_str(), symbolPsect(e.psect, e.flags),
        static_cast<unsigned long>(e.value));
    // Compares the whole flags field, so this is kind 6 with no other flag set. With
    // OBJ_SYM_GLOBAL also set, the line ends in GLOBAL and EXTERN instead.
    if (e.flags == 6) {
      out("\tLOCAL UNDEFINED\n");
      continue;
    }
    symbolFlags(e.flags, "\tUNKNOWN(%d)\n");
  }
  check(rec, status);
}

void printXsym(const ObjRecord &rec) {
  std::vector<ObjXsymEntry> entries;
  ObjDecodeStatus status = objfmt_decodeXsym(rec.body, dump_state.order, entries);
  for (const ObjXsymEntry &e : entries) {
    out("\t\t%s\t%s\t%X:%lX", e.name.c_str(), symbolPsect(e.psect, e.flags), e.selector,
        static_cast<unsigned long>(e.value));
    symbolFlags(e.flags, "\tUNKWN(%d)\n");
  }
  check(rec, status);
}

void printStart(const ObjRecord &rec) {
  ObjStart s;
  check(rec, objfmt_decodeStart(rec.body, dump_state.order, s));
  out("\t\t%s\t%lu\n", nameOrAbs(s.psect), static_cast<unsigned long>(s.address));
}

void printIdent(const ObjRecord &rec) {
  ObjIdent id;
  check(rec, objfmt_decodeIdent(rec.body, id));
  if (id.hasVersion) out("\t\tObject code version\t= %d.%d\n", id.version.major, id.version.minor);
  out("\t\tMachine\t\t\t= %s\n", id.machine.c_str());
  out("\t\t32 bit order\t\t= %d %d %d %d\n", id.order.order32[0], id.order.order32[1],
      id.order.order32[2], id.order.order32[3]);
  out("\t\t16 bit order\t\t= %d %d\n", id.order.order16[0], id.order.order16[1]);
  // The decoders of the records that follow take their byte order from here.
  dump_state.order = id.order;
  // Without a version in this record a default one is stored, so that the version of an earlier
  // IDENT does not stay in force.
  dump_state.version = id.hasVersion ? id.version : ObjVersion{};
}

void printXpsect(const ObjRecord &rec) {
  ObjXpsect x;
  check(rec, objfmt_decodeXpsect(rec.body, dump_state.order, x));
  ObjVersion v = dump_state.version;
  out("\t\t%s", nameOrAbs(x.name));
  if (x.size) out("\tsize=%lu", static_cast<unsigned long>(x.size));
  if (x.reloc) out("\treloc=%u", x.reloc);
  if (objfmt_versionAtLeast(v, 1, 0) && x.selector) out("\tsel=0x%X", x.selector);
  // The minor number counts only within majors 1 and 2: 1.1, 2.1 and 3.0 show the type, 1.0 and
  // 2.0 do not.
  if (x.type && (((v.major == 1 || v.major == 2) && v.minor >= 1) || v.major >= 3))
    out(" type = %2.2X", x.type);
  // Unlike size, reloc, selector and type, space and delta are printed even when they are zero.
  if (objfmt_versionAtLeast(v, 3, 3)) out(" space = %2.2X", x.space);
  if (objfmt_versionAtLeast(v, 3, 4)) out(" delta = %2.2X", x.delta);
  if (x.hasClass && !x.className.empty()) out(" class=%s", x.className.c_str());
  if (objfmt_versionAtLeast(v, 3, 5) && x.hasWith && !x.with.empty())
    out(" with=%s", x.with.c_str());
  out("\n");
}

// The linker writes each entry as length, load address, selector, a 16-bit
// 0 and link address; the line shows load, length, selector and link.
void printSegment(const ObjRecord &rec) {
  std::vector<ObjSegmentEntry> entries;
  ObjDecodeStatus status = objfmt_decodeSegment(rec.body, dump_state.order, entries);
  for (const ObjSegmentEntry &e : entries) {
    out("\t\t%s\t", e.name.c_str());
    out("%lX\t%lX\t%X\t%lX\n", static_cast<unsigned long>(e.load),
        static_cast<unsigned long>(e.length), e.selector, static_cast<unsigned long>(e.link));
  }
  check(rec, status);
}

void printSignat(const ObjRecord &rec) {
  std::vector<ObjSignatEntry> entries;
  ObjDecodeStatus status = objfmt_decodeSignat(rec.body, dump_state.order, entries);
  for (const ObjSignatEntry &e : entries) out("\t\t%s\t%u\n", e.name.c_str(), e.signature);
  check(rec, status);
}

// An unknown kind is not fatal here: the record's listing ends with one FNUNKOWN line and the dump
// goes on with the next record.
void printFninfo(const ObjRecord &rec) {
  std::vector<ObjFninfoEntry> entries;
  ObjDecodeStatus status = objfmt_decodeFninfo(rec.body, dump_state.order, entries);
  for (const ObjFninfoEntry &e : entries) {
    out("\t\t");
    switch (e.kind) {
      case OBJ_FNCALL:
      case OBJ_FNARG:
      case OBJ_FNBREAK:
        out("%s\t%s -> ", kFninfoNames[e.kind], e.name.c_str());
        out("%s\n", e.name2.c_str());
        break;
      case OBJ_FNINDIR:
        out("FNINDIR\t%s -> ", e.name.c_str());
        out("%d\n", e.sig);
        break;
      case OBJ_FNADDR:
      case OBJ_FNROOT:
        out("%s\t%s\n", kFninfoNames[e.kind], e.name.c_str());
        break;
      case OBJ_FNSIZE:
        out("FNSIZE\t%s ", e.name.c_str());
        out("%ld:%ld\n", static_cast<long>(e.size1), static_cast<long>(e.size2));
        break;
      default:
        // The kinds this printer does not know end the record.
        out("FNUNKOWN\n");
        // Leaves before check, so the decode status of such a record is not looked at.
        return;
    }
  }
  if (status == OBJ_DECODE_BAD_KIND) {
    // The loop's default branch has its two tabs from the top of the loop; here they must be
    // written along with the text.
    out("\t\tFNUNKOWN\n");
    return;
  }
  check(rec, status);
}

void printFnconf(const ObjRecord &rec) {
  ObjFnconf f;
  check(rec, objfmt_decodeFnconf(rec.body, dump_state.order, f));
  out("\t\tPSECT %s; ", f.psect.c_str());
  out("local prefix %s; ", f.localPrefix.c_str());
  out("arg prefix %s\n", f.argPrefix.c_str());
}

void printPsectLim(const ObjRecord &rec) {
  ObjPsectLim p;
  check(rec, objfmt_decodePsectLim(rec.body, dump_state.order, p));
  out("\t\t%s", nameOrAbs(p.name));
  if (p.limit) out("\tlimit=%lu", static_cast<unsigned long>(p.limit));
  out("\n");
}

void printListReloc(const ObjRecord &rec) {
  ObjListReloc l;
  check(rec, objfmt_decodeListReloc(rec.body, l));
  out("\t\t'%s' -> ", l.rlfPath.c_str());
  out("'%s'\n", l.listPath.c_str());
}

void printLrText(const ObjRecord &rec) {
  std::string text = objfmt_lrText(rec.body);
  // Drops one trailing newline so that the closing quote stays on the same line.
  if (!text.empty() && text.back() == '\n') text.pop_back();
  out("\t\t'%s'\n", text.c_str());
}

void printLrReloc(const ObjRecord &rec) {
  std::vector<ObjLrReloc> entries;
  ObjDecodeStatus status = objfmt_decodeLrReloc(rec.body, dump_state.order, entries);
  for (const ObjLrReloc &e : entries) {
    out("\t\tRELOC %2.2X ", e.type);
    // Completes the line begun above, unless Key items come first, since each of those ends a line
    // of its own.
    dump_expression(e.expr);
  }
  check(rec, status);
}

void printCondExpr(const ObjRecord &rec) {
  ObjExpr e;
  check(rec, objfmt_decodeCondExpr(rec.body, dump_state.order, e));
  dump_expression(e);
}

void printDabs(const ObjRecord &rec) {
  std::vector<ObjDabsEntry> entries;
  ObjDecodeStatus status = objfmt_decodeDabs(rec.body, dump_state.order, entries);
  for (const ObjDabsEntry &e : entries) {
    out("\t\tDABS\t%u,0x%lX,%lu", e.space, static_cast<unsigned long>(e.address),
        static_cast<unsigned long>(e.size));
    if (!e.name.empty()) out(",%s", e.name.c_str());
    out("\n");
  }
  check(rec, status);
}

void printFnalign(const ObjRecord &rec) {
  std::vector<ObjFnalign> lists;
  ObjDecodeStatus status = objfmt_decodeFnalign(rec.body, dump_state.order, lists);
  for (const ObjFnalign &l : lists) {
    out("\t\tList: %d\n", l.list);
    for (const std::string &name : l.names) out("\t\t\t%s\n", name.c_str());
  }
  check(rec, status);
}

void printPsectBound(const ObjRecord &rec) {
  ObjPsectBound b;
  check(rec, objfmt_decodePsectBound(rec.body, dump_state.order, b));
  out("\t\t%s", nameOrAbs(b.name));
  out("\tstart=%4.4lX", static_cast<unsigned long>(b.start));
  out("\tend=%4.4lX", static_cast<unsigned long>(b.end));
  out(" delta = %2.2X", b.delta);
  out(" space = %d", b.space);
  if (b.hasClass && !b.className.empty()) out(" class=%s", b.className.c_str());
  psectFlags(b.flags);
  out("\n");
}

}  // namespace

// Values and operators are stacked in item order, operands before their operator, and printTree
// turns the stack into infix text. The caller's line, if one is open, is ended here.
void dump_expression(const ObjExpr &expr) {
  std::vector<ExprNode> stack;
  char number[16];
  for (const ObjExprItem &item : expr.items) {
    uint8_t code = item.code;
    if (code == OBJ_RC_KEY) {
      // Keys never reach the stack: they are printed at once and so come before the expression,
      // wherever they stand among the items.
      out("\t\t\tKey: %s\n", item.name.c_str());
      continue;
    }
    ExprNode node{code, {}};
    if (isOperator(code)) {
      node.text = kExprNames[code];
    } else if (code == OBJ_RC_VAL) {
      std::snprintf(number, sizeof number, "0x%lX", static_cast<unsigned long>(item.value));
      node.text = number;
    } else if (code == OBJ_RC_DEFINED) {
      node.text = "Defined(\"" + item.name + "\")";
    } else if (objfmt_exprOperand(code) == OBJ_OPERAND_NAME) {
      node.text = item.name;
    } else {
      node.text = "????";
    }
    stack.push_back(std::move(node));
  }
  // The terminator doubles as an operator: an expression ended by OBJ_RC_GE gets ">=" as its root,
  // over the two values that the items left on the stack.
  if (expr.end == OBJ_RC_GE) stack.push_back({OBJ_RC_GE, ">="});
  printTree(stack);
}

void dump_record(const ObjRecord &rec) {
  switch (rec.type) {
    case OBJ_TEXT:
      return printText(rec);
    case OBJ_PSECT:
      return printPsect(rec);
    case OBJ_RELOC:
      return printReloc(rec);
    case OBJ_SYM:
      return printSym(rec);
    case OBJ_START:
    case OBJ_SEGSTART:
      return printStart(rec);
    case OBJ_END:
      out("\n");
      return;
    case OBJ_IDENT:
      return printIdent(rec);
    case OBJ_XPSECT:
      return printXpsect(rec);
    case OBJ_SEGMENT:
      return printSegment(rec);
    case OBJ_XSYM:
      return printXsym(rec);
    case OBJ_SIGNAT:
      return printSignat(rec);
    case OBJ_FNINFO:
      return printFninfo(rec);
    case OBJ_FNCONF:
      return printFnconf(rec);
    case OBJ_PSECTLIM:
      return printPsectLim(rec);
    case OBJ_LISTRELOC:
      return printListReloc(rec);
    case OBJ_LR_TEXT:
      return printLrText(rec);
    case OBJ_LR_RELOC:
      return printLrReloc(rec);
    case OBJ_COND_EXPR:
      return printCondExpr(rec);
    case OBJ_DABS:
      return printDabs(rec);
    case OBJ_FNALIGN:
      return printFnalign(rec);
    case OBJ_PSECTBOUND:
      return printPsectBound(rec);
    default:
      return;  // 21 prints nothing
  }
}

// Stops after an END record, leaving whatever follows it unread, or at the end of the input. A
// cut-off header counts as the end and gives no alert.
void dump_stream(FILE *in) {
  ObjRecord rec;
  for (;;) {
    ObjReadStatus status = objfmt_readRecord(in, rec);
    if (status == OBJ_READ_EOF || status == OBJ_READ_SHORT_HEADER) return;
    // Counted before the checks. The count is not reset here, so it runs on into the next call
    // unless the caller clears it.
    ++dump_state.recordNumber;
    // Must come first: the checks and the header line below look up the type's name.
    if (rec.type == 0 || rec.type > OBJ_PSECTBOUND) {
      std::fflush(dump_state.out);
      alert_fatal(msg::unknown_record_type_380, rec.type);
    }
    // Tested ahead of the short body, so a record that is both too long and cut off is reported as
    // too long.
    if (rec.length > OBJ_RECORD_SIZE) {
      std::fflush(dump_state.out);
      alert_fatal(msg::record_too_long_381, objfmt_recordName(rec.type), rec.length);
    }
    if (status == OBJ_READ_SHORT_BODY) {
      std::fflush(dump_state.out);
      alert_fatal(msg::incomplete_record_type_length, rec.type, rec.length);
    }
    out("\t%u\t%s\t%u\n", dump_state.recordNumber, objfmt_recordName(rec.type), rec.length);
    dump_record(rec);
    if (rec.type == OBJ_END) return;
  }
}

void dump_file(const char *path) {
  // Binary mode matters where text mode would translate line ends, since records may hold any byte
  // value.
  FILE *in = std::fopen(path, "rb");
  if (!in) alert_fatal(msg::can_t_open_file_141, "input", path);
  dump_stream(in);
  std::fclose(in);
}
