/*
 * Checks address order, relocation lookup by address, bit vector growth and the two block kinds on
 * values built in memory. The relocations go through an ObjectTables that the test fills itself,
 * and the address map points at blocks that live on the stack.
 */
#include <gtest/gtest.h>

#include "pa/Block.h"
#include "pa/PAException.h"

namespace {

using pa::Address;

TEST(PaAddress, TextAndOrder) {
  EXPECT_EQ((Address{1, 0, 3, 16}).str(), "Address(file: 1, obj: 0, sec: 3, off: 16)");
  EXPECT_LT((Address{1, 2, 9, 9}), (Address{1, 3, 0, 0}));
  EXPECT_LT((Address{1, 2, 9, 9}), (Address{1, 2, 10, 0}));
  // Fields compare from file down to offset, so even the largest obj value cannot outweigh a
  // smaller file number.
  EXPECT_LT((Address{0, 0xFFFFFFFF, 0, 0}), (Address{1, 0, 0, 0}));
}

TEST(PaRelocations, AtAndIn) {
  pa::ObjectTables t;
  auto add = [&](uint32_t off) {
    auto r = std::make_unique<pa::RelRelocation>();
    r->place = {1, 0, 2, off};
    return t.addRelocation(std::move(r));
  };
  pa::Relocation *r4 = add(4), *r4b = add(4), *r8 = add(8);
  add(12);
  EXPECT_EQ(pa::relocationsAt(t, {1, 0, 2, 4}), (std::vector<pa::Relocation *>{r4, r4b}));
  // Both ends of the range are included: 8 to 8 finds the relocation at 8, while 5 to 7 finds
  // none.
  EXPECT_EQ(pa::relocationsIn(t, {1, 0, 2, 8}, {1, 0, 2, 8}), std::vector<pa::Relocation *>{r8});
  EXPECT_EQ(pa::relocationsIn(t, {1, 0, 2, 5}, {1, 0, 2, 8}), std::vector<pa::Relocation *>{r8});
  EXPECT_TRUE(pa::relocationsIn(t, {1, 0, 2, 5}, {1, 0, 2, 7}).empty());
}

TEST(PaBitVector, GrowsKeepingItsBits) {
  pa::BitVector v;
  EXPECT_EQ(v.capacity(), 64u);
  v.resize(64);
  v.set(0);
  v.set(63);
  v.grow(65);
  EXPECT_EQ(v.capacity(), 128u);
  v.setSize(65);
  EXPECT_TRUE(v.test(0));
  EXPECT_TRUE(v.test(63));
  EXPECT_FALSE(v.test(64));
  v.set(64);
  v.grow(300);
  EXPECT_EQ(v.capacity(), 512u);
  EXPECT_TRUE(v.test(64));
  EXPECT_FALSE(v.test(299));
  // Unlike grow, resize does not keep the bits: bit 0 was set before and now reads as clear.
  v.resize(10);
  EXPECT_FALSE(v.test(0));
  v.clear();
  EXPECT_TRUE(v.empty());
}

TEST(PaBlock, Kinds) {
  const uint8_t bytes[] = {1, 2, 3, 4};
  pa::ObjectTables t;
  pa::DataBlock data(bytes, 4, &t, {1, 0, 1, 0}, 0);
  pa::BasicBlock code(bytes, 4, &t, {1, 0, 1, 4}, 4);
  EXPECT_FALSE(data.isBasicBlock());
  EXPECT_TRUE(code.isBasicBlock());
  EXPECT_EQ(pa::blockData(code)[3], 4);
  pa::BasicBlock empty(bytes, 0, &t, {}, 0);
  EXPECT_THROW(pa::blockData(empty), std::out_of_range);
  try {
    pa::BasicBlock bad(nullptr, 4, &t, {}, 0);
    ADD_FAILURE();
  } catch (const pa::PAException &e) {
    EXPECT_STREQ(e.what(), "nullptr passed to Block ctor");
  }
  pa::VMemMap map{{0, &data}, {4, &code}};
  // The code block covers 4 to 7, so 7 is its last byte and 8 is already outside.
  EXPECT_EQ(pa::lookupBlock(map, 7), &code);
  EXPECT_EQ(pa::lookupBlock(map, 8), nullptr);
}

}  // namespace
