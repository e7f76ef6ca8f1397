// The TMF map file of a link: the records the linker adds, and the file it
// writes read back into the same records.
#include <gtest/gtest.h>

#include <string>

#include "alert.h"
#include "fixture.h"
#include "tmf.h"
#include "tmfdump.h"

namespace {

// Each entry feeds one of the records checked below. The data psect is 4 bytes long because its
// single byte sits at offset 3. In psplit$1 the value 0x10002 holds the pnum$ numbers 1 and 2 in
// its two halves, which gives the pair text and text2.
const char kModule[] = R"(
ident
psect text global
psect text2 global
psect info global|note
psect data global
xpsect data class=RAM space=1
text text 0 01 02 03 04
text text2 0 05 06
text info 0 AA BB CC
text data 3 00
sym _main 0 global text; __end_of_main 2 global text2; _data 1 global data
sym main.c 0 filnam; 3 0 lineno text; 4 2 lineno text
sym pnum$text 1 local; pnum$text2 2 local; psplit$1 0x10002 local
dabs 1 0x60 2 label; 1 0x70 4
start 0 text
end
)";

}  // namespace

TEST_F(LinkTest, TmfRecordsOfALink) {
  std::string a = object("a.obj", kModule);
  std::string tmfFile = dir + "/out.tmf";
  link({"-Ptext=100h,text2=200h", "-ARAM=20h-5Fh", "--tmf=" + tmfFile}, {a});
  EXPECT_EQ(0u, alert_errorCount()) << all();
  // The answers are saved before tmf_load, so that they come from the linker's own records and can
  // be compared with those from the file.
  std::string linked = tmfdump_queries();
  // What the linker recorded.
  EXPECT_NE(std::string::npos, linked.find("psect " + a + " text - 0 256 256 4 1 found=1\n"))
      << linked;
  EXPECT_NE(std::string::npos, linked.find("psect " + a + " data RAM 1 32 32 4 1 found=1\n"))
      << linked;
  // The class spans 0x20 to 0x5F and data takes 32 to 35, which leaves 36 to 95.
  EXPECT_NE(std::string::npos, linked.find("unused RAM 1 36-95 found=1\n")) << linked;
  EXPECT_NE(std::string::npos, linked.find("/main.c 4 258 text ABS\n")) << linked;
  EXPECT_NE(std::string::npos, linked.find("symbol _data 33 0 RAM 1 data " + a)) << linked;
  EXPECT_NE(std::string::npos, linked.find("symbol label 96 0 ABS 1 - " + a)) << linked;
  EXPECT_NE(std::string::npos, linked.find("split text text2\n")) << linked;
  EXPECT_NE(std::string::npos, linked.find("dabs - 1 112 4 found=0\n")) << linked;
  EXPECT_NE(std::string::npos, linked.find("dabs label 1 96 2 found=1\n")) << linked;
  EXPECT_NE(std::string::npos, linked.find("segment text 0 256 256 4 1 found=1\n")) << linked;
  EXPECT_NE(std::string::npos, linked.find("note info 3: 170 187 204 found=1\n")) << linked;
  // __end_of_main is 512 + 2 = 514 and counts as part of the function, so the size is 4 + 3 = 7.
  EXPECT_NE(std::string::npos, linked.find("function _main 256-259 512-514 size 7\n")) << linked;
  // The file gives the same answers.
  ASSERT_EQ(1, tmf_load(tmfFile.c_str()));
  EXPECT_EQ(linked, tmfdump_queries());
  EXPECT_EQ(0u, alert_errorCount()) << all();
}
