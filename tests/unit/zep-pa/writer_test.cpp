/*
 * Tests pa::ElfWriter by editing a small object on disk, saving it and reading the file back
 * through libelf. sample() supplies the object, in which section 1 is .text, symbol 1 is the
 * section symbol and symbol 2 is f. The writer lives in an inner scope or lambda, so it is gone
 * before ReadBack opens the same path.
 */
#include <gtest/gtest.h>

#include "pa/PAElf.h"
#include "pa/PAException.h"
#include "zep_model.h"
#include "zepfixture.h"

namespace {

// The four words make eight bytes, stored low byte first, so 0x0C12 appears as 12 0C in the
// expected contents. relOnly selects a relocation section without addends.
zepfx::Bytes sample(bool relOnly) {
  zepfx::Object o;
  o.section(".text").words({0x0C12, 0x1834, 0x2456, 0x9508});
  o.function("f", ".text", 0, 8).sectionSymbol(".text");
  o.reloc(".text", 0, 6, ".text", 0, !relOnly);
  return o.image();
}

// Section index of a name in a file, read back with libelf.
struct ReadBack {
  explicit ReadBack(const std::string &path) : file(path.c_str(), 1) {}
  pa::ElfFile file;
  pa::ElfSection find(const std::string &name) {
    uint32_t n = pa::NumSections(file.object());
    // Index 0 is the null section of every ELF file.
    for (uint32_t i = 1; i < n; ++i) {
      pa::ElfSection s = pa::GetSection(file.object(), i);
      if (name == pa::GetSectionName(s)) return s;
    }
    // A name that is not found gives an empty section, which callers recognise by its null header.
    return {};
  }
};

TEST(PaElfWriter, ReplaceData) {
  // oldLength bytes at offset give way to bytes, and a shorter replacement closes the gap. In the
  // second case four bytes become two, so the section shrinks from 8 to 6 and the final 08 95
  // moves from offset 6 to 4. Offset 7 with length 2 would end at 9, past the 8 bytes there are.
  struct Case {
    uint32_t offset, oldLength;
    std::vector<uint8_t> bytes;
    std::string error;
    std::vector<uint8_t> after;
  } cases[] = {
      {6, 2, {0xAA, 0xBB}, "", {0x12, 0x0C, 0x34, 0x18, 0x56, 0x24, 0xAA, 0xBB}},
      {2, 4, {0xCC, 0xDD}, "", {0x12, 0x0C, 0xCC, 0xDD, 0x08, 0x95}},
      {0, 8, {}, "", {}},
      {7, 2, {}, "Cannot replace contents past section length", {}},
      {0, 2, {1, 2, 3}, "Replacement cannot be longer than original sequence", {}},
  };
  for (const Case &c : cases) {
    zepfx::ScratchDir d;
    zepfx::writeFile(d / "o.o", sample(false));
    std::string error = zeptest::errorOf([&] {
      pa::ElfWriter w((d / "o.o").c_str());
      w.ReplaceData(1, c.offset, c.oldLength, c.bytes);
      w.Save();
    });
    EXPECT_EQ(error, c.error) << c.offset;
    // ReplaceData threw before Save, so there is no edited file to read back.
    if (!c.error.empty()) continue;
    ReadBack r(d / "o.o");
    pa::ElfSection text = r.find(".text");
    Elf_Data *data = elf_getdata(text.scn, nullptr);
    // The third case empties the section, where libelf may have no data to give; a null pointer
    // with length 0 still makes an empty vector.
    auto *b = static_cast<const uint8_t *>(data ? data->d_buf : nullptr);
    EXPECT_EQ(std::vector<uint8_t>(b, b + (data ? data->d_size : 0)), c.after) << c.offset;
  }
}

TEST(PaElfWriter, RelocationsAndSymbols) {
  zepfx::ScratchDir d;
  zepfx::writeFile(d / "o.o", sample(true));  // only .rel.text
  static const char name[] = "extra";
  {
    pa::ElfWriter w((d / "o.o").c_str());
    EXPECT_EQ(w.CreateSymbol(name, 0), 3u);  // null, .text, f before it
    // The arguments are type, target section, offset, symbol and addend. The input has no section
    // with addends, so the writer has to create .rela.text, and both new entries go into it.
    w.CreateReloc(18, 1, 2, 3, 0);
    w.CreateReloc(3, 1, 6, 2, 4);
    // Section 2 is .rel.text, whose entries have no addend field, so only their type and offset
    // can be changed.
    EXPECT_EQ(zeptest::errorOf([&] { w.SetRelocAddend(2, 0, 1); }),
              "address is not in a reloca section");
    w.SetRelocType(2, 0, 0);
    w.SetRelocOffset(2, 0, 4);
    w.Save();
  }
  ReadBack r(d / "o.o");
  pa::ElfSection rela = r.find(".rela.text");
  ASSERT_NE(rela.header, nullptr);
  EXPECT_EQ(rela.header->sh_type, static_cast<uint32_t>(SHT_RELA));
  EXPECT_EQ(rela.header->sh_flags, 0x40u);
  EXPECT_EQ(rela.header->sh_info, 1u);
  // Two Elf32_Rela entries of 12 bytes each.
  EXPECT_EQ(rela.header->sh_size, 24u);
  EXPECT_EQ(rela.header->sh_link, r.find(".symtab").index);
  std::vector<std::tuple<uint32_t, uint64_t, uint32_t, uint32_t>> seen;
  for (pa::RelocationIterator it(r.file.object().handle); it.valid(); it.advance())
    seen.emplace_back(it.r_offset, it.r_info, it.addend, it.sectionType);
  using T = std::tuple<uint32_t, uint64_t, uint32_t, uint32_t>;
  EXPECT_EQ(seen, (std::vector<T>{T{4, GELF_R_INFO(1, 0), 0, SHT_REL},
                                  T{2, GELF_R_INFO(3, 18), 0, SHT_RELA},
                                  T{6, GELF_R_INFO(2, 3), 4, SHT_RELA}}));
  std::vector<std::string> names;
  pa::forEachSymbol(r.file.object(), [&](const pa::SymbolEntry &e) { names.push_back(e.name); });
  // The new symbol comes last, so the indices that existing relocations hold stay valid.
  EXPECT_EQ(names.back(), "extra");
}

TEST(PaElfWriter, NewSectionsAndSymbolUpdates) {
  zepfx::ScratchDir d;
  zepfx::writeFile(d / "o.o", sample(false));
  static uint8_t body[] = {0x12, 0x0C, 0x08, 0x95};
  static const char name[] = ".__pa__7";
  {
    pa::ElfWriter w((d / "o.o").c_str());
    uint32_t sec = w.CreateSection(name, SHT_PROGBITS, SHF_ALLOC | SHF_EXECINSTR, 4, 1, 2, 0, 0,
                                   body, ELF_T_BYTE);
    EXPECT_EQ(w.CreateSymbol(name, sec), 3u);
    // Moves the start of f past its first word; 2 + 6 still ends at byte 8.
    w.UpdateSymbol(2, [](GElf_Sym &s) { s.st_value = 2, s.st_size = 6; });
    w.Save();
  }
  ReadBack r(d / "o.o");
  pa::ElfSection s = r.find(".__pa__7");
  ASSERT_NE(s.header, nullptr);
  EXPECT_EQ(s.header->sh_size, 4u);
  EXPECT_EQ(s.header->sh_flags, static_cast<uint32_t>(SHF_ALLOC | SHF_EXECINSTR));
  std::vector<std::tuple<std::string, uint64_t, uint64_t, uint32_t>> syms;
  pa::forEachSymbol(r.file.object(), [&](const pa::SymbolEntry &e) {
    syms.emplace_back(e.name, e.sym.st_value, e.sym.st_size, e.sym.st_shndx);
  });
  // The count includes the null symbol, which forEachSymbol reports as well.
  ASSERT_EQ(syms.size(), 4u);
  EXPECT_EQ(syms[2], std::make_tuple(std::string("f"), uint64_t{2}, uint64_t{6}, 1u));
  // The symbol must name the index at which the section really stands in the saved file.
  EXPECT_EQ(syms[3], std::make_tuple(std::string(".__pa__7"), uint64_t{0}, uint64_t{0}, s.index));
}

}  // namespace
