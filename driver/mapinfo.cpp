// The memory summaries: the linker map's psect table read into the memory
// classes, and the summaries printed and written from them.
#include "mapinfo.h"

#include "alert.h"
#include "dirlock.h"
#include "driver.h"
#include "inputs.h"
#include "lists.h"
#include "msgids.h"
#include "osdep.h"
#include "shahash.h"
#include "stringcache.h"
#include "sym_table.h"
#include "tgt_build.h"
#include "tmf.h"
#include "toolrun.h"
#include "uxml2.h"

#include <algorithm>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

// The psect list of one class, owning its entries.
struct OwnedPsects {
  // Freed by the destructor, which is why copying is forbidden: two copies would free the same
  // entries twice.
  psect_list list{};
  OwnedPsects() = default;
  OwnedPsects(const OwnedPsects &) = delete;
  OwnedPsects &operator=(const OwnedPsects &) = delete;
  ~OwnedPsects() { free_psects(&list); }
};

struct MapinfoState {
  // Keyed by the address of the class, so a class record must stay at its address while its psects
  // are in use.
  std::map<const mem_class *, OwnedPsects> psects;
  std::set<const void *> leftOut;  // spaces and classes not summarised
  // While set, summaryLine prints nothing. usage() sets it and must clear it on each way out, or
  // all later summaries would be silent.
  bool suppress = false;
  std::string summaryBuffer;  // the memory summary's lines
};
MapinfoState mapinfo;

// Addressing units, by the unit number of a space or class.  A word is two
// addresses where the addresses of a word space count bytes (KOR18), one
// where they count words (the mid-range cores): TGT_WORD_DIVISOR.
const size_unit kUnits[] = {
    {"unit", 1}, {"bit", 1}, {"byte", 1}, {"word", TGT_WORD_DIVISOR}, {"nibble", 1}, {nullptr, 0},
};
// Leaves out the closing null entry, so that unitOf never returns its divisor 0, by which the
// summaries would then divide.
const unsigned kUnitCount = 5;

// An unknown unit number falls back to "unit" with divisor 1, which leaves sizes unchanged.
const size_unit &unitOf(uint32_t unit) { return kUnits[unit < kUnitCount ? unit : 0]; }

std::string unitName(uint32_t unit, uint64_t count) {
  // The plural is used for 0 as well: "0 bytes", "1 byte", "2 bytes".
  std::string name = unitOf(unit).su_name;
  if (count != 1) name += "s";
  return name;
}

void summaryLine(FILE *stream, const char *format, ...) __attribute__((format(printf, 2, 3)));
void summaryLine(FILE *stream, const char *format, ...) {
  if (mapinfo.suppress) return;
  va_list args;
  va_start(args, format);
  // With a stream the line goes there and gets its newline here. Without one it goes out through
  // the alert functions, which is how the console summaries are printed.
  if (stream) {
    vfprintf(stream, format, args);
    fputc('\n', stream);
  } else {
    alert_vplain(format, args);
  }
  va_end(args);
}

void rule(FILE *stream, char fill, const std::vector<int> &widths) {
  std::string row;
  // Widths 7 and 10 give seven fill characters, a bar and ten more. With a blank as the fill, the
  // row shows only the column bars.
  for (size_t i = 0; i < widths.size(); ++i) {
    if (i) row += '|';
    row.append(static_cast<size_t>(std::max(0, widths[i])), fill);
  }
  if (row.size() > 8187) row.resize(8187);
  summaryLine(stream, "%s", row.c_str());
}

std::string trimmedLine(const char *line) {
  std::string s = line;
  while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
  return s;
}

bool blank(const char *line) {
  for (const char *p = line; *p; ++p)
    if (!strchr(" \t\r\n", *p)) return false;
  return true;
}

const char *skipWhite(const char *p) {
  while (*p == ' ' || *p == '\t') ++p;
  return p;
}

bool isHeader(const char *line) {
  // The title line is known by its first word, which must begin with TOTAL, together with "Name"
  // anywhere on the line.
  return strncmp(skipWhite(line), "TOTAL", 5) == 0 && strstr(line, "Name") != nullptr;
}

// The header of the psect table: the number of the first word of each
// column title, 0 when it is missing; the stream is left after the header.
struct Columns {
  unsigned name = 0, link = 0, load = 0, length = 0, space = 0;
};

Columns findHeader(FILE *map) {
  Columns c;
  char buffer[1024];
  rewind(map);
  while (fgets(buffer, sizeof buffer, map)) {
    if (!isHeader(buffer)) continue;
    std::vector<std::string> w = split_words(buffer, " \t\r\n");
    // Gives the index from 0 of the first word that begins with the title. Index 0 is the TOTAL
    // word itself, so 0 is free to mean that the column is missing.
    auto column = [&w](const char *title) -> unsigned {
      for (size_t i = 0; i < w.size(); ++i)
        if (w[i].compare(0, strlen(title), title) == 0) return static_cast<unsigned>(i);
      return 0;
    };
    c.name = column("Name");
    c.link = column("Link");
    c.load = column("Load");
    c.length = column("Length");
    c.space = column("Space");
    return c;
  }
  return c;
}

bool wordAt(const std::vector<std::string> &w, unsigned column, std::string &out) {
  // Psect lines count their words from 1.
  if (column == 0 || column > w.size()) return false;
  // TOTAL has no counterpart in a psect line, which shifts the words by one. In a header "TOTAL
  // Name Link", Name has index 1 and matches the first word of the psect line, w[0].
  out = w[column - 1];
  return true;
}

mem_class *classFor(mem_space **spaces, const char *name) {
  // A class already known in some space is used. Any other goes into a space "OTHER", made on
  // first need, so that its psects still appear in the psect map while usage() passes over them.
  if (mem_class *c = find_class_any_space(*spaces, name)) return c;
  mem_space *other = find_memory_space(*spaces, "OTHER");
  if (!other) {
    mem_space record{};
    record.ms_name = "OTHER";
    record.ms_desc = "";
    // Unit 2 is "byte" in kUnits, and the new class gets the same unit below.
    record.ms_unit = 2;
    other = add_memory_space(spaces, &record);
  }
  mem_class *c = add_class(other, name, 2, 0, 0, 0);
  add_class_range(c, 0, 0, 0, 0);
  return find_class_any_space(*spaces, name);
}

// One psect line of a class; false when the rest of the class's block is
// abandoned.
bool psectLine(const char *line, const Columns &col, mem_space **spaces, const char *cls) {
  std::vector<std::string> w = split_words(line, " \t\r\n");
  std::string text = trimmedLine(line);
  std::string space, name, link, load, length;
  // Shows the offending map line first, then the message with the number of the column that could
  // not be read.
  auto bad = [&text](int id, unsigned column) {
    alert_msg(msg::warning, text.c_str());
    alert_msg(id, column);
  };
  if (!wordAt(w, col.space, space)) {
    bad(msg::malformed_mapfile_while_generating_summary_no_1520, col.space);
    return true;
  }
  // Lines with space number 6 are passed over without a message, before their other columns are
  // checked.
  if (strtoll(space.c_str(), nullptr, 10) == 6) return true;
  if (!wordAt(w, col.name, name)) {
    bad(msg::malformed_mapfile_while_generating_summary_no_1285, col.name);
    return true;
  }
  if (!wordAt(w, col.link, link)) {
    bad(msg::malformed_mapfile_while_generating_summary_no_1286, col.link);
    return true;
  }
  if (!wordAt(w, col.load, load)) {
    bad(msg::malformed_mapfile_while_generating_summary_no_1287, col.load);
    return true;
  }
  if (!wordAt(w, col.length, length)) {
    bad(msg::malformed_mapfile_while_generating_summary_no_1288, col.length);
    // Unlike the other missing columns, which cost only this line, a missing length gives up the
    // class's whole block.
    return false;
  }
  mem_class *c = classFor(spaces, cls);
  if (!c) return true;
  psect_list *list = class_psects(c);
  // The unit found for the psect may differ from that of the class, so link, load and length are
  // all converted before they are stored.
  uint32_t unit = psect_space(list, name.c_str());
  auto convert = [unit, c](const std::string &hex) {
    // The map's numbers are read as hexadecimal: "1F" is 31.
    int64_t v = strtoll(hex.c_str(), nullptr, 16);
    return static_cast<uint32_t>(convert_size_units(static_cast<uint64_t>(v), unit, c->cl_unit));
  };
  add_psect(list, name.c_str(), c->cl_unit, nullptr, convert(link), convert(load), convert(length));
  return true;
}

// Serves both summaries with one loop. Class lines are printed as they are met, while one line for
// each space is collected in summaryBuffer. In summary mode the class lines are suppressed and the
// collected lines are printed at the end.
void usage(FILE *stream, mem_space *spaces, bool summaryMode) {
  summaryLine(stream, "%s", "");
  // print_summaries can call this several times, for the console and for files. Without the clear,
  // the lines of earlier calls would be printed again.
  mapinfo.summaryBuffer.clear();
  if (summaryMode)
    mapinfo.suppress = true;
  else
    summaryLine(stream, "Memory Class Usage:\n");
  if (!spaces) {
    mapinfo.suppress = false;
    return;
  }
  for (mem_space *s = spaces; s; s = s->ms_next) {
    if (strcasecmp(s->ms_name ? s->ms_name : "", "OTHER") == 0 || mapinfo.leftOut.count(s))
      continue;
    bool named = s->ms_name && *s->ms_name;
    summaryLine(stream, "%s", named ? cache_printf("%s:", s->ms_name) : "Extra space:");
    // Gathers the ranges of all classes of the space. The capacity is taken from this one list, as
    // adding up the sizes of the classes would count memory that two classes share twice.
    mem_range *merged = nullptr;
    uint64_t usedTotal = 0;
    if (!s->ms_classes) summaryLine(stream, "                         None available");
    for (mem_class *c = s->ms_classes; c; c = c->cl_next) {
      for (mem_range *r = c->cl_ranges; r; r = r->next)
        add_discrete_range(&merged, r->lo, r->hi, 1);
      uint64_t used = psects_used_size(class_psects(c), kUnits);
      // Added before the test below, so a class that gets no line of its own still counts in the
      // total of its space.
      usedTotal += used;
      uint64_t freeSize = class_free_size(c);
      if (freeSize == 0 || mapinfo.leftOut.count(c)) continue;
      // Sizes are held in addresses and divided for display. With a divisor of 2, 100h addresses
      // show as 80h words. A size below one unit divides to 0, hence the test before each
      // percentage.
      uint64_t d = unitOf(c->cl_unit).su_divisor;
      if (named)
        summaryLine(stream, "    %-20.20s used %5lXh (%6ld) of %5lXh %-7.7s (%5.1f%%)", c->cl_name,
                    static_cast<unsigned long>(used / d), static_cast<long>(used / d),
                    static_cast<unsigned long>(freeSize / d),
                    unitName(c->cl_unit, freeSize).c_str(),
                    freeSize / d ? percentage(used / d, freeSize / d) : 0.0);
      else
        summaryLine(stream, "    %-20.20s used %5lXh (%6ld)", c->cl_name,
                    static_cast<unsigned long>(used / d), static_cast<long>(used / d));
    }
    summaryLine(stream, "%s", "");
    uint64_t capacity = free_ranges_size(merged);  // frees the list
    uint64_t d = unitOf(s->ms_unit).su_divisor;
    // A space with capacity gets its full line, or a short "Extra sections" line if it has no
    // name. A space without capacity is listed as having none available.
    if (capacity && named)
      mapinfo.summaryBuffer += cache_printf(
          "    %-20.20s used %5lXh (%6ld) of %5lXh %-7.7s (%5.1f%%)\n", s->ms_name,
          static_cast<unsigned long>(usedTotal / d), static_cast<long>(usedTotal / d),
          static_cast<unsigned long>(capacity / d), unitName(s->ms_unit, capacity).c_str(),
          capacity / d ? percentage(usedTotal / d, capacity / d) : 0.0);
    else if (capacity)
      mapinfo.summaryBuffer +=
          cache_printf("    %-20.20s used %5lXh (%6ld)\n", "Extra sections",
                       static_cast<unsigned long>(usedTotal / d), static_cast<long>(usedTotal / d));
    else
      mapinfo.summaryBuffer += cache_printf("    %-20.20s None available\n", s->ms_name);
  }
  // Must come before the summary is printed, because those lines go through summaryLine too.
  mapinfo.suppress = false;
  if (!summaryMode) return;
  summaryLine(stream, "Memory Summary:");
  std::string buffer = mapinfo.summaryBuffer;
  size_t pos = 0;
  while (pos < buffer.size()) {
    // Each collected line ends in a newline, which is cut off here because summaryLine ends the
    // line itself. Sending them one by one makes each a separate message on the console.
    size_t nl = buffer.find('\n', pos);
    summaryLine(stream, "%s", buffer.substr(pos, nl - pos).c_str());
    pos = nl == std::string::npos ? buffer.size() : nl + 1;
  }
  summaryLine(stream, "%s", "");
}

unsigned digits(uint64_t value, unsigned base) {
  // Zero still takes one digit. In base 16, 255 gives 2 and 256 gives 3.
  unsigned n = 1;
  while (value >= base) {
    value /= base;
    ++n;
  }
  return n;
}

// The stem of the summary files: the output's base name up to its last
// ".", in the output directory, made relative.
std::string stemWith(const char *extension) {
  std::string base = osdep_basename(drv.output_name);
  // Only the last extension is replaced: with "hex", "a.b.elf" becomes "a.b.hex", and a name
  // without a dot just gets ".hex" added.
  size_t dot = base.rfind('.');
  if (dot != std::string::npos) base.resize(dot);
  base += std::string(".") + extension;
  if (!drv.output_dir) return base;
  char *joined = osdep_joinPath(drv.output_dir, base.c_str());
  char *rel = osdep_relativePath(joined);
  // If no relative path can be made, the joined path is used as it is.
  std::string out = rel ? rel : joined;
  free(rel);
  free(joined);
  return out;
}

void shaLine(FILE *stream, FILE *hex, bool sha256) {
  // print_summaries may take both digests from one open file, so each must start again at the
  // beginning.
  rewind(hex);
  uint8_t *digest = sha256 ? sha256_stream(hex) : sha1_stream(hex);
  // Without a digest no line is printed, and the build is not told.
  if (!digest) return;
  const char *text = sha256 ? sha256_hex(digest) : sha1_hex(digest);
  free(digest);
  if (stream)
    fprintf(stream, "%s %s\n", sha256 ? "HEX SHA256:" : "HEX SHA1:", text);
  else
    alert_plain("%s %s", sha256 ? "HEX SHA256:" : "HEX SHA1:", text);
}

// One memory of the XML report.
struct XmlEntry {
  std::string name;
  // Both sums stay in addresses until the XML is written, where they are divided by the unit.
  uint64_t length = 0, used = 0;
  uint32_t unit = 0;
};

uxml_element *textElement(const char *name, const char *text) {
  uxml_element *e = uxml_newElement(name);
  uxml_setText(e, text);
  return e;
}

}  // namespace

void write_memory_xml(mem_space *spaces, uint64_t selection) {
  std::vector<XmlEntry> entries;
  // Finds the entry or appends a new one, so spaces that map to the same name are summed in one
  // memory element. The reference holds only until the next append, and so is used for one space
  // at a time.
  auto entryNamed = [&entries](const std::string &name) -> XmlEntry & {
    for (XmlEntry &e : entries)
      if (e.name == name) return e;
    entries.push_back({name});
    return entries.back();
  };
  for (mem_space *s = spaces; s; s = s->ms_next) {
    if (mapinfo.leftOut.count(s)) continue;
    // The program and the data space by their descriptions.
    const char *desc = s->ms_desc ? s->ms_desc : "";
    XmlEntry *entry = nullptr;
    // SUMMARY_XML wins if both bits are set. It reports just the program and data spaces, whereas
    // SUMMARY_XMLFULL reports each space that is not left out, under its own name.
    if (selection & SUMMARY_XML) {
      if (!strcmp(desc, "Program space"))
        entry = &entryNamed("program");
      else if (!strcmp(desc, "Data space"))
        entry = &entryNamed("data");
    } else if (selection & SUMMARY_XMLFULL) {
      entry = &entryNamed(s->ms_name && *s->ms_name ? s->ms_name : "Extra space");
    }
    if (!entry) continue;
    mem_range *merged = nullptr;
    for (mem_class *c = s->ms_classes; c; c = c->cl_next) {
      // Classes that were left out still count here; only whole spaces are skipped.
      entry->used += psects_used_size(class_psects(c), kUnits);
      for (mem_range *r = c->cl_ranges; r; r = r->next)
        add_discrete_range(&merged, r->lo, r->hi, 1);
    }
    entry->length += free_ranges_size(merged);  // frees the list
    entry->unit = s->ms_unit;
  }
  // The tree is a project holding one executable, named after the HEX file, which holds one memory
  // element for each entry.
  uxml_element *project = uxml_newElement("project");
  uxml_element *executable = uxml_newElement("executable");
  uxml_attribute *name = uxml_newAttribute("name");
  uxml_setAttrValue(name, osdep_basename(stemWith("hex").c_str()));
  uxml_addAttribute(executable, name);
  uxml_addChild(project, executable);
  for (const XmlEntry &e : entries) {
    const size_unit &unit = unitOf(e.unit);
    // Converted before the free size is worked out, so that length, used and free are in the same
    // unit and add up.
    uint64_t length = e.length / unit.su_divisor, used = e.used / unit.su_divisor;
    uxml_element *memory = uxml_newElement("memory");
    uxml_attribute *memName = uxml_newAttribute("name");
    uxml_setAttrValue(memName, e.name.c_str());
    uxml_addAttribute(memory, memName);
    uxml_addChild(memory, textElement("units", cache_printf("%ss", unit.su_name)));
    uxml_addChild(memory,
                  textElement("length", cache_printf("%lu", static_cast<unsigned long>(length))));
    uxml_addChild(memory,
                  textElement("used", cache_printf("%lu", static_cast<unsigned long>(used))));
    uxml_addChild(
        memory,
        textElement("free", cache_printf("%lu", static_cast<unsigned long>(length - used))));
    uxml_addChild(executable, memory);
  }
  std::string path = "memory.xml";
  // The option may name a directory, which then receives memory.xml, or else it is taken as the
  // path of the file itself.
  if (dopt.summarydir)
    path = osdep_isDir(dopt.summarydir) ? std::string(dopt.summarydir) + "/memory.xml"
                                        : std::string(dopt.summarydir);
  // Every build in the directory writes this name: one at a time.
  DirLock shared(path.c_str());
  if (FILE *f = fopen(path.c_str(), "w")) {
    uxml_write(project, f);
    fclose(f);
  } else {
    alert_msg(msg::can_t_open_memory_usage_map, path.c_str());
  }
  uxml_freeElement(project);
}

// The first request for a class creates its empty list. Map entries do not move when others are
// added, so the pointer stays good until mapinfo_reset.
psect_list *class_psects(mem_class *cls) { return &mapinfo.psects[cls].list; }

void summary_leave_out(mem_space *space) { mapinfo.leftOut.insert(space); }
void summary_leave_out(mem_class *cls) { mapinfo.leftOut.insert(cls); }

// The old state is destroyed with all its psect lists, so pointers from class_psects are dead
// after this. The marks of summary_leave_out are lost as well and must be set again.
void mapinfo_reset(void) { mapinfo = MapinfoState{}; }

// The table is a run of blocks, each a CLASS line followed by psect lines up to a blank line.
// Psects are added to the lists already held, so a second read without mapinfo_reset adds to the
// first.
void mapinfo_read(FILE *map, mem_space **spaces) {
  Columns col = findHeader(map);
  // The header is looked for again because the columns alone do not tell a missing header from one
  // without titles.
  rewind(map);
  char buffer[1024];
  bool found = false;
  while (fgets(buffer, sizeof buffer, map))
    if (isHeader(buffer)) {
      found = true;
      break;
    }
  if (!found) return;
  // True when the buffer already holds an unread line, which the outer loop must then take instead
  // of reading another.
  bool haveLine = false;
  for (;;) {
    if (!haveLine && !fgets(buffer, sizeof buffer, map)) return;
    haveLine = false;
    // A blank line where a class line is due ends the table, as does the SEGMENTS heading. The
    // blank line that closes a block is consumed by the inner loop and does not count.
    if (strncmp(buffer, "SEGMENTS", 8) == 0 || blank(buffer)) return;
    const char *p = skipWhite(buffer);
    if (strncmp(p, "CLASS", 5) != 0) {
      // A line that is not a class line is reported and skipped, and the next one is tried.
      alert_msg(msg::warning, trimmedLine(buffer).c_str());
      alert_msg(msg::malformed_mapfile_while_generating_summary_class);
      continue;
    }
    std::vector<std::string> w = split_words(p, " \t\r\n");
    std::string cls = w.size() > 1 ? w[1] : "";
    while (fgets(buffer, sizeof buffer, map)) {
      if (blank(buffer)) break;
      if (!psectLine(buffer, col, spaces, cls.c_str())) {
        // The rest of the block is read as class lines.
        while (fgets(buffer, sizeof buffer, map)) {
          // The loop around this runs at most once: it reads the line after the bad one and hands
          // it to the outer loop. At the end of the file nothing is read and the flag stays false.
          haveLine = true;
          break;
        }
        break;
      }
    }
    if (!haveLine && feof(map)) return;
  }
}

// Walks the psects twice: first to find the longest name, class, address and size, then to print
// them in columns of those widths.
void summary_psect_map(FILE *stream, mem_space *spaces) {
  summaryLine(stream, "\nPsect Usage Map:\n");
  if (!spaces) {
    summaryLine(stream, " %-*.*s | %-*.*s | %-*.*s | Size", 5, 5, "Psect", 8, 8, "Contents", 13, 13,
                "Memory Range");
    rule(stream, '-', {7, 10, 15, 11});
    summaryLine(stream, "%s", "");
    return;
  }
  size_t n = 0, c = 0;
  uint64_t top = 0, size = 0;
  for (mem_space *s = spaces; s; s = s->ms_next)
    for (mem_class *k = s->ms_classes; k; k = k->cl_next)
      for (psect_entry *p = class_psects(k)->pl_first; p; p = p->ps_next) {
        // Empty psects neither widen the columns nor get a line. Their last address, link plus
        // size minus 1, would lie before their first.
        if (!p->ps_size) continue;
        n = std::max(n, strlen(p->ps_name));
        c = std::max(c, p->ps_class ? strlen(p->ps_class) : 0);
        // The last address in use: link 1F0h with size 20h gives 20Fh. The sum is made in 64 bits
        // so that it cannot wrap at the top of the 32-bit range.
        top = std::max<uint64_t>(top, static_cast<uint64_t>(p->ps_link) + p->ps_size - 1);
        size = std::max<uint64_t>(size, p->ps_size);
      }
  // The column is never narrower than its title, and names beyond 10 characters are cut by the
  // precision in the line format.
  int P = static_cast<int>(std::clamp<size_t>(n, 5, 10));
  int C = static_cast<int>(std::clamp<size_t>(c, 8, 34));
  int A = static_cast<int>(std::clamp<unsigned>(digits(top, 16), 4, 8));
  // Two addresses of A digits, an "h" after each and " - " between them: with A = 4, "0000h -
  // 0000h" takes 13 characters.
  int R = 2 * A + 5;
  // The size is printed in hexadecimal but measured in decimal digits, of which a number never
  // needs fewer.
  int S = static_cast<int>(std::clamp<unsigned>(digits(size, 10), 1, 5));
  summaryLine(stream, " %-*.*s | %-*.*s | %-*.*s | Size", P, P, "Psect", C, C, "Contents", R, R,
              "Memory Range");
  // Each text column has a blank on either side, hence the 2. The last one also has room for the
  // unit name of up to seven characters.
  std::vector<int> widths = {P + 2, C + 2, R + 2, S + 10};
  rule(stream, '-', widths);
  for (mem_space *s = spaces; s; s = s->ms_next) {
    bool printed = false;
    for (mem_class *k = s->ms_classes; k; k = k->cl_next) {
      psect_list *list = class_psects(k);
      sort_psects(list, PSECT_SORT_LINK);
      bool first = true;
      for (psect_entry *p = list->pl_first; p; p = p->ps_next) {
        if (!p->ps_size) continue;
        // Sets the classes of a space apart with an empty row. It comes before the first psect
        // shown for a later class, and only if this space has already printed something.
        if (first && k != s->ms_classes && printed) rule(stream, ' ', widths);
        first = false;
        printed = true;
        summaryLine(stream, " %-*.*s | %-*.*s | %*.*Xh - %*.*Xh | %*X %-7.7s", P, P, p->ps_name, C,
                    C, p->ps_class ? p->ps_class : "", A, A, p->ps_link, A, A,
                    p->ps_link + p->ps_size - 1, S, p->ps_size,
                    unitName(k->cl_unit, p->ps_size).c_str());
      }
    }
    if (printed) rule(stream, '-', widths);
  }
  summaryLine(stream, "%s", "");
}

void summary_class_usage(FILE *stream, mem_space *spaces) { usage(stream, spaces, false); }
void summary_memory(FILE *stream, mem_space *spaces) { usage(stream, spaces, true); }

void summary_hex_map(FILE *stream, FILE *log) {
  if (!stream) stream = stdout;
  char buffer[1024];
  bool have = false;
  // Everything before the first legend is dropped, as each usage map in the log begins with its
  // legend line.
  while (fgets(buffer, sizeof buffer, log))
    if (strncmp(buffer, " Legend:", 8) == 0) {
      have = true;
      break;
    }
  if (!have) {
    fputc('\n', stream);
    return;
  }
  // At the top of each round the buffer holds a legend line, found either by the search above or
  // by the inner loop. A log with two legends therefore gives two maps, each with its own heading.
  for (;;) {
    fprintf(stream, "HEX File Usage Map:\n\n");
    fputs(buffer, stream);
    bool next = false;
    while (fgets(buffer, sizeof buffer, log)) {
      if (strncmp(buffer, " Legend:", 8) == 0) {
        next = true;
        break;
      }
      fputs(buffer, stream);
    }
    if (!next) {
      fputc('\n', stream);
      return;
    }
  }
}

void summary_sha1(FILE *stream, FILE *hex) { shaLine(stream, hex, false); }
void summary_sha256(FILE *stream, FILE *hex) { shaLine(stream, hex, true); }

void print_summaries(mem_space *spaces, bool files) {
  const uint64_t sel = dopt.summary;
  // After a failed tool run the psect map, the HEX map and the digests still go to the console,
  // but class and memory usage do not, and no file is written.
  bool failed = toolrun.failures != 0;
  if (sel & SUMMARY_PSECT) summary_psect_map(nullptr, spaces);
  if (!failed && (sel & SUMMARY_CLASS)) summary_class_usage(nullptr, spaces);
  if (!failed && (sel & SUMMARY_MEM)) summary_memory(nullptr, spaces);
  std::string logName = stemWith("hxl"), hexName = stemWith("hex");
  if (sel & SUMMARY_HEX)
    if (FILE *log = fopen(logName.c_str(), "r")) {
      // This map is written straight to stdout while the other summaries go through the alert
      // functions. Flushing before and after keeps its text from being held back in the buffer and
      // appearing out of turn.
      fflush(stdout);
      summary_hex_map(stdout, log);
      fflush(stdout);
      fclose(log);
    }
  // Opened in binary mode so that the digest covers the bytes as they are stored.
  if (sel & (SUMMARY_SHA1 | SUMMARY_SHA256))
    if (FILE *hex = fopen(hexName.c_str(), "rb")) {
      if (sel & SUMMARY_SHA1) summary_sha1(nullptr, hex);
      if (sel & SUMMARY_SHA256) summary_sha256(nullptr, hex);
      fclose(hex);
    }
  if (!files || failed) return;
  // Opens the named file, hands it to the body and closes it. A file that cannot be opened is
  // reported under its name, and the remaining summaries are still written.
  auto write = [](const std::string &name, int error, auto body) {
    FILE *f = fopen(name.c_str(), "w");
    if (!f) {
      alert_msg(error, name.c_str());
      return;
    }
    body(f);
    fclose(f);
  };
  if (sel & SUMMARY_PSECT)
    write(stemWith("pum"), msg::can_t_open_psect_usage_map,
          [spaces](FILE *f) { summary_psect_map(f, spaces); });
  if (sel & SUMMARY_CLASS)
    write(stemWith("mcu"), msg::can_t_open_psect_usage_map,
          [spaces](FILE *f) { summary_class_usage(f, spaces); });
  if (sel & SUMMARY_MEM)
    write(stemWith("mum"), msg::can_t_open_memory_usage_map,
          [spaces](FILE *f) { summary_memory(f, spaces); });
  if (sel & (SUMMARY_XML | SUMMARY_XMLFULL)) write_memory_xml(spaces, sel);
  // The digests reach a file only as part of this one, so without SUMMARY_HEX they are shown on
  // the console alone.
  if (sel & SUMMARY_HEX)
    write(stemWith("hum"), msg::can_t_open_hex_usage_map, [&](FILE *f) {
      if (FILE *log = fopen(logName.c_str(), "r")) {
        summary_hex_map(f, log);
        fclose(log);
      }
      if (FILE *hex = fopen(hexName.c_str(), "rb")) {
        if (sel & SUMMARY_SHA1) summary_sha1(f, hex);
        if (sel & SUMMARY_SHA256) summary_sha256(f, hex);
        fclose(hex);
      }
    });
}

// Takes over the open map file and closes it on every path, so the caller must not use it
// afterwards. The function data is copied into it while the module of each function is noted for
// the table that follows.
void function_info_report(FILE *map, const char *function_data) {
  if (!function_data || !osdep_exists(function_data)) {
    fclose(map);
    return;
  }
  FILE *data = fopen(function_data, "r");
  if (!data) {
    alert_plain("can't open function data file (%s)", function_data);
    fclose(map);
    return;
  }
  fprintf(map, "\n\nFUNCTION INFORMATION:\n");
  std::map<std::string, std::string> moduleOf;  // function -> module
  std::vector<std::string> modules;             // in the order first met
  auto addModule = [&modules](const std::string &m) {
    if (std::find(modules.begin(), modules.end(), m) == modules.end()) modules.push_back(m);
  };
  std::string current;
  char buffer[1048];
  while (fgets(buffer, sizeof buffer, data)) {
    std::string line = buffer;
    if (line.find("*** function") != std::string::npos) {
      size_t start = line.find('_');
      if (start != std::string::npos) {
        size_t end = line.find(' ', start);
        // The name runs from the first underscore to the next blank: "*** function _main ***"
        // gives "_main". The underscore is kept, so a name in the symbol table must have it too in
        // order to match.
        current = line.substr(start, end == std::string::npos ? std::string::npos : end - start);
        while (!current.empty() && (current.back() == '\n' || current.back() == '\r'))
          current.pop_back();
      }
    }
    if (line.find("in file") != std::string::npos) {
      // The module is the text between the first and the last quote. It belongs to the function
      // named most recently, so the function heading must come before its "in file" line.
      size_t first = line.find('"'), last = line.rfind('"');
      if (first != std::string::npos && last > first) {
        std::string module = line.substr(first + 1, last - first - 1);
        if (!current.empty()) moduleOf[current] = module;
        addModule(module);
      }
    }
    // The leading ";;" of a comment line is dropped; other lines are copied unchanged.
    fputs(line.compare(0, 2, ";;") == 0 ? line.c_str() + 2 : line.c_str(), map);
  }
  fclose(data);
  const std::vector<SymtFunction> &functions = symt_functions();
  if (!functions.empty()) {
    fprintf(map, "\n\nMODULE INFORMATION\n\nModule\t\tFunction\t\tClass\t\tLink\tLoad\tSize\n");
    // A function with no known module is listed under "shared". That name is added once, after the
    // modules met in the data file unless one of them already bears it.
    for (const SymtFunction &f : functions)
      if (!moduleOf.count(f.name)) addModule("shared");
    for (const std::string &module : modules) {
      fprintf(map, "%s\n", module.c_str());
      unsigned long total = 0;
      for (const SymtFunction &f : functions) {
        auto it = moduleOf.find(f.name);
        // The fallback must be the same name as above, or these functions would match no module
        // and vanish from the table.
        if ((it == moduleOf.end() ? std::string("shared") : it->second) != module) continue;
        // The size from the TMF map: the end address counts.
        unsigned long size = static_cast<unsigned long>(tmf_function_size(f.name));
        total += size;
        fprintf(map, "\t\t%-15s\t\t%-15.15s\t%4.4lX\t%4.4lX\t%lu\n", f.name, f.cls ? f.cls : "",
                static_cast<unsigned long>(f.start), static_cast<unsigned long>(f.adjust), size);
      }
      fprintf(map, "\n%s estimated size: %lu\n\n", module.c_str(), total);
    }
  }
  fclose(map);
}
