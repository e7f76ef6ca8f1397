// ohexec: objhexer's binary image and executable formats: the binary
// writer, MS-DOS executable, command file, COFF, the 0x601A and 64-byte
// header files, the segmented "MV" file and the x.out-style file, with their
// relocation and symbol tables.
#include "alert.h"
#include "msgids.h"
#include "ohimage.h"
#include "ohobject.h"
#include "ohoptions.h"
#include "ohoutput.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Turns the finished memory image into one output file, with out_writeOutput choosing the writer
// by output kind. Most writers call out_writeBinary with a base that leaves room for a header,
// build that header in a byte vector, and then seek back to write it along with any symbol and
// relocation tables. write_mv instead copies the image segment by segment. Section bounds come
// from the special symbols of the shared oh_object. out_placeRelocations stores its table in the
// image rather than the file, so it has to run before out_writeOutput.
uint32_t sym(OhSpecial s) { return oh_object.special[s]; }

// A negative offset is refused before the cast to off_t, so a bad layout calculation ends in the
// same alert as a failed seek.
void seek_to(int64_t offset) {
  if (offset < 0 || fseeko(oh_output.file, static_cast<off_t>(offset), SEEK_SET) != 0)
    alert_fatal(msg::write_error_on, oh_output.name.c_str());
}

void write_at(int64_t offset, const void *bytes, size_t n) {
  seek_to(offset);
  out_write(bytes, n);
}

// Pads the file with zero bytes up to `size`.
void extend_to(int64_t size) {
  // Writers seek back to fill in headers, so the current position says nothing about the file's
  // length; it has to be measured from the end. A file already at least `size` long is left as it
  // is.
  if (fseeko(oh_output.file, 0, SEEK_END) != 0)
    alert_fatal(msg::write_error_on, oh_output.name.c_str());
  int64_t at = ftello(oh_output.file);
  static const uint8_t zeros[1024] = {};
  while (at < size) {
    size_t n = static_cast<size_t>(std::min<int64_t>(size - at, sizeof zeros));
    out_write(zeros, n);
    at += static_cast<int64_t>(n);
  }
}

// The callers place address 0 directly behind their header and compute file offsets as address
// plus header size, so an image starting higher is refused. An empty image passes, because
// img_lowest gives 0 for it too.
void require_text_at_zero(void) {
  if (img_lowest() != 0) alert_fatal(msg::text_does_not_start_at_0);
}

std::vector<uint8_t> field16(uint32_t v) {
  std::vector<uint8_t> b(2);
  out_field(b.data(), 2, v);
  return b;
}

void put16(std::vector<uint8_t> &buf, size_t at, uint32_t v) { out_field(buf.data() + at, 2, v); }
void put32(std::vector<uint8_t> &buf, size_t at, uint32_t v) { out_field(buf.data() + at, 4, v); }

// Rounds up to a multiple of 4, so 5 becomes 8 and 8 stays 8; round16 does the same for 16.
uint32_t round4(uint32_t v) { return (v + 3u) & ~3u; }
uint32_t round16(uint32_t v) { return (v + 15u) & ~15u; }

// ---------------------------------------------------------------------------
// Relocation tables

bool dos_header_form(void) {
  // True when the relocation table goes into the MS-DOS header itself. dos_layout, write_msdos and
  // out_placeRelocations all ask this same question and must agree, or the table would be written
  // twice or not at all. If the object defines the symbol, the table goes to its address in the
  // image instead.
  return oh_outputKind() == OH_OUT_MSDOS && oh_keepsLong() && oh_opts.relocSymbol == "Dos_hdr" &&
         !oh_object.relocSymbolDefined;
}

uint32_t reloc_address(const OhReloc &r) { return (static_cast<uint32_t>(r.high) << 16) | r.low; }

// The 0x601A form: ascending addresses, the first as u32, the others as
// distances in bytes (254 at most a byte; 1 stands for 254 and more to come).
std::vector<uint8_t> compressed_relocations(void) {
  std::vector<uint8_t> out;
  // No relocations gives no bytes at all, not even a terminator, and the callers then skip the
  // write.
  if (oh_object.relocs.empty()) return out;
  std::vector<uint32_t> addresses;
  for (const OhReloc &r : oh_object.relocs) addresses.push_back(reloc_address(r));
  // Distances are unsigned, so the addresses must ascend before they are subtracted.
  std::sort(addresses.begin(), addresses.end());
  out.resize(4);
  out_field(out.data(), 4, addresses[0]);
  for (size_t i = 1; i < addresses.size(); ++i) {
    uint32_t d = addresses[i] - addresses[i - 1];
    // A distance of 510 becomes 1, 1, 2: two steps of 254 and a remainder of 2. Exactly 254 still
    // fits in a single byte.
    while (d > 254) {
      out.push_back(1);
      d -= 254;
    }
    out.push_back(static_cast<uint8_t>(d));
  }
  // A zero byte ends the list, and a second one is added where needed to keep the table's length
  // even.
  out.push_back(0);
  if (out.size() % 2) out.push_back(0);
  return out;
}

// ---------------------------------------------------------------------------
// MS-DOS executable and command file

struct DosLayout {
  uint32_t headerSize = 256;
  uint32_t minAlloc = 0;
  uint32_t maxAlloc = 0;
};

DosLayout dos_layout(void) {
  DosLayout l;
  uint32_t count = oh_object.relocCount;
  // The table starts at offset 80 with 4 bytes an entry, so 256 bytes hold up to 44 entries.
  // Beyond that the header grows in steps of 16, because its size is stored in 16-byte units: 45
  // entries take 180 bytes, rounded up to 192, which gives 272.
  if (dos_header_form() && count >= 41) l.headerSize = ((4 * count + 12) & ~15u) + 80;
  uint32_t t = 0x1000F;
  if (oh_opts.extraGiven) {
    // The sum is made in 64 bits so that a large extra cannot wrap before it is capped at 0xFFFFF,
    // the top of the 1 MB address space.
    uint64_t top = static_cast<uint64_t>(sym(OH_HBSS)) + oh_opts.extra;
    t = top > 0xFFFFF ? 0xFFFFF : static_cast<uint32_t>(top + 15);
  }
  // Both amounts are in 16-byte paragraphs. With data ending at 0x2000 and no extra given, the
  // maximum is (0xE00F >> 4) + 2 = 0xE02. The minimum covers the bss plus 4096 bytes and is held
  // down to the maximum.
  l.maxAlloc = ((t - sym(OH_HDATA)) >> 4) + 2;
  l.minAlloc = std::min((sym(OH_HBSS) - sym(OH_HDATA) + 4096) / 16, l.maxAlloc);
  return l;
}

void write_msdos(void) {
  require_text_at_zero();
  DosLayout l = dos_layout();
  bool form1 = dos_header_form();
  // A base of minus the header size puts address 0 right after the header, whose bytes are filled
  // in further down.
  out_writeBinary(-static_cast<int64_t>(l.headerSize));
  // The end of each section is its base plus its length. The larger of the two counts, since
  // either section may lie last.
  uint32_t dataEnd = sym(OH_BDATA) + sym(OH_HDATA) - sym(OH_LDATA);
  uint32_t textEnd = sym(OH_BTEXT) + sym(OH_HTEXT) - sym(OH_LTEXT);
  uint32_t fileSize = l.headerSize + std::max(dataEnd, textEnd);
  std::vector<uint8_t> h(72, 0);
  put16(h, 0, 0x5A4D);
  // The size is stored as the bytes used in the last 512-byte page and the number of pages rounded
  // up: 1000 bytes give 488 and 2.
  put16(h, 2, fileSize % 512);
  put16(h, 4, (fileSize + 511) / 512);
  put16(h, 6, form1 ? oh_object.relocCount : 0);
  put16(h, 8, l.headerSize / 16);
  put16(h, 10, l.minAlloc);
  put16(h, 12, l.maxAlloc);
  bool stack = sym(OH_BSTACK) != 0;
  // Without a stack section the stack shares the data segment and starts 2048 bytes above the bss.
  // That lies inside the 4096 bytes dos_layout adds to the minimum allocation.
  put16(h, 14, stack ? sym(OH_BSTACK) / 16 : sym(OH_BDATA) / 16);
  put16(h, 16, stack ? sym(OH_HSTACK) : sym(OH_HBSS) + 2048);
  put16(h, 20, oh_object.start & 0xFFFF);
  put16(h, 24, form1 ? 80 : 0);
  write_at(0, h.data(), h.size());
  if (form1) {
    std::vector<uint8_t> table;
    for (const OhReloc &r : oh_object.relocs) {
      // Each entry is an offset below 16 and then a segment. With high 1 and low 0x2345 the
      // address is 0x12345, stored as offset 5 and segment 0x1234.
      std::vector<uint8_t> a = field16(r.low % 16), b = field16(r.high * 4096u + r.low / 16);
      table.insert(table.end(), a.begin(), a.end());
      table.insert(table.end(), b.begin(), b.end());
    }
    write_at(80, table.data(), table.size());
  }
  // The image may stop short of the section ends, so the file is padded to the size the header
  // states.
  extend_to(fileSize);
}

void write_cmd8(void) {
  require_text_at_zero();
  DosLayout l = dos_layout();
  out_writeBinary(-128);
  std::vector<uint8_t> h(128, 0);
  // Group sizes are in 16-byte paragraphs, rounded up.
  uint32_t code = (sym(OH_BDATA) + 15) / 16;
  h[0] = 1;
  put16(h, 1, code);
  put16(h, 5, code);
  put16(h, 7, code);
  // The data group must also hold the fixup table: 4 bytes an entry plus 4 for the two counts. The
  // 19 is those 4 plus 15 for rounding up. With 100 bytes of data and 3 fixups, 131 / 16 gives 8
  // paragraphs, enough for the 116 bytes needed.
  uint32_t p = (sym(OH_BBSS) + 4 * oh_object.relocCount - sym(OH_BDATA) + 19) / 16;
  h[9] = 2;
  put16(h, 10, p);
  put16(h, 14, p + l.minAlloc);
  put16(h, 16, p + l.maxAlloc);
  write_at(0, h.data(), h.size());
  if (!oh_keepsLong() || oh_object.relocs.empty()) return;
  std::vector<OhReloc> fix = oh_object.relocs;
  if (fix.size() > 7500) alert_fatal(msg::too_many_segment_fixups);
  // Sorting by group first lets the check below look at just the two ends: if the first entry is
  // in group 1 and the last is not above 2, those between are in range as well. A table with no
  // group 1 entry is refused.
  std::stable_sort(fix.begin(), fix.end(), [](const OhReloc &a, const OhReloc &b) {
    if (a.group != b.group) return a.group < b.group;
    return reloc_address(a) < reloc_address(b);
  });
  if (fix.front().group != 1 || fix.back().group > 2) alert_fatal(msg::bad_segment_fixups);
  std::vector<uint8_t> out;
  // Each group is written as a count followed by its entries, so a group without fixups still
  // contributes a zero count.
  for (uint8_t group = 1; group <= 2; ++group) {
    uint32_t n = 0;
    for (const OhReloc &r : fix) n += r.group == group;
    std::vector<uint8_t> c = field16(n);
    out.insert(out.end(), c.begin(), c.end());
    for (const OhReloc &r : fix) {
      if (r.group != group) continue;
      uint32_t a = reloc_address(r);
      std::vector<uint8_t> x = field16(a % 16), y = field16(a / 16);
      out.insert(out.end(), x.begin(), x.end());
      out.insert(out.end(), y.begin(), y.end());
    }
  }
  // Goes straight into the file over what out_writeBinary wrote there, which is why
  // out_placeRelocations leaves this case alone. The 128 is the header in front of address 0.
  write_at(static_cast<int64_t>(oh_object.relocAddress) + 128, out.data(), out.size());
}

// ---------------------------------------------------------------------------
// COFF

int16_t coff_section(const OhSymbol &s) {
  // The results 1 to 3 follow the order of the section headers in write_coff; 0 is an undefined
  // symbol and -1 an absolute one. Just the first letter of the psect name is looked at, so both
  // "_TEXT" and "text" give 1.
  if (s.psect.empty()) return (s.flags & 6) ? 0 : -1;
  char c = s.psect[0];
  if (c == '_' || c == 't') return 1;
  if (c == 'd') return 2;
  if (c == 'b') return 3;
  return -1;
}

void write_coff(void) {
  uint32_t h = sym(OH_BTEXT);
  // The headers take 168 bytes: 48 for the file and optional headers and 3 times 40 for the
  // sections. Text cannot start in the file before that, so a lower nonzero base is reported and
  // raised.
  if (h != 0 && h < 168) {
    alert_msg(msg::text_offset_too_low_in_coff);
    h = 168;
  }
  if (h == 0) h = 168;
  uint32_t d = sym(OH_BDATA);
  if (oh_opts.coffT && d == 0) d = sym(OH_HTEXT);
  // Makes the text base land at file offset h. A base of 0x1000 gives h 0x1000 and maps addresses
  // to equal offsets; a base of 0 gives -168.
  out_writeBinary(static_cast<int64_t>(sym(OH_BTEXT)) - h);
  uint32_t tsize = round4(sym(OH_HTEXT) - sym(OH_LTEXT));
  uint32_t dsize = round4(sym(OH_HDATA) - sym(OH_LDATA));
  uint32_t bsize = round4(sym(OH_HBSS) - sym(OH_LBSS));
  uint32_t symOffset = h + d + dsize;
  const std::vector<OhSymbol> &syms = oh_object.symbols;
  std::vector<uint8_t> hd(168, 0);
  put16(hd, 0, oh_opts.coffMagic);
  put16(hd, 2, 3);
  put32(hd, 4, static_cast<uint32_t>(oh_output.now));
  put32(hd, 8, symOffset);
  put32(hd, 12, static_cast<uint32_t>(syms.size()));
  put16(hd, 16, 28);
  put16(hd, 18, 0x207);
  put16(hd, 20, oh_opts.coffT ? 0x107 : 0x10B);
  put32(hd, 24, tsize);
  put32(hd, 28, dsize);
  put32(hd, 32, bsize);
  put32(hd, 36, oh_object.start);
  put32(hd, 40, sym(OH_LTEXT));
  put32(hd, 44, sym(OH_LDATA));
  struct Section {
    const char *name;
    uint32_t address, size, offset, flags;
  } sections[3] = {{".text", sym(OH_LTEXT), tsize, h, 0x20},
                   {".data", sym(OH_LDATA), dsize, h + d, 0x40},
                   {".bss", sym(OH_LBSS), bsize, 0, 0x80}};
  // Section headers start at 48, 88 and 128 and end at 168, where the text may begin. The address
  // goes in twice, as physical and as virtual address. The .bss entry has file offset 0 because it
  // has no bytes in the file.
  for (int i = 0; i < 3; ++i) {
    size_t at = 48 + 40 * static_cast<size_t>(i);
    memcpy(hd.data() + at, sections[i].name, strlen(sections[i].name));
    put32(hd, at + 8, sections[i].address);
    put32(hd, at + 12, sections[i].address);
    put32(hd, at + 16, sections[i].size);
    put32(hd, at + 20, sections[i].offset);
    put32(hd, at + 36, sections[i].flags);
  }
  write_at(0, hd.data(), hd.size());
  // The string table opens with its own 4-byte length, and name offsets count from there. The
  // names "main" and "x" get offsets 4 and 9, and the total length is 11.
  std::vector<uint8_t> table, strings(4, 0);
  for (const OhSymbol &s : syms) {
    std::vector<uint8_t> e(18, 0);
    // The first 4 bytes of the entry stay zero, which marks the name as held in the string table,
    // whatever its length.
    put32(e, 4, static_cast<uint32_t>(strings.size()));
    put32(e, 8, s.value);
    put16(e, 12, static_cast<uint16_t>(coff_section(s)));
    e[16] = 2;
    table.insert(table.end(), e.begin(), e.end());
    strings.insert(strings.end(), s.name.begin(), s.name.end());
    strings.push_back(0);
  }
  // The length, which includes its own 4 bytes, is known once the last name has been added.
  out_field(strings.data(), 4, static_cast<uint32_t>(strings.size()));
  table.insert(table.end(), strings.begin(), strings.end());
  write_at(symOffset, table.data(), table.size());
}

// ---------------------------------------------------------------------------
// 0x601A and 64-byte header files

void write_601a(void) {
  require_text_at_zero();
  const std::vector<OhSymbol> &syms = oh_object.symbols;
  // This changes the image, not the file, so it must come before out_writeBinary. img_store raises
  // an alert if different data was already stored at addresses 2 to 5.
  if (oh_opts.pValue) {
    uint8_t v[4];
    out_field(v, 4, oh_opts.pValue);
    img_store(2, v, 4);
  }
  out_writeBinary(-28);
  std::vector<uint8_t> h(28, 0);
  put16(h, 0, 0x601A);
  put32(h, 2, sym(OH_HTEXT));
  // Data is measured from the end of text to the start of bss, so a gap between text and data
  // counts as data.
  put32(h, 6, sym(OH_LBSS) - sym(OH_HTEXT));
  put32(h, 10, sym(OH_HBSS) - sym(OH_LBSS));
  put32(h, 14, static_cast<uint32_t>(14 * syms.size()));
  write_at(0, h.data(), h.size());
  int64_t at = static_cast<int64_t>(sym(OH_BDATA)) + sym(OH_HDATA) + 28;
  std::vector<uint8_t> table;
  for (const OhSymbol &s : syms) {
    std::vector<uint8_t> e(14, 0);
    // At most 7 characters are copied, so the eighth byte of the name field stays zero as a
    // terminator.
    memcpy(e.data(), s.name.data(), std::min<size_t>(s.name.size(), 7));
    uint16_t type = 0;
    char c = s.psect.empty() ? '\0' : s.psect[0];
    if (c == '_' || c == 't')
      type = 0xA200;
    else if (c == 'b')
      type = 0xA100;
    else if (c == 'd')
      type = 0xA400;
    put16(e, 8, type);
    put32(e, 10, s.value);
    table.insert(table.end(), e.begin(), e.end());
  }
  if (!table.empty()) write_at(at, table.data(), table.size());
  // The relocations follow the symbol table directly, or take its place when there are no symbols.
  std::vector<uint8_t> relocs = compressed_relocations();
  if (!relocs.empty())
    write_at(at + static_cast<int64_t>(table.size()), relocs.data(), relocs.size());
}

void write_hdr64(void) {
  require_text_at_zero();
  out_writeBinary(-64);
  std::vector<uint8_t> h(64, 0);
  put32(h, 0, 0x04100301);
  put32(h, 8, 64);
  put32(h, 16, sym(OH_HTEXT));
  put32(h, 24, sym(OH_HDATA) - sym(OH_LDATA));
  uint32_t n = oh_opts.stackSize;
  // An object with data but no bss can have a bss end of 0. Subtracting the data end from it would
  // wrap to a huge size, so the size field is left at zero and the stack is placed above the data
  // instead.
  if (sym(OH_HDATA) == 0 || sym(OH_HBSS) != 0) {
    put32(h, 32, sym(OH_HBSS) - sym(OH_HDATA));
    put32(h, 48, sym(OH_HBSS) + n);
  } else {
    put32(h, 48, sym(OH_HDATA) + n);
  }
  write_at(0, h.data(), h.size());
  std::vector<uint8_t> relocs = compressed_relocations();
  if (!relocs.empty())
    write_at(static_cast<int64_t>(sym(OH_BDATA)) + sym(OH_HDATA) + 64, relocs.data(),
             relocs.size());
}

// ---------------------------------------------------------------------------
// Segmented "MV" and x.out-style files

uint32_t in_file(const OhSegment &seg) {
  // The image's highest address is one past the last byte stored. A segment loaded at 0x100 with
  // length 0x80 and a highest address of 0x140 has 0x40 bytes in the file; one starting at or
  // beyond the highest has none.
  uint64_t high = oh_image.highest;
  if (seg.load >= high) return 0;
  return static_cast<uint32_t>(std::min<uint64_t>(seg.length, high - seg.load));
}

// Psect names are compared whole here, not by first letter as in coff_section, and an unlisted
// name counts as 3. A global symbol in "text" gets 2 + 32 = 34.
uint16_t xsym_type(const OhSymbol &s) {
  uint16_t t = 3;
  if (s.psect.empty())
    t = 1;
  else if (s.psect == "_TEXT" || s.psect == "text" || s.psect == "ltext")
    t = 2;
  else if (s.psect == "bss" || s.psect == "lbss")
    t = 4;
  if (s.flags & OBJ_SYM_GLOBAL) t += 32;
  return t;
}

// Makes the fixed 16 bytes without the name. write_mv collects the names behind the last entry,
// while write_xout puts each name right after its own entry.
std::vector<uint8_t> xsym_entry(const OhSymbol &s) {
  std::vector<uint8_t> e(16, 0);
  put16(e, 0, xsym_type(s));
  put16(e, 2, s.selector);
  put32(e, 8, s.value);
  return e;
}

void write_mv(void) {
  std::vector<OhSegment> &segs = oh_object.segments;
  bool is386 = sym(OH_IS386) != 0;
  size_t n = segs.size();
  // Rounds the lengths in the object itself, before in_file and the comparisons below use them.
  for (OhSegment &s : segs) s.length = round16(s.length);
  // r is the file offset of load address 0 for the segment at hand. Each segment's relocations
  // follow its data and push later segments back, so r grows by their size. With two segments r
  // starts at 152; 3 relocations of 4 bytes in the first make it 164 for the second.
  uint64_t r = 40 + 56 * n;
  std::vector<uint8_t> desc(56 * n, 0);
  uint64_t end = r;
  for (size_t i = 0; i < n; ++i) {
    OhSegment &s = segs[i];
    uint32_t bytes = in_file(s);
    uint32_t relocSize = static_cast<uint32_t>(s.relocs.size() * (is386 ? 4 : 2));
    uint64_t offset = r + s.load;
    // A segment with fewer bytes in the file than its length changes type, and the change stays in
    // the object.
    if (bytes < s.length) s.type = OH_SEG_SHORT;
    size_t at = 56 * i;
    put16(desc, at, s.type);
    put16(desc, at + 2, s.selector);
    put32(desc, at + 8, static_cast<uint32_t>(offset));
    put32(desc, at + 12, bytes);
    put32(desc, at + 16, s.length);
    put32(desc, at + 20, relocSize);
    put32(desc, at + 24, static_cast<uint32_t>(s.relocs.size()));
    std::vector<uint8_t> data(bytes);
    for (uint32_t k = 0; k < bytes; ++k) {
      uint8_t v = 0;
      bool written = false;
      // img_peek fails just where no page exists. Unwritten bytes inside a page already carry the
      // page fill.
      if (!img_peek(static_cast<uint64_t>(s.load) + k, v, written))
        v = oh_opts.fillGiven ? img_gapFillByte(static_cast<uint64_t>(s.load) + k) : 0;
      data[k] = v;
    }
    for (uint32_t off : s.relocs) {
      uint8_t f[4];
      out_field(f, is386 ? 4 : 2, off);
      data.insert(data.end(), f, f + (is386 ? 4 : 2));
    }
    if (!data.empty()) write_at(static_cast<int64_t>(offset), data.data(), data.size());
    end = std::max<uint64_t>(end, offset + data.size());
    r += relocSize;
  }
  std::vector<uint8_t> entries, names;
  for (const OhSymbol &s : oh_object.symbols) {
    std::vector<uint8_t> e = xsym_entry(s);
    entries.insert(entries.end(), e.begin(), e.end());
    names.insert(names.end(), s.name.begin(), s.name.end());
    names.push_back(0);
  }
  entries.insert(entries.end(), names.begin(), names.end());
  // Symbols start behind the furthest segment end, relocations included. The header needs that
  // offset too, so it is written after them.
  if (!entries.empty()) write_at(static_cast<int64_t>(end), entries.data(), entries.size());
  std::vector<uint8_t> h(40, 0);
  put16(h, 0, 0x564D);
  put16(h, 2, static_cast<uint32_t>(40 + 56 * n));
  put16(h, 4, static_cast<uint32_t>(n));
  put16(h, 8, oh_object.start & 0xFFFF);
  // Takes the first segment still typed OH_SEG_CODE after the loop above; if there is none the
  // field stays zero.
  for (const OhSegment &s : segs)
    if (s.type == OH_SEG_CODE) {
      put16(h, 10, s.selector);
      break;
    }
  uint32_t flags = is386 ? 8 : 4;
  if (sym(OH_LARGE_CODE)) flags += 2;
  if (sym(OH_LARGE_DATA)) flags += 1;
  put16(h, 12, flags);
  put16(h, 14, oh_opts.aValue);
  put32(h, 16, static_cast<uint32_t>(end));
  put32(h, 24, static_cast<uint32_t>(oh_object.symbols.size()));
  write_at(0, h.data(), h.size());
  if (!desc.empty()) write_at(40, desc.data(), desc.size());
}

void write_xout(void) {
  std::vector<OhSegment> &segs = oh_object.segments;
  size_t n = segs.size();
  for (OhSegment &s : segs) s.length = round16(s.length);
  // A 96-byte header plus one 56-byte entry for each segment and one more for the symbols: 96 + 56
  // * (n + 1).
  uint32_t headerSize = static_cast<uint32_t>(56 * n + 152);
  out_writeBinary(-static_cast<int64_t>(headerSize));
  uint32_t code = 0, init = 0, uninit = 0;
  uint64_t end = headerSize;
  std::vector<uint8_t> table(56 * (n + 1), 0);
  uint32_t previous = headerSize;
  for (size_t i = 0; i < n; ++i) {
    OhSegment &s = segs[i];
    uint32_t bytes = in_file(s);
    // A segment with load address 0 takes the file offset of the segment before it, or the end of
    // the headers if it is the first.
    uint32_t offset = s.load == 0 ? previous : s.load + headerSize;
    previous = offset;
    if (s.type == OH_SEG_CODE) code += s.length;
    if (s.type == OH_SEG_DATA && !(s.flags & OH_SEGF_STACK)) {
      init += bytes;
      uninit += s.length - bytes;
    }
    size_t at = 56 * i;
    put16(table, at, s.type);
    // Adds 4 to the flags when part of the segment is not in the file.
    put16(table, at + 2, s.flags + (bytes < s.length ? 4 : 0));
    put16(table, at + 4, s.selector);
    put32(table, at + 8, offset);
    put32(table, at + 16, bytes);
    put32(table, at + 24, s.length);
    put32(table, at + 32, s.link);
    // Counts the full length, including bytes absent from the file, so the symbols lie clear of
    // each segment's whole range.
    end = std::max<uint64_t>(end, static_cast<uint64_t>(s.load) + headerSize + s.length);
  }
  uint64_t symOffset = (end + 15) & ~uint64_t{15};
  std::vector<uint8_t> symbols;
  for (const OhSymbol &s : oh_object.symbols) {
    std::vector<uint8_t> e = xsym_entry(s);
    symbols.insert(symbols.end(), e.begin(), e.end());
    symbols.insert(symbols.end(), s.name.begin(), s.name.end());
    symbols.push_back(0);
  }
  // The extra last table entry describes the symbols, whose size is known only after they are
  // built.
  size_t at = 56 * n;
  put16(table, at, 3);
  put16(table, at + 2, 1);
  put32(table, at + 8, static_cast<uint32_t>(symOffset));
  put32(table, at + 16, static_cast<uint32_t>(symbols.size()));
  put32(table, at + 24, static_cast<uint32_t>(symbols.size()));
  std::vector<uint8_t> h(96, 0);
  put16(h, 0, 0x0206);
  put16(h, 2, 80);
  put32(h, 8, code);
  put32(h, 16, init);
  put32(h, 24, uninit);
  put32(h, 32, static_cast<uint32_t>(symbols.size()));
  const std::string &f = oh_opts.xFlavour;
  h[56] = f == "3" ? 'J' : 'i';
  h[57] = 'd';
  uint32_t magic = 0xD807 + (f == "ll" ? 0x60 : f == "l" ? 0x40 : f == "3l" ? 0x20 : 0);
  put16(h, 58, magic);
  write_at(0, h.data(), h.size());
  write_at(96, table.data(), table.size());
  if (!symbols.empty()) write_at(static_cast<int64_t>(symOffset), symbols.data(), symbols.size());
}

}  // namespace

void out_placeRelocations(void) {
  if (!oh_keepsRelocations()) return;
  OhOutputKind kind = oh_outputKind();
  // These kinds write their relocations into the file themselves, so a copy in the image would be
  // a duplicate. The command file and MV kinds do so just for long relocations; otherwise their
  // table goes into the image here.
  if (dos_header_form() || kind == OH_OUT_601A || kind == OH_OUT_HDR64) return;
  if (kind == OH_OUT_CMD8 && oh_keepsLong()) return;
  if (kind == OH_OUT_MV && oh_keepsLong()) return;
  const OhObject &ob = oh_object;
  std::vector<uint8_t> table;
  auto le16 = [&table](uint32_t v) {
    table.push_back(static_cast<uint8_t>(v));
    table.push_back(static_cast<uint8_t>(v >> 8));
  };
  // The table is a 16-bit count followed by the entries, low byte first. Two long relocations take
  // 2 + 2 * 4 = 10 bytes, and an empty list still stores the zero count.
  le16(static_cast<uint32_t>(ob.relocs.size()));
  for (const OhReloc &r : ob.relocs) {
    le16(r.low);
    if (oh_keepsLong()) le16(r.high);
  }
  img_store(ob.relocSymbolDefined ? ob.relocAddress : 0, table.data(), table.size());
}

// base is the address that falls at file offset 0; a negative one leaves room for a header. Pages
// are written in ascending pieces of at most m bytes, before rounding. With rounding 4 and data
// from 6 up to 9, the piece covers addresses 4 to 11.
void out_writeBinary(int64_t base) {
  const uint32_t r = oh_opts.rounding;
  const uint32_t m = oh_opts.maxLength >= 1 && oh_opts.maxLength <= 1023 ? oh_opts.maxLength : 1024;
  int64_t previousEnd = -1;  // address after the last piece written
  for (OhPage *page : img_sortedPages()) {
    uint64_t from = page->low;
    if (r) from -= from % r;
    uint64_t to = page->end;
    while (from < to) {
      uint64_t n = std::min<uint64_t>(m, to - from);
      if (r && n % r) n += r - n % r;
      std::vector<uint8_t> bytes(n);
      for (uint64_t i = 0; i < n; ++i) {
        uint8_t v = 0;
        bool written = false;
        // Rounding can carry a piece into a page that does not exist; those bytes become 0xFF.
        if (!img_peek(from + i, v, written)) v = 0xFF;
        bytes[i] = v;
      }
      int64_t offset = static_cast<int64_t>(from) - base;
      if (offset < 0)
        alert_fatal(msg::data_at_address_0x_lies_below, static_cast<unsigned long>(from),
                    static_cast<unsigned long>(base));
      // Nothing is filled ahead of the first piece, as previousEnd is still -1 then.
      if (previousEnd >= 0 && static_cast<int64_t>(from) > previousEnd) {
        std::vector<uint8_t> gap(static_cast<size_t>(static_cast<int64_t>(from) - previousEnd));
        for (size_t i = 0; i < gap.size(); ++i)
          gap[i] = img_gapFillByte(static_cast<uint64_t>(previousEnd) + i);
        write_at(previousEnd - base, gap.data(), gap.size());
      }
      write_at(offset, bytes.data(), bytes.size());
      // Rounding can make a piece reach past its page, so the end must never move back.
      previousEnd = std::max<int64_t>(previousEnd, static_cast<int64_t>(from + n));
      from += n;
    }
  }
  // fillCount is compared as an end address, not as a number of bytes to add: data ending at 0x180
  // with a count of 0x200 gets 128 fill bytes. An empty image gets none.
  if (oh_opts.countGiven && previousEnd >= 0 &&
      static_cast<int64_t>(oh_opts.fillCount) > previousEnd) {
    std::vector<uint8_t> gap(static_cast<size_t>(oh_opts.fillCount - previousEnd));
    for (size_t i = 0; i < gap.size(); ++i)
      gap[i] = img_gapFillByte(static_cast<uint64_t>(previousEnd) + i);
    write_at(previousEnd - base, gap.data(), gap.size());
  }
}

void out_writeOutput(void) {
  OhOutputKind kind = oh_outputKind();
  switch (kind) {
    case OH_OUT_BINARY:
      // Without a given base the file begins with the lowest stored byte. A base above that
      // address ends in out_writeBinary's alert.
      out_writeBinary(oh_opts.baseGiven ? static_cast<int64_t>(oh_opts.base)
                                        : static_cast<int64_t>(img_lowest()));
      break;
    case OH_OUT_MSDOS:
      write_msdos();
      break;
    case OH_OUT_CMD8:
      write_cmd8();
      break;
    case OH_OUT_COFF:
      write_coff();
      break;
    case OH_OUT_601A:
      write_601a();
      break;
    case OH_OUT_HDR64:
      write_hdr64();
      break;
    case OH_OUT_MV:
      write_mv();
      break;
    case OH_OUT_XOUT:
      write_xout();
      break;
    default:
      out_writeText(kind);
      break;
  }
}
