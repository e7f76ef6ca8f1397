#include <gtest/gtest.h>

#include "pa/FixupTable.h"
#include "pa/PAException.h"

namespace {

// Symbols and relocations of laid-out code: .text of object 1 at VMA 0x100,
// .text of object 2 at VMA 0x200; a data section that is not laid out.
struct Tables {
  pa::ObjectTables t;
  uint32_t nextId = 1;
  pa::Symbol *symbol(uint32_t file, uint32_t value, uint32_t size, bool function,
                     bool section = false) {
    auto s = std::make_unique<pa::Symbol>();
    s->identity = {file, 0, 9, nextId++};
    s->section = 1;
    s->value = value;
    s->size = size;
    s->isFunction = function;
    s->isSectionSymbol = section;
    s->placed = 1;
    s->sectionVma = file == 1 ? 0x100 : 0x200;
    return t.addSymbol(std::move(s));
  }
  pa::Relocation *reloc(uint32_t file, uint32_t sec, uint32_t off, pa::Symbol *s, int32_t addend) {
    auto r = std::make_unique<pa::RelaRelocation>(addend);
    r->identity = {file, 0, 8, nextId++};
    r->place = {file, 0, sec, off};
    r->symbol = s;
    r->placed = sec == 1;
    r->sectionVma = sec == 1 ? (file == 1 ? 0x100 : 0x200) : 0;
    return t.addRelocation(std::move(r));
  }
};

int32_t deltaOf(const pa::FixupTable &table, const void *target, uint32_t kind) {
  for (auto &[key, e] : table.entries())
    if (e.target == target && e.kind == kind) return e.delta;
  return -1;  // no such entry
}

const pa::FixupEntry *entryOf(const pa::FixupTable &table, const void *target, uint32_t kind) {
  for (auto &[key, e] : table.entries())
    if (e.target == target && e.kind == kind) return &e;
  return nullptr;
}

TEST(PaFixupTable, SymbolsMoveWithTheCode) {
  Tables x;
  pa::Symbol *f = x.symbol(1, 0x00, 0x20, true);
  pa::Symbol *g = x.symbol(1, 0x20, 0x10, true);
  pa::Symbol *other = x.symbol(2, 0x20, 0x10, true);
  pa::Symbol *label = x.symbol(1, 0x30, 0, false);  // a label without a type
  pa::FixupTable table(x.t, {});
  pa::FixupTable copy = table;
  // an occurrence at the first byte of f: f's value stays, its size shrinks
  table.AdjustEntries(0x100, 4);
  EXPECT_EQ(deltaOf(table, f, pa::fixupSymbolValue), 0);
  EXPECT_EQ(deltaOf(table, f, pa::fixupSymbolSize), 4);
  EXPECT_EQ(deltaOf(table, g, pa::fixupSymbolValue), 4);
  EXPECT_EQ(deltaOf(table, other, pa::fixupSymbolValue), 0);
  EXPECT_EQ(deltaOf(table, label, pa::fixupSymbolValue), 4);
  // two occurrences before g add up
  table.AdjustEntries(0x110, 2);
  EXPECT_EQ(deltaOf(table, g, pa::fixupSymbolValue), 6);
  EXPECT_EQ(deltaOf(table, g, pa::fixupSymbolSize), 0);
  try {
    copy.AdjustEntries(0x11E, 4);  // 0x11e..0x122 reaches past f's end
    ADD_FAILURE();
  } catch (const pa::PAException &e) {
    EXPECT_STREQ(e.what(), "Outlined VMA range spans fixup");
  }
}

TEST(PaFixupTable, RelocationsMoveWithTheCode) {
  Tables x;
  pa::Symbol *text = x.symbol(1, 0, 0, false, true);
  pa::Symbol *f = x.symbol(1, 0x00, 0x40, true);
  pa::Symbol *g = x.symbol(1, 0x40, 0x10, true);
  pa::Relocation *before = x.reloc(1, 1, 0x04, text, 0x08);  // points before the occurrence
  pa::Relocation *past = x.reloc(1, 1, 0x30, text, 0x38);    // points past it
  pa::Relocation *inside = x.reloc(1, 1, 0x12, text, 0x3C);  // lies inside the occurrence
  pa::Relocation *data = x.reloc(1, 5, 0x00, text, 0x44);    // from data into .text
  pa::Relocation *toG = x.reloc(1, 5, 0x04, g, 0x04);        // g + 4
  pa::Relocation *intoF = x.reloc(1, 5, 0x08, f, 0x20);      // f + 0x20, past the occurrence
  pa::FixupTable table(x.t, {inside});
  table.AdjustEntries(0x110, 6);  // 6 bytes removed at .text+0x10
  EXPECT_EQ(deltaOf(table, before, pa::fixupRelocAddend), 0);
  EXPECT_EQ(deltaOf(table, past, pa::fixupRelocAddend), 6);
  EXPECT_EQ(deltaOf(table, past, pa::fixupRelocOffset), 6);
  EXPECT_EQ(deltaOf(table, before, pa::fixupRelocOffset), 0);
  // consumed: no offset entry; its addend entry counts but is not written back
  EXPECT_EQ(entryOf(table, inside, pa::fixupRelocOffset), nullptr);
  ASSERT_NE(entryOf(table, inside, pa::fixupRelocAddend), nullptr);
  EXPECT_EQ(entryOf(table, inside, pa::fixupRelocAddend)->apply, 0);
  EXPECT_EQ(deltaOf(table, inside, pa::fixupRelocAddend), 6);
  // a data section is not laid out: no offset entry, but its addend moves
  EXPECT_EQ(entryOf(table, data, pa::fixupRelocOffset), nullptr);
  EXPECT_EQ(deltaOf(table, data, pa::fixupRelocAddend), 6);
  // against function symbols: the new value plus the new addend is the
  // moved place, never the removal counted twice
  struct Check {
    pa::Relocation *r;
    pa::Symbol *s;
    uint32_t place;  // section offset the relocation designates, as read
  } checks[] = {{toG, g, 0x44}, {intoF, f, 0x20}};
  for (const Check &c : checks) {
    int32_t value = static_cast<int32_t>(c.s->value) - deltaOf(table, c.s, pa::fixupSymbolValue);
    int32_t addend = c.r->addend() - deltaOf(table, c.r, pa::fixupRelocAddend);
    EXPECT_EQ(value + addend, static_cast<int32_t>(c.place - 6)) << c.s->value;
  }
}

}  // namespace
