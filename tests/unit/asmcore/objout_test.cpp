// The object writer and the relocatable-listing writer: psects, symbols and
// nodes built in code are written to memory, and the records are compared
// byte for byte and read back through the object-format reader.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>
#include <string>

#include "fixture.h"
#include "stringcache.h"

namespace {

using Body = std::vector<uint8_t>;

// The tests share this fixture. A test usually builds psects and symbols first, calls begin(),
// drives the writer functions, and then compares the records that finishObject() hands back. The
// expression helpers below need no output at all, because they look straight into the relocation
// buffer.
class ObjOut : public AsmCoreTest {
 protected:
  // Opens fresh output each time, so one test can write several objects in a row. The machine name
  // ends up in the IDENT record.
  void begin(const char *machine = "16F84A") {
    openOutput();
    obj_begin(machine);
  }
  // The body bytes of the relocation buffer after writing an expression.
  Body complexBytes(const AsmExpr &e) {
    // The writer's own relocation buffer serves as scratch space here. Opening it starts an empty
    // record, so this helper must not be mixed with relocations still waiting to be written.
    objbuf_open(asm_obj.reloc, OBJ_RELOC);
    putcomplex(e);
    Body b(objbuf_body(asm_obj.reloc), objbuf_body(asm_obj.reloc) + objbuf_length(asm_obj.reloc));
    // complex_size must predict exactly what putcomplex appends. Neither counts the closing zero
    // byte, which the code that builds the full relocation entry adds afterwards.
    EXPECT_EQ(b.size(), complex_size(e)) << "complex_size disagrees with putcomplex";
    return b;
  }
  // Builds "$ + offs". The psect is taken from asm_symtab.current at the moment of the call, so a
  // test has to set the current psect before it calls this.
  AsmExpr location(int64_t offs) {
    AsmExpr e;
    e.v_rtype = EXPR_LOCATION;
    e.v_sym = asm_symtab.current;
    e.v_offs = offs;
    return e;
  }
  // Takes ints so that a test can list plain hex values without narrowing errors; each is cut to
  // its low byte. The bytes go to the psect chosen by the last obj_beginPsect.
  void emit(std::initializer_list<int> bytes) {
    Body b;
    for (int v : bytes) b.push_back(static_cast<uint8_t>(v));
    obj_emitBytes(b);
  }
  // Collects the entries of all SYM records by name, so it does not matter how the writer spreads
  // them over records. An entry that occurs twice leaves only its last copy in the map.
  static std::map<std::string, ObjSymEntry> symsOf(const std::vector<ObjRecord> &recs) {
    std::map<std::string, ObjSymEntry> out;
    for (const ObjRecord *r : ofType(recs, OBJ_SYM)) {
      std::vector<ObjSymEntry> entries;
      EXPECT_EQ(OBJ_DECODE_OK, objfmt_decodeSym(r->body, ObjByteOrder{}, entries));
      for (const ObjSymEntry &e : entries) out[e.name] = e;
    }
    return out;
  }
  // Reduces the records to their type bytes, for tests that check order rather than content.
  static std::vector<uint8_t> types(const std::vector<ObjRecord> &recs) {
    std::vector<uint8_t> t;
    for (const ObjRecord &r : recs) t.push_back(r.type);
    return t;
  }
  // An undefined symbol declared global (EXTRN).
  AsmSymbol *external(const char *name) {
    // The symbol stays undefined: only the global flag is added. Writing it also needs a
    // reference, which the caller adds with sym_addRef.
    AsmSymbol *s = enter_symbol(name, 0);
    s->s_flags |= SYM_GLOBAL;
    return s;
  }
  // Works on new and on already entered symbols. The cycle tests enter a name first, take
  // references to it, and then give it a value here, which relies on enter_symbol returning the
  // same entry. Pass flags 0 for a symbol that must not be global.
  AsmSymbol *defined(const char *name, AsmExpr value, uint64_t flags = SYM_GLOBAL) {
    AsmSymbol *s = enter_symbol(name, 0);
    s->s_flags = (s->s_flags & ~SYM_UNDEFINED) | flags;
    s->s_value = value;
    return s;
  }
};

// The IDENT body starts with the byte order, four indexes for 32-bit values and two for 16-bit
// ones, and closes with the format version 3.11 after the machine name.
TEST_F(ObjOut, IdentFirstAndEndLast) {
  begin("16F84A");
  std::vector<ObjRecord> recs = finishObject();
  ASSERT_GE(recs.size(), 2u);
  EXPECT_EQ(OBJ_IDENT, recs.front().type);
  EXPECT_EQ(Bytes().raw({0, 1, 2, 3, 0, 1}).name("16F84A").raw({3, 11}).b, recs.front().body);
  // Six order bytes, then "16F84A" with its NUL and two version bytes: 6 + 7 + 2 = 15.
  EXPECT_EQ(6u + 9u, recs.front().length);
  ASSERT_GE(output.size(), 5u);
  // Checks the raw stream, framing included: a little-endian length of 2, the record type 6, and
  // two zero body bytes. The length counts only the body.
  EXPECT_EQ(Body({2, 0, 6, 0, 0}), Body(output.end() - 5, output.end()));

  // A second object in the same process must start clean, with nothing left over from the first
  // one.
  begin("none");
  recs = finishObject();
  EXPECT_EQ(Bytes().raw({0, 1, 2, 3, 0, 1}).name("none").raw({3, 11}).b, recs.front().body);
  EXPECT_EQ("", all());
}

// Each psect here differs in one respect, which shows what triggers the extra records. A class,
// delta or "with" partner brings an XPSECT, a limit alone brings a PSECTLIM, and the absolute
// psects bring a PSECTBOUND. A plain psect such as "info" gets just its PSECT.
TEST_F(ObjOut, PsectRecords) {
  AsmSymbol *text = psect("text");
  text->s_psect->p_class = enter_symbol("CODE", SYM_CLASS);
  text->s_psect->p_delta = 2;
  text->s_psect->p_reloc = 0x10002;  // only the low 16 bits are written
  AsmSymbol *data = psect("absdata", SYM_ABS | SYM_OVRLD);
  data->s_psect->p_class = enter_symbol("BANK0", SYM_CLASS);
  data->s_psect->p_space = 1;
  data->s_psect->p_delta = 1;
  data->s_psect->p_start = 0x10;
  data->s_psect->p_top = 0x20;
  // No class and no delta, so this psect gets a PSECTLIM but no XPSECT.
  AsmSymbol *lim = psect("romlim");
  lim->s_psect->p_limit = 0x7FFF;
  psect("info", SYM_NOTE | SYM_LOCAL);
  AsmSymbol *with = psect("text2");
  // The partner has to be written before the psect that names it. That pulls "text", the oldest
  // psect, to the front, and it must not appear again when its own turn comes.
  with->s_psect->p_with = text;

  begin();
  write_psects();
  std::vector<ObjRecord> recs = finishObject();
  std::vector<std::pair<uint8_t, Body>> got;
  // IDENT and END are dropped so that the list holds only what write_psects produced. The nameless
  // psect at its end is the symbol table's own absolute psect, which the test did not create.
  for (const ObjRecord &r : recs)
    if (r.type != OBJ_IDENT && r.type != OBJ_END) got.emplace_back(r.type, r.body);

  // text is "with" text2's partner: deepest first; then newest first.
  const std::vector<std::pair<uint8_t, Body>> expected = {
      {OBJ_PSECT, Bytes().u16(0x10).name("text").b},
      {OBJ_XPSECT,
       Bytes().u32(0).u16(2).u16(0).raw({0, 2, 0, 0}).name("text").name("CODE").name("").b},
      {OBJ_PSECT, Bytes().u16(0x10).name("text2").b},
      {OBJ_XPSECT,
       Bytes().u32(0).u16(0).u16(0).raw({0, 0, 0, 0}).name("text2").name("").name("text").b},
      {OBJ_PSECT, Bytes().u16(0x1000).name("info").b},  // the local bit is not written
      {OBJ_PSECT, Bytes().u16(0x10).name("romlim").b},
      {OBJ_PSECTLIM, Bytes().u32(0x7FFF).u32(0).u32(0).u32(0).name("romlim").b},
      {OBJ_PSECT, Bytes().u16(0xD0).name("absdata").b},
      {OBJ_XPSECT,
       Bytes().u32(0).u16(0).u16(0).raw({1, 1, 0, 0}).name("absdata").name("BANK0").name("").b},
      {OBJ_PSECTBOUND,
       Bytes().u8(13).u16(0xD0).u32(0x10).u32(0x20).raw({1, 1}).name("absdata").name("BANK0").b},
      {OBJ_PSECT, Bytes().u16(0xD0).name("").b},
      {OBJ_PSECTBOUND, Bytes().u8(13).u16(0xD0).u32(0).u32(0).raw({0, 0}).name("").name("").b},
  };
  // One comparison covers types, order and bodies together, so a record too many fails just as a
  // missing one does.
  EXPECT_EQ(expected, got);
  EXPECT_EQ("", all());
}

// Covers both sides of the choice write_symbols makes. Undefined symbols that are referenced,
// global definitions and the call-graph root are written; "unused_ext", "hidden", "b", "c", "mac"
// and "dabsed" must stay out.
TEST_F(ObjOut, SymbolRecords) {
  AsmSymbol *text = psect("text");
  AsmSymbol *ext = external("ext");
  ext->s_flags |= SYM_EXTERN;
  sym_addRef(ext);
  external("unused_ext");
  AsmSymbol *localExt = enter_symbol("local_ext", 0);
  localExt->s_flags |= SYM_LOCAL;
  sym_addRef(localExt);
  // The target is undefined, so no value can be computed. The entry carries the target's name in
  // its psect field and the REDIRECT flag instead.
  defined("alias", expr_symbolRef(ext));
  label(text, "lab", 6, true);
  label(text, "hidden", 2);
  defined("k", expr_const(0x1234));
  // a -> b -> c + 1, c a label of text at 4.
  AsmSymbol *c = label(text, "c", 4);
  // Not global, so "b" gets no entry of its own, yet the walk from "a" must still pass through it.
  // The result is 4 + 1 = 5, relative to "text".
  AsmSymbol *b = defined("b", expr_symbolRef(c, 1), 0);
  defined("a", expr_symbolRef(b));
  AsmSymbol *root = label(text, "_root", 8);  // a call-graph root that is not global
  root->s_flags |= SYM_FNROOT;
  defined("mac", expr_const(0), SYM_GLOBAL | SYM_MACRO);
  // This gives "dabsed" a global definition, but write_symbols must skip it: a reservation belongs
  // in the DABS record.
  add_dabs_entry(1, 0x20, 2, enter_symbol("dabsed", 0));

  begin();
  write_symbols();
  std::vector<ObjRecord> recs = finishObject();
  std::map<std::string, ObjSymEntry> syms = symsOf(recs);
  auto entry = [](uint32_t v, uint16_t f, const char *p, const char *n) {
    return ObjSymEntry{v, f, p, n};
  };
  const std::map<std::string, ObjSymEntry> expected = {
      {"ext", entry(0, 0x16, "", "ext")},        {"local_ext", entry(0, 0x06, "", "local_ext")},
      {"alias", entry(0, 0x18, "ext", "alias")},  // REDIRECT
      {"lab", entry(6, 0x10, "text", "lab")},    {"k", entry(0x1234, 0x10, "", "k")},
      {"a", entry(5, 0x10, "text", "a")},        {"_root", entry(8, 0x07, "text", "_root")},
  };
  // Comparing the sizes first catches symbols that were written but should not have been; the loop
  // below looks only for the expected names.
  ASSERT_EQ(expected.size(), syms.size()) << all();
  for (const auto &[name, e] : expected) {
    ASSERT_TRUE(syms.count(name)) << name;
    const ObjSymEntry &g = syms[name];
    EXPECT_EQ(e.value, g.value) << name;
    EXPECT_EQ(e.flags, g.flags) << name;
    EXPECT_EQ(e.psect, g.psect) << name;
  }
  // The chain walk updated the symbol.
  EXPECT_EQ(EXPR_PSECT, find_symbol("a")->s_value.v_rtype);
  EXPECT_EQ("", all());
}

// 65536 is one more than a 16-bit counter can hold. Such a counter would wrap to exactly 0, and
// the symbol would look unreferenced and be left out.
TEST_F(ObjOut, ASymbolUsedPast16BitsIsStillWritten) {
  AsmSymbol *ext = external("much_used");
  for (int i = 0; i < 65536; ++i) sym_addRef(ext);
  begin();
  write_symbols();
  EXPECT_TRUE(symsOf(finishObject()).count("much_used"));
}

// A walk along the values must stop when it meets a symbol again. In both groups one symbol ("a",
// "x") only leads into the cycle and the others form it, so comparing with the starting symbol
// alone would not end the walk.
TEST_F(ObjOut, EquCyclesEndWithAnError) {
  // a equ b, then b equ a: b's value became a reference to b itself.
  AsmSymbol *b = enter_symbol("b", 0);
  defined("a", expr_symbolRef(b));
  defined("b", expr_symbolRef(b));
  // x -> y -> z -> y.
  AsmSymbol *y = enter_symbol("y", 0), *z = enter_symbol("z", 0);
  defined("x", expr_symbolRef(y));
  defined("y", expr_symbolRef(z, 1));
  defined("z", expr_symbolRef(y, 1));
  begin();
  write_symbols();
  finishObject();
  // Both "a" and "b" are global and lead to the same cycle, but "b" is named in just one message.
  // The second check needs at least one more error, from the cycle of "y" and "z".
  EXPECT_EQ(1u, count("symbol \"b\" is defined through itself")) << all();
  EXPECT_GE(count("(3043)"), 2u) << all();
}

// A relocation is put before the bytes it applies to, and its offset is the text position at that
// moment. With emits of 2, 1 and 1 bytes the three entries land at offsets 0, 2 and 3.
TEST_F(ObjOut, TextAndRelocations) {
  AsmSymbol *text = psect("text");
  AsmSymbol *ext = external("ext");
  begin();
  obj_beginPsect(text);
  ASSERT_TRUE(obj_putRelocName(objfmt_relocType(OBJ_RELBITS_RPSECT, 11), "text"));
  emit({0x23, 0x28});
  ASSERT_TRUE(obj_putRelocName(objfmt_relocType(OBJ_RNAME, 1), "ext"));
  emit({0x00});
  AsmExpr e = expr_symbolRef(ext, 2);
  ASSERT_TRUE(obj_putRelocComplex(objfmt_relocType(OBJ_COMPLEX, 1), e));
  emit({0x00});
  // The psect's counters move as soon as bytes are emitted, before any record is written.
  EXPECT_EQ(4u, text->s_psect->p_curr);
  EXPECT_EQ(4u, text->s_psect->p_dataEnd);
  // Writes the pending text together with its relocations. The tests that emit bytes do this, or
  // switch to another psect, before they finish the object.
  text_restart(false);
  std::vector<ObjRecord> recs = finishObject();
  ASSERT_EQ(4u, recs.size());
  EXPECT_EQ(OBJ_TEXT, recs[1].type);
  EXPECT_EQ(Bytes().u32(0).name("text").raw({0x23, 0x28, 0, 0}).b, recs[1].body);
  EXPECT_EQ(OBJ_RELOC, recs[2].type);
  // The type byte holds the kind in its high half and the size in its low half: 0xD0 with 11 bits
  // gives 0xDB, 0x20 with 1 byte gives 0x21. The complex entry spells out "ext", the constant 2
  // and an addition, closed by a zero byte.
  EXPECT_EQ(Bytes()
                .u16(0)
                .u8(0xDB)
                .name("text")
                .u16(2)
                .u8(0x21)
                .name("ext")
                .u16(3)
                .u8(0x31)
                .u8(32)
                .name("ext")
                .u8(3)
                .u32(2)
                .u8(4)
                .u8(0)
                .b,
            recs[2].body);
  EXPECT_EQ("", all());
}

// A body holds at most 509 bytes here. The offset and "text" with its NUL take 9, so 500 of the
// 600 bytes go into the first record, and the second starts at offset 500 with the remaining 100.
TEST_F(ObjOut, FullTextStartsANewPairAtTheRightOffset) {
  AsmSymbol *text = psect("text");
  begin();
  obj_beginPsect(text);
  Body bytes(600, 0xAA);
  obj_emitBytes(bytes);
  text_restart(false);
  std::vector<ObjRecord> recs = finishObject();
  std::vector<const ObjRecord *> texts = ofType(recs, OBJ_TEXT);
  ASSERT_EQ(2u, texts.size());
  ObjText t0, t1;
  objfmt_decodeText(texts[0]->body, ObjByteOrder{}, t0);
  objfmt_decodeText(texts[1]->body, ObjByteOrder{}, t1);
  EXPECT_EQ(509u, texts[0]->length);  // 4 + "text" + NUL + 500 data bytes
  EXPECT_EQ(0u, t0.offset);
  EXPECT_EQ(t0.data.size(), t1.offset);
  EXPECT_EQ(600u, t0.data.size() + t1.data.size());
}

// A conditional expression acts at its place in the stream. The text and relocations collected so
// far must therefore go out before it, and the text after it begins a new record.
TEST_F(ObjOut, CondExprSeparatesTextRecords) {
  AsmSymbol *text = psect("text");
  begin();
  obj_beginPsect(text);
  emit({1, 2, 3});
  obj_putRelocName(objfmt_relocType(OBJ_RPSECT, 1), "text");
  emit({4});
  AsmExpr cond;
  cond.v_rtype = EXPR_DEFINED;
  cond.v_str = cache_string("FEATURE");
  // Four bytes are pending at this point, so the TEXT record that follows the expression has to
  // start at offset 4.
  write_cond_expr(cond);
  emit({5, 6});
  text_restart(false);
  std::vector<ObjRecord> recs = finishObject();
  EXPECT_EQ(
      (std::vector<uint8_t>{OBJ_IDENT, OBJ_TEXT, OBJ_RELOC, OBJ_COND_EXPR, OBJ_TEXT, OBJ_END}),
      types(recs));
  EXPECT_EQ(Bytes().u32(0).name("text").raw({1, 2, 3, 4}).b, recs[1].body);
  EXPECT_EQ(Bytes().u8(20).name("FEATURE").u8(0).b, recs[3].body);
  EXPECT_EQ(Bytes().u32(4).name("text").raw({5, 6}).b, recs[4].body);
}

// The form of "$" depends on the psect. In a relocatable one it is the psect name plus a constant,
// with the constant left out when it is zero; in an absolute one it folds to a single number.
TEST_F(ObjOut, LocationCounterOperands) {
  AsmSymbol *text = psect("text");
  asm_symtab.current = text;
  // $+2 and $ at position 0 of a relocatable psect.
  EXPECT_EQ(Bytes().raw({0x03, 0x02, 0x00, 0x00, 0x00, 0x10}).name("text").u8(0x04).b,
            complexBytes(location(2)));
  EXPECT_EQ(Bytes().u8(0x10).name("text").b, complexBytes(location(0)));
  // Further on the position travels as a constant in address units.
  text->s_psect->p_delta = 2;
  // p_curr counts bytes while addresses count units of p_delta bytes, so position 6 with a delta
  // of 2 is written as 3.
  text->s_psect->p_curr = 6;
  EXPECT_EQ(Bytes().u8(3).u32(3).u8(0x10).name("text").u8(4).b, complexBytes(location(0)));
  // In an absolute psect the location is final.
  AsmSymbol *abs = asm_symtab.absPsect;
  // The absolute psect's position is known already: 0x20 + 2 gives the constant 0x22, with no
  // psect name.
  asm_symtab.current = abs;
  abs->s_psect->p_curr = 0x20;
  EXPECT_EQ(Bytes().u8(3).u32(0x22).b, complexBytes(location(2)));
}

// Expressions are written in postfix form, operands before their operator. Each block below covers
// one kind of operand or operator.
TEST_F(ObjOut, ComplexOperands) {
  AsmSymbol *text = psect("text");
  asm_symtab.current = text;
  AsmSymbol *x = enter_symbol("x", 0);
  AsmSymbol *y = external("y");

  // "x" is neither defined nor declared external, unlike "y". The first write complains about it,
  // the second must not.
  AsmExpr xplus = expr_symbolRef(x, 5);
  EXPECT_EQ(Bytes().u8(32).name("x").u8(3).u32(5).u8(4).b, complexBytes(xplus));
  EXPECT_EQ(1u, messages(800));  // undefined: reported once, then marked global
  complexBytes(xplus);
  EXPECT_EQ(1u, messages(800));

  // For x - y the right operand is written first and the left one second. The order matters to
  // whoever reads a subtraction back.
  AsmExpr diff = expr_symbolRef(x);
  expr_binary(EXPR_OP_MINUS, diff, expr_symbolRef(y));
  EXPECT_EQ(Bytes().u8(32).name("y").u8(32).name("x").u8(5).b, complexBytes(diff));

  // The base and its offset are added first, and the high-byte operator, code 2, follows and
  // applies to the sum.
  AsmExpr hi = expr_psectRel(text, 0x100);
  expr_unary(EXPR_UOP_HIGH, hi);
  EXPECT_EQ(Bytes().u8(16).name("text").u8(3).u32(0x100).u8(4).u8(2).b, complexBytes(hi));

  // A defined symbol is written through its value.
  AsmSymbol *eq = defined("eq", expr_psectRel(text, 4));
  EXPECT_EQ(Bytes().u8(16).name("text").u8(3).u32(4).u8(4).u8(3).u32(3).u8(4).b,
            complexBytes(expr_symbolRef(eq, 3)));

  // The segment operator gets no code of its own after a symbol. It sets the top bit of the
  // symbol's code, turning 0x20 into 0xA0.
  AsmExpr seg = expr_symbolRef(y);
  expr_unary(EXPR_UOP_SEG, seg);
  EXPECT_EQ(Bytes().u8(0xA0).name("y").b, complexBytes(seg));

  // An unknown expression type must give size 0 and write nothing, so size and output still agree.
  // The message shows the type in hex: 99 is 0x63.
  AsmExpr bad;
  bad.v_rtype = 99;
  EXPECT_EQ(0u, complex_size(bad));
  EXPECT_EQ(1u, messages(779));
  objbuf_open(asm_obj.reloc, OBJ_RELOC);
  putcomplex(bad);
  EXPECT_TRUE(objbuf_empty(asm_obj.reloc));
  EXPECT_EQ(1u, count("Bad operator in putcomplex: 63")) << all();
}

// Following "a" leads to "b" and from there back to a + 1. The writer must stop on meeting "a"
// again and write it by name, keeping the 1 gathered on the way. Sizing and writing both walk the
// chain, but only one error may appear.
TEST_F(ObjOut, SelfReferringValuesAreWrittenByName) {
  AsmSymbol *text = psect("text");
  asm_symtab.current = text;
  // a's value is b, b's value is a + 1.
  AsmSymbol *a = enter_symbol("a", 0);
  AsmSymbol *b = enter_symbol("b", 0);
  defined("b", expr_symbolRef(a, 1));
  defined("a", expr_symbolRef(b));
  EXPECT_EQ(Bytes().u8(32).name("a").u8(3).u32(1).u8(4).b, complexBytes(expr_symbolRef(a)));
  EXPECT_EQ(1u, count("symbol \"a\" is defined through itself")) << all();
}

// A check with constant operands is decided at once when it holds. Otherwise it becomes a complex
// relocation of size 0 (type byte 0x30), as it fills no bytes; it carries a message text, the
// value and the limit, and ends in the comparison code 18 instead of a zero byte.
TEST_F(ObjOut, RangeChecks) {
  AsmSymbol *text = psect("text");
  AsmSymbol *x = external("x");
  begin();
  obj_beginPsect(text);
  write_range_check(expr_const(7), expr_const(7), "bit number");  // within: nothing
  emit({0});
  write_range_check(expr_const(9), expr_const(7), "bit number");  // beyond: for the linker
  emit({0});
  write_range_check(expr_symbolRef(x), expr_const(7), "bit number");
  emit({0});
  // A message text that cannot fit into any record must be reported and its check dropped. The two
  // entries already collected have to survive, which the count of two at the end confirms.
  std::string longKey(600, 'k');
  write_range_check(expr_symbolRef(x), expr_const(7), longKey.c_str());
  EXPECT_EQ(1u, messages(801));
  text_restart(false);
  std::vector<ObjRecord> recs = finishObject();
  std::vector<const ObjRecord *> relocs = ofType(recs, OBJ_RELOC);
  ASSERT_EQ(1u, relocs.size());
  EXPECT_EQ(Bytes()
                .u16(1)
                .u8(0x30)
                .u8(19)
                .name("bit number")
                .u8(3)
                .u32(9)
                .u8(3)
                .u32(7)
                .u8(18)
                .u16(2)
                .u8(0x30)
                .u8(19)
                .name("bit number")
                .u8(32)
                .name("x")
                .u8(3)
                .u32(7)
                .u8(18)
                .b,
            relocs[0]->body);
  std::vector<ObjRelocEntry> entries;
  EXPECT_EQ(OBJ_DECODE_OK, objfmt_decodeReloc(relocs[0]->body, ObjByteOrder{}, entries));
  ASSERT_EQ(2u, entries.size());
  EXPECT_EQ(OBJ_RC_GE, entries[1].expr.end);
}

// A reservation consists of a space, an address, a size and a name. One without a symbol is
// written with an empty name.
TEST_F(ObjOut, DabsRecords) {
  add_dabs_entry(1, 0x70, 16, nullptr);
  AsmSymbol *s = enter_symbol("shared", 0);
  add_dabs_entry(1, 0x20, 2, s);
  // Reserving space also defines the symbol: its value becomes the address, it turns global, and
  // it counts as referenced once.
  EXPECT_FALSE(sym_isUndefined(s));
  EXPECT_EQ(SYM_GLOBAL | SYM_DABS, s->s_flags);
  EXPECT_EQ(0x20, s->s_value.v_offs);
  EXPECT_EQ(1u, s->s_refs);
  // Entries of 31 bytes: a record is written once the write position plus
  // the next name and 18 reaches the end of the buffer.
  for (int i = 0; i < 20; ++i)
    add_dabs_entry(0, 0x100 + i, 1, enter_symbol(cache_printf("reservation_number_%02d", i), 0));
  begin();
  write_dabs();
  std::vector<ObjRecord> recs = finishObject();
  std::vector<const ObjRecord *> dabs = ofType(recs, OBJ_DABS);
  ASSERT_EQ(2u, dabs.size());
  // The two early entries take 9 bytes each plus their names with NUL: 10 for the nameless one and
  // 16 for "shared". That is the 26 in the length below, and 15 entries of 31 bytes bring the
  // record to 491.
  Body head = Bytes().u8(1).u32(0x70).u32(16).name("").u8(1).u32(0x20).u32(2).name("shared").b;
  EXPECT_EQ(head, Body(dabs[0]->body.begin(), dabs[0]->body.begin() + head.size()));
  EXPECT_EQ(26u + 15u * 31u, dabs[0]->length);
  std::vector<ObjDabsEntry> second;
  // Entry 15 opens the second record, with the address 0x100 + 15 = 0x10F. No entry is cut in two
  // or lost at the boundary.
  EXPECT_EQ(OBJ_DECODE_OK, objfmt_decodeDabs(dabs[1]->body, ObjByteOrder{}, second));
  ASSERT_EQ(5u, second.size());
  EXPECT_EQ("reservation_number_15", second[0].name);
  EXPECT_EQ(0x10Fu, second[0].address);
}

// Puts every sort of call-graph fact used here on one function. Most end up as FNINFO entries,
// while the signature gets a SIGNAT record of its own.
TEST_F(ObjOut, FunctionInformation) {
  AsmSymbol *text = psect("text");
  AsmSymbol *mainf = label(text, "_main", 0, true);
  AsmSymbol *f = label(text, "_f", 4, true);
  AsmSymbol *g = label(text, "_g", 8, true);
  mainf->s_flags |= SYM_FNROOT | SYM_FNADDR | SYM_SIGNAT | SYM_FNSIZE;
  mainf->s_signature = 0x1234;
  mainf->s_size1 = 10;
  mainf->s_size2 = 8;
  // Inserted as _g, then _f, but expected as _f, then _g: the output follows the order of the set
  // and not the order of insertion.
  sym_setInsert(mainf->s_calls, g);
  sym_setInsert(mainf->s_calls, f);
  sym_setInsert(mainf->s_args, f);
  sym_setInsert(mainf->s_breaks, g);
  sym_sigInsert(mainf->s_indirSigs, 7);
  begin();
  write_fnconf("cstack", "??", "?", 0);
  write_symbols();
  std::vector<ObjRecord> recs = finishObject();
  std::vector<uint8_t> t = types(recs);
  ASSERT_GE(t.size(), 5u);
  EXPECT_EQ(OBJ_FNCONF, t[1]);
  EXPECT_EQ(Bytes().name("cstack").name("??").name("?").u16(0).b, recs[1].body);
  std::vector<const ObjRecord *> signat = ofType(recs, OBJ_SIGNAT);
  ASSERT_EQ(1u, signat.size());
  EXPECT_EQ(Bytes().u16(0x1234).name("_main").b, signat[0]->body);
  // The FNINFO entries come last, before END.
  EXPECT_EQ(OBJ_FNINFO, t[t.size() - 2]);
  // The first byte of an entry is its kind, and the entries of a function are grouped by kind. An
  // indirect-call signature takes 16 bits, the two sizes 32 bits each.
  EXPECT_EQ(Bytes()
                .u8(4)
                .name("_main")
                .u8(6)
                .name("_main")
                .u8(1)
                .name("_main")
                .name("_f")
                .u8(1)
                .name("_main")
                .name("_g")
                .u8(2)
                .name("_main")
                .name("_f")
                .u8(9)
                .name("_main")
                .name("_g")
                .u8(3)
                .name("_main")
                .u16(7)
                .u8(5)
                .name("_main")
                .u32(10)
                .u32(8)
                .b,
            recs[recs.size() - 2].body);
}

TEST_F(ObjOut, FnalignListsSplitAndMerge) {
  std::vector<AsmSymbol *> many;
  for (int i = 0; i < 40; ++i)
    many.push_back(enter_symbol(cache_printf("function_number_%02d", i), 0));
  AsmSymbol *a = enter_symbol("_a", 0), *b = enter_symbol("_b", 0), *c = enter_symbol("_c", 0),
            *d = enter_symbol("_d", 0);
  // The first and third groups share a symbol and must merge even though {c} lies between them.
  // The merged list keeps the place and number of the first, so {c} gets number 1 and the long
  // group number 2.
  asm_obj.fnalignGroups = {{a, b}, {c}, {b, d}, many};
  begin();
  write_symbols();
  std::vector<ObjRecord> recs = finishObject();
  std::vector<ObjFnalign> lists;
  for (const ObjRecord *r : ofType(recs, OBJ_FNALIGN)) {
    std::vector<ObjFnalign> one;
    EXPECT_EQ(OBJ_DECODE_OK, objfmt_decodeFnalign(r->body, ObjByteOrder{}, one));
    lists.insert(lists.end(), one.begin(), one.end());
  }
  // {a, b} and {b, d} share b: one list; 40 names of 18 characters need two
  // records with the same number.
  ASSERT_EQ(4u, lists.size());
  EXPECT_EQ(0u, lists[0].list);
  EXPECT_EQ((std::vector<std::string>{"_a", "_b", "_d"}), lists[0].names);
  EXPECT_EQ(1u, lists[1].list);
  EXPECT_EQ((std::vector<std::string>{"_c"}), lists[1].names);
  EXPECT_EQ(2u, lists[2].list);
  EXPECT_EQ(2u, lists[3].list);
  EXPECT_EQ(40u, lists[2].names.size() + lists[3].names.size());
  EXPECT_EQ("function_number_00", lists[2].names.front());
  EXPECT_EQ("function_number_39", lists[3].names.back());
  // The split keeps two bytes to spare: 26 names of 19 bytes fill 2 + 494.
  EXPECT_EQ(26u, lists[2].names.size());
}

// A name that does not fit even into an empty record must be reported and skipped; a writer that
// merely flushed and tried again would loop forever. With the 2-byte list number and a NUL, 506
// characters make exactly 509 bytes, and 507 are one too many.
TEST_F(ObjOut, FnalignWithOverlongNamesEnds) {
  std::string huge(600, 'h'), edge(507, 'e'), fits(506, 'f');
  AsmSymbol *h = enter_symbol(huge.c_str(), 0);
  AsmSymbol *e = enter_symbol(edge.c_str(), 0);
  AsmSymbol *f = enter_symbol(fits.c_str(), 0);
  AsmSymbol *s = enter_symbol("_small", 0);
  begin();
  // "_small" stands at both ends to show that writing goes on after the skipped names. This
  // function does not remove duplicates, so both copies are written.
  write_fnalign({s, h, e, f, s});
  std::vector<ObjRecord> recs = finishObject();
  EXPECT_EQ(2u, messages(3040)) << all();
  std::vector<const ObjRecord *> fa = ofType(recs, OBJ_FNALIGN);
  ASSERT_EQ(3u, fa.size());
  EXPECT_EQ(Bytes().u16(0).name("_small").b, fa[0]->body);
  EXPECT_EQ(509u, fa[1]->length);  // the 506-character name alone
  EXPECT_EQ(Bytes().u16(0).name("_small").b, fa[2]->body);
}

// Every record writer must report a name that is too long and carry on, and the object must still
// end properly.
TEST_F(ObjOut, OverlongNamesAreReportedNotWritten) {
  std::string longName(600, 'n');
  defined(longName.c_str(), expr_const(1));
  AsmSymbol *bigPsect = psect(std::string(500, 'p').c_str());
  begin();
  fninfo_name(OBJ_FNROOT, longName.c_str());
  write_psects();
  write_symbols();
  // The psect was refused above, so its bytes must be dropped too: a TEXT record would name a
  // psect that has no PSECT record. Using it again must not repeat the message either.
  obj_beginPsect(bigPsect);
  emit({1, 2, 3});
  text_restart(false);
  obj_writePsectSize(bigPsect);
  std::vector<ObjRecord> recs = finishObject();
  EXPECT_EQ(1u, count("too long for a PSECT record")) << all();
  EXPECT_EQ(1u, count("too long for a SYM record")) << all();
  EXPECT_EQ(1u, count("too long for a FNINFO record")) << all();
  EXPECT_TRUE(ofType(recs, OBJ_TEXT).empty());
  EXPECT_EQ(OBJ_END, recs.back().type);
}

// The size of a psect with reserved space at its end is shown by an empty TEXT record at the end
// offset. The end is first rounded up to the padding: 10 with a pad of 4 becomes 12, and p_top is
// updated to match.
TEST_F(ObjOut, SizeMarkingText) {
  AsmSymbol *bss = psect("bss");
  bss->s_psect->p_top = 10;
  bss->s_psect->p_pad = 4;
  AsmSymbol *text = psect("text");
  text->s_psect->p_top = 4;
  begin();
  obj_beginPsect(text);
  emit({1, 2, 3, 4});
  text_restart(false);
  obj_writePsectSize(bss);
  obj_writePsectSize(text);  // all written: nothing to mark
  std::vector<ObjRecord> recs = finishObject();
  std::vector<const ObjRecord *> texts = ofType(recs, OBJ_TEXT);
  ASSERT_EQ(2u, texts.size());
  EXPECT_EQ(Bytes().u32(12).name("bss").b, texts[1]->body);
  EXPECT_EQ(12u, bss->s_psect->p_top);
}

// An entry point is usable if it comes down to a psect and an offset, as "start" + 2 does with
// 0x10 + 2 = 0x12. A plain constant has no psect and an undefined name has no value, so both give
// message 802 and no record.
TEST_F(ObjOut, StartRecord) {
  AsmSymbol *text = psect("text");
  AsmSymbol *start = label(text, "start", 0x10);
  struct Case {
    AsmExpr entry;
    bool written;
    uint32_t address;
  };
  const Case cases[] = {
      {expr_psectRel(text, 4), true, 4},
      {expr_symbolRef(start, 2), true, 0x12},
      {expr_const(0), false, 0},
      {expr_symbolRef(enter_symbol("nowhere", 0)), false, 0},
  };
  for (const Case &c : cases) {
    // Each case counts its own messages, so those of the case before have to go first.
    clear();
    asm_obj.entry = &c.entry;
    begin();
    std::vector<ObjRecord> recs = finishObject();
    std::vector<const ObjRecord *> st = ofType(recs, OBJ_START);
    if (c.written) {
      ASSERT_EQ(1u, st.size());
      EXPECT_EQ(Bytes().u32(c.address).name("text").b, st[0]->body);
      EXPECT_EQ("", all());
    } else {
      EXPECT_TRUE(st.empty());
      EXPECT_EQ(1u, messages(802));
    }
  }
  // asm_obj outlives this test, while the cases it pointed into do not.
  asm_obj.entry = nullptr;
}

// The record names the relocatable listing first and the ordinary listing second, the reverse of
// the order in which the test sets them.
TEST_F(ObjOut, ListRelocRecord) {
  asm_obj.listingPath = "prog.lst";
  asm_obj.rlfPath = "prog.rlf";
  begin();
  std::vector<ObjRecord> recs = finishObject();
  std::vector<const ObjRecord *> lr = ofType(recs, OBJ_LISTRELOC);
  ASSERT_EQ(1u, lr.size());
  EXPECT_EQ(Bytes().name("prog.rlf").name("prog.lst").b, lr[0]->body);
}

// Line entries gather in a buffer of their own. It has to be written before it overflows, and
// finishing the object must write the rest, which is why no text_restart is needed here.
TEST_F(ObjOut, LineEntriesFlushBeforeTheBufferEnd) {
  AsmSymbol *text = psect("text");
  begin();
  obj_beginPsect(text);
  obj_lineEntry(1, OBJ_SYM_FILNAM, "", "main.c");
  for (int line = 1; line <= 100; ++line)
    obj_lineEntry(static_cast<uint32_t>(line), OBJ_SYM_LINENO, "text", cache_printf("%d", line));
  std::vector<ObjRecord> recs = finishObject();
  std::vector<const ObjRecord *> syms = ofType(recs, OBJ_SYM);
  ASSERT_GE(syms.size(), 2u);
  size_t entries = 0;
  for (const ObjRecord *r : syms) {
    EXPECT_LE(r->length, 508u);
    std::vector<ObjSymEntry> e;
    objfmt_decodeSym(r->body, ObjByteOrder{}, e);
    entries += e.size();
  }
  // The file name and 100 line numbers: nothing may be lost or doubled where one record ends and
  // the next begins.
  EXPECT_EQ(101u, entries);
}

// Every write to this device fails for lack of space. The stream is unbuffered so that the failure
// shows up at the write itself; otherwise stdio could hold the whole small object and accept it
// without complaint.
TEST_F(ObjOut, WriteErrorsAreReported) {
  FILE *full = fopen("/dev/full", "w");
  if (!full) GTEST_SKIP() << "no /dev/full";
  setvbuf(full, nullptr, _IONBF, 0);
  obj_setStream(full);
  obj_begin("none");
  obj_finish();
  EXPECT_GE(messages(804), 1u) << all();
}

// Text and relocations of the listing must keep their order. Pending text is therefore written
// before a relocation, and each relocation here forms a record of its own.
TEST_F(ObjOut, RelocatableListing) {
  AsmSymbol *text = psect("text");
  openOutput();
  rlf_begin("Vendrel KOR18");
  // Listing text has no header and no NUL, so a full record takes 509 characters. The remaining 91
  // share the next record with the " 0x" that follows.
  std::string longText(600, 'x');
  lrtext_write(longText.c_str());
  lrtext_write(" 0x");
  lrreloc_write(expr_psectRel(text, 2), 2, 4, 2);          // a 16-bit code field
  lrreloc_write(expr_psectRel(text, 0), 0, 4, 0xC0 + 14);  // a 14-bit field
  lrtext_write("\n");
  text_flush();  // ds or org: the pending text, then IDENT again
  rlf_begin("Vendrel KOR18");
  lrtext_write("after\n");
  std::vector<ObjRecord> recs = finishRlf();
  // The second IDENT sits in the middle of the stream because the listing was begun again after
  // the flush; END still comes once, at the very end.
  EXPECT_EQ((std::vector<uint8_t>{OBJ_IDENT, OBJ_LR_TEXT, OBJ_LR_TEXT, OBJ_LR_RELOC, OBJ_LR_RELOC,
                                  OBJ_LR_TEXT, OBJ_IDENT, OBJ_LR_TEXT, OBJ_END}),
            types(recs));
  EXPECT_EQ(Bytes().raw({0, 1, 2, 3, 0, 1}).name("Vendrel KOR18").raw({3, 11}).b, recs[0].body);
  EXPECT_EQ(509u, recs[1].length);
  EXPECT_EQ(std::string(91, 'x') + " 0x", objfmt_lrText(recs[2].body));
  // The type byte is the field code combined with the complex kind 0x30: the code 2 gives 0x32,
  // and in the next relocation 0xC0 + 14 gives 0xFE. The digit count follows it.
  Body field = Bytes().u32(2).u8(0).u8(0x32).u8(4).u8(16).name("text").u8(3).u32(2).u8(4).u8(0).b;
  EXPECT_EQ(field, recs[3].body);
  // The 8 bytes around the expression are the 32-bit address, three single bytes and the closing
  // zero.
  EXPECT_EQ(complex_size(expr_psectRel(text, 2)) + 8, recs[3].length);
  EXPECT_EQ(Bytes().u32(0).u8(0).u8(0xFE).u8(4).u8(16).name("text").u8(0).b, recs[4].body);
  EXPECT_EQ("\n", objfmt_lrText(recs[5].body));
  EXPECT_EQ("after\n", objfmt_lrText(recs[7].body));

  std::vector<ObjLrReloc> lr;
  EXPECT_EQ(OBJ_DECODE_OK, objfmt_decodeLrReloc(recs[3].body, ObjByteOrder{}, lr));
  ASSERT_EQ(1u, lr.size());
  EXPECT_EQ(2u, objfmt_relocFieldBytes(lr[0].type));
  EXPECT_EQ(4u, lr[0].digits);
}

// The string is null until the buffer is first begun, which differs from the empty string it gives
// after a new begin. Beginning again discards the old line.
TEST_F(ObjOut, LineBuffer) {
  EXPECT_EQ(nullptr, strbuf_string());
  strbuf_begin();
  strbuf_puts("\tmovlw\t");
  strbuf_printf("%d", 42);
  strbuf_putc('\n');
  EXPECT_STREQ("\tmovlw\t42\n", strbuf_string());
  EXPECT_EQ(10u, strbuf_length());
  strbuf_begin();
  EXPECT_STREQ("", strbuf_string());
}

// A whole object: every record kind the writer makes, in its order, and
// every record read back.
TEST_F(ObjOut, WholeObjectRoundTrip) {
  AsmSymbol *text = psect("text");
  text->s_psect->p_class = enter_symbol("CODE", SYM_CLASS);
  text->s_psect->p_delta = 2;
  // Only 4 bytes are emitted into "text" further down, so its size must be marked separately at 8.
  // "bss" gets no bytes at all and depends wholly on its mark.
  text->s_psect->p_top = 8;
  AsmSymbol *bss = psect("bss");
  bss->s_psect->p_top = 6;
  AsmSymbol *mainf = label(text, "_main", 0, true);
  mainf->s_flags |= SYM_FNROOT | SYM_SIGNAT;
  mainf->s_signature = 0x4321;
  AsmSymbol *ext = external("_ext");
  sym_addRef(ext);
  sym_setInsert(mainf->s_calls, ext);
  asm_obj.fnalignGroups = {{mainf, ext}};
  add_dabs_entry(1, 0x20, 2, nullptr);
  AsmExpr entry = expr_symbolRef(mainf);
  asm_obj.entry = &entry;
  asm_obj.listingPath = "p.lst";
  asm_obj.rlfPath = "p.rlf";

  begin("16F84A");
  write_fnconf("cstack", "??", "?", 3);
  write_psects();
  write_symbols();
  write_dabs();
  obj_beginPsect(text);
  // Both entries are made before the first byte of code, yet their SYM record comes after all the
  // text.
  obj_lineEntry(0, OBJ_SYM_FILNAM, "", "main.c");
  obj_lineEntry(0, OBJ_SYM_LINENO, "text", "7");
  obj_putRelocName(objfmt_relocType(OBJ_RELBITS_RNAME, 11), "_ext");
  emit({0x00, 0x20});
  AsmExpr cond = expr_symbolRef(ext);
  write_cond_expr(cond);
  emit({0x08, 0x00});
  // Switching psects closes the text still pending for the old one. Nothing is emitted here, so
  // the switch itself yields no record for "bss".
  obj_beginPsect(bss);
  text_restart(false);
  obj_writePsectSize(text);
  obj_writePsectSize(bss);
  std::vector<ObjRecord> recs = finishObject();

  // The checks below pick records by their index in this list, so a change in the order shifts
  // them all. LISTRELOC, START, FNINFO and END come from finishing the object, not from a call in
  // this test.
  EXPECT_EQ((std::vector<uint8_t>{OBJ_IDENT,  OBJ_FNCONF,     OBJ_PSECT, OBJ_PSECT,     OBJ_XPSECT,
                                  OBJ_PSECT,  OBJ_PSECTBOUND, OBJ_SYM,   OBJ_SIGNAT,    OBJ_FNALIGN,
                                  OBJ_DABS,   OBJ_TEXT,       OBJ_RELOC, OBJ_COND_EXPR, OBJ_TEXT,
                                  OBJ_TEXT,   OBJ_TEXT,       OBJ_SYM,   OBJ_LISTRELOC, OBJ_START,
                                  OBJ_FNINFO, OBJ_END}),
            types(recs));
  EXPECT_EQ("", all());

  ObjByteOrder order;
  ObjIdent id;
  ASSERT_EQ(OBJ_DECODE_OK, objfmt_decodeIdent(recs[0].body, id));
  EXPECT_EQ("16F84A", id.machine);
  EXPECT_TRUE(objfmt_orderValid(id.order));
  EXPECT_EQ(3, id.version.major);
  EXPECT_EQ(11, id.version.minor);
  ObjFnconf fc;
  ASSERT_EQ(OBJ_DECODE_OK, objfmt_decodeFnconf(recs[1].body, order, fc));
  EXPECT_EQ("cstack", fc.psect);
  EXPECT_EQ(3u, fc.depth);
  ObjPsect ps;
  ASSERT_EQ(OBJ_DECODE_OK, objfmt_decodePsect(recs[2].body, order, ps));
  EXPECT_EQ("bss", ps.name);
  ObjXpsect xp;
  ASSERT_EQ(OBJ_DECODE_OK, objfmt_decodeXpsect(recs[4].body, order, xp));
  EXPECT_EQ("text", xp.name);
  EXPECT_EQ("CODE", xp.className);
  EXPECT_EQ(2u, xp.delta);
  ObjPsectBound pb;
  ASSERT_EQ(OBJ_DECODE_OK, objfmt_decodePsectBound(recs[6].body, order, pb));
  EXPECT_EQ("", pb.name);
  std::vector<ObjSymEntry> syms;
  ASSERT_EQ(OBJ_DECODE_OK, objfmt_decodeSym(recs[7].body, order, syms));
  // Only the names matter here, so a set leaves the order of the symbols within the record open.
  std::set<std::string> names;
  for (const ObjSymEntry &s : syms) names.insert(s.name);
  EXPECT_EQ((std::set<std::string>{"_main", "_ext"}), names);
  std::vector<ObjSignatEntry> sg;
  ASSERT_EQ(OBJ_DECODE_OK, objfmt_decodeSignat(recs[8].body, order, sg));
  EXPECT_EQ(0x4321u, sg.at(0).signature);
  std::vector<ObjFnalign> fa;
  ASSERT_EQ(OBJ_DECODE_OK, objfmt_decodeFnalign(recs[9].body, order, fa));
  EXPECT_EQ((std::vector<std::string>{"_main", "_ext"}), fa.at(0).names);
  std::vector<ObjDabsEntry> da;
  ASSERT_EQ(OBJ_DECODE_OK, objfmt_decodeDabs(recs[10].body, order, da));
  EXPECT_EQ(0x20u, da.at(0).address);
  ObjText t1, t2, t3, t4;
  ASSERT_EQ(OBJ_DECODE_OK, objfmt_decodeText(recs[11].body, order, t1));
  EXPECT_EQ((Body{0x00, 0x20}), t1.data);
  std::vector<ObjRelocEntry> rl;
  ASSERT_EQ(OBJ_DECODE_OK, objfmt_decodeReloc(recs[12].body, order, rl));
  // Kind 0xE0 with a width of 11 bits gives 0xEB.
  EXPECT_EQ(0xEBu, rl.at(0).type);
  EXPECT_EQ("_ext", rl.at(0).name);
  ObjExpr ce;
  ASSERT_EQ(OBJ_DECODE_OK, objfmt_decodeCondExpr(recs[13].body, order, ce));
  ASSERT_EQ(1u, ce.items.size());
  EXPECT_EQ(OBJ_RC_SYMBOL, ce.items[0].code);
  EXPECT_EQ("_ext", ce.items[0].name);
  ASSERT_EQ(OBJ_DECODE_OK, objfmt_decodeText(recs[14].body, order, t2));
  // The conditional expression ended the first TEXT record, but the offset continues after its two
  // bytes.
  EXPECT_EQ(2u, t2.offset);
  ASSERT_EQ(OBJ_DECODE_OK, objfmt_decodeText(recs[15].body, order, t3));
  EXPECT_EQ(8u, t3.offset);  // text's size mark
  EXPECT_TRUE(t3.data.empty());
  ASSERT_EQ(OBJ_DECODE_OK, objfmt_decodeText(recs[16].body, order, t4));
  EXPECT_EQ("bss", t4.psect);
  EXPECT_EQ(6u, t4.offset);
  std::vector<ObjSymEntry> lines;
  ASSERT_EQ(OBJ_DECODE_OK, objfmt_decodeSym(recs[17].body, order, lines));
  ASSERT_EQ(2u, lines.size());
  EXPECT_EQ(OBJ_SYM_FILNAM, lines[0].flags);
  EXPECT_EQ("7", lines[1].name);
  ObjListReloc lr;
  ASSERT_EQ(OBJ_DECODE_OK, objfmt_decodeListReloc(recs[18].body, lr));
  EXPECT_EQ("p.rlf", lr.rlfPath);
  ObjStart st;
  ASSERT_EQ(OBJ_DECODE_OK, objfmt_decodeStart(recs[19].body, order, st));
  EXPECT_EQ("text", st.psect);
  std::vector<ObjFninfoEntry> fi;
  ASSERT_EQ(OBJ_DECODE_OK, objfmt_decodeFninfo(recs[20].body, order, fi));
  ASSERT_EQ(2u, fi.size());
  EXPECT_EQ(OBJ_FNROOT, fi[0].kind);
  EXPECT_EQ(OBJ_FNCALL, fi[1].kind);
  EXPECT_EQ("_ext", fi[1].name2);
  // The entry expression is a local of this test, and the global must not keep pointing to it.
  asm_obj.entry = nullptr;
}

}  // namespace
