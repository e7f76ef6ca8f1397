// The target's small answers to the program model: the size and
// signedness of an enumeration from its range of values (with warning 700
// past 16 bits).
#include <cstdint>
#include <vector>

#include "model_test.h"

#include "cg_type.h"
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
      {0, 255, ARITH_UNSIGNED, 1, {}},
      {0, 256, ARITH_UNSIGNED, 2, {}},
      {-1, 200, ARITH_SIGNED, 2, {}},
      {-128, 127, ARITH_SIGNED, 1, {}},
      {-129, 0, ARITH_SIGNED, 2, {}},
      {0, 65535, ARITH_UNSIGNED, 2, {}},
      {-32768, 32767, ARITH_SIGNED, 2, {}},
      {0, 70000, ARITH_UNSIGNED, 2, {700}},
      {-1, 32768, ARITH_SIGNED, 2, {700}},
      {-32769, 0, ARITH_SIGNED, 2, {700}},
  };
  for (const Case &c : cases) {
    CgType type{};
    mach_enumSize(&type, c.lowest, c.highest);
    EXPECT_EQ(c.arith, type.t_arith) << c.lowest << ".." << c.highest;
    EXPECT_EQ(c.size, type.t_size) << c.lowest << ".." << c.highest;
    EXPECT_EQ(c.messages, takeNumbers()) << c.lowest << ".." << c.highest;
  }
}

}  // namespace
