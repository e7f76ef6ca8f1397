// Installation directories, data kinds, overrides, the C library variant,
// data paths, languages and the version banner.
#include "alert.h"
#include "frame_util.h"
#include "osdep.h"
#include "registry.h"
#include "zvinstdir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Building a string from a null pointer is undefined, so null gets a visible text that tables can
// also use as an expected value.
std::string view(const char *s) { return s ? s : "<null>"; }

// The installation and the registry overrides are process-wide, so both are reset before and after
// each test. Creating kor/dat under the version directory makes ver/kor the data root.
class Installation : public testing::Test {
 protected:
  void SetUp() override {
    reg_reset();
    inst = dir.file("inst");
    ver = inst + "/ver";
    makeDirs(ver + "/kor/dat");
    zvinstdir_reset();
    ASSERT_EQ(zvinstdir_set(ver.c_str()), 0);
  }
  void TearDown() override {
    reg_reset();
    zvinstdir_reset();
  }
  ScratchDir dir;
  std::string inst, ver;
};

// The table is indexed by kind; its first two entries are null because the installation and
// version directories are checked separately. Only the version directory was set, so the
// installation directory is derived as its parent. Most of the expected directories do not exist:
// the paths are formed without checking the disk.
TEST_F(Installation, Kinds) {
  const char *names[] = {nullptr, nullptr, "bin", "docs",    "include",
                         "etc",   "kor",   "zep", "asmorax", "kor-as"};
  EXPECT_EQ(view(zvinstdir(ZVINSTDIR_INSTALL)), inst);
  EXPECT_EQ(view(zvinstdir(ZVINSTDIR_VERSION)), ver);
  for (int kind = ZVINSTDIR_BIN; kind < ZVINSTDIR_LAST; ++kind)
    EXPECT_EQ(view(zvinstdir(kind)), ver + "/" + names[kind]) << kind;
  EXPECT_EQ(zvinstdir(ZVINSTDIR_LAST), nullptr);
  EXPECT_EQ(zvinstdir(-1), nullptr);
}

TEST_F(Installation, DataKinds) {
  std::string root = ver + "/kor";
  struct {
    int kind;
    std::string expected;
  } cases[] = {
      {REG_ROOT, root},
      {REG_BIN, root + "/bin"},
      {REG_LIB, root + "/lib"},
      {REG_HELP, root + "/help"},
      {REG_INCLUDE, root + "/include"},
      {REG_DAT, root + "/dat"},
      {REG_SOURCES, root + "/sources"},
      {REG_RESOURCES, root + "/resources"},
      {REG_DOCS, root + "/docs"},
      {REG_STDINC, root + "/include"},  // no variant: the include directory
      {9, "<null>"},
  };
  for (const auto &c : cases) EXPECT_EQ(view(reg_instdir(c.kind)), c.expected) << c.kind;
}

// The variant adds a subdirectory for libraries, sources and standard headers only; the general
// include and data directories stay as they were.
TEST_F(Installation, LibraryVariant) {
  std::string root = ver + "/kor";
  reg_set_c_stdlib("c99");
  EXPECT_STREQ(reg_get_c_stdlib(), "c99");
  EXPECT_EQ(view(reg_instdir(REG_LIB)), root + "/lib/c99");
  EXPECT_EQ(view(reg_instdir(REG_SOURCES)), root + "/sources/c99");
  EXPECT_EQ(view(reg_instdir(REG_STDINC)), root + "/include/c99");
  EXPECT_EQ(view(reg_instdir(REG_INCLUDE)), root + "/include");
  EXPECT_EQ(view(reg_instdir(REG_DAT)), root + "/dat");
}

// An override names a base directory, to which the kind's own subdirectory is added: pack becomes
// pack/dat. It must be an existing directory, and a refused call keeps the previous override.
// Standard headers follow the include override and then add the variant, giving pack/include/c90.
// A null path removes the override.
TEST_F(Installation, Overrides) {
  std::string pack = dir.file("pack");
  makeDirs(pack);
  writeFile(dir.file("plainfile"), "x");
  EXPECT_EQ(reg_set_path(REG_DAT, pack.c_str()), 1);
  EXPECT_EQ(view(reg_instdir(REG_DAT)), pack + "/dat");
  EXPECT_EQ(reg_set_path(REG_DAT, dir.file("missing").c_str()), 0);
  EXPECT_EQ(reg_set_path(REG_DAT, dir.file("plainfile").c_str()), 0);
  EXPECT_EQ(view(reg_instdir(REG_DAT)), pack + "/dat");  // unchanged
  EXPECT_EQ(reg_set_path(REG_HELP, pack.c_str()), 0);    // no override for this kind
  EXPECT_EQ(reg_set_path(REG_ROOT, pack.c_str()), 0);
  EXPECT_EQ(reg_set_path(REG_INCLUDE, pack.c_str()), 1);
  reg_set_c_stdlib("c90");
  EXPECT_EQ(view(reg_instdir(REG_STDINC)), pack + "/include/c90");
  EXPECT_EQ(reg_set_path(REG_DAT, nullptr), 1);
  EXPECT_EQ(view(reg_instdir(REG_DAT)), ver + "/kor/dat");
}

// This directory has no kor subdirectory, so it serves as the data root itself.
TEST_F(Installation, VersionDirectoryIsTheRootWithoutKor) {
  std::string bare = dir.file("bare/v1");
  makeDirs(bare);
  ASSERT_EQ(zvinstdir_set(bare.c_str()), 0);
  EXPECT_EQ(view(reg_instdir(REG_DAT)), bare + "/dat");
  EXPECT_EQ(view(reg_instdir(REG_ROOT)), bare);
}

// An absolute name is returned as it is, even without an installation; a relative one then gives
// null.
TEST_F(Installation, MakePath) {
  EXPECT_EQ(view(reg_mkpath(REG_DAT, "en_msgs.txt")), ver + "/kor/dat/en_msgs.txt");
  EXPECT_EQ(view(reg_mkpath(REG_DAT, "/abs/file")), "/abs/file");
  zvinstdir_reset();  // the test program is in no installation
  EXPECT_EQ(reg_mkpath(REG_DAT, "en_msgs.txt"), nullptr);
  EXPECT_EQ(view(reg_mkpath(REG_DAT, "/abs/file")), "/abs/file");
  EXPECT_EQ(reg_instdir(REG_ROOT), nullptr);
}

// This test has no fixture, so it resets the process-wide installation itself on both sides.
TEST(InstallationSet, MissingPaths) {
  ScratchDir dir;
  zvinstdir_reset();
  EXPECT_EQ(zvinstdir_set(dir.file("missing").c_str()), 1);
  EXPECT_EQ(zvinstdir_set(nullptr), 1);
  zvinstdir_reset();
}

// Names match in any letter case but only as a whole: "Germa" and "German;" are unknown and give
// 255. In the other direction, unknown codes such as 3 fall back to "en".
TEST(Languages, Names) {
  struct {
    const char *name;
    int code;
  } cases[] = {{"de", 7},  {"DE", 7},      {"Deutsch", 7}, {"german", 7},   {"Francais", 12},
               {"fr", 12}, {"FRENCH", 12}, {"English", 9}, {"en", 9},       {"Klingon", 255},
               {"", 255},  {nullptr, 255}, {"Germa", 255}, {"German;", 255}};
  for (const auto &c : cases) EXPECT_EQ(lang_fromName(c.name), c.code) << view(c.name);
  EXPECT_STREQ(lang_code(7), "de");
  EXPECT_STREQ(lang_code(12), "fr");
  EXPECT_STREQ(lang_code(9), "en");
  EXPECT_STREQ(lang_code(255), "en");
  EXPECT_STREQ(lang_code(3), "en");
}

TEST(Version, TextAndBanner) {
  EXPECT_STREQ(version_string(), "2.29");
  // Compares the addresses, not the text, so both calls must return the same pointer.
  EXPECT_EQ(version_string(), version_string());  // interned
  alert_setComponent("code generator");
  testing::internal::CaptureStdout();
  version_banner();
  fflush(stdout);
  std::string out = testing::internal::GetCapturedStdout();
  alert_setComponent(nullptr);
  // Searching backwards from position 0 can match only at the start, which makes this a prefix
  // test.
  EXPECT_EQ(
      out.rfind("\nProduct:\tZV8\nComponent:\tcode generator\nVersion:\t2.29 \nBuild date:\t", 0),
      0u)
      << out;
  size_t release = out.find("\nRelease:\t\nBuild number:\t");
  ASSERT_NE(release, std::string::npos) << out;
  std::string stamp = out.substr(release + strlen("\nRelease:\t\nBuild number:\t"));
  // The stamp is 14 digits and a newline, 15 characters in all, so the first character that is not
  // a digit stands at index 14.
  ASSERT_EQ(stamp.size(), 15u) << stamp;
  EXPECT_EQ(stamp.back(), '\n');
  EXPECT_EQ(stamp.find_first_not_of("0123456789"), 14u) << stamp;
}

}  // namespace
