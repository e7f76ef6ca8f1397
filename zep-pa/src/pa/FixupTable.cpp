#include "pa/FixupTable.h"

#include "pa/PAException.h"

namespace pa {

bool movesWithCode(const Symbol &s) { return s.placed && !s.isSectionSymbol; }

FixupTable::FixupTable(const ObjectTables &tables, const std::set<Relocation *> &consumed) {
  for (const auto &[place, s] : tables.symbolsByPlace) {
    if (!movesWithCode(*s)) continue;
    uint32_t at = s->sectionVma + s->value;
    add({fixupSymbolValue, s->sectionVma, at, 0, s, s->identity, 1});
    if (s->isFunction && s->sizeFixup)
      add({fixupSymbolSize, at, at + s->size, 0, s, s->identity, 1});
  }
  for (const auto &[place, r] : tables.relocationsByPlace) {
    bool isConsumed = consumed.count(r) != 0;
    if (!isConsumed && r->placed)
      add({fixupRelocOffset, r->sectionVma, r->sectionVma + r->place.off, 0, r, r->identity, 1});
    const Symbol *s = r->symbol;
    if (s && s->placed) {
      // The place the relocation designates is the symbol plus the addend.
      // When the symbol's value moves itself, the addend moves only by the
      // bytes removed between the symbol and that place; otherwise (section
      // symbols) by all removed before it in the section.
      uint32_t symbolVma = s->sectionVma + s->value;
      uint32_t start = movesWithCode(*s) ? symbolVma : s->sectionVma;
      add({fixupRelocAddend, start, symbolVma + static_cast<uint32_t>(r->addend()), 0, r,
           r->identity, static_cast<uint8_t>(isConsumed ? 0 : 1)});
    }
  }
}

void FixupTable::AdjustEntries(uint32_t vma, uint32_t removed) {
  for (auto it = entries_.upper_bound(vma); it != entries_.end(); ++it) {
    FixupEntry &e = it->second;
    if (e.start > vma) continue;
    if (vma + removed > e.end) PA_THROW("Outlined VMA range spans fixup");
    e.delta += static_cast<int32_t>(removed);
  }
}

}  // namespace pa
