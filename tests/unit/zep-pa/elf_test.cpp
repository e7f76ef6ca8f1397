#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pa/PAElf.h"
#include "pa/PAException.h"
#include "zepfixture.h"

namespace {

zepfx::Bytes objectWith(const std::string &fn) {
  zepfx::Object o;
  o.section(".text").words({0x0F01, 0x0F01, 0x9508});
  o.section(".debug_info", zepfx::kProgbits, 0, 1).data = {1, 2, 3, 4};
  o.function(fn, ".text", 0, 6).sectionSymbol(".text");
  o.reloc(".text", 2, 18, fn)
      .reloc(".debug_info", 0, 1, ".text")
      .reloc(".text", 4, 3, ".text", 8, false);
  return o.image();
}

std::vector<std::string> memberNames(const std::string &path) {
  std::vector<std::string> names;
  pa::ElfFile f(path.c_str(), 1);
  for (; f.objectName(); f.NextObject()) names.push_back(f.objectName());
  return names;
}

TEST(PaElfFile, ArchiveMembers) {
  zepfx::ScratchDir d;
  zepfx::Object wide;
  wide.elfClass = 64;
  zepfx::writeFile(d / "wide.a", zepfx::archive({{"w1.o", wide.image()}, {"w2.o", wide.image()}}));
  EXPECT_TRUE(memberNames(d / "wide.a").empty());
  zepfx::Bytes obj = objectWith("f");
  zepfx::writeFile(
      d / "mixed.a",
      zepfx::archive(
          {{"a.o", obj}, {"notes.txt", {'h', 'i', '\n'}}, {"w.o", wide.image()}, {"b.o", obj}}));
  EXPECT_EQ(memberNames(d / "mixed.a"), (std::vector<std::string>{"a.o", "b.o"}));
  pa::ElfFile f((d / "mixed.a").c_str(), 7);
  // the offset of the member's data, after the archive magic and its header
  EXPECT_EQ(f.object().offset, 8u + 60u);
  EXPECT_EQ(f.object().size, obj.size());
  EXPECT_EQ(f.object().fileNumber(), 7u);
  zepfx::writeFile(d / "plain.o", obj);
  pa::ElfFile p((d / "plain.o").c_str(), 1);
  EXPECT_EQ(p.object().offset, 0u);
  EXPECT_EQ(p.object().size, 0u);
  p.NextObject();
  EXPECT_EQ(p.objectName(), nullptr);
}

TEST(PaElfFile, RefusesWhatIsNoElf) {
  zepfx::ScratchDir d;
  zepfx::writeText(d / "x.a", "just text\n");
  try {
    pa::ElfFile f((d / "x.a").c_str(), 1);
    ADD_FAILURE();
  } catch (const pa::ElfErrorExn &e) {
    EXPECT_STREQ(e.what(), "Not an ELF file");
    EXPECT_EQ(e.function(), "ElfFile");
  }
  EXPECT_THROW(pa::ElfFile((d / "missing.o").c_str(), 1), std::system_error);
}

TEST(PaElfFile, RelocationWalkSkipsUnallocatedTargets) {
  zepfx::ScratchDir d;
  zepfx::writeFile(d / "r.o", objectWith("f"));
  pa::ElfFile f((d / "r.o").c_str(), 1);
  std::vector<std::tuple<uint32_t, uint32_t, uint32_t, uint32_t>>
      seen;  // type, offset, kind, addend
  for (pa::RelocationIterator it(f.object().handle); it.valid(); it.advance())
    seen.emplace_back(it.r_info & 0xFF, it.r_offset, it.sectionType, it.addend);
  using T = std::tuple<uint32_t, uint32_t, uint32_t, uint32_t>;
  EXPECT_EQ(seen, (std::vector<T>{T{18, 2, SHT_RELA, 0}, T{3, 4, SHT_REL, 0}}));
}

TEST(PaElfFile, SymbolsAndSectionNames) {
  zepfx::ScratchDir d;
  zepfx::writeFile(d / "s.o", objectWith("f"));
  pa::ElfFile f((d / "s.o").c_str(), 1);
  std::vector<std::string> names;
  pa::forEachSymbol(f.object(),
                    [&](const pa::SymbolEntry &e) { names.push_back(e.name ? e.name : "(null)"); });
  EXPECT_EQ(names, (std::vector<std::string>{"", ".text", "f"}));
  EXPECT_STREQ(pa::GetSectionName(pa::GetSection(f.object(), 2)), ".debug_info");
}

TEST(PaElfFile, ZeroEntrySizeIsRefused) {
  zepfx::ScratchDir d;
  zepfx::Object o;
  o.section(".text").words({0x9508});
  o.function("f", ".text", 0, 2);
  o.symtabEntsize = 0;
  zepfx::writeFile(d / "z.o", o.image());
  pa::ElfFile f((d / "z.o").c_str(), 1);
  EXPECT_THROW(pa::forEachSymbol(f.object(), [](const pa::SymbolEntry &) {}), pa::PAException);
}

}  // namespace
