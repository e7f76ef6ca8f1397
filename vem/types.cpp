// types: type records, sizes, copies, link resolution, identity and
// compatibility, completeness and the type predicates.
#include "types.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "alert.h"
#include "consteval.h"
#include "msgids.h"
#include "osdep.h"
#include "qualifiers.h"
#include "settings.h"
#include "symtab.h"
#include "tree.h"
#include "zvdebug.h"

// In ignore mode the && stops before cond is evaluated, so a condition must have no side effects.
// Code after an assertion has to cope with the failed case itself, which is why many functions
// below test the same thing again.
#define TY_ASSERT(cond, text)                                   \
  do {                                                          \
    if (zvdebug_assertMode != ZVDEBUG_ASSERT_IGNORE && !(cond)) \
      db_assert(text, __FILE__, __LINE__);                      \
  } while (0)

const char *const tytab[] = {
    "????",        // 0  none
    "boolean",     // 2, 3 bit, _Bool
    "char",        // 4
    "short",       // 6
    "int",         // 8
    "short long",  // 10
    "long",        // 12
    "long long",   // 14
    "index",       // 16
    "float",       // 18
    "double",      // 20
    "enum",        // 22
    "void",        // 24
    "???",         // 26 link
    "...",         // 28
    "",            // 30 struct
    "",            // 32 union
};

// Halving the code folds a signed and an unsigned form onto one name: 8 and 9 both give "int". The
// bounds test is repeated after the assertion because assertions can be switched off.
const char *type_code_name(uint32_t code) {
  TY_ASSERT(code / 2 < sizeof tytab / sizeof tytab[0], "code/2 < sizeof tytab/sizeof tytab[0]");
  if (code / 2 >= sizeof tytab / sizeof tytab[0]) return tytab[0];
  return tytab[code / 2];
}

// ---------------------------------------------------------------------------
// Making records

type_record type_of_basic(uint32_t code) {
  type_record t;
  // Zeroing the whole record leaves the tag, link, dimension and parameter pointers null, so a
  // fresh record owns nothing.
  std::memset(&t, 0, sizeof t);
  t.ty_basic = code;
  return t;
}

// Overwrites the record without freeing its old dimension tree or parameter list; an owner must
// release those first with type_free_parts.
void type_set_basic(type_record *tp, uint32_t code) { *tp = type_of_basic(code); }

// Counting shifts until zero works because the levels are contiguous 1-bits from the bottom: 0x7
// gives 3, and 0 gives 0.
int ref_levels(uint16_t ref) {
  int n = 0;
  while (ref) {
    ++n;
    ref >>= 1;
  }
  return n;
}

// ty_ref with `levels` more levels added at the bottom (16 at most).
static uint16_t add_levels(uint16_t ref, int levels) {
  // The sum is built in 32 bits so that a 17th level is still visible before clamping: 0x1 plus
  // two levels gives 0x7, while 0xFFFF plus one gives 0x1FFFF and is cut back to 0xFFFF.
  uint32_t r = ref;
  while (levels-- > 0) r = (r << 1) | 1u;
  return static_cast<uint16_t>(r > 0xFFFF ? 0xFFFF : r);
}

// Returns the typedef's own record, not a copy, so writing through it changes the type for other
// users of that typedef. Without a link the result is one static T_NONE record that is reset on
// each such call.
type_record *linked_type(const type_record *tp) {
  TY_ASSERT(tp->ty_link != nullptr, "tp->ty_link != NULL");
  if (!tp->ty_link) {
    static type_record none;
    none = type_of_basic(T_NONE);
    return &none;
  }
  return &tp->ty_link->sy_type;
}

bool is_qualified_link(const type_record *tp) {
  return tp->ty_basic == TLINK && tp->ty_modif == MNORM && tp->ty_ref == 0 && tp->ty_qualif != 0;
}

// A link that adds no pointer level and no modifier (qualified or not).
static bool is_plain_link(const type_record *tp) {
  return tp->ty_basic == TLINK && tp->ty_modif == MNORM && tp->ty_ref == 0 && tp->ty_link;
}

// Qualifiers are ORed into *qualif, so the caller must initialise it. The qualifiers of the record
// returned are not included; a caller that wants the full set adds them itself, as same_near_far
// does. The guard ends the walk if typedefs form a cycle.
const type_record *type_through_links(const type_record *tp, uint64_t *qualif) {
  int guard = 0;
  while (is_plain_link(tp) && guard++ < 1000) {
    if (qualif) *qualif |= tp->ty_qualif;
    tp = &tp->ty_link->sy_type;
  }
  return tp;
}

// For "char *const p" the record is a const link to a typedef of "char *"; the result is that
// inner record with ty_ref 1 and without the const.
const type_record *pointer_value_type(const type_record *tp) {
  return is_pointer(tp) ? type_through_links(tp, nullptr) : tp;
}

// ---------------------------------------------------------------------------
// Sizes

// The size of a code's slot in the type-size table (-Z).
static int64_t slot_size(uint32_t code) {
  int slot = type_size_slot_of(code);
  return slot < 0 ? 0 : type_size_table[slot].ts_size;
}

int64_t basic_type_size(uint32_t code) {
  switch (code) {
    case TBIT:
      alert_msg(msg::taking_sizeof_bit_is_illegal);
      return 0;
    case T_BOOL:
      return boolEnabled ? slot_size(T_BOOL) : 0;
    case TCHAR:
    case TCHAR + 1:
    case TSHORT:
    case TSHORT + 1:
    case TINT:
    case TINT + 1:
    case TSHORTLONG:
    case TSHORTLONG + 1:
    case TLONG:
    case TLONG + 1:
    case TINDEX:
    case TINDEX + 1:
    case TFLOAT:
    case TDOUBLE:
      return slot_size(code);
    case TLONGLONG:
    case TLONGLONG + 1:
      // Without the long long option the type is as wide as long: with a 4-byte long this gives 8
      // when the option is on and 4 when it is off.
      return opt_long_long ? 2 * slot_size(TLONG) : slot_size(TLONG);
    case TENUM:
      return slot_size(TINT);
    case TPOINTER:
      // An explicit pointer size wins; 0 means not set, and pointers then take the size of the
      // index type.
      return opt_pointer_size ? opt_pointer_size : slot_size(TINDEX);
    default:
      return 0;
  }
}

// Sums (struct) or maximises (union) the member sizes of a tag.
static int64_t aggregate_size(const symbol *tag, bool is_union) {
  int64_t total = 0;
  if (!tag) return 0;
  for (const symbol *m = tag->sy_list; m && m != tag; m = m->sy_list) {
    if (m->sy_sclass != SUMEM) break;
    int64_t sz = type_size(&m->sy_type);
    if (is_union)
      total = sz > total ? sz : total;
    else
      total += sz;
  }
  return total;
}

// The array factor is collected before the pointer test because the modifier lies outside the
// levels: a record with MARRAY, dimension 3 and ty_ref 1 is three pointers. For int[3][4] with a
// 2-byte int the outer record gives 3, the linked one 4, and the result is 3 * 4 * 2 = 24.
int64_t type_size(const type_record *tp) {
  TY_ASSERT(tp != nullptr, "tp != NULL");
  int64_t mult = 1;
  int guard = 0;
  while (tp && guard++ < 1000) {
    if (tp->ty_modif == MARRAY) mult *= tp->ty_dim ? tp->ty_dim : 1;
    if (tp->ty_ref) return mult * basic_type_size(TPOINTER);
    switch (tp->ty_basic) {
      case TLINK:
        if (!tp->ty_link) return 0;
        tp = &tp->ty_link->sy_type;
        continue;
      case TSTRUCT:
        return mult * aggregate_size(tp->ty_tag, false);
      case TUNION:
        return mult * aggregate_size(tp->ty_tag, true);
      default:
        return mult * basic_type_size(tp->ty_basic);
    }
  }
  return 0;
}

// ---------------------------------------------------------------------------
// Copies

param_list *new_param_list(uint16_t count) {
  param_list *pl = static_cast<param_list *>(mem_calloc(sizeof *pl));
  pl->pl_count = count;
  // An empty list keeps pl_types null, and the loops over pl_count then never touch it.
  if (count) pl->pl_types = static_cast<type_record *>(mem_calloc(sizeof(type_record) * count));
  return pl;
}

// No list, or a count above the limit, copies to null, which the comparisons treat as "no
// parameter list". The entries are also resolved after copying, so a copy may hold fewer typedef
// links than its source.
param_list *copy_param_list(const param_list *src) {
  if (!src || src->pl_count > PARAM_LIST_MAX) return nullptr;
  param_list *pl = new_param_list(src->pl_count);
  for (uint16_t i = 0; i < src->pl_count; ++i) {
    type_copy(&src->pl_types[i], &pl->pl_types[i]);
    type_resolve(&pl->pl_types[i]);
  }
  return pl;
}

// Recurses into parameters that are functions with lists of their own. A list with a count above
// the limit is left alone, since its count cannot be relied on as an array length.
void free_param_list(param_list *pl) {
  if (!pl || pl->pl_count > PARAM_LIST_MAX) return;
  for (uint16_t i = 0; i < pl->pl_count; ++i) {
    type_record *t = &pl->pl_types[i];
    if (t->ty_modif == MFUNC && t->ty_params) free_param_list(t->ty_params);
  }
  std::free(pl->pl_types);
  std::free(pl);
}

// The copy is built in a local record, so src and dst may be the same. Whatever dst owned before
// is overwritten, not freed.
void type_copy(const type_record *src, type_record *dst) {
  TY_ASSERT(src != nullptr && dst != nullptr, "x && y");
  type_record t = *src;
  if (t.ty_dimexpr) t.ty_dimexpr = tree_copy(src->ty_dimexpr);
  if (t.ty_params) t.ty_params = copy_param_list(src->ty_params);
  *dst = t;
}

// Call this just for a record that owns its parts, such as one filled by type_copy. After a plain
// struct assignment the other record would be left pointing to freed memory.
void type_free_parts(type_record *tp) {
  tree_free(tp->ty_dimexpr);
  tp->ty_dimexpr = nullptr;
  free_param_list(tp->ty_params);
  tp->ty_params = nullptr;
}

// Steps 1 and 2 of the resolution: the linked type's derivation merges into
// the record.
static void merge_link(type_record *tp, const type_record *lt) {
  // The linked type's levels are appended to the record's own: a pointer to a typedef of "int *"
  // has 1 and 1, giving 0x3, two levels on int.
  tp->ty_ref = add_levels(tp->ty_ref, ref_levels(lt->ty_ref));
  // A modifier already on the record stays; otherwise the linked one moves in with its dimension
  // and parameters copied, so that the typedef and the record do not own the same parts.
  if (tp->ty_modif == MNORM) {
    tp->ty_modif = lt->ty_modif;
    tp->ty_dimexpr = lt->ty_dimexpr ? tree_copy(lt->ty_dimexpr) : nullptr;
    tp->ty_dim = lt->ty_dim;
    tp->ty_params = lt->ty_params ? copy_param_list(lt->ty_params) : nullptr;
    tp->ty_ftnflags = lt->ty_ftnflags;
  }
  tp->ty_basic = lt->ty_basic;
  tp->ty_tag = lt->ty_tag;
  tp->ty_link = lt->ty_link;
  // Replacing the qualifiers loses nothing, because type_resolve merges just when the record has
  // none of its own.
  tp->ty_qualif = lt->ty_qualif;
}

// Each pass removes one link and looks at the next, until the record is no longer a link or one
// record cannot express the combination. Stopping early is a normal result, so callers must still
// expect TLINK afterwards.
void type_resolve(type_record *tp) {
  TY_ASSERT(tp != nullptr, "tp != NULL");
  int guard = 0;
  while (tp->ty_basic == TLINK && tp->ty_link && tp->ty_link->sy_sclass != SC_NONE &&
         guard++ < 1000) {
    const type_record *lt = &tp->ty_link->sy_type;
    if (tp->ty_ref) {
      // A pointer to an array or function must keep its link, because levels beside a modifier in
      // one record mean an array of pointers or a function returning one. Qualifiers here belong
      // to the linked type as a whole and would land on its innermost basic type if merged.
      if (tp->ty_qualif || lt->ty_modif != MNORM) return;
      merge_link(tp, lt);
    } else if (!tp->ty_qualif) {
      // A record holds one modifier, so an array of arrays stays as two linked records.
      if (tp->ty_modif != MNORM && lt->ty_modif != MNORM) return;
      merge_link(tp, lt);
    } else {
      // A qualified link to a non-array stays: with a typedef of "char *", const applies to the
      // pointer, and merging would turn it into a pointer to const char.
      if (lt->ty_modif != MARRAY || tp->ty_modif != MNORM) return;
      if (lt->ty_ref) {
        // An array of pointers: the qualifiers go onto the pointer
        // elements, which move into a typedef of their own.
        type_record elem = *lt;
        elem.ty_modif = MNORM;
        elem.ty_dimexpr = nullptr;
        elem.ty_dim = 0;
        symbol *fake = sym_fake_typedef(&elem);
        // The record's qualifiers and TLINK are kept, so for a typedef "char *A[3]", "const A"
        // becomes an array of 3 const links to "char *".
        tp->ty_modif = MARRAY;
        tp->ty_dimexpr = lt->ty_dimexpr ? tree_copy(lt->ty_dimexpr) : nullptr;
        tp->ty_dim = lt->ty_dim;
        tp->ty_link = fake;
        return;
      }
      // Any other array: copied in, its elements qualified by the record
      // as well as by their own qualifiers.
      uint64_t q = tp->ty_qualif;
      // type_copy overwrites the whole record, which is why the qualifiers were saved first. A
      // const link (1) to an array of volatile int (2) ends with qualifiers 3.
      type_copy(lt, tp);
      tp->ty_qualif |= q;
      return;
    }
  }
}

// ---------------------------------------------------------------------------
// Identity

// The expansion of a whole-program link: the linked type with the link's
// derivation added; a linked function or array keeps the link but loses the
// whole-program bit.
static type_record expand_mintvg(const type_record *tp) {
  // The result is a shallow copy that shares dimension and parameters with its sources, so it
  // serves for comparing and must not be freed. The expansion needs the qualifier word to equal
  // the whole-program bits exactly; with a further qualifier the record comes back unchanged.
  type_record r = *tp;
  uint64_t mb = mintvg_bits();
  if (!mb || tp->ty_basic != TLINK || !tp->ty_link || tp->ty_qualif != mb) return r;
  const type_record *lt = &tp->ty_link->sy_type;
  if (lt->ty_modif != MNORM) {
    r.ty_qualif = 0;
    return r;
  }
  r = *lt;
  // The linked levels come first and the record's own follow. As levels are plain 1-bits, this
  // gives the same word as merge_link.
  r.ty_ref = add_levels(lt->ty_ref, ref_levels(tp->ty_ref));
  if (tp->ty_modif != MNORM) {
    r.ty_modif = tp->ty_modif;
    r.ty_dimexpr = tp->ty_dimexpr;
    r.ty_dim = tp->ty_dim;
    r.ty_params = tp->ty_params;
    r.ty_ftnflags = tp->ty_ftnflags;
  }
  return r;
}

static bool list_starts_void(const param_list *pl) {
  return pl && pl->pl_count > 0 && pl->pl_types[0].ty_basic == TVOID &&
         pl->pl_types[0].ty_ref == 0 && pl->pl_types[0].ty_modif == MNORM;
}

static bool identical(const type_record *pa, const type_record *pb, bool loose, int depth) {
  // Beyond 200 nested steps the types count as equal, which bounds the recursion through links and
  // parameter lists.
  if (depth > 200) return true;
  if (pa == pb) return true;
  type_record a = expand_mintvg(pa);
  type_record b = expand_mintvg(pb);
  if (a.ty_modif != b.ty_modif || a.ty_basic != b.ty_basic || a.ty_ref != b.ty_ref) return false;
  // Qualifiers matter here just behind a pointer: "const int" and "int" pass, while pointers to
  // them differ. Callers that care about the outer qualifiers use qualifiers_equal.
  if (a.ty_ref && without_mintvg(a.ty_qualif) != without_mintvg(b.ty_qualif)) return false;

  // Functions, also behind chains of qualified links.
  uint64_t qa = 0, qb = 0;
  // With pointer levels present, the links below them must not be skipped, or a pointer to a
  // function would be taken for the function itself.
  const type_record *fa = a.ty_ref ? &a : type_through_links(&a, &qa);
  const type_record *fb = b.ty_ref ? &b : type_through_links(&b, &qb);
  if (fa->ty_modif == MFUNC && fb->ty_modif == MFUNC && fa->ty_ref == 0 && fb->ty_ref == 0) {
    qa |= fa->ty_qualif;
    qb |= fb->ty_qualif;
    if (without_mintvg(qa) != without_mintvg(qb)) return false;
    const param_list *la = fa->ty_params, *lb = fb->ty_params;
    if (la && la->pl_count > PARAM_LIST_MAX) la = nullptr;
    if (lb && lb->pl_count > PARAM_LIST_MAX) lb = nullptr;
    // Two lists must agree in count and entry by entry, and entries are compared strictly even in
    // a loose comparison.
    if (la && lb) {
      if (la->pl_count != lb->pl_count) return false;
      for (uint16_t i = 0; i < la->pl_count; ++i)
        if (!identical(&la->pl_types[i], &lb->pl_types[i], false, depth + 1)) return false;
    } else if (la || lb) {
      // With one list missing, "f()" matches "f(void)"; it matches a list with real parameters
      // just when loose is set.
      const param_list *one = la ? la : lb;
      if (!list_starts_void(one) && !loose) return false;
    }
  }

  if (a.ty_basic == TLINK) {
    if (!a.ty_link || !b.ty_link) return a.ty_link == b.ty_link;
    return identical(&a.ty_link->sy_type, &b.ty_link->sy_type, loose, depth + 1);
  }
  if (a.ty_basic == TSTRUCT || a.ty_basic == TUNION || a.ty_basic == TENUM)
    return a.ty_tag == b.ty_tag;
  return true;
}

bool type_identical(const type_record *a, const type_record *b, bool loose) {
  TY_ASSERT(a != nullptr && b != nullptr, "x && y");
  return identical(a, b, loose, 0);
}

bool qualifiers_equal(const type_record *a, const type_record *b) {
  type_record x = expand_mintvg(a);
  type_record y = expand_mintvg(b);
  return without_mintvg(x.ty_qualif) == without_mintvg(y.ty_qualif);
}

// The test has a direction: src is the qualifier word converted from and dst the one converted to.
// Swapping the arguments changes the answer.
bool qualifiers_compatible(uint64_t dst, uint64_t src) {
  if (dst == src) return true;
  int rows = qualifier_count();
  bool universal = false;
  // A universal qualifier in dst lets it accept match-type qualifiers that only src has. It does
  // not help the other way round: a match qualifier that dst has and src lacks is still refused.
  for (int i = 0; i < rows; ++i)
    if ((qual_table[i].q_flags & QUAL_UNIVERSAL) && (dst & qual_table[i].q_bits)) universal = true;
  for (int i = 0; i < rows; ++i) {
    const qual_row &r = qual_table[i];
    if (!(r.q_flags & QUAL_MATCH)) continue;
    bool in_dst = (dst & r.q_bits) != 0, in_src = (src & r.q_bits) != 0;
    if (in_dst && !in_src) return false;
    if (in_src && !in_dst && !universal) return false;
  }
  if (qual_near_bits && (dst & qual_near_bits) && !(src & qual_near_bits)) return false;
  if (qual_far_bits && (src & qual_far_bits) && !(dst & qual_far_bits) && !universal)
    return basic_type_size(TPOINTER) == qual_far_size;
  // Adding const or volatile is allowed, dropping it is not: dst 1 and src 0 give 0 & ~1 = 0 and
  // pass, dst 0 and src 1 give 1 and fail.
  if ((src & (QUAL_CONST | QUAL_VOLATILE)) & ~dst) return false;
  if ((dst ^ src) & qual_interrupt_bits) return false;
  return true;
}

static bool is_link_record(const type_record *tp) {
  return tp->ty_basic == TLINK && tp->ty_modif == MNORM && tp->ty_link;
}

// Strips links that add nothing (no level, no modifier, no qualifier).
static const type_record *strip_plain(const type_record *tp) {
  int guard = 0;
  while (is_plain_link(tp) && tp->ty_qualif == 0 && guard++ < 1000) tp = &tp->ty_link->sy_type;
  return tp;
}

// Walks both types level by level. For dst "int **" in one record (2 levels) and src a pointer to
// a typedef of "int *" (1 level), one level cancels, leaving 1 and 0; src then follows its link
// and gains 1, the next pass cancels that, and int is compared with int.
bool pointer_compatible(const type_record *dst, const type_record *src) {
  TY_ASSERT(dst != nullptr && src != nullptr, "x && y");
  const type_record *d = strip_plain(dst);
  const type_record *s = strip_plain(src);
  int dl = ref_levels(d->ty_ref), sl = ref_levels(s->ty_ref);
  for (int guard = 0; guard < 1000; ++guard) {
    int n = dl < sl ? dl : sl;
    dl -= n;
    sl -= n;
    // (The levels of d and s themselves are consumed: a link record counts
    // as a link here whatever its own ty_ref.)
    if (dl == 0 && sl > 0 && is_link_record(d)) {
      // The destination's pointed-to pointer is a (qualified) link: follow.
      d = &d->ty_link->sy_type;
      dl = ref_levels(d->ty_ref);
      continue;
    }
    // Unlike the destination, the source may not follow a qualified link here: its qualifier would
    // be lost, as in converting "int *const *" to "int **". Such a pair fails the level test
    // below.
    if (sl == 0 && dl > 0 && is_link_record(s) && s->ty_qualif == 0) {
      s = &s->ty_link->sy_type;
      sl = ref_levels(s->ty_ref);
      continue;
    }
    if (dl != 0 || sl != 0) return false;
    if (!qualifiers_compatible(d->ty_qualif, s->ty_qualif)) return false;
    if (d->ty_basic == TLINK && s->ty_basic == TLINK && d->ty_modif == MNORM &&
        s->ty_modif == MNORM && d->ty_link && s->ty_link) {
      d = &d->ty_link->sy_type;
      s = &s->ty_link->sy_type;
      dl = ref_levels(d->ty_ref);
      sl = ref_levels(s->ty_ref);
      continue;
    }
    type_record x = *d, y = *s;
    // Levels and qualifiers have been compared already, so they are cleared in local copies to
    // leave just the basic type, modifier and parameters for the identity test.
    x.ty_ref = y.ty_ref = 0;
    x.ty_qualif = y.ty_qualif = 0;
    return type_identical(&x, &y, false);
  }
  return false;
}

// ---------------------------------------------------------------------------
// Completeness

static bool complete(const type_record *tp, bool through_pointer, std::vector<const symbol *> &seen,
                     int depth) {
  // A null type or nesting beyond 200 steps counts as complete.
  if (!tp || depth > 200) return true;
  if (tp->ty_modif == MFUNC && tp->ty_params && tp->ty_params->pl_count <= PARAM_LIST_MAX) {
    for (uint16_t i = 0; i < tp->ty_params->pl_count; ++i)
      if (!complete(&tp->ty_params->pl_types[i], false, seen, depth + 1)) return false;
  }
  bool ptr = through_pointer || tp->ty_ref != 0;
  switch (tp->ty_basic) {
    case T_NONE:
      return false;
    case T_BOOL:
      TY_ASSERT(boolEnabled, "boolEnabled");
      return true;
    case TENUM:
      // An enum must be defined even behind a pointer, unlike a struct or union.
      return tp->ty_link && (tp->ty_link->sy_flags & DEFINED);
    case TLINK:
      if (!tp->ty_link) return false;
      // The pointer state is handed on, so a pointer to a typedef of an undefined struct is still
      // complete.
      return complete(&tp->ty_link->sy_type, ptr, seen, depth + 1);
    case TSTRUCT:
    case TUNION: {
      if (ptr) return true;
      const symbol *tag = tp->ty_tag;
      TY_ASSERT(tag != nullptr, "tp->ty_tag");
      if (!tag || !(tag->sy_flags & DEFINED)) return false;
      // A tag met before counts as complete here; its first visit decides the real answer. This
      // also ends recursion between tags that contain one another.
      for (const symbol *s : seen)
        if (s == tag) return true;
      seen.push_back(tag);
      for (const symbol *m = tag->sy_list; m && m != tag; m = m->sy_list) {
        if (m->sy_sclass != SUMEM) break;
        if (!complete(&m->sy_type, false, seen, depth + 1)) return false;
      }
      return true;
    }
    default:
      return true;
  }
}

bool type_complete(const type_record *tp) {
  TY_ASSERT(tp != nullptr, "tp != NULL");
  std::vector<const symbol *> seen;
  return complete(tp, false, seen, 0);
}

// ---------------------------------------------------------------------------
// Derivation

void type_deref(type_record *tp) {
  TY_ASSERT(tp != nullptr, "tp != NULL");
  int guard = 0;
  while (guard++ < 1000) {
    // The function modifier goes first, since the levels in such a record belong to the return
    // type: a function returning "int *" becomes "int *", not a function returning int. The
    // parameter list is dropped without being freed because other records may share it.
    if (tp->ty_modif == MFUNC) {
      tp->ty_modif = MNORM;
      tp->ty_params = nullptr;
      tp->ty_ftnflags = 0;
      return;
    }
    if (tp->ty_ref) {
      tp->ty_ref >>= 1;
      return;
    }
    if (is_plain_link(tp)) {
      // The link's qualifiers belong to the pointer (or function) object
      // itself, not to what it points to: the result is the linked type
      // with one level removed.
      *tp = tp->ty_link->sy_type;
      continue;
    }
    alert_msg(msg::pointer_required);
    return;
  }
}

// MNORM is required because a level added beside a modifier would go to the array element or the
// return type. Bit 15 set means 16 levels are in use; the word then stays at 0xFFFF.
void type_add_pointer(type_record *tp) {
  TY_ASSERT(tp->ty_modif == MNORM, "tp->ty_modif == MNORM");
  if (tp->ty_ref & 0x8000u) alert_msg(msg::too_much_indirection);
  tp->ty_ref = add_levels(tp->ty_ref, 1);
}

// ---------------------------------------------------------------------------
// Predicates

// The record a predicate looks at: links that add no pointer level and no
// modifier are followed.
static const type_record *look(const type_record *tp) { return type_through_links(tp, nullptr); }

bool is_basic(const type_record *tp, uint32_t code) {
  // Asking for TLINK itself looks at the record as it stands, since following links would step
  // past the one asked about.
  if (code != TLINK) tp = look(tp);
  return tp->ty_basic == code && tp->ty_ref == 0 && tp->ty_modif == MNORM;
}

bool is_array(const type_record *tp) { return look(tp)->ty_modif == MARRAY; }

bool is_function(const type_record *tp) { return look(tp)->ty_modif == MFUNC; }

bool is_pointer(const type_record *tp) {
  tp = look(tp);
  // Bit 0 is set as soon as there is one level. Functions are excluded because their levels
  // describe the return type; an array of pointers passes.
  return tp->ty_modif != MFUNC && (tp->ty_ref & 1u);
}

bool is_void_pointer(const type_record *tp) {
  tp = look(tp);
  if (tp->ty_ref != 1 || tp->ty_modif != MNORM) return false;
  if (tp->ty_basic == TVOID) return true;
  if (tp->ty_basic == TLINK && tp->ty_link) {
    const type_record *lt = look(&tp->ty_link->sy_type);
    return lt->ty_basic == TVOID && lt->ty_ref == 0 && lt->ty_modif == MNORM;
  }
  return false;
}

const type_record *pointed_function(const type_record *tp) {
  tp = look(tp);
  // A pointer to a function needs two records, a level on a link and the function behind it; MFUNC
  // with a level in one record is a function returning a pointer.
  if (tp->ty_ref != 1 || tp->ty_modif != MNORM || tp->ty_basic != TLINK || !tp->ty_link)
    return nullptr;
  const type_record *lt = look(&tp->ty_link->sy_type);
  if (lt->ty_modif == MFUNC) return lt;
  return nullptr;
}

bool is_scalar(const type_record *tp) {
  tp = look(tp);
  if (tp->ty_modif != MNORM) return false;
  // Codes below TVOID include enums and also T_NONE, so an erroneous type passes as scalar.
  return (tp->ty_ref & 1u) || tp->ty_basic < TVOID;
}

bool is_arith_or_enum(const type_record *tp) {
  tp = look(tp);
  return tp->ty_modif == MNORM && tp->ty_ref == 0 && tp->ty_basic <= TENUM;
}

bool is_integral(const type_record *tp) {
  tp = look(tp);
  // Codes below TFLOAT (18) are the integer types up to unsigned index (17); enum (22) lies above
  // the floating codes and needs its own test.
  return tp->ty_modif == MNORM && tp->ty_ref == 0 &&
         (tp->ty_basic < TFLOAT || tp->ty_basic == TENUM);
}

bool is_floating(const type_record *tp) {
  tp = look(tp);
  return tp->ty_modif == MNORM && tp->ty_ref == 0 &&
         (tp->ty_basic == TFLOAT || tp->ty_basic == TDOUBLE);
}

bool same_near_far(const type_record *a, const type_record *b) {
  uint64_t mask = qual_near_bits | qual_far_bits;
  uint64_t qa = 0, qb = 0;
  const type_record *ra = type_through_links(a, &qa);
  const type_record *rb = type_through_links(b, &qb);
  qa |= ra->ty_qualif;
  qb |= rb->ty_qualif;
  return (qa & mask) == (qb & mask);
}

tree_node *array_dimension(const type_record *tp) {
  tp = look(tp);
  TY_ASSERT(tp->ty_modif == MARRAY, "isaray(tp)");
  return tp->ty_dimexpr;
}

const type_record *function_type(const type_record *tp) {
  tp = look(tp);
  return tp->ty_modif == MFUNC ? tp : nullptr;
}

param_list *function_params(const type_record *tp) {
  tp = look(tp);
  return tp->ty_modif == MFUNC ? tp->ty_params : nullptr;
}

// The list goes into the record that carries the modifier, which may be a typedef's own type and
// so changes its other users. The previous list is not freed.
void set_function_params(type_record *tp, param_list *pl) {
  type_record *t = const_cast<type_record *>(look(tp));
  TY_ASSERT(t->ty_modif == MFUNC, "isftn(tp)");
  if (t->ty_modif == MFUNC) t->ty_params = pl;
}

uint16_t function_flags(const type_record *tp) {
  tp = look(tp);
  TY_ASSERT(tp->ty_modif == MFUNC, "isftn(tp)");
  return tp->ty_ftnflags;
}
