/*
 * Places code sections one after another in a single virtual address space, cuts them into blocks,
 * groups the blocks into functions and hands straight instruction runs to the outliner. Addresses
 * come from nextVma, which keeps growing across sections and objects, so one address names one
 * place in the whole program. Laying out a section needs its symbols and relocations to be in the
 * tables already. Feeding the outliner comes last, when the blocks have their final shape.
 */
#include "pa/ProgramModel.h"

#include "pa/Arch.h"
#include "pa/CodeOutliner.h"
#include "pa/PAException.h"

namespace pa {

Section &ProgramModel::layOutSection(uint32_t file, uint32_t obj, uint32_t sec, const uint8_t *data,
                                     uint32_t size) {
  if (objects.empty()) beginObject();
  uint32_t base = nextVma;
  // Symbols and relocations of this section learn its base address; those of sections that are not
  // laid out stay unplaced.
  for (auto &[place, symbol] : tables.symbolsByPlace) {
    if (place.file == file && place.obj == obj && place.sec == sec) {
      symbol->sectionVma = base;
      symbol->placed = 1;
    }
  }
  for (auto &[place, relocation] : tables.relocationsByPlace) {
    if (place.file == file && place.obj == obj && place.sec == sec) {
      relocation->sectionVma = base;
      relocation->placed = 1;
    }
  }
  auto section = std::make_unique<Section>();
  section->owner = &tables;
  ScannerState s;
  s.data = data;
  s.size = size;
  s.file = file;
  s.obj = obj;
  s.sec = sec;
  s.tables = &tables;
  for (forwardCodeBlock(s); s.block; forwardCodeBlock(s)) {
    Address addr{file, obj, sec, static_cast<uint32_t>(s.block - data)};
    if (!s.ignored) {
      std::unique_ptr<Block> b;
      if (s.isData)
        b = std::make_unique<DataBlock>(s.block, s.length, &tables, addr, nextVma);
      else
        b = std::make_unique<BasicBlock>(s.block, s.length, &tables, addr, nextVma);
      map.emplace(nextVma, b.get());
      section->blocks.push_back(std::move(b));
    }
    // Ignored blocks take up address space too, although they get no map entry. This keeps VMA
    // minus section offset constant, which LookupCreate relies on.
    nextVma += s.length;
  }
  LookupCreate(*this, *section);
  objects.back().push_back(std::move(section));
  return *objects.back().back();
}

void LookupCreate(ProgramModel &model, Section &section) {
  // The blocks change while functions split them: walk a copy of the list.
  std::vector<Block *> blocks;
  for (auto &b : section.blocks) blocks.push_back(b.get());
  for (Block *b : blocks) {
    if (!b->isBasicBlock()) continue;
    uint32_t vma = b->vma;
    // Finds the last function that starts at or before the block. With a function at 100 of size
    // 20, a block at 110 is already covered, while one at 120 is not.
    auto covering = model.functions.upper_bound(vma);
    if (covering != model.functions.begin()) {
      auto f = std::prev(covering);
      if (vma - f->first < f->second->symbol->size) continue;
    }
    Block *holder = lookupBlock(model.map, vma);
    if (!holder) PA_THROW("VMA not found in VMemMap");
    // Code before the first function symbol of its section belongs to no
    // function and takes no part in outlining.
    auto sym = model.tables.functionsByPlace.upper_bound(holder->addr);
    if (sym == model.tables.functionsByPlace.begin()) continue;
    --sym;
    const Address &place = sym->first;
    if (place.file != holder->addr.file || place.obj != holder->addr.obj ||
        place.sec != holder->addr.sec)
      continue;
    // A block in a gap behind a function (padding, data) leads back to that
    // function's start; the function is made only once, since making it
    // links and splits the blocks it collects.
    uint32_t start = holder->vma - holder->addr.off + sym->second->value;
    if (model.functions.count(start)) continue;
    auto fn = std::make_unique<Function>(section, &model.tables, sym->second, start, model.map);
    model.functions.emplace(start, std::move(fn));
  }
}

}  // namespace pa

namespace pa {

// A set bit in insnBits marks an instruction that may not be part of a sequence and ends the
// current run. With bits 0 0 1 0 0 the outliner gets two runs, instructions 0 to 1 and 3 to 4.
void feedRepeatFinder(const ProgramModel &model, CodeOutliner &outliner) {
  for (const auto &sections : model.objects) {
    for (const auto &section : sections) {
      for (const auto &block : section->blocks) {
        if (block->bytes.empty() || !block->isBasicBlock()) continue;
        const auto &b = static_cast<const BasicBlock &>(*block);
        if (b.disabled || b.insnBits.empty()) continue;
        const uint8_t *data = b.bytes.data();
        const uint8_t *runStart = nullptr;
        const uint8_t *p = data;
        // i counts instructions while p moves by bytes, as instructions differ in size; the two
        // must advance together.
        for (uint32_t i = 0; i < b.insnBits.size() && p < data + b.size(); ++i) {
          if (b.insnBits.test(i)) {
            if (runStart)
              outliner.addInsnSequence(b, *b.owner, runStart, p,
                                       b.vma + static_cast<uint32_t>(runStart - data));
            runStart = nullptr;
          } else if (!runStart) {
            runStart = p;
          }
          p += arch->instructionSize(p);
        }
        // A run that reaches the end of the block has no marked instruction to close it, so it is
        // passed on here.
        if (runStart)
          outliner.addInsnSequence(b, *b.owner, runStart, p,
                                   b.vma + static_cast<uint32_t>(runStart - data));
      }
    }
  }
}

}  // namespace pa
