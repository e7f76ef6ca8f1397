// structs: struct, union and enum specifiers, member lists and bit-fields.
#include "structs.h"

#include <set>

#include "alert.h"
#include "attributes.h"
#include "consteval.h"
#include "cstd.h"
#include "decl.h"
#include "exprparse.h"
#include "lexer.h"
#include "msgids.h"
#include "pcode.h"
#include "settings.h"
#include "symtab.h"
#include "tree.h"
#include "types.h"
#include "typing.h"
#include "vector.h"

// The deepest nesting of struct and union definitions.
static const int kMaxStructNesting = 100;

// Tags whose member lists are being read.
static std::set<const symbol *> tags_open;

// Whether a type holds, by value, a struct or union whose member list is
// being read.
static bool contains_open_tag(const type_record *tp) {
  // Follows typedef links to the type beneath. The bound of 64 steps keeps a chain that loops from
  // hanging the parser; a longer chain counts as holding no open tag.
  for (int guard = 0; tp && guard < 64; guard++) {
    // A pointer or function holds nothing by value, so "struct s *next" inside s passes. An array
    // is not excluded here: "struct s a[2]" inside s still reaches the tag test.
    if (tp->ty_ref || tp->ty_modif == MFUNC) return false;
    if ((tp->ty_basic == TSTRUCT || tp->ty_basic == TUNION) && tp->ty_tag)
      return tags_open.count(tp->ty_tag) != 0;
    if (tp->ty_basic != TLINK || !tp->ty_link) return false;
    tp = linked_type(tp);
  }
  return false;
}

// Reads the tag name after struct, union or enum (in tag mode).
static int read_tag_token(void) {
  // The lookup in symtab accepts tags only with tag mode on and member mode off, so both are set
  // for this one token. The old values must come back because a specifier may stand inside a
  // member list or another declaration.
  bool saved_tag = sym_tag_mode, saved_member = sym_member_mode;
  sym_tag_mode = true;
  sym_member_mode = false;
  int t = next_token();
  sym_tag_mode = saved_tag;
  sym_member_mode = saved_member;
  return t;
}

static void warn_other_tag(const symbol *sy) {
  if (sy->sy_sclass == UNTAG)
    alert_msg(msg::this_identifier_is_already_a_union);
  else if (sy->sy_sclass == ENTAG)
    alert_msg(msg::this_identifier_is_already_an_enum);
  else if (sy->sy_sclass == STRTAG)
    alert_msg(msg::this_identifier_is_already_a_struct);
}

// The checks and adjustments of a bit-field member of width `width`.
static void bitfield_type(symbol *m, int64_t width) {
  type_record *tp = &m->sy_type;
  bool plain = tp->ty_ref == 0 && tp->ty_modif == MNORM;
  // The signed integer codes in this range are even. Such a field becomes unsigned, with a message
  // unless the member is a FAKE one.
  if (plain && tp->ty_basic >= TCHAR && tp->ty_basic <= TINDEX && !(tp->ty_basic & 1u)) {
    if (!(m->sy_flags & FAKE)) alert_msg(msg::signed_bitfields_not_supported);
    tp->ty_basic = tounsign(tp->ty_basic);
  }
  uint32_t code = tp->ty_basic;
  // Packing level 1 stores each char or int field as unsigned char whatever its width. From level
  // 2 on the width decides: 8 bits become unsigned char, 9 bits stay unsigned int.
  bool small = plain && (code == tounsign(TCHAR) || code == tounsign(TINT));
  if (small && opt_bitfield_pack == 1)
    tp->ty_basic = tounsign(TCHAR);
  else if (small && opt_bitfield_pack >= 2 && width < 9)
    tp->ty_basic = tounsign(TCHAR);
  // Read again because the narrowing above may have changed the type. Unsigned char is then
  // accepted only while packing is on; with packing 0 it falls through to the bad type message.
  code = tp->ty_basic;
  if (plain && code == tounsign(TINT)) return;
  if (plain && code == tounsign(TCHAR) && opt_bitfield_pack > 0) return;
  if (plain && code == T_BOOL && boolEnabled) {
    if (width > 1) alert_printf("E", "Bitfield exceeds storage type");
    return;
  }
  alert_msg(msg::bad_bitfield_type);
}

// C99: an array member without a dimension ("[]") is a flexible array
// member, allowed only as the last member of a struct that has others.
static void check_flexible_members(const symbol *tag, bool is_union) {
  // Counted in a pass of its own, since the test below needs the total. The member list ends in a
  // link back to the tag, which is why both walks stop there.
  int named = 0;
  for (const symbol *m = tag->sy_list; m && m != tag; m = m->sy_list)
    if (!(m->sy_flags & FAKE)) ++named;
  for (const symbol *m = tag->sy_list; m && m != tag; m = m->sy_list) {
    const type_record *tp = &m->sy_type;
    if (tp->ty_modif != MARRAY || !tp->ty_dimexpr || !is_zero_const(tp->ty_dimexpr)) continue;
    bool last = m->sy_list == tag;
    // The count includes a named array itself: "{ int n; int a[]; }" gives 2 and passes, "{ int
    // a[]; }" gives 1 and is reported.
    if (is_union || !last || named < 2) alert_msg(msg::dimension_required);
  }
}

symbol *struct_specifier(uint32_t sclass, uint32_t *position) {
  uint32_t pos = position ? *position : 0;
  symbol *tag = nullptr;
  bool just_declared = false;
  int t = read_tag_token();
  if (t == TK_IDENT) {
    symbol *sy = lex_symbol;
    // A tag of another kind is reported, and the existing symbol is then used, so the caller still
    // gets a tag.
    if (sy->sy_sclass != SC_NONE && sy->sy_sclass != sclass) {
      warn_other_tag(sy);
      tag = sy;
    } else if (sy->sy_sclass == SC_NONE) {
      tag = sym_declare(sy, sclass, nullptr, nullptr);
      if (!tag) tag = sy;
      just_declared = true;
      // A tag first named in a parameter list moves one level out, so that popping the parameters'
      // level does not remove it from the table.
      if ((decl_default_class == CTX_PROTO || decl_default_class == CTX_PROTO_DEF) && sym_level > 0)
        sym_set_level(tag, static_cast<uint8_t>(sym_level - 1));
    } else {
      tag = sy;
    }
    t = next_token();
    // Without a "{" this is a mere reference, and the tag may stay incomplete. It is written to
    // the p-code only if this specifier declared it.
    if (t != TK_LBRACE) {
      lex_push_back(t);
      if (just_declared) emit_struct(tag, sclass == UNTAG, nullptr);
      return tag;
    }
  } else {
    tag = sym_new_fake();
    symbol *d = sym_declare(tag, sclass, nullptr, nullptr);
    if (d) tag = d;
    tag->sy_pos = pos;
    if (t != TK_LBRACE) {
      alert_msg(msg::struct_union_tag_or_expected);
      lex_push_back(t);
      return tag;
    }
  }

  // The member list.  A tag whose list is being read (a nested
  // specifier of the same tag) is redefined as well: its members would
  // corrupt the list in hand.
  bool attach = true;
  // DEFINED is set by xref_symbol after the list has been read, so a tag still being read is
  // recognized through tags_open. A fake tag is created with DEFINED already set, hence the FAKE
  // test.
  if (((tag->sy_flags & DEFINED) && !(tag->sy_flags & FAKE)) || tags_open.count(tag)) {
    alert_msg(msg::struct_union_redefined, tag->sy_name);
    attach = false;
  }
  if (attach) tags_open.insert(tag);
  // The members of a redefinition are still parsed, to keep the token stream in step, but with no
  // parent they enter neither the tag's list nor its member table.
  symbol *parent = attach ? tag : nullptr;
  bool is_union = tag->sy_sclass == UNTAG || sclass == UNTAG;
  symbol *last = nullptr;
  uint16_t index = 0;
  // Union members all take this position, while pos advances in a struct. Bit widths and type
  // sizes are added to the same counter: after a 3-bit field at 0, the next member is at 3.
  uint32_t start = pos;
  // Member lists nest by recursion (a struct defined inside a member
  // declaration): their depth is bounded.
  if (++decl_member_depth > kMaxStructNesting)
    alert_fatal(msg::struct_union_definitions_nested_too_deeply);

  while (lex_next_in_block(&t)) {
    type_record base, lex;
    vector *attrs = vec_new();
    // A copy, which a nested specifier may advance. The outer pos grows just once for the nested
    // struct, by the size of the member declared with it.
    uint32_t nested_pos = is_union ? start : pos;
    declaration_specifiers(nullptr, &base, opt_lex_types ? &lex : nullptr, attrs, nullptr, SUMEM,
                           &nested_pos);
    decl_base_release base_release{base};
    for (;;) {
      uint32_t mpos = is_union ? start : pos;
      vector *mattrs = vec_new();
      // Each declarator gets its own vector, so an attribute added for one does not carry over to
      // the next in "a, b".
      vec_addAll(mattrs, attrs);
      symbol *m = declarator_declare(SUMEM, &base, opt_lex_types ? &lex : nullptr, 0, parent,
                                     mattrs, true, &mpos, nullptr);
      vec_destroy(mattrs);
      t = next_token();
      // -1 means no bit-field. Width 0 is a real one and must pass the ">= 0" tests below.
      int64_t width = -1;
      if (t == OP_COLON) {
        t = next_token();
        if (t == TK_ICONST) {
          width = lex_ival;
        } else {
          alert_msg(msg::integer_constant_expected);
          lex_push_back(t);
        }
        t = next_token();
      }
      if (m) {
        if (is_function(&m->sy_type)) alert_msg(msg::members_can_t_be_functions);
        if (contains_open_tag(&m->sy_type)) {
          // A struct cannot hold itself (198 was reported): the member
          // becomes an int, so that no type contains itself.
          m->sy_type = type_of_basic(TINT);
        }
        xref_symbol(m);
        if (width >= 0) {
          m->sy_flags |= BITFLD;
          m->sy_bits = static_cast<uint16_t>(width);
          bitfield_type(m, width);
        }
        if (attach) {
          m->sy_index = index++;
          if (last)
            last->sy_list = m;
          else
            tag->sy_list = m;
          last = m;
        }
        // A member of an incomplete type (the struct being defined itself,
        // which is an error already reported) has no size to add.
        if (!is_union)
          pos += width >= 0
                     ? static_cast<uint32_t>(width)
                     : (type_complete(&m->sy_type) ? static_cast<uint32_t>(type_size(&m->sy_type))
                                                   : 1u);
      }
      if (t == OP_ARGLINK) continue;
      if (t == TK_SEMI) break;
      alert_msg(msg::expected_314);
      // Recovery depends on the token: "}" or end of input goes back for the loop condition to
      // see, a type keyword goes back to start the next member, and anything else is skipped
      // through its ";".
      if (t == TK_RBRACE || t == TK_EOF) {
        lex_push_back(t);
      } else if (t != TK_TYPE) {
        lex_skip_statement();
        t = next_token();
        if (t != TK_SEMI) lex_push_back(t);
      } else {
        lex_push_back(t);
      }
      break;
    }
    attr_freeList(attrs);
  }

  // This also guarantees that `last` is set for the closing link at the end.
  if (attach && !last) {
    // "{ }": one unnamed unsigned int bit-field of width 0.
    symbol *m = sym_new_fake();
    type_record ui = type_of_basic(tounsign(TINT));
    symbol *d = sym_declare(m, SUMEM, &ui, tag);
    if (d) m = d;
    m->sy_flags |= BITFLD;
    m->sy_bits = 0;
    m->sy_pos = pos;
    m->sy_index = index++;
    tag->sy_list = m;
    last = m;
  }
  // The early returns above come before the increment, so the depth stays balanced.
  decl_member_depth--;
  if (attach && cstd_c99()) check_flexible_members(tag, is_union);
  if (attach) {
    tags_open.erase(tag);
    xref_symbol(tag);
    // Closes the list on the tag. member_parent in symtab finds a member's struct by walking to
    // this end.
    last->sy_list = tag;
  }
  if (position && !is_union) *position = pos;
  return tag;
}

void enum_specifier(type_record *type) {
  symbol *tag = nullptr;
  int t = read_tag_token();
  if (t == TK_IDENT) {
    tag = lex_symbol;
    t = next_token();
    if (t != TK_LBRACE) {
      lex_push_back(t);
      // An undefined tag is reported but still declared, so the type below refers to a real ENTAG
      // symbol.
      if (!(tag->sy_flags & DEFINED)) alert_msg(msg::undefined_enum_tag, tag->sy_name);
      tag->sy_flags |= USED;
      if (tag->sy_sclass == SC_NONE) {
        symbol *d = sym_declare(tag, ENTAG, nullptr, nullptr);
        if (d) tag = d;
      }
      type->ty_basic = TENUM;
      type->ty_link = tag;
      return;
    }
  } else if (t == TK_LBRACE) {
    // The fake symbol has no class yet, so the chain of tests below ends in sym_declare, which
    // claims it as ENTAG.
    tag = sym_new_fake();
  } else {
    alert_msg(msg::enum_tag_or_expected);
    lex_push_back(t);
    return;
  }

  tag->sy_flags |= USED;
  if (tag->sy_sclass == UNTAG) {
    alert_msg(msg::this_identifier_is_already_a_union);
  } else if (tag->sy_sclass == STRTAG) {
    alert_msg(msg::this_identifier_is_already_a_struct);
  } else if (tag->sy_sclass == ENTAG) {
    if ((tag->sy_flags & DEFINED) && !(tag->sy_flags & FAKE))
      alert_msg(msg::enum_tag_redefined_from, tag->sy_name, tag->sy_file ? tag->sy_file : "",
                static_cast<int>(tag->sy_line));
  } else {
    symbol *d = sym_declare(tag, ENTAG, nullptr, nullptr);
    if (d) tag = d;
  }
  xref_symbol(tag);

  type_record et = type_of_basic(TENUM);
  et.ty_link = tag;
  // The value for the next enumerator without "=": "{ A, B = 5, C }" gives 0, 5 and 6.
  int64_t running = 0;
  uint16_t index = 0;
  symbol *last = nullptr;
  for (;;) {
    t = next_token();
    if (t == TK_RBRACE) break;
    if (t != TK_IDENT) {
      alert_msg(msg::expected_316);
      lex_push_back(t);
      break;
    }
    symbol *e = sym_declare(lex_symbol, ENMEM, &et, tag);
    t = next_token();
    if (t == OP_ASSIGN) {
      tree_node *v = expr_parseMode(EXPR_ENUM);
      if (v) v = tree_build(OP_START, v, nullptr);
      int64_t value;
      const type_record *vt = v ? &v->tn_type : nullptr;
      bool narrow =
          vt && vt->ty_ref == 0 && vt->ty_modif == MNORM &&
          ((vt->ty_basic >= TBIT && vt->ty_basic <= tounsign(TLONG)) || vt->ty_basic == TENUM);
      // A value that is not a constant of a plain integer or enum type is reported, and the
      // enumerator keeps the running value.
      if (v && narrow && is_const(v) && fold_int(v, &value))
        running = value;
      else
        alert_msg(msg::integer_expression_required);
      tree_free(v);
      t = next_token();
    }
    // sym_declare returns NULL when the name is already an enumerator at this level. Such a name
    // gets no index or list place, yet the running value still advances.
    if (e) {
      e->sy_index = index++;
      e->sy_enum = tag;
      e->sy_value = running;
      if (last)
        last->sy_list = e;
      else
        tag->sy_list = e;
      last = e;
    }
    running++;
    if (t == OP_ARGLINK) {
      // Looks one token past the comma so that a trailing one, as in "{ A, B, }", is accepted. An
      // identifier goes back for the top of the loop to read.
      t = next_token();
      if (t == TK_RBRACE) break;
      lex_push_back(t);
      if (t != TK_IDENT) {
        alert_msg(msg::label_identifier_expected);
        alert_msg(msg::expected_316);
        break;
      }
      continue;
    }
    if (t == TK_RBRACE) break;
    alert_msg(msg::expected_316);
    lex_push_back(t);
    break;
  }
  // An empty enumerator list leaves `last` NULL and nothing to close.
  if (last) last->sy_list = tag;
  type->ty_basic = TENUM;
  type->ty_link = tag;
  emit_enum(tag, nullptr);
}
