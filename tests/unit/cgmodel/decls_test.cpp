// Declaration records on hand-written p-code: the class token with its
// suffixes, counts and arrays, names of statics, redeclarations within and
// across modules, structures, unions, enumerations and their source names,
// the structure-definition table, attributes and storage sections.
#include <string>

#include "model_test.h"

#include "alert.h"
#include "hash.h"
#include "cg_func.h"
#include "cg_globals.h"
#include "cg_run.h"
#include "cg_symbol.h"
#include "cg_type.h"
#include "mach.h"
#include "pcode.h"
#include "pragma.h"
#include "vector.h"

namespace {

// Each test feeds short p-code text to cgtest_readText, then finds the resulting symbols by their
// lexical names and checks storage, types, flags and layout. Symbols stay known from one read to
// the next, so a further read acts as another module and can complete, redeclare or clash with
// what came before. Tests that run a table of cases over the same names call cgtest_setup per case
// to start afresh. Messages are part of the result: they are compared as text or as lists of
// numbers, and fatal ones are provoked in a child process by EXPECT_EXIT.
class Decls : public ModelTest {};

const std::string HEADER = "Version 3.2 MORVEN Software Intermediate Code\n\"1 d.c\n";

// The index counts from 0, while the class tokens p1 and r2 count parameters from 1. It is not
// checked here, so the tests assert the size of the list first.
CgSymbol *param(CgSymbol *fn, uint32_t i) {
  return static_cast<CgSymbol *>(vec_elementAt(fn->s_paramlist, i));
}

TEST_F(Decls, StorageClassesAndTheirFields) {
  // In the class token ef2`i`c the f marks a function, 2 is the number of parameters and their
  // types follow. Inside the body p1 and r2 fill those two places, and a is an automatic variable.
  // The count 0 of _g declares it without defining it.
  cgtest_readText(HEADER +
                  "[v _f `(i ~T0 @X0 1 ef2`i`c ]\n{\n[e :U _f ]\n"
                  "[v _a `i ~T0 @X0 1 p1 ]\n[v _b `c ~T0 @X0 1 r2 ]\n"
                  "[v _x `l ~T0 @X0 1 a ]\n}\n"
                  "[v _g `i ~T0 @X0 0 e ]\n[v _t `uc ~T0 @X0 1 t ]\n[v _u `_t ~T0 @X0 1 e ]\n");
  EXPECT_EQ("", allMessages());
  CgSymbol *f = symFind("_f");
  ASSERT_NE(nullptr, f);
  EXPECT_EQ(ST_GLOBAL, f->s_storage);
  EXPECT_EQ(0, f->s_level);
  EXPECT_TRUE(f->s_track & TR_FUNCTION);
  EXPECT_TRUE(f->s_hasbody);
  CgType *ft = typeUnqual(f->s_type);
  // For a function type t_dim holds the number of parameters and t_members their types, so both
  // have to be 2 here.
  EXPECT_EQ(2u, ft->t_dim);
  EXPECT_TRUE(ft->t_bits & TF_FTN_F);
  ASSERT_EQ(2u, vec_size(ft->t_members));
  ASSERT_EQ(2u, vec_size(f->s_paramlist));
  EXPECT_EQ(ST_PARAM, param(f, 0)->s_storage);
  // Both bits are masked and compared as a whole: equality with SF_PARAM alone also proves that a
  // p parameter does not carry the register flag.
  EXPECT_EQ(SF_PARAM, param(f, 0)->s_flags & (SF_PARAM | SF_REGPARAM));
  EXPECT_EQ(SF_PARAM | SF_REGPARAM, param(f, 1)->s_flags & (SF_PARAM | SF_REGPARAM));
  EXPECT_EQ(f, param(f, 1)->s_owner);
  // A local name is built from the function and the variable, both without the leading underscore:
  // _a in _f gives f@a.
  EXPECT_STREQ("f@a", symName(param(f, 0)));
  ASSERT_EQ(1u, vec_size(f->s_locals));
  EXPECT_STREQ("f@x", symName(static_cast<CgSymbol *>(vec_elementAt(f->s_locals, 0))));
  // Parameters and autos get no label; declared objects and functions do.
  EXPECT_NE(0u, f->s_label);
  EXPECT_EQ(0u, param(f, 0)->s_label);
  CgSymbol *g = symFind("_g");
  ASSERT_NE(nullptr, g);
  EXPECT_TRUE(g->s_flags & SF_EXTERN);
  EXPECT_NE(f->s_label, g->s_label);
  // A type name belongs to its file; what it names stays.
  EXPECT_EQ(nullptr, symFind("_t"));
  // _u was declared with the type name _t. Comparing pointers shows that the name was resolved to
  // the shared unsigned char type and not to a type of its own.
  EXPECT_EQ(cg_types.t_uchar, symFind("_u")->s_type);
  // The globals (functions included) wait in the allocation list.
  EXPECT_EQ(3u, vec_size(cg_globals.alloc_list));
}

TEST_F(Decls, CountsMakeArraysBySizeTypeOrNumber) {
  // Sizes are in bytes with a two-byte int, so a count of 3 gives 6. A scalar and an array of one
  // both measure 2, which is why the table states separately whether an array is expected.
  struct Case {
    const char *count;
    uint32_t size;
    bool array;
  } cases[] = {
      {"1", 2, false},       // a plain 1 defines a scalar
      {"-> 1 `x", 2, true},  // the size type makes an array of one
      {"-> 1 `ux", 2, true}, {"3", 6, true},
      {"-> 0 `x", 0, true},  // declared only, dimension not yet known
      {"0", 2, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.count);
    // Without a new setup the second case would redeclare the _v of the first with another type
    // and test merging instead of counts.
    cgtest_setup("18F2A64");
    cgtest_readText(HEADER + "[v _v `i ~T0 @X0 " + c.count + " e ]\n");
    EXPECT_EQ("", allMessages());
    CgSymbol *v = symFind("_v");
    ASSERT_NE(nullptr, v);
    // The item kind is read from the unqualified type, so that qualifiers around the array cannot
    // hide it.
    EXPECT_EQ(c.array, typeUnqual(v->s_type)->t_item == T_ARRAY);
    EXPECT_EQ(c.size, typeSize(v->s_type));
  }
  cgtest_setup("18F2A64");
  cgtest_readText(HEADER + "[v _v `i ~T0 @X0 _n e ]\n[v _w `i ~T0 @X0 -3 e ]\n");
  // A name used as a count gives 721 and a negative number gives 740, in the order of the two
  // records.
  EXPECT_EQ((std::vector<int>{721, 740}), takeNumbers());
}

TEST_F(Decls, ClassTokenSuffixes) {
  // After the class letter e, a question mark means no prototype, v1 a variable argument list
  // after one named parameter, and @ an address, given as a number or as a symbol plus an offset.
  cgtest_readText(HEADER +
                  "[v _old `(i ~T0 @X0 0 e? ]\n"
                  "[v _va `(v ~T0 @X0 0 ev1`*c ]\n"
                  "[v _port `uc ~T0 @X0 1 e@3968 ]\n"
                  "[v _hi `uc ~T0 @X0 1 e@_port+1 ]\n");
  EXPECT_EQ("", allMessages());
  CgType *old = typeUnqual(symFind("_old")->s_type);
  EXPECT_TRUE(old->t_bits & TF_NO_PROTO);
  // The table is keyed by the lexical name, underscore included.
  EXPECT_NE(nullptr, hash_lookup(pcode_reader.noProtoFuncs, "_old"));
  CgType *va = typeUnqual(symFind("_va")->s_type);
  EXPECT_TRUE(va->t_bits & TF_VARIADIC);
  // Just the named parameter is counted; the variable part adds neither to the dimension nor to
  // the members.
  EXPECT_EQ(1u, va->t_dim);
  EXPECT_EQ(1u, vec_size(va->t_members));
  EXPECT_EQ(nullptr, hash_lookup(pcode_reader.noProtoFuncs, "_va"));
  // For a relative placement s_absaddr holds the offset alone: _hi at _port+1 keeps 1, not 3968 +
  // 1 = 3969. Whoever reads the field must know which of the two forms it has.
  CgSymbol *port = symFind("_port"), *hi = symFind("_hi");
  EXPECT_TRUE(port->s_flags & ABSADDR);
  EXPECT_EQ(3968u, port->s_absaddr);
  // Placed relative to another symbol: its outside access mark passes on.
  EXPECT_EQ(1u, hi->s_absaddr);
  EXPECT_EQ(port->s_track & TR_OUTSIDE, hi->s_track & TR_OUTSIDE);
  // A definition removes the function from the table of no prototypes.
  cgtest_readText(HEADER + "[v _old `(i ~T0 @X0 1 e ]\n{\n[e :U _old ]\n}\n");
  EXPECT_EQ(nullptr, hash_lookup(pcode_reader.noProtoFuncs, "_old"));
}

TEST_F(Decls, BadClassAndSyntaxAreFatal) {
  struct Case {
    const char *record, *text;
  } cases[] = {
      {"[v _q `i ~T0 @X0 1 z ]\n", "bad storage class"},
      {"[v _q `i ~T0 @X0 1 e extra ]\n", "bad variable syntax in intermediate code"},
  };
  // EXPECT_EXIT runs the read in a child process, so the exit does not end the test program. The
  // alert function is unset there so that the message reaches stderr, where its text is matched.
  for (const Case &c : cases)
    EXPECT_EXIT(
        {
          alert_setFunc(nullptr);
          cgtest_readText(HEADER + c.record);
        },
        testing::ExitedWithCode(1), c.text);
}

TEST_F(Decls, LocalStaticsAreNamedAfterTheirFunction) {
  // Both statics are called count in the source, but F9 stands in a nested block. F12 follows the
  // closing brace of _main and therefore belongs to the file.
  cgtest_readText(HEADER +
                  "[v _main `(v ~T0 @X0 1 ef ]\n{\n[e :U _main ]\n"
                  "[v F7 `i ~T0 @X0 1 s count ]\n{\n[v F9 `i ~T0 @X0 1 s count ]\n}\n}\n"
                  "[v F12 `c ~T0 @X0 1 s file ]\n");
  EXPECT_EQ("", allMessages());
  CgSymbol *main = symFind("_main");
  // Statics of nested blocks are entered in the list of the enclosing function too, in order of
  // declaration. Equal source names are told apart by the serial number of the later symbol.
  ASSERT_EQ(2u, vec_size(main->s_localstatics));
  CgSymbol *first = static_cast<CgSymbol *>(vec_elementAt(main->s_localstatics, 0));
  CgSymbol *second = static_cast<CgSymbol *>(vec_elementAt(main->s_localstatics, 1));
  EXPECT_STREQ("main@count", symName(first));
  EXPECT_EQ("main@ount_" + std::to_string(second->s_serial), symName(second));
  EXPECT_STREQ(symName(second), symCallName(second));
  EXPECT_EQ(main, second->s_owner);
  // A file-level static keeps its own name.
  bool found = false;
  // The static is searched for by its source name in the allocation list. A symbol need not have a
  // source name, so null is ruled out before strcmp.
  for (uint32_t i = 0; i < vec_size(cg_globals.alloc_list); ++i) {
    CgSymbol *s = static_cast<CgSymbol *>(vec_elementAt(cg_globals.alloc_list, i));
    if (s->s_realname != nullptr && strcmp(s->s_realname, "file") == 0) {
      EXPECT_STREQ("F12", symName(s));
      found = true;
    }
  }
  EXPECT_TRUE(found);
}

TEST_F(Decls, RedeclarationsMergeIntoOneSymbol) {
  cgtest_readText(HEADER + "[v _c `i ~T0 @X0 0 e ]\n");
  CgSymbol *first = symFind("_c");
  cgtest_readText("Version 3.2\n\"7 other.c\n[v _c `Ci ~T0 @X0 1 e ]\n");
  EXPECT_EQ("", allMessages());
  // The definition completes the existing symbol in place. Pointers taken before the second read,
  // as first was, must stay valid, because nodes of earlier modules may refer to the symbol.
  EXPECT_EQ(first, symFind("_c"));
  EXPECT_FALSE(first->s_flags & SF_EXTERN);
  EXPECT_STREQ("other.c", first->s_filename);
  EXPECT_EQ(7u, first->s_line);
  // The external declaration takes the const type of the definition.
  EXPECT_TRUE(typeQualBits(first->s_type) & cg_target.constQual);
  // Register passing must agree.
  EXPECT_EXIT(
      {
        alert_setFunc(nullptr);
        cgtest_readText(HEADER +
                        "[v _f `(v ~T0 @X0 1 ef1`c ]\n{\n[v _p `c ~T0 @X0 1 r1 ]\n"
                        "[v _p `c ~T0 @X0 1 p1 ]\n}\n");
      },
      testing::ExitedWithCode(1), "conflicting declarations for variable \"p\"");
}

// A function declared from its type alone in one module and defined in
// another keeps the defining module's parameters only.
TEST_F(Decls, ADefinitionAfterADeclarationHasItsOwnParameters) {
  // Count 0 with parameter types but no body: the parameters have no source names, so symbols are
  // made up from the function's lexical name, a dollar sign and the index from 0.
  cgtest_readText(HEADER + "[v _add `(i ~T0 @X0 0 ef2`i`c ]\n");
  CgSymbol *add = symFind("_add");
  ASSERT_EQ(2u, vec_size(add->s_paramlist));
  EXPECT_STREQ("_add$0", symName(param(add, 0)));
  cgtest_readText(HEADER +
                  "[v _add `(i ~T0 @X0 1 ef2`i`c ]\n{\n[e :U _add ]\n"
                  "[v _a `i ~T0 @X0 1 r1 ]\n[v _b `c ~T0 @X0 1 r2 ]\n[e ) _a ]\n}\n");
  EXPECT_EQ("", allMessages());
  // The two parameters of the body must replace the made-up ones. Were they appended, the list
  // would hold four and param(add, 0) would still be _add$0.
  ASSERT_EQ(2u, vec_size(add->s_paramlist));
  EXPECT_STREQ("add@a", symName(param(add, 0)));
  EXPECT_STREQ("add@b", symName(param(add, 1)));
}

TEST_F(Decls, AttributesAndSections) {
  // A t record with ~ declares an attribute and its argument kinds, one with a T number makes an
  // instance, and ~T1T2 attaches two instances to _a. The x records give section numbers their
  // names. The message 1422 belongs to _c, which has both a section and the fixed address 256.
  cgtest_readText(
      HEADER +
      "[t ~ __section s ]\n[t ~ __noload__ ]\n[t T1 __section fast ]\n[t T2 __noload__ ]\n"
      "[x X3 fast ]\n[x X4 slow ]\n[x X5 fast ]\n"
      "[v _a `i ~T1T2 @X3 1 e ]\n[v _b `i ~T0 @X5 1 e ]\n[v _c `i ~T0 @X4 1 e@256 ]\n");
  ASSERT_EQ(std::vector<int>{1422}, takeNumbers());
  CgSymbol *a = symFind("_a"), *b = symFind("_b"), *c = symFind("_c");
  EXPECT_TRUE(symHasAttr(a, "__section"));
  EXPECT_TRUE(symHasAttr(a, "__noload__"));
  // An argument is itself a list of values, so the text is reached in two steps: argument 0, then
  // its value 0.
  CgAttrArg *arg = attrArg(symGetAttr(a, "__section"), 0);
  ASSERT_NE(nullptr, arg);
  EXPECT_STREQ("fast", static_cast<CgAttrValue *>(vec_elementAt(arg->ap_values, 0))->av_text);
  // Two numbers of one text name one section.
  EXPECT_EQ(a->s_section, b->s_section);
  // An absolute object loses its section.
  EXPECT_EQ(nullptr, c->s_section);
  // Unknown instances and unknown section letters are 714.
  cgtest_readText(HEADER + "[v _d `i ~T9 @X0 1 e ]\n[v _e `i ~T0 @Y1 1 e ]\n");
  // One message comes from the instance T9, which was never made, and one from the section letter
  // Y. Both variables are still declared, _d without attributes.
  EXPECT_EQ((std::vector<int>{714, 714}), takeNumbers());
  EXPECT_EQ(nullptr, symFind("_d")->s_attrs);
}

TEST_F(Decls, StructureLayoutAndMembers) {
  cgtest_readText(HEADER +
                  "[s S1 `uc 1 `*c 1 :3 `uc 1 :6 `uc 1 `(v 1 `*(v 1 ]\n"
                  "[n S1 rec tag name lo hi fn cb ]\n"
                  "[u S2 `l 1 `c 1 ]\n[n S2 both wide narrow ]\n"
                  "[v _r `S1 ~T0 @X0 1 e ]\n[v _w `S2 ~T0 @X0 1 e ]\n");
  EXPECT_EQ("", allMessages());
  CgSymbol *tag = typeUnqual(symFind("_r")->s_type)->t_tagsym;
  ASSERT_NE(nullptr, tag);
  EXPECT_EQ(CLASS_SDECL, tag->s_class);
  EXPECT_STREQ(("S" + std::to_string(tag->s_serial) + "rec").c_str(), symName(tag));
  EXPECT_TRUE(tag->s_flags & SF_HOLDS_PTRS);
  CgType *st = typeUnqual(tag->s_type);
  EXPECT_TRUE(st->t_bits & TF_HAS_PTR);
  // The offsets follow from sizes 1 for tag and 3 for the pointer name: 0, 1, then 4. The bit
  // field lo takes 3 bits of byte 4. The 6 bits of hi would make 9 and not fit in that byte, so hi
  // starts at bit 0 of byte 5.
  struct Member {
    const char *name;
    int16_t offset;
    uint16_t bitoff;
  } members[] = {{"tag", 0, 0}, {"name", 1, 0}, {"lo", 4, 0}, {"hi", 5, 0}};
  for (uint32_t i = 0; i < 4; ++i) {
    CgSymbol *m = typeMemberAt(st, i);
    EXPECT_STREQ(members[i].name, m->s_realname);
    EXPECT_EQ(members[i].offset, m->s_offset) << members[i].name;
    EXPECT_EQ(members[i].bitoff, m->s_bitoff) << members[i].name;
    // The full name of a member starts with that of its tag, which contains the tag's serial
    // number.
    EXPECT_EQ(std::string(symName(tag)) + "$" + members[i].name, symName(m));
    EXPECT_EQ(i, m->s_idx);
  }
  // A member that is a pointer to a function gets its parameter symbols.
  EXPECT_NE(nullptr, typeMemberAt(st, 5)->s_paramlist);
  CgSymbol *u = typeUnqual(symFind("_w")->s_type)->t_tagsym;
  EXPECT_TRUE(u->s_flags & 0x800);
  // The union is as large as its widest member, the four-byte long, and its members all start at
  // offset 0.
  EXPECT_EQ(4u, typeSize(u->s_type));
  EXPECT_EQ(0, typeMemberAt(u->s_type, 1)->s_offset);
}

TEST_F(Decls, EqualStructuresOfTwoModulesShareTheFirstTag) {
  // The second member points to the structure itself, so comparing two such types runs into a
  // cycle and has to end all the same. The check on TF_COMPARING makes sure that no such mark is
  // left on the type afterwards.
  const std::string shape = "[s S1 `i 1 `*S1 1 ]\n[n S1 node value next ]\n";
  cgtest_readText(HEADER + shape + "[v _a `S1 ~T0 @X0 1 e ]\n");
  cgtest_readText(HEADER + shape + "[v _b `S1 ~T0 @X0 1 e ]\n");
  // The same number S1 and the same tag name are not enough to share a type: this structure has
  // other members and must get its own.
  cgtest_readText(HEADER + "[s S1 `l 1 ]\n[n S1 node wide ]\n[v _c `S1 ~T0 @X0 1 e ]\n");
  EXPECT_EQ("", allMessages());
  CgType *a = typeUnqual(symFind("_a")->s_type), *b = typeUnqual(symFind("_b")->s_type);
  CgType *c = typeUnqual(symFind("_c")->s_type);
  EXPECT_EQ(a, b);
  EXPECT_NE(a, c);
  EXPECT_FALSE(a->t_bits & TF_COMPARING);
}

TEST_F(Decls, EnumerationsAndTheirNames) {
  // The size follows from the range of the values: 300 with a negative value needs two signed
  // bytes, 0 to 255 just fills an unsigned byte, and -1 to 5 fits in a signed one.
  struct Case {
    const char *values;
    uint32_t size;
    uint8_t arith;
  } cases[] = {
      {"-1 300", 2, ARITH_SIGNED},
      {"0 255", 1, ARITH_UNSIGNED},
      {"-1 5", 1, ARITH_SIGNED},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.values);
    cgtest_setup("18F2A64");
    cgtest_readText(HEADER + "[c E1 " + c.values + " .. ]\n[n E1 colour LO HI ]\n" +
                    "[v _e `E1 ~T0 @X0 1 e ]\n");
    EXPECT_EQ("", allMessages());
    CgSymbol *tag = typeUnqual(symFind("_e")->s_type)->t_tagsym;
    ASSERT_NE(nullptr, tag);
    EXPECT_EQ(CLASS_EDECL, tag->s_class);
    CgType *et = typeUnqual(tag->s_type);
    EXPECT_EQ(c.size, et->t_size);
    EXPECT_EQ(c.arith, et->t_arith);
    EXPECT_STREQ("HI", typeMemberAt(et, 1)->s_realname);
  }
}

TEST_F(Decls, QualifierDumpWritesTheQualifiers) {
  testing::internal::CaptureStderr();
  cgtest_readText(HEADER + "[p d quals on ]\n[v _v `CVi ~T0 @X0 1 e ]\n");
  std::string dump = testing::internal::GetCapturedStderr();
  EXPECT_NE(std::string::npos, dump.find("QUAL DUMP> v:d.c:1: ")) << dump;
}

}  // namespace
