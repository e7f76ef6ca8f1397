// Configuration words and ID locations: what CONFIG items program, which
// units are written with which comments, the words they give in the psects
// "config" and "idloc", and the messages of bad items.
#include "harness.h"

#include "nodes.h"
#include "symtab.h"

namespace {

// A device's configuration data of the form the device model reads: a
// register without settings, two with settings, and two ID locations.
const char kCfgdata[] =
    "CWORD:300000:FF:FF:CONFIG1L\n"
    "CWORD:300001:F:FF:CONFIG1H\n"
    "CSETTING:F:OSC:Oscillator selection\n"
    "CVALUE:2:HS:High-speed crystal\n"
    "CVALUE:9:INTIO:Internal oscillator\n"
    "CWORD:300002:3:FF:CONFIG2L\n"
    "CSETTING:1:PWRT:Power-up timer\n"
    "CVALUE:0:ON:Power-up timer on\n"
    "CVALUE:1:OFF:Power-up timer off\n"
    "CSETTING:2:BOR:Brown-out reset\n"
    "CVALUE:0:OFF:Brown-out reset off\n"
    "CVALUE:2:ON:Brown-out reset on\n"
    "CWORD:200000:F:F:IDLOC0\n"
    "CWORD:200001:F:F:IDLOC1\n"
    "CMSG:OSC=INTIO,PWRT=ON:881\n";

class Config : public Askor18Test {
 protected:
  AsmResult run(const std::string &items) {
    AsmOptions o;
    o.cfgdata = file(kCfgdata, ".cfgdata");
    return assemble("\tprocessor\t18F2A64\n" + items, o);
  }
  // Address -> byte of the words a psect's TEXT records hold.
  std::map<uint32_t, uint8_t> words(const AsmResult &r, const char *psect) {
    auto it = r.bytes.find(psect);
    return it == r.bytes.end() ? std::map<uint32_t, uint8_t>{} : it->second;
  }
  // The comments of the nodes of a psect, one string.
  std::string comments(const char *name) {
    std::string all;
    AsmSymbol *p = psect(name);
    if (!p) return all;
    for (AsmNode *n = node_first(p->s_psect->p_list); !node_isEnd(n); n = n->next)
      for (const std::string &c : n->op_comment) all += c;
    return all;
  }
};

TEST_F(Config, NoItemsWriteNothingByDefault) {
  AsmResult r = run("");
  EXPECT_EQ(0, r.status);
  EXPECT_TRUE(words(r, "config").empty());
  EXPECT_TRUE(words(r, "idloc").empty());
}

TEST_F(Config, OneSettingWritesEveryWordWithItsDefaults) {
  AsmResult r = run("\tCONFIG\tOSC = HS\n");
  EXPECT_EQ(0, r.status);
  std::map<uint32_t, uint8_t> expected{{0x300000, 0xFF}, {0x300001, 0xF2}, {0x300002, 0xFF}};
  EXPECT_EQ(expected, words(r, "config"));
  EXPECT_TRUE(words(r, "idloc").empty());
  // CONFIG2L has settings and none was given.
  EXPECT_TRUE(
      r.said("(1311) missing configuration setting for config word 0x300002; using default"));
  std::string c = comments("config");
  for (const char *line : {
           ";Config register CONFIG1L @ 0x300000\n",
           ";\tunspecified, using default values\n",
           ";Config register CONFIG1H @ 0x300001\n",
           ";\tOscillator selection\n",
           ";\tOSC = HS, High-speed crystal\n",
           ";Config register CONFIG2L @ 0x300002\n",
           ";\tPWRT = 0x1, unprogrammed default\n",
           ";\tBOR = 0x1, unprogrammed default\n",
       })
    EXPECT_NE(std::string::npos, c.find(line)) << line << " in\n" << c;
  // The words are at their own addresses: the psect is absolute.
  for (const ObjDecoded &d : r.records)
    if (d.type == OBJ_PSECT && d.psect.name == "config") {
      EXPECT_EQ(0xD0, d.psect.flags);
    }
}

TEST_F(Config, LiteralsNumbersAndIdLocations) {
  AsmResult r =
      run("\tCONFIG\tCONFIG1L = 0x5A, PWRT = 0, BOR = ON\n"
          "\tCONFIG\tIDLOC1 = 7\n");
  EXPECT_EQ(0, r.status);
  std::map<uint32_t, uint8_t> config{{0x300000, 0x5A}, {0x300001, 0xFF}, {0x300002, 0xFE}};
  EXPECT_EQ(config, words(r, "config"));
  // default_idlocs is off: only the programmed location is written.
  std::map<uint32_t, uint8_t> idloc{{0x200001, 0x07}};
  EXPECT_EQ(idloc, words(r, "idloc"));
  std::string c = comments("config");
  EXPECT_NE(std::string::npos, c.find(";\tusing specified literal value\n"));
  EXPECT_NE(std::string::npos, c.find(";\tPWRT = 0x0, user specified literal\n"));
  EXPECT_NE(std::string::npos, c.find(";\tBOR = ON, Brown-out reset on\n"));
  for (const ObjDecoded &d : r.records)
    if (d.type == OBJ_XPSECT && d.xpsect.name == "idloc") {
      EXPECT_EQ(5, d.xpsect.space);
      EXPECT_EQ("IDLOC", d.xpsect.className);
    }
}

TEST_F(Config, TheAssemblersOwnOptions) {
  const struct {
    const char *items;
    std::map<uint32_t, uint8_t> config, idloc;
    const char *comment;
  } cases[] = {
      {"\tCONFIG\tdefault_configs = always\n",
       {{0x300000, 0xFF}, {0x300001, 0xFF}, {0x300002, 0xFF}},
       {},
       ";\tunspecified, using default values\n"},
      // Without defaults an unprogrammed register of a written unit is left out.
      {"\tCONFIG\tdefault_configs = off, OSC = HS\n",
       {{0x300001, 0xF2}},
       {},
       ";\tunspecified, skipping\n"},
      {"\tCONFIG\tdefault_configs = off, pad_punits = on, PWRT = ON\n",
       {{0x300002, 0xFE}, {0x300003, 0xFF}},
       {},
       "; Padding undefined space\n"},
      {"\tCONFIG\tdefault_idlocs = 5\n", {}, {{0x200000, 0x0F}, {0x200001, 0x0F}}, nullptr},
      {"\tCONFIG\tdefault_idlocs = auto, IDLOC0 = 1\n",
       {},
       {{0x200000, 0x01}, {0x200001, 0x0F}},
       nullptr},
  };
  for (const auto &c : cases) {
    AsmResult r = run(c.items);
    EXPECT_EQ(c.config, words(r, "config")) << c.items;
    EXPECT_EQ(c.idloc, words(r, "idloc")) << c.items;
    if (c.comment) {
      EXPECT_NE(std::string::npos, comments("config").find(c.comment)) << c.items;
    }
  }
}

TEST_F(Config, BadItems) {
  const struct {
    const char *items;
    const char *message;
  } cases[] = {
      {"\tCONFIG\tNOSUCH = ON\n",
       "(1363) unknown configuration setting/register (NOSUCH = ON) used"},
      {"\tCONFIG\tOSC = FAST\n", "(1363) unknown configuration setting/register (OSC = FAST) used"},
      {"\tCONFIG\tCONFIG1H = HS\n",
       "(1363) unknown configuration setting/register (CONFIG1H = HS) used"},
      {"\tCONFIG\tOSC = 0x10\n", "(1363) unknown configuration setting/register (OSC = 0x10) used"},
      {"\tCONFIG\tNOSUCH = 3\n",
       "(1363) unknown configuration setting/register (NOSUCH = 0x3) used"},
      {"\tCONFIG\tapply_mask = maybe\n", "(1361) syntax error in configuration argument"},
      {"\tCONFIG\tdefault_configs = on\n", "(1361) syntax error in configuration argument"},
      // A setting given two values: the device model's message, not 1363.
      {"\tCONFIG\tOSC = HS\n\tCONFIG\tOSC = INTIO\n", "(1389)"},
  };
  for (const auto &c : cases) {
    AsmResult r = run(c.items);
    EXPECT_TRUE(r.said(c.message)) << c.items << (r.messages.empty() ? "" : r.messages[0]);
    EXPECT_EQ(1, r.status) << c.items;
    EXPECT_FALSE(r.said("(1389)") && r.said("(1363)")) << c.items;
  }
}

// The data's conditional messages come only once ignore_cmsgs is off.
TEST_F(Config, ConditionalMessagesOfTheData) {
  EXPECT_FALSE(run("\tCONFIG\tOSC = INTIO, PWRT = ON\n").said("setup succeeded"));
  AsmResult r = run("\tCONFIG\tignore_cmsgs = off\n\tCONFIG\tOSC = INTIO\n\tCONFIG\tPWRT = ON\n");
  EXPECT_TRUE(r.said("setup succeeded"));
}

}  // namespace
