/*
 * Rewrites object files in place so that repeated code sequences become calls to shared bodies.
 * The Add methods group the edits by file and must run before Apply, which handles one file at a
 * time: it adds the new bodies, swaps sequences for calls, corrects the remaining offsets and
 * saves. Files are tied together by symbol name: the file holding a body defines the symbol, and
 * others refer to it as undefined. The edits and their byte buffers have to stay alive and
 * unchanged until Apply returns, since the ELF writer keeps pointers to them.
 */
#include "pa/OutlineWriter.h"

#include "pa/Arch.h"
#include "pa/PAElf.h"
#include "pa/PAException.h"

namespace pa {

OutlineWriter::OutlineWriter(uint32_t callRelocationType, bool useRela,
                             std::vector<std::string> paths, uint32_t codeType, uint32_t codeFlags,
                             uint32_t codeAlign)
    : callRelocationType_(callRelocationType),
      useRela_(useRela),
      paths_(std::move(paths)),
      codeType_(codeType),
      codeFlags_(codeFlags),
      codeAlign_(codeAlign) {}

void OutlineWriter::AddReplacementEdits(const std::vector<ReplacementEdit *> &edits) {
  for (ReplacementEdit *r : edits)
    replacements_[r->address.file][r->address.obj][r->address.sec].push_back(r);
}

void OutlineWriter::AddInsertionEdits(const std::vector<InsertionEdit *> &edits) {
  for (InsertionEdit *i : edits) {
    insertions_[i->file][i->obj].push_back(i);
    names_.emplace(i, ".__pa__" + std::to_string(i->index));
  }
}

void OutlineWriter::AddFixups(const std::vector<FixupEntry> &fixups) {
  for (const FixupEntry &f : fixups)
    fixups_[f.targetIdentity.file][f.targetIdentity.obj].push_back(f);
}

std::vector<std::string> OutlineWriter::Apply() {
  std::vector<std::string> rewritten;
  for (uint32_t file = 1; file <= paths_.size(); ++file) {
    auto edits = replacements_.find(file);
    // Files without a replacement aren't opened, so insertions or fixups alone don't cause a
    // rewrite.
    if (edits == replacements_.end()) continue;
    ElfWriter writer(paths_[file - 1].c_str());
    std::map<InsertionEdit *, uint32_t> symbols = ApplyInsertionEdits(writer, file);
    for (auto &[obj, sections] : edits->second) {
      for (auto &[sec, list] : sections) {
        for (ReplacementEdit *r : list) {
          if (r->call.size() > r->length)
            PA_THROW("Replacement cannot be longer than original sequence");
          // ReplaceData closes the gap after each call, so shift has to equal the bytes already
          // removed before this place in the section. If an earlier edit put a 4-byte call over 8
          // bytes, one at 0x40 needs shift 4 and lands at 0x3C.
          uint32_t pos = r->address.off - r->shift;
          writer.ReplaceData(sec, pos, r->length, r->call);
          auto symbol = symbols.find(r->insertion);
          // The body lives in another file, so an undefined symbol (section 0) is created. Storing
          // it in symbols lets later calls in this file share it.
          if (symbol == symbols.end())
            symbol =
                symbols.emplace(r->insertion, writer.CreateSymbol(names_[r->insertion].c_str(), 0))
                    .first;
          auto type = static_cast<uint8_t>(callRelocationType_);
          if (useRela_)
            writer.CreateReloc(type, sec, pos, symbol->second, 0);
          else
            writer.CreateReloc(type, sec, pos, symbol->second);
          // These relocations belonged to the code just replaced. Their entries are neutralised
          // rather than deleted, because identity.off is an entry index and deleting one would
          // renumber those behind it.
          for (Relocation *x : r->relocations) {
            writer.SetRelocOffset(x->identity.sec, x->identity.off, 0);
            writer.SetRelocType(x->identity.sec, x->identity.off, arch->noneRelocationType());
          }
        }
      }
    }
    ApplyFixups(writer, file);
    // Each file is saved before the next is opened, so when a later file throws, the earlier ones
    // are already rewritten.
    writer.Save();
    rewritten.push_back(paths_[file - 1]);
  }
  return rewritten;
}

std::map<InsertionEdit *, uint32_t> OutlineWriter::ApplyInsertionEdits(ElfWriter &writer,
                                                                       uint32_t file) {
  std::map<InsertionEdit *, uint32_t> result;
  auto forFile = insertions_.find(file);
  if (forFile == insertions_.end()) return result;
  for (auto &[obj, list] : forFile->second) {
    for (InsertionEdit *ins : list) {
      const std::string &name = names_[ins];
      uint32_t section = writer.CreateSection(name.c_str(), codeType_, codeFlags_,
                                              static_cast<uint32_t>(ins->body.size()), 1,
                                              codeAlign_, 0, 0, ins->body.data(), ELF_T_BYTE);
      result[ins] = writer.CreateSymbol(name.c_str(), section);
      if (ins->replacements.empty()) PA_THROW("Insertion without replacements.");
      // The body's relocations are copied from an occurrence in the same file, because
      // symbolIdentity.off is a symbol index that holds only in that file's symbol table.
      const ReplacementEdit *own = nullptr;
      for (const ReplacementEdit *r : ins->replacements)
        if (r->address.file == file) {
          own = r;
          break;
        }
      if (!own) PA_THROW("No ReplacementEdit found in file containing InsertionEdit");
      for (const Relocation *x : own->relocations) {
        // Rebased from the original section to the new one: a relocation at 0x124 in a sequence
        // starting at 0x120 gets offset 4.
        uint32_t offset = x->place.off - own->address.off;
        uint32_t symbol = x->symbolIdentity.off;
        if (!useRela_) {
          writer.CreateReloc(x->type, section, offset, symbol);
          continue;
        }
        int32_t addend = x->addend();
        // The copied relocation needs the same addend correction as its original. The entry's
        // apply flag isn't consulted here, so a fixup that ApplyFixups skips still counts for the
        // copy.
        for (const FixupEntry &f : fixups_[x->place.file][x->place.obj]) {
          if (f.kind == fixupRelocAddend && f.target == x) {
            addend -= f.delta;
            break;
          }
        }
        writer.CreateReloc(x->type, section, offset, symbol, addend);
      }
    }
  }
  return result;
}

void OutlineWriter::ApplyFixups(ElfWriter &writer, uint32_t file) {
  auto forFile = fixups_.find(file);
  if (forFile == fixups_.end()) return;
  for (auto &[obj, list] : forFile->second) {
    // Each value is worked out from the tables in memory, not from the file, so two fixups of one
    // kind for the same target don't add up: the later overwrites the earlier. One entry must
    // therefore carry the whole delta, as when offset 0x80 with delta 6 becomes 0x7A.
    for (const FixupEntry &e : list) {
      if (!e.apply) continue;
      switch (e.kind) {
        case fixupRelocOffset: {
          const Relocation *r = e.relocation();
          writer.SetRelocOffset(e.targetIdentity.sec, e.targetIdentity.off,
                                r->place.off - static_cast<uint32_t>(e.delta));
          break;
        }
        case fixupRelocAddend: {
          const Relocation *r = e.relocation();
          writer.SetRelocAddend(e.targetIdentity.sec, e.targetIdentity.off, r->addend() - e.delta);
          break;
        }
        case fixupSymbolValue: {
          uint32_t value = e.symbol()->value - static_cast<uint32_t>(e.delta);
          writer.UpdateSymbol(e.targetIdentity.off, [&](GElf_Sym &s) { s.st_value = value; });
          break;
        }
        case fixupSymbolSize: {
          uint32_t size = e.symbol()->size - static_cast<uint32_t>(e.delta);
          writer.UpdateSymbol(e.targetIdentity.off, [&](GElf_Sym &s) { s.st_size = size; });
          break;
        }
        default:
          PA_THROW("Unknown Fixup type");
      }
    }
  }
}

}  // namespace pa
