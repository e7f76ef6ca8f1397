// ohobject: reading the linked object and the checksum list.
#include "ohobject.h"

#include "alert.h"
#include "msgids.h"
#include "ohimage.h"
#include "ohoptions.h"
#include "ohoutput.h"

#include <algorithm>
#include <cctype>
#include <cstring>

// Turns the records of the linked object into what the output writers need: data bytes go to the
// paged image, while symbols, segments, relocations and the start address gather in oh_object.
// oh_readObject passes the records to the read functions until END, and oh_finishImage then makes
// the changes that need the whole image. Record order matters: the byte order from IDENT serves
// the decoding of what follows, and relocations are relative to the latest TEXT record. The
// checksum list is parsed separately and takes effect only in oh_finishImage.
OhObject oh_object;

namespace {

// The order must match enum OhSpecial, because oh_specialIndex returns a position in this table
// and other code uses the enum's constants for the same slots.
const char *const kSpecialNames[OH_SPECIAL_COUNT] = {
    "__Htext",    "__Hdata",    "__Hbss", "__Ldata",    "__Hstack", "__Bstack",
    "__Bdata",    "__H_TEXT",   "__Bbss", "__Ltext",    "__Lbss",   "__Btext",
    "large_code", "large_data", "is386",  "atxsegadr_", "__L_TEXT", "__B_TEXT",
};

// A body that does not hold the fields its type needs.
[[noreturn]] void bad_body(void) { alert_fatal(msg::incomplete_record); }

// Names outside the table are ignored; when a name is defined again, the later value replaces the
// earlier one.
void take_special(const std::string &name, uint32_t value) {
  int i = oh_specialIndex(name);
  if (i < 0) return;
  oh_object.special[i] = value;
  oh_object.specialDefined[i] = true;
}

// Whether SYM records matter for this run.
// The 0x601A and 64-byte headers hold the sizes that the special symbols
// give, so those formats read the symbols also without a symbol table.
bool reads_symbols(void) {
  const OhOptions &o = oh_opts;
  return !o.symbolFile.empty() || o.ub || oh_keepsRelocations() || o.motorolaSA || o.msdos ||
         o.coff || o.xout || oh_needsSegments() || o.p601a || o.hdr64;
}

void read_text(const ObjRecord &rec) {
  ObjText text;
  if (objfmt_decodeText(rec.body, oh_object.order, text) != OBJ_DECODE_OK) bad_body();
  // Set even for a note psect, whose data is dropped below, because the next RELOC record counts
  // its offsets from this address.
  oh_object.textAddress = text.offset;
  // Only psects whose PSECT record has already been read are known here, so that record must
  // precede the text it describes.
  if (oh_object.notes.count(text.psect)) return;
  if (!text.data.empty()) img_store(text.offset, text.data.data(), text.data.size());
}

void read_psect(const ObjRecord &rec) {
  ObjPsect psect;
  if (objfmt_decodePsect(rec.body, oh_object.order, psect) != OBJ_DECODE_OK) bad_body();
  if (!psect.name.empty() && (psect.flags & OBJ_PSECT_NOTE)) oh_object.notes.insert(psect.name);
}

// The group code of the command-file format, by the relocation's name.
uint8_t group_code(const std::string &name) {
  if (name == "text" || name == "_TEXT" || name == "ltext") return 1;
  if (name == "data" || name == "bss") return 2;
  return 0;
}

void keep_reloc(uint32_t address, const std::string &name) {
  OhObject &ob = oh_object;
  const OhOptions &o = oh_opts;
  // The limit covers each relocation that reaches this function, also those that end up in a
  // segment's own list or are not kept at all.
  if (ob.relocCount >= OH_MAX_RELOCS) alert_fatal(msg::too_many_relocation_items);
  ++ob.relocCount;
  if (o.segmented && oh_keepsLong()) {
    for (OhSegment &seg : ob.segments) {
      // Subtracting avoids the 32-bit overflow that load + length could give. With load 0x1000 and
      // length 0x200, address 0x11FF is stored as offset 0x1FF, and 0x1200 lies outside.
      if (address >= seg.load && address - seg.load < seg.length) {
        if (seg.relocs.size() == seg.relocs.capacity())
          seg.relocs.reserve(seg.relocs.size() + OH_SEG_RELOC_GROWTH);
        seg.relocs.push_back(address - seg.load);
        break;
      }
    }
    return;
  }
  if (!oh_keepsRelocations()) return;
  OhReloc r;
  // The address is split into halves: 0x00012345 gives low 0x2345 and high 0x0001. For short
  // relocations the high half stays 0.
  r.low = static_cast<uint16_t>(address);
  if (oh_keepsLong() || o.p601a || o.hdr64) r.high = static_cast<uint16_t>(address >> 16);
  if (o.cmd8 && oh_keepsLong()) r.group = group_code(name);
  ob.relocs.push_back(r);
}

void read_reloc(const ObjRecord &rec) {
  std::vector<ObjRelocEntry> entries;
  if (objfmt_decodeReloc(rec.body, oh_object.order, entries) != OBJ_DECODE_OK) bad_body();
  const OhOptions &o = oh_opts;
  for (const ObjRelocEntry &e : entries) {
    // Entry offsets count from the start of the last TEXT record, not from the start of the psect
    // or the image.
    uint32_t address = oh_object.textAddress + e.offset;
    // Tested before the entry's type and also when no relocations are kept; only long relocations
    // lift the limit.
    if (!oh_keepsLong() && address > 0xFFFE) alert_fatal(msg::image_too_big);
    if (o.p601a || o.hdr64) {
      // These two formats skip entries of other types, while for the rest an unexpected type ends
      // the run.
      if (e.type != 0x04) continue;
    } else if (e.type != (oh_keepsLong() ? 0x82 : 0x02)) {
      alert_fatal(msg::object_file_is_not_absolute);
    }
    keep_reloc(address, e.name);
  }
}

void read_sym(const ObjRecord &rec) {
  std::vector<ObjSymEntry> entries;
  if (objfmt_decodeSym(rec.body, oh_object.order, entries) != OBJ_DECODE_OK) bad_body();
  const OhOptions &o = oh_opts;
  OhObject &ob = oh_object;
  for (const ObjSymEntry &e : entries) {
    bool symLine = ob.symbolFile && !o.coff && !o.xout && !o.ub;
    // Only the first half of the line; the name follows in the last branch below. The branches
    // between cannot take over a started line, because check_combinations refuses a symbol file
    // together with the options that lead to them.
    if (symLine) fprintf(ob.symbolFile, "%04x ", e.value);
    if (oh_keepsRelocations() && e.name == o.relocSymbol) {
      ob.relocSymbolDefined = true;
      ob.relocAddress = e.value;
    }
    take_special(e.name, e.value);
    if (o.motorolaSA) {
      out_saLine(e.name, e.value);
    } else if (o.ub) {
      out_ubSymbol(e);
    } else if (o.coff || (o.p601a && o.pSymtab)) {
      ob.symbols.push_back(OhSymbol{e.value, e.flags, 0, e.psect, e.name});
    } else if (symLine) {
      fprintf(ob.symbolFile, "%s\n", e.name.c_str());
    }
  }
}

void read_ident(const ObjRecord &rec) {
  ObjIdent ident;
  if (objfmt_decodeIdent(rec.body, ident) != OBJ_DECODE_OK) bad_body();
  // Both copies must agree, since decoding and checksums use the one in oh_object while the image
  // keeps its own. Records read before this one are decoded with the default order.
  oh_object.order = ident.order;
  oh_image.order = ident.order;
  if (oh_opts.ub) out_ubHeader();
}

void read_segment(const ObjRecord &rec) {
  std::vector<ObjSegmentEntry> entries;
  if (objfmt_decodeSegment(rec.body, oh_object.order, entries) != OBJ_DECODE_OK) bad_body();
  for (const ObjSegmentEntry &e : entries) {
    if (oh_object.segments.size() >= OH_MAX_SEGMENTS) alert_fatal(msg::too_many_segments);
    OhSegment seg;
    seg.length = e.length;
    seg.load = e.load;
    seg.link = e.link;
    seg.selector = e.selector;
    seg.name = e.name;
    // Besides the two full names, one leading character before "text" is accepted, as in ".text"
    // or "ltext". The size test also keeps substr(1) from throwing on an empty name.
    bool text =
        e.name == "_TEXT" || e.name == "text" || (e.name.size() > 1 && e.name.substr(1) == "text");
    if (text) {
      seg.type = OH_SEG_CODE;
      seg.flags = OH_SEGF_CODE;
    } else {
      seg.type = OH_SEG_DATA;
      if (e.name == "stack") seg.flags = OH_SEGF_STACK;
    }
    if (oh_opts.xout && oh_opts.xFlavour == "3") seg.flags |= OH_SEGF_X3;
    // The flags add up: a code segment under the "3" flavour ends with 8 + 0x40 + 0x8000 = 0x8048.
    seg.flags |= OH_SEGF_ALL;
    oh_object.segments.push_back(std::move(seg));
  }
}

void read_xsym(const ObjRecord &rec) {
  std::vector<ObjXsymEntry> entries;
  if (objfmt_decodeXsym(rec.body, oh_object.order, entries) != OBJ_DECODE_OK) bad_body();
  for (const ObjXsymEntry &e : entries) {
    take_special(e.name, e.value);
    if (oh_opts.xout || oh_opts.segmented)
      oh_object.symbols.push_back(OhSymbol{e.value, e.flags, e.selector, e.psect, e.name});
    // Counts each entry, also when the options above keep it out of the symbol store.
    ++oh_object.xsymCount;
  }
}

// A scanf-like reader of the checksum list: "%x -%x%x -%x +%x" per entry,
// with blanks, line ends and comments skipped.
struct ListScanner {
  std::string text;
  size_t pos = 0;

  void skip_space() {
    while (pos < text.size() && isspace(static_cast<unsigned char>(text[pos]))) ++pos;
  }
  bool at_end() {
    skip_space();
    return pos >= text.size();
  }
  bool literal(char c) {
    skip_space();
    if (pos < text.size() && text[pos] == c) {
      ++pos;
      return true;
    }
    return false;
  }
  // Reads an optional sign, an optional 0x and hexadecimal digits. The position moves only on
  // success, so the caller can try something else at the same place. A minus sign negates modulo
  // 2^32 (-1 gives 0xFFFFFFFF), and digits beyond eight push the highest ones out.
  bool hex(uint32_t &out) {
    skip_space();
    size_t p = pos;
    bool negative = false;
    if (p < text.size() && (text[p] == '+' || text[p] == '-')) negative = text[p++] == '-';
    auto is_digit = [&](size_t i) {
      return i < text.size() && isxdigit(static_cast<unsigned char>(text[i]));
    };
    // The prefix counts only when a digit follows it; otherwise the 0 is read as a number by
    // itself and the x stays unread.
    if ((text.compare(p, 2, "0x") == 0 || text.compare(p, 2, "0X") == 0) && is_digit(p + 2)) p += 2;
    if (!is_digit(p)) return false;
    uint32_t v = 0;
    while (p < text.size() && isxdigit(static_cast<unsigned char>(text[p]))) {
      char c = text[p++];
      unsigned d = isdigit(static_cast<unsigned char>(c)) ? c - '0' : (tolower(c) - 'a' + 10);
      v = v * 16 + d;
    }
    out = negative ? 0u - v : v;
    pos = p;
    return true;
  }
};

// Comments become blanks; one still open at the end ends the list there.
std::string without_comments(const std::string &in) {
  std::string out;
  out.reserve(in.size());
  for (size_t i = 0; i < in.size(); ++i) {
    if (in.compare(i, 2, "/*") == 0) {
      size_t close = in.find("*/", i + 2);
      if (close == std::string::npos) break;
      out += ' ';
      // This is the closing slash; the loop's own increment steps past it.
      i = close + 1;
      continue;
    }
    out += in[i];
  }
  return out;
}

void store_sum(const OhChecksum &c, uint32_t sum, unsigned width) {
  uint8_t bytes[4] = {0, 0, 0, 0};
  const ObjByteOrder &order = oh_object.order;
  for (unsigned k = 0; k < width; ++k) {
    // Byte k of the sum, counted from the least significant, goes where the object's byte order
    // puts it. If order16 is {1, 0}, the sum 0x1234 is stored as 0x12, 0x34. The remainders keep
    // the index inside the value's width.
    unsigned pos = width == 1 ? 0 : width == 2 ? order.order16[k] % 2 : order.order32[k] % 4;
    bytes[pos] = static_cast<uint8_t>(sum >> (8 * k));
  }
  img_store(c.dest, bytes, width);
}

}  // namespace

const char *oh_specialName(int index) {
  return index >= 0 && index < OH_SPECIAL_COUNT ? kSpecialNames[index] : nullptr;
}

int oh_specialIndex(const std::string &name) {
  for (int i = 0; i < OH_SPECIAL_COUNT; ++i)
    if (name == kSpecialNames[i]) return i;
  return -1;
}

void oh_parseChecksumText(const std::string &text) {
  ListScanner s;
  s.text = without_comments(text);
  for (;;) {
    OhChecksum c;
    uint32_t v[5] = {0, 0, 0, 0, 0};
    // Counts the fields read so far; the nesting stops at the first one missing. "100-1FF
    // 200-201+5" gives n = 5: sum 0x100 to 0x1FF, place the result at 0x200 to 0x201 and start
    // from 5.
    int n = 0;
    if (s.hex(v[0])) {
      n = 1;
      if (s.literal('-') && s.hex(v[1])) {
        n = 2;
        if (s.hex(v[2])) {
          n = 3;
          if (s.literal('-') && s.hex(v[3])) {
            n = 4;
            if (s.literal('+') && s.hex(v[4])) n = 5;
          }
        }
      }
    }
    if (n < 3) {
      // Running out of text is a normal end only between entries, so an empty list is valid and a
      // half entry is not.
      if (n == 0 && s.at_end()) return;
      alert_fatal(msg::syntax_error_in_checksum_list);
    }
    c.first = v[0];
    c.last = v[1];
    c.dest = v[2];
    // Without an end address the destination is a single byte, which makes an 8-bit checksum.
    c.destEnd = n >= 4 ? v[3] : v[2];
    c.initial = n >= 5 ? v[4] : 0;
    oh_object.checksums.push_back(c);
  }
}

void oh_readChecksumList(FILE *in) {
  std::string text;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, in)) > 0) text.append(buffer, n);
  oh_parseChecksumText(text);
}

void oh_readObject(FILE *in) {
  ObjRecord rec;
  bool symbols = reads_symbols();
  bool segments = oh_needsSegments();
  for (;;) {
    ObjReadStatus st = objfmt_readRecord(in, rec);
    // Tested before the record's fields, which hold nothing usable when no complete header was
    // read. END is the only regular way out of the loop.
    if (st == OBJ_READ_EOF || st == OBJ_READ_SHORT_HEADER) alert_fatal(msg::no_end_record);
    if (rec.type == 0 || rec.type > OBJ_PSECTBOUND) alert_fatal(msg::illegal_record_type);
    // The linker writes at most 509 body bytes a record; a longer one cannot
    // come from it.
    if (rec.length > OBJ_MAX_BODY) alert_fatal(msg::record_too_long_424);
    if (st == OBJ_READ_SHORT_BODY) alert_fatal(msg::incomplete_record);
    switch (rec.type) {
      case OBJ_TEXT:
        read_text(rec);
        break;
      case OBJ_PSECT:
        read_psect(rec);
        break;
      case OBJ_RELOC:
        read_reloc(rec);
        break;
      case OBJ_SYM:
        if (symbols) read_sym(rec);
        break;
      case OBJ_START: {
        ObjStart s;
        if (objfmt_decodeStart(rec.body, oh_object.order, s) != OBJ_DECODE_OK) bad_body();
        oh_object.start = s.address;
        oh_object.haveStart = true;
        break;
      }
      case OBJ_SEGSTART: {
        ObjStart s;
        if (objfmt_decodeStart(rec.body, oh_object.order, s) != OBJ_DECODE_OK) bad_body();
        oh_object.startSegment = s.address;
        break;
      }
      case OBJ_IDENT:
        read_ident(rec);
        break;
      case OBJ_SEGMENT:
        if (segments) read_segment(rec);
        break;
      case OBJ_XSYM:
        if (oh_opts.xout || oh_opts.segmented || segments) read_xsym(rec);
        break;
      case OBJ_END:
        return;
      // Types within the valid range that have no case here are passed over without a message.
      default:
        break;
    }
  }
}

// Entries are handled in list order, so a later range that covers an earlier destination includes
// the checksum already stored there.
void oh_applyChecksums(void) {
  for (const OhChecksum &c : oh_object.checksums) {
    uint32_t sum = c.initial;
    if (c.last >= c.first) {
      // 64 bits wide, so that the loop also ends when the last address is 0xFFFFFFFF.
      uint64_t a = c.first;
      while (a <= c.last) {
        // img_fetch makes missing pages, so unwritten bytes enter the sum with their fill value.
        // The page is fetched anew for each stretch, as it may have been swapped out.
        OhPage *page = img_fetch(static_cast<uint32_t>(a / OH_PAGE_SIZE));
        // Stops at the page's end or the range's end, whichever comes first: 0x3FE to 0x401 is
        // summed as two bytes of page 0 and two of page 1.
        uint64_t stop = std::min<uint64_t>(page->start() + OH_PAGE_SIZE - 1, c.last);
        for (; a <= stop; ++a) sum += page->data[a % OH_PAGE_SIZE];
      }
    }
    uint32_t width = c.destEnd - c.dest + 1;
    if (width != 1 && width != 2 && width != 4) alert_fatal(msg::bad_checksum_specification);
    // Four bytes are a case apart because shifting a 32-bit one by 32 is undefined. For two bytes,
    // 0x12345 is cut to 0x2345.
    uint32_t cut = width == 4 ? sum : sum & ((1u << (8 * width)) - 1);
    alert_msg(msg::bit_checksum_placed_at, static_cast<int>(8 * width),
              static_cast<unsigned long>(cut), static_cast<unsigned long>(c.dest));
    store_sum(c, cut, width);
  }
}

void oh_finishImage(void) {
  OhObject &ob = oh_object;
  // Placed before the checksums are computed, so that a range covering a relocation table in the
  // image includes it.
  out_placeRelocations();
  oh_applyChecksums();
  // Evaluated after the two steps above, whose stored bytes can lower the lowest address.
  if (!ob.haveStart) ob.start = static_cast<uint32_t>(img_lowest());
  // Undefined symbols hold 0, so an object that defines only the names with the extra underscore
  // gets their values here, all three together.
  if (ob.special[OH_HTEXT] < ob.special[OH_H_TEXT]) {
    ob.special[OH_HTEXT] = ob.special[OH_H_TEXT];
    ob.special[OH_LTEXT] = ob.special[OH_L_TEXT];
    ob.special[OH_BTEXT] = ob.special[OH_B_TEXT];
  }
  if (ob.special[OH_ATXSEGADR] && !ob.segments.empty()) {
    // One record per segment: load address, length, selector and a code mark, in 4 + 4 + 2 + 2
    // bytes. The third segment's record therefore starts 24 bytes after the symbol's address.
    uint8_t record[12];
    for (size_t i = 0; i < ob.segments.size(); ++i) {
      const OhSegment &seg = ob.segments[i];
      out_field(record, 4, seg.load);
      out_field(record + 4, 4, seg.length);
      out_field(record + 8, 2, seg.selector);
      out_field(record + 10, 2, seg.type == OH_SEG_CODE ? 1 : 0);
      img_store(ob.special[OH_ATXSEGADR] + static_cast<uint32_t>(12 * i), record, sizeof record);
    }
  }
}
