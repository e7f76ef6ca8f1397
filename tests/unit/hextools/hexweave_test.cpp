// hexweave's modules: the store rule, fills, masks, serial codes, strings,
// searches and the checksum algorithms, driven through the options as a
// user gives them.
#include "hwedit.h"
#include "hwimage.h"
#include "hwmain.h"
#include "hwoptions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class Hexweave : public ::testing::Test {
 protected:
  void SetUp() override { hexweave_reset(); }
  void TearDown() override { hexweave_reset(); }

  // Data of the first input file at consecutive addresses.
  static void input(uint32_t address, const std::vector<uint8_t> &bytes) {
    if (hw_image.inputNames.empty()) hw_image.inputNames.push_back("in.hex");
    for (size_t i = 0; i < bytes.size(); ++i)
      hw_store(address + static_cast<uint32_t>(i), bytes[i], HW_TAG_INPUT);
  }
  static std::vector<uint8_t> bytes(uint32_t address, size_t n) {
    std::vector<uint8_t> out;
    for (size_t i = 0; i < n; ++i) out.push_back(hw_dataAt(address + static_cast<uint32_t>(i)));
    return out;
  }
  static void edit() {
    hw_runFinds();
    hw_storeSerials();
    hw_storeStrings();
    hw_reserveChecksums();
    hw_runFills();
    hw_computeChecksums();
  }
};

// Fill constants are two bytes wide unless "w" says otherwise: 0xFF fills
// FF 00 pairs.  Fills never replace stored data.
TEST_F(Hexweave, FillWidthsAndPatterns) {
  struct Case {
    const char *option;
    uint32_t at;
    std::vector<uint8_t> expected;
  } cases[] = {
      {"-FILL=0xFF@0:0x3FF", 0x10, {0xFF, 0x00, 0xFF, 0x00}},
      {"-FILL=w1:0xFF@0:0x3FF", 0x10, {0xFF, 0xFF, 0xFF, 0xFF}},
      {"-FILL=0x1234@0x100:0x1FF", 0x100, {0x34, 0x12, 0x34, 0x12}},
      {"-FILL=w1:0+=1@0:0xF", 0x0, {0x00, 0x01, 0x02, 0x03}},
      {"-FILL=w1:5,076,0b1101@0:0xF", 0x0, {5, 076, 0x0D, 5}},
      {"-FILL=w1:0xA0-=0x10@0:0x3", 0x0, {0xA0, 0x90, 0x80, 0x70}},
  };
  for (const Case &c : cases) {
    hexweave_reset();
    input(0x8, {0xAB});
    hw_readArgument(c.option);
    edit();
    EXPECT_EQ(bytes(c.at, c.expected.size()), c.expected) << c.option;
    EXPECT_EQ(hw_dataAt(0x8), 0xAB) << c.option;
  }
}

// The pattern advances with every address of the range, also where a byte
// was not written.
TEST_F(Hexweave, IncrementingFillCountsSkippedBytes) {
  input(0x3, {0xEE});
  hw_readArgument("-FILL=w1:0+=1@0:0xF");
  edit();
  EXPECT_EQ(bytes(0, 6), (std::vector<uint8_t>{0, 1, 2, 0xEE, 4, 5}));
}

// ",data" fills only record-sized chunks that hold data, from the chunk's
// first address.
TEST_F(Hexweave, DataOnlyFill) {
  input(0x25, {0x11});
  hw_readArgument("-FILL=w1:0xFF@0x10:0x5F,data");
  edit();
  EXPECT_EQ(hw_tagAt(0x1F), HW_TAG_UNUSED);
  EXPECT_EQ(hw_tagAt(0x20), HW_TAG_FILL);
  EXPECT_EQ(hw_tagAt(0x2F), HW_TAG_FILL);
  EXPECT_EQ(hw_tagAt(0x30), HW_TAG_UNUSED);
}

TEST_F(Hexweave, MaskAndForcedData) {
  hw_readArgument("-MASK=3FFF@0-1FFF");
  input(0x10, {0xFF, 0xFF, 0xFF});
  EXPECT_EQ(bytes(0x10, 3), (std::vector<uint8_t>{0x3F, 0xFF, 0x3F}));
  // Forced data overwrite; unforced fills leave data alone.
  hw_store(0x11, 0x55, HW_TAG_SERIAL | HW_TAG_FORCED);
  hw_store(0x12, 0x00, HW_TAG_FILL);
  EXPECT_EQ(bytes(0x10, 3), (std::vector<uint8_t>{0x3F, 0x55, 0x3F}));
  EXPECT_EQ(hw_tagAt(0x11), HW_TAG_SERIAL | HW_TAG_FORCED);
}

TEST_F(Hexweave, SerialCodesAndStrings) {
  hw_readArgument("-SERIAL=1234@3000");
  hw_readArgument("-SERIAL=0001+1@3100+10r3");
  hw_readArgument("-STRING@100=AB");
  hw_readArgument("-STRPACK@200=AB");
  hw_readArgument("-STRING@300t34=Hi");
  edit();
  EXPECT_EQ(bytes(0x3000, 2), (std::vector<uint8_t>{0x12, 0x34}));
  EXPECT_EQ(bytes(0x3100, 2), (std::vector<uint8_t>{0x00, 0x01}));
  EXPECT_EQ(bytes(0x3110, 2), (std::vector<uint8_t>{0x00, 0x02}));
  EXPECT_EQ(bytes(0x3120, 2), (std::vector<uint8_t>{0x00, 0x03}));
  EXPECT_EQ(hw_tagAt(0x3130), HW_TAG_UNUSED);
  EXPECT_EQ(bytes(0x100, 3), (std::vector<uint8_t>{0x41, 0x42, 0x00}));
  EXPECT_EQ(bytes(0x200, 4), (std::vector<uint8_t>{0xC2, 0x20, 0x00, 0x00}));
  EXPECT_EQ(bytes(0x300, 6), (std::vector<uint8_t>{'H', 0x34, 'i', 0x34, 0, 0x34}));
  EXPECT_EQ(hw_tagAt(0x301), HW_TAG_TRAILING);
}

// Searches take input data only, step by the alignment, and replace or
// delete what they match.
TEST_F(Hexweave, FindReplaceAndDelete) {
  input(0x0, {0x0F, 0x01, 0x0F, 0x01, 0x00, 0x0F, 0x01, 0x00});
  hw_readArgument("-FIND=010F@0-7/2wtMOVLB#15,REPLACE=0E00MFF00");
  edit();
  const HwFind &f = hw_opts.finds[0];
  EXPECT_EQ(f.title, "MOVLB 15");
  ASSERT_EQ(f.matches.size(), 2u);
  EXPECT_EQ(f.matches[1].address, 2u);
  // The odd-aligned match at 5 is not taken; the replacement keeps the
  // bytes its mask leaves out.
  EXPECT_EQ(bytes(0, 4), (std::vector<uint8_t>{0x0F, 0x0E, 0x0F, 0x0E}));
  EXPECT_EQ(hw_tagAt(1), HW_TAG_REPLACED);

  hexweave_reset();
  input(0x10, {0xAA, 0xBB, 0xCC});
  hw_readArgument("-FIND=BBAA@10-1F,DELETE");
  edit();
  EXPECT_EQ(hw_tagAt(0x10), HW_TAG_DELETED);
  EXPECT_EQ(hw_tagAt(0x11), HW_TAG_DELETED);
  EXPECT_FALSE(hw_used(hw_tagAt(0x10)));
  EXPECT_EQ(hw_tagAt(0x12), HW_TAG_INPUT);
}

struct AlgorithmCase {
  const char *option;
  std::vector<uint8_t> data;
  std::vector<uint8_t> stored;  // at the destination 0x100
};

// Known results: the CRC-16 with 0x1021 of "123456789" is 0x31C3 from 0
// and 0x29B1 from 0xFFFF; the reflected CRC with 0x8005 gives 0xBB3D.
TEST_F(Hexweave, ChecksumAlgorithms) {
  std::vector<uint8_t> digits = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};
  const AlgorithmCase cases[] = {
      {"-CK=0-8@100w2", digits, {0x01, 0xDD}},
      {"-CK=0-8@100w-2", digits, {0xDD, 0x01}},
      {"-CK=0-8@100w2g-1", digits, {0xFE, 0x23}},
      {"-CK=0-8@100w2g5p1021", digits, {0x31, 0xC3}},
      {"-CK=0-8@100+FFFFw2g5p1021", digits, {0x29, 0xB1}},
      {"-CK=0-8@100w2g-5p8005", digits, {0xBB, 0x3D}},
      {"-CK=0-1@100w2g2", {0x01, 0x02}, {0x02, 0x01}},
      {"-CK=0-1@100w2g7", {0x01, 0x02}, {0x04, 0x03}},
      {"-CK=0-1@100g7", {0x01, 0x02}, {0x03, 0x04}},
      {"-CK=0-3@100w2g5p1021r2", {0x01, 0x02, 0x03, 0x04}, {0x26, 0xFF}},
      {"-CK=0-3@100w1v", {0x01, 0x02, 0x03, 0x04}, {0x04}},
      {"-CK=0-1@100w2t34", {0x01, 0x02}, {0x00, 0x34, 0x03, 0x34}},
  };
  for (const AlgorithmCase &c : cases) {
    hexweave_reset();
    input(0, c.data);
    hw_readArgument(c.option);
    edit();
    EXPECT_EQ(bytes(0x100, c.stored.size()), c.stored) << c.option;
  }
}

// SHA-256 digests are stored reversed with a positive width, in digest
// order with a negative one.
TEST_F(Hexweave, Sha256Order) {
  input(0, {'a', 'b', 'c'});
  hw_readArgument("-CK=0-2@200g10w-256");
  hw_readArgument("-CK=0-2@300g10w256");
  edit();
  std::vector<uint8_t> digest = bytes(0x200, 32);
  EXPECT_EQ(digest[0], 0xBA);
  EXPECT_EQ(digest[31], 0xAD);
  std::vector<uint8_t> reversed = bytes(0x300, 32);
  EXPECT_EQ(reversed, std::vector<uint8_t>(digest.rbegin(), digest.rend()));
}

// A checksum over another's result waits for it: computed in two passes.
TEST_F(Hexweave, ChecksumsInPasses) {
  input(0, {1, 2, 3, 4});
  hw_readArgument("-CK=0-5@10w1");
  hw_readArgument("-CK=0-3@4w2");
  edit();
  EXPECT_EQ(bytes(4, 2), (std::vector<uint8_t>{0x00, 0x0A}));
  EXPECT_EQ(hw_dataAt(0x10), 10 + 10);
  EXPECT_EQ(hw_opts.checksums[0].state, HW_CK_STORED);
}

}  // namespace
