// Fix-ups, the complex-expression evaluator and the relocation entries.
#include <gtest/gtest.h>

#include "fixture.h"
#include "lkoptions.h"
#include "lkoutput.h"
#include "lkreader.h"
#include "lkreloc.h"
#include "lksymtab.h"
#include "msgids.h"
#include "objspec.h"

namespace {

// Lets a test call apply_fixup and eval_complex directly, without linking an object file. textOf
// sets up the global lk_out.text that the calls work on, and eval parses a token string and
// evaluates it for the field at offset 0 of that buffer.
class Fixup : public LinkTest {
 protected:
  // A TEXT buffer of the given bytes at location base 0x200.
  void textOf(std::vector<uint8_t> bytes) {
    // The whole struct is reset first because the case loops call this once per row, and state
    // such as partEnd must not carry over from the row before.
    lk_out.text = LinkText{};
    lk_out.text.active = true;
    lk_out.text.data = std::move(bytes);
    lk_out.text.base = 0x200;
    lk_out.text.headerLength = 6;
  }
  const std::vector<uint8_t> &data() const { return lk_out.text.data; }

  // Tokens are in postfix order. A parse failure is reported with EXPECT_TRUE since a fatal gtest
  // assertion cannot be used in a function that returns a value. The low digit of the default type
  // 0x34 is a size of 4 bytes; the range checks pass their own type.
  EvalResult eval(const std::string &tokens, uint8_t type = 0x34) {
    std::string error;
    EXPECT_TRUE(objspec_expr(tokens, expr_, error)) << error;
    return eval_complex(expr_, 0, type, true);
  }

 private:
  ObjExpr expr_;
};

}  // namespace

// Adding a value into fields of every width: the contents are sign-extended
// from the field's width, only the field's bits change, and an overflow is
// a result with bits outside the field that is not a negative number in it.
TEST_F(Fixup, FieldWidthsAndOverflow) {
  // The low digit of the type is the size in bytes, or in bits for 0xD4. 0xF0 is read as -16, so
  // adding 0x20 gives 0x10 and fits, while 0x120 leaves a bit above the byte. 0xFFFF8000 also has
  // bits above its 2 bytes, but it is -32768, which fits. In the 4-byte row the sum wraps to 0
  // with no bits outside the field. For 0xA5 only the low half changes, from 5 to 6.
  const struct {
    const char *what;
    std::vector<uint8_t> before;
    uint8_t type;
    uint32_t value;
    uint32_t flags;
    std::vector<uint8_t> after;
    bool overflow;
  } cases[] = {
      {"negative contents plus a value", {0xF0}, 0x11, 0x20, 0, {0x10}, false},
      {"0x120 into an empty byte", {0x00}, 0x11, 0x120, 0, {0x20}, true},
      {"a negative number that fits 2 bytes",
       {0x00, 0x00},
       0x12,
       0xFFFF8000u,
       0,
       {0x00, 0x80},
       false},
      {"0x18000 into 2 bytes", {0x00, 0x00}, 0x12, 0x00018000u, 0, {0x00, 0x80}, true},
      {"4 bytes never overflow",
       {0xFF, 0xFF, 0xFF, 0x7F},
       0x14,
       0x80000001u,
       0,
       {0x00, 0x00, 0x00, 0x00},
       false},
      {"3 bytes", {0x01, 0x00, 0x00}, 0x13, 0x00FFFFFEu, 0, {0xFF, 0xFF, 0xFF}, false},
      {"4 of the bits of a byte", {0xA5}, 0xD4, 1, 0, {0xA6}, false},
      {"a bit-psect byte takes 0x1FF as 0xFF",
       {0x00},
       0x11,
       0x1FF,
       OBJ_PSECT_BITSEG,
       {0xFF},
       false},
      {"a base-page byte likewise", {0x01}, 0x11, 0x2FE, OBJ_PSECT_BASEPAGE, {0xFF}, false},
  };
  for (const auto &c : cases) {
    // Drops the messages of the row before, so that the overflow count below belongs to this row
    // alone.
    clear();
    textOf(c.before);
    apply_fixup(0, c.type, c.value, c.flags, nullptr, "symbol", "x");
    EXPECT_EQ(c.after, data()) << c.what;
    EXPECT_EQ(c.overflow ? 1u : 0u, messages(msg::fixup_overflow_referencing_0x_into_byte))
        << c.what << "\n"
        << all();
    // Each row's field starts at offset 0 and reaches the buffer's last byte, so partEnd must come
    // out just past the field.
    EXPECT_EQ(c.before.size(), lk_out.text.partEnd) << c.what;
  }
}

// The place is given as an address, the delta and their quotient: base 0x200 plus offset 2 is
// 0x202, and 0x202/2 is 0x101. The record count and the offset in the record follow as 7/0x2.
TEST_F(Fixup, OverflowMessageNamesTheFieldAndItsPlace) {
  lk_in.fileName = "a.obj";
  lk_in.recordCount = 7;
  textOf({0, 0, 0, 0});
  lk_out.text.delta = 2;
  apply_fixup(2, 0x11, 0x300, 0, nullptr, "symbol", "_x");
  EXPECT_EQ(1u, count("(1356) fixup overflow referencing symbol _x (0x300) into 1 byte at "
                      "0x202/0x2 -> 0x101 (a.obj 7/0x2)"))
      << all();
  // With a null kind there is nothing to name, so the message with its own number, 1357, speaks of
  // storing a value.
  apply_fixup(0, 0x12, 0x12345, 0, nullptr, nullptr, "");
  EXPECT_EQ(1u, count("(1357) fixup overflow storing 0x12345 in 2 bytes at 0x200/0x2 -> 0x100"))
      << all();
}

// Both calls put 0x1000 into one byte, which would overflow. The first is silenced by the mark on
// the psect's symbol, the second by listingMode alone, since it passes no symbol.
TEST_F(Fixup, NoOverflowForAPsectThatFailedPlacementOrInListingMode) {
  LinkSym failed;
  failed.sy_marks = MARK_PLACE_FAILED;
  textOf({0});
  apply_fixup(0, 0x11, 0x1000, 0, &failed, "psect", "p");
  lk_reloc.listingMode = true;
  apply_fixup(0, 0x11, 0x1000, 0, nullptr, "psect", "p");
  EXPECT_EQ(0u, messages(msg::fixup_overflow_referencing_0x_into_byte)) << all();
}

// Rejected fix-ups must leave the bytes untouched. A 2-byte field at offset 1 of 2 bytes runs past
// the end, and sizes 0 and 5 are illegal.
TEST_F(Fixup, FieldOutsideTheDataOrOfABadSize) {
  textOf({0, 0});
  apply_fixup(1, 0x12, 1, 0, nullptr, "symbol", "x");
  EXPECT_EQ(1u, count("(508) relocation offset (1) out of range 0..2-6-1")) << all();
  apply_fixup(0, 0x30, 1, 0, nullptr, "symbol", "x");
  EXPECT_EQ(1u, count("(509) illegal relocation size: 30")) << all();
  EXPECT_EQ((std::vector<uint8_t>{0, 0}), data());
  // Eight bytes leave ample room for a 5-byte field, so the error can only come from the size
  // itself and not from the range check.
  textOf(std::vector<uint8_t>(8, 0));
  apply_fixup(0, 0x15, 1, 0, nullptr, "symbol", "x");
  EXPECT_EQ(1u, count("(509) illegal relocation size: 15")) << all();
  EXPECT_EQ(std::vector<uint8_t>(8, 0), data());
}

// The result is an ARM immediate: an 8-bit number in the low byte and, above it, half the count of
// a right rotation. 0x100 becomes 0xC01, since 1 rotated right by 24 is 0x100. 0x101 has no such
// form and gives 0xFFFF, which cannot be mistaken for an encoding because those need only 12 bits.
TEST(Arm8r, RotatedImmediates) {
  // The operator alone on a value pushed before it.
  const struct {
    uint32_t in, out;
  } cases[] = {
      {0x100, 0xC01}, {0xFF, 0xFF}, {0x101, 0xFFFF}, {0x3FC, 0xFFF}, {0x0, 0x0}, {0xFF000, 0xAFF},
  };
  for (const auto &c : cases) {
    ObjExpr e;
    e.items = {ObjExprItem{OBJ_RC_VAL, c.in, ""}, ObjExprItem{OBJ_RC_ARM8R, 0, ""}};
    EvalResult r = eval_complex(e, 0, 0x34, false);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(c.out, r.value) << std::hex << c.in;
  }
}

// The value pushed last is the left operand, so "val:3 val:20 /" is 20 / 3 = 6. In the bit row
// 0x40004 holds the width in its upper half and the start bit in its lower half: 0xABCD shifted
// right by 4 and cut to 4 bits is 0xC.
TEST_F(Fixup, Operators) {
  const struct {
    const char *tokens;
    uint32_t value;
  } cases[] = {
      {"val:5 val:2 -", 0xFFFFFFFDu},  // right operand first: 2 - 5
      {"val:3 val:20 /", 6},
      {"val:3 val:20 %", 2},
      {"val:4 val:1 <<", 0x10},
      {"val:33 val:1 <<", 2},  // the count is taken modulo 32
      {"val:4 val:0x80000000 >>", 0x08000000},
      {"val:4 val:0x80000000 ashr", 0xF8000000u},
      {"val:0x1234 low", 0x34},
      {"val:0x1234 high", 0x12},
      {"val:6 val:3 & val:8 |", 0x0A},
      {"val:1 neg", 0xFFFFFFFFu},
      {"val:0 ~", 0xFFFFFFFFu},
      {"val:0x40004 val:0xABCD bit", 0xC},  // 4 bits from bit 4
      {"val:7 abs", 7},
  };
  for (const auto &c : cases) {
    EvalResult r = eval(c.tokens);
    ASSERT_TRUE(r.ok) << c.tokens << "\n" << all();
    EXPECT_TRUE(r.apply);
    EXPECT_EQ(c.value, r.value) << c.tokens;
  }
  // Nothing clears the messages inside the loop, so a complaint from any row shows up here.
  EXPECT_EQ("", all());
}

// Symbol and psect addresses are kept in bytes but evaluate in units of the psect's delta: 0x420/2
// is 0x210 and 0x400/2 is 0x200. relpsect then subtracts the field's location, 0x200 from textOf,
// and leaves 0.
TEST_F(Fixup, SymbolsPsectsAndDefined) {
  LinkSym *text = psect_enter("text");
  text->sy_ps->ps_link = 0x400;
  text->sy_ps->ps_delta = 2;
  LinkSym *s = sym_define_pass0("_f", text, 0x10, SY_GLOBAL);
  s->sy_value = 0x420;  // final: link 0x400 + 0x20 bytes
  textOf({0, 0});
  EXPECT_EQ(0x210u, eval("sym:_f").value);  // units of delta 2
  EXPECT_EQ(0x200u, eval("psect:text").value);
  EXPECT_EQ(1u, eval("defined:_f").value);
  EXPECT_EQ(0u, eval("defined:_nothing").value);
  EXPECT_EQ(0x200u - 0x200u, eval("relpsect:text").value);
  EXPECT_EQ(nullptr, sym_find("_nothing", 0));  // Defined enters nothing
}

// Faults of an expression are errors and leave the field alone.
TEST_F(Fixup, BadExpressions) {
  // In the first two rows the divisor is the value pushed first, so they compute 1 / 0 and 1 % 0.
  // Leftover values are an error too, but the top one is still applied.
  const struct {
    const char *tokens;
    int number;
    bool applies;  // a value is still used
  } cases[] = {
      {"val:0 val:1 /", msg::division_or_remainder_by_zero_in, false},
      {"val:0 val:1 %", msg::division_or_remainder_by_zero_in, false},
      {"+", msg::bad_complex_relocation, false},
      {"low", msg::bad_complex_relocation, false},
      {"", msg::bad_complex_relocation, false},
      {"val:1 val:2", msg::bad_complex_relocation, true},  // the top value
      {"val:1 val:2 val:3 >=", msg::bad_complex_range_check, false},
  };
  for (const auto &c : cases) {
    clear();
    EvalResult r = eval(c.tokens);
    EXPECT_EQ(1u, messages(c.number)) << c.tokens << "\n" << all();
    EXPECT_EQ(c.applies, r.ok && r.apply) << c.tokens;
  }
  // An unknown code is reported and stepped over.
  clear();
  EvalResult r = eval("val:7 code:0x33");
  EXPECT_EQ(1u, count("(512) unknown complex operator 0x33")) << all();
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(7u, r.value);
}

TEST_F(Fixup, StackAndKeyAreBounded) {
  // 41 values fit the stack, a 42nd does not.
  std::string deep;
  // The ones are summed with one operator fewer than there are values, so the result equals
  // EVAL_STACK_DEPTH only if no value was lost.
  for (size_t i = 0; i < EVAL_STACK_DEPTH; ++i) deep += "val:1 ";
  std::string adds;
  for (size_t i = 0; i + 1 < EVAL_STACK_DEPTH; ++i) adds += " +";
  EvalResult r = eval(deep + adds);
  EXPECT_TRUE(r.ok) << all();
  EXPECT_EQ(uint32_t{EVAL_STACK_DEPTH}, r.value);
  clear();
  // One value too many must make the evaluation fail outright. Values merely left over would still
  // give ok, as the "val:1 val:2" row of BadExpressions shows.
  r = eval(deep + "val:1" + adds);
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(1u, messages(msg::bad_complex_relocation)) << all();
  clear();
  r = eval("key:" + std::string(EVAL_KEY_LENGTH, 'k') + " val:1 val:2 >=", 0x30);
  EXPECT_TRUE(r.ok) << all();
  clear();
  r = eval("key:" + std::string(EVAL_KEY_LENGTH + 1, 'k') + " val:1 val:2 >=", 0x30);
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(1u, messages(msg::bad_complex_range_check)) << all();
}

// Range checks: the checked value, then the limit.  A field size of 0
// (type 0x30) compares the full values; other sizes compare values
// sign-extended from the field's width.
TEST_F(Fixup, RangeChecks) {
  // A check fails only when the value is above the limit, so equal values pass. In the 0x31 rows
  // the extended 0xFF ranks above 0x7F, not below it: as a value it fails against the limit 0x7F,
  // and as a limit it lets 0x7F pass.
  textOf({0, 0});
  const struct {
    const char *tokens;
    uint8_t type;
    bool fails;
  } cases[] = {
      {"key:K val:0x200 val:0x100 >=", 0x30, true},
      {"key:K val:0x100 val:0x200 >=", 0x30, false},
      {"key:K val:0x200 val:0x200 >=", 0x30, false},
      {"key:K val:0xFF val:0x7F >=", 0x31, true},  // 0xFF is -1 in a byte
      {"key:K val:0x7F val:0xFF >=", 0x31, false},
  };
  for (const auto &c : cases) {
    clear();
    EvalResult r = eval(c.tokens, c.type);
    EXPECT_TRUE(r.ok) << c.tokens;
    // A range check yields nothing to store, so apply is false whether it passes or fails, while
    // ok stays true in both cases.
    EXPECT_FALSE(r.apply) << c.tokens;
    EXPECT_EQ(c.fails ? 1u : 0u, messages(msg::range_check_failed_location_0x_0x))
        << c.tokens << "\n"
        << all();
  }
  clear();
  eval("key:jump val:0x200 val:0x100 >=", 0x30);
  EXPECT_EQ(1u, count("(478) jump range check failed (location 0x200 (0x200+0), value 0x200 > "
                      "limit 0x100)"))
      << all();
}

// The kinds of relocation entries in a normal link.
TEST_F(LinkTest, RelocationKinds) {
  std::string a = object("a.obj", R"(
ident
psect text global
psect far global
xpsect far sel=7
text text 0 00 00 00 00 00 00 00 00 00 00 00 00 00 00
reloc 0 0x12 far; 2 0x52 far; 4 0x62 _t; 6 0x92 far; 8 0xA2 _t; 10 0x02 none; 12 0xB1 far; 13 0xC1 far
text far 0 00
sym _t 0 global far
start 0 text
end
)");
  // With text at 0x100, the field at offset 2 gets 0x200 - 0x102 = 0xFE and the one at offset 4
  // gets 0x200 - 0x104 = 0xFC. Types 0x92 and 0xA2 store the selector 7 of far, reached through
  // the psect and through the symbol _t. Type 0x02 changes nothing, and the two illegal types
  // leave their bytes at 0.
  std::vector<ObjRecord> r = link({"-Ptext=100h", "-Pfar=200h"}, {a});
  std::vector<ObjText> t = texts(r);
  ASSERT_FALSE(t.empty()) << dump();
  // far at 0x200; relative entries subtract the field's location.
  EXPECT_EQ((std::vector<uint8_t>{0x00, 0x02, 0xFE, 0x00, 0xFC, 0x00, 0x07, 0x00, 0x07, 0x00, 0x00,
                                  0x00, 0x00, 0x00}),
            t[0].data);
  EXPECT_EQ(1u, count("(514) illegal relocation type: B1")) << all();
  EXPECT_EQ(1u, count("(514) illegal relocation type: C1")) << all();
  EXPECT_EQ(2u, lines().size()) << all();
}

// Keeping relocations in the output raises the message, yet the expression is still evaluated and
// its result stays usable.
TEST_F(Fixup, ComplexEntriesCannotBeKept) {
  lk_opt.keepRelocs = true;
  EvalResult r = eval("val:1");
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(1u, messages(msg::complex_relocation_not_supported_for_r)) << all();
}
