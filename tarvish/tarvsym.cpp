// tarvsym: the TMF map file of the linker as an input of the debug model:
// psects with their ranges, segments, symbols, psect splits, DABS areas and
// line records, and the SDB module of every object with line records.  The
// file itself is read by the TMF module the linker writes it with.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "alert.h"
#include "fileutils.h"
#include "formats.h"
#include "model.h"
#include "msgids.h"
#include "sdb.h"
#include "segment.h"
#include "settings.h"
#include "stringcache.h"
#include "tmf.h"
#include "zvdebug.h"

namespace {

// A TMF record's delta; the TMF module has reported a zero one already, and
// it is read as 1 so that no address is divided by it.
uint32_t delta_of(uint32_t delta) { return delta ? delta : 1; }

bool is_dash(const char *text) { return !text || std::strcmp(text, "-") == 0; }

// A name of at least four characters: "__" and 'B', 'H' or 'I', or "__L"
// not beginning "__LOG".
bool possible_bound(const char *name) {
  if (std::strlen(name) < 4 || name[0] != '_' || name[1] != '_') return false;
  char x = name[2];
  if (x == 'B' || x == 'H' || x == 'I') return true;
  return x == 'L' && std::strncmp(name, "__LOG", 5) != 0;
}

// The segment whose window holds a load address in a space: the last one
// whose window holds it (never the fake absolute segment with -A); 0 for
// none.  A reading pass asks this of every symbol or line record and the
// segments stay as they are during it: the windows are indexed once per
// pass, each space's addresses cut into ranges that each know the last
// segment covering them.
class WindowIndex {
 public:
  WindowIndex() {
    const auto &segs = dbg_segments.segments;
    size_t lowest = tarv_settings.fakeAbsolute ? 1 : 0;
    struct Edge {
      unsigned __int128 at;  // an address, one past the window for an end
      bool start;
      uint32_t segment;
    };
    std::map<uint32_t, std::vector<Edge>> edges;
    for (size_t i = lowest; i < segs.size(); ++i) {
      const DbgSegment &s = *segs[i];
      if (s.size == 0) continue;
      auto number = static_cast<uint32_t>(i + 1);
      unsigned __int128 first = s.loadAddress;
      edges[s.space].push_back({first, true, number});
      edges[s.space].push_back({first + s.size, false, number});
    }
    for (auto &[space, list] : edges) {
      std::sort(list.begin(), list.end(), [](const Edge &a, const Edge &b) { return a.at < b.at; });
      std::multiset<uint32_t> open;
      std::vector<Piece> &pieces = bySpace[space];
      for (size_t k = 0; k < list.size();) {
        unsigned __int128 at = list[k].at;
        for (; k < list.size() && list[k].at == at; ++k) {
          if (list[k].start)
            open.insert(list[k].segment);
          else
            open.erase(open.find(list[k].segment));
        }
        if (!open.empty() && k < list.size()) pieces.push_back({at, list[k].at, *open.rbegin()});
      }
    }
  }

  uint32_t find(uint64_t address, uint32_t space) const {
    auto it = bySpace.find(space);
    if (it == bySpace.end()) return 0;
    const std::vector<Piece> &pieces = it->second;
    auto after = std::upper_bound(pieces.begin(), pieces.end(), address,
                                  [](uint64_t a, const Piece &p) { return a < p.first; });
    if (after == pieces.begin()) return 0;
    const Piece &p = *(after - 1);
    return address < p.end ? p.segment : 0;
  }

 private:
  struct Piece {
    unsigned __int128 first, end;  // the addresses [first, end)
    uint32_t segment;
  };
  std::map<uint32_t, std::vector<Piece>> bySpace;
};

void read_psects() {
  for (const TmfPsect *p : tmf_psects()) {
    uint32_t delta = delta_of(p->tmfps_delta);
    DbgPsect *ps = tarv_add_psect(p->tmfps_name, p->tmfps_space, delta);
    if (std::strcmp(p->tmfps_class, "-") == 0) ps->flags |= PDB_WRITE;
    add_file(p->tmfps_obj);
    tarv_add_psect_range(ps, p->tmfps_link, p->tmfps_link + p->tmfps_length, p->tmfps_load,
                         p->tmfps_obj);
  }
}

void process_tmf_segments() {
  for (const TmfSegment *s : tmf_segments()) {
    uint32_t delta = delta_of(s->tmfseg_delta);
    DbgSegment t;
    t.number = static_cast<uint32_t>(dbg_segments.segments.size() + 1);
    t.name = s->tmfseg_name;
    t.linkAddress = s->tmfseg_link * delta;
    t.loadAddress = s->tmfseg_file;
    t.size = static_cast<uint64_t>(s->tmfseg_size) * delta;
    t.delta = delta;
    t.space = s->tmfseg_space;
    add_segment(t);
  }
}

void read_symbols() {
  const WindowIndex windows;
  for (const TmfSymbol *r : tmf_symbols()) {
    const char *name = r->tmfsym_name;
    if (possible_bound(name)) {
      const char *rest = name + 3;
      const TmfSymbol *lo = tmf_find_symbol(cache_concat("__L", rest));
      const TmfSymbol *hi = tmf_find_symbol(cache_concat("__H", rest));
      if (lo && hi && (psect_find(rest) || lo->tmfsym_value + hi->tmfsym_value == 0)) continue;
    }
    DbgSymbol s;
    s.file = add_file(r->tmfsym_obj);
    s.value = r->tmfsym_value;
    s.loadAddress = r->tmfsym_value + static_cast<uint64_t>(r->tmfsym_loadadj);
    s.name = name;
    s.space = r->tmfsym_space;
    const char *cls = r->tmfsym_class;
    DbgPsect *ps = nullptr;
    if (std::strcmp(cls, "ABS") == 0) s.flags = DBG_SYM_ABS;
    if (!is_dash(cls) && std::strcmp(cls, "ABS") != 0) ps = psect_find(r->tmfsym_psect);
    if (!ps) {
      s.segment =
          tmf_find_dabs(name) ? windows.find(s.loadAddress, s.space) : tarv_settings.fakeAbsSegment;
    } else {
      s.psect = ps;
      s.value = r->tmfsym_value / delta_of(ps->ps_delta);
      s.segment = windows.find(s.loadAddress, s.space);
    }
    add_symbol(s);
  }
}

void read_splits() {
  for (const TmfSplit &sp : tmf_splits()) {
    DbgPsect *parent = psect_find(sp.tmfsp_parent);
    DbgPsect *child = psect_find(sp.tmfsp_child);
    DB_ASSERT(parent != nullptr);
    DB_ASSERT(child != nullptr);
    // a split of psects the map does not hold, or one that would close a
    // loop in a chain, links nothing
    if (!parent || !child || parent == child || child->prevSplit || child->nextSplit) continue;
    child->nextSplit = parent->nextSplit;
    if (parent->nextSplit) parent->nextSplit->prevSplit = child;
    parent->nextSplit = child;
    child->prevSplit = parent;
  }
}

void read_dabs() {
  unsigned unlabelled = 0;
  for (const TmfDabs *d : tmf_dabs()) {
    bool labelled = !is_dash(d->tmfd_label);
    if (d->tmfd_size != 0 && is_data_space(d->tmfd_space)) {
      DbgSegment t;
      t.number = static_cast<uint32_t>(dbg_segments.segments.size() + 1);
      t.name =
          labelled ? cache_concat("dabs$", d->tmfd_label) : cache_printf("dabs$%u", unlabelled);
      t.linkAddress = t.loadAddress = d->tmfd_addr;
      t.size = d->tmfd_size;
      t.flags = PDB_WRITE | PDB_NOSPACE;
      t.delta = 1;
      t.space = d->tmfd_space;
      t.fixed = 1;
      add_segment(t);
    }
    if (!labelled) {
      ++unlabelled;
      continue;
    }
    if (DbgSymbol *s = symbol_by_name(d->tmfd_label)) s->flags |= DBG_SYM_DABS;
  }
}

void read_lines() {
  const WindowIndex windows;
  for (const char *obj : tmf_line_objects()) {
    std::vector<const TmfLine *> lines = tmf_lines_of(obj);
    add_file(obj);
    SdbSym *module = sdb_read_module(obj);
    const char *previousSource = nullptr;
    for (const TmfLine *l : lines) {
      DbgPsect *ps = psect_find(l->tmfln_psect);
      if (!ps || !is_code_space(ps->ps_space)) continue;
      DbgLine line;
      line.file = add_file(l->tmfln_file);
      line.address = l->tmfln_addr;
      line.segment = windows.find(l->tmfln_addr * delta_of(ps->ps_delta), ps->ps_space);
      line.kind = 2;
      line.line = l->tmfln_line;
      line.psect = ps;
      add_line(line);
      if (previousSource && std::strcmp(previousSource, l->tmfln_file) == 0) continue;
      previousSource = l->tmfln_file;
      if (sdb_is_asmodule(module) || fileid_is_asm(l->tmfln_file))
        add_filename_scope(module, l->tmfln_file, 0);
    }
  }
}

}  // namespace

bool tarvsym_identify(FILE *in) { return tmf_isTMF(in); }

bool tarvsym_read(FILE *in, const char *name) {
  // The TMF module closes the stream it reads; it gets one of its own on the
  // same file, from its start, so that the run's stream stays the run's to
  // close.
  int fd = dup(fileno(in));
  FILE *own = fd >= 0 ? fdopen(fd, "r") : nullptr;
  if (!own) {
    if (fd >= 0) close(fd);
    alert_fatal(msg::can_t_open_file_141, "input", name);
  }
  std::fseek(own, 0, SEEK_SET);
  if (!tmf_read(own, name)) return false;
  read_psects();
  process_tmf_segments();
  read_symbols();
  read_splits();
  read_dabs();
  map_data_list_to_segments();
  read_lines();
  return true;
}
