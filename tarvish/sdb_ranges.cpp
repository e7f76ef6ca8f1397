// sdb_ranges: the scope tree regrouped by source file, and the address
// ranges of modules, functions and blocks, with the line-based locations
// of automatic variables and parameters turned into address ranges.
#include <algorithm>
#include <cstring>
#include <map>
#include <string>

#include "elfdw_settings.h"
#include "fileutils.h"
#include "lists.h"
#include "sdb.h"
#include "stringcache.h"
#include "tmf.h"
#include "zvdebug.h"

namespace {

// File kinds of a source that is read as an assembler module.
constexpr file_id ASM_KIND_MASK = 0x800000209ull;

bool is_c_name(const char *name) {
  return cache_endsWith(name, ".c") || cache_endsWith(name, ".h") || cache_endsWith(name, ".i");
}

bool raises(uint32_t c) {
  return c == SC_EXTERN || c == SC_STATIC || c == SC_TYPEDEF || c == sc_func || c == SC_STRUCT ||
         c == SC_ENUM || c == sc_filename;
}

void adopt(SdbSym *module, SdbSym *child) {
  child->parent = module;
  child->index = static_cast<uint32_t>(module->children.size());
  module->children.push_back(child);
  if (child->name) module->byName.emplace(child->name, child);
  uint32_t lo = child->sdb_sclass == sc_func ? child->startLine : child->line;
  uint32_t hi = child->sdb_sclass == sc_func ? child->endLine : child->line;
  if (module->children.size() == 1) {
    module->startLine = lo;
    module->endLine = hi;
  } else {
    module->startLine = std::min(module->startLine, lo);
    module->endLine = std::max(module->endLine, hi);
  }
  ZVDEBUG_TRACEF("\tAdd local %s @ line %u", child->name ? child->name : "",
                 static_cast<unsigned>(child->line));
}

void append_range(SdbSym *scope, uint32_t low, uint32_t high) {
  scope->ranges.push_back(DbgAddrRange{low, high, nullptr});
  if (scope->ranges.size() > 1)
    scope->ranges[scope->ranges.size() - 2].next = &scope->ranges.back();
}

const DbgAddrRange *range_list(const SdbSym *scope) {
  return scope->ranges.empty() ? nullptr : &scope->ranges.front();
}

// The pieces of [first, last] along the function's ranges, from the range
// that holds the first address.
template <typename Piece>
void walk_ranges(const SdbSym *function, uint64_t first, uint64_t last, Piece piece) {
  const DbgAddrRange *r = range_list(function);
  while (r && !(r->low <= first && first <= r->high)) r = r->next;
  uint64_t start = first;
  for (; r; r = r->next) {
    if (r->low <= last && last <= r->high) {
      if (start <= last) piece(static_cast<uint32_t>(start), static_cast<uint32_t>(last));
      return;
    }
    // a last address in the gap before the next range ends the walk here
    if (r->high < last && r->next && last < r->next->low) {
      piece(static_cast<uint32_t>(start), r->high);
      return;
    }
    piece(static_cast<uint32_t>(start), r->high);
    if (r->next) start = r->next->low;
  }
}

uint32_t first_address(const SdbSym *function) { return function->ranges.front().low; }
uint32_t last_address(const SdbSym *function) { return function->ranges.back().high; }

void calc_block_ranges_r(SdbSym *block, SdbSym *function) {
  if (block->ranges.empty() && block->file) {
    uint64_t first = 0, last = 0;
    const DbgAddrRange *fr = range_list(function);
    int endFound = 0;
    if (line_address(block->file, block->startLine, &first, fr) != 0)
      endFound = line_address(block->file, block->endLine, &last, fr);
    // An end line without code of its own (the closing brace after a break
    // or a return) is found at the first address of a later line, which
    // belongs to what follows the block: the block ends just before it, and
    // holds no code at all when nothing lies before it.
    bool empty = false;
    if (endFound < 0) {
      empty = last <= first;
      --last;
    }
    if (endFound != 0 && !empty)
      walk_ranges(function, first, last,
                  [&](uint32_t lo, uint32_t hi) { append_range(block, lo, hi); });
  }
  for (SdbSym *c : block->children)
    if (c->sdb_sclass == SC_BLOCK) calc_block_ranges_r(c, function);
}

bool by_start_line(const SdbLoc &a, const SdbLoc &b) {
  if (a.startLine != b.startLine) return a.startLine < b.startLine;
  return a.number < b.number;
}

void calc_auto_ranges(SdbSym *var, uint32_t startLine, uint32_t endLine, SdbSym *function) {
  std::vector<SdbLoc> &locs = var->sdb_var.va_locations;
  if (locs.size() < 2) return;
  if (elfdw_settings.useLoclists == DWARF_USE_NEVER) {
    std::vector<SdbLoc> kept;
    for (const SdbLoc &l : locs)
      if (l.kind != LOC_REGISTER) {
        kept.push_back(l);
        break;
      }
    locs = kept;
    return;
  }
  std::stable_sort(locs.begin(), locs.end(), by_start_line);
  const SdbSym *fscope = function;
  const DbgAddrRange *fr = range_list(fscope);
  uint32_t fStart = fscope->startLine, fEnd = fscope->endLine;
  std::vector<SdbLoc> pieces;
  for (size_t i = 0; i < locs.size(); ++i) {
    const SdbLoc &l = locs[i];
    uint64_t first = first_address(fscope);
    bool firstOfParam = i == 0 && var->sdb_sclass == SC_PARAM;
    if (!firstOfParam && l.startLine > fStart) {
      if (line_address(l.file, l.startLine, &first, fr) == 0) continue;
    }
    uint64_t last = last_address(fscope);
    bool dropRest = false;
    if (i + 1 == locs.size()) {
      if (endLine < fEnd && line_address(l.file, endLine, &last, fr) == 0)
        last = last_address(fscope);
    } else {
      const SdbLoc &n = locs[i + 1];
      uint64_t next = 0;
      if (n.startLine <= fStart)
        last = first_address(fscope);
      else if (line_address(n.file, n.startLine, &next, fr) != 0 && next > 0)
        last = next - 1;
      else
        dropRest = true;
    }
    walk_ranges(fscope, first, last, [&](uint32_t lo, uint32_t hi) {
      SdbLoc p = l;
      p.low = lo;
      p.high = hi;
      p.number = sdb_state.locationCount++;
      pieces.push_back(p);
    });
    if (dropRest) break;
  }
  (void)startLine;
  locs = pieces;
}

void autos_of(SdbSym *scope, SdbSym *function) {
  for (SdbSym *c : scope->children) {
    if (c->sdb_sclass == SC_AUTO || c->sdb_sclass == SC_PARAM)
      calc_auto_ranges(c, scope->startLine, scope->endLine, function);
    else if (c->sdb_sclass == SC_BLOCK)
      autos_of(c, function);
  }
}

}  // namespace

void sdb_raise_all_files() {
  SdbSym *global = sdb_state.global;
  if (!global) return;
  std::vector<SdbSym *> oldModules;
  for (SdbSym *c : global->children)
    if (c->sdb_sclass == sc_module || c->sdb_sclass == sc_asmodule) oldModules.push_back(c);
  if (oldModules.empty()) return;
  std::vector<SdbSym *> newModules;
  std::map<std::string, SdbSym *> byFile;
  auto moduleFor = [&](const char *name) {
    auto it = byFile.find(name ? name : "");
    if (it != byFile.end()) return it->second;
    file_id id = fileid(name);
    bool assembly = fileid_is_asm(name) || fileid_has(id, ASM_KIND_MASK) || !is_c_name(name);
    sdb_state.nodes.push_back(std::make_unique<SdbSym>());
    SdbSym *m = sdb_state.nodes.back().get();
    m->name = name;
    m->file = name;
    m->sdb_sclass = assembly ? sc_asmodule : sc_module;
    m->parent = global;
    byFile.emplace(name ? name : "", m);
    newModules.push_back(m);
    return m;
  };
  for (SdbSym *old : oldModules) {
    // what comes before the first file-name scope stays with a module of
    // the old module's name, so that nothing is lost
    SdbSym *current = nullptr;
    for (SdbSym *c : old->children) {
      if (c->sdb_sclass == sc_filename) current = moduleFor(c->name);
      if (!raises(c->sdb_sclass)) continue;
      if (!current) current = moduleFor(old->name);
      adopt(current, c);
    }
  }
  // the new modules take the old ones' places, further ones go at the end
  size_t k = 0;
  for (size_t i = 0; i < global->children.size() && k < newModules.size(); ++i) {
    SdbSym *c = global->children[i];
    if (c->sdb_sclass != sc_module && c->sdb_sclass != sc_asmodule) continue;
    global->children[i] = newModules[k++];
  }
  for (; k < newModules.size(); ++k) global->children.push_back(newModules[k]);
  // old modules with no new module in their place leave the tree
  if (newModules.size() < oldModules.size()) {
    std::vector<SdbSym *> kept;
    size_t seen = 0;
    for (SdbSym *c : global->children) {
      bool isModule = c->sdb_sclass == sc_module || c->sdb_sclass == sc_asmodule;
      if (isModule && seen++ >= newModules.size()) continue;
      kept.push_back(c);
    }
    global->children = kept;
  }
  global->byName.clear();
  for (size_t i = 0; i < global->children.size(); ++i) {
    SdbSym *c = global->children[i];
    c->index = static_cast<uint32_t>(i);
    if (c->name) global->byName.emplace(c->name, c);
  }
}

void sdb_calc_ranges() {
  SdbSym *global = sdb_state.global;
  if (!global) return;
  for (SdbSym *module : global->children) {
    if (module->sdb_sclass != sc_module && module->sdb_sclass != sc_asmodule) continue;
    mem_range *moduleRanges = nullptr;
    for (SdbSym *f : module->children) {
      if (f->sdb_sclass != sc_func || f->inlineOffset != 0 || !f->name) continue;
      if (f->ranges.empty()) {
        DbgSymbol *entry = symbol_by_name(f->name);
        if (!entry) continue;  // a function the link does not hold
        for (const TmfRange &r : tmf_function_code_ranges(entry->name)) {
          DB_ASSERT(r.tmfr_lo <= r.tmfr_hi);
          if (r.tmfr_lo > r.tmfr_hi) continue;
          uint32_t lo = static_cast<uint32_t>(r.tmfr_lo), hi = static_cast<uint32_t>(r.tmfr_hi);
          append_range(f, lo, hi);
          add_split_range(&moduleRanges, lo, hi, 0, 0);
        }
      }
      if (f->ranges.empty()) continue;
      calc_block_ranges_r(f, f);
      autos_of(f, f);
    }
    if (module->ranges.empty())
      for (mem_range *r = moduleRanges; r; r = r->next) append_range(module, r->lo, r->hi);
    free_ranges(moduleRanges);
  }
}
