// elf: the ELF container writer and identification.
#include "elf.h"

#include <cstring>
#include <string>

#include "alert.h"
#include "dwarf_accessors.h"
#include "encode.h"
#include "elf_ext.h"
#include "elfdw_settings.h"
#include "msgids.h"
#include "zvdebug.h"

namespace {

// Sizes of the ELF32 records in the file. They must match what the put functions below store: ten
// 32-bit fields make 40 bytes, eight make 32.
constexpr unsigned EHDR_SIZE = 52, SHDR_SIZE = 40, PHDR_SIZE = 32, SYM_SIZE = 16;
// Symbol flag bits of the model.
constexpr uint32_t SYM_LOCAL = 2, SYM_DABS = 16;
// Psect flag bits of the model.
constexpr uint32_t SEG_WRITE = 1, SEG_EXEC = 2, SEG_NOSPACE = 4;
enum : uint8_t { STB_LOCAL = 0, STB_GLOBAL = 1 };
enum : uint8_t { STT_NOTYPE = 0, STT_OBJECT = 1, STT_FUNC = 2, STT_SECTION = 3, STT_FILE = 4 };

// Searched from the top by substring, so the order of rows decides: KOR14E is also part of
// KOR14EX, and finds 0x43 only because that row stands before 0x47.
const struct OsAbiRow {
  uint32_t value;
  const char *description;
} osabi_table[] = {
    {0x20, "Vendrel Technology (KOR12) base-line KOR"},
    {0x21, "Vendrel Technology (KOR12E) enhanced base-line KOR"},
    {0x23, "Vendrel Technology (KOR12IE) enhanced base-line KOR with interrupts"},
    {0x42, "Vendrel Technology (KOR14) mid-range KOR"},
    {0x43, "Vendrel Technology (KOR14E) enhanced mid-range KOR"},
    {0x47, "Vendrel Technology (KOR14EX) enhanced mid-range KOR with extended RAM"},
    {0x82, "Vendrel Technology KOR18"},
    {0x86, "Vendrel Technology KOR18 (KOR18X) with extended RAM"},
    {0x8E, "Vendrel Technology KOR18 (KOR18XV) with extended RAM and multi-vector interrupts"},
    {0, "UNIX System V Revision 4"},
    {1, "HP-UX"},
    {2, "NetBSD"},
    {3, "Linux"},
    {4, "Hurd"},
    {6, "Solaris"},
    {7, "AIX"},
    {8, "IRIX"},
    {9, "FreeBSD"},
    {10, "TRU64 UNIX"},
    {11, "Novell Modesto"},
    {12, "OpenBSD"},
    {0x61, "ARM"},
    {0xFF, "Standalone (embedded)"},
};

// The extensions in the order they are asked.
const ElfExtension *const extensions[] = {&elf_ext_kor18, &elf_ext_kor, &elf_ext_default};

// The zero defaults matter: an untouched record is the null section that ELF requires at index 0.
struct SectionHeader {
  uint32_t sh_name = 0, sh_type = 0, sh_flags = 0, sh_addr = 0, sh_offset = 0, sh_size = 0,
           sh_link = 0, sh_info = 0, sh_addralign = 0, sh_entsize = 0;
};

struct ProgramHeader {
  uint32_t p_type = 0, p_offset = 0, p_vaddr = 0, p_paddr = 0, p_filesz = 0, p_memsz = 0,
           p_flags = 0, p_align = 0;
};

// State of one elf_write call. A record's position in sections is its section index, and the
// string tables grow until their sizes are taken, after which nothing may be added to them.
struct ElfWriter {
  FILE *stream = nullptr;
  const char *outputName = nullptr;
  uint64_t offset = 0;  // the current output offset
  std::string strtab, shstrtab;
  std::vector<SectionHeader> sections;
  std::vector<ProgramHeader> programs;
  std::vector<uint8_t> symbols;  // the entries as written
  uint32_t osabi = 0;
};

// The result is the table size before the append. With the leading zero in place, a first name of
// four letters gets 1 and the next name gets 6. Equal names are stored again, and a null name
// becomes an empty one.
uint32_t add_string(std::string *table, const char *name) {
  uint32_t at = static_cast<uint32_t>(table->size());
  table->append(name ? name : "");
  table->push_back('\0');
  return at;
}

// Writes at the current offset and advances it; a short write is the
// fatal message the caller names.
bool write_at(ElfWriter *w, uint64_t offset, const void *bytes, uint64_t n) {
  // With nothing to write the bytes pointer is not touched, so it may be null. Otherwise the data
  // goes to the offset given, and w->offset stays as it is; advancing it is left to the callers.
  if (n == 0) return true;
  if (std::fseek(w->stream, static_cast<long>(offset), SEEK_SET) != 0) return false;
  return std::fwrite(bytes, 1, n, w->stream) == n;
}

void write_or_fail(ElfWriter *w, const void *bytes, uint64_t n) {
  if (!write_at(w, w->offset, bytes, n)) alert_fatal(msg::write_error_on, w->outputName);
  w->offset += n;
}

// The storage class decides first; the DABS flag counts only for a symbol without one, which then
// becomes an object instead of untyped.
uint8_t symbol_type(const ElfSymbolIn &s) {
  switch (s.sdbClass) {
    case ELF_SDB_DATA:
    case ELF_SDB_AUTO:
      return STT_OBJECT;
    case ELF_SDB_FUNCTION:
      return STT_FUNC;
    case ELF_SDB_MODULE:
      return STT_SECTION;
    case ELF_SDB_FILENAME:
      return STT_FILE;
    case ELF_SDB_NONE:
      break;
  }
  return (s.flags & SYM_DABS) ? STT_OBJECT : STT_NOTYPE;
}

// Appends one 16-byte entry per symbol and its name to strtab. The extension must have been
// selected before, since it supplies the st_other byte.
void elf_add_symbols(ElfWriter *w, uint32_t sectionIndex,
                     const std::vector<const ElfSymbolIn *> &list) {
  if (w->symbols.empty()) w->symbols.assign(SYM_SIZE, 0);  // the null symbol
  const ElfExtension *ext = elf_current_extension();
  for (const ElfSymbolIn *s : list) {
    uint8_t entry[SYM_SIZE] = {};
    put32(entry, add_string(&w->strtab, s->name));
    put32(entry + 4, s->value);
    // The size field; in ELF a zero here means that no size is known.
    put32(entry + 8, 0);
    uint8_t binding = (s->flags & SYM_LOCAL) ? STB_LOCAL : STB_GLOBAL;
    // Binding goes in the high four bits and type in the low four: a global function is 1 << 4 | 2
    // = 0x12, a local object 0x01.
    entry[12] = static_cast<uint8_t>(binding << 4 | symbol_type(*s));
    entry[13] = ext->symbol_other(s);
    // Section index 0 would mark the symbol as undefined in ELF, so absolute symbols get the
    // reserved index instead.
    put16(entry + 14, sectionIndex == 0 ? SHN_ABS : sectionIndex);
    w->symbols.insert(w->symbols.end(), entry, entry + SYM_SIZE);
  }
}

// The array order is the file layout, and put32 returns the position behind the field it stored.
void put_section_header(uint8_t *p, const SectionHeader &h) {
  const uint32_t fields[] = {h.sh_name, h.sh_type, h.sh_flags, h.sh_addr,      h.sh_offset,
                             h.sh_size, h.sh_link, h.sh_info,  h.sh_addralign, h.sh_entsize};
  for (uint32_t f : fields) p = put32(p, f);
}

// In ELF32 the flags come seventh, just before the alignment; the 64-bit layout has them second.
void put_program_header(uint8_t *p, const ProgramHeader &h) {
  const uint32_t fields[] = {h.p_type,   h.p_offset, h.p_vaddr, h.p_paddr,
                             h.p_filesz, h.p_memsz,  h.p_flags, h.p_align};
  for (uint32_t f : fields) p = put32(p, f);
}

// Stores 16 identification bytes, two 16-bit, five 32-bit and six 16-bit fields, together the 52
// bytes of EHDR_SIZE.
void put_elf_header(uint8_t *p, const ElfHeader &h) {
  std::memcpy(p, h.e_ident, 16);
  p += 16;
  p = put16(p, h.e_type);
  p = put16(p, h.e_machine);
  p = put32(p, h.e_version);
  p = put32(p, h.e_entry);
  p = put32(p, h.e_phoff);
  p = put32(p, h.e_shoff);
  p = put32(p, h.e_flags);
  p = put16(p, h.e_ehsize);
  p = put16(p, h.e_phentsize);
  p = put16(p, h.e_phnum);
  p = put16(p, h.e_shentsize);
  p = put16(p, h.e_shnum);
  put16(p, h.e_shstrndx);
}

// Section name and type of a note of the TMF map file.
void note_section(const char *note, std::string *name, uint32_t *type) {
  // Only these two names, matched exactly, get types of their own; a note called abc becomes
  // section .abc with the general note type.
  if (std::strcmp(note, "codecov_info") == 0) {
    *name = ".codecov_info";
    *type = SHT_CODECOV_INFO;
  } else if (std::strcmp(note, "codecov_info_hdr") == 0) {
    *name = ".codecov_info.hdr";
    *type = SHT_CODECOV_INFO_HDR;
  } else {
    *name = std::string(".") + note;
    *type = SHT_NOTE_PSECT;
  }
}

}  // namespace

uint32_t elf_osabi_value(const std::vector<const char *> &words) {
  for (const char *word : words) {
    // strstr finds an empty word in any text, so without this test such a word would select the
    // first row.
    if (!word || !*word) continue;
    for (const OsAbiRow &row : osabi_table)
      if (std::strstr(row.description, word)) return row.value;
  }
  return 0;
}

// A number that no row has, such as 5, gives null, so the caller must test the result before
// printing it.
const char *elf_osabi_name(uint32_t value) {
  for (const OsAbiRow &row : osabi_table)
    if (row.value == value) return row.description;
  return nullptr;
}

int elf_select_machine() {
  uint32_t osabi = elf_osabi_value(elfdw_settings.processorWords);
  // The first extension that accepts the value wins and becomes the one that elf_current_extension
  // returns to the writer.
  for (const ElfExtension *ext : extensions) {
    if (ext->is_for(osabi)) {
      elf_set_extension(ext);
      return 1;
    }
  }
  alert_msg(msg::could_not_find_valid_elf_output);
  return 0;
}

int elf_identify(FILE *stream) {
  // The whole 52-byte header must be there, although only the first seven bytes are examined.
  // Reading starts at the current stream position, which the caller has to set.
  uint8_t h[EHDR_SIZE];
  bool verbose = elfdw_settings.verbosity >= 2;
  if (std::fread(h, 1, EHDR_SIZE, stream) != EHDR_SIZE) {
    if (verbose) std::fprintf(stderr, "ELF header too short\n");
    return 0;
  }
  if (h[0] != 0x7F || h[1] != 'E' || h[2] != 'L' || h[3] != 'F') {
    if (verbose) std::fprintf(stderr, "Magic number not ELF\n");
    return 0;
  }
  if (h[4] != 1) {
    if (verbose) std::fprintf(stderr, "Not 32 bit ELF\n");
    return 0;
  }
  if (h[5] != 1 && h[5] != 2) {
    if (verbose) std::fprintf(stderr, "Not big or little-endian ELF (%d)\n", h[5]);
    return 0;
  }
  // Data encoding 2 is big-endian and gives 1, encoding 1 gives 0. The setting is shared:
  // elf_write derives its own identification byte from it.
  encode_state.byteOrder = h[5] == 2 ? 1 : 0;
  if (h[6] != 1) {
    if (verbose) std::fprintf(stderr, "Unsupported ELF Version %d\n", h[6]);
    return 0;
  }
  return 1;
}

// Leaves room for the ELF header, then writes segment data, symbol names, symbols, DWARF sections,
// notes, section names, section headers and program headers. The ELF header comes last because its
// offsets and counts are known only then.
int elf_write(FILE *stream, const char *outputName, const ElfModelIn &model) {
  if (!elf_select_machine()) return 0;
  const ElfExtension *ext = elf_current_extension();
  // Must precede dwarfWrite below, because the DWARF buffers scale lengths and offsets through the
  // current accessor table.
  dwarf_set_accessors(ext->accessors());

  ElfWriter w;
  w.stream = stream;
  w.outputName = outputName;
  w.osabi = elf_osabi_value(elfdw_settings.processorWords);
  uint32_t osabi = w.osabi;
  DB_ASSERT(osabi != 0);

  ElfHeader eh;
  const uint8_t ident[] = {0x7F, 'E',
                           'L',  'F',
                           1,    static_cast<uint8_t>(encode_state.byteOrder ? 2 : 1),
                           1,    static_cast<uint8_t>(osabi)};
  // Only eight of the sixteen bytes are copied; the rest keep the zeros of ElfHeader.
  std::memcpy(eh.e_ident, ident, sizeof ident);
  eh.e_type = 2;
  eh.e_machine = ELF_MACHINE;
  eh.e_version = 1;
  eh.e_ehsize = EHDR_SIZE;
  eh.e_phentsize = PHDR_SIZE;
  eh.e_shentsize = SHDR_SIZE;

  w.offset = EHDR_SIZE;
  // The leading zero byte makes offset 0 the empty name, which the null symbol and the null
  // section refer to.
  w.strtab.assign(1, '\0');
  w.shstrtab.assign(1, '\0');
  w.sections.emplace_back();
  // The first entry describes the program-header table itself.  The table
  // lies after the section headers, outside every loaded segment, and a
  // PT_PHDR entry is only allowed for a table that is part of the memory
  // image: the entry is written as PT_NULL, which readers skip, with the
  // table's offset and size kept.
  ProgramHeader table;
  table.p_type = PT_NULL;
  w.programs.push_back(table);

  // Absolute symbols first, in the symbol table's section ABS.
  std::vector<const ElfSymbolIn *> list;
  for (const ElfSymbolIn &s : model.symbols)
    if (s.segment == 0) list.push_back(&s);
  // This call is needed even for an empty list, as it puts the null symbol in front of all others.
  elf_add_symbols(&w, 0, list);

  for (size_t i = 0; i < model.segments.size(); ++i) {
    const ElfSegmentIn &seg = model.segments[i];
    // A delta of 0 counts as 1, which keeps the divisions below defined. With delta 2, the byte
    // address 0x100 is written as 0x80, while sizes stay in bytes.
    const uint32_t delta = seg.delta ? seg.delta : 1;
    // One-based, so it serves both as the position that data records name and as the section
    // index, index 0 being the null section.
    const uint32_t position = static_cast<uint32_t>(i + 1);
    SectionHeader sh;
    sh.sh_name = add_string(&w.shstrtab, seg.name);
    sh.sh_addr = static_cast<uint32_t>(seg.loadAddress / delta);
    sh.sh_size = static_cast<uint32_t>(seg.size);
    sh.sh_offset = static_cast<uint32_t>(w.offset);

    uint64_t extent = 0;
    for (const ElfDataIn &d : model.data) {
      // Data below the load address is passed over; the unsigned subtraction that follows would
      // wrap around.
      if (d.segment != position || d.address < seg.loadAddress) continue;
      uint64_t at = d.address - seg.loadAddress;
      if (!write_at(&w, w.offset + at, d.bytes, d.length))
        alert_fatal(msg::write_error_on, outputName);
      // The extent is the end of the furthest piece, not the sum: 4 bytes at 0 and 2 bytes at 8
      // give 10. Where pieces overlap, the later one in the list overwrites the earlier.
      if (at + d.length > extent) extent = at + d.length;
    }
    if (seg.size != 0) {
      ProgramHeader ph;
      ph.p_type = PT_LOAD;
      ph.p_offset = sh.sh_offset;
      ph.p_vaddr = static_cast<uint32_t>(seg.linkAddress / delta);
      ph.p_paddr = static_cast<uint32_t>(seg.loadAddress / delta);
      // File size is what was written, memory size the whole segment; a loader fills the
      // difference with zeros.
      ph.p_filesz = static_cast<uint32_t>(extent);
      ph.p_memsz = static_cast<uint32_t>(seg.size);
      ph.p_flags = PF_R;
      if (seg.flags & SEG_WRITE) ph.p_flags |= PF_W;
      if (seg.flags & SEG_EXEC) ph.p_flags |= PF_X;
      w.programs.push_back(ph);
    }
    // Both conditions are needed: a no-space segment that did receive data has bytes in the file
    // and stays PROGBITS.
    sh.sh_type = (extent == 0 && (seg.flags & SEG_NOSPACE)) ? SHT_NOBITS : SHT_PROGBITS;
    uint32_t flags = SHF_ALLOC;
    if (seg.flags & SEG_WRITE) flags |= SHF_WRITE;
    if (seg.flags & SEG_EXEC) flags |= SHF_EXECINSTR;
    if (seg.eeprom) flags |= SHF_EEDATA;
    sh.sh_flags = ext->section_flags(&seg, extent, flags);
    w.sections.push_back(sh);
    // Moved only now, since the pieces above were placed relative to the segment's start.
    w.offset += extent;

    list.clear();
    // Symbols name a segment by its number field, unlike data records, which use the position. The
    // test for 0 keeps out the absolute symbols already written.
    for (const ElfSymbolIn &s : model.symbols)
      if (s.segment != 0 && s.segment == seg.number) list.push_back(&s);
    elf_add_symbols(&w, position, list);
  }

  // Runs before the table offsets, counts and name index are filled in, so anything the hook
  // stores in those fields is overwritten.
  ext->set_header(&eh);
  SectionHeader strtab;
  strtab.sh_name = add_string(&w.shstrtab, ".strtab");
  strtab.sh_type = SHT_STRTAB;
  strtab.sh_offset = static_cast<uint32_t>(w.offset);
  strtab.sh_size = static_cast<uint32_t>(w.strtab.size());
  write_or_fail(&w, w.strtab.data(), w.strtab.size());
  // Taken before the push, so it is the index strtab is about to get; symtab links to it for its
  // names.
  const uint32_t strtabIndex = static_cast<uint32_t>(w.sections.size());
  w.sections.push_back(strtab);

  SectionHeader symtab;
  symtab.sh_name = add_string(&w.shstrtab, ".symtab");
  symtab.sh_type = SHT_SYMTAB;
  symtab.sh_offset = static_cast<uint32_t>(w.offset);
  symtab.sh_size = static_cast<uint32_t>(w.symbols.size());
  symtab.sh_link = strtabIndex;
  symtab.sh_entsize = SYM_SIZE;
  write_or_fail(&w, w.symbols.data(), w.symbols.size());
  w.sections.push_back(symtab);

  if (elfdw_settings.dwarfEnabled && model.dwarfWrite) {
    std::vector<DwarfSectionRecord> records;
    model.dwarfWrite(&records);
    for (const DwarfSectionRecord &r : records) {
      // Skipped before the name is added, so an empty section leaves neither a header nor a
      // string.
      if (r.contents.empty()) continue;
      SectionHeader sh;
      sh.sh_name = add_string(&w.shstrtab, r.name);
      sh.sh_type = ext->dwarfSectionType;
      sh.sh_offset = static_cast<uint32_t>(w.offset);
      sh.sh_size = static_cast<uint32_t>(r.contents.size());
      // write_at is called directly so that the message can name the section; the offset must then
      // be advanced by hand.
      if (!write_at(&w, w.offset, r.contents.data(), r.contents.size()))
        alert_fatal(msg::error_writing_elf_dwarf_section_on, r.name, outputName);
      w.offset += r.contents.size();
      w.sections.push_back(sh);
    }
  }

  for (const ElfNoteIn &note : model.notes) {
    std::string name;
    SectionHeader sh;
    note_section(note.name, &name, &sh.sh_type);
    sh.sh_name = add_string(&w.shstrtab, name.c_str());
    sh.sh_offset = static_cast<uint32_t>(w.offset);
    sh.sh_size = note.length;
    w.sections.push_back(sh);
    write_or_fail(&w, note.data, note.length);
  }

  SectionHeader shstrtab;
  // The table's own name has to go in before its size is taken, and no section name may be added
  // afterwards.
  shstrtab.sh_name = add_string(&w.shstrtab, ".shstrtab");
  shstrtab.sh_type = SHT_STRTAB;
  shstrtab.sh_offset = static_cast<uint32_t>(w.offset);
  shstrtab.sh_size = static_cast<uint32_t>(w.shstrtab.size());
  // Index before the push, count after it. With three segments and no DWARF or notes, .shstrtab
  // gets index 6 and e_shnum is 7, the null section included.
  eh.e_shstrndx = static_cast<uint16_t>(w.sections.size());
  w.sections.push_back(shstrtab);
  eh.e_shnum = static_cast<uint16_t>(w.sections.size());
  write_or_fail(&w, w.shstrtab.data(), w.shstrtab.size());

  eh.e_shoff = static_cast<uint32_t>(w.offset);
  std::vector<uint8_t> headers(w.sections.size() * SHDR_SIZE);
  for (size_t i = 0; i < w.sections.size(); ++i)
    put_section_header(headers.data() + i * SHDR_SIZE, w.sections[i]);
  write_or_fail(&w, headers.data(), headers.size());

  eh.e_phoff = static_cast<uint32_t>(w.offset);
  eh.e_phnum = static_cast<uint16_t>(w.programs.size());
  // Completes the entry reserved at the start, possible only now that the table's place and length
  // are known: with two loaded segments it has three entries, 96 bytes.
  w.programs[0].p_offset = eh.e_phoff;
  w.programs[0].p_filesz = w.programs[0].p_memsz = PHDR_SIZE * eh.e_phnum;
  headers.assign(w.programs.size() * PHDR_SIZE, 0);
  for (size_t i = 0; i < w.programs.size(); ++i)
    put_program_header(headers.data() + i * PHDR_SIZE, w.programs[i]);
  write_or_fail(&w, headers.data(), headers.size());

  uint8_t header[EHDR_SIZE];
  put_elf_header(header, eh);
  // Going back to 0 makes write_or_fail fill the 52 bytes left free at the start. The stream
  // therefore ends up behind the header, not at the end of the file.
  w.offset = 0;
  write_or_fail(&w, header, EHDR_SIZE);
  return 1;
}
