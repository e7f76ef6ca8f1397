// qualifiers: the qualifier table, its definition by -Q, name lookup, the
// qualifier lists and roles, and the checks declarations make.
#include "qualifiers.h"

#include <cstdlib>
#include <cstring>

#include "alert.h"
#include "cmode.h"
#include "cstd.h"
#include "msgids.h"
#include "osdep.h"
#include "settings.h"
#include "stringcache.h"
#include "symtab.h"
#include "types.h"

// Turns qualifier names into bits of a type's ty_qualif word and checks how declarations combine
// those bits. Rows 0 and 1 are const and volatile; qualifier_define fills the rows after them and,
// from the same row, sets the permission lists and the role words. qualifier_lookup maps a name to
// its bits, and the checks further down compare type words with the lists and roles. Definitions
// must therefore come before any list option or declaration that uses the name, because an
// undefined name looks up as 0.
qual_row qual_table[QUAL_ROWS];

uint64_t qual_auto_list;
uint64_t qual_static_list;
uint64_t qual_init_list;

// A role word stays 0 until a row with its name is defined, so 0 means the target has no such
// qualifier and the checks that depend on it do nothing.
uint64_t qual_interrupt_bits;
uint64_t qual_reentrant_bits;
uint64_t qual_compact_bits;
uint64_t qual_large_bits;
uint64_t qual_small_bits;
uint64_t qual_using_bits;
uint64_t qual_far_bits;
uint64_t qual_near_bits;
uint64_t qual_persistent_bits;
uint64_t qual_bank_bits[4];
uint64_t qual_sfr_bits;
uint64_t qual_rom_bits;
uint64_t qual_ram_bits;
uint64_t qual_mintvg_bits;
uint64_t qual_pack_bits;
int qual_far_size;

bool qual_fastcall16_defined;

// Lets the first access fill in const and volatile, so no caller has to run qualifier_reset before
// defining or looking up a name.
static bool table_ready;

// Zeroing the table also sets each q_name to NULL, which is what ends the table for
// qualifier_count. Const must stay in row 0, since qualifier_row tests that row first.
void qualifier_reset(void) {
  std::memset(qual_table, 0, sizeof qual_table);
  qual_table[0] = {"const", 'C', QUAL_READONLY, 0, QUAL_CONST, 0};
  qual_table[1] = {"volatile", 'V', 0, 0, QUAL_VOLATILE, 0};
  qual_auto_list = qual_static_list = qual_init_list = 0;
  qual_interrupt_bits = qual_reentrant_bits = qual_compact_bits = 0;
  qual_large_bits = qual_small_bits = qual_using_bits = 0;
  qual_far_bits = qual_near_bits = qual_persistent_bits = 0;
  std::memset(qual_bank_bits, 0, sizeof qual_bank_bits);
  qual_sfr_bits = qual_rom_bits = qual_ram_bits = qual_mintvg_bits = qual_pack_bits = 0;
  qual_far_size = 0;
  qual_fastcall16_defined = false;
  table_ready = true;
}

static void ensure_table(void) {
  if (!table_ready) qualifier_reset();
}

// Rows are filled without gaps, so the count is also the index of the next free row. A full table
// has no NULL name and gives QUAL_ROWS.
int qualifier_count(void) {
  ensure_table();
  int n = 0;
  while (n < QUAL_ROWS && qual_table[n].q_name) ++n;
  return n;
}

static bool starts_with_underscores(const char *name) { return name[0] == '_' && name[1] == '_'; }

// Sets the role words for a row whose name (as stored, or as given) names
// one of the roles.
static void set_roles(const char *name, const qual_row &row) {
  struct Role {
    const char *name;
    uint64_t *word;
  };
  static const Role roles[] = {
      {"interrupt", &qual_interrupt_bits},
      {"reentrant", &qual_reentrant_bits},
      {"compact", &qual_compact_bits},
      {"large", &qual_large_bits},
      {"small", &qual_small_bits},
      {"using", &qual_using_bits},
      {"far", &qual_far_bits},
      {"near", &qual_near_bits},
      {"persistent", &qual_persistent_bits},
      {"bank1", &qual_bank_bits[1]},
      {"bank2", &qual_bank_bits[2]},
      {"bank3", &qual_bank_bits[3]},
      {"__sfr", &qual_sfr_bits},
      {"rom", &qual_rom_bits},
      {"__rom", &qual_rom_bits},
      {"__ram", &qual_ram_bits},
      {"__mintvg", &qual_mintvg_bits},
      {"__pack", &qual_pack_bits},
  };
  // The role takes the row's bits by assignment, so a later definition of the same role name
  // replaces the earlier bits. Both spellings of rom write one word.
  for (const Role &r : roles)
    if (std::strcmp(name, r.name) == 0) *r.word = row.q_bits;
}

// For example, "far" defined as "fx2" on a fresh table outside strict mode takes row 2 and bit 1
// << 2 = 4, gets QUAL_NODESC and size 2, and sets qual_far_bits to 4 and qual_far_size to 2.
void qualifier_define(const char *name, const char *definition) {
  ensure_table();
  if (!name) name = "";
  if (!definition) definition = "";
  // Tested on the name as the caller passed it, before strict mode adds or strips the underscores.
  if (std::strcmp(name, "__fastcall16") == 0) qual_fastcall16_defined = true;
  const char *given = name;
  char *prefixed = nullptr;
  if (opt_strict && !starts_with_underscores(name)) {
    prefixed = str_concat("__", name);
    given = prefixed;
  }
  // The name the row stores: without the "__" in strict mode.
  const char *stored = given;
  if (opt_strict && starts_with_underscores(stored)) stored += 2;

  char letter = definition[0];
  int rows = qualifier_count();
  int index = -1;
  int same_letter = -1;
  // A row is reused only if both letter and name match. On the way, the first other row with this
  // letter is remembered, because its bits must be shared.
  for (int i = 0; i < rows; ++i) {
    if (qual_table[i].q_letter != letter) continue;
    if (std::strcmp(qual_table[i].q_name, stored) == 0) {
      index = i;
      break;
    }
    if (same_letter < 0) same_letter = i;
  }
  if (index < 0) {
    if (rows >= QUAL_ROWS) alert_msg(msg::too_many_qualifier_names);  // fatal
    index = rows;
    qual_row &row = qual_table[index];
    std::memset(&row, 0, sizeof row);
    // Interned: the table is reset (tests, options read again) while the
    // names may still be referred to.
    row.q_name = cache_string(stored);
  }
  qual_row &row = qual_table[index];
  row.q_letter = letter;
  // Redefining a row gives it the same bits as before, either those of the earlier row with its
  // letter or the bit of its own index, so types already marked keep their meaning.
  row.q_bits = same_letter >= 0 ? qual_table[same_letter].q_bits : (uint64_t(1) << index);

  // Property letters and the size, up to the comma before the message.
  const char *p = *definition ? definition + 1 : definition;
  for (; *p && *p != ','; ++p) {
    switch (*p) {
      // Reached only for a 0 that does not continue a number: in "10" the size branch consumes
      // both digits.
      case '0':
        row.q_flags |= QUAL_NOSTRING;
        break;
      case '_':
        row.q_flags |= QUAL_UNDERSCORE;
        break;
      case 'i':
        row.q_flags |= QUAL_MATCH;
        break;
      case 'm':
        row.q_flags |= QUAL_READONLY;
        break;
      case 'r':
        row.q_flags |= QUAL_WRITEONLY;
        break;
      case 'u':
        row.q_flags |= QUAL_UNIVERSAL;
        break;
      case 'x':
        row.q_flags |= QUAL_NODESC;
        break;
      case 'a':
        qual_auto_list |= row.q_bits;
        break;
      case 's':
        qual_static_list |= row.q_bits;
        break;
      default:
        if (*p >= '1' && *p <= '9') {
          unsigned n = 0;
          while (p[0] >= '0' && p[0] <= '9') {
            n = n * 10 + unsigned(p[0] - '0');
            ++p;
          }
          row.q_size = static_cast<uint8_t>(n);
          // The digit loop stops one past the number, and the for loop advances again. Stepping
          // back keeps the character after the size from being skipped.
          --p;
        }
        break;
    }
  }
  // The message is replaced on redefinition, whereas flags from an earlier definition of the row
  // stay set and new ones are added.
  row.q_message = 0;
  if (*p == ',') row.q_message = static_cast<uint32_t>(std::strtoul(p + 1, nullptr, 10));

  set_roles(row.q_name, row);
  // In strict mode "__sfr" is stored as "sfr", which names no role; only the second call, with the
  // underscored form, finds it.
  if (given != row.q_name) set_roles(given, row);
  // Must follow set_roles, which may just have given qual_far_bits its value.
  if (row.q_bits == qual_far_bits && qual_far_bits) qual_far_size = row.q_size;
  std::free(prefixed);
}

// The row named exactly `name`, optionally requiring a flag.
static const qual_row *find_row(const char *name, uint8_t need_flag) {
  int rows = qualifier_count();
  for (int i = 0; i < rows; ++i)
    if (std::strcmp(qual_table[i].q_name, name) == 0 &&
        (!need_flag || (qual_table[i].q_flags & need_flag)))
      return &qual_table[i];
  return nullptr;
}

// Outside strict mode "__far" finds a row named "far" only if that row has QUAL_UNDERSCORE. In
// strict mode "__far" finds it without the flag, and plain "far" gives 0. Const and volatile are
// answered before either rule applies.
uint64_t qualifier_lookup(const char *name) {
  ensure_table();
  if (!name) return 0;
  if (std::strcmp(name, "const") == 0) return QUAL_CONST;
  if (std::strcmp(name, "volatile") == 0) return QUAL_VOLATILE;
  const qual_row *row = nullptr;
  bool long_underscored = starts_with_underscores(name) && std::strlen(name) >= 3;
  // The qualifier keywords of C99 keep their plain names in strict mode.
  bool keyword =
      cstd_c99() && (std::strcmp(name, "restrict") == 0 || std::strcmp(name, "inline") == 0);
  if (opt_strict && keyword) {
    row = find_row(name, 0);
  } else if (opt_strict) {
    if (!long_underscored) return 0;
    row = find_row(name, 0);
    if (!row) row = find_row(name + 2, 0);
  } else {
    row = find_row(name, 0);
    if (!row && long_underscored) row = find_row(name + 2, QUAL_UNDERSCORE);
  }
  if (!row) return 0;
  if (row->q_message) {
    if (row->q_message == msg::qualifier_ignored)
      alert_msgOnce(msg::qualifier_ignored, row->q_name);
    else
      alert_msgOnce(static_cast<int>(row->q_message));
  }
  // Persistent then implies far, so the result can hold the bits of two qualifiers at once.
  if (opt_persistent_far && qual_persistent_bits && row->q_bits == qual_persistent_bits)
    return row->q_bits | qual_far_bits;
  return row->q_bits;
}

// Compares whole words, so a combination of qualifiers does not match its single rows. Where rows
// share a bit the first one is returned, and its name may differ from the one written in the
// source.
const qual_row *qualifier_row(uint64_t bits) {
  ensure_table();
  if (qual_table[0].q_bits == bits) return &qual_table[0];
  int rows = qualifier_count();
  for (int i = 1; i < rows; ++i)
    if (qual_table[i].q_bits == bits) return &qual_table[i];
  return nullptr;
}

int qualifier_max_size(void) {
  int rows = qualifier_count();
  int m = 0;
  for (int i = 0; i < rows; ++i)
    if (qual_table[i].q_size > m) m = qual_table[i].q_size;
  return m;
}

uint64_t mintvg_bits(void) { return qual_mintvg_bits; }

// With no __mintvg row the mask removes nothing and the word comes back unchanged.
uint64_t without_mintvg(uint64_t word) { return word & ~qual_mintvg_bits; }

// Empty items are skipped, so "near,,far" adds two names, while "" or "," counts as a missing
// argument. An unknown name is reported and the remaining names are still added.
void qualifier_list_option(char which, const char *list) {
  ensure_table();
  bool init = which == 'I' || which == 'i';
  uint64_t *target = init                             ? &qual_init_list
                     : (which == 'H' || which == 'h') ? &qual_static_list
                                                      : &qual_auto_list;
  bool any = false;
  const char *p = list ? list : "";
  while (*p) {
    const char *comma = std::strchr(p, ',');
    size_t n = comma ? size_t(comma - p) : std::strlen(p);
    if (n) {
      any = true;
      // memcpy copies no terminator; the extra zeroed byte ends the name.
      char *name = static_cast<char *>(mem_calloc(n + 1));
      std::memcpy(name, p, n);
      uint64_t bits = qualifier_lookup(name);
      if (!bits)
        alert_msg(init ? msg::unknown_qualifier_given_to_i : msg::unknown_qualifier_given_to_a,
                  name);
      *target |= bits;
      std::free(name);
    }
    if (!comma) break;
    p = comma + 1;
  }
  if (!any) alert_msg(init ? msg::missing_argument_to_i : msg::missing_argument_to_a);
}

// Rows with the same letter share a bit, so two different names of one letter also count as a
// duplicate. The bits are merged whether or not a message is given.
void add_qualifiers(type_record *tp, uint64_t bits) {
  if (!bits) return;
  // C99 takes a qualifier given twice (directly or through typedefs) as
  // given once.
  if ((tp->ty_qualif & bits) && !cstd_c99()) alert_msg(msg::duplicate_qualifier);
  tp->ty_qualif |= bits;
  if (qual_far_bits && qual_near_bits && (tp->ty_qualif & qual_far_bits) &&
      (tp->ty_qualif & qual_near_bits))
    alert_msg(msg::object_can_t_be_qualifed_both);
}

// Before a star either specifier may stand alone, but both together are dropped. Without a star
// each one present is removed with its own message, so a word of const and __ram becomes const.
void check_ram_rom(uint64_t *word, bool followed_by_star) {
  if (!cmode_is(CMODE_MVN | CMODE_UCX)) return;
  bool ram = qual_ram_bits && (*word & qual_ram_bits);
  bool rom = qual_rom_bits && (*word & qual_rom_bits);
  if (followed_by_star) {
    if (ram && rom) {
      alert_msg(msg::ram_and_rom_specifiers_are_mutually);
      *word &= ~(qual_ram_bits | qual_rom_bits);
    }
    return;
  }
  if (ram) {
    *word &= ~qual_ram_bits;
    alert_msg(msg::specifier_ram_ignored);
  }
  if (rom) {
    *word &= ~qual_rom_bits;
    alert_msg(msg::specifier_rom_ignored);
  }
}

void check_local_qualifiers(symbol *sy, type_record *tp, bool is_static) {
  uint64_t allowed = QUAL_CONST | QUAL_VOLATILE | (is_static ? qual_static_list : qual_auto_list);
  // Removed before the general check so that __pack gets its own message and is not reported a
  // second time below.
  if (qual_pack_bits && (tp->ty_qualif & qual_pack_bits)) {
    tp->ty_qualif &= ~qual_pack_bits;
    if (sy) sy->sy_type.ty_qualif &= ~qual_pack_bits;
    alert_msg(msg::pack_qualifier_ignored);
  }
  uint64_t bad = tp->ty_qualif & ~allowed;
  // Goes from the lowest bit up and clears each reported bit from bad, which ends the loop early.
  // The bits leave both the type and the symbol, so the two stay in step.
  for (int i = 0; i < 64 && bad; ++i) {
    uint64_t bit = uint64_t(1) << i;
    if (!(bad & bit)) continue;
    const qual_row *row = qualifier_row(bit);
    // A row may carry several bits: report it once and remove them all.
    uint64_t remove = row ? (row->q_bits & bad) | bit : bit;
    alert_msg(msg::qualifier_on_local_variable_is_not, row ? row->q_name : "",
              sy ? sy->sy_name : "");
    tp->ty_qualif &= ~remove;
    if (sy) sy->sy_type.ty_qualif &= ~remove;
    bad &= ~remove;
  }
}

void wrap_mintvg(type_record *tp) {
  if (opt_whole_program || !qual_mintvg_bits) return;
  if (tp->ty_modif == MFUNC) return;
  if (tp->ty_modif == MARRAY) {
    // Works on a copy stripped of its array form to test the element type. If that qualifies, the
    // array keeps its dimensions and its element becomes a link to a typedef made from the copy.
    type_record elem = *tp;
    elem.ty_modif = MNORM;
    elem.ty_dimexpr = nullptr;
    elem.ty_dim = 0;
    if (pointed_function(&elem)) {
      symbol *fake = sym_fake_typedef(&elem);
      tp->ty_basic = TLINK;
      tp->ty_link = fake;
      tp->ty_tag = nullptr;
      tp->ty_ref = 0;
      // Assigned, not added: the former qualifiers went into elem, from which the typedef was
      // made.
      tp->ty_qualif = qual_mintvg_bits;
      return;
    }
  } else if (pointed_function(tp)) {
    // The typedef has to be made first, since *tp is its source and is overwritten by the link
    // below.
    symbol *fake = sym_fake_typedef(tp);
    type_record link = type_of_basic(TLINK);
    link.ty_link = fake;
    link.ty_qualif = qual_mintvg_bits;
    *tp = link;
    return;
  }
  tp->ty_qualif |= qual_mintvg_bits;
}
