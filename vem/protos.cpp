// protos: the prototype listing of function definitions, the C form of
// types and the English type descriptions.
#include "protos.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "alert.h"
#include "funcbody.h"
#include "msgids.h"
#include "pcode.h"
#include "qualifiers.h"
#include "settings.h"
#include "symtab.h"
#include "tree.h"
#include "types.h"
#include "decl.h"

// Writes types as C text and as English phrases, and completes the parameters of the function
// being defined. A type is a chain of records joined by TLINK: the C form prints the innermost
// base first and wraps stars, parentheses and suffixes round the name, while the description
// follows the chain from the outside in. The print_ functions write to the shared protos_file and
// the descriptions go to stderr. print_declaration combines these: it adjusts and emits each
// parameter, lists the definition when protos_file is open, and then compares the parameters with
// the prototype.
FILE *protos_file = nullptr;
bool protos_old_style = false;
const char *protos_name = nullptr;

void protos_open(void) {
  if (!protos_name) return;
  if (protos_file) std::fclose(protos_file);
  // A failed open leaves protos_file NULL, which the print functions test before writing.
  protos_file = std::fopen(protos_name, "w");
  if (!protos_file) std::perror(protos_name);  // the run goes on without the listing
}

// The level is read by setting it: the setter's result is taken as the old level, which is then
// put back. Between the two calls the level is 0.
int current_warning_level(void) {
  int level = alert_setWarningLevel(0);
  alert_setWarningLevel(level);
  return level;
}

// ---------------------------------------------------------------------------
// C form

static void put_qualifier_names(FILE *f, uint64_t bits) {
  for (int i = 0; i < QUAL_ROWS && qual_table[i].q_name; i++) {
    const qual_row *r = &qual_table[i];
    // Rows sharing the bit of an earlier row print only once.
    bool first = true;
    for (int j = 0; j < i; j++)
      if (qual_table[j].q_bits == r->q_bits) first = false;
    // A row matches only when all its bits are present. Rows with no bits are left out, since an
    // empty mask would match every type.
    if (first && (bits & r->q_bits) == r->q_bits && r->q_bits) std::fprintf(f, " %s", r->q_name);
  }
}

// True when the next record is an array or a function. Stars in front of such a type need
// parentheses, because in C the suffixes "[]" and "()" bind tighter than "*".
static bool link_has_modifier(const type_record *tp) {
  return tp->ty_basic == TLINK && tp->ty_link && linked_type(tp)->ty_modif != MNORM;
}

// Opens the parenthesis that the suffix code closes later: a pointer to a function returning int
// begins "signed int (*" and the suffix goes on with ")(".
static void put_stars(FILE *f, const type_record *tp) {
  if (link_has_modifier(tp))
    std::fputs(" (", f);
  else if (tp->ty_ref)
    std::fputc(' ', f);
  for (int i = ref_levels(tp->ty_ref); i > 0; i--) std::fputc('*', f);
}

static void put_basic_name(FILE *f, const type_record *tp) {
  uint32_t code = tp->ty_basic;
  // Clearing the low bit lets the signed and unsigned codes of a type share one case; the default
  // branch reads that bit again to choose the word.
  switch (code & ~1u) {
    case TBIT & ~1u:
      if (code == T_BOOL) {
        std::fprintf(f, "unsigned %s", type_code_name(code));
        return;
      }
      std::fputs(type_code_name(code), f);
      return;
    case TINDEX:
    case TFLOAT:
    case TDOUBLE:
    case TVOID:
    case TELLIPSIS:
      std::fputs(type_code_name(code), f);
      return;
    case TENUM:
      std::fprintf(f, "enum %s", tp->ty_link ? tp->ty_link->sy_name : "");
      return;
    case TSTRUCT:
    case TUNION:
      std::fputs(code == TSTRUCT ? "struct " : "union ", f);
      if (tp->ty_tag && tp->ty_tag->sy_name[0])
        std::fputs(tp->ty_tag->sy_name, f);
      else if (tp->ty_tag)
        std::fprintf(f, "S%u", (unsigned)tp->ty_tag->sy_labno);
      return;
    default:
      std::fprintf(f, "%s %s", (code & 1u) ? "unsigned" : "signed", type_code_name(code));
      return;
  }
}

// Writes the part of a type that stands before the name. It recurses to the end of the chain
// first, so the base name comes out first and the stars of outer records follow those of inner
// ones. The part after the name comes from fprint_c_declarator_suffix.
void fprint_c_type(FILE *f, const type_record *tp) {
  if (!tp) return;
  if (tp->ty_basic == TLINK && tp->ty_link) {
    const type_record *lt = linked_type(tp);
    // Applies to a record that only carries qualifiers for an array. Returning early also keeps
    // put_stars from opening a parenthesis where there is no star.
    if (!tp->ty_ref && tp->ty_qualif && lt->ty_modif == MARRAY && tp->ty_modif == MNORM) {
      // Qualifiers on an array's elements come first.
      bool first = true;
      for (int i = 0; i < QUAL_ROWS && qual_table[i].q_name; i++)
        if ((tp->ty_qualif & qual_table[i].q_bits) == qual_table[i].q_bits &&
            qual_table[i].q_bits) {
          std::fprintf(f, first ? "%s " : "%s ", qual_table[i].q_name);
          first = false;
        }
      fprint_c_type(f, lt);
      return;
    }
    fprint_c_type(f, lt);
    put_qualifier_names(f, tp->ty_qualif);
    put_stars(f, tp);
    return;
  }
  put_basic_name(f, tp);
  put_qualifier_names(f, tp->ty_qualif);
  put_stars(f, tp);
}

static void fprint_suffix_of(FILE *f, const type_record *tp, bool close_first);

void fprint_c_declarator_suffix(FILE *f, const type_record *tp) { fprint_suffix_of(f, tp, true); }

// Follows the chain from the outermost record inwards, the reverse of fprint_c_type, since in C
// the suffix nearest the name belongs to the outermost type.
static void fprint_suffix_of(FILE *f, const type_record *tp, bool close_first) {
  while (tp) {
    if (tp->ty_modif == MARRAY) {
      std::fputc('[', f);
      // Without a dimension expression the brackets stay empty.
      if (tp->ty_dimexpr) tree_print(tp->ty_dimexpr, f);
      std::fputc(']', f);
    } else if (tp->ty_modif == MFUNC) {
      std::fputc('(', f);
      const param_list *pl = tp->ty_params;
      if (pl) {
        for (uint16_t i = 0; i < pl->pl_count; i++) {
          if (i) std::fputs(", ", f);
          fprint_c_type(f, &pl->pl_types[i]);
          // A parameter is printed without a name, so its suffix follows its type directly.
          fprint_suffix_of(f, &pl->pl_types[i], true);
        }
      }
      std::fputc(')', f);
    }
    if (tp->ty_basic != TLINK || !tp->ty_link) return;
    const type_record *lt = linked_type(tp);
    // Closes the parenthesis put_stars opened for the same link, before the suffix of the linked
    // array or function is written.
    if (lt->ty_modif != MNORM && close_first) std::fputc(')', f);
    tp = lt;
  }
}

void print_c_type(const type_record *tp) {
  if (protos_file) fprint_c_type(protos_file, tp);
}

void print_c_declarator_suffix(const type_record *tp) {
  if (protos_file) fprint_c_declarator_suffix(protos_file, tp);
}

void print_c_type_full(const type_record *tp) {
  print_c_type(tp);
  print_c_declarator_suffix(tp);
}

void print_c_params(const param_list *pl) {
  if (!protos_file || !pl) return;
  for (uint16_t i = 0; i < pl->pl_count; i++) {
    if (i) std::fputs(", ", protos_file);
    print_c_type_full(&pl->pl_types[i]);
  }
}

// ---------------------------------------------------------------------------
// Descriptions

static void describe_to(FILE *f, const type_record *tp);

// Describes one record without its base type. The function or array comes before the pointers
// because it applies to the pointed type: a function record with one reference level reads
// "function returning pointer to".
static void describe_record(FILE *f, const type_record *tp) {
  if (tp->ty_modif == MFUNC) {
    std::fputs("function", f);
    const param_list *pl = tp->ty_params;
    // A single plain void parameter is C's way of saying there are none, so it is not listed as an
    // argument.
    if (pl && pl->pl_count == 1 && pl->pl_types[0].ty_basic == TVOID &&
        pl->pl_types[0].ty_modif == MNORM && !pl->pl_types[0].ty_ref) {
      std::fputs(" with no arguments returning ", f);
    } else if (pl) {
      std::fputs(" with arguments(", f);
      for (uint16_t i = 0; i < pl->pl_count; i++) {
        if (i) std::fputs(", ", f);
        describe_to(f, &pl->pl_types[i]);
      }
      std::fputs(") returning ", f);
    } else {
      std::fputs(" returning ", f);
    }
  } else if (tp->ty_modif == MARRAY) {
    std::fputs("array", f);
    // A dimension of 0 leaves the number out: "array of" instead of, say, "array[10] of".
    if (tp->ty_dim) std::fprintf(f, "[%" PRIu64 "]", (uint64_t)tp->ty_dim);
    std::fputs(" of ", f);
  }
  for (int i = ref_levels(tp->ty_ref); i > 0; i--) std::fputs("pointer to ", f);
  for (int i = 0; i < QUAL_ROWS && qual_table[i].q_name; i++) {
    const qual_row *r = &qual_table[i];
    if (r->q_bits && (tp->ty_qualif & r->q_bits) == r->q_bits && !(r->q_flags & QUAL_NODESC))
      std::fprintf(f, "%s ", r->q_name);
  }
}

// Each linked record adds its words to the right, so a pointer to a function without arguments
// that returns int reads "pointer to function with no arguments returning int".
static void describe_to(FILE *f, const type_record *tp) {
  while (tp) {
    describe_record(f, tp);
    uint32_t code = tp->ty_basic;
    if (code == TLINK && tp->ty_link) {
      tp = linked_type(tp);
      continue;
    }
    if (code == TSTRUCT || code == TUNION) {
      std::fputs(code == TSTRUCT ? "struct " : "union ", f);
      if (tp->ty_tag && tp->ty_tag->sy_name[0])
        std::fputs(tp->ty_tag->sy_name, f);
      else if (tp->ty_tag)
        std::fprintf(f, "S%u", (unsigned)tp->ty_tag->sy_labno);
    } else if (code == TENUM) {
      std::fputs("enum", f);
    } else {
      // T_BOOL gets no "unsigned" here, although the C form writes it.
      if ((code & 1u) && code != T_BOOL) std::fputs("unsigned ", f);
      std::fputs(type_code_name(code), f);
    }
    return;
  }
}

void describe_type(const type_record *tp) {
  if (tp) describe_to(stderr, tp);
}

void report_type_pair(const type_record *a, const type_record *b, const char *separator) {
  describe_type(a);
  std::fputs(separator ? separator : " / ", stderr);
  describe_type(b);
  std::fputc('\n', stderr);
}

void report_not_type(const type_record *tp) {
  std::fputs("NOT ", stderr);
  describe_type(tp);
  std::fputc('\n', stderr);
}

// ---------------------------------------------------------------------------
// Finishing a definition's parameters

static bool is_void_list(const param_list *pl) {
  return pl && pl->pl_count == 1 && pl->pl_types[0].ty_basic == TVOID &&
         pl->pl_types[0].ty_modif == MNORM && pl->pl_types[0].ty_ref == 0;
}

// The parameter loop does its work whether or not a listing is open; only the output to f depends
// on it. The prototype check comes last because it compares the parameter types as adjusted by the
// loop.
void print_declaration(void) {
  symbol *fn = current_function;
  if (!fn) return;
  const param_list *proto = function_params(&fn->sy_type);
  bool main_fn =
      fn->sy_sclass == EXTERN && fn->sy_lev == 0 && std::strcmp(fn->sy_name, "main") == 0;
  FILE *f = protos_file;
  symbol *first = decl_param_head;

  if (f) {
    std::fprintf(f, "%s ", fn->sy_sclass == STATIC ? "static" : "extern");
    fprint_c_type(f, &fn->sy_type);
    std::fprintf(f, " %s(", fn->sy_name);
    // An old-style listing leaves the parentheses empty, as "void" would turn the line into a
    // prototype.
    if (!first && !protos_old_style) std::fputs("void", f);
  }

  // The entry of the list that the "..." directly follows.
  uint16_t fixed = 0;
  bool ellipsis = false;
  if (proto && proto->pl_count && proto->pl_types[proto->pl_count - 1].ty_basic == TELLIPSIS) {
    ellipsis = true;
    // Positions count from 1, so this is the last named parameter: for (char *, int, ...) the list
    // has 3 entries, fixed is 2, and the int is the one that gets index 0 below.
    fixed = proto->pl_count - 1;
  }

  uint16_t pos = 0;
  bool listed = false;
  for (symbol *p = first; p; p = p->sy_list) {
    pos++;
    p->sy_flags &= ~(ARGDECL | INARGS);
    if (proto) {
      if (ellipsis && pos == fixed) {
        p->sy_index = 0;
        p->sy_flags &= ~VARARG;
      } else {
        p->sy_index = pos;
        p->sy_flags |= VARARG;
      }
    } else if (main_fn) {
      p->sy_flags &= ~(VARARG | INARGS | ARGDECL);
      p->sy_index = 0;
    }
    // C turns an array parameter into a pointer to its element. This has to happen before the
    // parameter is emitted, listed and compared, so that all three see the pointer type.
    if (p->sy_type.ty_modif == MARRAY) {
      if (p->sy_type.ty_dim > 1) alert_msg(msg::array_dimension_on_ignored, p->sy_name);
      p->sy_type.ty_modif = MNORM;
      tree_free(p->sy_type.ty_dimexpr);
      // The expression has just been freed, and the suffix printer would still follow the pointer.
      p->sy_type.ty_dimexpr = nullptr;
      p->sy_type.ty_dim = 0;
      type_add_pointer(&p->sy_type);
    }
    if (!(p->sy_flags & FAKE)) xref_symbol(p);
    emit_var(p, pcode_body);
    // Old-style listings name parameter types only for functions that have a prototype.
    if (f && !(protos_old_style && !proto)) {
      if (listed) std::fputs(", ", f);
      fprint_c_type(f, &p->sy_type);
      fprint_c_declarator_suffix(f, &p->sy_type);
      listed = true;
    }
  }

  if (f) {
    if (ellipsis) std::fputs(", ...", f);
    std::fputc(')', f);
    if (fn->sy_type.ty_basic == TLINK && fn->sy_type.ty_link) {
      const type_record *lt = linked_type(&fn->sy_type);
      // For a function returning a pointer to a function or array, the return type's suffix comes
      // after the parameter list. Starting at the linked record avoids printing the function's own
      // parameters twice, but means its parenthesis must be closed here.
      if (lt->ty_modif != MNORM) std::fputc(')', f);
      fprint_c_declarator_suffix(f, lt);
    }
    std::fputs(";\n", f);
  }

  // Check against the prototype.
  if (!proto) return;
  // The void entry stands for no parameter, so it must not be counted by the comparison below.
  if (is_void_list(proto)) {
    if (first) alert_msg(msg::argument_list_conflicts_with_prototype);
    return;
  }
  uint16_t i = 0;
  symbol *p = first;
  for (; p && i < proto->pl_count; p = p->sy_list, i++) {
    const type_record *pt = &proto->pl_types[i];
    // From "..." on, the prototype says nothing about types, so the check ends.
    if (pt->ty_basic == TELLIPSIS && pt->ty_modif == MNORM) return;
    if (!type_identical(pt, &p->sy_type, false)) {
      alert_msg(msg::argument_conflicts_with_prototype, (int)i);
      if (current_warning_level() < 0) report_type_pair(pt, &p->sy_type, nullptr);
      // Only the first mismatch is reported.
      return;
    }
  }
  // The definition may end exactly where the prototype's "..." begins; otherwise a leftover on
  // either side means the counts differ.
  if (i < proto->pl_count && proto->pl_types[i].ty_basic == TELLIPSIS) return;
  if (p || i < proto->pl_count) alert_msg(msg::argument_list_conflicts_with_prototype);
}
