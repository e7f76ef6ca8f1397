#include <gtest/gtest.h>

#include <bit>
#include <string>

#include "pa/Arch.h"
#include "pa/ObjectTables.h"
#include "pa/PAException.h"
#include "pa/arch/zep/ZEPInstruction.h"

namespace {

using pa::Decode;
using pa::ZEPInstruction;

ZEPInstruction decodeWords(uint16_t w0, uint16_t w1 = 0) {
  uint8_t bytes[4] = {static_cast<uint8_t>(w0), static_cast<uint8_t>(w0 >> 8),
                      static_cast<uint8_t>(w1), static_cast<uint8_t>(w1 >> 8)};
  return Decode(bytes);
}

// Every row decodes from its own opcode, with its operand bits clear and
// with them all set, except where an earlier row takes the word.
TEST(PaDecoder, EveryRowDecodesAsItselfOrTheRowBeforeIt) {
  // (row, operands set) -> the row that takes the word
  const std::map<std::pair<std::string, bool>, std::string> taken = {
      {{"BRLO k", false}, "BRCS k"},         {{"BRLO k", true}, "BRCS k"},
      {{"BRSH k", false}, "BRCC k"},         {{"BRSH k", true}, "BRCC k"},
      {{"BRBC s,k", false}, "BRCC k"},       {{"BRBC s,k", true}, "BRID k"},
      {{"BRBS s,k", false}, "BRCS k"},       {{"BRBS s,k", true}, "BRIE k"},
      {{"LD Rd,Y+q", false}, "LD Rd,Y"},     {{"LD Rd,Z+q", false}, "LD Rd,Z"},
      {{"ST Y+q,Rr", false}, "ST Y,Rr"},     {{"ST Z+q,Rr", false}, "ST Z,Rr"},
      {{"LDS Rd,k/16", false}, "LD Rd,Z+q"}, {{"STS Rd,k/16", false}, "LD Rd,Z+q"},
      {{"STS Rd,k/16", true}, "ST Y+q,Rr"}};
  for (const pa::ZEPRow &row : pa::zepInstructionTable) {
    bool wide = row.width == 32;
    std::string name = row.name;
    std::string key = name + ((name == "LDS Rd,k" || name == "STS Rd,k") && !wide ? "/16" : "");
    uint32_t operands = row.operand1 | row.operand2;
    for (bool set : {false, true}) {
      uint32_t value = set ? row.opcode | operands : row.opcode;
      ZEPInstruction insn = wide ? decodeWords(value >> 16, value & 0xFFFF) : decodeWords(value);
      auto other = taken.find({key, set});
      EXPECT_EQ(insn.row.name, other == taken.end() ? name : other->second)
          << key << " value " << std::hex << value;
      if (other != taken.end()) continue;
      EXPECT_EQ(insn.value, value) << key;
      EXPECT_EQ(insn.row.width, row.width) << key;
      uint32_t ones = (1u << std::popcount(row.operand1)) - 1;
      if (row.operand1) {
        EXPECT_EQ(insn.operand(row.operand1), set ? ones : 0u) << key;
      }
    }
  }
}

TEST(PaDecoder, Properties) {
  struct Case {
    uint16_t w0, w1;
    const char *name;
    uint32_t id;
    bool nop, branch;
    uint32_t flags;
  } cases[] = {
      {0x0000, 0, "NOP", 69, true, false, 0},
      {0x940E, 0x1234, "CALL k", 26, false, true, 0},
      {0xF001, 0, "BREQ k", 9, false, true, 0},
      {0xBE0D, 0, "OUT A,Rr", 72, false, false, pa::flagStackPointer},
      {0xB60E, 0, "IN Rd,A", 52, false, false, pa::flagStackPointer},
      {0xBE0C, 0, "OUT A,Rr", 72, false, false, 0},
      {0x920F, 0, "PUSH Rr", 74, false, false, pa::flagStackPointer},
      {0x900F, 0, "POP Rd", 73, false, false, pa::flagStackPointer},
      {0xD000, 0, "RCALL k", 75, false, true, pa::flagStackPointer},
      {0x9509, 0, "ICALL", 50, false, true, 0},
      {0xA800, 0, "LD Rd,Z+q", 58, false, false, 0},
      {0x9508, 0, "RET", 76, false, true, 0},
      {0x1000, 0, "CPSE Rd,Rr", 40, false, false, 0},
  };
  for (const Case &c : cases) {
    ZEPInstruction insn = decodeWords(c.w0, c.w1);
    EXPECT_STREQ(insn.row.name, c.name) << std::hex << c.w0;
    EXPECT_EQ(insn.row.id, c.id) << c.name;
    EXPECT_EQ(insn.isNop(), c.nop) << c.name;
    EXPECT_EQ(insn.isBranch(), c.branch) << c.name;
    EXPECT_EQ(insn.getFlags(), c.flags) << c.name;
  }
  EXPECT_EQ(decodeWords(0x940E, 0x1234).value, 0x940E1234u);
}

TEST(PaDecoder, BranchTypesAndTargets) {
  struct Case {
    uint16_t w;
    uint32_t vma;
    uint16_t type;
    uint32_t target;
  } cases[] = {
      {0xF001, 0x100, 0x101, 0x102},    // BREQ .+0
      {0xF3F9, 0x100, 0x101, 0x100},    // BREQ k = -1
      {0xCFFF, 0x200, 1, 0x200},        // RJMP k = -1
      {0xC7FF, 0x0, 1, 0x1000},         // RJMP k = +2047
      {0xC800, 0x1000, 1, 0x2},         // RJMP k = -2048
      {0xF7FC, 0x10, 0x101, 0x10},      // BRBC 4, k = -1 (taken by BRGE)
      {0x9409, 0x10, 1, pa::noTarget},  // IJMP
      {0x9419, 0x10, 1, pa::noTarget},  // EIJMP
  };
  for (const Case &c : cases) {
    ZEPInstruction insn = decodeWords(c.w);
    EXPECT_EQ(insn.GetBranchType(), c.type) << std::hex << c.w;
    EXPECT_EQ(insn.GetTargetVMA(c.vma, {}), c.target) << std::hex << c.w;
  }
  EXPECT_EQ(decodeWords(0x940C, 0).GetTargetVMA(0, {}), pa::noTarget);  // JMP without relocation
  EXPECT_EQ(decodeWords(0x940E, 0).GetBranchType(), 2);
  EXPECT_EQ(decodeWords(0x9518).GetBranchType(), 3);
}

TEST(PaDecoder, TargetsThroughRelocations) {
  pa::Symbol placed, unplaced, helper;
  placed.placed = 1;
  placed.sectionVma = 0x100;
  placed.value = 0x20;
  pa::RelaRelocation toPlaced(6), toUnplaced(0), noSymbol(0);
  toPlaced.symbol = &placed;
  toUnplaced.symbol = &unplaced;
  EXPECT_EQ(decodeWords(0x940C, 0).GetTargetVMA(0, {&toPlaced}), 0x126u);
  EXPECT_EQ(decodeWords(0x940C, 0).GetTargetVMA(0, {&toUnplaced}), pa::noTarget);
  EXPECT_EQ(decodeWords(0xC000).GetTargetVMA(0, {&toPlaced}), 0x126u);
  EXPECT_EQ(decodeWords(0xC000).GetTargetVMA(0, {&noSymbol}), pa::noTarget);
}

TEST(PaDecoder, Errors) {
  struct Case {
    uint16_t w0;
    int relocations;
    const char *message;
  } cases[] = {
      {0x940E, 0, "Unhandled branch: cannot compute target VMA"},
      {0xCFFF, 2, "Cannot compute target VMA with multiple relocations"},
      {0x940C, 2, "Cannot compute target VMA for jmp with multiple relocations"},
      {0x0C00, 0, "ZEP Instruction (ADD  Rd,Rr): Unknown branch type"},
  };
  pa::RelRelocation r1, r2;
  for (const Case &c : cases) {
    std::vector<pa::Relocation *> relocs;
    if (c.relocations) relocs = {&r1, &r2};
    try {
      decodeWords(c.w0, 0).GetTargetVMA(0x10, relocs);
      ADD_FAILURE() << c.message;
    } catch (const pa::PAException &e) {
      EXPECT_STREQ(e.what(), c.message);
    }
  }
  try {
    decodeWords(0xFFFF);
    ADD_FAILURE();
  } catch (const pa::PAException &e) {
    EXPECT_STREQ(e.what(), "Could not decode bytes \"65535\" to an ZEP instruction");
    EXPECT_EQ(e.function(), "Decode");
  }
}

TEST(PaArch, SizesSkipsAndStates) {
  const std::pair<uint16_t, uint32_t> sizes[] = {{0x940C, 4}, {0x940D, 4}, {0x940E, 4}, {0x940F, 4},
                                                 {0x9000, 4}, {0x9200, 4}, {0x9001, 2}, {0x9201, 2},
                                                 {0x0000, 2}, {0x9508, 2}};
  for (auto [w, size] : sizes) {
    uint8_t b[2] = {static_cast<uint8_t>(w), static_cast<uint8_t>(w >> 8)};
    EXPECT_EQ(pa::arch->instructionSize(b), size) << std::hex << w;
  }
  const std::pair<uint16_t, bool> skips[] = {{0x1000, true},  {0x9900, true}, {0x9B00, true},
                                             {0xFC00, true},  {0xFE00, true}, {0xFC08, false},
                                             {0x9A00, false}, {0x1400, false}};
  for (auto [w, skip] : skips) EXPECT_EQ(pa::arch->isSkip(w), skip) << std::hex << w;
  // CPSE, SBRC, ADD, ADD
  const uint16_t words[] = {0x1000, 0xFC00, 0x0C00, 0x0C00};
  const uint8_t states[] = {1, 2, 3, 0};
  uint8_t state = 0;
  for (size_t i = 0; i < 4; ++i) {
    uint8_t b[2] = {static_cast<uint8_t>(words[i]), static_cast<uint8_t>(words[i] >> 8)};
    EXPECT_EQ(pa::arch->updateSkipState(b, &state), states[i]) << i;
    EXPECT_EQ(pa::arch->inSkipShadow(state), states[i] >= 2) << i;
  }
}

TEST(PaArch, OptionsAndEncodings) {
  pa::arch->Init({});
  EXPECT_EQ(pa::arch->callSize(false, false), 4u);
  EXPECT_EQ(pa::arch->callRelocationType(), 18u);
  EXPECT_EQ(pa::arch->callEncoding(), (std::vector<uint8_t>{0x0E, 0x94, 0x00, 0x00}));
  pa::arch->Init({"shortcall", "shortcall"});
  EXPECT_EQ(pa::arch->callSize(false, false), 2u);
  EXPECT_EQ(pa::arch->callRelocationType(), 3u);
  EXPECT_EQ(pa::arch->callEncoding(), (std::vector<uint8_t>{0x00, 0xD0}));
  EXPECT_EQ(pa::arch->returnEncoding(), (std::vector<uint8_t>{0x08, 0x95}));
  EXPECT_EQ(pa::arch->returnSize(false, false), pa::arch->returnEncoding().size());
  for (const std::string bad : {"", "longcall"}) {
    try {
      pa::arch->Init({"shortcall", bad});
      ADD_FAILURE() << bad;
    } catch (const pa::PAException &e) {
      EXPECT_STREQ(e.what(), "Unknown ZEP arch option");
      EXPECT_EQ(e.function(), "Init");
    }
  }
  pa::arch->Init({});
  for (uint32_t t : {0u, 18u, 36u, 128u}) EXPECT_TRUE(pa::arch->isKnownRelocationType(t)) << t;
  for (uint32_t t : {37u, 127u, 129u, 200u, 255u})
    EXPECT_FALSE(pa::arch->isKnownRelocationType(t)) << t;
  EXPECT_TRUE(pa::arch->isSpecialHelper(std::string("__prologue_saves__")));
  EXPECT_TRUE(pa::arch->isSpecialHelper(std::string("__epilogue_restores__")));
  EXPECT_FALSE(pa::arch->isSpecialHelper(std::string("memcpy")));
}

}  // namespace
