// File identification: extensions, the p-code marker, object records,
// library directories, ELF headers; the extension list and the copy.
#include "fileutils.h"
#include "frame_util.h"
#include "osdep.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Writes the low byte first whatever the host's byte order; bits above the lowest 16 are dropped.
// le32 sends the low half first, so 0x5f000000 becomes 00 00 00 5F.
std::string le16(unsigned v) {
  return std::string{static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF)};
}
std::string le32(unsigned v) { return le16(v & 0xFFFF) + le16(v >> 16); }

// The length counts the body alone, not the three header bytes: type 7 with body "id" becomes 02
// 00 07 followed by the two letters.
std::string record(unsigned type, const std::string &body) {
  return le16(static_cast<unsigned>(body.size())) + char(type) + body;
}
// Writes only the header, so a case can claim a length that its data does not match or that the
// format does not allow.
std::string badHeader(unsigned length, unsigned type) { return le16(length) + char(type); }

// A module of object records: a TEXT record and the END record.
std::string objectModule() { return record(1, "abcd") + record(7, "id") + record(6, ""); }

const std::string kMarker = "Version 3.2 MORVEN Software Intermediate Code\n";
std::string pcodeModule() { return kMarker + "[v _x `i 1 e ]\n"; }

// One library module: its name and symbols go into the directory, its body into the data after the
// directory.
struct Member {
  std::string name;
  std::vector<std::string> symbols;
  std::string body;
};

// Builds a 4-byte header, one directory entry per module, then all bodies in the same order. An
// entry has 12 fixed bytes, the zero-terminated name and the symbols. The first header field is
// the directory size plus 4, which is where the bodies start. For twoObjects the entries take
// 12+6+8 = 26 and 12+6+4 = 22 bytes, so the field holds 52.
std::string library(const std::vector<Member> &members) {
  std::string directory, bodies;
  for (const Member &m : members) {
    std::string symbols;
    // The zero must be added as a character; as a string literal it would add nothing and the
    // symbols would run together.
    for (const std::string &s : m.symbols) symbols += std::string(1, 'D') + s + '\0';
    directory += le16(static_cast<unsigned>(symbols.size())) +
                 le16(static_cast<unsigned>(m.symbols.size())) +
                 le32(static_cast<unsigned>(m.body.size())) + le32(0x5f000000u) + m.name + '\0' +
                 symbols;
    bodies += m.body;
  }
  return le16(static_cast<unsigned>(directory.size() + 4)) +
         le16(static_cast<unsigned>(members.size())) + directory + bodies;
}

// Builds a bare 52-byte header, the full size for 32-bit ELF. Byte 4 holds the class (1 for
// 32-bit, 2 for 64-bit), byte 5 marks little-endian data, and bytes 18 and 19 hold the machine,
// low byte first. The other bytes stay zero.
std::string elf(unsigned cls, unsigned machine) {
  std::string h(52, '\0');
  h[0] = 0x7F;
  h[1] = 'E';
  h[2] = 'L';
  h[3] = 'F';
  h[4] = static_cast<char>(cls);
  h[5] = 1;
  h[18] = static_cast<char>(machine & 0xFF);
  h[19] = static_cast<char>(machine >> 8);
  return h;
}

// A builder takes precedence over contents. When both are null no file is written, which tests
// identification by name alone.
struct IdCase {
  const char *name;
  const char *file;       // name of the file in the scratch directory
  const char *contents;   // NULL: the file does not exist
  std::string (*make)();  // contents from a builder, when given
  file_id expected;
};

std::string twoObjects() {
  return library({{"a.obj", {"_a", "_b"}, objectModule()}, {"b.obj", {"_c"}, objectModule()}});
}
std::string twoPcode() {
  return library({{"a.p1", {"_a"}, pcodeModule()}, {"b.p1", {}, pcodeModule()}});
}
std::string mixed() {
  return library({{"a.obj", {"_a"}, objectModule()}, {"b.p1", {"_b"}, pcodeModule()}});
}
// The directory is well formed and its sizes match, so only the module's body keeps the library
// from being recognised by content.
std::string neither() {
  return library({{"a.obj", {"_a"}, "garbage that is no module at all, long enough"}});
}
std::string validObject() { return objectModule(); }
std::string pcode() { return pcodeModule(); }
// The 513 bytes are really there and an END record follows, so the length alone causes the
// rejection. longest() is the accepted counterpart with 512.
std::string tooLong() { return badHeader(513, 1) + std::string(513, 'x') + record(6, ""); }
std::string typeZero() { return badHeader(0, 0) + record(6, ""); }
std::string type24() { return badHeader(0, 24) + record(6, ""); }
std::string noEnd() { return record(1, "abcd"); }
// The header promises 10 bytes but only 3 follow before the file ends.
std::string truncatedBody() { return badHeader(10, 1) + "abc"; }
std::string longest() { return record(1, std::string(512, 'x')) + record(6, ""); }
std::string arm32() { return elf(1, 40); }
std::string kor32() { return elf(1, 204); }
std::string other32() { return elf(1, 3); }
std::string arm64() { return elf(2, 40); }
// One byte short of the full header, while every identifying byte is still present.
std::string shortElf() { return elf(1, 40).substr(0, 51); }

class Identify : public testing::TestWithParam<IdCase> {};

TEST_P(Identify, Kind) {
  const IdCase &c = GetParam();
  ScratchDir dir;
  std::string path = dir.file(c.file);
  if (c.make)
    writeFile(path, c.make());
  else if (c.contents)
    writeFile(path, c.contents);
  // The kind is printed again in hexadecimal so that a failure can be compared with the table.
  EXPECT_EQ(fileid(path.c_str()), c.expected) << std::hex << fileid(path.c_str());
}

const IdCase kIdCases[] = {
    {"MissingObject", "x.obj", nullptr, nullptr, 0x21020},
    {"MissingC", "x.c", nullptr, nullptr, 0x1203},
    {"ExistingC", "x.c", "int x;", nullptr, 0x1203},
    {"UpperC", "X.C", "int x;", nullptr, 0x1203},
    {"MissingUsb", "x.usb", nullptr, nullptr, 0x80000001203},
    {"AsmUpper", "x.ASM", "", nullptr, 0x400209},
    {"As", "x.as", "", nullptr, 0x200209},
    {"SmallS", "x.s", "", nullptr, 0x800209},
    {"CapitalS", "x.S", "", nullptr, 0x400000020d},
    {"Sx", "x.sx", "", nullptr, 0x400000020d},
    {"MissingAsm", "x.asm", nullptr, nullptr, 0x401209},
    {"Header", "x.h", "", nullptr, 0x8000000000a00},
    {"Hex", "x.hex", "", nullptr, 0x1000280},
    {"Map", "x.MAP", "", nullptr, 0x1000000600},
    {"Zv8app", "x.zv8app", "", nullptr, 0x200000000180},
    {"DotInDirectoryOnly", "d.x/file", nullptr, nullptr, 0x1000},
    {"OWithMarker", "x.o", nullptr, pcode, 0x20060},
    {"OWithObject", "x.o", nullptr, validObject, 0x10020},
    {"OWithGarbage", "x.o", "garbage", nullptr, 0x20020},
    {"ObjValid", "x.obj", nullptr, validObject, 0x10020},
    {"ObjLongestRecord", "x.obj", nullptr, longest, 0x10020},
    {"ObjRecordTooLong", "x.obj", nullptr, tooLong, 0x20020},
    {"ObjTypeZero", "x.obj", nullptr, typeZero, 0x20020},
    {"ObjType24", "x.obj", nullptr, type24, 0x20020},
    {"ObjWithoutEnd", "x.obj", nullptr, noEnd, 0x20020},
    {"ObjTruncatedBody", "x.obj", nullptr, truncatedBody, 0x20020},
    {"VemWithMarker", "x.vem", nullptr, pcode, 0x40240},
    {"VemWithoutMarker", "x.vem", "Version 3.2 OTHER Software Intermediate Code...", nullptr, 0},
    {"VemShortMarker", "x.vem", "Version 3.2 MORVEN Software", nullptr, 0},
    {"LibObjects", "x.lib", nullptr, twoObjects, 0x4010},
    {"LppObjects", "x.lpp", nullptr, twoObjects, 0x4010},
    {"AObjects", "x.a", nullptr, twoObjects, 0x4010},
    {"LibPcode", "x.lib", nullptr, twoPcode, 0x2010},
    {"LppPcode", "x.lpp", nullptr, twoPcode, 0x2010},
    {"APcode", "x.a", nullptr, twoPcode, 0x2010},
    {"AMixed", "x.a", nullptr, mixed, 0x6010},
    {"ANeither", "x.a", nullptr, neither, 0x8010},
    {"LibNeither", "x.lib", nullptr, neither, 0x4010},
    {"LppNeither", "x.lpp", nullptr, neither, 0x2010},
    {"ElfArmWithoutExtension", "prog", nullptr, arm32, 0x4000002000180},
    {"ElfKor", "prog.elf", nullptr, kor32, 0x400002000180},
    {"ElfOtherMachine", "prog.elf", nullptr, other32, 0x2000180},
    {"Elf64IsNotElf", "prog", nullptr, arm64, 0},
    {"ElfShortHeader", "prog.elf", nullptr, shortElf, 0},
    {"UnknownExtension", "x.qqq", "text", nullptr, 0},
    {"MissingWithoutExtension", "nothing", nullptr, nullptr, 0x1000},
};

INSTANTIATE_TEST_SUITE_P(FileId, Identify, testing::ValuesIn(kIdCases),
                         [](const testing::TestParamInfo<IdCase> &i) { return i.param.name; });

// The result is 1 for object modules, 2 for p-code, 3 for both and 0 for anything else. Unlike
// fileid, the probe does not fall back on the extension when the modules are unknown. The
// extension must still fit, and in lower case: a.LIB and a.txt give 0 with valid contents. Other
// zero cases are a file of 3 bytes, shorter than the header, a directory size of 0 with one module
// claimed, and a library without modules.
TEST(FileId, LibraryProbe) {
  ScratchDir dir;
  struct {
    const char *file;
    std::string contents;
    int expected;
  } cases[] = {
      {"a.lib", twoObjects(), 1},
      {"a.lpp", twoPcode(), 2},
      {"a.a", mixed(), 3},
      {"a.a", neither(), 0},
      {"a.LIB", twoObjects(), 0},
      {"a.txt", twoObjects(), 0},
      {"a.lib", twoObjects().substr(0, 3), 0},
      {"a.lib",
       le16(0) + le16(1) + le16(0) + le16(0) + le32(4) + le32(0) + std::string(1, '\0') +
           objectModule(),
       0},
      {"a.lib", library({}), 0},
  };
  // File names repeat in the table, so each file is removed before the next case.
  for (const auto &c : cases) {
    std::string path = dir.file(c.file);
    writeFile(path, c.contents);
    EXPECT_EQ(fileid_is_library(path.c_str()), c.expected) << c.file;
    unlink(path.c_str());
  }
  EXPECT_EQ(fileid_is_library(dir.file("missing.lib").c_str()), 0);
}

// The probes need both a fitting extension and fitting contents: the same bytes under .txt are
// refused, and a missing file gives false rather than an error.
TEST(FileId, Probes) {
  ScratchDir dir;
  writeFile(dir.file("p.vem"), pcode());
  writeFile(dir.file("p.o"), pcode());
  writeFile(dir.file("p.txt"), pcode());
  writeFile(dir.file("q.obj"), validObject());
  writeFile(dir.file("q.txt"), validObject());
  EXPECT_TRUE(fileid_is_vem(dir.file("p.vem").c_str()));
  EXPECT_TRUE(fileid_is_vem(dir.file("p.o").c_str()));
  EXPECT_FALSE(fileid_is_vem(dir.file("p.txt").c_str()));
  EXPECT_TRUE(fileid_is_obj(dir.file("q.obj").c_str()));
  EXPECT_FALSE(fileid_is_obj(dir.file("q.txt").c_str()));
  EXPECT_FALSE(fileid_is_obj(dir.file("missing.obj").c_str()));

  // getrec reads one record per call and getrec_type reports the type of the record just read, so
  // the two must alternate. The module yields types 1, 7 and 6, in file order.
  FILE *f = fopen(dir.file("q.obj").c_str(), "rb");
  ASSERT_NE(f, nullptr);
  EXPECT_TRUE(getrec(f));
  EXPECT_EQ(getrec_type(), 1);
  EXPECT_STREQ(fileid_recordName(getrec_type()), "TEXT");
  EXPECT_TRUE(getrec(f));
  EXPECT_STREQ(fileid_recordName(getrec_type()), "IDENT");
  EXPECT_TRUE(getrec(f));
  EXPECT_EQ(getrec_type(), 6);
  EXPECT_FALSE(getrec(f));  // end of the file
  fclose(f);
  EXPECT_STREQ(fileid_recordName(23), "PSECTBOUND");
  // A type past the last named one gives a placeholder name, not a null pointer.
  EXPECT_STREQ(fileid_recordName(24), "RECRANGE");

  // scan reports what the contents show: 0x40 for the marker, where fileid gives 0x40240 for the
  // same kind of file with the .vem extension.
  EXPECT_EQ(scan(dir.file("p.vem").c_str()), 0x40u);
  EXPECT_EQ(scan(dir.file("q.obj").c_str()), 0x10020u);
}

TEST(FileId, KindTests) {
  EXPECT_TRUE(fileid_is_asm_fid(0x200209));
  EXPECT_TRUE(fileid_is_asm_fid(0x400000020d));
  EXPECT_TRUE(fileid_is_asm_fid(0x801209));      // a missing .s file is still assembly
  EXPECT_FALSE(fileid_is_asm_fid(0x800000209));  // .inc
  EXPECT_FALSE(fileid_is_asm_fid(0x1203));
  EXPECT_TRUE(fileid_is_c_fid(0x1203));
  EXPECT_FALSE(fileid_is_c_fid(0x200209));
  // The two-flag test fails once 0x1000 is taken out of 0x21020, so every flag in the mask must be
  // set, not just one.
  EXPECT_TRUE(fileid_has(0x4010, FID_LIBRARY));
  EXPECT_TRUE(fileid_has(0x21020, FID_OBJECT | FID_MISSING));
  EXPECT_FALSE(fileid_has(0x20020, FID_OBJECT | FID_MISSING));
  // These paths do not exist; the name alone decides.
  EXPECT_TRUE(fileid_is_c("nowhere/x.c"));
  EXPECT_TRUE(fileid_is_asm("nowhere/x.S"));
  EXPECT_FALSE(fileid_is_asm("nowhere/x.c"));
}

// Colon, comma and semicolon all separate list entries. The match is on the whole extension and
// respects case, so "li" does not match "lib". A dot in a directory name does not count, and
// neither does a final dot with nothing after it.
TEST(FileId, ExtensionList) {
  struct {
    const char *path;
    const char *list;
    const char *expected;
  } cases[] = {
      {"a.lib", "lib:lpp:a", "lib"},  {"a.a", "lib:lpp:a", "a"},   {"a.LIB", "lib:lpp:a", nullptr},
      {"a.lpp", "x,y;lpp", "lpp"},    {"a", "lib:lpp:a", nullptr}, {"a.", "lib:lpp:a", nullptr},
      {"a.li", "lib:lpp:a", nullptr}, {"d.lib/x", "lib", nullptr},
  };
  for (const auto &c : cases) {
    const char *r = valid_ext(c.path, c.list);
    if (c.expected)
      EXPECT_STREQ(r, c.expected) << c.path;
    else
      EXPECT_EQ(r, nullptr) << c.path;
  }
}

TEST(FileId, Strings) {
  ScratchDir dir;
  std::string path = dir.file("s");
  // The explicit length 5 keeps both zero bytes: the first ends "abc", the second makes an empty
  // string. The 32000 characters after them are one more than getString accepts.
  writeFile(path, std::string("abc\0\0", 5) + std::string(32000, 'x') + '\0' + "tail");
  FILE *f = fopen(path.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  EXPECT_STREQ(getString(f), "abc");
  EXPECT_STREQ(getString(f), "");
  EXPECT_EQ(getString(f), nullptr);  // longer than 31999 characters
  fclose(f);
  // Exactly 31999 characters is the longest string accepted, and reading goes on correctly behind
  // it.
  writeFile(path, std::string(31999, 'y') + '\0' + "end");
  f = fopen(path.c_str(), "rb");
  const char *s = getString(f);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(strlen(s), 31999u);
  EXPECT_STREQ(getString(f), "end");  // the end of the stream ends it
  fclose(f);
}

TEST(FileId, Copy) {
  ScratchDir dir;
  std::string from = dir.file("from"), to = dir.file("to");
  // The zero byte and the 0xFF byte show that the copy treats the data as binary; the explicit
  // length 8 keeps the zero in the string.
  std::string contents("bin\0ary\xff", 8);
  contents += std::string(20000, 'c');
  writeFile(from, contents);
  EXPECT_TRUE(copyfile(from.c_str(), to.c_str()));
  EXPECT_EQ(readFile(to), contents);
  // Copying a file to its own name is refused, and the contents must survive the attempt.
  EXPECT_FALSE(copyfile(from.c_str(), from.c_str()));
  EXPECT_EQ(readFile(from), contents);
  // Other names of the same file: a copy onto itself would empty it.
  ASSERT_EQ(symlink(from.c_str(), dir.file("link").c_str()), 0);
  ASSERT_EQ(link(from.c_str(), dir.file("hard").c_str()), 0);
  // The three aliases differ from the original as text, so comparing path names would miss them.
  // Both directions are tried, because either one would open the same file for reading and
  // writing.
  for (const std::string &alias : {dir.path + "/./from", dir.file("link"), dir.file("hard")}) {
    EXPECT_FALSE(copyfile(from.c_str(), alias.c_str())) << alias;
    EXPECT_FALSE(copyfile(alias.c_str(), from.c_str())) << alias;
    EXPECT_EQ(readFile(from), contents) << alias;
  }
  // A missing source, a target in a missing directory and a null name on either side all return
  // false.
  EXPECT_FALSE(copyfile(dir.file("missing").c_str(), to.c_str()));
  EXPECT_FALSE(copyfile(from.c_str(), dir.file("no/such/dir").c_str()));
  EXPECT_FALSE(copyfile(nullptr, to.c_str()));
  EXPECT_FALSE(copyfile(from.c_str(), nullptr));
}

}  // namespace
