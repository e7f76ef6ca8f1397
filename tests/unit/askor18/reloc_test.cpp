// Relocations: what the linker receives for fields it has to complete, and
// what the fields hold once a linker applies the entries as the object
// format defines (the expression's or the name's value added to the field's
// contents, read as a signed number of the field's width, the field's other
// bits kept).  Each case links at several psect bases and symbol values and
// compares with the instruction worked out for the final addresses.
#include <functional>

#include "harness.h"

namespace {

struct Link {
  std::map<std::string, int64_t> psects;   // psect bases (byte addresses)
  std::map<std::string, int64_t> symbols;  // values of externals
};

int64_t evaluate(const ObjExpr &e, const Link &l) {
  std::vector<int64_t> stack;
  auto pop = [&] {
    if (stack.empty()) {
      ADD_FAILURE() << "expression without an operand";
      return int64_t{0};
    }
    int64_t v = stack.back();
    stack.pop_back();
    return v;
  };
  for (const ObjExprItem &i : e.items) {
    switch (i.code) {
      case OBJ_RC_VAL:
        stack.push_back(static_cast<int32_t>(i.value));
        continue;
      case OBJ_RC_PSECT:
        stack.push_back(l.psects.at(i.name));
        continue;
      case OBJ_RC_SYMBOL:
        stack.push_back(l.symbols.at(i.name));
        continue;
      case OBJ_RC_LOW:
        stack.push_back(pop() & 0xFF);
        continue;
      case OBJ_RC_HIGH:
        stack.push_back((pop() >> 8) & 0xFF);
        continue;
      default:
        break;
    }
    int64_t left = pop(), right = pop();
    switch (i.code) {
      case OBJ_RC_ADD:
        stack.push_back(left + right);
        break;
      case OBJ_RC_SUB:
        stack.push_back(left - right);
        break;
      case OBJ_RC_DIV:
        stack.push_back(left / right);
        break;
      case OBJ_RC_SHL:
        stack.push_back(left << right);
        break;
      case OBJ_RC_SHR:
        stack.push_back(left >> right);
        break;
      case OBJ_RC_AND:
        stack.push_back(left & right);
        break;
      case OBJ_RC_OR:
        stack.push_back(left | right);
        break;
      default:
        ADD_FAILURE() << "operator " << int(i.code);
        stack.push_back(0);
    }
  }
  EXPECT_EQ(1u, stack.size());
  return stack.empty() ? 0 : stack.back();
}

// Applies the relocations of a psect to its bytes; false on an overflow.
bool apply(const AsmResult &r, const std::string &psect, const Link &l,
           std::map<uint32_t, uint8_t> &bytes) {
  bytes = r.bytes.at(psect);
  bool ok = true;
  auto it = r.relocs.find(psect);
  if (it == r.relocs.end()) return true;
  for (const AsmResult::Reloc &rel : it->second) {
    uint8_t type = rel.entry.type;
    if (type == OBJ_RANGE_CHECK_TYPE) continue;  // checked, nothing patched
    unsigned n = objfmt_relocFieldBytes(type);
    unsigned width = objfmt_relocIsBits(type) ? objfmt_relocSize(type) : 8 * n;
    uint64_t mask = (uint64_t{1} << width) - 1;
    uint64_t field = 0;
    for (unsigned i = 0; i < n; ++i) field |= uint64_t{bytes[rel.at + i]} << (8 * i);
    int64_t contents = static_cast<int64_t>(field & mask);
    if (contents & (int64_t{1} << (width - 1))) contents -= int64_t{1} << width;
    int64_t value;
    switch (objfmt_relocKind(type)) {
      case OBJ_RPSECT:
      case OBJ_RELBITS_RPSECT:
        value = l.psects.at(rel.entry.name);
        break;
      case OBJ_RNAME:
      case OBJ_RELBITS_RNAME:
        value = l.symbols.at(rel.entry.name);
        break;
      default:
        value = evaluate(rel.entry.expr, l);
        break;
    }
    int64_t result = value + contents;
    uint64_t outside = static_cast<uint64_t>(result) & ~mask;
    if (outside && outside != ~mask) ok = false;
    field = (field & ~mask) | (static_cast<uint64_t>(result) & mask);
    for (unsigned i = 0; i < n; ++i) bytes[rel.at + i] = static_cast<uint8_t>(field >> (8 * i));
  }
  return ok;
}

std::vector<uint16_t> wordsOf(const std::map<uint32_t, uint8_t> &bytes, uint32_t from,
                              size_t count) {
  std::vector<uint16_t> out;
  for (size_t i = 0; i < count; ++i) {
    uint32_t at = from + static_cast<uint32_t>(2 * i);
    out.push_back(static_cast<uint16_t>(bytes.at(at) | bytes.at(at + 1) << 8));
  }
  return out;
}

// The two words of goto or call to a byte address.
std::vector<uint16_t> longForm(uint16_t opcode, int64_t target) {
  return {static_cast<uint16_t>(opcode | ((target >> 1) & 0xFF)),
          static_cast<uint16_t>(0xF000 | ((target >> 9) & 0xFFF))};
}

class Relocations : public Askor18Test {};

// The words a goto to a label 0x1234 bytes into a relocatable psect holds:
// the fields as computed from the label's offset, and relocations that make
// them right wherever the psect goes.
TEST_F(Relocations, GotoIntoARelocatablePsect) {
  AsmResult r = assemble(
      "\tpsect\ttext,class=CODE,delta=1,reloc=2\n"
      "\tgoto\tfar\n"
      "\tds\t0x1234-4\n"
      "far:\tnop\n");
  ASSERT_EQ(0, r.status);
  EXPECT_EQ((std::vector<uint16_t>{0xEF1A, 0xF009}), r.words("text", 0, 2));
  ASSERT_EQ(2u, r.relocs["text"].size());
  EXPECT_EQ(0x31, r.relocs["text"][0].entry.type);  // 8 bits: a byte
  EXPECT_EQ(0xFC, r.relocs["text"][1].entry.type);  // 12 bits
  for (int64_t base : {0x0, 0x2, 0x100, 0x1FE, 0x7FFE, 0x1FF00}) {
    std::map<uint32_t, uint8_t> linked;
    EXPECT_TRUE(apply(r, "text", {{{"text", base}}, {}}, linked)) << base;
    EXPECT_EQ(longForm(0xEF00, base + 0x1234), wordsOf(linked, 0, 2)) << base;
  }
}

// Each case: a source, the psect its code is in, and a function of the
// link (psect bases, externals) giving the words expected at offset 0.
struct Case {
  const char *what;
  const char *source;
  bool noTransform;
  std::function<std::vector<uint16_t>(const Link &)> expected;
};

int64_t wordOffset(int64_t target, int64_t next) { return ((target - next) / 2); }

const Case kCases[] = {
    {"call of an external function",
     "\tpsect\ttext,class=CODE,delta=1,reloc=2\n\tnop\n\tcall\t_f\n", false,
     [](const Link &l) {
       std::vector<uint16_t> w{0xF000};
       for (uint16_t x : longForm(0xEC00, l.symbols.at("_f"))) w.push_back(x);
       return w;
     }},
    {"bz to another psect: bnz over a goto",
     "\tpsect\ttext,class=CODE,delta=1,reloc=2\n\tbz\tthere\n"
     "\tpsect\tother,class=CODE,delta=1,reloc=2\n\tnop\nthere:\treturn\n",
     false,
     [](const Link &l) {
       std::vector<uint16_t> w{0xE102};
       for (uint16_t x : longForm(0xEF00, l.psects.at("other") + 2)) w.push_back(x);
       return w;
     }},
    {"bz to another psect without transformations: one word",
     "\tpsect\ttext,class=CODE,delta=1,reloc=2\n\tnop\n\tbz\tthere\n"
     "\tpsect\tother,class=CODE,delta=1,reloc=2\n\tnop\nthere:\treturn\n",
     true,
     [](const Link &l) {
       int64_t off = wordOffset(l.psects.at("other") + 2, l.psects.at("text") + 4);
       // The nop of -no_trans is the word 0.
       return std::vector<uint16_t>{0x0000, static_cast<uint16_t>(0xE000 | (off & 0xFF))};
     }},
    {"bra and rcall to externals",
     "\tpsect\ttext,class=CODE,delta=1,reloc=2\n\tbra\t_f\n\trcall\t_g\n", false,
     [](const Link &l) {
       int64_t t = l.psects.at("text");
       return std::vector<uint16_t>{
           static_cast<uint16_t>(0xD000 | (wordOffset(l.symbols.at("_f"), t + 2) & 0x7FF)),
           static_cast<uint16_t>(0xD800 | (wordOffset(l.symbols.at("_g"), t + 4) & 0x7FF))};
     }},
    {"low and high bytes of an address",
     "\tpsect\ttext,class=CODE,delta=1,reloc=2\n\tmovlw\tlow(_x+5)\n\tmovlw\thigh(_x)\n"
     "\tmovlw\tlow(lab)\nlab:\n",
     false,
     [](const Link &l) {
       int64_t x = l.symbols.at("_x"), lab = l.psects.at("text") + 6;
       return std::vector<uint16_t>{static_cast<uint16_t>(0x0E00 | ((x + 5) & 0xFF)),
                                    static_cast<uint16_t>(0x0E00 | ((x >> 8) & 0xFF)),
                                    static_cast<uint16_t>(0x0E00 | (lab & 0xFF))};
     }},
    {"data words of labels and externals",
     "\tpsect\ttext,class=CODE,delta=1,reloc=2\n\tdw\tlab,_x+2\nlab:\n", false,
     [](const Link &l) {
       return std::vector<uint16_t>{static_cast<uint16_t>(l.psects.at("text") + 4),
                                    static_cast<uint16_t>(l.symbols.at("_x") + 2)};
     }},
    {"movff between externals", "\tpsect\ttext,class=CODE,delta=1,reloc=2\n\tmovff\t_x,_y+1\n",
     false,
     [](const Link &l) {
       return std::vector<uint16_t>{
           static_cast<uint16_t>(0xC000 | (l.symbols.at("_x") & 0xFFF)),
           static_cast<uint16_t>(0xF000 | ((l.symbols.at("_y") + 1) & 0xFFF))};
     }},
    {"lfsr of an external buffer", "\tpsect\ttext,class=CODE,delta=1,reloc=2\n\tlfsr\t1,_buf\n",
     false,
     [](const Link &l) {
       int64_t b = l.symbols.at("_buf");
       return std::vector<uint16_t>{static_cast<uint16_t>(0xEE10 | ((b >> 8) & 15)),
                                    static_cast<uint16_t>(0xF000 | (b & 0xFF))};
     }},
    {"a banked operand and a bit number of the linker",
     "\tpsect\ttext,class=CODE,delta=1,reloc=2\n\tmovwf\t_x&0ffh,b\n\tbsf\t_x&0ffh,_n,b\n", false,
     [](const Link &l) {
       int64_t x = l.symbols.at("_x") & 0xFF, n = l.symbols.at("_n");
       return std::vector<uint16_t>{static_cast<uint16_t>(0x6F00 | x),
                                    static_cast<uint16_t>(0x8100 | n << 9 | x)};
     }},
};

TEST_F(Relocations, FieldsTheLinkerCompletes) {
  const Link links[] = {
      {{{"text", 0}, {"other", 0x100}},
       {{"_f", 0x40}, {"_g", 0}, {"_x", 0x123}, {"_y", 0x456}, {"_buf", 0x300}, {"_n", 0}}},
      {{{"text", 0x7E}, {"other", 0x0}},
       {{"_f", 0x7FE}, {"_g", 0x10}, {"_x", 0x1FF}, {"_y", 0xFFE}, {"_buf", 0xA5A}, {"_n", 7}}},
      {{{"text", 0x1000}, {"other", 0x1080}},
       {{"_f", 0x1400}, {"_g", 0xC02}, {"_x", 0xF80}, {"_y", 0x0}, {"_buf", 0xFFF}, {"_n", 3}}},
  };
  for (const Case &c : kCases) {
    AsmOptions o;
    o.noTransform = c.noTransform;
    AsmResult r = assemble(std::string("\tglobal\t_f,_g,_x,_y,_buf,_n\n") + c.source, o);
    EXPECT_EQ(0, r.status) << c.what;
    for (const Link &l : links) {
      std::map<uint32_t, uint8_t> linked;
      EXPECT_TRUE(apply(r, "text", l, linked)) << c.what;
      std::vector<uint16_t> want = c.expected(l);
      EXPECT_EQ(want, wordsOf(linked, 0, want.size()))
          << c.what << " with text at " << l.psects.at("text");
    }
  }
}

// A bit number the linker supplies travels with a range check.
TEST_F(Relocations, ABitNumberOfTheLinkerIsRangeChecked) {
  AsmResult r =
      assemble("\tglobal\t_n\n\tpsect\ttext,class=CODE,delta=1,reloc=2\n\tbsf\t0x25,_n,b\n");
  ASSERT_FALSE(r.relocs["text"].empty());
  const ObjRelocEntry &check = r.relocs["text"][0].entry;
  EXPECT_EQ(OBJ_RANGE_CHECK_TYPE, check.type);
  ASSERT_FALSE(check.expr.items.empty());
  EXPECT_EQ(OBJ_RC_KEY, check.expr.items[0].code);
  EXPECT_EQ("bit number", check.expr.items[0].name);
  EXPECT_EQ(OBJ_RC_GE, check.expr.end);
}

// Without transformations a conditional branch to another psect is one
// word; a target out of its reach fails when the linker applies the field.
TEST_F(Relocations, AConditionalBranchOutOfReachFailsAtLinkTime) {
  AsmOptions o;
  o.noTransform = true;
  AsmResult r = assemble(
      "\tpsect\ttext,class=CODE,delta=1,reloc=2\n\tbz\tthere\n"
      "\tpsect\tother,class=CODE,delta=1,reloc=2\nthere:\treturn\n",
      o);
  EXPECT_EQ(0, r.status);
  EXPECT_EQ(1u, r.allWords("text").size());
  std::map<uint32_t, uint8_t> linked;
  EXPECT_TRUE(apply(r, "text", {{{"text", 0}, {"other", 0x100}}, {}}, linked));
  EXPECT_FALSE(apply(r, "text", {{{"text", 0}, {"other", 0x400}}, {}}, linked));
}

}  // namespace
