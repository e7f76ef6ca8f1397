// obj: the object and library scanner of the driver.
#include "objscan.h"

#include "alert.h"
#include "dag.h"
#include "fileutils.h"
#include "hash.h"
#include "link.h"
#include "msgids.h"
#include "objfmt.h"
#include "stringcache.h"
#include "target.h"
#include "vector.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace {

// Owners of the scanner's hash tables and graph.
struct HashFree {
  // unique_ptr calls its deleter for non-null pointers only, so a table that was never created
  // needs no test here.
  void operator()(hash_table *h) const { hash_destroy(h); }
};
struct DagFree {
  void operator()(dag_universe *g) const { dag_free_universe(g); }
};

// The hash tables find records by name but do not own them; the stores do. Each record has its own
// allocation, so pointers kept in tables, modules and graph nodes stay valid while the stores
// grow.
struct ObjScanState {
  std::unique_ptr<hash_table, HashFree> symbols;  // name -> ObjScanSymbol (199 buckets)
  std::unique_ptr<hash_table, HashFree> psects;   // name -> ObjScanPsect (199 buckets)
  std::vector<std::unique_ptr<ObjScanSymbol>> symbolStore;
  std::vector<std::unique_ptr<ObjScanPsect>> psectStore;
  std::vector<std::unique_ptr<ObjScanModule>> modules;  // in reading order
  std::vector<ObjFnSize> fnsizes;
  std::vector<ObjFnCall> fncalls;
  std::unique_ptr<dag_universe, DagFree> graph;
  ObjByteOrder order;  // little-endian until the first IDENT record
  bool identSeen = false;
  // Kept so that obj_ident can compare later files with the first.
  uint8_t ident[6] = {};
};
ObjScanState objScan;

// Creates what is still missing, so it may be called at any time, also after obj_reset has left
// all three pointers null.
void ensureTables() {
  if (!objScan.symbols) objScan.symbols.reset(hash_new(199, hash_string, hash_stringCompare));
  if (!objScan.psects) objScan.psects.reset(hash_new(199, hash_string, hash_stringCompare));
  if (!objScan.graph) objScan.graph.reset(dag_new_universe(nullptr));
}

ObjScanModule *newModule(const char *name, bool library) {
  ensureTables();
  objScan.modules.push_back(std::make_unique<ObjScanModule>());
  ObjScanModule *m = objScan.modules.back().get();
  // The cached text outlives the caller's buffer, which for a library member is a local string of
  // obj_read_library.
  m->name = cache_string(name);
  m->is_library = library;
  m->library = nullptr;
  m->placed = false;
  // Module and node point at each other: the node carries the module as its data, which moduleOf
  // reads back. Libraries get a node too, but obj_scan starts no placement from it.
  m->node = dag_new_node(objScan.graph.get(), m);
  return m;
}

// Finds the symbol or enters it as an undefined external, so a mere reference is enough to make it
// known. There is one record per name.
ObjScanSymbol *lookupSymbol(const std::string &name) {
  ensureTables();
  const char *key = cache_string(name.c_str());
  auto *s = static_cast<ObjScanSymbol *>(hash_lookup(objScan.symbols.get(), key));
  if (s) return s;
  objScan.symbolStore.push_back(std::make_unique<ObjScanSymbol>());
  s = objScan.symbolStore.back().get();
  *s = ObjScanSymbol{key, "", OBJSYM_NEW, 0, nullptr};
  hash_insert(objScan.symbols.get(), key, s);
  return s;
}

// OBJSYM_NEW is 0x16 and shares the bits 0x6 with the mask, so a new symbol counts as undefined;
// OBJSYM_GLOBAL, 0x10, shares none.
bool undefined(const ObjScanSymbol *s) { return (s->flags & OBJSYM_UNDEFINED_BITS) != 0; }

void define(ObjScanSymbol *s, ObjScanModule *m, const std::string &psect, uint32_t flags,
            uint32_t value) {
  if (!undefined(s)) return;  // the first definition read counts
  m->defined.push_back(s);
  s->module = m;
  s->psect = cache_string(psect.c_str());
  // Replacing the flags, not adding to them, is what clears the undefined bits and makes later
  // definitions return early above.
  s->flags = flags;
  s->value = value;
}

// The class is used only when the record is created; for a known psect the argument is ignored.
ObjScanPsect *psectRecord(const std::string &name, const char *cls) {
  ensureTables();
  const char *key = cache_string(name.c_str());
  auto *p = static_cast<ObjScanPsect *>(hash_lookup(objScan.psects.get(), key));
  if (p) return p;
  objScan.psectStore.push_back(std::make_unique<ObjScanPsect>());
  p = objScan.psectStore.back().get();
  *p = ObjScanPsect{key, cls, 0, 0, 0};
  hash_insert(objScan.psects.get(), key, p);
  return p;
}

// Record handlers: (body, body length, module).
typedef void (*ObjHandler)(const uint8_t *body, size_t length, ObjScanModule *module);

// Fills the table entries of the record types the scanner has no use for, so the reader can call a
// handler without testing for null.
void obj_skip(const uint8_t *, size_t, ObjScanModule *) {}

void obj_ident(const uint8_t *body, size_t length, ObjScanModule *) {
  // A body shorter than six bytes leaves the remaining ones 0.
  uint8_t bytes[6] = {};
  memcpy(bytes, body, std::min<size_t>(length, 6));
  // The first record fixes the byte order for everything decoded afterwards, in this file and the
  // next ones. Bytes 0 to 3 give the 32-bit order, bytes 4 and 5 the 16-bit order.
  if (!objScan.identSeen) {
    objScan.identSeen = true;
    memcpy(objScan.ident, bytes, 6);
    for (int i = 0; i < 4; ++i) objScan.order.order32[static_cast<size_t>(i)] = bytes[i];
    for (int i = 0; i < 2; ++i) objScan.order.order16[static_cast<size_t>(i)] = bytes[4 + i];
    return;
  }
  // A later record is only compared; a difference is reported and the first order stays in use.
  for (int i = 0; i < 6; ++i)
    if (bytes[i] != objScan.ident[i]) alert_msg(msg::ident_records_do_not_match);
}

void obj_sym(const uint8_t *body, size_t length, ObjScanModule *module) {
  std::vector<ObjSymEntry> entries;
  objfmt_decodeSym({body, length}, objScan.order, entries);
  for (const ObjSymEntry &e : entries) {
    unsigned kind = e.flags & OBJ_SYM_KIND_MASK;
    if (!(e.flags & OBJ_SYM_GLOBAL) || (kind != OBJ_SYM_PLAIN && kind != OBJ_SYM_EXTERN)) continue;
    // Done for external entries too: the lookup alone enters them as undefined, which
    // obj_undefined_c_symbols later relies on.
    ObjScanSymbol *s = lookupSymbol(e.name);
    if (kind == OBJ_SYM_PLAIN)
      define(s, module, e.psect, e.flags & (OBJ_SYM_KIND_MASK | OBJ_SYM_GLOBAL), e.value);
  }
}

void obj_dabs(const uint8_t *body, size_t length, ObjScanModule *module) {
  std::vector<ObjDabsEntry> entries;
  objfmt_decodeDabs({body, length}, objScan.order, entries);
  // A named entry defines a global at its address, with no psect. Entries without a name have no
  // symbol to define.
  for (const ObjDabsEntry &e : entries)
    if (!e.name.empty()) define(lookupSymbol(e.name), module, "", OBJSYM_GLOBAL, e.address);
}

// The bytes an FNINFO entry takes, by its kind.
size_t fninfoSize(const ObjFninfoEntry &e) {
  switch (e.kind) {
    case OBJ_FNCALL:
    case OBJ_FNARG:
    case OBJ_FNBREAK:
      // The kind byte and two names, each with its terminating zero: names of 5 and 4 characters
      // take 12 bytes.
      return 1 + e.name.size() + 1 + e.name2.size() + 1;
    case OBJ_FNINDIR:
    case OBJ_FNINDARG:
      return 1 + e.name.size() + 1 + 2;
    case OBJ_FNADDR:
    case OBJ_FNROOT:
      return 1 + e.name.size() + 1;
    case OBJ_FNSIZE:
      return 1 + e.name.size() + 1 + 8;
    default:  // OBJ_FNSIGARG
      return 1 + 4;
  }
}

void obj_fninfo(const uint8_t *body, size_t length, ObjScanModule *) {
  std::vector<ObjFninfoEntry> entries;
  ObjDecodeStatus status = objfmt_decodeFninfo({body, length}, objScan.order, entries);
  // Runs before the status is examined, so the entries decoded ahead of an unknown kind are
  // recorded.
  for (const ObjFninfoEntry &e : entries) {
    if (e.kind == OBJ_FNCALL)
      objScan.fncalls.push_back({cache_string(e.name.c_str()), cache_string(e.name2.c_str())});
    else if (e.kind == OBJ_FNSIZE)
      objScan.fnsizes.push_back({cache_string(e.name.c_str()), e.size1, e.size2});
  }
  if (status == OBJ_DECODE_BAD_KIND) {
    // The decoder reports no position, so it is worked out: the sizes of the good entries add up
    // to the offset of the byte that holds the unknown kind. The bound test covers a sum that
    // reaches the end of the body.
    size_t pos = 0;
    for (const ObjFninfoEntry &e : entries) pos += fninfoSize(e);
    alert_fatal(msg::unknown_fnrec_type, static_cast<unsigned>(pos < length ? body[pos] : 0));
  }
}

void obj_reloc(const uint8_t *body, size_t length, ObjScanModule *module) {
  std::vector<ObjRelocEntry> entries;
  objfmt_decodeReloc({body, length}, objScan.order, entries);
  for (const ObjRelocEntry &e : entries) {
    if (!objfmt_relocIsComplex(e.type)) continue;
    // Starts afresh for each relocation: a key affects only the symbols that follow it in the same
    // expression.
    bool keyed = false;
    for (const ObjExprItem &item : e.expr.items) {
      switch (item.code) {
        case OBJ_RC_PSECT:
          // Enters the psect with size 0 if it is new, so that the target hears of it even without
          // a bounds record.
          psectRecord(item.name, nullptr);
          break;
        case OBJ_RC_KEY:
          keyed = true;
          break;
        case OBJ_RC_SYMBOL:
          if (keyed) {
            ObjScanSymbol *s = lookupSymbol(item.name);
            auto &refs = module->referenced;
            // Comparing pointers is enough, because each name has one symbol record and the list
            // takes the pointer from there.
            if (std::find(refs.begin(), refs.end(), s->name) == refs.end()) refs.push_back(s->name);
          }
          break;
        default:
          // A negative arity marks an operator the object format does not know; known operators
          // matter nothing here.
          if (objfmt_exprArity(item.code) < 0)
            alert_msg(msg::unknown_complex_operator_0x, item.code);
          break;
      }
    }
  }
}

void obj_psectbound(const uint8_t *body, size_t length, ObjScanModule *) {
  ObjPsectBound b;
  if (objfmt_decodePsectBound({body, length}, objScan.order, b) != OBJ_DECODE_OK) return;
  const char *cls =
      b.hasClass && !b.className.empty() ? cache_string(b.className.c_str()) : nullptr;
  // Looked up directly and not through psectRecord, because a new psect takes the bounds as they
  // are while a known one has to be merged.
  auto *p = static_cast<ObjScanPsect *>(
      objScan.psects ? hash_lookup(objScan.psects.get(), cache_string(b.name.c_str())) : nullptr);
  // The end is exclusive.
  uint32_t size = b.end - b.start;
  if (!p) {
    p = psectRecord(b.name, cls);
    p->flags = b.flags;
    p->start = b.start;
    p->size = size;
    return;
  }
  p->flags |= b.flags;
  bool abs = (b.flags & OBJ_PSECT_ABS) != 0, ovrld = (b.flags & OBJ_PSECT_OVRLD) != 0;
  if (abs && ovrld) {
    // Absolute overlays may lie apart, so the record becomes the span that covers both: 0x20 to
    // 0x30 joined with 0x28 to 0x40 gives start 0x20 and size 0x20. The 64-bit sums cannot wrap at
    // the top of the address range.
    uint64_t lo = std::min<uint64_t>(p->start, b.start);
    uint64_t hi = std::max<uint64_t>(uint64_t{p->start} + p->size, uint64_t{b.start} + size);
    p->start = static_cast<uint32_t>(lo);
    p->size = static_cast<uint32_t>(hi - lo);
  } else if (ovrld) {
    // Overlaid parts share their memory, so the largest one decides.
    p->size = std::max(p->size, size);
  } else {
    // Ordinary parts follow one another, so their sizes add up; the start stays that of the
    // existing record.
    p->size += size;
  }
}

// The dispatch table, indexed by record type 1 to 23.
const ObjHandler objtab[24] = {
    nullptr,  obj_skip, obj_skip, obj_reloc, obj_sym,    obj_skip, obj_skip, obj_ident,
    obj_skip, obj_skip, obj_skip, obj_skip,  obj_fninfo, obj_skip, obj_skip, obj_skip,
    obj_skip, obj_skip, obj_skip, obj_skip,  obj_dabs,   obj_skip, obj_skip, obj_psectbound,
};

uint16_t le16(const uint8_t *p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
// The bytes are widened before the shift, since a top byte of 0x80 or more shifted by 24 would not
// fit a signed int. Library headers use this fixed order whatever the IDENT record says.
uint32_t le32(const uint8_t *p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

size_t arcCount(const dag_node *n) { return vec_size(n->dn_arcs); }

ObjScanModule *moduleOf(const dag_node *n) { return static_cast<ObjScanModule *>(n->dn_data); }

// Copies the nodes in the order of the vector, for std::stable_sort to work on; the sorting itself
// is left to the caller.
std::vector<dag_node *> sortedNodes(vector *nodes) {
  std::vector<dag_node *> out;
  for (uint32_t i = 0; i < vec_size(nodes); ++i)
    out.push_back(static_cast<dag_node *>(vec_elementAt(nodes, i)));
  return out;
}

}  // namespace

// Reads from the current position of the stream up to the END record, which lets obj_read_library
// use it for a member in the middle of a file.
ObjScanModule *obj_read_module(FILE *stream, const char *name) {
  ObjScanModule *module = newModule(name, false);
  for (;;) {
    ObjRecord rec;
    ObjReadStatus status = objfmt_readRecord(stream, rec);
    if (status == OBJ_READ_EOF || status == OBJ_READ_SHORT_HEADER) {
      // The file ends before its END record: it is damaged, and reading
      // on would find nothing more.
      alert_msg(msg::no_end_record_found_inobject_file);
      break;
    }
    // This has to precede the dispatch: the table ends at 23 and its entry 0 is null.
    if (rec.type < 1 || rec.type > 23) alert_fatal(msg::unknown_record_type_380, rec.type);
    if (rec.length > OBJ_MAX_BODY) alert_msg(msg::object_file_record_too_long, 3, rec.length);
    // A cut-off body is not handed to a handler; what earlier records gave is kept.
    if (status == OBJ_READ_SHORT_BODY) {
      alert_msg(msg::end_of_file_encountered);
      break;
    }
    objtab[rec.type](rec.body.data(), rec.body.size(), module);
    if (rec.type == OBJ_END) break;
  }
  return module;
}

// The file starts with a four-byte header whose first two bytes give the directory size; then come
// the directory and the member modules, one after another in directory order.
ObjScanModule *obj_read_library(FILE *stream, const char *name) {
  uint8_t header[4];
  if (fread(header, 1, 4, stream) != 4) alert_fatal(msg::unexpected_end_of_file);
  ObjScanModule *library = newModule(name, true);
  size_t dirSize = le16(header);
  std::vector<uint8_t> dir(dirSize);
  if (dirSize && fread(dir.data(), 1, dirSize, stream) != dirSize)
    alert_fatal(msg::unexpected_end_of_file);
  // Offset of the next member in the file: with a directory of 100 bytes the first one starts at
  // 104.
  uint64_t body = 4 + dirSize;
  size_t pos = 0;
  // An entry has 12 fixed bytes, with the symbol count at 2 and the module size at 4, then the
  // member's name with a zero, then its symbols.
  while (pos + 12 <= dirSize) {
    const uint8_t *entry = dir.data() + pos;
    uint16_t symbols = le16(entry + 2);
    uint32_t moduleSize = le32(entry + 4);
    size_t nameEnd = pos + 12;
    while (nameEnd < dirSize && dir[nameEnd]) ++nameEnd;
    if (nameEnd >= dirSize) alert_fatal(msg::unexpected_end_of_file);
    std::string memberName(reinterpret_cast<const char *>(entry + 12), nameEnd - pos - 12);
    if (!cache_endsWith(memberName.c_str(), ".vem")) {
      // The seek is needed for each member, since reading stops at the END record and skipped
      // members are not read at all.
      if (fseek(stream, static_cast<long>(body), SEEK_SET) != 0)
        alert_fatal(msg::unexpected_end_of_file);
      ObjScanModule *member = obj_read_module(stream, memberName.c_str());
      member->library = library;
    }
    // Counts skipped members as well, or the offsets of those after them would be wrong.
    body += moduleSize;
    pos = nameEnd + 1;
    // The symbol names are not used here, but they must be stepped over one by one to find where
    // the next entry begins.
    for (uint16_t i = 0; i < symbols; ++i) {
      pos += 1;  // the kind
      while (pos < dirSize && dir[pos]) ++pos;
      if (pos >= dirSize) alert_fatal(msg::unexpected_end_of_file);
      ++pos;
    }
  }
  return library;
}

void obj_scan(vector *files) {
  ensureTables();
  std::vector<ObjScanModule *> libraries;
  for (uint32_t i = 0; i < vec_size(files); ++i) {
    const char *name = static_cast<const char *>(vec_elementAt(files, i));
    FILE *f = fopen(name, "rb");
    if (!f) alert_fatal(msg::can_t_open_file_141, "object", name);
    file_id kind = fileid(name);
    if ((kind & FID_LIBRARY) || (kind & FID_OBJECT_MODULES))
      libraries.push_back(obj_read_library(f, name));
    else
      obj_read_module(f, name);
    fclose(f);
  }

  // Waits until every file is read, so the target sees each psect with its merged flags and size.
  for (const auto &p : objScan.psectStore) tgt_obj_psect(p.get());

  for (const auto &m : objScan.modules)
    for (const char *ref : m->referenced) {
      // Resolved only now because the definition may come from a file read later. Undefined
      // symbols and references within one module give no arc.
      auto *s = static_cast<ObjScanSymbol *>(hash_lookup(objScan.symbols.get(), ref));
      if (s && s->module && s->module != m.get()) dag_add_arc(m->node, s->module->node, 0, 0, 0);
    }

  std::vector<dag_node *> nodes = sortedNodes(dag_universe_nodes(objScan.graph.get()));
  // Modules with more arcs come first, and among equals the one with the higher serial.
  auto byArcs = [](const dag_node *a, const dag_node *b) {
    if (arcCount(a) != arcCount(b)) return arcCount(a) > arcCount(b);
    return a->dn_serial > b->dn_serial;
  };
  std::stable_sort(nodes.begin(), nodes.end(), byArcs);

  std::vector<const char *> objectOrder;
  for (dag_node *n : nodes) {
    ObjScanModule *m = moduleOf(n);
    // Starts a group only at an unplaced module with arcs; libraries as such are never placed.
    if (m->placed || m->is_library || arcCount(n) == 0) continue;
    vector *reach = dag_reachable(n, 1, 0);
    std::vector<dag_node *> set = sortedNodes(reach);
    vec_destroy(reach);
    std::stable_sort(set.begin(), set.end(), [](const dag_node *a, const dag_node *b) {
      return arcCount(a) > arcCount(b);
    });
    std::vector<ObjScanModule *> sequence;
    // Members go alternately to the front and the back, so the ones with the most arcs end up in
    // the middle: A, B, C, D in falling order become C, A, B, D.
    bool front = true;
    for (dag_node *r : set) {
      ObjScanModule *rm = moduleOf(r);
      // Modules of an earlier group keep their place and do not disturb the alternation.
      if (rm->placed) continue;
      rm->placed = true;
      if (front)
        sequence.insert(sequence.begin(), rm);
      else
        sequence.push_back(rm);
      front = !front;
    }
    // A member can move only within its library, so its name goes to that library's list; an
    // object file joins the link order.
    for (ObjScanModule *rm : sequence) {
      if (rm->library)
        rm->library->referenced.push_back(rm->name);
      else
        objectOrder.push_back(rm->name);
    }
  }
  // Object files without a group follow in arc order. Unplaced library members are left out, so
  // library_reorder is told only of the placed ones.
  for (dag_node *n : nodes) {
    ObjScanModule *m = moduleOf(n);
    if (m->placed || m->is_library || m->library) continue;
    m->placed = true;
    objectOrder.push_back(m->name);
  }

  // The vector is emptied only after all files are read; the names put back are the cached ones of
  // the modules.
  vec_removeAll(files);
  for (const char *name : objectOrder) vec_add(files, name);
  for (ObjScanModule *lib : libraries) {
    // A library with no placed members is not touched. Libraries keep the order in which they were
    // given.
    if (!lib->referenced.empty()) library_reorder(lib->name, lib->referenced);
    vec_add(files, lib->name);
  }
}

vector *obj_symbols(void) {
  ensureTables();
  return hash_values(objScan.symbols.get());
}

std::vector<const char *> obj_undefined_c_symbols(void) {
  std::vector<const char *> out;
  // Before any scan the answer is an empty list, and no tables are created for it.
  if (!objScan.symbols) return out;
  vector *all = hash_values(objScan.symbols.get());
  for (uint32_t i = 0; i < vec_size(all); ++i) {
    auto *s = static_cast<ObjScanSymbol *>(vec_elementAt(all, i));
    if (undefined(s) && s->name[0] == '_' && strcmp(s->name, "_main") != 0) out.push_back(s->name);
  }
  // Only the vector is freed; the returned names belong to the symbol records.
  vec_destroy(all);
  return out;
}

// Refers to the scanner's own list: it grows with further reads, and obj_reset empties it.
const std::vector<ObjFnSize> &obj_fnsizes(void) { return objScan.fnsizes; }
const std::vector<ObjFnCall> &obj_fncalls(void) { return objScan.fncalls; }

// Gives null for a null name, for an unknown psect and before any scan; unlike psectRecord it
// never adds one.
ObjScanPsect *obj_find_psect(const char *name) {
  if (!objScan.psects || !name) return nullptr;
  return static_cast<ObjScanPsect *>(hash_lookup(objScan.psects.get(), cache_string(name)));
}

// Frees all records, tables and the graph, so pointers obtained earlier must not be used
// afterwards. The next IDENT record sets the byte order anew.
void obj_reset(void) { objScan = ObjScanState{}; }
