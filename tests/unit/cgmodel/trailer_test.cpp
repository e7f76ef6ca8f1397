// The module trailer's temporary area: the names of the parts of "btemp"
// for the sizes the stack models give it, and the flag byte.
#include <map>
#include <sstream>
#include <string>

#include "model_test.h"

#include "cg_run.h"
#include "interrupts.h"
#include "kor18_storage.h"
#include "mach.h"

namespace {

class Trailer : public ModelTest {
 protected:
  static std::string write(uint32_t size, uint32_t longLong, uint32_t flagByte = 0) {
    kor18_storage.btempReserved = size != 0;
    kor18_storage.btempSize = size;
    kor18_storage.btempLongLong = longLong;
    kor18_storage.btempFlagByte = flagByte;
    testing::internal::CaptureStdout();
    mach_writeTrailer();
    return testing::internal::GetCapturedStdout();
  }
  // Each "<name> set btemp+<offset>" line as name to offset.
  static std::map<std::string, int> parts(const std::string &text) {
    std::map<std::string, int> result;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
      size_t at = line.find(" set btemp+");
      if (at == std::string::npos) continue;
      size_t start = line.find_first_not_of('\t');
      result[line.substr(start, at - start)] = std::stoi(line.substr(at + 11));
    }
    return result;
  }
};

TEST_F(Trailer, PartsOfTheTemporaryArea) {
  struct Case {
    uint32_t size, longLong;
    std::map<std::string, int> names;
  };
  const std::map<std::string, int> shortNames = {
      {"wtemp0", 0}, {"wtemp1", 2}, {"wtemp2", 4}, {"wtemp3", 6}, {"wtemp4", 8}, {"wtemp5", 10},
      {"wtemp8", 1}, {"ttemp0", 0}, {"ttemp1", 3}, {"ttemp2", 6}, {"ttemp3", 9}, {"ttemp5", 1},
      {"ttemp6", 4}, {"ttemp7", 8}, {"ltemp0", 0}, {"ltemp1", 4}, {"ltemp2", 8}};
  std::map<std::string, int> twelve = shortNames;
  twelve["lltemp0"] = 0;
  std::map<std::string, int> withLongLong = shortNames;
  for (int i = 0; i < 4; ++i) withLongLong["lltemp" + std::to_string(i)] = 8 * i;
  const Case cases[] = {
      {12, 0, twelve},
      {32, 20, withLongLong},
      {1, 0, {{"wtemp8", 1}, {"ttemp5", 1}, {"ttemp6", 4}, {"ttemp7", 8}}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.size);
    std::string out = write(c.size, c.longLong);
    EXPECT_NE(std::string::npos, out.find("btemp:\n\tds\t" + std::to_string(c.size) + "\n"));
    EXPECT_EQ(c.names, parts(out));
  }
}

// The interrupt-level flag byte is btemp's last byte: the whole area under
// the compiled stack, behind the temporaries of the hybrid stack, and added
// when the interrupt levels became known only after the area was set up.
TEST_F(Trailer, FlagByteBehindTheTemporaries) {
  struct Case {
    const char *what;
    uint32_t model;
    uint32_t size, longLong, flagByte;
    uint32_t area;
    const char *flag;
    size_t names;  // the named parts
  } cases[] = {
      {"compiled", STACK_COMPILED, 1, 0, 1, 1, "\tint$flags\tset btemp\n", 4},
      {"compiled, levels known late", STACK_COMPILED, 0, 0, 0, 1, "\tint$flags\tset btemp\n", 4},
      {"hybrid", STACK_HYBRID, 13, 0, 1, 13, "\tint$flags\tset btemp+12\n", 18},
      {"hybrid, levels known late", STACK_HYBRID, 12, 0, 0, 13, "\tint$flags\tset btemp+12\n", 18},
      {"hybrid with 64-bit types", STACK_HYBRID, 33, 20, 1, 33, "\tint$flags\tset btemp+32\n", 21},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    cg_run.data_stack_model = c.model;
    int_addLevelMask(6);
    std::string out = write(c.size, c.longLong, c.flagByte);
    EXPECT_NE(std::string::npos, out.find("btemp:\n\tds\t" + std::to_string(c.area) + "\n"));
    EXPECT_NE(std::string::npos, out.find(std::string("\tglobal\tint$flags\n") + c.flag));
    EXPECT_EQ(c.names, parts(out).size());
  }
}

TEST_F(Trailer, NoTemporaryAreaWhenNoneWasReserved) {
  kor18_storage.btempReserved = false;
  testing::internal::CaptureStdout();
  mach_writeTrailer();
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(std::string::npos, out.find("btemp"));
  EXPECT_NE(std::string::npos, out.find("\tend\n"));
}

}  // namespace
