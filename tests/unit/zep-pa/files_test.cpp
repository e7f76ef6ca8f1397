#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <libelf.h>
#include <tclap/ArgException.h>

#include <filesystem>
#include <functional>
#include <system_error>

#include "pa/Application.h"
#include "pa/FileManager.h"
#include "pa/PAException.h"
#include "zepfixture.h"

namespace fs = std::filesystem;
using pa::FileManager;
using pa::WorkList;

namespace {

zepfx::Bytes smallObject(const std::string &fn) {
  zepfx::Object o;
  o.section(".text").words({0x0F01, 0x9508});
  o.function(fn, ".text", 0, 4);
  return o.image();
}

WorkList entries(const std::vector<std::string> &names) {
  WorkList list;
  for (const std::string &n : names) list.emplace_back(n, std::vector<std::string>{});
  return list;
}

std::string pidDir(const std::string &base) {
  return base + "/__pa_temp_" + std::to_string(getpid());
}

TEST(PaFileManager, BaseDirectoryOfTheOutputFile) {
  const std::pair<const char *, const char *> cases[] = {{"/work/build/app.elf", "/work/build"},
                                                         {"app.elf", "."},
                                                         {"/app.elf", ""},
                                                         {"", "."},
                                                         {"d\\app.elf", "d"}};
  for (auto [output, base] : cases) EXPECT_EQ(FileManager::baseDirFor(output), base) << output;
}

TEST(PaFileManager, CopiesPlainObjectsAndSelectedMembers) {
  zepfx::ScratchDir d;
  zepfx::Bytes a = smallObject("a"), b = smallObject("b"), c = smallObject("c");
  zepfx::Object wide;
  wide.elfClass = 64;
  zepfx::writeFile(d / "x.o", a);
  zepfx::writeFile(d / "libm.a", zepfx::archive({{"a.o", a}, {"b.o", b}, {"c.o", c}}));
  zepfx::writeFile(d / "libx.lib",
                   zepfx::archive({{"m.o", b}, {"w.o", wide.image()}, {"t.txt", {'h', 'i'}}}));
  // members that are no ELF32 object are never copied, even when named
  WorkList list = entries({d / "x.o", d / "libm.a", d / "libx.lib(m.o)"});
  list[2].members = {"m.o", "w.o", "t.txt"};
  list[1].excludedMembers = {"b.o"};
  FileManager fm(list, d / "out.elf");
  EXPECT_EQ(fm.tempDir(), pidDir(d.path));
  struct Expect {
    std::string name;
    std::string input;
    const zepfx::Bytes &bytes;
  } expected[] = {
      {"x.o", d / "x.o", a}, {"libm_a_a.o", "", a}, {"libm_a_c.o", "", c}, {"libx.lib_m.o", "", b}};
  ASSERT_EQ(fm.tempFiles().size(), std::size(expected));
  for (size_t i = 0; i < std::size(expected); ++i) {
    EXPECT_EQ(fm.tempFiles()[i].tempPath, fm.tempDir() + "/" + expected[i].name);
    EXPECT_EQ(fm.tempFiles()[i].inputPath, expected[i].input);
    EXPECT_EQ(zepfx::readFile(fm.tempFiles()[i].tempPath), expected[i].bytes) << i;
  }
}

TEST(PaFileManager, RemovesItsFilesUnlessKept) {
  zepfx::ScratchDir d;
  zepfx::writeFile(d / "x.o", smallObject("x"));
  std::string dir;
  {
    WorkList empty;
    FileManager fm(empty, d / "out");
    dir = fm.tempDir();
    EXPECT_TRUE(fs::is_directory(dir));
  }
  EXPECT_FALSE(fs::exists(dir));
  WorkList list = entries({d / "x.o"});
  {
    FileManager fm(list, d / "out");
    fm.setKeep(true);
  }
  EXPECT_TRUE(fs::exists(dir + "/x.o"));
}

// An input that cannot be copied ends the construction: the copies made
// before it and the directory are gone.
TEST(PaFileManager, AFailedCopyLeavesNothingBehind) {
  zepfx::ScratchDir d;
  zepfx::writeFile(d / "x.o", smallObject("x"));
  zepfx::writeFile(d / "empty.o", {});
  for (const char *bad : {"empty.o", "missing.o"}) {
    WorkList list = entries({d / "x.o", d / bad});
    EXPECT_ANY_THROW(FileManager(list, d / "out")) << bad;
    EXPECT_FALSE(fs::exists(pidDir(d.path))) << bad;
  }
}

TEST(PaFileManager, ClashingNamesGetTheirOwnCopies) {
  zepfx::ScratchDir d;
  fs::create_directories(d / "a");
  fs::create_directories(d / "b");
  zepfx::Bytes one = smallObject("one"), two = smallObject("two");
  zepfx::writeFile(d / "a/util.o", one);
  zepfx::writeFile(d / "b/util.o", two);
  zepfx::writeFile(d / "a/l.a", zepfx::archive({{"m.o", one}}));
  zepfx::writeFile(d / "b/l.a", zepfx::archive({{"m.o", two}}));
  WorkList list = entries({d / "a/util.o", d / "b/util.o", d / "a/l.a(m.o)", d / "b/l.a(m.o)"});
  FileManager fm(list, d / "out");
  const std::pair<const char *, const zepfx::Bytes *> expected[] = {
      {"util.o", &one}, {"util_1.o", &two}, {"l_a_m.o", &one}, {"l_a_m_1.o", &two}};
  ASSERT_EQ(fm.tempFiles().size(), std::size(expected));
  for (size_t i = 0; i < std::size(expected); ++i) {
    EXPECT_EQ(fm.tempFiles()[i].tempPath, fm.tempDir() + "/" + expected[i].first);
    EXPECT_EQ(zepfx::readFile(fm.tempFiles()[i].tempPath), *expected[i].second) << i;
  }
}

TEST(PaFileManager, NeverReusesAnExistingDirectory) {
  zepfx::ScratchDir d;
  zepfx::writeFile(d / "x.o", smallObject("x"));
  zepfx::writeText(d / "victim", "keep me");
  // Someone planted the directory, with a link where the copy would go.
  fs::create_directories(pidDir(d.path));
  fs::create_symlink(d / "victim", pidDir(d.path) + "/x.o");
  WorkList list = entries({d / "x.o"});
  {
    FileManager fm(list, d / "out");
    EXPECT_NE(fm.tempDir(), pidDir(d.path));
    EXPECT_EQ(fm.tempDir().rfind(pidDir(d.path) + "_", 0), 0u);
    struct stat st;
    ASSERT_EQ(stat(fm.tempDir().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(zepfx::readFile(fm.tempFiles()[0].tempPath), zepfx::readFile(d / "x.o"));
  }
  EXPECT_EQ(zepfx::readFile(d / "victim"), (zepfx::Bytes{'k', 'e', 'e', 'p', ' ', 'm', 'e'}));
}

TEST(PaFileManager, Errors) {
  zepfx::ScratchDir d;
  zepfx::writeText(d / "empty.o", "");
  for (const char *name : {"empty.o"}) {
    WorkList list = entries({d / name});
    try {
      FileManager fm(list, d / "out");
      ADD_FAILURE() << name;
    } catch (const pa::PAException &e) {
      EXPECT_STREQ(e.what(), "encountered the zero size file") << name;
    }
  }
  WorkList none;
  try {
    FileManager fm(none, d / "no/such/dir/out");
    ADD_FAILURE();
  } catch (const pa::PAException &e) {
    EXPECT_EQ(std::string(e.what()),
              "Could not create directory '" + pidDir(d / "no/such/dir") + "'");
  }
}

TEST(PaRemoveFiles, IgnoresMissingFiles) {
  zepfx::ScratchDir d;
  zepfx::writeText(d / "one", "1");
  zepfx::writeText(d / "two", "2");
  fs::create_directories(d / "emptydir");
  std::vector<std::string> paths = {d / "one", d / "gone", d / "two", d / "emptydir"};
  pa::removeFiles(paths);
  EXPECT_TRUE(paths.empty());
  EXPECT_FALSE(fs::exists(d / "one"));
  EXPECT_FALSE(fs::exists(d / "two"));
  EXPECT_FALSE(fs::exists(d / "emptydir"));
}

}  // namespace

namespace {

// Every error that reaches the top level is one line and status 1, and the
// temporary directory is removed on the way, whatever the error's type.
TEST(PaApplication, ErrorsEndTheRunCleanly) {
  zepfx::ScratchDir d;
  struct Case {
    std::function<void()> raise;
    std::string line;
  } cases[] = {
      {[] { throw std::out_of_range("block idx too large"); }, "Error: block idx too large\n"},
      {[] { throw std::bad_alloc(); }, "Error: std::bad_alloc\n"},
      {[] { throw std::system_error(ENOENT, std::generic_category(), "x.o"); },
       "x.o: No such file or directory\n"},
      {[] { throw TCLAP::ArgException("Invalid linker command line", "ld"); },
       "Argument error: Invalid linker command line Argument: ld\n"},
      {[] { throw TCLAP::ArgException("text"); }, "Argument error: text  \n"},
  };
  for (const Case &c : cases) {
    std::string dir;
    testing::internal::CaptureStdout();
    int status = pa::runGuarded([&] {
      WorkList empty;
      FileManager fm(empty, d / "out");
      dir = fm.tempDir();
      c.raise();
      return 0;
    });
    EXPECT_EQ(testing::internal::GetCapturedStdout(), c.line);
    EXPECT_EQ(status, 1);
    EXPECT_FALSE(fs::exists(dir));
  }
}

TEST(PaApplication, ReportLineOfTheToolsErrors) {
  testing::internal::CaptureStdout();
  int status = pa::runGuarded([]() -> int { PA_THROW("a check failed"); });
  std::string line = testing::internal::GetCapturedStdout();
  EXPECT_EQ(status, 1);
  EXPECT_NE(line.find("tests/unit/zep-pa/files_test@"), std::string::npos) << line;
  EXPECT_NE(line.find(": operator(): a check failed\n"), std::string::npos) << line;
  elf_errno();  // nothing pending from earlier tests
  testing::internal::CaptureStdout();
  pa::runGuarded([]() -> int { PA_ELF_THROW("elf_getscn"); });
  line = testing::internal::GetCapturedStdout();
  // no libelf error pending: the parentheses stay empty
  EXPECT_NE(line.find(": elf_getscn ()\n"), std::string::npos) << line;
}

}  // namespace
