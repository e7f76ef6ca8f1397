// The device files written from a chip information file: the assembly
// include's lines and their uniqueness, the C declarations of registers
// and bit fields (views for names sharing bits, fillers, fields that
// cannot be declared), devices that take their registers from an ALIAS
// device, the selecting zv.h and zv.inc, and the device list.
#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "chip.h"
#include "chipinfo.h"
#include "devgen.h"
#include "registry.h"
#include "uxml2.h"

namespace {

class DevGen : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(1, reg_set_path(REG_DAT, ZV_TEST_SOURCE_DIR "/unit/devgen/Inputs/kor"));
  }

  // The model of a device of the fixture; the records stay loaded, as in
  // the generator, which keeps them for its whole run.
  static DevModel model(const char *name) {
    static std::vector<chip_info *> &loaded = *new std::vector<chip_info *>;
    chip_info *ci = chipinfo_load_chip(reg_mkpath(REG_DAT, "korc-18.ini"), name);
    loaded.push_back(ci);
    return devgen_model(ci);
  }
};

// The "name equ value" lines of an include, by name, with the count of
// definitions of each name.
std::map<std::string, std::vector<std::string>> equLines(const std::string &text) {
  std::map<std::string, std::vector<std::string>> lines;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == ';') continue;
    std::istringstream words(line);
    std::string name, equ, value;
    words >> name >> equ >> value;
    EXPECT_EQ("equ", equ) << line;
    EXPECT_EQ(line, name + "\tequ\t" + value) << "one tab between the words";
    lines[name].push_back(value);
  }
  return lines;
}

TEST_F(DevGen, RegistersInFileOrderWithTheirAliasesAndFields) {
  DevModel m = model("18T1");
  EXPECT_EQ("18T1", m.chip);
  EXPECT_EQ("18t1", m.header);
  EXPECT_EQ("18t1", m.cgenInc);
  std::vector<std::string> names;
  for (const DevRegister &r : m.registers) names.push_back(r.name);
  std::vector<std::string> want = {
      "DDRA",  "TRISA", "TMR1",  "TMR1L",  "TMR1H",   "WIDE",    "ODD",    "STATUS", "FSR2L",
      "FSR2H", "FSR1L", "FSR1H", "WREG",   "FSR0L",   "FSR0H",   "AB",     "AB_C",   "INTCON",
      "PROD",  "PRODL", "PRODH", "TBLPTR", "TBLPTRL", "TBLPTRH", "TBLPTRU"};
  EXPECT_EQ(want, names);
  // The fields of a joined register sit on its first byte.
  EXPECT_TRUE(m.registers[2].fields.empty());
  ASSERT_EQ(1u, m.registers[3].fields.size());
  EXPECT_EQ("TMR1ON", m.registers[3].fields[0].name);
  // INTCON's fields in the order of the file.
  std::vector<std::string> fields;
  for (const DevField &f : m.registers[17].fields) fields.push_back(f.name);
  EXPECT_EQ(
      (std::vector<std::string>{"RBIF", "INT0IF", "INT0F", "STAT", "GIE_GIEH", "GIE", "GIEH"}),
      fields);
}

TEST_F(DevGen, AssemblyIncludeDefinesEachNameOnce) {
  std::string text = devgen_cgenInc(model("18T1"));
  auto lines = equLines(text);
  for (const auto &[name, values] : lines) EXPECT_EQ(1u, values.size()) << name;
  struct Case {
    const char *name;
    const char *value;
  } cases[] = {
      // every register name in lower case, aliases and joined ones too
      {"ddra", "0xF92"},
      {"trisa", "0xF92"},
      {"tmr1", "0xFCE"},
      {"tmr1h", "0xFCF"},
      {"odd", "0xFD2"},
      {"wreg", "0xFE8"},
      {"status", "0xFD8"},
      {"prod", "0xFF3"},
      {"tblptr", "0xFF6"},
      // the pairs, at their low byte
      {"fsr0", "0xFE9"},
      {"fsr1", "0xFE1"},
      {"fsr2", "0xFD9"},
      {"tblptrlh", "0xFF6"},
      // bit fields: the lowest bit, named after the register
      {"status_c", "0"},
      {"status_z", "2"},
      {"intcon_int0if", "1"},
      {"intcon_int0f", "1"},
      {"intcon_stat", "4"},
      {"intcon_gieh", "7"},
      {"tmr1l_tmr1on", "0"},
      {"wide_highbit", "15"},
      {"ab_c_d", "1"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(1u, lines.count(c.name));
    EXPECT_EQ(c.value, lines[c.name][0]);
  }
  // AB_C's field D would define ab_c_d once more with another value.
  EXPECT_NE(std::string::npos, text.find("; ab_c_d 3 left out: already 0x1\n"));
  EXPECT_EQ(0u, lines.count("c"));
}

TEST_F(DevGen, CHeaderDeclaresRegistersAtTheirAddresses) {
  std::string text = devgen_cHeader(model("18T1"));
  const char *lines[] = {
      "#ifndef __ZV_PROC_18T1_H\n#define __ZV_PROC_18T1_H\n",
      "extern volatile unsigned char DDRA @ 0xF92;\nextern volatile unsigned char TRISA @ 0xF92;\n",
      "extern volatile unsigned int TMR1 @ 0xFCE;\n",
      "#ifndef __UCX__\nextern volatile __uint24 TBLPTR @ 0xFF6;\n#endif\n",
      "/* ODD (12 bits at 0xFD2) cannot be declared */\n",
  };
  for (const char *l : lines) EXPECT_NE(std::string::npos, text.find(l)) << l;
  EXPECT_EQ(std::string::npos, text.find("ODD @"));
  EXPECT_EQ(0u, text.rfind("/* 18t1.h: ", 0));
  EXPECT_EQ(text.size() - 8, text.rfind("\n#endif\n"));
}

TEST_F(DevGen, BitFieldsLieAtTheirBits) {
  std::string text = devgen_cHeader(model("18T1"));
  struct Case {
    const char *block;
  } cases[] = {
      // one view: fillers between the fields
      {"extern volatile struct {\n    unsigned C : 1;\n    unsigned : 1;\n    unsigned Z : 1;\n"
       "} STATUSbits @ 0xFD8;\n"},
      // names sharing bits: one view each, in a union
      {"extern volatile union {\n"
       "    struct {\n        unsigned RBIF : 1;\n        unsigned INT0IF : 1;\n"
       "        unsigned : 2;\n        unsigned STAT : 2;\n        unsigned : 1;\n"
       "        unsigned GIE_GIEH : 1;\n    };\n"
       "    struct {\n        unsigned : 1;\n        unsigned INT0F : 1;\n        unsigned : 5;\n"
       "        unsigned GIE : 1;\n    };\n"
       "    struct {\n        unsigned : 7;\n        unsigned GIEH : 1;\n    };\n"
       "} INTCONbits @ 0xFF2;\n"},
      // a 16-bit register: fillers stop at each byte boundary
      {"extern volatile struct {\n    unsigned LOW4 : 4;\n    unsigned : 4;\n    unsigned : 7;\n"
       "    unsigned HIGHBIT : 1;\n} WIDEbits @ 0xFD0;\n"},
      {"/* bit field ACROSS (bit 6, width 4) cannot be declared */\n"},
      // the fields of a joined register's byte, and both names of an alias
      {"} TMR1Lbits @ 0xFCE;\n"},
  };
  for (const Case &c : cases) EXPECT_NE(std::string::npos, text.find(c.block)) << c.block;
  EXPECT_EQ(std::string::npos, text.find("TMR1bits"));
  EXPECT_EQ(std::string::npos, text.find("DDRAbits"));
}

TEST_F(DevGen, AliasDeviceTakesTheRegistersAndIncludeOfItsAlias) {
  DevModel alias = model("18T2");
  DevModel own = model("18T1");
  EXPECT_EQ("18t2", alias.header);
  EXPECT_EQ("18t1", alias.cgenInc);
  ASSERT_EQ(own.registers.size(), alias.registers.size());
  for (size_t i = 0; i < own.registers.size(); ++i)
    EXPECT_EQ(own.registers[i].name, alias.registers[i].name);
  EXPECT_NE(std::string::npos,
            devgen_cHeader(alias).find("extern volatile unsigned char WREG @ 0xFE8;\n"));
}

TEST_F(DevGen, SelectorIncludesTheHeaderOfTheDeviceMacro) {
  std::string text = devgen_selector({model("18T1"), model("18T2")});
  const char *pieces[] = {
      "#ifndef __ZV_H\n#define __ZV_H\n",
      "#if defined(__18T1)\n#include \"proc/18t1.h\"\n#elif defined(__18T2)\n"
      "#include \"proc/18t2.h\"\n#else\n#error ",
      "#pragma intrinsic(__nop)\nextern void __nop(void);",
  };
  for (const char *p : pieces) EXPECT_NE(std::string::npos, text.find(p)) << p;
}

TEST_F(DevGen, AssemblySelectorIncludesTheRegisterNamesOfTheDeviceMacro) {
  // The alias device takes the include of the device it names.
  std::string text = devgen_asmSelector({model("18T1"), model("18T2")});
  EXPECT_EQ(
      "#ifndef __ZV_INC\n#define __ZV_INC\n"
      "#if defined(__18T1)\n#include \"proc/18t1.cgen.inc\"\n"
      "#elif defined(__18T2)\n#include \"proc/18t1.cgen.inc\"\n"
      "#else\n#error \"zv.inc: the device being assembled for is not known; name it with -mcpu\"\n"
      "#endif\n#endif\n",
      text.substr(text.find("#ifndef")));
  std::string none = devgen_asmSelector({});
  EXPECT_NE(std::string::npos, none.find("#define __ZV_INC\n#error "));
}

TEST_F(DevGen, DeviceListHoldsOneElementPerDeviceBelowItsFamily) {
  uxml_element *doc = devgen_deviceSupport({{"KOR18", {"18T1", "18T2"}}, {"empty", {}}});
  std::string text;
  ASSERT_TRUE(devgen_xmlText(doc, text));
  uxml_freeDocument(doc);
  EXPECT_EQ(
      "<deviceSupport>\n"
      "  <family name=\"KOR18\">\n"
      "    <device name=\"18T1\"/>\n"
      "    <device name=\"18T2\"/>\n"
      "  </family>\n"
      "  <family name=\"empty\"/>\n"
      "</deviceSupport>\n",
      text.substr(text.find("<deviceSupport>")));
}

// A family spec names the family and, after a colon, the one core whose
// devices the list holds; a core the generator does not know lists none.
TEST_F(DevGen, FamilySpecListsTheDevicesOfItsCore) {
  DevFamilySpec all = devgen_familySpec("KOR18");
  EXPECT_EQ("KOR18", all.name);
  EXPECT_EQ("", all.core);
  DevFamilySpec mid = devgen_familySpec("KOR:KOR14");
  EXPECT_EQ("KOR", mid.name);
  EXPECT_EQ("KOR14", mid.core);

  chip_info plain{}, enhanced{}, baseline{};
  plain.c_arch = chip_findArch("KOR14");
  enhanced.c_arch = chip_findArch("KOR14E");
  baseline.c_arch = chip_findArch("KOR12");
  ASSERT_NE(nullptr, plain.c_arch);
  ASSERT_NE(nullptr, enhanced.c_arch);
  ASSERT_NE(nullptr, baseline.c_arch);
  EXPECT_TRUE(devgen_listed(mid, &plain));
  EXPECT_FALSE(devgen_listed(mid, &enhanced));
  EXPECT_FALSE(devgen_listed(mid, &baseline));
  EXPECT_TRUE(devgen_listed(all, &enhanced));
  EXPECT_FALSE(devgen_listed(devgen_familySpec("KOR:KOR99"), &plain));
}

}  // namespace
