/*
 * Runs the whole outlining pass over the temporary copies of the input files. For each object it
 * reads symbols, then relocations, then code sections into one shared ProgramModel, so that
 * repeats are searched across all inputs at once. The outliner's callbacks turn accepted repeats
 * into edits and note the relocations they consume. The fixup table works out what the removed
 * bytes change, and the writer applies edits and fixups to the copies.
 */
#include "pa/PAPass.h"

#include <algorithm>
#include <iostream>
#include <set>

#include "pa/Arch.h"
#include "pa/CodeOutliner.h"
#include "pa/CommandLine.h"
#include "pa/FixupTable.h"
#include "pa/OutlineWriter.h"
#include "pa/PAElf.h"
#include "pa/PAException.h"
#include "pa/ProgramModel.h"
#include "pa/arch/zep/Callbacks.h"

namespace pa {

namespace {

// The attributes of the first code section laid out in the run; the
// outlined procedures' sections get them.
struct CodeAttributes {
  bool known = false;
  uint32_t type = 0, flags = 0, align = 0;
};

// Empty sections do not count as code, so later steps can rely on a nonzero size.
bool isCodeSection(const Elf32_Shdr &h) {
  return h.sh_type == SHT_PROGBITS && (h.sh_flags & SHF_EXECINSTR) && h.sh_size != 0;
}

// Reserved indices such as SHN_ABS and SHN_COMMON name no section header, so they are refused
// before GetSection is asked for one.
bool isCodeSectionIndex(const ElfObject &object, uint32_t index) {
  if (index == SHN_UNDEF || index >= SHN_LORESERVE || index >= NumSections(object)) return false;
  return isCodeSection(*GetSection(object, index).header);
}

// Must run before readRelocations and readSections for the same object: the first looks symbols up
// by identity, the second keeps only sections that have a function symbol.
void readSymbols(const ElfObject &object, ObjectTables &tables) {
  const std::vector<std::string> &ignoredNames = options.paIgnoreFunction;
  forEachSymbol(object, [&](const SymbolEntry &e) {
    const GElf_Sym &sym = e.sym;
    std::string name = e.name ? e.name : "";
    uint8_t type = GELF_ST_TYPE(sym.st_info);
    bool inCode = isCodeSectionIndex(object, sym.st_shndx);
    // An ignored symbol can still be recorded; it only carries the flag.
    bool ignored =
        std::find(ignoredNames.begin(), ignoredNames.end(), name) != ignoredNames.end() ||
        arch->isExcludedSymbol(sym);
    // Besides functions, code-section symbols and the frame helpers, every
    // other symbol defined in code is kept, so that its value follows the
    // code it names when bytes before it are removed.
    bool record = type == STT_FUNC || (type == STT_SECTION && inCode) ||
                  arch->isSpecialHelper(sym, name) ||
                  (inCode && type != STT_SECTION && type != STT_FILE && e.index != 0);
    if (!record) return;
    auto s = std::make_unique<Symbol>();
    // The object offset tells apart objects that come from the same input file, whose symbol table
    // and entry indices may be equal.
    s->identity = {object.fileNumber(), object.offset, e.symtabIndex, e.index};
    s->name = tables.intern(name);
    s->size = static_cast<uint32_t>(sym.st_size);
    s->section = sym.st_shndx;
    // Bit 0 is cleared, so a value of 0x121 is stored as 0x120.
    s->value = static_cast<uint32_t>(sym.st_value) & ~1u;
    s->dataRegion = arch->isDataSymbol(sym, name) ? 1 : 0;
    s->isFunction = type == STT_FUNC;
    s->isSectionSymbol = type == STT_SECTION;
    s->ignored = ignored;
    tables.addSymbol(std::move(s));
  });
}

void readRelocations(const ElfObject &object, ObjectTables &tables) {
  uint32_t file = object.fileNumber();
  for (RelocationIterator it(object.handle); it.valid(); it.advance()) {
    // GElf keeps the type in the low part of r_info and the symbol index in the upper 32 bits:
    // 0x0000000500000012 is type 18 against symbol 5.
    uint32_t type = static_cast<uint32_t>(it.r_info & 0xFF);
    if (!arch->isKnownRelocationType(type)) {
      std::cout << "Warning: unrecognized relocation type: " << type << " in object " << object.name
                << std::endl;
      // The relocation is kept under this substitute type rather than dropped, so its place stays
      // known.
      type = 128;
    }
    uint32_t symbolIndex = static_cast<uint32_t>(it.r_info >> 32);
    Address symbolIdentity{file, object.offset, it.symtabSection, symbolIndex};
    auto found = tables.symbolsById.find(symbolIdentity);
    std::unique_ptr<Relocation> r;
    // A REL entry has no addend field of its own; only the RELA form passes one on.
    if (it.sectionType == SHT_REL)
      r = std::make_unique<RelRelocation>();
    else
      r = std::make_unique<RelaRelocation>(static_cast<int32_t>(it.addend));
    r->type = static_cast<uint8_t>(type);
    r->identity = {file, object.offset, it.relocSection, it.entryIndex};
    r->place = {file, object.offset, it.target, it.r_offset};
    // A symbol that readSymbols did not record leaves a null pointer here. The identity stored
    // next still tells which symbol was meant.
    r->symbol = found == tables.symbolsById.end() ? nullptr : found->second;
    r->symbolIdentity = symbolIdentity;
    tables.addRelocation(std::move(r));
  }
}

Elf_Data *GetData(const ElfSection &section) {
  Elf_Data *data = elf_getdata(section.scn, nullptr);
  if (!data) PA_ELF_THROW("elf_getdata");
  return data;
}

// The key with offset 0 sorts before any function of the section, so the first entry at or after
// it decides: if it lies in another section, this one has no function.
bool hasFunctionSymbol(const ObjectTables &t, uint32_t file, uint32_t obj, uint32_t sec) {
  auto it = t.functionsByPlace.lower_bound({file, obj, sec, 0});
  return it != t.functionsByPlace.end() && it->first.file == file && it->first.obj == obj &&
         it->first.sec == sec;
}

void readSections(const ElfObject &object, const TempFile &copy, ProgramModel &model,
                  CodeAttributes &code) {
  // Done even when no section qualifies, so each object read gets its own group in the model.
  model.beginObject();
  uint32_t count = NumSections(object);
  // Index 0 is the reserved null section of ELF.
  for (uint32_t index = 1; index < count; ++index) {
    ElfSection section = GetSection(object, index);
    const char *rawName = GetSectionName(section);
    std::string name = rawName ? rawName : "";
    auto skip = [&](const char *why) {
      if (verboseOutput)
        std::cout << "Skipping " << object.name << "(" << name << ") - " << why << std::endl;
    };
    if (copy.removedSections.count(name)) {
      skip("section discarded by linker");
      continue;
    }
    if (!isCodeSection(*section.header)) {
      skip("not an instruction section");
      continue;
    }
    if (!hasFunctionSymbol(model.tables, object.fileNumber(), object.offset, index)) {
      skip("does not have any function symbols");
      continue;
    }
    // Only the first section that passes all the checks sets the attributes. If none does, they
    // stay zero.
    if (!code.known) {
      code = {true, section.header->sh_type, section.header->sh_flags,
              section.header->sh_addralign};
    }
    Elf_Data *data = GetData(section);
    // A null buffer is accepted only together with size zero.
    if (!data->d_buf && data->d_size) PA_ELF_THROW("elf_getdata");
    model.layOutSection(object.fileNumber(), object.offset, index,
                        static_cast<const uint8_t *>(data->d_buf),
                        static_cast<uint32_t>(data->d_size));
  }
}

void printStatistics(const OutlinerStats &s) {
  // Guards the division when no code was laid out. A gain of 50 out of 2000 bytes prints as 2.5
  // percent.
  double percent = s.totalBytes ? s.gain * 100.0 / s.totalBytes : 0.0;
  std::cout << "insns: " << s.insns << " (considered: " << s.considered << ", unique: " << s.unique
            << "), seqs: " << s.seqs << ", occs: " << s.occs << ", gain: " << s.gain << " of "
            << s.totalBytes << "bytes (" << percent << " %), elapsed time: " << s.elapsedSeconds
            << std::endl;
}

}  // namespace

// The steps depend on their order: the model must be complete before the search, the edits before
// the fixups, and the fixups before writing. Errors leave as exceptions; the return value is 0
// otherwise.
int run_pa_pass(FileManager &files, std::vector<std::string> &rewritten) {
  CodeOutliner outliner(arch->minSequenceLength());
  // Has to come before the call encoding, call size and relocation type are asked for, since the
  // options can change them.
  arch->Init(options.archOptions);

  ProgramModel model;
  CodeAttributes code;
  // Files are numbered from 1 in the order of tempFiles(). The path list for the writer is built
  // in that same order.
  uint32_t n = 0;
  for (const TempFile &copy : files.tempFiles()) {
    ++n;
    ElfFile elf(copy.tempPath.c_str(), n);
    for (; elf.objectName(); elf.NextObject()) {
      ElfObject object = elf.object();
      readSymbols(object, model.tables);
      readRelocations(object, model.tables);
      readSections(object, copy, model, code);
    }
  }
  feedRepeatFinder(model, outliner);

  OutlineEdits edits;
  edits.callEncoding = arch->callEncoding();
  edits.returnEncoding = arch->returnEncoding();
  // Filled while repeats are processed and then handed to the fixup table, so it must outlive
  // both.
  std::set<Relocation *> consumed;
  ProgramContext context{&model.tables, &model.map, &model.functions};
  outliner.findRepeatedSequences(
      [&](OutlineInfo &info, uint32_t &seqLen, uint32_t *vmas, uint32_t &numOccs,
          uint32_t &startOffset) {
        return getOutlineInfoCB(context, model.map, info, seqLen, vmas, numOccs, startOffset);
      },
      [&](uint32_t type, uint32_t seqLen, const uint32_t *vmas, uint32_t count) {
        return processRepeatedSequenceCB(model.map, model.tables, consumed, edits, context, type,
                                         seqLen, vmas, count);
      });
  if (verboseOutput) printStatistics(outliner.stats());

  FixupTable fixups(model.tables, consumed);
  // The delta is the number of bytes that disappear at the edit: a 10-byte sequence replaced by a
  // 4-byte call removes 6.
  for (auto &[vma, r] : edits.replacements)
    fixups.AdjustEntries(vma, r->length - static_cast<uint32_t>(r->call.size()));

  std::vector<std::string> paths;
  for (const TempFile &copy : files.tempFiles()) paths.push_back(copy.tempPath);
  OutlineWriter writer(arch->callRelocationType(), arch->usesRelaRelocations(), paths, code.type,
                       code.flags, code.align);
  // The writer gets plain pointers; edits keeps ownership and has to live until Apply returns.
  std::vector<ReplacementEdit *> replacements;
  for (auto &[vma, r] : edits.replacements) replacements.push_back(r.get());
  std::vector<InsertionEdit *> insertions;
  for (auto &i : edits.insertions) insertions.push_back(i.get());
  std::vector<FixupEntry> changed;
  // Entries whose delta stayed 0 need no rewriting and are left out.
  for (auto &[key, e] : fixups.entries())
    if (e.delta != 0) changed.push_back(e);
  writer.AddReplacementEdits(replacements);
  writer.AddInsertionEdits(insertions);
  writer.AddFixups(changed);
  rewritten = writer.Apply();
  return 0;
}

}  // namespace pa
