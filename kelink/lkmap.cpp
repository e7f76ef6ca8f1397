// lkmap: module lines, classes, segments, unused ranges, the symbol table,
// the graphical memory map and the TMF records of a link.
#include "lkmap.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <vector>

#include "alert.h"
#include "html.h"
#include "lkcallgraph.h"
#include "lkoptions.h"
#include "lkoutput.h"
#include "lkplace.h"
#include "lkpsect.h"
#include "lkranges.h"
#include "lkreader.h"
#include "lksymtab.h"
#include "lkunits.h"
#include "stringcache.h"
#include "tmf.h"

LinkMap lk_map;

namespace {

const char kFastInterrupt[] = "fast_interrupt";

// A prefix test: every name that starts with this text is left out of the symbol table and of the
// column widths.
bool isFastInterrupt(const std::string &name) {
  return name.compare(0, sizeof kFastInterrupt - 1, kFastInterrupt) == 0;
}

// The name a psect shows: the nameless absolute psect is "(abs)".
std::string shownName(const LinkSym *psect) {
  if (!psect || psect->sy_name.empty()) return "(abs)";
  return psect->sy_name;
}
std::string shownName(const LinkPsect *ps) { return shownName(ps->ps_sym); }

const char *spaceName(unsigned space) {
  return space < lk_opt.spaces.size() ? lk_opt.spaces[space].name.c_str() : "Unknown";
}

bool isPsectRecord(const LinkPsect *ps) { return ps->ps_sym && sym_isPsectName(ps->ps_sym); }
bool isClassRecord(const LinkPsect *ps) { return ps->ps_sym && sym_isClassName(ps->ps_sym); }

// A missing class or a delta of 0 counts as 1.
uint32_t classDeltaOf(const LinkPsect *cls) { return cls && cls->ps_delta ? cls->ps_delta : 1u; }

// A class named "ABS" and one character: the DABS reservations of the
// space of that digit are its memory.
bool absClassSpace(const std::string &name, unsigned &space) {
  // The last character is not tested for being a digit: "ABS2" gives space 2, while "ABSA" gives
  // 17.
  if (name.size() != 4 || name.compare(0, 3, "ABS") != 0) return false;
  space = static_cast<unsigned>(name[3] - '0');
  return true;
}

// One DABS reservation in any space is enough for true; the space number found here is not used.
bool absClassWithDabs(const LinkPsect *cls) {
  unsigned space;
  return cls && !lk_sym.dabs.empty() && absClassSpace(psect_name(cls), space);
}

// ---------------------------------------------------------------------------
// Classes

void classPsectLine(const LinkPsect *ps) {
  // An empty psect gets a line only from debug level 1 on.
  if (!ps->ps_total && lk_opt.debugLevel < 1) return;
  // Addresses and lengths are divided by the psect's delta before printing: with a delta of 2,
  // address 200 (hex) shows as 100.
  uint32_t d = units_delta(ps);
  printf("%16s%-30.30s ", "", shownName(ps).c_str());
  if (lk_opt.relocatable)
    printf("%8s", "");
  else
    printf("%8X", sym_psectLink(ps->ps_sym) / d);
  printf(" %8X", sym_psectLoad(ps->ps_sym) / d);
  printf(" %8X", ps->ps_total / d);
  if (!lk_opt.spaces.empty())
    printf("    %-10s", spaceName(ps->ps_space));
  else
    printf(" %9d", ps->ps_space);
  printf("\n");
}

// The DABS reservations of a space as blocks: a reservation that starts
// where the block ends extends it, one that starts at its start makes it
// as large as the larger of the two, any other starts a new block.
void dabsBlocks(unsigned space) {
  // For example, reservations (hex) at 20 of size 4, at 20 of size 8 and at 28 of size 2 become
  // one block: the second raises its size to 8, the third starts at its end and makes it A.
  std::vector<const DabsRecord *> list;
  for (const DabsRecord &d : lk_sym.dabs)
    if (d.space == space) list.push_back(&d);
  // std::sort doesn't keep the order of equal elements, so the sequence number decides between
  // reservations at one address. The merging below relies on ascending addresses.
  std::sort(list.begin(), list.end(), [](const DabsRecord *a, const DabsRecord *b) {
    if (a->address != b->address) return a->address < b->address;
    return a->seq < b->seq;
  });
  struct Block {
    uint64_t start = 0, size = 0;
  };
  std::vector<Block> blocks;
  for (const DabsRecord *d : list) {
    if (!blocks.empty() && d->address == blocks.back().start + blocks.back().size)
      blocks.back().size += d->size;
    else if (!blocks.empty() && d->address == blocks.back().start)
      blocks.back().size = std::max(blocks.back().size, d->size);
    else
      blocks.push_back(Block{d->address, d->size});
  }
  std::string name = "abs_s" + std::to_string(space);
  for (const Block &b : blocks) {
    printf("%16s%-30.30s ", "", name.c_str());
    // A reservation is absolute, so the link and load columns show the same address.
    printf("%8lX", static_cast<unsigned long>(b.start));
    printf(" %8lX", static_cast<unsigned long>(b.start));
    printf(" %8lX", static_cast<unsigned long>(b.size));
    if (!lk_opt.spaces.empty())
      printf("    %-10s", spaceName(space));
    else
      printf(" %9d", space);
    printf("\n");
  }
}

void classSection() {
  printf("TOTAL           Name                               Link     Load   Length     Space\n");
  for (const LinkPsect *cls : lk_ps.list) {
    if (!isClassRecord(cls)) continue;
    printf("        CLASS   %-15.15s", psect_name(cls).c_str());
    // ps_hi is one past the last address, so a bound of 100 (hex) is shown as FF.
    if (lk_opt.debugLevel >= 1 && cls->ps_lo <= cls->ps_hi)
      printf(" Bounds: %X-%X", cls->ps_lo, cls->ps_hi - 1);
    printf("\n");
    unsigned space;
    if (!lk_sym.dabs.empty() && absClassSpace(psect_name(cls), space)) dabsBlocks(space);
    // ps_class points to the class's symbol, not to its LinkPsect, hence the comparison with
    // ps_sym.
    for (const LinkPsect *ps : lk_ps.list)
      if (isPsectRecord(ps) && ps->ps_class == cls->ps_sym) classPsectLine(ps);
    printf("\n");
  }
  // Psects without a class come last; empty ones are filtered out in this loop, so they stay
  // hidden at every debug level.
  printf("        CLASS   UNCLASSED\n");
  for (const LinkPsect *ps : lk_ps.list)
    if (isPsectRecord(ps) && !ps->ps_class && ps->ps_total) classPsectLine(ps);
}

// ---------------------------------------------------------------------------
// Segments

void segmentSection() {
  // Sorts pointers, leaving lk_ps.segments in its own order; segments with one load address follow
  // their sequence numbers.
  std::vector<const LinkSegment *> segs;
  for (const LinkSegment &s : lk_ps.segments) segs.push_back(&s);
  std::stable_sort(segs.begin(), segs.end(), [](const LinkSegment *a, const LinkSegment *b) {
    if (a->sg_load != b->sg_load) return a->sg_load < b->sg_load;
    return a->sg_seq < b->sg_seq;
  });
  printf(
      "\n\nSEGMENTS        Name                           Load    Length   Top    Selector   Space "
      " "
      "Class");
  if (lk_ps.deltasGiven) printf("     Delta");
  printf("\n\n");
  for (const LinkSegment *s : segs) {
    if (!s->sg_length) continue;
    // Guards the divisions against a delta of 0; the Delta column below still shows the stored
    // value.
    uint32_t d = s->sg_delta ? s->sg_delta : 1u;
    // Top is the first address after the segment: load 100, length 20 (hex) and delta 2 print as
    // 80, 10 and 90.
    printf("%16s%-30.30s %6.6X  %6.6X  %6.6X  %8X", "", s->sg_name.c_str(), s->sg_load / d,
           s->sg_length / d, (s->sg_load + s->sg_length) / d, s->sg_selector);
    if (!lk_opt.spaces.empty())
      printf("     %-10s  %-8.8s", spaceName(s->sg_space), s->sg_class.c_str());
    else
      printf("     %3d  %-8.8s", s->sg_space, s->sg_class.c_str());
    if (lk_ps.deltasGiven) printf("%5u", static_cast<unsigned>(s->sg_delta));
    printf("\n");
  }
  printf("\n");
}

// ---------------------------------------------------------------------------
// Unused ranges

// The free ranges left: runs of one class that follow each other without a
// gap (each one's load end the next one's start, none but the last with an
// overrun) are one line.
void unusedSection(bool print, int digits) {
  // Also runs without a map, with print false, because the TMF records are made from the same
  // merged lines.
  if (lk_ranges.master.empty()) return;
  std::vector<RangeEntry> list;
  for (const RangeEntry &e : lk_ranges.master)
    if (e.r_length && !absClassWithDabs(e.r_class)) list.push_back(e);
  auto className = [](const RangeEntry &e) -> const std::string & { return psect_name(e.r_class); };
  // Sorting a copy by class name and load address puts ranges that can merge next to each other
  // and leaves the master list untouched.
  std::stable_sort(list.begin(), list.end(), [&](const RangeEntry &a, const RangeEntry &b) {
    if (className(a) != className(b)) return className(a) < className(b);
    return a.r_load < b.r_load;
  });
  if (print) {
    printf("\nUNUSED ADDRESS RANGES\n");
    printf("        Name                Unused          Largest block    Delta\n");
  }
  const LinkPsect *lineClass = nullptr;
  uint32_t lineStart = 0;
  for (size_t i = 0; i < list.size();) {
    const RangeEntry &e = list[i];
    bool firstOfClass = e.r_class != lineClass;
    // Drops a further range of the same class that starts where the last line started. With 100 of
    // length 20 and 100 of length 10 (hex), the first makes the line and the second is skipped.
    if (!firstOfClass && e.r_load == lineStart) {
      ++i;
      continue;
    }
    uint32_t first = e.r_load;
    uint32_t last = e.r_load + e.r_length - 1;
    uint32_t largest = e.r_length, overrun = e.r_overrun;
    const RangeEntry *cur = &e;
    size_t j = i + 1;
    // Extends the line over adjoining ranges: 100 of length 40 and 140 of length 80 (hex) print as
    // 100-1BF with 80 as the largest block. A range with an overrun ends the line, so the overrun
    // shown is that of the last range.
    while (j < list.size() && cur->r_overrun == 0 && list[j].r_class == e.r_class &&
           cur->r_load + cur->r_length == list[j].r_load) {
      cur = &list[j++];
      last = cur->r_load + cur->r_length - 1;
      largest = std::max(largest, cur->r_length);
      overrun = cur->r_overrun;
    }
    uint32_t delta = classDeltaOf(e.r_class);
    if (print) {
      if (firstOfClass)
        printf("        %-16.16s ", className(e).c_str());
      else
        printf("%25s", "");
      // First and last are printed as stored, not divided by the delta, which is only shown beside
      // them.
      printf("%*.*X-%*.*X", digits, digits, first, digits, digits, last);
      if (overrun)
        printf("+%*.*X", digits, digits, overrun);
      else
        printf("%*s", digits, "");
      printf("     %6lX", static_cast<unsigned long>(largest));
      if (firstOfClass && lk_ps.deltasGiven) printf("           %u", delta);
      printf("\n");
    }
    if (map_tmfActive()) tmf_add_unused(className(e).c_str(), delta, first, last);
    lineClass = e.r_class;
    // Remembers the start of the whole line, not of its last range, for the duplicate test above.
    lineStart = first;
    i = j;
  }
}

// ---------------------------------------------------------------------------
// Symbol table

std::vector<const LinkSym *> mapSymbols() {
  std::vector<const LinkSym *> list;
  for (const LinkSym *s : lk_sym.slots)
    if (s && sym_isPlain(s) && !isFastInterrupt(s->sy_name)) list.push_back(s);
  // The class and space layouts sort by value too; only MAPSORT_NAME goes straight to the name.
  bool byValue = lk_opt.mapSort != MAPSORT_NAME;
  // The comparison ends with the sequence number so that symbols with equal value and name still
  // come out in a fixed order.
  std::sort(list.begin(), list.end(), [byValue](const LinkSym *a, const LinkSym *b) {
    if (byValue && a->sy_value != b->sy_value) return a->sy_value < b->sy_value;
    if (a->sy_name != b->sy_name) return a->sy_name < b->sy_name;
    return a->sy_seq < b->sy_seq;
  });
  return list;
}

// The part of an entry after its name: psect and value, or blanks for an
// undefined symbol.
void valuePart(const LinkSym *s, const MapColumns &c) {
  if (sym_kind(s) == SYK_EXTERN) {
    // Blanks as wide as the printed form: the psect column, the digits and the space before each
    // of them. This keeps the columns after an undefined symbol aligned.
    printf("%*s", c.psect + c.digits + 2, "");
    return;
  }
  const LinkSym *psect = s->sy_psect;
  std::string name = shownName(psect);
  if (lk_opt.segmentedMap) {
    uint32_t selector = psect && psect->sy_ps ? psect->sy_ps->ps_selector : 0;
    // map_columns counted five extra places for the four selector digits and the colon; they are
    // taken off again here. A width of 9 leaves 4 digits for the offset.
    int d = c.digits - 5 > 0 ? c.digits - 5 : 1;
    printf(" %-*s %4.4X:%*.*X", c.psect, name.c_str(), selector, d, d,
           units_fromBytes(s->sy_value, psect));
  } else {
    printf(" %-*s %*.*X", c.psect, name.c_str(), c.digits, c.digits,
           units_fromBytes(s->sy_value, psect));
  }
}

void symbolLines(const std::vector<const LinkSym *> &list, const MapColumns &c) {
  for (const LinkSym *s : list) {
    printf("        %-*s", c.name, s->sy_name.c_str());
    valuePart(s, c);
    printf("\n");
  }
}

// Null both for a symbol without a psect and for a psect symbol that has no LinkPsect record.
const LinkPsect *psectOf(const LinkSym *s) { return s->sy_psect ? s->sy_psect->sy_ps : nullptr; }

void symtabDefault(const std::vector<const LinkSym *> &list, const MapColumns &c) {
  int width = c.name + c.psect + c.digits + 3;
  // At least one column, even when an entry is wider than the page. With a page width of 80 and
  // name, psect and digit widths of 12, 8 and 4, the width is 27 and 79 / 27 gives two columns.
  int columns = std::max(1, (lk_opt.pageWidth - 1) / width);
  int column = 0;
  for (const LinkSym *s : list) {
    if (column) printf("  ");
    printf("%-*s", c.name, s->sy_name.c_str());
    valuePart(s, c);
    if (++column == columns) {
      printf("\n");
      column = 0;
    }
  }
  // Ends a last row that was not filled; a full row has already printed its newline.
  if (column) printf("\n");
}

// Each class gets a heading even when no symbol belongs to it, then each psect without a class
// gets its own. A symbol for which psectOf is null appears in neither part.
void symtabByClass(const std::vector<const LinkSym *> &list, const MapColumns &c) {
  for (const LinkPsect *cls : lk_ps.list) {
    if (!isClassRecord(cls)) continue;
    printf("\nCLASS   %-15.15s\n", psect_name(cls).c_str());
    std::vector<const LinkSym *> mine;
    for (const LinkSym *s : list) {
      const LinkPsect *ps = psectOf(s);
      if (ps && ps->ps_class == cls->ps_sym) mine.push_back(s);
    }
    symbolLines(mine, c);
  }
  for (const LinkPsect *ps : lk_ps.list) {
    if (!isPsectRecord(ps) || ps->ps_class || ps->ps_sym->sy_psect) continue;
    printf("\nPSECT   %-9.9s\n", shownName(ps).c_str());
    std::vector<const LinkSym *> mine;
    for (const LinkSym *s : list)
      if (psectOf(s) == ps) mine.push_back(s);
    symbolLines(mine, c);
  }
}

void symtabBySpace(const std::vector<const LinkSym *> &list, const MapColumns &c) {
  for (unsigned space = 0;; ++space) {
    std::vector<const LinkSym *> mine;
    for (const LinkSym *s : list) {
      const LinkPsect *ps = psectOf(s);
      // A symbol without a psect record is listed under space 0.
      if ((ps ? ps->ps_space : 0) == space) mine.push_back(s);
    }
    if (mine.empty()) break;
    printf("\nSPACE   %d\n", space);
    symbolLines(mine, c);
  }
}

void symbolTable(const MapColumns &c) {
  printf("\n");
  // Centres the 12-character title: a page width of 80 gives 34 blanks. The test keeps the padding
  // from becoming negative on a narrow page.
  if (lk_opt.pageWidth > 12) printf("%*s", (lk_opt.pageWidth - 12) / 2, "");
  printf("Symbol Table\n\n");
  std::vector<const LinkSym *> list = mapSymbols();
  if (lk_opt.mapSort == MAPSORT_CLASS)
    symtabByClass(list, c);
  else if (lk_opt.mapSort == MAPSORT_SPACE)
    symtabBySpace(list, c);
  else
    symtabDefault(list, c);
}

// ---------------------------------------------------------------------------
// Graphical memory map

void graphicalMap() {
  HTML_heading(2, "Graphical memory usage map");
  // The range comes from the psects rather than from the space options, so a space that is used
  // but not described still gets its heading, under the name "Unknown".
  unsigned highest = 0;
  for (const LinkPsect *ps : lk_ps.list)
    if (isPsectRecord(ps)) highest = std::max<unsigned>(highest, ps->ps_space);
  for (unsigned space = 0; space <= highest; ++space) {
    std::vector<const LinkPsect *> psects;
    for (const LinkPsect *ps : lk_ps.list)
      if (isPsectRecord(ps) && ps->ps_space == space) psects.push_back(ps);
    if (psects.empty()) continue;
    // Zeros stand for a space without a description; they suppress the bars below and thereby the
    // divisions by high.
    uint64_t high = 0, page = 0;
    if (space < lk_opt.spaces.size()) {
      high = lk_opt.spaces[space].high;
      page = lk_opt.spaces[space].page;
    }
    HTML_printf("Psects for memory space \"%s\"; total memory %lXh; page size %lXh<br>\n",
                HTML_escape(spaceName(space)), static_cast<unsigned long>(high),
                static_cast<unsigned long>(page));
    // A space whose size is unknown has no bars.
    if (high == 0) continue;
    if (page) {
      // Each page takes an equal share of the bar: high 1000 and page 100 (hex) give 16 white
      // cells of 6.25 percent, separated by black cells of width 0. With no whole page the loop,
      // and with it the division, is not reached.
      uint64_t pages = high / page;
      HTML_startBar("Pages", 100, 5);
      for (uint64_t i = 0; i < pages; ++i) {
        HTML_barCell("black", 0);
        HTML_barCell("white", 100.0 / static_cast<double>(pages));
      }
      HTML_barCell("black", 0);
      HTML_endBar();
    }
    // The bar is drawn from left to right, so the psects must be in link-address order for the
    // gaps between them to come out.
    std::stable_sort(psects.begin(), psects.end(), [](const LinkPsect *a, const LinkPsect *b) {
      return sym_psectLink(a->ps_sym) < sym_psectLink(b->ps_sym);
    });
    HTML_startBar("Memory", 100, 10);
    uint64_t previous = 0;
    bool blue = true;
    for (const LinkPsect *ps : psects) {
      if (!ps->ps_total) continue;
      uint32_t d = units_delta(ps);
      uint64_t start = sym_psectLink(ps->ps_sym) / d;
      // Gray marks memory before the psect that none has covered yet. With high 100 and a psect at
      // 40 of length 80 (hex), the cells are 25 percent gray, 50 percent coloured and 25 percent
      // gray.
      if (start > previous)
        HTML_barCell("gray", static_cast<double>(start - previous) * 100.0 / high);
      HTML_barCell(blue ? "blue" : "red", (ps->ps_total / d) * 100.0 / high);
      // Neighbouring psects get different colours, so that two without a gap between them can be
      // told apart.
      blue = !blue;
      // Taking the maximum keeps a psect that lies inside an earlier one from moving the position
      // back, which would show used memory as gray.
      previous = std::max(previous, start + ps->ps_total / d);
    }
    if (high > previous) HTML_barCell("gray", static_cast<double>(high - previous) * 100.0 / high);
    HTML_endBar();
  }
}

// ---------------------------------------------------------------------------
// TMF records

const char *tmfClass(const LinkPsect *ps) {
  // Any missing link in the chain from psect to class name gives "ABS". Otherwise the pointer
  // belongs to the class symbol's name and is valid only while that stays unchanged.
  if (!ps || !ps->ps_class || ps->ps_class->sy_name.empty()) return "ABS";
  return ps->ps_class->sy_name.c_str();
}

void tmfLines() {
  for (const LineRecord &r : lk_sym.lines) {
    const LinkPsect *ps = r.psect ? r.psect->sy_ps : nullptr;
    std::string psect = r.psect ? shownName(r.psect) : std::string();
    tmf_add_line(r.object.c_str(), cache_absolutePath(r.source.c_str()), r.line, r.address,
                 psect.c_str(), tmfClass(ps));
  }
}

// The text after a prefix, or null.
const char *after(const std::string &name, const char *prefix) {
  // The result points into `name`, so it must not outlive that string. A name shorter than the
  // prefix gives null.
  size_t n = strlen(prefix);
  return name.compare(0, n, prefix) == 0 ? name.c_str() + n : nullptr;
}

// "pnum$<psect>" symbols number the psects of an object file; "psplit$"
// symbols record a split of one numbered psect (high 16 bits of the value)
// into another (low 16 bits).
struct SplitNumbers {
  std::vector<std::string> objects;  // in order of first appearance
  std::map<std::string, std::map<uint32_t, std::string>> numbers;
  std::map<std::string, std::vector<uint32_t>> splits;

  // Only collects; record must wait until all symbols have been noted, because a split may be seen
  // before the symbols that number its two psects.
  void note(const LinkSym *s, const std::string &object) {
    if (const char *psect = after(s->sy_name, "pnum$")) {
      add(object);
      // If an object numbers two psects alike, the one noted last replaces the other.
      numbers[object][s->sy_value] = psect;
    } else if (after(s->sy_name, "psplit$")) {
      add(object);
      splits[object].push_back(s->sy_value);
    }
  }
  void add(const std::string &object) {
    if (std::find(objects.begin(), objects.end(), object) == objects.end())
      objects.push_back(object);
  }
  void record() {
    for (const std::string &object : objects) {
      // Creates an empty list for an object that has only "pnum$" symbols, which then yields no
      // split.
      std::vector<uint32_t> &list = splits[object];
      std::sort(list.begin(), list.end());
      const std::map<uint32_t, std::string> &names = numbers[object];
      for (uint32_t split : list) {
        // A value of 00030007 (hex) is a split of psect 3 into psect 7. It is left out when either
        // number has no name in the same object.
        auto parent = names.find(split >> 16), child = names.find(split & 0xFFFF);
        if (parent != names.end() && child != names.end())
          tmf_add_split(parent->second.c_str(), child->second.c_str());
      }
    }
  }
};

// The module lines' addresses of a psect piece: the psect's addresses plus
// the module's offset (none for an overlaid psect; with -R the psect's own
// addresses are not added), in units.
struct PieceAddresses {
  uint32_t link = 0, load = 0;
};
// Must be called before the module's size is added to ps_total, which still holds the sum of the
// earlier pieces and so serves as the offset. With link address 1000, total 40 (hex) and delta 2
// the piece is shown at 820.
PieceAddresses pieceAddresses(const LinkPsect *ps) {
  const LinkSym *owner = ps->ps_sym;
  uint32_t offset = (owner->sy_flags & OBJ_PSECT_OVRLD) ? 0 : ps->ps_total;
  // Only the load offset goes through units_scaledBytes; the link offset is used as it is.
  uint32_t link = offset, load = units_scaledBytes(offset, ps);
  if (!lk_opt.relocatable) {
    link += sym_psectLink(owner);
    load += sym_psectLoad(owner);
  }
  uint32_t d = units_delta(ps);
  return PieceAddresses{link / d, load / d};
}

// Lays the common blocks' sizes into their psects as a module "COMMON".
void commonModule() {
  if (!lk_place.commonsLaidOut) return;
  for (LinkPsect *ps : lk_ps.list) {
    if (!ps->ps_common) continue;
    // Rounds the total up to a multiple of ps_reloc so that the commons start aligned: 16 (hex)
    // with 4 becomes 18. Values of 0 and 1 need no rounding and never reach the modulo.
    uint32_t a = ps->ps_reloc;
    if (a > 1 && !psect_is(ps, OBJ_PSECT_BIGSEG) && ps->ps_total % a)
      ps->ps_total += a - ps->ps_total % a;
    ps->ps_size = ps->ps_common;
  }
  if (lk_opt.map) printf("\n");
  // The order matters: the lines take ps_total as the commons' offset, so the sizes may be added
  // only after they are written.
  map_module_psects("COMMON");
  psect_addContributions();
}

}  // namespace

void map_tmfBegin() {
  lk_map.tmfReady = false;
  if (!lk_opt.tmf) return;
  // Any result but 1 leaves TMF off: the error is reported and the link goes on without those
  // records.
  lk_map.tmfReady = tmf_load(nullptr) == 1;
  if (!lk_map.tmfReady) alert_printf("E", "Unable to initialise TMF");
}

void map_tmfFinish() {
  if (map_tmfActive()) tmf_write(lk_opt.tmfFile.c_str());
}

// Call once per module while ps_size holds that module's contributions and before they are added
// to the totals, since the addresses depend on both.
void map_module_psects(const std::string &moduleName) {
  bool print = lk_opt.map, tmf = map_tmfActive();
  if (!print && !tmf) return;
  bool first = true;
  for (const LinkPsect *ps : lk_ps.list) {
    if (!ps->ps_size || !isPsectRecord(ps)) continue;
    PieceAddresses at = pieceAddresses(ps);
    uint32_t d = units_delta(ps);
    std::string name = shownName(ps);
    if (print) {
      // Only the module's first piece shows its name. A name of more than 15 characters gets a
      // line of its own, so that the columns after it stay in place.
      if (!first)
        printf("%16s", "");
      else if (moduleName.size() <= 15)
        printf("%-16.15s", moduleName.c_str());
      else
        printf("%s\n%16s", moduleName.c_str(), "");
      printf("%-30.30s %8X %8X %8X", name.c_str(), at.link, at.load, ps->ps_size / d);
      if (!lk_opt.spaces.empty())
        printf("%9X   %10s", ps->ps_selector, spaceName(ps->ps_space));
      else
        printf("%9X  %6X", ps->ps_selector, ps->ps_space);
      if (units_scale(ps) != 1) printf(" %5X", units_scale(ps));
      printf("\n");
    }
    first = false;
    // The TMF size is the scaled size divided by the delta, whereas the map line above shows the
    // unscaled one.
    if (tmf)
      tmf_add_psect(moduleName.c_str(), name.c_str(),
                    ps->ps_class ? ps->ps_class->sy_name.c_str() : nullptr, ps->ps_space, at.link,
                    at.load, units_scaledBytes(ps->ps_size, ps) / d, d);
  }
  // A module that contributes to no psect still appears in the map, by its name alone.
  if (print && first) printf("%-16.15s\n", moduleName.c_str());
}

void map_psectHeader() {
  if (!lk_opt.map) return;
  if (!lk_opt.spaces.empty()) {
    printf("MEMORY SPACES\n\n");
    printf("%16sName           Low     High     Page\n", "");
    // The high limit is exclusive, so the last usable address is shown.
    for (const MemSpaceOption &ms : lk_opt.spaces)
      printf("%16s%-9.9s %8X %8X %8X\n", "", ms.name.c_str(), ms.low, ms.high - 1, ms.page);
  }
  printf("\n\n%16sName                               Link     Load   Length Selector   Space", "");
  printf(lk_opt.spaces.empty() ? " Scale\n" : "         Scale\n");
}

MapColumns map_columns() {
  MapColumns c;
  uint32_t largest = 0;
  for (const LinkSym *s : lk_sym.slots) {
    // Skips the same symbols as mapSymbols, so that the widths fit exactly the entries that are
    // printed.
    if (!s || !sym_isPlain(s) || isFastInterrupt(s->sy_name)) continue;
    c.name = std::max(c.name, static_cast<int>(s->sy_name.size()));
    largest = std::max(largest, s->sy_value);
  }
  for (const LinkPsect *ps : lk_ps.list)
    if (ps->ps_sym) c.psect = std::max(c.psect, static_cast<int>(shownName(ps).size()));
  // Counts the hexadecimal digits of the largest value: 1F4 needs 3, and 0 still needs 1.
  c.digits = 1;
  for (uint32_t v = largest >> 4; v; v >>= 4) ++c.digits;
  // Room for the four-digit selector and the colon, which valuePart subtracts again.
  if (lk_opt.segmentedMap) c.digits += 5;
  return c;
}

// The end-of-pass handler of pass 2. The commons are added first, because the class section prints
// the totals they change.
void write_map() {
  callgraph_restoreStack();
  commonModule();
  out_finish();
  MapColumns columns = map_columns();
  if (lk_opt.map) {
    classSection();
    segmentSection();
  }
  // Called even without a map for the sake of its TMF records.
  unusedSection(lk_opt.map, columns.digits);
  if (lk_opt.map) symbolTable(columns);
  // Draws into the HTML document that link_main opened, so it needs the udf file as well as
  // described memory spaces.
  if (!lk_opt.udfFile.empty() && !lk_opt.spaces.empty()) graphicalMap();
  if (map_tmfActive()) tmfLines();
}

void map_tmfSymbols() {
  if (!map_tmfActive()) return;
  SplitNumbers splits;
  for (const LinkSym *s : lk_sym.slots) {
    if (!s || !sym_isPlain(s)) continue;
    const LinkSym *psect = s->sy_psect;
    const LinkPsect *ps = psect ? psect->sy_ps : nullptr;
    // Signed, as the symbol file shows it: a psect loaded below its link
    // address has a negative adjustment.
    int64_t adjust = psect ? int64_t{sym_psectLoad(psect)} - int64_t{sym_psectLink(psect)} : 0;
    // A DABS reservation of the same name decides the space, ahead of the symbol's psect; with
    // neither it is 0.
    const DabsRecord *d = sym_dabsByName(s->sy_name);
    uint32_t space = d ? d->space : ps ? ps->ps_space : 0;
    std::string psectName = psect && !psect->sy_name.empty() ? psect->sy_name : "-";
    std::string object = reader_moduleShortName(s->sy_file, s->sy_module);
    tmf_add_symbol(s->sy_name.c_str(), s->sy_value, adjust, tmfClass(ps), space, psectName.c_str(),
                   object.c_str());
    splits.note(s, object);
  }
  // Local symbols get no symbol record of their own here; they are visited only for the split
  // markers among them.
  for (uint16_t file = 0; file < lk_in.inputs.size(); ++file)
    for (const auto &m : lk_in.inputs[file].modules)
      for (const LinkSym *s : m->localSyms)
        if (sym_isPlain(s)) splits.note(s, reader_moduleShortName(m->file, m->index));
  // Has to follow both loops, since a psect's number and its split can come from different symbols
  // of an object.
  splits.record();
  for (const DabsRecord &d : lk_sym.dabs)
    tmf_add_dabs(d.name.empty() ? "-" : d.name.c_str(), d.space, d.address, d.size);
}

void map_tmfSegments() {
  if (!map_tmfActive()) return;
  for (const LinkSegment &s : lk_ps.segments) {
    if (!s.sg_length) continue;
    uint32_t d = s.sg_delta ? s.sg_delta : 1u;
    // Link address and length are given in units of the delta, the load address as stored.
    tmf_add_segment(s.sg_name.c_str(), s.sg_space, s.sg_link / d, s.sg_load, s.sg_length / d, d);
  }
}

void map_tmfNote(const std::string &psect, const uint8_t *bytes, size_t count) {
  // An empty note is dropped here, before it reaches the TMF data.
  if (map_tmfActive() && count) tmf_append_note(psect.c_str(), static_cast<uint32_t>(count), bytes);
}
