// The dumper's printers: every record kind written with the object-format
// writer, complex expressions, byte orders and versions that IDENT records
// set, and crafted files whose records are cut short, run past their end or
// hold names without their NUL.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "alert.h"
#include "dumper.h"
#include "objfmt.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Thrown by the cleanup callback that restartMessages() installs, so a fatal alert returns to
// dump() instead of ending the test program.
struct FatalEnd {};

// Builds records with the object-format writer, in the byte orders given.
struct Records {
  Bytes bytes;
  // Used by open(). ident() changes it, so records opened after an IDENT are written in the order
  // which that IDENT announces.
  ObjByteOrder order;
  ObjRecordBuf buf;

  // Clearing buf also clears its byte order, so the order has to be set again before the record is
  // opened.
  ObjRecordBuf &open(uint8_t type) {
    buf = {};
    buf.order = order;
    objbuf_open(buf, type);
    return buf;
  }
  Records &add() {
    objfmt_appendRecord(bytes, buf);
    return *this;
  }
  Records &raw(unsigned type, const Bytes &body, long length = -1) {
    size_t n = length < 0 ? body.size() : static_cast<size_t>(length);
    bytes.push_back(static_cast<uint8_t>(n));
    bytes.push_back(static_cast<uint8_t>(n >> 8));
    bytes.push_back(static_cast<uint8_t>(type));
    bytes.insert(bytes.end(), body.begin(), body.end());
    return *this;
  }
  // The IDENT is encoded from a cleared buf, and the new order applies to later calls of open().
  // An encoder called without open() works with the order held in buf, so the byte order test sets
  // buf.order itself.
  Records &ident(ObjByteOrder o, bool version = true) {
    ObjIdent id;
    id.order = o;
    id.machine = "Vendrel KOR18";
    id.hasVersion = version;
    id.version = {OBJ_VERSION_MAJOR, OBJ_VERSION_MINOR};
    buf = {};
    objfmt_encodeIdent(buf, id);
    order = o;
    return add();
  }
  Records &end() {
    buf = {};
    objfmt_encodeEnd(buf);
    return add();
  }
};

// Items are in postfix order, operands before their operator. The end code is normally OBJ_RC_END;
// the range-check case passes a comparison instead, which is then printed between the two values
// left over.
ObjExpr expr(std::vector<ObjExprItem> items, uint8_t end = OBJ_RC_END) {
  ObjExpr e;
  e.items = std::move(items);
  e.end = end;
  return e;
}
ObjExprItem val(uint32_t v) { return {OBJ_RC_VAL, v, ""}; }
ObjExprItem sym(const char *name) { return {OBJ_RC_SYMBOL, 0, name}; }
ObjExprItem op(uint8_t code, const char *name = "") { return {code, 0, name}; }

ObjFninfoEntry fn(uint8_t kind, const char *name, const char *name2 = "") {
  ObjFninfoEntry e;
  e.kind = kind;
  e.name = name;
  e.name2 = name2;
  return e;
}

class Dump : public testing::Test {
 protected:
  void SetUp() override {
    dump_state = {};
    restartMessages();
  }

  // Runs again after each fatal end, because the throw leaves the alert code in the middle of its
  // fatal path. The component name and the callback are set after the reset.
  static void restartMessages() {
    alert_reset();
    alert_setComponent("dump");
    alert_setCleanup([](int) { throw FatalEnd{}; });
  }

  // Dumps the bytes; returns what was printed.  *fatal, when given, receives
  // the message line of a fatal end (empty when the dump ended normally).
  std::string dump(const Bytes &bytes, std::string *fatal = nullptr) {
    char *text = nullptr;
    size_t size = 0;
    // open_memstream() gives the final text and size only at a flush or at fclose(), so both are
    // read after the stream is closed. The buffer then belongs to the caller and is freed here.
    dump_state.out = open_memstream(&text, &size);
    FILE *in = tmpfile();
    fwrite(bytes.data(), 1, bytes.size(), in);
    rewind(in);
    testing::internal::CaptureStderr();
    bool ended = false;
    // Only the dump itself is guarded, so the steps below run on either path: the stderr capture
    // ends and both streams are closed. What was printed before a fatal alert is still returned.
    try {
      dump_stream(in);
    } catch (const FatalEnd &) {
      ended = true;
    }
    std::string messages = testing::internal::GetCapturedStderr();
    fclose(in);
    fclose(dump_state.out);
    std::string out(text, size);
    free(text);
    // Messages of a run that ended normally are dropped: *fatal is empty then, even if something
    // was written to stderr.
    if (fatal) *fatal = ended ? messages : "";
    if (ended) restartMessages();
    return out;
  }

  std::string expression(const ObjExpr &e) {
    char *text = nullptr;
    size_t size = 0;
    dump_state.out = open_memstream(&text, &size);
    dump_expression(e);
    fclose(dump_state.out);
    std::string out(text, size);
    free(text);
    return out;
  }
};

// Each expected block starts with the record's number, its kind and its length without the header.
// The TEXT record, for example, has 4 bytes of offset, 6 for "text0" with its NUL and 20 of data,
// 30 in all.
TEST_F(Dump, EveryRecordKind) {
  Records r;
  r.ident({});
  // TEXT: 20 bytes make a line of 16 and one of 4.
  ObjText text;
  text.offset = 0x10;
  text.psect = "text0";
  for (uint8_t b = 0; b < 20; ++b) text.data.push_back(b);
  // The encode calls start a fresh record in buf, whereas the put calls add an entry to the one
  // that open() began.
  objfmt_encodeText(r.buf, text);
  r.add();
  // Three of the flag bits print as names. The remaining bit, 0x2000, appears as 0x200 because the
  // unknown flags are shown shifted down by four bits.
  objfmt_encodePsect(r.buf, ObjPsect{0x20D0, "absdata"});
  r.add();
  objfmt_encodePsect(r.buf, ObjPsect{OBJ_PSECT_GLOBAL, ""});
  r.add();
  r.open(OBJ_RELOC);
  objfmt_putReloc(r.buf, {2, objfmt_relocType(OBJ_RNAME, 2), "_x", {}});
  // The operand encoded last is printed first: 1, _a, ADD becomes "_a + 0x1".
  objfmt_putReloc(
      r.buf, {4, objfmt_relocType(OBJ_COMPLEX, 2), "", expr({val(1), sym("_a"), op(OBJ_RC_ADD)})});
  r.add();
  r.open(OBJ_SYM);
  // The low four bits of the flags choose the type and 0x10 marks a global: 0x16 is a global
  // EXTERN, while 6 without that bit prints as LOCAL UNDEFINED. Type 9 has no name and prints as a
  // number. An empty psect name shows as "(abs)" for _absolute, of type 0, but leaves the column
  // empty for _ext, _undef and _common.
  for (ObjSymEntry e : std::vector<ObjSymEntry>{{0x12, 0x10, "text0", "_main"},
                                                {0, 0x16, "", "_ext"},
                                                {0, 6, "", "_undef"},
                                                {4, 0x12, "", "_common"},
                                                {0x30, 0x10, "", "_absolute"},
                                                {1, 0x09, "text0", "_odd"}})
    objfmt_putSym(r.buf, e);
  r.add();
  objfmt_encodeStart(r.buf, OBJ_START, {16, "text0"});
  r.add();
  ObjXpsect x;
  x.size = 0x40;
  x.reloc = 2;
  x.selector = 5;
  x.space = 1;
  x.delta = 2;
  x.type = 3;
  x.name = "bigdata";
  x.hasClass = x.hasWith = true;
  x.className = "BIGRAM";
  x.with = "other";
  objfmt_encodeXpsect(r.buf, x);
  r.add();
  r.open(OBJ_SEGMENT);
  objfmt_putSegment(r.buf, {0x10, 0x200, 3, 0, 0x100, "seg"});
  r.add();
  r.open(OBJ_XSYM);
  objfmt_putXsym(r.buf, {0x1F, 0x10, 3, "text0", "_x"});
  objfmt_putXsym(r.buf, {0x2, 0x0C, 0, "", "_y"});
  r.add();
  r.open(OBJ_SIGNAT);
  objfmt_putSignat(r.buf, {8313, "_add"});
  r.add();
  r.open(OBJ_FNINFO);
  ObjFninfoEntry call = fn(OBJ_FNCALL, "_main", "_add"), arg = fn(OBJ_FNARG, "_add", "_main"),
                 indir = fn(OBJ_FNINDIR, "_fp"), addr = fn(OBJ_FNADDR, "_cb"),
                 size = fn(OBJ_FNSIZE, "_add"), root = fn(OBJ_FNROOT, "_main"),
                 brk = fn(OBJ_FNBREAK, "_a", "_b");
  indir.sig = 89;
  size.size1 = 2;
  size.size2 = 3;
  for (const ObjFninfoEntry &e : {call, arg, indir, addr, size, root, brk})
    objfmt_putFninfo(r.buf, e);
  r.add();
  objfmt_encodeFnconf(r.buf, {"rbss", "??", "?", false, 0});
  r.add();
  objfmt_encodeStart(r.buf, OBJ_SEGSTART, {0x300, ""});
  r.add();
  objfmt_encodePsectLim(r.buf, {256, "stack"});
  r.add();
  objfmt_encodeListReloc(r.buf, {"a.rlf", "a.lst"});
  r.add();
  r.open(OBJ_LR_TEXT);
  // The newline is part of the record's 17 bytes, but it is dropped before the closing quote in
  // the output.
  objbuf_putText(r.buf, "   12 0004  line\n");
  r.add();
  r.open(OBJ_LR_RELOC);
  ObjLrReloc lr;
  lr.type = 0x32;
  lr.expr = expr({sym("_a")});
  objfmt_putLrReloc(r.buf, lr);
  r.add();
  objfmt_encodeCondExpr(r.buf, expr({op(OBJ_RC_DEFINED, "_x")}));
  r.add();
  r.open(OBJ_DABS);
  objfmt_putDabs(r.buf, {1, 0x20, 2, "_port"});
  objfmt_putDabs(r.buf, {0, 0x1000, 4, ""});
  r.add();
  // This kind prints as Unknown with its length and nothing of its body; the FNALIGN record after
  // it must still be found.
  r.raw(OBJ_SPACEBASE, {1, 0, 0, 0, 0});
  r.open(OBJ_FNALIGN);
  // The body is a 16-bit number followed by names up to the end of the record: 2 + 3 + 3 = 8
  // bytes.
  objbuf_put16(r.buf, 1);
  objbuf_putName(r.buf, "_f");
  objbuf_putName(r.buf, "_g");
  r.add();
  ObjPsectBound bound;
  bound.flags = OBJ_PSECT_GLOBAL | OBJ_PSECT_ABS | OBJ_PSECT_OVRLD;
  bound.start = 0x60;
  bound.end = 0x80;
  bound.space = 1;
  bound.delta = 1;
  bound.name = "absram";
  bound.hasClass = true;
  bound.className = "COMRAM";
  objfmt_encodePsectBound(r.buf, bound);
  r.add();
  r.end();
  r.raw(OBJ_TEXT, {1, 2, 3});  // after END: not read

  const std::string expected =
      "\t1\tIDENT\t22\n"
      "\t\tObject code version\t= 3.11\n"
      "\t\tMachine\t\t\t= Vendrel KOR18\n"
      "\t\t32 bit order\t\t= 0 1 2 3\n"
      "\t\t16 bit order\t\t= 0 1\n"
      "\t2\tTEXT\t30\n"
      "\t\ttext0\t0x10\t0x14\n"
      "\t     0: 00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F\n"
      "\t    10: 10 11 12 13\n"
      "\t3\tPSECT\t10\n"
      "\t\tabsdata\tGLOBAL\tOVRLD\tABS\tUNKNOWN(0x200)\n"
      "\t4\tPSECT\t3\n"
      "\t\t(abs)\tGLOBAL\n"
      "\t5\tRELOC\t20\n"
      "\t\t0x2\tRNAME\t_x\t2\n"
      "\t\t0x4\tCOMPLEX\t\t2\n"
      "\t\t_a + 0x1\n"
      "\t6\tSYM\t93\n"
      "\t\t_main\ttext0\t12\tGLOBAL\t\n"
      "\t\t_ext\t\t0\tGLOBAL\tEXTERN\n"
      "\t\t_undef\t\t0\tLOCAL UNDEFINED\n"
      "\t\t_common\t\t4\tGLOBAL\tCOMM\n"
      "\t\t_absolute\t(abs)\t30\tGLOBAL\t\n"
      "\t\t_odd\ttext0\t1\tUNKNOWN(9)\n"
      "\t7\tSTART\t10\n"
      "\t\ttext0\t16\n"
      "\t8\tXPSECT\t33\n"
      "\t\tbigdata\tsize=64\treloc=2\tsel=0x5 type = 03 space = 01 delta = 02 class=BIGRAM "
      "with=other\n"
      "\t9\tSEGMENT\t20\n"
      "\t\tseg\t200\t10\t3\t100\n"
      "\t10\tXSYM\t29\n"
      "\t\t_x\ttext0\t3:1F\tGLOBAL\t\n"
      "\t\t_y\t\t0:2\tUNKWN(12)\n"
      "\t11\tSIGNAT\t7\n"
      "\t\t_add\t8313\n"
      "\t12\tFNINFO\t64\n"
      "\t\tFNCALL\t_main -> _add\n"
      "\t\tFNARG\t_add -> _main\n"
      "\t\tFNINDIR\t_fp -> 89\n"
      "\t\tFNADDR\t_cb\n"
      "\t\tFNSIZE\t_add 2:3\n"
      "\t\tFNROOT\t_main\n"
      "\t\tFNBREAK\t_a -> _b\n"
      "\t13\tFNCONF\t10\n"
      "\t\tPSECT rbss; local prefix ??; arg prefix ?\n"
      "\t14\tSEGSTART\t5\n"
      "\t\t(abs)\t768\n"
      "\t15\tPSECTLIM\t22\n"
      "\t\tstack\tlimit=256\n"
      "\t16\tLISTRELOC\t12\n"
      "\t\t'a.rlf' -> 'a.lst'\n"
      "\t17\tLR_TEXT\t17\n"
      "\t\t'   12 0004  line'\n"
      "\t18\tLR_RELOC\t12\n"
      "\t\tRELOC 32 \t\t_a\n"
      "\t19\tCOND_EXPR\t5\n"
      "\t\tDefined(\"_x\")\n"
      "\t20\tDABS\t25\n"
      "\t\tDABS\t1,0x20,2,_port\n"
      "\t\tDABS\t0,0x1000,4\n"
      "\t21\tUnknown\t5\n"
      "\t22\tFNALIGN\t8\n"
      "\t\tList: 1\n"
      "\t\t\t_f\n"
      "\t\t\t_g\n"
      "\t23\tPSECTBOUND\t27\n"
      "\t\tabsram\tstart=0060\tend=0080 delta = 01 space = 1 class=COMRAM\tGLOBAL\tOVRLD\tABS\n"
      "\t24\tEND\t2\n"
      "\n";
  std::string fatal;
  EXPECT_EQ(expected, dump(r.bytes, &fatal));
  EXPECT_EQ("", fatal);
}

TEST_F(Dump, ThePrintableColumn) {
  Records r;
  ObjText text;
  text.psect = "t";
  // The seventeenth byte, 0x01, is not printable and shows as a dot. It opens a second line of
  // four bytes, whose 12 missing bytes are filled with 12 * 3 = 36 blanks to keep the text column
  // aligned.
  for (char c : std::string("ABCDEFGHIJKLMNOP\x01"
                            "xyz"))
    text.data.push_back(static_cast<uint8_t>(c));
  objfmt_encodeText(r.buf, text);
  r.add();
  dump_state.printable = true;
  EXPECT_EQ(
      "\t1\tTEXT\t26\n"
      "\t\tt\t0x0\t0x14\n"
      "\t     0: 41 42 43 44 45 46 47 48 49 4A 4B 4C 4D 4E 4F 50\tABCDEFGHIJKLMNOP\n"
      "\t    10: 01 78 79 7A" +
          std::string(36, ' ') + "\t.xyz\n",
      dump(r.bytes));
}

TEST_F(Dump, ByteOrdersAndVersionFollowTheIdent) {
  Records r;
  ObjByteOrder big{{3, 2, 1, 0}, {1, 0}};
  r.ident(big);
  r.buf.order = big;
  // 0x01020304 is 16909060 in decimal; read in the default order the same four bytes would give
  // 0x04030201 and another number.
  objfmt_encodeStart(r.buf, OBJ_START, {0x01020304, "p"});
  r.add();
  // An IDENT without a version: the version-dependent XPSECT fields are not
  // printed.
  r.ident({}, false);
  ObjXpsect x;
  x.name = "q";
  x.selector = 1;
  x.type = 2;
  x.space = 1;
  x.hasClass = true;
  x.className = "CODE";
  objfmt_encodeXpsect(r.buf, x);
  r.add();
  std::string out = dump(r.bytes);
  EXPECT_NE(std::string::npos,
            out.find("\t\t32 bit order\t\t= 3 2 1 0\n\t\t16 bit order\t\t= 1 0\n"));
  EXPECT_NE(std::string::npos, out.find("\t\tp\t16909060\n"));
  EXPECT_NE(std::string::npos, out.find("\t\tq class=CODE\n"));
  EXPECT_EQ(std::string::npos, out.find("Object code version\t= 0.0"));
}

TEST_F(Dump, OnlyAnEndRecord) { EXPECT_EQ("\t1\tEND\t2\n\n", dump({2, 0, OBJ_END, 0, 0})); }

TEST_F(Dump, FninfoKindsItDoesNotKnowEndTheRecord) {
  Records r;
  // An unknown kind ends the record, so the second _main is not printed, but the next record is
  // read as usual and nothing is fatal. In the raw record, 6 reads as FNROOT with the name "_a",
  // and the 0 after the name is again a kind without a meaning.
  r.open(OBJ_FNINFO);
  ObjFninfoEntry root = fn(OBJ_FNROOT, "_main"), indarg = fn(OBJ_FNINDARG, "_p");
  objfmt_putFninfo(r.buf, root);
  objfmt_putFninfo(r.buf, indarg);
  objfmt_putFninfo(r.buf, root);
  r.add();
  r.raw(OBJ_FNINFO, {6, '_', 'a', 0, 0, 1, 2});
  std::string fatal;
  EXPECT_EQ(
      "\t1\tFNINFO\t20\n\t\tFNROOT\t_main\n\t\tFNUNKOWN\n"
      "\t2\tFNINFO\t7\n\t\tFNROOT\t_a\n\t\tFNUNKOWN\n",
      dump(r.bytes, &fatal));
  EXPECT_EQ("", fatal);
}

struct ExprCase {
  const char *what;
  ObjExpr e;
  const char *printed;
};

TEST_F(Dump, ComplexExpressions) {
  // An operator takes its left operand from the top of a stack. For 2, 1, _a, ADD, MUL the ADD
  // gives "_a + 0x1"; MUL takes that as its left side and 2 as its right, and puts the ADD in
  // parentheses. A bit field takes three values, the last one first. A key prints a line of its
  // own and uses up no value, so the range check still compares 0xFF with _x. An unknown code
  // counts as an operand, and too few values print "idx < 0".
  const ExprCase cases[] = {
      {"the right operand comes first", expr({val(5), val(4), op(OBJ_RC_ADD)}), "\t\t0x4 + 0x5\n"},
      {"unary operators", expr({sym("_a"), op(OBJ_RC_LOW)}), "\t\tlow _a\n"},
      {"negation", expr({val(5), op(OBJ_RC_NEG)}), "\t\t- 0x5\n"},
      {"an operator operand is put in parentheses",
       expr({val(2), val(1), sym("_a"), op(OBJ_RC_ADD), op(OBJ_RC_MUL)}), "\t\t(_a + 0x1) * 0x2\n"},
      {"operators above 15 are not", expr({val(1), val(2), op(OBJ_RC_MOD), val(3), op(OBJ_RC_ADD)}),
       "\t\t0x3 + 0x2 % 0x1\n"},
      {"relative and segment operands",
       expr({op(OBJ_RC_REL_PSECT, "text"), op(OBJ_RC_SEG_SYMBOL, "_f"), op(OBJ_RC_SUB)}),
       "\t\tSEG _f - REL text\n"},
      {"a psect operand", expr({op(OBJ_RC_PSECT, "data"), op(OBJ_RC_HIGH)}), "\t\thigh data\n"},
      {"a bit field", expr({val(1), val(2), val(3), op(OBJ_RC_BIT)}), "\t\tbitf(0x3,0x2,0x1)\n"},
      {"a range check", expr({sym("_x"), val(0xFF), op(OBJ_RC_KEY, "range")}, OBJ_RC_GE),
       "\t\t\tKey: range\n\t\t0xFF >= _x\n"},
      {"an unknown code", expr({op(0x40), op(OBJ_RC_NOT)}), "\t\t~ ????\n"},
      {"an operand missing", expr({val(1), op(OBJ_RC_ADD)}), "idx < 0\n"},
      {"no value at all", expr({}), "idx < 0\n"},
  };
  for (const ExprCase &c : cases) EXPECT_EQ(c.printed, expression(c.e)) << c.what;
}

struct MalformedCase {
  const char *what;
  Bytes file;
  const char *printed;  // before the message
  const char *message;  // the fatal message line, "" for none
};

TEST_F(Dump, MalformedFiles) {
  // The first entry is whole, the second ends inside its name. Printing goes entry by entry, so
  // _ok appears before the cut is noticed.
  Records symCut;
  symCut.open(OBJ_SYM);
  objfmt_putSym(symCut.buf, {1, 0x10, "t", "_ok"});
  objbuf_putBytes(symCut.buf, Bytes{0, 0, 0, 0, 0x10, 0, 't', 0, '_', 'n'});
  symCut.add();
  Records relocCut;
  // After the offset and the type comes one value with its four bytes; the record ends where the
  // next item or the end code should stand.
  relocCut.raw(OBJ_RELOC, {0, 0, 0x32, OBJ_RC_VAL, 1, 0, 0, 0});
  // The length bytes 0x00, 0x02 make 512, the largest length accepted; a case below gives 513,
  // which is refused from the header alone.
  Bytes lrText512 = {0x00, 0x02, OBJ_LR_TEXT};
  lrText512.resize(3 + 512, 'a');
  // The place of the error decides how much is printed. A bad header, or one that promises more
  // bytes than the file has, is reported before the record's own line, so the output is empty; an
  // error inside the body comes after that line. A file that ends within a three-byte header is
  // not an error. In the PSECTBOUND case the name offset of 40 points beyond the 14 bytes of the
  // body.
  const MalformedCase cases[] = {
      {"record type 0", {0, 0, 0}, "", "(380) unknown record type (0)\n"},
      {"record type 24", {0, 0, 24}, "", "(380) unknown record type (24)\n"},
      {"a length above 512",
       {0x01, 0x02, OBJ_LR_TEXT},
       "",
       "(381) record \"LR_TEXT\" too long (513)\n"},
      {"a length past the end of the file",
       {30, 0, OBJ_SYM, 1, 2, 3},
       "",
       "(382) incomplete record: type = 4, length = 30\n"},
      {"a TEXT record too short for its offset",
       {2, 0, OBJ_TEXT, 0, 0},
       "\t1\tTEXT\t2\n",
       "(383) text record has length (2) too small\n"},
      {"a TEXT psect name without NUL",
       {6, 0, OBJ_TEXT, 0, 0, 0, 0, 't', 'x'},
       "\t1\tTEXT\t6\n",
       "(383) text record has length (6) too small\n"},
      {"a SYM name without NUL", symCut.bytes, "\t1\tSYM\t22\n\t\t_ok\tt\t1\tGLOBAL\t\n",
       "(3220) name not ended inside the SYM record\n"},
      {"a SYM entry cut inside its value",
       {3, 0, OBJ_SYM, 1, 2, 3},
       "\t1\tSYM\t3\n",
       "(3221) field past the end of the SYM record\n"},
      {"an IDENT too short for its byte orders",
       {3, 0, OBJ_IDENT, 0, 1, 2},
       "\t1\tIDENT\t3\n",
       "(3221) field past the end of the IDENT record\n"},
      {"a PSECTBOUND name offset past the body",
       {14, 0, OBJ_PSECTBOUND, 40, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 'p'},
       "\t1\tPSECTBOUND\t14\n",
       "(3221) field past the end of the PSECTBOUND record\n"},
      {"an expression without its end", relocCut.bytes, "\t1\tRELOC\t8\n",
       "(3221) field past the end of the RELOC record\n"},
      {"a START name without NUL",
       {6, 0, OBJ_START, 0, 0, 0, 0, 'p', 'q'},
       "\t1\tSTART\t6\n",
       "(3220) name not ended inside the START record\n"},
      {"a body of 512 bytes is printed", lrText512, "\t1\tLR_TEXT\t512\n", ""},
      {"a header cut short ends the file", {2, 0, OBJ_END, 0, 0, 5}, "\t1\tEND\t2\n\n", ""},
      {"one or two bytes left", {5, 0}, "", ""},
  };
  for (const MalformedCase &c : cases) {
    SCOPED_TRACE(c.what);
    // SetUp() runs once per test and not once per case, so the state is cleared again here.
    dump_state = {};
    std::string fatal;
    std::string out = dump(c.file, &fatal);
    if (std::string(c.what) == "a body of 512 bytes is printed")
      EXPECT_EQ(0u, out.find(c.printed));
    else
      EXPECT_EQ(c.printed, out);
    EXPECT_EQ(c.message, fatal);
  }
}

}  // namespace
