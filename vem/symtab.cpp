// symtab: the name table, scopes, declaring, the symbol pool and its
// collector, end-of-scope reports, member tables and p-code names.
#include "symtab.h"

#include <cstdlib>
#include <cstring>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "alert.h"
#include "attributes.h"
#include "cmode.h"
#include "consteval.h"
#include "hash.h"
#include "msgids.h"
#include "osdep.h"
#include "pcode.h"
#include "qualifiers.h"
#include "settings.h"
#include "stringcache.h"
#include "tree.h"
#include "vector.h"
#include "zvdebug.h"

#define SY_ASSERT(cond, text)                                   \
  do {                                                          \
    if (zvdebug_assertMode != ZVDEBUG_ASSERT_IGNORE && !(cond)) \
      db_assert(text, __FILE__, __LINE__);                      \
  } while (0)

#define SYM_BUCKETS 256

uint8_t sym_level;
uint8_t sym_highest_level;
bool sym_tag_mode;
bool sym_member_mode;
bool sym_label_mode;
bool sym_regarg = true;
FILE *sym_xref_file;
sym_declare_hook_func sym_declare_hook;

const char sym_empty_name[] = "";

static symbol *chains[SYM_BUCKETS];
static int bucket_lo = SYM_BUCKETS;  // lowest bucket in use
static int bucket_hi = -1;           // highest bucket in use

static uint32_t serial_counter;
static uint32_t label_counter;

// The pool: chunks of SYM_CHUNK_SLOTS slots, as many as the unit needs
// (a chunk is never moved, so symbols keep their addresses); free slots are
// chained by sy_next.
namespace {
struct SymPoolState {
  std::vector<symbol *> chunks;
  symbol *free_list = nullptr;
  uint32_t live_count = 0;
  uint32_t made_since_collect = 0;
  uint32_t live_at_collect = 0;
  uint32_t collection_count = 0;
};
}  // namespace
static SymPoolState pool;

static const char *no_file = "";
static const uint32_t no_line = 0;
const char *const *sym_cur_file = &no_file;
const uint32_t *sym_cur_line = &no_line;

static const char *cur_file(void) { return sym_cur_file && *sym_cur_file ? *sym_cur_file : ""; }
static uint32_t cur_line(void) { return sym_cur_line ? *sym_cur_line : 0; }

// ---------------------------------------------------------------------------
// Buckets

static int bucket_of(const char *name) {
  uint32_t h = 0;
  const unsigned char *p = reinterpret_cast<const unsigned char *>(name ? name : "");
  for (;;) {
    h = 2 * h + *p;
    if (!*p) break;
    ++p;
  }
  return static_cast<int>(h % SYM_BUCKETS);
}

static void note_bucket(int b) {
  if (b < bucket_lo) bucket_lo = b;
  if (b > bucket_hi) bucket_hi = b;
}

// The symbols of each name, in two lists linked through sy_samename: the
// struct and union members, and all others.  Each list keeps the order the
// symbols have in their name chain, so a lookup walks only the symbols of
// its name that it can accept (many structs have members of the same name),
// while the chains keep the order of the walks over the table.  The keys are
// the interned names of the symbols.
namespace {
struct same_name_lists {
  const char *sn_text = nullptr;             // the name, interned
  symbol *sn_lists[2] = {nullptr, nullptr};  // others, members
};
}  // namespace
static std::unordered_map<std::string_view, same_name_lists> name_heads;
// The entry of the name sym_intern gave last: the lexer looks up the name it
// has just read, so that lookup needs no second search.
static same_name_lists *last_entry = nullptr;

// The entry of a name, made when `make` is set; NULL otherwise.
static same_name_lists *name_entry(std::string_view text, bool make) {
  if (last_entry && text == last_entry->sn_text) return last_entry;
  auto it = name_heads.find(text);
  if (it == name_heads.end()) {
    if (!make) return nullptr;
    const char *interned = cache_stringN(text.data(), text.size());
    it = name_heads.emplace(std::string_view(interned, text.size()), same_name_lists{}).first;
    it->second.sn_text = interned;
  }
  return &it->second;
}

const char *sym_intern(const char *text, size_t length) {
  last_entry = name_entry(std::string_view(text, length), true);
  return last_entry->sn_text;
}

// The list a symbol belongs to by its class (sy_namelist values).
static uint8_t list_of(const symbol *sy) { return sy->sy_sclass == SUMEM ? 2 : 1; }

static void same_name_remove(symbol *sy) {
  if (!sy->sy_namelist) return;
  same_name_lists *e = name_entry(sy->sy_name, false);
  if (!e) return;
  symbol **pp = &e->sn_lists[sy->sy_namelist - 1];
  while (*pp && *pp != sy) pp = &(*pp)->sy_samename;
  if (*pp) *pp = sy->sy_samename;
  sy->sy_samename = nullptr;
  sy->sy_namelist = 0;
}

// Puts sy, filed by its class, after `before` (NULL: first) in its list.
static void same_name_insert(symbol *sy, symbol *before) {
  sy->sy_namelist = list_of(sy);
  if (before) {
    sy->sy_samename = before->sy_samename;
    before->sy_samename = sy;
    return;
  }
  symbol *&head = name_entry(sy->sy_name, true)->sn_lists[sy->sy_namelist - 1];
  sy->sy_samename = head;
  head = sy;
}

// Files a chained symbol again after its class changed, at the place its
// name chain gives it.
static void same_name_refile(symbol *sy) {
  if (!sy->sy_namelist || list_of(sy) == sy->sy_namelist) return;
  same_name_remove(sy);
  symbol *before = nullptr;
  for (symbol *c = chains[bucket_of(sy->sy_name)]; c && c != sy; c = c->sy_next)
    if (c->sy_name == sy->sy_name && list_of(c) == list_of(sy)) before = c;
  same_name_insert(sy, before);
}

static void chain_push(symbol *sy) {
  int b = bucket_of(sy->sy_name);
  sy->sy_next = chains[b];
  chains[b] = sy;
  note_bucket(b);
  same_name_insert(sy, nullptr);
}

// ---------------------------------------------------------------------------
// Pool

static void release_slot(symbol *sy);

// A new chunk onto the free list; memory that cannot be had is the
// allocator's fatal "out of memory".
static void grow_pool(void) {
  symbol *chunk = static_cast<symbol *>(mem_calloc(sizeof(symbol) * SYM_CHUNK_SLOTS));
  pool.chunks.push_back(chunk);
  for (int i = SYM_CHUNK_SLOTS - 1; i >= 0; --i) {
    chunk[i].sy_next = pool.free_list;
    pool.free_list = &chunk[i];
  }
}

uint32_t sym_pool_slots(void) {
  return static_cast<uint32_t>(pool.chunks.size()) * SYM_CHUNK_SLOTS;
}
uint32_t sym_live_count(void) { return pool.live_count; }
uint32_t sym_collections(void) { return pool.collection_count; }

void sym_init(void) {
  std::memset(chains, 0, sizeof chains);
  name_heads.clear();
  last_entry = nullptr;
  bucket_lo = SYM_BUCKETS;
  bucket_hi = -1;
  // Every slot in use goes back to the free list.
  pool.free_list = nullptr;
  for (int c = static_cast<int>(pool.chunks.size()) - 1; c >= 0; --c)
    for (int i = SYM_CHUNK_SLOTS - 1; i >= 0; --i) {
      symbol *sy = &pool.chunks[c][i];
      if (sy->sy_inuse) release_slot(sy);
      sy->sy_next = pool.free_list;
      pool.free_list = sy;
    }
  pool.live_count = 0;
  pool.made_since_collect = 0;
  pool.live_at_collect = 0;
  sym_level = 0;
  sym_highest_level = 0;
  sym_tag_mode = sym_member_mode = sym_label_mode = false;
}

symbol *sym_new(const char *name) {
  if (!pool.free_list) grow_pool();
  symbol *sy = pool.free_list;
  pool.free_list = sy->sy_next;
  std::memset(sy, 0, sizeof *sy);
  sy->sy_inuse = 1;
  sy->sy_serial = ++serial_counter;
  sy->sy_lev = sym_level;
  sy->sy_mark = 1;
  sy->sy_attrs = vec_new();
  sy->sy_name = name && *name ? name_entry(name, true)->sn_text : sym_empty_name;
  sy->sy_type = type_of_basic(T_NONE);
  if (sym_level >= sym_highest_level) sym_highest_level = static_cast<uint8_t>(sym_level + 1);
  ++pool.live_count;
  ++pool.made_since_collect;
  return sy;
}

symbol *sym_new_fake(void) {
  symbol *sy = sym_new(nullptr);
  sy->sy_flags |= FAKENAME | FAKE | USED | DEFINED;
  if (opt_lex_types) sy->sy_lextype = &sy->sy_type;
  return sy;
}

symbol *sym_fake_typedef(const type_record *tp) {
  symbol *sy = sym_new_fake();
  sy->sy_sclass = TYPEDEF;
  sy->sy_declared = 1;
  sy->sy_type = *tp;
  sy->sy_file = sy->sy_deffile = cur_file();
  sy->sy_line = sy->sy_defline = cur_line();
  return sy;
}

// Dimension trees, parameter lists and lexical type records of released
// slots: shallow copies of a type that other records still hold may share
// them, so they stay for the rest of the run, kept here.
static vector *retired_parts;

static void retire(const void *part) {
  if (!part) return;
  if (!retired_parts) retired_parts = vec_new();
  vec_add(retired_parts, part);
}

static void retire_type_parts(const type_record *tp) {
  retire(tp->ty_dimexpr);
  retire(tp->ty_params);
}

static void release_slot(symbol *sy) {
  // The symbol's attribute uses are copies of its own.
  if (sy->sy_attrs) attr_freeList(sy->sy_attrs);
  if (sy->sy_members) hash_destroy(sy->sy_members);
  retire_type_parts(&sy->sy_type);
  if (sy->sy_lextype && sy->sy_lextype != &sy->sy_type) {
    retire_type_parts(sy->sy_lextype);
    retire(sy->sy_lextype);
  }
  std::memset(sy, 0, sizeof *sy);
}

// ---------------------------------------------------------------------------
// Lookup

static bool is_tag_class(uint32_t c) { return c == STRTAG || c == UNTAG || c == ENTAG; }

static bool accepted(const symbol *sy) {
  if (sy->sy_sclass == SC_NONE) return true;
  if (sym_tag_mode) return is_tag_class(sy->sy_sclass) && !sym_member_mode && !sym_label_mode;
  if (is_tag_class(sy->sy_sclass)) return false;
  return sym_member_mode == (sy->sy_sclass == SUMEM) && sym_label_mode == (sy->sy_sclass == LABEL);
}

// The first symbol of the name's chain that the lookup modes accept.
static symbol *find_in_chain(const char *name) {
  for (symbol *sy = chains[bucket_of(name)]; sy; sy = sy->sy_next)
    if (std::strcmp(sy->sy_name, name) == 0 && accepted(sy)) return sy;
  return nullptr;
}

symbol *sym_find(const char *name) {
  if (!name) name = "";
  const same_name_lists *e = name_entry(name, false);
  if (!e) return nullptr;
  // Members are accepted only in the member mode, and there no other
  // class but the unclaimed one is.
  symbol *other = nullptr;
  for (symbol *sy = e->sn_lists[0]; sy; sy = sy->sy_samename) {
    if (sy->sy_sclass == SUMEM) return find_in_chain(name);  // not filed again
    if (accepted(sy)) {
      other = sy;
      break;
    }
  }
  if (!sym_member_mode || sym_tag_mode || sym_label_mode) return other;
  symbol *member = e->sn_lists[1];
  if (member && member->sy_sclass != SUMEM) return find_in_chain(name);
  if (!member || !other) return member ? member : other;
  // Both: the one the chain holds first.
  for (symbol *sy = chains[bucket_of(name)]; sy; sy = sy->sy_next)
    if (sy == other || sy == member) return sy;
  return nullptr;
}

symbol *sym_lookup(const char *name) {
  if (!name) name = "";
  if (sym_xref_file) std::fprintf(sym_xref_file, "%s %d\n", name, static_cast<int>(cur_line()));
  symbol *sy = sym_find(name);
  if (sy) {
    SY_ASSERT(sy->sy_mark, "(*spp)->sy_mark");
    return sy;
  }
  sy = sym_new(name);
  chain_push(sy);
  return sy;
}

void sym_unlink(symbol *sy) {
  SY_ASSERT(sy != nullptr, "sy != NULL");
  if (!sy) return;
  SY_ASSERT(!(sy->sy_flags & FAKE), "!(sy->sy_flags & FAKE)");
  symbol **hp = &chains[bucket_of(sy->sy_name)];
  while (*hp && *hp != sy) hp = &(*hp)->sy_next;
  SY_ASSERT(*hp == sy, "*hp == sy");
  if (*hp == sy) {
    *hp = sy->sy_next;
    same_name_remove(sy);
  }
  sy->sy_next = nullptr;
}

void sym_set_level(symbol *sy, uint8_t level) {
  SY_ASSERT(sy != nullptr, "sy != NULL");
  if (!sy) return;
  sym_unlink(sy);
  sy->sy_lev = level;
  int b = bucket_of(sy->sy_name);
  symbol **hp = &chains[b];
  symbol *same_before = nullptr;  // the last symbol of the same name and list passed
  while (*hp && (*hp)->sy_lev > level) {
    if ((*hp)->sy_name == sy->sy_name && (*hp)->sy_namelist == list_of(sy)) same_before = *hp;
    hp = &(*hp)->sy_next;
  }
  sy->sy_next = *hp;
  *hp = sy;
  note_bucket(b);
  same_name_insert(sy, same_before);
  if (level >= sym_highest_level) sym_highest_level = static_cast<uint8_t>(level + 1);
}

// ---------------------------------------------------------------------------
// Declaring

static bool print_fatal_conflict(symbol *old) {
  report_conflict(old);
  return true;
}

// The tag a member belongs to: the end of its sy_list chain.
static symbol *member_parent(symbol *m) {
  int guard = 0;
  while (m && m->sy_sclass == SUMEM && guard++ < 100000) m = m->sy_list;
  return m;
}

static bool has_dimension(const type_record *tp) {
  return tp->ty_modif == MARRAY && tp->ty_dimexpr && !is_zero_const(tp->ty_dimexpr);
}

// Check (f): the array dimension of a redeclaration.  True when 251 was
// printed.
static bool merge_dimension(symbol *old, const type_record *t) {
  if (old->sy_type.ty_modif != MARRAY || !has_dimension(t)) return false;
  bool printed = false;
  if (old->sy_type.ty_dimexpr == t->ty_dimexpr) return false;
  if (old->sy_type.ty_dim && t->ty_dim && old->sy_type.ty_dim != t->ty_dim)
    printed = alert_msg(msg::array_dimension_redeclared) != 0;
  tree_free(old->sy_type.ty_dimexpr);
  old->sy_type.ty_dimexpr = tree_copy(t->ty_dimexpr);
  old->sy_type.ty_dim = t->ty_dim;
  return printed;
}

// The checks (a)..(f) of a redeclaration; true when a conflict message was
// printed.  *enum_conflict is set after 986.
static bool redeclaration_checks(symbol *old, const type_record *t, bool *enum_conflict) {
  bool printed = false;
  if ((old->sy_sclass == EXTERN || old->sy_sclass == STATIC) && sym_declare_hook)
    sym_declare_hook(old);
  type_record *ot = &old->sy_type;
  // (b) the types, with an old-style function type allowed to match a
  // prototype: the parameter lists are compared under (e).
  type_record a = *ot, b = *t;
  if (a.ty_modif == MFUNC && b.ty_modif == MFUNC) a.ty_params = b.ty_params = nullptr;
  if (!type_identical(&a, &b, true)) printed |= alert_msg(msg::type_redeclared) != 0;
  // (c) the qualifiers.
  if (!qualifiers_equal(ot, t)) printed |= alert_msg(msg::qualifiers_redeclared) != 0;
  // (d) an enum constant redeclared with an enum type.
  if (old->sy_sclass == ENMEM && t->ty_basic == TENUM) {
    printed |= alert_msg(msg::enum_member_redeclared) != 0;
    *enum_conflict = true;
  }
  // (e) functions.
  const type_record *of = function_type(ot);
  const type_record *nf = function_type(t);
  if (of && nf) {
    const param_list *ol = of->ty_params, *nl = nf->ty_params;
    if (!ol && nl) {
      if (nl->pl_count == 1 && nl->pl_types[0].ty_basic == TVOID && nl->pl_types[0].ty_ref == 0 &&
          nl->pl_types[0].ty_modif == MNORM)
        set_function_params(ot, copy_param_list(nl));
      else
        printed |= alert_msg(msg::arguments_redeclared) != 0;
    } else if (ol && nl) {
      if (ol->pl_count != nl->pl_count) {
        printed |= alert_msg(msg::number_of_arguments_redeclared) != 0;
      } else {
        for (uint16_t i = 0; i < ol->pl_count; ++i)
          if (!type_identical(&ol->pl_types[i], &nl->pl_types[i], false)) {
            printed |= alert_msg(msg::arguments_redeclared) != 0;
            break;
          }
      }
    }
  }
  // (f) the array dimension.
  printed |= merge_dimension(old, t);
  return printed;
}

// Step 5: what each class needs once a symbol is declared.
static void complete_declaration(symbol *sy, uint32_t sclass, const type_record *t, bool have_type,
                                 symbol *parent) {
  switch (sclass) {
    case LABEL:
      sy->sy_labno = new_label_number();
      break;
    case STRTAG:
    case UNTAG:
      if (!sy->sy_members) sy->sy_members = hash_new(13, name_hash, name_compare);
      sy->sy_labno = new_label_number();
      break;
    case SUMEM:
      sy->sy_list = parent;
      if (have_type) sy->sy_type = *t;
      if (!parent || !parent->sy_members) break;
      if (sy->sy_name[0]) {
        member_insert(parent->sy_members, sy, sy->sy_name);
      } else {
        const type_record *mt = type_through_links(&sy->sy_type, nullptr);
        if ((mt->ty_basic == TSTRUCT || mt->ty_basic == TUNION) && mt->ty_ref == 0 &&
            mt->ty_modif == MNORM && mt->ty_tag && mt->ty_tag->sy_members) {
          sy->sy_flags |= ANONMEM;
          vector *names = hash_keys(mt->ty_tag->sy_members);
          for (uint32_t i = 0; i < vec_size(names); ++i)
            member_insert(parent->sy_members, sy,
                          static_cast<const char *>(vec_elementAt(names, i)));
          vec_destroy(names);
        }
      }
      break;
    case ENTAG:
      break;
    case ENMEM:
      sy->sy_flags |= TYPED;
      sy->sy_list = parent;
      if (have_type) sy->sy_type = *t;
      break;
    default: {
      // Typedefs as the other classes, but without TYPED and without the
      // local-qualifier check.
      if (sclass != TYPEDEF) sy->sy_flags |= TYPED;
      if (have_type) sy->sy_type = *t;
      if ((sclass == AUTO || (sclass == STATIC && sym_level > 0)) && !is_pointer(&sy->sy_type))
        check_local_qualifiers(sy, &sy->sy_type, sclass == STATIC);
      const type_record *ft = function_type(&sy->sy_type);
      if (sym_regarg && ft) {
        const param_list *pl = ft->ty_params;
        if (pl && pl->pl_count > 0 && pl->pl_count <= PARAM_LIST_MAX &&
            pl->pl_types[pl->pl_count - 1].ty_basic == TELLIPSIS)
          sy->sy_flags |= VARARG;
        else if (pl)
          sy->sy_flags |= PROTOTYPED;
        else if (ft->ty_ftnflags & FTN_PARENS) {
          if (sclass != STATIC && !is_main(sy))
            alert_msg(msg::non_prototyped_function_declaration_for, sy->sy_name);
        } else {
          sy->sy_flags |= PROTOTYPED;
        }
      }
      break;
    }
  }
  if ((sclass == EXTERN || sclass == STATIC) && sym_declare_hook) sym_declare_hook(sy);
}

symbol *sym_declare(symbol *sy, uint32_t sclass, const type_record *tp, symbol *parent) {
  SY_ASSERT(sy != nullptr, "sy != NULL");
  if (!sy) return nullptr;
  type_record t = type_of_basic(T_NONE);
  bool have_type = tp != nullptr;
  if (have_type) {
    type_copy(tp, &t);
    type_resolve(&t);
    if (t.ty_modif == MARRAY) {
      int64_t v = 0;
      t.ty_dim = t.ty_dimexpr && fold_int(t.ty_dimexpr, &v) ? v : 0;
    }
  }

  // Step 1: a symbol no declaration has claimed yet.
  if (sy->sy_sclass == SC_NONE) {
    sy->sy_sclass = sclass;
    same_name_refile(sy);
    sy->sy_declared = 1;
    complete_declaration(sy, sclass, &t, have_type, parent);
    return sy;
  }

  // Step 2: another level, or a member of another struct: a new symbol
  // shadows the old one.
  bool other_parent = sclass == SUMEM && sy->sy_sclass == SUMEM && member_parent(sy) != parent;
  if (sy->sy_lev != sym_level || other_parent) {
    SY_ASSERT(sy->sy_lev <= sym_level, "sy->sy_lev <= level");
    symbol *n = sym_new(sy->sy_name);
    n->sy_sclass = sclass;
    chain_push(n);
    n->sy_declared = 1;
    n->sy_pos = sy->sy_pos;
    n->sy_file = n->sy_deffile = cur_file();
    n->sy_line = n->sy_defline = cur_line();
    if (sclass == AUTO) alert_msg(msg::declaration_of_hides_outer_declaration, n->sy_name);
    complete_declaration(n, sclass, &t, have_type, parent);
    return n;
  }

  bool enum_conflict = false;
  bool printed = false;
  if (sy->sy_sclass == sclass) {
    // Step 3: a redeclaration.
    if (sy->sy_flags & TYPED)
      printed = redeclaration_checks(sy, &t, &enum_conflict);
    else if (have_type)
      printed = merge_dimension(sy, &t);
  } else if (sy->sy_sclass == EXTERN && sclass == STATIC) {
    alert_msg(msg::identifier_is_already_extern_can_t);
    if (sy->sy_flags & TYPED) printed = redeclaration_checks(sy, &t, &enum_conflict);
  } else if (cmode_is(CMODE_ORLO | CMODE_ORLOE) && sy->sy_sclass == STATIC && sclass == EXTERN &&
             is_function(&sy->sy_type)) {
    if (sy->sy_flags & TYPED) printed = redeclaration_checks(sy, &t, &enum_conflict);
  } else if (sy->sy_sclass == PARAM && sclass == AUTO) {
    if (sy->sy_flags & TYPED) redeclaration_checks(sy, &t, &enum_conflict);
    printed = true;
  } else {
    bool said = alert_msg(msg::storage_class_redeclared_for, sy->sy_name) != 0;
    if (sy->sy_flags & TYPED)
      printed = redeclaration_checks(sy, &t, &enum_conflict);
    else
      printed = said;
  }
  // The checks and merges copy what they keep of the new type.
  type_free_parts(&t);
  if (printed) print_fatal_conflict(sy);
  return enum_conflict ? nullptr : sy;
}

// ---------------------------------------------------------------------------
// Scopes

// Examines a symbol leaving the table (the end-of-scope reports).
static void examine_leaving(symbol *sy) {
  uint32_t c = sy->sy_sclass;
  uint32_t f = sy->sy_flags;
  if (c != EXTERN && c != STRTAG && (f & USED) && !(f & DEFINED)) {
    // An enumeration constant is defined by its declaration: used ones are
    // no undefined variables.
    if (c != UNTAG && c != ENTAG && c != ENMEM)
      alert_msg(msg::undefined, c == LABEL ? "label" : "variable", sy->sy_name);
    return;
  }
  if (sy->sy_lev == 0 && c != STATIC) return;
  if ((f & USED) || c == PARAM || c == SUMEM || c == ENMEM) return;
  const char *kind = nullptr;
  switch (c) {
    case LABEL:
      kind = "label";
      break;
    case STRTAG:
      kind = "structure";
      break;
    case UNTAG:
      kind = "union";
      break;
    case ENTAG:
      kind = "enum";
      break;
    case TYPEDEF:
      kind = "typedef";
      break;
    default: {
      bool unused_attr = attr_has(sy, "__unused__");
      if (is_function(&sy->sy_type)) {
        uint64_t q = 0;
        const type_record *ft = type_through_links(&sy->sy_type, &q);
        q |= ft->ty_qualif;
        // Such a function is reported only as an unused definition; one that
        // is only declared is no unused variable either.
        if (!(qual_interrupt_bits && (q & qual_interrupt_bits)) && !unused_attr) {
          if (f & DEFINED)
            alert_msg(msg::unused_function_definition_from_line, sy->sy_name,
                      static_cast<unsigned>(sy->sy_line));
          return;
        }
      }
      if (c == SC_NONE || sy->sy_type.ty_ref == 0) return;
      kind = (f & DEFINED) ? "variable definition" : "variable declaration";
      break;
    }
  }
  if (f & NOWARN) return;
  if (std::strcmp(sy->sy_name, "rcsid") == 0 || std::strcmp(sy->sy_name, "sccsid") == 0) return;
  if (attr_has(sy, "__unused__")) return;
  alert_msg(msg::unused_from_line, kind, sy->sy_name, static_cast<unsigned>(sy->sy_line));
}

void sym_pop_level(void) {
  for (int b = bucket_lo; b <= bucket_hi; ++b) {
    while (chains[b] && chains[b]->sy_lev >= sym_level) {
      symbol *sy = chains[b];
      examine_leaving(sy);
      chains[b] = sy->sy_next;
      same_name_remove(sy);
      sy->sy_next = nullptr;
    }
  }
  sym_highest_level = sym_level;
}

void sym_flush_level(void) {
  if (sym_level < sym_highest_level) sym_pop_level();
}

void scope_enter(void) {
  emit_scope_mark(true);
  ++sym_level;
}

void scope_leave(void) {
  SY_ASSERT(sym_level > 0, "level > 0");
  if (sym_level < sym_highest_level) sym_pop_level();
  // The collector runs when a scope closes back to file level: inside a
  // function the statement parser may still hold trees of an enclosing
  // statement (a loop's increment, a switch's case values) whose types
  // refer to hidden typedefs that no symbol of a chain refers to.
  if (sym_level == 1) sym_collect();
  if (sym_level > 0) --sym_level;
  emit_scope_mark(false);
}

// ---------------------------------------------------------------------------
// Collector

static void mark_symbol(symbol *sy);

static void mark_tree(const tree_node *t);

static void mark_type(const type_record *tp, int depth) {
  if (!tp || depth > 1000) return;
  if (tp->ty_tag) mark_symbol(tp->ty_tag);
  if ((tp->ty_basic == TENUM || tp->ty_basic == TLINK) && tp->ty_link) mark_symbol(tp->ty_link);
  if (tp->ty_modif == MARRAY && tp->ty_dimexpr) mark_tree(tp->ty_dimexpr);
  if (tp->ty_params) {
    if (tp->ty_params->pl_count > PARAM_LIST_MAX) {
      alert_msg(msg::bad_argument_count, static_cast<unsigned>(tp->ty_params->pl_count));
      return;
    }
    for (uint16_t i = 0; i < tp->ty_params->pl_count; ++i)
      mark_type(&tp->ty_params->pl_types[i], depth + 1);
  }
}

static void mark_tree(const tree_node *t) {
  while (t) {
    if (t->tn_sym) mark_symbol(t->tn_sym);
    mark_type(&t->tn_type, 0);
    if (t->tn_op == OP_NOARGS || op_has_flag(t->tn_op, LEAF)) return;
    if (op_has_flag(t->tn_op, BINARY)) mark_tree(t->tn_right);
    t = t->tn_left;
  }
}

// Marking follows references iteratively along sy_list so that long member
// and enumerator lists do not deepen the recursion.
static void mark_symbol(symbol *sy) {
  while (sy && sy->sy_inuse && !sy->sy_mark) {
    sy->sy_mark = 1;
    mark_type(&sy->sy_type, 0);
    if (opt_lex_types && sy->sy_lextype && sy->sy_lextype != &sy->sy_type)
      mark_type(sy->sy_lextype, 0);
    if (sy->sy_base) mark_symbol(sy->sy_base);
    if (sy->sy_enum) mark_symbol(sy->sy_enum);
    sy = sy->sy_list;
  }
}

void sym_collect(void) {
  uint32_t slots = sym_pool_slots();
  uint32_t counted_live = pool.live_at_collect + pool.made_since_collect;
  uint32_t room = slots > counted_live ? slots - counted_live : 0;
  if (pool.made_since_collect < room / 2) return;
  ++pool.collection_count;
  for (size_t c = 0; c < pool.chunks.size(); ++c)
    for (int i = 0; i < SYM_CHUNK_SLOTS; ++i) pool.chunks[c][i].sy_mark = 0;
  for (int b = bucket_lo; b <= bucket_hi; ++b)
    for (symbol *sy = chains[b]; sy; sy = sy->sy_next) mark_symbol(sy);
  uint32_t live = 0;
  for (size_t c = 0; c < pool.chunks.size(); ++c)
    for (int i = 0; i < SYM_CHUNK_SLOTS; ++i) {
      symbol *sy = &pool.chunks[c][i];
      if (!sy->sy_inuse) continue;
      if (sy->sy_mark) {
        ++live;
        continue;
      }
      release_slot(sy);
      sy->sy_next = pool.free_list;
      pool.free_list = sy;
    }
  pool.live_count = live;
  pool.live_at_collect = live;
  pool.made_since_collect = 0;
  // A pool mostly full of live symbols would be collected again after a
  // few new ones, each time marking them all: it grows until at least half
  // of it is free, so that a collection waits for as many new symbols as it
  // found live.
  while (sym_pool_slots() < 2 * live) grow_pool();
}

// ---------------------------------------------------------------------------
// Members

uint32_t name_hash(const void *name) {
  uint32_t h = 0;
  const unsigned char *p = static_cast<const unsigned char *>(name);
  for (;;) {
    h = 2 * h + *p;
    if (!*p) break;
    ++p;
  }
  return h;
}

int name_compare(const void *a, const void *b) {
  return std::strcmp(static_cast<const char *>(a), static_cast<const char *>(b));
}

// Follows an entry through unnamed members to the member that carries the
// name itself.
static symbol *through_anonymous(symbol *m, const char *name) {
  int guard = 0;
  while (m && (m->sy_flags & ANONMEM) && guard++ < 1000) {
    const type_record *mt = type_through_links(&m->sy_type, nullptr);
    if (!mt->ty_tag || !mt->ty_tag->sy_members) break;
    symbol *inner = static_cast<symbol *>(hash_lookup(mt->ty_tag->sy_members, name));
    if (!inner) break;
    m = inner;
  }
  return m;
}

void member_insert(hash_table *table, symbol *member, const char *name) {
  if (!table || !member || !name) return;
  symbol *old = static_cast<symbol *>(hash_lookup(table, name));
  if (!old) {
    hash_insert(table, name, member);
    return;
  }
  symbol *a = through_anonymous(old, name);
  symbol *b = through_anonymous(member, name);
  if (a->sy_pos != b->sy_pos || !type_identical(&a->sy_type, &b->sy_type, false))
    alert_msg(msg::struct_union_member_redefined, name);
}

symbol *member_lookup(symbol *tag, const char *name) {
  symbol *m = nullptr;
  if (tag && tag->sy_members && name) m = static_cast<symbol *>(hash_lookup(tag->sy_members, name));
  if (!m) alert_msg(msg::not_a_member_of_the_struct, tag ? tag->sy_name : "");
  return m;
}

// ---------------------------------------------------------------------------
// Notes, names, roots

bool xref_symbol(symbol *sy) {
  if (!sy) return false;
  bool was = (sy->sy_flags & DEFINED) != 0;
  if (sy->sy_flags & FAKE) return was;
  if (sym_xref_file)
    std::fprintf(sym_xref_file, "#%s %d\n", sy->sy_name, static_cast<int>(cur_line()));
  sy->sy_flags |= DEFINED;
  sy->sy_flags &= ~WRITTEN;
  return was;
}

const char *symbol_name(const symbol *sy) {
  if (!sy) return cache_string("");
  if (sy->sy_flags & FAKENAME) return cache_printf("F%u", sy->sy_serial);
  if (opt_shroud && !(sy->sy_flags & INTRINSIC)) {
    switch (sy->sy_sclass) {
      case PARAM:
      case LABEL:
      case ENMEM:
      case AUTO:
      case STATIC:
        return cache_printf("_%u", sy->sy_serial);
      default:
        break;
    }
  }
  return cache_printf("_%s", sy->sy_name);
}

void write_symbol_name(const symbol *sy, FILE *stream) {
  // The common case, a name as written, without building the text first.
  if (sy && !(sy->sy_flags & FAKENAME) && !opt_shroud) {
    std::putc('_', stream);
    std::fputs(sy->sy_name, stream);
    return;
  }
  std::fputs(symbol_name(sy), stream);
}

bool is_main(const symbol *sy) {
  return sy && sy->sy_sclass == EXTERN && sy->sy_lev == 0 && std::strcmp(sy->sy_name, "main") == 0;
}

bool is_root_function(const symbol *sy) {
  if (!sy || !(sy->sy_flags & DEFINED) || !is_function(&sy->sy_type)) return false;
  if (is_main(sy)) return true;
  uint64_t q = 0;
  const type_record *ft = type_through_links(&sy->sy_type, &q);
  q |= ft->ty_qualif;
  if (qual_interrupt_bits && (q & qual_interrupt_bits)) return true;
  return attr_has(const_cast<symbol *>(sy), "__interrupt");
}

uint32_t new_label_number(void) { return ++label_counter; }

void emit_function_params(void) {
  for (int b = 0; b < SYM_BUCKETS; ++b)
    for (symbol *sy = chains[b]; sy; sy = sy->sy_next)
      if (sy->sy_printf)
        emit_pragma(pcode_body, "f _%s %u", sy->sy_name, static_cast<unsigned>(sy->sy_printf));
}

void report_conflict(symbol *sy) {
  alert_msg(msg::conflicting_declarations_for_variable, sy->sy_name, sy->sy_file ? sy->sy_file : "",
            static_cast<int>(sy->sy_line));
}
