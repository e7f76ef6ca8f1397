// The target's small answers to the program model: the size and
// signedness of an enumeration from its range of values (with warning 700
// past 16 bits), and the bank of an absolute byte range.
#include <cstdint>
#include <vector>

#include "model_test.h"

#include "cg_type.h"
#include "kor18_storage.h"
#include "mach.h"

namespace {

class SmallHooks : public ModelTest {};

TEST_F(SmallHooks, EnumerationSizeFromItsRange) {
  struct Case {
    int64_t lowest, highest;
    uint32_t arith, size;
    std::vector<int> messages;
  };
  const Case cases[] = {
      {0, 255, ARITH_UNSIGNED, 1, {}},      {0, 256, ARITH_UNSIGNED, 2, {}},
      {-1, 200, ARITH_SIGNED, 2, {}},       {-128, 127, ARITH_SIGNED, 1, {}},
      {-129, 0, ARITH_SIGNED, 2, {}},       {0, 65535, ARITH_UNSIGNED, 2, {}},
      {-32768, 32767, ARITH_SIGNED, 2, {}}, {0, 70000, ARITH_UNSIGNED, 2, {700}},
      {-1, 32768, ARITH_SIGNED, 2, {700}},  {-32769, 0, ARITH_SIGNED, 2, {700}},
  };
  for (const Case &c : cases) {
    CgType type{};
    mach_enumSize(&type, c.lowest, c.highest);
    EXPECT_EQ(c.arith, type.t_arith) << c.lowest << ".." << c.highest;
    EXPECT_EQ(c.size, type.t_size) << c.lowest << ".." << c.highest;
    EXPECT_EQ(c.messages, takeNumbers()) << c.lowest << ".." << c.highest;
  }
}

// The device's access bank is its RAM 0x000-0x07F and its SFRs
// 0xF80-0xFFF.
TEST_F(SmallHooks, BankOfAnAbsoluteRange) {
  struct Case {
    uint32_t address, size;
    int32_t bank;
  };
  const Case cases[] = {
      {0x000, 1, -1}, {0x07F, 1, -1}, {0x070, 16, -1},  // in the access bank's RAM
      {0x070, 17, 0},                                   // leaves it, still in bank 0
      {0x080, 2, 0},  {0x1FE, 2, 1},  {0x1FF, 2, -2},   // across banks
      {0xF80, 1, -1}, {0xF7F, 1, 15},                   // the access bank's SFRs
      {0xFFE, 2, -1}, {0x0F0, 0, 0},                    // a size of 0 is its first byte
      {0x010, 0, -1},
  };
  for (const Case &c : cases)
    EXPECT_EQ(c.bank, bank_ofRange(c.address, c.size)) << std::hex << c.address << " " << c.size;
}

}  // namespace
