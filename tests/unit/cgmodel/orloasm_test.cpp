// Inline assembly written for the older ORLO compiler: the identifiers its
// instructions use as operands become C-level names, bound to the C
// symbols of the same name, and in the ORLO modes the externs block
// declares each pair global.
#include <string>
#include <vector>

#include "model_test.h"

#include "cmode.h"
#include "kor18.h"
#include "mach.h"
#include "pragma.h"
#include "vector.h"

namespace {

class OrloAsm : public ModelTest {
 protected:
  void SetUp() override {
    ModelTest::SetUp();
    orlo_resetInlineAsm();
  }
  void TearDown() override {
    orlo_resetInlineAsm();
    cmode_set(nullptr);
  }
  static std::vector<std::string> names(const char *text) {
    vector *v = orlo_parseInlineAsm(text);
    std::vector<std::string> out;
    for (uint32_t i = 0; i < vec_size(v); ++i)
      out.emplace_back(static_cast<const char *>(vec_elementAt(v, i)));
    vec_destroy(v);
    return out;
  }
  static std::string externs() {
    testing::internal::CaptureStdout();
    mach_emitLegacyAsmExterns();
    return testing::internal::GetCapturedStdout();
  }
};

TEST_F(OrloAsm, OperandsThatNameObjectsOrCode) {
  struct Case {
    const char *text;
    std::vector<std::string> names;
  };
  const Case cases[] = {
      {"movwf count", {"_count"}},
      // The comma ends the walk: the access letter is not looked at.
      {"movwf count, a", {"_count"}},
      {"MOVWF count", {"_count"}},
      {"movff src, dst", {"_src", "_dst"}},
      {"lfsr 0, buffer", {"_buffer"}},
      {"call handler", {}},
      {"goto handler", {"_handler"}},
      {"rcall handler", {"_handler"}},
      {"movlw 5 ; count", {}},
      {"incf count ; other", {"_count"}},
      {"goto main", {}},
      {"bsf flags, 3", {"_flags"}},
      {"addwf 0x20, f", {}},
      {"\tclrf\ttotal\n", {"_total"}},
      {"", {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(c.names, names(c.text));
  }
}

TEST_F(OrloAsm, IdentifiersBindToTheirCSymbols) {
  EXPECT_EQ(std::vector<std::string>{"_count"}, names("movwf count"));
  EXPECT_STREQ("count", orlo_asmNameFor("_count"));
  EXPECT_EQ(nullptr, orlo_asmNameFor("_unknown"));
  // A name first met without its symbol binds once the symbol exists.
  CgSymbol *later = global("_later", typeFromString("uc"));
  EXPECT_EQ(std::vector<std::string>{symName(later)}, names("movf later, w"));
  EXPECT_STREQ("later", orlo_asmNameFor(symName(later)));
}

TEST_F(OrloAsm, ExternsBlockInTheOrloModesOnly) {
  EXPECT_EQ("", externs());
  cmode_set("orlo");
  EXPECT_EQ(
      ";;\n;; ORLO inline assembly external references (forward declarations)\n;;\n"
      ";; None.\n",
      externs());
  for (const std::string &n : names("movff src, dst")) asmNameAdd(n.c_str());
  std::string out = externs();
  EXPECT_NE(std::string::npos, out.find("global src, _src\n")) << out;
  EXPECT_NE(std::string::npos, out.find("global dst, _dst\n")) << out;
  EXPECT_EQ(std::string::npos, out.find(";; None.")) << out;
}

}  // namespace
