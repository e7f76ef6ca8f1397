// The p-code writer: header, position records of the two parts of the
// file, declaration, type and expression records and where they go.
#include "fixture.h"

#include <cstring>

#include "lexer.h"
#include "pcode.h"
#include "qualifiers.h"
#include "registry.h"
#include "settings.h"
#include "stmt.h"
#include "stringcache.h"
#include "symtab.h"
#include "tree.h"
#include "types.h"
#include "vector.h"
#include "zvinstdir.h"

namespace {

using PcodeWriter = VemIo;

// The node takes the type the symbol has at this moment, so the symbol must be complete before its
// leaf is made.
tree_node *ident_leaf(symbol *sy) {
  tree_node *t = node_new(OP_IDENT);
  t->tn_sym = sy;
  t->tn_type = sy->sy_type;
  return t;
}

// Joins two subtrees under a new node. r is null for an operator with one operand, such as
// OP_SIZEOF. The tests free just the root, so a child must not be used in two trees.
tree_node *node2(uint32_t op, tree_node *l, tree_node *r, const type_record &tp) {
  tree_node *t = node_new(op);
  t->tn_left = l;
  t->tn_right = r;
  t->tn_type = tp;
  return t;
}

// Builds a function type with the given return type. An empty params gives a list of length 0,
// while a lone TVOID entry stands for a list written as void. The parameter list is handed to the
// fixture for release, so callers do not free it.
type_record function_of(uint32_t ret, std::vector<type_record> params) {
  type_record t = type_of_basic(ret);
  t.ty_modif = MFUNC;
  t.ty_ftnflags = FTN_PARENS;
  t.ty_params = new_param_list(static_cast<uint16_t>(params.size()));
  for (size_t i = 0; i < params.size(); i++) t.ty_params->pl_types[i] = params[i];
  VemIo::release_at_end(t);
  return t;
}

// Sets the dimension twice, as an expression and as a number, and the two must agree. Arrays of
// unknown size are built by hand in the tests, with a TINDEX zero as the expression.
type_record array_of(uint32_t code, int64_t dim) {
  type_record t = type_of_basic(code);
  t.ty_modif = MARRAY;
  t.ty_dimexpr = int_leaf(dim, TINT);
  t.ty_dim = dim;
  VemIo::release_at_end(t);
  return t;
}

// Compares the whole output part, so opening the streams must not write anything to it ahead of
// the header.
TEST_F(PcodeWriter, HeaderLineIsVersion32) {
  open_streams();
  emit_header(pcode_out);
  EXPECT_EQ(output(), "Version 3.2 MORVEN Software Intermediate Code\n");
}

// Each part of the file keeps its own last position; the file name is
// repeated only when it changes, and lines are compared in full.
struct position_case {
  const char *name;
  // File and line pairs, passed on in this order. The body's calls are made before those for the
  // output part.
  std::vector<std::pair<const char *, uint32_t>> to_body;
  std::vector<std::pair<const char *, uint32_t>> to_output;
  const char *body;
  const char *output;
};

class PositionRecords : public VemIo, public ::testing::WithParamInterface<position_case> {};

TEST_P(PositionRecords, WrittenOnlyWhenThePositionChanges) {
  const position_case &c = GetParam();
  open_streams();
  for (auto &p : c.to_body) emit_position(cache_string(p.first), p.second, pcode_body);
  // By now the body may already hold the same position. If the two parts shared one memory, the
  // first record here would be missing in "parts_are_independent".
  for (auto &p : c.to_output) emit_position(cache_string(p.first), p.second, pcode_out);
  EXPECT_EQ(body(), c.body);
  EXPECT_EQ(output(), c.output);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PositionRecords,
    ::testing::Values(
        position_case{"same_position_once", {{"a.c", 3}, {"a.c", 3}}, {}, "\"3 a.c\n", ""},
        position_case{"line_change_without_name",
                      {{"a.c", 3}, {"a.c", 4}, {"b.h", 4}, {"a.c", 9}},
                      {},
                      "\"3 a.c\n\"4\n\"4 b.h\n\"9 a.c\n",
                      ""},
        position_case{"parts_are_independent",
                      {{"a.c", 3}},
                      {{"a.c", 3}, {"a.c", 5}},
                      "\"3 a.c\n",
                      "\"3 a.c\n\"5\n"},
        // A 16-bit line field would take 135536 for 70000 and 65536 for 0.
        position_case{"lines_beyond_16_bits",
                      {{"a.c", 70000}, {"a.c", 135536}, {"a.c", 65536}, {"a.c", 0}},
                      {},
                      "\"70000 a.c\n\"135536\n\"65536\n\"0\n",
                      ""}),
    [](const ::testing::TestParamInfo<position_case> &i) { return std::string(i.param.name); });

TEST_F(PcodeWriter, ShroudedPositionsOnlyInTheBodyWithLineOne) {
  opt_shroud = true;
  open_streams();
  emit_position(cache_string("a.c"), 5, pcode_out);
  emit_position(cache_string("a.c"), 5, pcode_body);
  emit_position(cache_string("a.c"), 6, pcode_body);
  emit_position(cache_string("b.c"), 7, pcode_body);
  EXPECT_EQ(output(), "");
  EXPECT_EQ(body(), "\"1 a.c\n\"1 b.c\n");
}

TEST_F(PcodeWriter, LibraryBuildNamesFilesRelativeToTheInstallation) {
  // Gives reg_instdir a root to return. The first path below is built from that root, so the test
  // does not depend on where the tools are installed.
  ASSERT_EQ(zvinstdir_set(ZV_STAGE_VERSION_DIR), 0);
  opt_lib_build = true;
  open_streams();
  const char *root = reg_instdir(REG_ROOT);
  ASSERT_NE(root, nullptr);
  emit_position(cache_printf("%s/include/stdio.h", root), 12, pcode_body);
  emit_position(cache_string("src/a.c"), 3, pcode_body);
  // Neither a path under the root nor a relative one may cause a message. The absolute path that
  // follows is outside the root: it is written unshortened and reported once.
  EXPECT_EQ(count(0), 0u);
  emit_position(cache_string("/elsewhere/x.h"), 4, pcode_body);
  EXPECT_EQ(body(), "\"\"12 include/stdio.h\n\"\"3 src/a.c\n\"\"4 /elsewhere/x.h\n");
  ASSERT_EQ(lines().size(), 1u);
  EXPECT_NE(lines()[0].find(
                "LIB BUILD: absolute path (/elsewhere/x.h) is not in the compiler installation"),
            std::string::npos);
  // Undoes the zvinstdir_set at the top, so that later tests do not inherit the directory.
  zvinstdir_reset();
}

// Declaration records of file-scope symbols (rich mode writes declared
// ones to the output part; the body gets the defined ones).
TEST_F(PcodeWriter, DeclarationRecords) {
  // In lean mode the symbols that are just TYPED would not be written at all.
  opt_lean_pcode = false;
  open_streams();
  lex_line = 1;
  lex_file = cache_string("t.c");

  type_record ai = type_of_basic(TINT);
  ai.ty_modif = MARRAY;
  ai.ty_dimexpr = int_leaf(0, TINDEX);
  release_at_end(ai);
  symbol *a = declared("a", EXTERN, ai, TYPED);
  // With a null stream emit_var picks the part itself: this TYPED array goes to the output part,
  // the DEFINED ones below to the body.
  emit_var(a, nullptr);

  // Two parameters are listed by type after a count, "ef2`i`c". The void list of g gives a bare
  // "ef", and the ellipsis of v turns into the letter in "ev`i" without being listed.
  symbol *f = declared("f", EXTERN, function_of(TINT, {type_of_basic(TINT), type_of_basic(TCHAR)}));
  emit_var(f, nullptr);
  symbol *g = declared("g", EXTERN, function_of(TINT, {type_of_basic(TVOID)}));
  emit_var(g, nullptr);
  symbol *v =
      declared("v", EXTERN, function_of(TINT, {type_of_basic(TINT), type_of_basic(TELLIPSIS)}));
  emit_var(v, nullptr);

  symbol *x = declared("x", EXTERN, array_of(TCHAR, 4), DEFINED);
  emit_var(x, nullptr);
  // Adding 1 to the basic type makes it unsigned, hence `uc in the record.
  symbol *port = declared("port", EXTERN, type_of_basic(TCHAR | 1), DEFINED | NOWARN);
  // Written in decimal after the at sign: 0x100 gives e@256.
  port->sy_pragma = 0x100;
  emit_var(port, nullptr);
  emit_var(port, nullptr);  // written once

  std::string out = output();
  EXPECT_NE(out.find("[v _a `i ~T0 @X0 -> 0 `x e ]\n"), std::string::npos) << out;
  EXPECT_NE(out.find("[v _f `(i ~T0 @X0 0 ef2`i`c ]\n"), std::string::npos) << out;
  EXPECT_NE(out.find("[v _g `(i ~T0 @X0 0 ef ]\n"), std::string::npos) << out;
  EXPECT_NE(out.find("[v _v `(i ~T0 @X0 0 ev`i ]\n"), std::string::npos) << out;
  std::string b = body();
  EXPECT_NE(b.find("[v _x `c ~T0 @X0 -> 4 `i e ]\n"), std::string::npos) << b;
  size_t first = b.find("[v _port `uc ~T0 @X0 1 e@256 ]\n");
  EXPECT_NE(first, std::string::npos) << b;
  // Searches on from just past the first record, so a second one from the repeated call would be
  // found.
  EXPECT_EQ(b.find("[v _port", first + 1), std::string::npos) << b;
}

// The output part must stay quite empty, without even a position record for the symbol that was
// skipped.
TEST_F(PcodeWriter, LeanModeWritesOnlyDefinedSymbols) {
  open_streams();
  symbol *e = declared("e", EXTERN, type_of_basic(TINT), TYPED);
  emit_var(e, nullptr);
  symbol *d = declared("d", EXTERN, type_of_basic(TINT), DEFINED);
  emit_var(d, nullptr);
  EXPECT_EQ(output(), "");
  EXPECT_NE(body().find("[v _d `i"), std::string::npos);
  EXPECT_EQ(body().find("_e"), std::string::npos);
}

// The root record has the type of a function returning void and the number 0, while main itself
// has 1 as a defined symbol. The order matters, so the offsets are compared and not just the
// presence of both.
TEST_F(PcodeWriter, MainGetsTheRootRecordFirst) {
  open_streams();
  symbol *m = declared("main", EXTERN, function_of(TINT, {type_of_basic(TVOID)}), DEFINED);
  emit_var(m, pcode_body);
  std::string b = body();
  size_t root = b.find("[v $root$_main `(v ~T0 @X0 0 e ]\n");
  size_t decl = b.find("[v _main `(i ~T0 @X0 1 ef ]\n");
  ASSERT_NE(root, std::string::npos) << b;
  ASSERT_NE(decl, std::string::npos) << b;
  EXPECT_LT(root, decl);
}

TEST_F(PcodeWriter, EmptyListIsMarkedWhenItDoesNotMeanVoid) {
  opt_empty_is_void = false;
  opt_lean_pcode = false;
  open_streams();
  type_record t = type_of_basic(TINT);
  t.ty_modif = MFUNC;
  t.ty_ftnflags = FTN_PARENS;
  symbol *h = declared("h", EXTERN, t);
  // Set by hand so that the last check can show emit_var taking it away again for a list that says
  // nothing about the parameters.
  h->sy_flags |= PROTOTYPED;
  emit_var(h, nullptr);
  EXPECT_NE(output().find("[v _h `(i ~T0 @X0 0 e? ]"), std::string::npos) << output();
  EXPECT_FALSE(h->sy_flags & PROTOTYPED);
}

TEST_F(PcodeWriter, ShroudedStaticLocalIsNamedBySerial) {
  opt_shroud = true;
  open_streams();
  // Raised before the declaration, so that the symbol is made in an inner scope as a local would
  // be, and set back once its record is written.
  sym_level = 2;
  symbol *s = declared("counter", STATIC, type_of_basic(TINT), DEFINED);
  emit_var(s, nullptr);
  sym_level = 0;
  std::string expected = "[v _" + std::to_string(s->sy_serial) + " `i ~T0 @X0 1 s ]\n";
  EXPECT_NE(body().find(expected), std::string::npos) << body();
  EXPECT_EQ(body().find("counter"), std::string::npos);
}

// The first record carries the values, 0 and 5, and the second the names in the same order. Both
// use the tag's serial number.
TEST_F(PcodeWriter, EnumRecordsWithNames) {
  open_streams();
  lex_file = cache_string("t.c");
  lex_line = 3;
  // On for the tag alone; the members are ordinary identifiers and are looked up with the mode off
  // again.
  sym_tag_mode = true;
  symbol *tag = sym_declare(sym_lookup("e"), ENTAG, nullptr, nullptr);
  sym_tag_mode = false;
  type_record et = type_of_basic(TENUM);
  et.ty_link = tag;
  symbol *a = sym_declare(sym_lookup("A"), ENMEM, &et, tag);
  symbol *b = sym_declare(sym_lookup("B"), ENMEM, &et, tag);
  a->sy_value = 0;
  b->sy_value = 5;
  // The member list is a ring: tag, A, B and back to the tag. The writer knows the end by meeting
  // the tag again, so the last link may not be null.
  tag->sy_list = a;
  a->sy_list = b;
  b->sy_list = tag;
  emit_enum(tag, pcode_out);
  std::string n = std::to_string(tag->sy_serial);
  EXPECT_EQ(output(), "\"3 t.c\n[c E" + n + " 0 5 .. ]\n[n E" + n + " e A B  ]\n");
  EXPECT_TRUE(tag->sy_flags & WRITTEN);
}

// The member next points to the struct being written, so following its type must not start the
// same record again. The struct is named by its sy_labno, where an enum uses sy_serial.
TEST_F(PcodeWriter, RecursiveStructIsWrittenOnce) {
  open_streams();
  lex_file = cache_string("t.c");
  sym_tag_mode = true;
  symbol *tag = sym_declare(sym_lookup("node"), STRTAG, nullptr, nullptr);
  sym_tag_mode = false;
  tag->sy_flags |= DEFINED;
  type_record self = type_of_basic(TSTRUCT);
  self.ty_tag = tag;
  type_add_pointer(&self);
  sym_member_mode = true;
  symbol *next = sym_declare(sym_lookup("next"), SUMEM, &self, tag);
  // The cast makes it possible to take the address of a temporary. It lasts until the end of this
  // statement, which is long enough for the call.
  symbol *val =
      sym_declare(sym_lookup("val"), SUMEM, &(const type_record &)type_of_basic(TINT), tag);
  sym_member_mode = false;
  tag->sy_list = next;
  next->sy_list = val;
  val->sy_list = tag;
  type_record st = type_of_basic(TSTRUCT);
  st.ty_tag = tag;
  emit_type_decls(&st, pcode_out);
  // The second call has to add nothing, as the struct has been written already.
  emit_type_decls(&st, pcode_out);
  std::string out = output();
  std::string n = std::to_string(tag->sy_labno);
  std::string rec = "[s S" + n + " `*S" + n + " 1 `i 1 ]\n[n S" + n + " node next val ]\n";
  size_t at = out.find(rec);
  EXPECT_NE(at, std::string::npos) << out;
  EXPECT_EQ(out.find("[s ", at + 1), std::string::npos) << out;
}

TEST_F(PcodeWriter, ExpressionRecords) {
  open_streams();
  lex_file = cache_string("t.c");
  lex_line = 7;
  symbol *f = declared("f", EXTERN, function_of(TINT, {type_of_basic(TINT), type_of_basic(TINT)}));
  symbol *x = declared("x", EXTERN, type_of_basic(TINT), DEFINED);
  // Marked as written, so that the body holds the expression alone and no declarations ahead of
  // it.
  x->sy_flags |= WRITTEN;
  f->sy_flags |= WRITTEN;
  type_record ti = type_of_basic(TINT);
  // The link node becomes the comma in the record; the call counts the arguments itself and writes
  // (2 before them.
  tree_node *args = node2(OP_ARGLINK, int_leaf(1, TINT), int_leaf(2, TINT), ti);
  tree_node *call = node2(OP_CALL, ident_leaf(f), args, ti);
  tree_node *asg = node2(OP_ASSIGN, ident_leaf(x), call, ti);
  // The conversion at the top is dropped: the value is not used.
  type_record tv = type_of_basic(TVOID);
  tree_node *conv = node2(OP_CONV, asg, type_leaf(&tv), tv);
  emit_expr_stmt(conv, pcode_body);
  // Frees the whole tree through its root, including the conversion that was not written.
  tree_free(conv);
  // An empty statement becomes the constant 1. It needs no position record, because the line is
  // still 7.
  emit_expr_stmt(nullptr, pcode_body);
  EXPECT_EQ(body(), "\"7 t.c\n[e = _x ( _f (2 , -> 1 `i -> 2 `i ]\n[e 1 ]\n");
}

// The size of a defined object refers to the symbol, as in "# _a". For the undefined array it is
// worked out from the type as 10 times the size of a char. An array of unknown size counts as 0
// elements and causes message 353, once.
TEST_F(PcodeWriter, SizeofOfDefinedAndUndefinedObjects) {
  open_streams();
  // The unsigned int type of the result is what closes each record with `ui.
  type_record size = type_of_basic(TINT | 1);
  symbol *a = declared("a", EXTERN, type_of_basic(TINT), DEFINED | WRITTEN);
  tree_node *s1 = node2(OP_SIZEOF, ident_leaf(a), nullptr, size);
  emit_tree(s1, pcode_out);
  tree_free(s1);
  std::fputc('\n', pcode_out);

  symbol *arr = declared("arr", EXTERN, array_of(TCHAR, 10), TYPED | WRITTEN);
  tree_node *s2 = node2(OP_SIZEOF, ident_leaf(arr), nullptr, size);
  emit_tree(s2, pcode_out);
  tree_free(s2);
  std::fputc('\n', pcode_out);

  type_record open = type_of_basic(TCHAR);
  open.ty_modif = MARRAY;
  open.ty_dimexpr = int_leaf(0, TINDEX);
  release_at_end(open);
  symbol *ext = declared("ext", EXTERN, open, TYPED | WRITTEN);
  tree_node *s3 = node2(OP_SIZEOF, ident_leaf(ext), nullptr, size);
  emit_tree(s3, pcode_out);
  tree_free(s3);
  EXPECT_EQ(output(), "-> # _a `ui\n-> * -> 10 `i # `c `ui\n-> * 0 # `c `ui");
  EXPECT_EQ(count(353), 1u);
}

TEST_F(PcodeWriter, LeafForms) {
  open_streams();
  type_record tv = type_of_basic(TVOID);
  // An integer constant of type void is a label number and is written bare, without the arrow and
  // type of a value.
  tree_node *label = int_leaf(12, TVOID);
  label->tn_type = tv;
  emit_tree(label, pcode_out);
  std::fputc('|', pcode_out);
  tree_node *fl = node_new(OP_FCONST);
  fl->tn_type = type_of_basic(TDOUBLE);
  fl->tn_text = strdup("1.5");
  emit_tree(fl, pcode_out);
  std::fputc('|', pcode_out);
  // The same node with another type: double is the form without a conversion, and float is written
  // as a conversion to `f.
  fl->tn_type = type_of_basic(TFLOAT);
  emit_tree(fl, pcode_out);
  std::fputc('|', pcode_out);
  tree_node *st = node_new(OP_STRING);
  st->tn_strlab = 3;
  st->tn_type = type_of_basic(TCHAR);
  type_add_pointer(&st->tn_type);
  // The qualifier appears as the C after the label number.
  st->tn_type.ty_qualif = QUAL_CONST;
  emit_tree(st, pcode_out);
  std::fputc('|', pcode_out);
  // A large unit has more than 65535 string literals: their labels go on
  // counting instead of wrapping onto the first ones.
  st->tn_strlab = 70000;
  emit_tree(st, pcode_out);
  EXPECT_EQ(output(), "12 |.1.5|-> .1.5 `f|:s 3C|:s 70000C");
  tree_free(label);
  tree_free(fl);
  tree_free(st);
}

// Each case ends its line with its label, 5 and 6, and the default label 7 follows the last case
// before the closing bracket.
TEST_F(PcodeWriter, SwitchRecordSpansOneLinePerCase) {
  open_streams();
  lex_file = cache_string("t.c");
  lex_line = 4;
  symbol *n = declared("n", EXTERN, type_of_basic(TINT), DEFINED | WRITTEN);
  // Being static, it starts out zeroed, so the members not set below are zero or null.
  static switch_context sw;
  sw.sw_expr = ident_leaf(n);
  sw.sw_count = 2;
  sw.sw_cases[0] = {int_leaf(1, TINT), 5};
  sw.sw_cases[1] = {int_leaf(2, TINT), 6};
  sw.sw_default = 7;
  emit_switch(&sw);
  EXPECT_EQ(body(), "\"4 t.c\n[e [\\ _n , $ -> 1 `i 5\n , $ -> 2 `i 6\n 7 ]\n");
  // emit_switch leaves the trees with the caller, so the expression and each case value are freed
  // one by one.
  tree_free(sw.sw_expr);
  tree_free(sw.sw_cases[0].sc_value);
  tree_free(sw.sw_cases[1].sc_value);
}

TEST_F(PcodeWriter, AssemblyRecords) {
  open_streams();
  lex_file = cache_string("t.c");
  lex_line = 2;
  // The text is split into one record per line. The empty line made by the carriage return is
  // dropped, and the leading blanks of nop are kept.
  emit_asm_text("  nop\n\r\nmovlw 5", nullptr);
  asm_stmt xa{};
  xa.xa_template = "movf %0,w";
  xa.xa_opnds = vec_new();
  asm_operand out{true, "r", "=w", "x"};
  // An operand without a name keeps its brackets, empty: i[]"m"(y). The flag in front selects o
  // for output or i for input.
  asm_operand in{false, nullptr, "m", "y"};
  // The vector stores the addresses of these locals, so they must live until emit_asm_stmt has
  // run.
  vec_add(xa.xa_opnds, &out);
  vec_add(xa.xa_opnds, &in);
  xa.xa_clobbers = vec_new();
  vec_add(xa.xa_clobbers, "status");
  emit_asm_stmt(&xa);
  // Joins name and number into __L3 and writes two records, the global directive and then the
  // label itself.
  emit_global_label("__L", 3);
  vec_destroy(xa.xa_opnds);
  vec_destroy(xa.xa_clobbers);
  EXPECT_EQ(body(),
            "\"2 t.c\n"
            "[; <\"   nop ;# \">\n"
            "[; <\" movlw 5 ;# \">\n"
            "[; <\" movf %0,w ;# \"> o[r]\"=w\"(x) i[]\"m\"(y) !status\n"
            "[; <\" global __L3 ;# \">\n"
            "[; <\" __L3: ;# \">\n");
}

TEST_F(PcodeWriter, LabelsPragmasAndBlocks) {
  open_streams();
  lex_file = cache_string("t.c");
  lex_line = 9;
  symbol *fn = declared("fn", EXTERN, function_of(TVOID, {type_of_basic(TVOID)}), DEFINED);
  emit_scope_mark(true);
  emit_named_label(fn);
  emit_function_end();
  emit_label(70000);  // label numbers are not cut to 16 bits
  emit_pragma(pcode_body, "w %s", "direct");
  emit_exit_label(2);
  emit_scope_mark(false);
  emit_pragma(pcode_out, "s text=%s", "mytext");
  EXPECT_EQ(body(), "\"9 t.c\n{\n[e :U _fn ]\n[f ]\n[e :U 70000 ]\n[p w direct ]\n[e :UE 2 ]\n}\n");
  EXPECT_EQ(output(), "[p s text=mytext ]\n");
  // The body's last position is kept in a global, which must hold the line just written.
  EXPECT_EQ(pcode_body_line, 9u);
}

TEST_F(PcodeWriter, TypeStrings) {
  // Defined before the type that looks it up below; its letter F then leads the string "Ful",
  // ahead of the sign and the basic type.
  qualifier_define("far", "Fu_,0");
  // The string runs from the outside in: the pointer is first, then the unsigned char it points
  // to, giving "*uc".
  type_record puc = type_of_basic(TCHAR | 1);
  type_add_pointer(&puc);
  EXPECT_STREQ(type_string(&puc), "*uc");
  type_record ci = type_of_basic(TINT);
  ci.ty_qualif = QUAL_CONST | QUAL_VOLATILE;
  EXPECT_STREQ(type_string(&ci), "CVi");
  type_record fn = function_of(TINT, {});
  EXPECT_STREQ(type_string(&fn), "(i");
  type_record fp = type_of_basic(TLONG | 1);
  fp.ty_qualif = qualifier_lookup("far");
  EXPECT_STREQ(type_string(&fp), "Ful");
  EXPECT_STREQ(type_string(&(const type_record &)type_of_basic(TSHORTLONG)), "m");
  EXPECT_STREQ(type_string(&(const type_record &)type_of_basic(TINDEX)), "x");
  type_record b = type_of_basic(T_BOOL);
  boolEnabled = true;
  EXPECT_STREQ(type_string(&b), "a");
}

}  // namespace
