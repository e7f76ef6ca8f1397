/*
 * Prepares each data-model test and builds the symbols, types and trees it works on. SetUp resets
 * the modules and points the symbol table at position variables kept here before it calls
 * sym_init. Type builders return records by value, but the dimension trees and parameter lists
 * behind them go to made_parts, which TearDown releases. Trees from ident and iconst are not kept
 * there.
 */
#include "fixture.h"

#include "alert.h"
#include "qualifiers.h"
#include "settings.h"

#include "fakes.h"
#include "test_support.h"
#include "type_parts.h"

// Not reset between tests: SetUp only moves it on.
static int current_line = 1;
// Parts of the types the builders and the tests made, freed by TearDown.
static TypeParts made_parts;
// Kept apart from current_line so that set_line can change the symbol table's line without moving
// the position of messages.
static uint32_t symtab_line;
static const char *symtab_file = "test.c";

void VemModel::SetUp() {
  captureEveryAlert(&current_line);
  next_line();
  settings_reset();
  qualifier_reset();
  fakes_reset();
  sym_cur_file = &symtab_file;
  sym_cur_line = &symtab_line;
  sym_init();
  sym_regarg = true;
  expr_reset();
}

void VemModel::TearDown() {
  releaseAlerts();
  made_parts.release();
}

void VemModel::release_at_end(const type_record &t) { made_parts.keep(t); }

size_t VemModel::count(int number) { return capturedCount(msgno(number)); }

size_t VemModel::count_text(const std::string &text) { return capturedCount(text); }

std::string VemModel::all() { return capturedText(); }

void VemModel::clear() { capturedAlerts().clear(); }

void VemModel::set_line(uint32_t line) { symtab_line = line; }

void VemModel::next_line() {
  ++current_line;
  symtab_line = static_cast<uint32_t>(current_line);
}

symbol *VemModel::declare(const char *name, uint32_t sclass, const type_record &t) {
  return sym_declare(sym_lookup(name), sclass, &t, nullptr);
}

symbol *VemModel::typedef_of(const char *name, const type_record &t) {
  if (!name) return sym_fake_typedef(&t);
  return sym_declare(sym_lookup(name), TYPEDEF, &t, nullptr);
}

// The members form a ring: the tag's sy_list leads to the first, each leads to the next, and the
// last leads back to the tag. With no members the tag's sy_list is left alone.
symbol *VemModel::make_struct(const char *tag, const std::vector<type_record> &members,
                              bool is_union) {
  sym_tag_mode = true;
  symbol *t = sym_declare(sym_lookup(tag), is_union ? UNTAG : STRTAG, nullptr, nullptr);
  sym_tag_mode = false;
  sym_member_mode = true;
  symbol *last = nullptr;
  uint32_t pos = 0;
  for (size_t i = 0; i < members.size(); ++i) {
    std::string name = std::string(tag) + "_m" + std::to_string(i);
    symbol *m = sym_lookup(name.c_str());
    m->sy_pos = pos;
    m = sym_declare(m, SUMEM, &members[i], t);
    m->sy_index = static_cast<uint16_t>(i);
    // Positions are packed without alignment: int, long, int with sizes 2, 4, 2 lie at 0, 2 and 6.
    // In a union all stay at 0.
    if (!is_union) pos += static_cast<uint32_t>(type_size(&members[i]));
    if (last)
      last->sy_list = m;
    else
      t->sy_list = m;
    m->sy_list = t;
    last = m;
  }
  sym_member_mode = false;
  t->sy_flags |= DEFINED;
  return t;
}

type_record VemModel::basic(uint32_t code, uint64_t qualif) {
  type_record t = type_of_basic(code);
  t.ty_qualif = qualif;
  return t;
}

type_record VemModel::pointer_to(type_record t, int levels) {
  // Each level shifts in a 1 bit, so two levels on a plain type make ty_ref 1 and then 3.
  for (int i = 0; i < levels; ++i) t.ty_ref = static_cast<uint16_t>((t.ty_ref << 1) | 1);
  return t;
}

type_record VemModel::array_of(type_record t, int64_t dim) {
  t.ty_modif = MARRAY;
  t.ty_dim = dim;
  t.ty_dimexpr = int_leaf(dim, TINT);
  release_at_end(t);
  return t;
}

type_record VemModel::function_returning(type_record t, std::vector<type_record> params,
                                         bool has_list) {
  t.ty_modif = MFUNC;
  t.ty_ftnflags = FTN_PARENS;
  // An empty params still makes a list, of length 0; has_list false adds none.
  if (has_list) {
    param_list *pl = new_param_list(static_cast<uint16_t>(params.size()));
    for (size_t i = 0; i < params.size(); ++i) pl->pl_types[i] = params[i];
    t.ty_params = pl;
    release_at_end(t);
  }
  return t;
}

type_record VemModel::link_to(symbol *typedef_sym, uint64_t qualif, int levels) {
  type_record t = type_of_basic(TLINK);
  t.ty_link = typedef_sym;
  t.ty_qualif = qualif;
  return pointer_to(t, levels);
}

tree_node *VemModel::ident(symbol *sy) {
  tree_node *t = node_new(OP_IDENT);
  t->tn_sym = sy;
  // A plain copy, so the node shares the dimension tree and parameter list with the symbol.
  t->tn_type = sy->sy_type;
  return t;
}

tree_node *VemModel::iconst(int64_t v, uint32_t code) { return int_leaf(v, code); }
