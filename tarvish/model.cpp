// model: files, symbols, line records and psects of the debug model.
#include "model.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "alert.h"
#include "msgids.h"
#include "settings.h"
#include "stringcache.h"
#include "zvdebug.h"

// Holds the debug model and answers look-ups in it. dbg_model owns its files, symbols, lines and
// psects through vectors of unique pointers, and the maps by name and address hold plain pointers
// to the same objects, so the adders must fill both, and removing an object would leave dangling
// entries. File numbers are positions in the file vector plus one, so that vector must not be
// reordered. compute_line_ends needs the full set of lines, because the end of a line comes from
// the address of the next.
DbgModelState dbg_model;

namespace {

std::string lower_key(const char *name) {
  std::string key(name);
  for (char &c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return key;
}

// With stripExtensions set, names that cache_stripExt reduces to the same text share one file;
// add_file and find_file both come through here, so they build the same key.
const char *file_key_name(const char *name) {
  return tarv_settings.stripExtensions ? cache_stripExt(name) : cache_string(name);
}

const char *base_name(const char *path) {
  const char *slash = std::strrchr(path, '/');
  return slash ? slash + 1 : path;
}

// Serves the start, end and load accessors, the getters included: on a psect without ranges even a
// get creates one, from 0 to the highest 64-bit address. psect_range_count then goes from 0 to 1.
DbgPsectRange *single_range(DbgPsect *psect) {
  DB_ASSERT(psect->ranges.size() <= 1);  // num_ranges <= 1
  if (psect->ranges.empty()) {
    auto r = std::make_unique<DbgPsectRange>();
    r->start = 0;
    r->end = ~uint64_t{0};
    r->load = 0;
    r->psect = psect;
    psect->ranges.push_back(std::move(r));
  }
  return psect->ranges[0].get();
}

}  // namespace

uint32_t add_file(const char *name) {
  const char *stored = file_key_name(name);
  std::string key = lower_key(stored);
  auto it = dbg_model.filesByName.find(key);
  if (it != dbg_model.filesByName.end()) return it->second->number;
  auto file = std::make_unique<DbgFile>();
  file->name = stored;
  file->number = static_cast<uint32_t>(dbg_model.files.size() + 1);
  DbgFile *f = file.get();
  dbg_model.files.push_back(std::move(file));
  dbg_model.filesByName.emplace(std::move(key), f);
  return f->number;
}

DbgSymbol *add_symbol(const DbgSymbol &record) {
  auto sym = std::make_unique<DbgSymbol>(record);
  sym->name = cache_string(record.name ? record.name : "");
  DbgSymbol *s = sym.get();
  dbg_model.symbols.push_back(std::move(sym));
  dbg_model.symbolsByName.emplace(s->name, s);
  // Names that begin with F are not entered in the address table here; they can still be found by
  // name.
  if (s->name[0] != 'F') dbg_model.symbolsByAddress.emplace(s->value, s);
  // File 0 means no file. The count grows, but the symbol is not entered in f->symbols, the list
  // that file_symbol searches.
  if (s->file != 0)
    if (DbgFile *f = file_by_number(s->file)) ++f->symbolCount;
  return s;
}

DbgLine *add_line(const DbgLine &record) {
  dbg_model.lines.push_back(std::make_unique<DbgLine>(record));
  DbgLine *l = dbg_model.lines.back().get();
  if (l->file != 0)
    if (DbgFile *f = file_by_number(l->file)) ++f->lineCount;
  return l;
}

DbgPsect *tarv_add_psect(const char *name, uint32_t space, uint32_t delta) {
  // A psect can be added again under its name; the existing object comes back, and space and delta
  // must match what it was made with.
  if (DbgPsect *old = psect_find(name)) {
    DB_ASSERT(space == old->ps_space);
    DB_ASSERT(delta == old->ps_delta);
    return old;
  }
  auto psect = std::make_unique<DbgPsect>();
  psect->name = cache_string(name);
  psect->ps_space = space;
  psect->ps_delta = delta;
  if (psect_flags_known(name))
    psect->flags = tarv_settings.psectFlags[name];
  else
    psect->flags = is_data_space(space) ? (PDB_WRITE | PDB_NOSPACE) : PDB_WRITE;
  DbgPsect *p = psect.get();
  dbg_model.psects.push_back(std::move(psect));
  dbg_model.psectsByName.emplace(p->name, p);
  return p;
}

DbgPsectRange *tarv_add_psect_range(DbgPsect *psect, uint64_t start, uint64_t end, uint64_t load,
                                    const char *object) {
  auto r = std::make_unique<DbgPsectRange>();
  // The parameters count in units of ps_delta and `end` lies one past the range; the stored bounds
  // are scaled, with the end included. With a delta of 2, 0x100..0x200 becomes 0x200..0x3FF.
  r->start = start * psect->ps_delta;
  r->end = end * psect->ps_delta - 1;
  r->load = load * psect->ps_delta;
  r->object = object ? cache_string(object) : nullptr;
  r->psect = psect;
  psect->ranges.push_back(std::move(r));
  return psect->ranges.back().get();
}

// These accessors take and give the stored values as they are, without the ps_delta scaling of
// tarv_add_psect_range.
void psect_set_start(DbgPsect *psect, uint64_t value) { single_range(psect)->start = value; }
void psect_set_end(DbgPsect *psect, uint64_t value) { single_range(psect)->end = value; }
void psect_set_load(DbgPsect *psect, uint64_t value) { single_range(psect)->load = value; }
uint64_t psect_get_start(DbgPsect *psect) { return single_range(psect)->start; }
uint64_t psect_get_end(DbgPsect *psect) { return single_range(psect)->end; }
uint64_t psect_get_load(DbgPsect *psect) { return single_range(psect)->load; }

void psect_apply_flags(DbgPsect *psect, uint32_t flags) {
  psect->flags = psect_flags_known(psect->name) ? tarv_settings.psectFlags[psect->name] : flags;
}

bool psect_flags_known(const char *name) {
  return tarv_settings.psectFlagsGiven && tarv_settings.psectFlags.count(name) != 0;
}

bool psect_flags_given() { return tarv_settings.psectFlagsGiven; }

DbgFile *file_by_number(uint32_t n) {
  if (n == 0 || n > dbg_model.files.size()) return nullptr;
  return dbg_model.files[n - 1].get();
}

DbgFile *find_file(const char *name) {
  auto it = dbg_model.filesByName.find(lower_key(file_key_name(name)));
  return it == dbg_model.filesByName.end() ? nullptr : it->second;
}

DbgPsect *psect_find(const char *name) {
  auto it = dbg_model.psectsByName.find(name);
  return it == dbg_model.psectsByName.end() ? nullptr : it->second;
}

uint32_t psect_range_count(const DbgPsect *psect) {
  return psect ? static_cast<uint32_t>(psect->ranges.size()) : 0;
}

DbgPsectRange *psect_range_at(const DbgPsect *psect, uint32_t i) {
  return psect && i < psect->ranges.size() ? psect->ranges[i].get() : nullptr;
}

DbgSymbol *symbol_by_name(const char *name) {
  auto it = dbg_model.symbolsByName.find(name);
  return it == dbg_model.symbolsByName.end() ? nullptr : it->second;
}

DbgSymbol *symbol_by_address(uint64_t value) {
  auto it = dbg_model.symbolsByAddress.find(value);
  return it == dbg_model.symbolsByAddress.end() ? nullptr : it->second;
}

bool global_symbol_info(const char *name, DbgSymbolInfo *out) {
  DbgSymbol *s = symbol_by_name(name);
  if (!s) return false;
  out->value = s->value;
  out->segment = s->segment;
  return true;
}

DbgSymbol *file_symbol(const char *fileName, const char *symbolName) {
  DbgFile *f = find_file(fileName);
  if (!f) return nullptr;
  for (DbgSymbol *s : f->symbols)
    if (std::strcmp(s->name, symbolName) == 0) return s;
  return nullptr;
}

bool file_symbol_info(const char *fileName, const char *symbolName, DbgSymbolInfo *out) {
  DbgSymbol *s = file_symbol(fileName, symbolName);
  if (!s) return false;
  out->value = s->value;
  out->segment = s->segment;
  return true;
}

DbgPsectRange *psect_range_find(const DbgPsect *psect, uint64_t address, bool allowEnd) {
  if (!psect) return nullptr;
  // Scaled like the bounds: with a delta of 2, address 0x100 is compared as 0x200.
  uint64_t a = address * psect->ps_delta;
  for (const auto &r : psect->ranges)
    if (r->start <= a && a <= r->end) return r.get();
  // A second pass, so that a range holding the address wins over one that ends right before it.
  // With 0x100..0x1FF and 0x200..0x2FF, 0x200 finds the second range, and the first only when the
  // second is absent.
  if (allowEnd)
    for (const auto &r : psect->ranges)
      if (r->end + 1 == a) return r.get();
  return nullptr;
}

DbgPsectRange *symbol_range(const DbgSymbol *symbol) {
  return psect_range_find(symbol->psect, symbol->value, true);
}

bool is_code_space(uint32_t space) { return tarv_settings.codeSpaces.count(space) != 0; }
bool is_data_space(uint32_t space) { return tarv_settings.dataSpaces.count(space) != 0; }
bool is_eeprom_space(uint32_t space) { return tarv_settings.eepromSpaces.count(space) != 0; }

const char *unique_name(UniqueNameTable *table, const char *name) {
  unsigned &uses = table->uses[name];
  // The count of earlier uses is the suffix: three calls with x give x, x1 and x2.
  const char *result = uses == 0 ? cache_string(name) : cache_printf("%s%u", name, uses);
  ++uses;
  return result;
}

void str_lower(char *text) {
  for (; text && *text; ++text)
    if (*text >= 'A' && *text <= 'Z') *text = static_cast<char>(*text - 'A' + 'a');
}

void str_upper(char *text) {
  for (; text && *text; ++text)
    if (*text >= 'a' && *text <= 'z') *text = static_cast<char>(*text - 'a' + 'A');
}

const char *strchr_nocase(const char *text, int c) {
  if (!text) return nullptr;
  // The mask brings a negative char to 0..255, which std::tolower accepts. The terminating zero
  // ends the loop, so unlike strchr a search for 0 gives null.
  int want = std::tolower(c & 0xFF);
  for (; *text; ++text)
    if (std::tolower(static_cast<unsigned char>(*text)) == want) return text;
  return nullptr;
}

const char *strstr_nocase(const char *text, const char *find) {
  if (!text || !*text || !find) return nullptr;
  size_t n = std::strlen(find);
  for (; *text; ++text)
    if (strncasecmp(text, find, n) == 0) return text;
  return nullptr;
}

namespace {

bool address_in(const DbgAddrRange *ranges, uint64_t address) {
  if (!ranges) return true;
  for (const DbgAddrRange *r = ranges; r; r = r->next)
    if (r->low <= address && address <= r->high) return true;
  return false;
}

}  // namespace

// Returns 1 with the address of the line itself, -1 with that of the next recorded line, and 0
// with *out untouched. Neighbouring records are taken as pairs, so f->lines has to be in line
// order.
int find_line_address(const std::vector<DbgFile *> &files, const char *name, uint64_t line,
                      uint64_t *out, const DbgAddrRange *ranges, bool exact) {
  for (DbgFile *f : files) {
    bool same = exact ? std::strcmp(f->name, name) == 0
                      : std::strcmp(base_name(f->name), base_name(name)) == 0;
    if (!same) continue;
    for (size_t i = 1; i < f->lines.size(); ++i) {
      const DbgLine *prev = f->lines[i - 1], *cur = f->lines[i];
      if (!(prev->line <= line && line <= cur->line)) continue;
      if (prev->line == line) {
        if (address_in(ranges, prev->address)) {
          *out = prev->address;
          return 1;
        }
        // The line itself exists but outside the ranges; the later line of this pair is no
        // substitute, so the next pair is tried.
        continue;
      }
      if (address_in(ranges, cur->address)) {
        *out = cur->address;
        return cur->line == line ? 1 : -1;
      }
    }
  }
  return 0;
}

namespace {

std::vector<DbgFile *> all_files() {
  std::vector<DbgFile *> files;
  for (auto &f : dbg_model.files) files.push_back(f.get());
  return files;
}

}  // namespace

int line_address_exact(const char *name, uint64_t line, uint64_t *out, const DbgAddrRange *ranges) {
  return find_line_address(all_files(), name, line, out, ranges, true);
}

int line_address(const char *name, uint64_t line, uint64_t *out, const DbgAddrRange *ranges) {
  std::vector<DbgFile *> files = all_files();
  int r = find_line_address(files, name, line, out, ranges, true);
  // Base names are tried after full names have failed; a -1 from a full name already counts as
  // found.
  return r != 0 ? r : find_line_address(files, name, line, out, ranges, false);
}

void compute_line_ends() {
  std::vector<DbgLine *> order;
  for (auto &l : dbg_model.lines) order.push_back(l.get());
  std::stable_sort(order.begin(), order.end(), [](const DbgLine *a, const DbgLine *b) {
    if (a->address != b->address) return a->address < b->address;
    if (a->line != b->line) return a->line < b->line;
    return a->file < b->file;
  });
  for (size_t i = 0; i + 1 < order.size(); ++i) {
    DbgLine *cur = order[i];
    const DbgLine *next = order[i + 1];
    uint64_t d = next->address - cur->address;
    if (d == 0) {
      // Of several records at one address, the last in the sorted order gets the span up to the
      // next address; the others end where they begin.
      cur->endAddress = cur->address;
    } else if (d < 256) {
      // Records at 0x100 and 0x104 give the first an end of 0x103.
      cur->endAddress = next->address - 1;
    } else {
      // A gap of 256 or more leaves the record with a single address; the message comes only when
      // both records are of the same file.
      cur->endAddress = cur->address;
      if (cur->file == next->file)
        alert_msg(msg::line_range_limit_exceeded_possibly_affecting, static_cast<unsigned long>(d),
                  static_cast<unsigned long>(next->address),
                  static_cast<unsigned long>(cur->address));
    }
  }
  if (!order.empty()) order.back()->endAddress = order.back()->address;
}
