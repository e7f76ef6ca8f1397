// Unit tests of the compatibility language modes and the pointer kinds.
#include "alert.h"
#include "cmode.h"
#include "pointers.h"
#include "test_support.h"
#include "zvdebug.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

// Checks the process-wide language mode and the lookups from pointer ids and sizes. The fixture
// puts alerts and debug options back to their initial state around each test and captures alerts,
// so a test can check both an answer and the message that came with it. A mode set by cmode_set
// stays in force for the following cmode_get and cmode_is calls until the next cmode_set.
class Cmode : public ::testing::Test {
 protected:
  void SetUp() override {
    alert_reset();
    zvdebug_reset();
    captureAlerts();
  }
  void TearDown() override {
    zvdebug_reset();
    releaseAlerts();
  }
};

TEST_F(Cmode, KeywordsSelectTheirBit) {
  const struct {
    const char *keyword;
    unsigned bit;
  } cases[] = {
      {"mvn", 1},      {"orlo", 2},    {"orloe", 4}, {"asmora", 8},
      {"linkora", 16}, {"libora", 32}, {"ucx", 64},  {"iar", 128},
  };
  for (auto &c : cases) {
    SCOPED_TRACE(c.keyword);
    EXPECT_EQ(cmode_set(c.keyword), c.bit);
    EXPECT_EQ(cmode_get(), c.bit);
    EXPECT_TRUE(cmode_is(c.bit));
    EXPECT_TRUE(cmode_is(0xFF));
    // The mask holds every bit except the chosen one, so a mode that set a second bit would be
    // caught.
    EXPECT_FALSE(cmode_is(0xFF & ~c.bit));
  }
  EXPECT_TRUE(capturedAlerts().empty());
}

TEST_F(Cmode, MaskTests) {
  cmode_set("ucx");
  EXPECT_TRUE(cmode_is(64));
  EXPECT_FALSE(cmode_is(1));
  cmode_set("orloe");
  // The mask 6 is 2 | 4, and the mode is 4; one shared bit is enough.
  EXPECT_TRUE(cmode_is(6));             // either older-compiler mode
  EXPECT_FALSE(cmode_is(0x104 & ~4u));  // only the low 8 bits of the mask count
  EXPECT_TRUE(cmode_is(0x104));
}

TEST_F(Cmode, UnknownKeywordLeavesNoMode) {
  // Keywords match exactly: case, a trailing space and a mere prefix all count.
  const char *unknown[] = {"UCX", "mvn ", "", "orl"};
  for (const char *keyword : unknown) {
    SCOPED_TRACE(keyword);
    // A valid mode is set first, so the 0 expected below shows that an unknown keyword clears the
    // mode instead of leaving the old one.
    cmode_set("iar");
    capturedAlerts().clear();
    EXPECT_EQ(cmode_set(keyword), 0u);
    EXPECT_EQ(cmode_get(), 0u);
    EXPECT_FALSE(cmode_is(0xFF));
    ASSERT_EQ(capturedAlerts().size(), 1u);
    EXPECT_EQ(capturedAlerts()[0], std::string("Unknown cmode (") + keyword + ")\n");
  }
  EXPECT_FALSE(alert_errorsOccurred());  // a plain line, not an error
}

TEST_F(Cmode, PointerSpaces) {
  const std::set<uint32_t> code2 = {2, 25, 26, 32, 34, 35, 37, 39};
  const std::set<uint32_t> code3 = {3, 33, 36, 38};
  for (uint32_t id = PTR_START; id <= PTR_END; ++id) {
    SCOPED_TRACE(id);
    uint8_t expected = code2.count(id) ? 2 : code3.count(id) ? 3 : 1;
    EXPECT_EQ(ptr_space(id), expected);
    // The table is indexed by id - PTR_START, so its entries must stay in id order without gaps.
    EXPECT_EQ(zv8_pointers[id - PTR_START].ptr_id, id);
  }
  EXPECT_EQ(ptr_space(33), 3);
  EXPECT_EQ(ptr_space(34), 2);
  EXPECT_EQ(ptr_space(40), 1);
}

TEST_F(Cmode, PointerSpaceCodes) {
  const struct {
    uint32_t code;
    uint8_t result;
  } cases[] = {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 0}, {255, 0}, {0x101, 0}};
  // 0x101 must give 0; cut to a byte before the test it would pass as 1.
  for (auto &c : cases) EXPECT_EQ(ptr_space_code(c.code), c.result) << c.code;
}

TEST_F(Cmode, PointerIds) {
  const struct {
    uint32_t n;
    // The listed small ids fit 4 + n/2 below 32 and 24 + n/2 from 32 to 63: 30 gives 19, 62 gives
    // 55. The sized ids fit 20 + n/8 below 32, so 30 gives 23. 0 means no id.
    uint32_t small, sized;
  } cases[] = {
      {0, 4, 20},   {1, 4, 20},  {2, 5, 20},   {8, 8, 21},          {30, 19, 23},
      {31, 19, 23}, {32, 40, 0}, {33, 40, 0},  {34, 41, 0},         {62, 55, 0},
      {63, 55, 0},  {64, 0, 0},  {1000, 0, 0}, {0xFFFFFFFFu, 0, 0},
  };
  ptr_id_func small = ptr_id_small, sized = ptr_id_sized;
  for (auto &c : cases) {
    SCOPED_TRACE(c.n);
    EXPECT_EQ(small(c.n), c.small);
    EXPECT_EQ(sized(c.n), c.sized);
  }
}

TEST_F(Cmode, InvalidPointerIdsAreReportedWhenChecksAreOn) {
  // Without checks an invalid id gives 0 and says nothing.
  EXPECT_EQ(ptr_space(0), 0);
  EXPECT_EQ(ptr_space(56), 0);
  EXPECT_TRUE(capturedAlerts().empty());

  zvdebug_parseOption("--zvdebug=assert:warning");
  const struct {
    uint32_t id;
    const char *check;
  } cases[] = {{0, "id >= PTR_START"}, {56, "id <= PTR_END"}};
  for (auto &c : cases) {
    SCOPED_TRACE(c.id);
    capturedAlerts().clear();
    // The check reports but does not stop the program; the result is still 0.
    EXPECT_EQ(ptr_space(c.id), 0);
    ASSERT_EQ(capturedAlerts().size(), 1u);
    EXPECT_NE(capturedAlerts()[0].find(std::string("assertion failure: ") + c.check + " ("),
              std::string::npos)
        << capturedAlerts()[0];
  }
  capturedAlerts().clear();
  EXPECT_EQ(ptr_space_code(7), 0);
  EXPECT_EQ(capturedAlerts().size(), 1u);
  capturedAlerts().clear();
  // The highest id is itself valid, so the upper check must not fire.
  EXPECT_EQ(ptr_space(PTR_END), 1);
  EXPECT_TRUE(capturedAlerts().empty());
}

}  // namespace
