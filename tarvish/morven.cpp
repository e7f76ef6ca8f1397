// morven: the linker's symbol file, read into the debug model and written
// back from it.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "fileutils.h"
#include "formats.h"
#include "model.h"
#include "sdb.h"
#include "segment.h"
#include "settings.h"
#include "stringcache.h"
#include "textline.h"

namespace {

// Longest first line (newline included) that identification looks at.
constexpr size_t MORVEN_IDENTIFY_LINE = 255;

// Breaks a line at runs of blanks and gives back no empty words, so callers may read w[0][0] of a
// returned word without a length check. Only ' ' separates: a tab stays inside its word. An empty
// or blank line yields an empty list.
std::vector<std::string> split_words(const std::string &line) {
  std::vector<std::string> words;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && line[i] == ' ') ++i;
    size_t j = i;
    while (j < line.size() && line[j] != ' ') ++j;
    if (j > i) words.emplace_back(line, i, j - i);
    i = j;
  }
  return words;
}

bool signed_hex_word(const std::string &w) {
  size_t i = (w[0] == '+' || w[0] == '-') ? 1 : 0;
  for (; i < w.size(); ++i)
    if (!std::isxdigit(static_cast<unsigned char>(w[i]))) return false;
  return true;
}

// strtoull stops at the first character that is no hex digit and gives 0 when there are none, so a
// malformed word is read as a number without a message. A sign is accepted, as in signed_hex_word.
uint64_t hex_value(const std::string &w) { return std::strtoull(w.c_str(), nullptr, 16); }
uint32_t dec_value(const std::string &w) {
  return static_cast<uint32_t>(std::strtoul(w.c_str(), nullptr, 10));
}

// A name of the form "__" and 'B', 'H' or 'I', or "__L" not followed by
// "OG", at least four characters long.
bool is_bound_name(const char *name) {
  // The length test comes first so that name[2] and name[3] exist. "__Lbss" and "__Bbss" pass,
  // "__LOGIN" stays an ordinary symbol and "__L" is too short. Passing makes a name a candidate;
  // settle_bounds decides whether it really bounds a psect.
  if (std::strlen(name) < 4 || name[0] != '_' || name[1] != '_') return false;
  char x = name[2];
  if (x == 'B' || x == 'H' || x == 'I') return true;
  return x == 'L' && std::strncmp(name + 3, "OG", 2) != 0;
}

// The bound symbols not yet settled, in the order they were read.
struct BoundTable {
  // byName holds positions in this vector, so entries may be replaced or appended but not removed
  // or reordered one by one.
  std::vector<DbgSymbol> order;
  std::unordered_map<std::string, size_t> byName;

  void put(const DbgSymbol &s) {
    auto it = byName.find(s.name);
    if (it != byName.end()) {
      // A name read again takes the new record but keeps its first place, so the later definition
      // wins without changing the order in which settle_bounds works.
      order[it->second] = s;
      return;
    }
    byName.emplace(s.name, order.size());
    order.push_back(s);
  }
  bool has(const std::string &name) const { return byName.count(name) != 0; }
};

// Turns the collected candidates into psects, or into plain symbols where they bound nothing. With
// psect flags given, the rest of the name must be known to them; otherwise both the 'L' and the
// 'H' symbol must have been read. So "__Lbss", "__Hbss" and "__Bbss" together describe psect
// "bss", while a lone "__Bfoo" goes to add_symbol like any other name.
void settle_bounds(BoundTable &bounds) {
  std::vector<bool> isBound;
  for (const DbgSymbol &s : bounds.order) {
    const char *rest = s.name + 3;
    bool bound = psect_flags_given() ? psect_flags_known(rest)
                                     : bounds.has(std::string("__L") + rest) &&
                                           bounds.has(std::string("__H") + rest);
    isBound.push_back(bound);
  }
  for (size_t i = 0; i < bounds.order.size(); ++i) {
    const DbgSymbol &s = bounds.order[i];
    if (!isBound[i]) {
      add_symbol(s);
      continue;
    }
    const char *rest = s.name + 3;
    DbgPsect *p = psect_find(rest);
    // A psect made here starts with the wide-open range 0 that the bound setters then narrow, one
    // symbol at a time.
    if (!p) p = tarv_add_psect(rest, 0, 1);
    switch (s.name[2]) {
      case 'L':
        psect_set_start(p, s.value);
        // The link start serves as load address too, which holds when no 'B' symbol exists. A 'B'
        // later in the order replaces it.
        psect_set_load(p, s.value);
        p->ps_space = s.space;
        if (s.flags & DBG_SYM_ABS) p->absolute = 1;
        break;
      case 'H':
        psect_set_end(p, s.value);
        break;
      case 'B':
        psect_set_load(p, s.value);
        break;
      default:  // 'I'
        p->boundValue = s.value;
        break;
    }
  }
  // morven_read calls this at each "%segments" line and once more at the end of input. Emptying
  // the table keeps symbols already settled from being added a second time.
  bounds = {};
}

// The number of the segment a symbol line names, adding an empty segment of
// that name when there is none.
uint32_t named_segment(const std::string &name) {
  // Numbers are 1-based places in the segment list, so a new segment takes the current size plus
  // one. Its space is not known here; morven_read sets it from the symbol line.
  if (DbgSegment *s = segment_find(name.c_str())) return s->number;
  DbgSegment t;
  t.number = static_cast<uint32_t>(dbg_segments.segments.size() + 1);
  t.name = cache_string(name.c_str());
  t.delta = 0;
  add_segment(t);
  return t.number;
}

}  // namespace

// Decides from the first line alone and leaves the stream moved on, so the caller must rewind.
// That line must end in a newline and hold at most 254 characters before it. A section keyword is
// enough; otherwise it needs a name in column one followed by two hex words, as in "_main 1F0 2
// text".
bool morven_identify(FILE *in) {
  std::string line;
  int c;
  while ((c = std::getc(in)) != EOF && c != '\n') {
    line.push_back(static_cast<char>(c));
    if (line.size() >= MORVEN_IDENTIFY_LINE) return false;
  }
  if (c != '\n') return false;
  // Identification reads the file in binary mode, where a CR LF line end leaves the '\r' on the
  // line and would spoil the keyword comparison.
  if (!line.empty() && line.back() == '\r') line.pop_back();
  if (line == "%locals" || line == "%segments") return true;
  if (line.empty() || line[0] == ' ') return false;
  std::vector<std::string> words = split_words(line);
  return words.size() >= 3 && signed_hex_word(words[1]) && signed_hex_word(words[2]);
}

// Works as a small state machine over the lines: the current file, the current module and the two
// section flags carry over from line to line. A file name line changes the owner of the records
// after it, "%segments" switches to segment lines, and "%locals" switches back to symbols and
// marks those that follow as local.
bool morven_read(FILE *in, const char *name) {
  uint32_t file = 0;
  SdbSym *module = nullptr;
  bool segmentSection = false, local = false;
  BoundTable bounds;
  std::string line;
  // Lines of any length are read, the last one also without a newline.
  while (read_text_line(in, line)) {
    if (line == "%segments") {
      settle_bounds(bounds);
      segmentSection = true;
      continue;
    }
    if (line == "%locals") {
      segmentSection = false;
      local = true;
      continue;
    }
    // A symbol name may contain a '.' too, so the line counts as a file name only if its type is
    // object, C or assembler. Any other dotted line falls through and is split into words.
    if (line.find('.') != std::string::npos) {
      file_id id = fileid(line.c_str());
      if (fileid_has(id, FID_OBJECT) || fileid_is_c_fid(id) || fileid_is_asm_fid(id)) {
        file = add_file(line.c_str());
        if (fileid_has(id, FID_OBJECT))
          module = sdb_read_module(line.c_str());
        else if (module && sdb_is_asmodule(module))
          add_filename_scope(module, line.c_str());
        continue;
      }
    }
    // Records met before any file name line are charged to the input itself, since file number 0
    // means no file.
    if (file == 0) file = add_file(name);
    std::vector<std::string> w = split_words(line);
    if (w.size() < 2) continue;
    DbgSymbol s;
    s.file = file;
    s.value = hex_value(w[1]);
    if (segmentSection) {
      // The fourth word of a segment line is the linker's class name or
      // "ABS", no segment: the segment is numbered by its place in the list.
      DbgSegment t;
      t.number = static_cast<uint32_t>(dbg_segments.segments.size() + 1);
      t.linkAddress = s.value;
      t.loadAddress = w.size() > 4 ? hex_value(w[4]) : s.value;
      // The third word is the last address, inclusive, hence the 1: "text 100 1FF" gives 1FF + 1 -
      // 100 = 100 hex bytes.
      t.size = (w.size() > 2 ? hex_value(w[2]) : 0) + 1 - s.value;
      t.space = w.size() > 5 ? dec_value(w[5]) : 0;
      t.name = cache_string(w[0].c_str());
      add_segment(t);
      continue;
    }
    // A symbol line reads: name, hex value, segment number, segment name, decimal space. The
    // number is ignored and the segment is found by its name, because numbers in this model depend
    // on what was read before.
    if (w.size() < 4 || w[3] == "ABS") {
      s.flags = DBG_SYM_ABS;
      s.segment = 0;
    } else {
      s.segment = named_segment(w[3]);
    }
    // This must follow the test for absolute symbols, which assigns the flags outright and would
    // wipe the local bit.
    if (local) s.flags |= DBG_SYM_LOCAL;
    if (std::isdigit(static_cast<unsigned char>(w[0][0]))) {
      DbgLine l;
      l.file = file;
      l.address = s.value;
      l.segment = s.segment;
      l.kind = 2;
      l.line = std::strtoull(w[0].c_str(), nullptr, 10);
      add_line(l);
      continue;
    }
    s.space = w.size() > 4 ? dec_value(w[4]) : 0;
    // The segment takes the space of the latest symbol placed in it, or 0 when that symbol's line
    // has no fifth word.
    if (s.segment != 0)
      if (DbgSegment *seg = segment_by_number(s.segment)) seg->space = s.space;
    // The words die with this pass of the loop, while the symbol keeps a bare pointer, so the name
    // has to live in the string cache.
    s.name = cache_string(w[0].c_str());
    if (is_bound_name(s.name))
      bounds.put(s);
    else
      add_symbol(s);
  }
  // Bound symbols of a file without a "%segments" line are settled at its end.
  settle_bounds(bounds);
  // Psects get their ranges from bound symbols that may come after the symbols they contain, so
  // the match waits until all are settled. It covers the whole model, earlier inputs included, and
  // where ranges overlap the psect created last wins.
  for (auto &p : dbg_model.psects)
    for (auto &s : dbg_model.symbols)
      if (psect_range_find(p.get(), s->value, false)) s->psect = p.get();
  return true;
}

// Sorts pointers and leaves the model's own order alone, then merges symbols and lines into one
// stream by file, segment and address. The stable sorts keep records with equal keys in model
// order.
bool morven_write(FILE *out, const char *) {
  std::vector<DbgSymbol *> syms;
  for (auto &s : dbg_model.symbols) syms.push_back(s.get());
  std::vector<DbgLine *> lines;
  for (auto &l : dbg_model.lines) lines.push_back(l.get());
  std::stable_sort(syms.begin(), syms.end(), [](const DbgSymbol *a, const DbgSymbol *b) {
    if (a->file != b->file) return a->file < b->file;
    if (a->segment != b->segment) return a->segment < b->segment;
    return a->value < b->value;
  });
  std::stable_sort(lines.begin(), lines.end(), [](const DbgLine *a, const DbgLine *b) {
    if (a->file != b->file) return a->file < b->file;
    if (a->segment != b->segment) return a->segment < b->segment;
    return a->address < b->address;
  });
  auto segment_name = [](uint32_t number) -> const char * {
    DbgSegment *s = segment_by_number(number);
    return s ? s->name : "";
  };
  bool localsWritten = false;
  uint32_t filesWritten = 0;
  // Names every file up to the wanted number, those without records too, so the names come out in
  // number order. It relies on the merge delivering files in ascending order. Records of file 0
  // need no name and come before "%locals".
  auto header = [&](uint32_t file) {
    if (file == 0 || file <= filesWritten) return;
    if (!localsWritten) std::fputs("%locals\n", out);
    localsWritten = true;
    for (; filesWritten < file; ++filesWritten)
      if (DbgFile *f = file_by_number(filesWritten + 1)) std::fprintf(out, "%s\n", f->name);
  };
  size_t si = 0, li = 0;
  while (si < syms.size() || li < lines.size()) {
    bool takeLine;
    if (si == syms.size()) {
      takeLine = true;
    } else if (li == lines.size()) {
      takeLine = false;
    } else {
      // Both comparisons are strict, so a symbol precedes a line at the same place: with both at
      // 100 hex in segment 1, the symbol is written first.
      const DbgLine *l = lines[li];
      const DbgSymbol *s = syms[si];
      if (l->file != s->file)
        takeLine = l->file < s->file;
      else
        takeLine = l->segment < s->segment || (l->segment == s->segment && l->address < s->value);
    }
    if (takeLine) {
      const DbgLine *l = lines[li++];
      header(l->file);
      std::fprintf(out, "%ld %lX %X", static_cast<long>(l->line),
                   static_cast<unsigned long>(l->address), l->segment);
      if (l->segment != 0) std::fprintf(out, " %s", segment_name(l->segment));
      std::fputc('\n', out);
    } else {
      const DbgSymbol *s = syms[si++];
      header(s->file);
      if (s->flags & DBG_SYM_ABS) {
        // Two words suffice, because morven_read takes a line with fewer than four words as
        // absolute.
        std::fprintf(out, "%s %lX\n", s->name, static_cast<unsigned long>(s->value));
        continue;
      }
      std::fprintf(out, "%s %lX %X", s->name, static_cast<unsigned long>(s->value), s->segment);
      if (s->segment != 0) std::fprintf(out, " %s", segment_name(s->segment));
      std::fputc('\n', out);
    }
  }
  return true;
}
