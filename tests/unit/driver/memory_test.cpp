// The KOR18 memory model: spaces and classes of the installed chips, their
// linker class options, and the ranges the options --rom, --ram,
// --codeoffset, --serial and --checksum add or reserve.
#include "chip.h"
#include "driver.h"
#include "driver_fixture.h"
#include "test_support.h"
#include "kor18_memory.h"
#include "lists.h"
#include "target.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

mem_space *space(const char *name) { return find_memory_space(drv.spaces, name); }

std::string spaceNames() {
  std::string out;
  for (mem_space *s = drv.spaces; s; s = s->ms_next)
    out += std::string(out.empty() ? "" : " ") + s->ms_name;
  return out;
}

std::string codeOptions() { return classOptions(space("code")); }
std::string dataOptions() { return classOptions(space("data")); }

// The class options of the installed chips, as the linker receives them.
TEST(Memory, ClassOptionsOfTheInstalledChips) {
  const struct {
    const char *chip, *code, *data, *config, *idloc, *eedata;
  } cases[] = {
      {"18F1A32",
       "-ACODE=00h-07FFFh -ACONST=00h-07FFFh -ASMALLCONST=0600h-06FFhx122 "
       "-AMEDIUMCONST=0600h-07FFFh",
       "-ACOMRAM=01h-07Fh -AABS1=00h-05FFh -ABIGRAM=01h-05FFh -ARAM=080h-0FFh,0100h-01FFhx5 "
       "-ABANK0=080h-0FFh -ABANK1=0100h-01FFh -ABANK2=0200h-02FFh -ABANK3=0300h-03FFh "
       "-ABANK4=0400h-04FFh -ABANK5=0500h-05FFh -ASFR=0F80h-0FFFh",
       "-ACONFIG=0300000h-030000Dh", "-AIDLOC=0200000h-0200007h", "-AEEDATA=0F00000h-0F000FFh"},
      {"18F2A64",
       "-ACODE=00h-0FFFFh -ACONST=00h-0FFFFh -ASMALLCONST=01000h-010FFhx240 "
       "-AMEDIUMCONST=01000h-0FFFFh",
       "-ACOMRAM=01h-07Fh -AABS1=00h-0F7Fh -ABIGRAM=01h-0F7Fh "
       "-ARAM=080h-0FFh,0100h-01FFhx14,0F00h-0F7Fh -ABANK0=080h-0FFh -ABANK1=0100h-01FFh "
       "-ABANK2=0200h-02FFh -ABANK3=0300h-03FFh -ABANK4=0400h-04FFh -ABANK5=0500h-05FFh "
       "-ABANK6=0600h-06FFh -ABANK7=0700h-07FFh -ABANK8=0800h-08FFh -ABANK9=0900h-09FFh "
       "-ABANK10=0A00h-0AFFh -ABANK11=0B00h-0BFFh -ABANK12=0C00h-0CFFh -ABANK13=0D00h-0DFFh "
       "-ABANK14=0E00h-0EFFh -ABANK15=0F00h-0F7Fh -ASFR=0F80h-0FFFh",
       "-ACONFIG=0300000h-030000Dh", "-AIDLOC=0200000h-0200007h", "-AEEDATA=0F00000h-0F003FFh"},
      {"18F3K64",
       "-ACODE=00h-0FFFFh -ACONST=00h-0FFFFh -ASMALLCONST=01000h-010FFhx240 "
       "-AMEDIUMCONST=01000h-0FFFFh",
       "-ACOMRAM=01h-05Fh -AABS1=00h-0F37h -ABIGRAM=01h-0F37h "
       "-ARAM=060h-0FFh,0100h-01FFhx14,0F00h-0F37h -ABANK0=060h-0FFh -ABANK1=0100h-01FFh "
       "-ABANK2=0200h-02FFh -ABANK3=0300h-03FFh -ABANK4=0400h-04FFh -ABANK5=0500h-05FFh "
       "-ABANK6=0600h-06FFh -ABANK7=0700h-07FFh -ABANK8=0800h-08FFh -ABANK9=0900h-09FFh "
       "-ABANK10=0A00h-0AFFh -ABANK11=0B00h-0BFFh -ABANK12=0C00h-0CFFh -ABANK13=0D00h-0DFFh "
       "-ABANK14=0E00h-0EFFh -ABANK15=0F00h-0F37h -ASFR=0F38h-0FFFh",
       "-ACONFIG=0300000h-030000Dh", "-AIDLOC=0200000h-0200007h", "-AEEDATA=0F00000h-0F003FFh"},
      {"18F4X128",
       "-ACODE=00h-01FFFFh -ACONST=00h-01FFFFh -ASMALLCONST=02000h-020FFhx480 "
       "-AMEDIUMCONST=02000h-0FFFFh,012000h-01FFFFh",
       "-ACOMRAM=01h-05Fh -AABS1=00h-01FFFh -ABIGRAM=01h-01FFFh -ARAM=060h-0FFh,0100h-01FFhx31 "
       "-ABANK0=060h-0FFh -ABANK1=0100h-01FFh -ABANK2=0200h-02FFh -ABANK3=0300h-03FFh "
       "-ABANK4=0400h-04FFh -ABANK5=0500h-05FFh -ABANK6=0600h-06FFh -ABANK7=0700h-07FFh "
       "-ABANK8=0800h-08FFh -ABANK9=0900h-09FFh -ABANK10=0A00h-0AFFh -ABANK11=0B00h-0BFFh "
       "-ABANK12=0C00h-0CFFh -ABANK13=0D00h-0DFFh -ABANK14=0E00h-0EFFh -ABANK15=0F00h-0FFFh "
       "-ABANK16=01000h-010FFh -ABANK17=01100h-011FFh -ABANK18=01200h-012FFh "
       "-ABANK19=01300h-013FFh -ABANK20=01400h-014FFh -ABANK21=01500h-015FFh "
       "-ABANK22=01600h-016FFh -ABANK23=01700h-017FFh -ABANK24=01800h-018FFh "
       "-ABANK25=01900h-019FFh -ABANK26=01A00h-01AFFh -ABANK27=01B00h-01BFFh "
       "-ABANK28=01C00h-01CFFh -ABANK29=01D00h-01DFFh -ABANK30=01E00h-01EFFh "
       "-ABANK31=01F00h-01FFFh -ASFR=03900h-039FFhx7",
       "-ACONFIG=0300000h-030000Bh", "-AIDLOC=0200000h-020000Fh", "-AEEDATA=0310000h-03103FFh"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.chip);
    resetDriver();
    KeepStderr keep;
    driverSettle({"-Q", std::string("--chip=") + c.chip, "x.c"});
    // FARRAM (external memory) has no ranges on these chips and is pruned;
    // the stack space waits for the link.
    EXPECT_EQ("code data config eedata idloc stack", spaceNames());
    EXPECT_EQ(c.code, codeOptions());
    EXPECT_EQ(c.data, dataOptions());
    EXPECT_EQ(c.config, classOptions(space("config")));
    EXPECT_EQ(c.idloc, classOptions(space("idloc")));
    EXPECT_EQ(c.eedata, classOptions(space("eedata")));
  }
}

TEST(Memory, BankClassesAndSteps) {
  resetDriver();
  KeepStderr keep;
  driverSettle({"-Q", "--chip=18F2A64", "--errata=+4000", "x.c"});
  // BSRBITS 4: sixteen banks, of which only the first four carry a bank
  // attribute.
  const uint64_t attrs[] = {0x8000, 0x10000, 0x20000, 0x40000, 0, 0};
  for (unsigned n = 0; n < 6; ++n) {
    mem_class *c = kor18_find_class(("BANK" + std::to_string(n)).c_str());
    ASSERT_NE(nullptr, c);
    EXPECT_EQ(attrs[n], c->cl_attr) << n;
  }
  EXPECT_NE(nullptr, kor18_find_class("BANK15"));
  EXPECT_EQ(nullptr, kor18_find_class("BANK16"));
  // The 4000h errata: CODE is cut at every 0x4000.
  EXPECT_EQ(0x4000u, kor18_class_step(kor18_find_class("CODE")));
  EXPECT_EQ(0u, codeOptions().find("-ACODE=00h-03FFFhx4 "));

  resetDriver();
  driverSettle({"-Q", "--chip=18F2A64", "x.c"});
  EXPECT_EQ(0u, kor18_class_step(kor18_find_class("CODE")));
}

TEST(Memory, ReservationsAreSplitByKind) {
  resetDriver();
  KeepStderr keep;
  driverSettle({"-Q", "--chip=18F2A64", "x.c"});
  // Across the end of program memory and into the configuration words.
  kor18_reserve_range(SPACE_CODE, 0xFF00, 0x300005);
  EXPECT_EQ(0u, codeOptions().find("-ACODE=00h-0FEFFh -ACONST=00h-0FEFFh "));
  EXPECT_EQ("-ACONFIG=0300006h-030000Dh", classOptions(space("config")));
  // The ID locations lie inside the range: IDLOC has nothing free and
  // gives no class option; the EEPROM above it is untouched.
  EXPECT_EQ("", classOptions(space("idloc")));
  EXPECT_EQ("-AEEDATA=0F00000h-0F003FFh", classOptions(space("eedata")));
}

// --rom= and --ram=: keep, change, clear or replace the device's memory.
TEST(Memory, RomAndRamOptions) {
  const struct {
    const char *option;
    const char *prefix;  // the start of the code or data class options
    bool data;
  } cases[] = {
      {"--rom=default", "-ACODE=00h-0FFFFh -ACONST=00h-0FFFFh ", false},
      {"--rom=default,-1000-1FFF",
       "-ACODE=00h-0FFFh,02000h-0FFFFh -ACONST=00h-0FFFh,02000h-0FFFFh "
       "-ASMALLCONST=02000h-020FFhx224 -AMEDIUMCONST=02000h-0FFFFh",
       false},
      {"--rom=1000-1FFF",
       "-ACODE=01000h-01FFFh -ACONST=01000h-01FFFh -ASMALLCONST=01000h-010FFhx16 "
       "-AMEDIUMCONST=01000h-01FFFh",
       false},
      {"--rom=0x1000-0x1FFF,+3000-3FFFh",
       "-ACODE=01000h-01FFFh,03000h-03FFFh -ACONST=01000h-01FFFh,03000h-03FFFh ", false},
      // Past the program counter's reach only the chip's own areas are
      // code addresses; the rest of the range is dropped (with 1411).
      {"--rom=0-FFFFFFFF",
       "-ACODE=00h-01FFFFFh -ACONST=00h-01FFFFFh -ASMALLCONST=01000h-010FFhx8176 "
       "-AMEDIUMCONST=01000h-0FFFFh,011000h-01FFFFh,",
       false},
      {"--rom=+", "-ACODE=00h-0FFFFh ", false},
      {"--rom=-", "-ACODE=00h-0FFFFh ", false},
      {"--ram=default,-0-7F", "-AABS1=080h-0F7Fh -ABIGRAM=080h-0F7Fh ", true},
      {"--ram=+100-10F", "-ACOMRAM=01h-07Fh -AABS1=00h-0F7Fh ", true},
      {"--ram=100-1FF,-180-18F",
       "-AABS1=0100h-017Fh,0190h-01FFh -ABIGRAM=0100h-017Fh,0190h-01FFh "
       "-ARAM=0100h-017Fh,0190h-01FFh -ABANK1=0100h-017Fh,0190h-01FFh",
       true},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.option);
    resetDriver();
    KeepStderr keep;
    driverSettle({"-Q", "--chip=18F2A64", c.option, "x.c"});
    std::string text = c.data ? dataOptions() : codeOptions();
    EXPECT_EQ(0u, text.find(c.prefix)) << text;
  }
  // The data memory cleared: the data space is left without classes and
  // goes, which the driver then reports (896).
  resetDriver();
  KeepStderr keep;
  driverSettle({"-Q", "--chip=18F2A64", "--ram=none", "x.c"});
  EXPECT_EQ(nullptr, space("data"));
  EXPECT_EQ(nullptr, drv.data_space);
  EXPECT_NE(nullptr, drv.code_space);
}

TEST(Memory, RomAndRamOptionErrors) {
  const struct {
    const char *option;
    const char *message;
  } cases[] = {
      {"--rom=defaultx", "\\(906\\) bad \"--rom\" memory option specification"},
      {"--ram=data", "\\(906\\) bad \"--ram\" memory option specification"},
      {"--ram=bogus", "\\(907\\) unknown memory space tag \"bogus\" in \"--ram\" option"},
      {"--rom=10-1F,x", "\\(906\\)"},
      {"--ram=2000-20FF", "\\(1054\\) additional RAM range out of bounds"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.option);
    EXPECT_DRIVER_FATAL(
        {
          resetDriver();
          driverSettle({"-Q", "--chip=18F2A64", c.option, "x.c"});
        },
        c.message);
  }
}

// --rom=<space>: the program memory takes the ranges of another space.
TEST(Memory, RomFromAnotherSpace) {
  resetDriver();
  KeepStderr keep;
  driverSettle({"-Q", "--chip=18F2A64", "--ram=+eedata", "x.c"});
  EXPECT_EQ(0u, dataOptions().find("-ACOMRAM=01h-07Fh "));

  resetDriver();
  driverOptions({"-Q", "--chip=18F2A64", "--rom=eedata", "x.c"});
  // The code classes now belong to the EEPROM space, which the option
  // changes from here on.
  EXPECT_EQ(space("eedata"), drv.code_space);
  EXPECT_EQ(nullptr, space("code")->ms_classes);
  EXPECT_NE(nullptr, find_class(space("eedata"), "CODE"));
}

// --serial, --checksum and --codeoffset reserve program memory.
TEST(Memory, SerialChecksumAndCodeOffset) {
  const struct {
    std::vector<std::string> options;
    const char *code;
  } cases[] = {
      {{"--serial=1234@100"}, "-ACODE=00h-0FFh,0102h-0FFFFh "},
      {{"--serial=123@100"}, "-ACODE=00h-0FFh,0101h-0FFFFh "},
      {{"--serial=@100"}, "-ACODE=00h-0FFFFh "},
      {{"--checksum=0-FF@100,width=2"}, "-ACODE=00h-0FFh,0102h-0FFFFh "},
      {{"--checksum=0-FF@100,width=-4"}, "-ACODE=00h-0FFh,0104h-0FFFFh "},
      {{"--checksum=0-FF@100,width=16,algorithm=10"}, "-ACODE=00h-0FFh,0102h-0FFFFh "},
      {{"--checksum=0-FF@100,width=0"}, "-ACODE=00h-0FFFFh "},
      {{"--codeoffset=100"}, "-ACODE=0100h-0FFFFh "},
      {{"--codeoffset=0x100", "--serial=12@200"}, "-ACODE=0100h-01FFh,0201h-0FFFFh "},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.options[0]);
    resetDriver();
    KeepStderr keep;
    std::vector<std::string> words = {"-Q", "--chip=18F2A64", "x.c"};
    words.insert(words.end(), c.options.begin(), c.options.end());
    driverSettle(words);
    EXPECT_EQ(0u, codeOptions().find(c.code)) << codeOptions();
  }
  // Without --fill the checksum range becomes the fill text.
  resetDriver();
  KeepStderr keep;
  driverSettle({"-Q", "--chip=18F2A64", "--checksum=0-FF@100,width=2", "x.c"});
  EXPECT_STREQ("0xFFFF@0x0:0xFF", dopt.fill);
  resetDriver();
  driverSettle({"-Q", "--chip=18F2A64", "--fill=0x1234", "--checksum=0-FF@100", "x.c"});
  EXPECT_STREQ("0x1234", dopt.fill);
}

// A chip file of our own (through --dfp): one device without EEPROM whose
// RAM ends at 0xF5F, with errata of its own.
struct CustomChip {
  ScratchDir dir;
  CustomChip() {
    std::ifstream in(ZV_STAGE_VERSION_DIR "/kor/dat/korc-18.ini");
    std::stringstream all;
    all << in.rdbuf();
    std::string text = all.str();
    size_t start = text.find("[18F1A32]");
    size_t end = text.find("\n[", start + 1);
    std::string section = text.substr(start, end - start + 1);
    auto replaceLine = [&](const std::string &key, const std::string &line) {
      size_t at = section.find("\n" + key + "=");
      size_t stop = section.find('\n', at + 1);
      section.replace(at + 1, stop - at - 1, line);
    };
    section.replace(0, 9, "[18F9Z99]");
    replaceLine("EEPROM", "ERRATA=reset,fetch");
    replaceLine("RAMSIZE", "RAMSIZE=F60");
    replaceLine("GPRBANKS",
                "GPRBANKS=80-FF,100-1FF,200-2FF,300-3FF,400-4FF,500-5FF,600-6FF,700-7FF,800-8FF,"
                "900-9FF,A00-AFF,B00-BFF,C00-CFF,D00-DFF,E00-EFF,F00-F5F");
    replaceLine("EEADRBITS", "EEADRBITS=0");
    makeDirs(dir.file("kor/dat"));
    writeFile(dir.file("kor/dat/korc-18.ini"), section);
  }
  std::string option() const { return "--dfp=" + dir.path; }
};

TEST(Memory, ChipWithoutEepromAndWithErrata) {
  CustomChip custom;
  resetDriver();
  KeepStderr keep;
  driverSettle({"-Q", custom.option(), "--chip=18F9Z99", "x.c"});
  EXPECT_EQ("code data config idloc stack", spaceNames());
  // BIGRAM ends at 0xF5F: 0..0xFFF is taken from the constant classes.
  EXPECT_EQ(0u, codeOptions().find("-ACODE=00h-07FFFh -ACONST=00h-07FFFh "
                                   "-ASMALLCONST=01000h-010FFhx112 -AMEDIUMCONST=01000h-07FFFh"));
  // The chip's errata are the preset of --errata.
  EXPECT_EQ(0x10u | 0x4000u, dopt.errata);

  resetDriver();
  driverSettle({"-Q", custom.option(), "--chip=18F9Z99", "--errata=-reset", "x.c"});
  EXPECT_EQ(0x4000u, dopt.errata);
  resetDriver();
  driverSettle({"-Q", custom.option(), "--chip=18F9Z99", "--errata=lfsr", "x.c"});
  EXPECT_EQ(0x4u, dopt.errata);
}

}  // namespace
