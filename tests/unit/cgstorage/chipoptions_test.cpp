// The chip options of the -P option and the target settings: each form,
// numbers in C notation, words of no form and numbers that do not parse
// (680), the errata text of the intermediate code and the target's lines
// of the feature summary.
#include <cstdio>
#include <string>
#include <vector>

#include "model_test.h"

#include "chip.h"
#include "stringcache.h"
#include "vector.h"

#include "cg_run.h"
#include "cg_symbol.h"
#include "cg_type.h"
#include "kor18.h"
#include "kor18_storage.h"
#include "mach.h"

namespace {

class ChipOptions : public ModelTest {};

void options(const std::vector<std::string> &words) {
  vector *v = vec_new();
  for (const std::string &w : words) vec_add(v, const_cast<char *>(cache_string(w.c_str())));
  mach_chipOptions(v);
  vec_destroy(v);
}

// The section names registered for a space.
std::vector<std::string> sections(const char *space) {
  std::vector<std::string> names;
  if (const std::vector<const char *> *v = orlo_sectionsOfSpace(space))
    for (const char *n : *v) names.emplace_back(n);
  return names;
}

TEST_F(ChipOptions, EachFormSetsItsValue) {
  options({"cp=3", "errata=0x4001", "ramsize=0x200", "romsize=0x7FFF", "VOLTRIX=12", "ptr"});
  EXPECT_TRUE(takeNumbers().empty());
  EXPECT_EQ(3u, kor18_storage.cpSize);
  EXPECT_EQ(0x4001u, kor18_errataMask());
  EXPECT_EQ(0x200u, cg_run.chip->c_ramsize);
  EXPECT_EQ(0x7FFFu, cg_run.chip->c_romtop);
  EXPECT_EQ(12, kor18_storage.debugTool);
  EXPECT_TRUE(kor18_storage.debugToolGiven);
  EXPECT_TRUE(kor18_storage.noSmallPointers);
  // a ROM top below 64 KB gives 2-byte function pointers
  EXPECT_EQ(2u, mach_codePtrSize());

  options({"cp=2", "errata=16385", "romsize=010"});
  EXPECT_TRUE(takeNumbers().empty());
  EXPECT_EQ(2u, kor18_storage.cpSize);
  EXPECT_EQ(0x4001u, kor18_storage.errata);  // the same number in decimal
  EXPECT_EQ(8u, cg_run.chip->c_romtop);      // octal
}

TEST_F(ChipOptions, WordsOfNoFormAndBadNumbers) {
  const char *bad[] = {"CP=2",     "ptrx",       "Ptr",      "cp=4",        "cp=1",
                       "cp=",      "cp=2x",      "errata=",  "errata=0x4g", "errata=-1",
                       "ramsize=", "ramsize=1k", "romsize=", "romsize=0x",  "romsize=99999999999",
                       "sec=",     "unknown"};
  for (const char *word : bad) {
    chip_info before = *cg_run.chip;
    Kor18Storage settings = kor18_storage;
    options({word});
    EXPECT_EQ(std::vector<int>{680}, takeNumbers()) << word;
    // nothing is changed by a word that is refused
    EXPECT_EQ(before.c_ramsize, cg_run.chip->c_ramsize) << word;
    EXPECT_EQ(before.c_romtop, cg_run.chip->c_romtop) << word;
    EXPECT_EQ(settings.cpSize, kor18_storage.cpSize) << word;
    EXPECT_EQ(settings.errata, kor18_storage.errata) << word;
    EXPECT_EQ(settings.noSmallPointers, kor18_storage.noSmallPointers) << word;
  }
  // the other words of the option are still applied
  options({"bogus", "errata=2"});
  EXPECT_EQ(std::vector<int>{680}, takeNumbers());
  EXPECT_EQ(2u, kor18_storage.errata);
}

TEST_F(ChipOptions, SectionWordsTakeTheirSpaceName) {
  options({"sec=mysec", "BANK2"});
  EXPECT_TRUE(takeNumbers().empty());
  EXPECT_EQ(sections("BANK2"), std::vector<std::string>{"mysec"});
  options({"sec=a,BANK3"});
  EXPECT_EQ(sections("BANK3"), std::vector<std::string>{"a"});
  // a section whose space name never comes
  options({"sec=lonely"});
  EXPECT_EQ(std::vector<int>{680}, takeNumbers());
  EXPECT_EQ(sections("BANK2"), std::vector<std::string>{"mysec"});
  EXPECT_EQ(sections("BANK3"), std::vector<std::string>{"a"});
}

TEST_F(ChipOptions, TargetSettingsAndFeatureLines) {
  cgtest_readText(
      "Version 3.2 MORVEN Software Intermediate Code\n\"1 p.c\n[p z errata=fetch ]\n"
      "[p z isa=std ]\n");
  EXPECT_STREQ("fetch", kor18_storage.errataText);

  CgType *ftn = typeDerive(cg_types.t_int, T_FTN);
  CgSymbol *setjmp = global("_setjmp", ftn);
  setjmp->s_flags |= SF_EXTERN;
  mach_noteSetjmp(nullptr);
  mach_noteSetjmp(global("_other", ftn));
  EXPECT_FALSE(kor18_storage.setjmpCalled);
  mach_noteSetjmp(setjmp);
  EXPECT_TRUE(kor18_storage.setjmpCalled);
  EXPECT_FALSE(kor18_storage.setjmpDefined);

  char *text = nullptr;
  size_t size = 0;
  FILE *out = open_memstream(&text, &size);
  ASSERT_NE(nullptr, out);
  FILE *saved = stdout;
  stdout = out;
  mach_printFeatures();
  CgSymbol *longjmp = global("_longjmp", ftn);  // defined in the program
  mach_noteSetjmp(longjmp);
  mach_printFeatures();
  stdout = saved;
  fclose(out);
  EXPECT_EQ("any_errata___ fetch\nany_setjmp___ 1\nany_errata___ fetch\nany_setjmp___ 0\n",
            std::string(text, size));
  free(text);
}

}  // namespace
