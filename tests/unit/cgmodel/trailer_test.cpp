// The module trailer's temporary area: the names of the parts of "btemp"
// for the sizes the stack models give it, and the flag byte.
#include <map>
#include <sstream>
#include <string>

#include "model_test.h"

#include "kor18_storage.h"
#include "mach.h"

namespace {

class Trailer : public ModelTest {
 protected:
  static std::string write(uint32_t size, uint32_t longLong) {
    kor18_storage.btempReserved = true;
    kor18_storage.btempSize = size;
    kor18_storage.btempLongLong = longLong;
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

TEST_F(Trailer, NoTemporaryAreaWhenNoneWasReserved) {
  kor18_storage.btempReserved = false;
  testing::internal::CaptureStdout();
  mach_writeTrailer();
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(std::string::npos, out.find("btemp"));
  EXPECT_NE(std::string::npos, out.find("\tend\n"));
}

}  // namespace
