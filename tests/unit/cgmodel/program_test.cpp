// Reading a whole program: p-code files of the installed cprep and vem and
// p-code libraries written in the librarian's format, read into one model;
// globals across modules, labels and strings numbered per input, string
// merging, classification, trees rebuilt from their sequences, the library
// scan, and the messages of conflicting modules and unreadable inputs.
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "model_test.h"

#include "alert.h"

#include "cg_build.h"
#include "cg_funcrec.h"
#include "cg_globals.h"
#include "cg_inputs.h"
#include "cg_node.h"
#include "cg_run.h"
#include "cg_symbol.h"
#include "cg_type.h"
#include "pcode.h"
#include "records.h"
#include "vector.h"

namespace {

class Program : public ModelTest {
 protected:
  // The p-code of a C source, written by the installed cprep and vem.
  std::string compile(const std::string &source, const std::string &name) {
    std::string log;
    std::string vem = cgtest_compile(source, name, {}, &log);
    EXPECT_FALSE(vem.empty()) << log;
    return vem;
  }

  static std::string text(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  static std::string dir() { return cgtest_tempDir(); }

  static std::vector<std::string> names(vector *list) {
    std::vector<std::string> out;
    for (uint32_t i = 0; i < vec_size(list); ++i)
      out.emplace_back(symName(static_cast<CgSymbol *>(vec_elementAt(list, i))));
    return out;
  }

  // The trees of a function rebuilt from their sequences.
  static std::vector<CgNode *> trees(CgSymbol *fn) {
    std::vector<CgNode *> out;
    if (fn == nullptr || fn->s_funcrec == nullptr) return out;
    cg_run.curFunc = fn;
    vector *seqs = fn->s_funcrec->f_stmtNodes;
    for (uint32_t i = 0; i < vec_size(seqs); ++i)
      out.push_back(treeFromSequence(static_cast<vector *>(vec_elementAt(seqs, i))));
    cg_run.curFunc = nullptr;
    return out;
  }

  // The label numbers of the label operators in a function's trees.
  static std::set<int64_t> labels(CgSymbol *fn) {
    std::set<int64_t> out;
    for (CgNode *t : trees(fn)) {
      bool labelled = t->t_op == LABEL || t->t_op == OP_EXITLABEL || t->t_op == OP_JUMP ||
                      t->t_op == OP_JUMPEXIT;
      if (labelled && t->t_left->t_op == CONST) out.insert(t->t_left->t_val);
      if (t->t_op == CBRANCH) out.insert(t->t_right->t_val);
    }
    return out;
  }
};

const char *const MAIN_C =
    "struct reading { unsigned char channel; int value; const char *label; };\n"
    "enum state { IDLE, BUSY = 4, FAILED };\n"
    "extern int total;\n"
    "extern struct reading last;\n"
    "extern const char banner[];\n"
    "int add(int a, char b);\n"
    "long scale(long v);\n"
    "const char *status = \"ok\";\n"
    "static enum state mode;\n"
    "void main(void) {\n"
    "  int i;\n"
    "  mode = BUSY;\n"
    "  for (i = 0; i < 8; i++) total = add(total, (char)i);\n"
    "  last.value = (int)scale(total);\n"
    "  last.label = \"sample\";\n"
    "  if (banner[0] == 0) mode = FAILED;\n"
    "}\n";

const char *const DATA_C =
    "struct reading { unsigned char channel; int value; const char *label; };\n"
    "int total = 5;\n"
    "struct reading last = { 2, 100, \"ple\" };\n"
    "const char banner[] = \"v1\";\n"
    "int unusedZero = 0;\n"
    "int add(int a, char b) { static int calls; calls++; return a + b; }\n";

TEST_F(Program, TwoFilesAndALibraryReadAsOneProgram) {
  std::string main = compile(MAIN_C, "main"), data = compile(DATA_C, "data");
  std::string scale = compile("long scale(long v) { return v * 3; }\n", "scale");
  std::string unused = compile("int unused(int x) { return x + 1; }\n", "unused");
  std::string lib = dir() + "/m.lpp";
  cgtest_writeLibrary(lib, {{"scale.vem", text(scale), {"_scale"}, {}},
                            {"unused.vem", text(unused), {"_unused"}, {}}});
  cg_run.convWarnings = 1;
  cgtest_readInputs({main, lib, data});
  EXPECT_EQ("", allMessages());

  // One symbol per global, defined where its definition was read.
  CgSymbol *total = symFind("_total");
  ASSERT_NE(nullptr, total);
  EXPECT_FALSE(total->s_flags & SF_EXTERN);
  EXPECT_NE(std::string::npos, std::string(total->s_filename).find("data.c"));
  ASSERT_NE(nullptr, total->s_initlist);
  CgNode *five = static_cast<CgNode *>(vec_elementAt(total->s_initlist, 0));
  ASSERT_EQ(CONST, five->t_op);
  EXPECT_EQ(5, five->t_val);
  CgSymbol *last = symFind("_last");
  ASSERT_NE(nullptr, last);
  EXPECT_EQ(6u, typeSize(last->s_type));
  EXPECT_STREQ("reading", typeUnqual(last->s_type)->t_tagsym->s_realname);
  CgSymbol *banner = symFind("_banner");
  ASSERT_NE(nullptr, banner);
  EXPECT_EQ(3u, typeSize(banner->s_type));

  // The library module that defines a called function came in; the other
  // did not.  What a library declares is library code.
  EXPECT_EQ((std::vector<std::string>{"_main", "_add", "_scale"}),
            names(pcode_reader.function_list));
  EXPECT_EQ(nullptr, symFind("_unused"));
  EXPECT_TRUE(symFind("_scale")->s_flags & SF_LIBRARY);
  EXPECT_FALSE(symFind("_add")->s_flags & SF_LIBRARY);

  // Labels are numbered per input and made distinct program-wide.
  std::set<int64_t> mainLabels = labels(symFind("_main")), addLabels = labels(symFind("_add")),
                    scaleLabels = labels(symFind("_scale"));
  EXPECT_EQ(4u, mainLabels.size());
  EXPECT_EQ(1u, addLabels.size());
  for (int64_t l : addLabels) EXPECT_EQ(0u, mainLabels.count(l) + scaleLabels.count(l));
  for (int64_t l : scaleLabels) EXPECT_EQ(0u, mainLabels.count(l));

  // The string numbers of each input follow those of the inputs before;
  // "ple" ends "sample" and shares its storage.
  ASSERT_EQ(2u, vec_size(cg_strings.string_list));
  ASSERT_EQ(1u, vec_size(cg_strings.merged_list));
  PcodeString *ple = static_cast<PcodeString *>(vec_elementAt(cg_strings.merged_list, 0));
  EXPECT_STREQ("STR_3", symName(ple->s_sym));
  ASSERT_NE(nullptr, ple->s_basis);
  EXPECT_STREQ("STR_2", symName(ple->s_basis->s_sym));
  EXPECT_EQ(3u, ple->s_offset);

  // Classification and its totals.
  EXPECT_EQ(std::vector<std::string>{"_banner"}, names(cg_globals.constList));
  EXPECT_EQ((std::vector<std::string>{"_last", "_status", "_total"}), names(cg_globals.initList));
  EXPECT_EQ((std::vector<std::string>{"add@calls", "_unusedZero", "_mode"}),
            names(cg_globals.clearedList));
  EXPECT_TRUE(names(cg_globals.noloadList).empty());
  EXPECT_EQ(0u, vec_size(cg_globals.alloc_list));
  EXPECT_EQ(14u, cg_globals.stringBytes);
  EXPECT_EQ(3u, cg_globals.constBytes);
  EXPECT_EQ(11u, cg_globals.initBytes);
  EXPECT_EQ(5u, cg_globals.clearedBytes);
  EXPECT_EQ(GL_CLEARED, symFind("_unusedZero")->s_classlist);

  // Trees rebuilt by treeFromSequence: types from the tree builder, the
  // member access resolved to its member, the call to its function.
  cg_run.classified = 0;
  std::vector<CgNode *> t = trees(symFind("_main"));
  ASSERT_EQ(16u, t.size());
  EXPECT_EQ(LABEL, t[0]->t_op);
  EXPECT_EQ(symFind("_main"), t[0]->t_left->t_sym);
  CgNode *store = t[6];
  ASSERT_EQ(ASSIGN, store->t_op);
  EXPECT_EQ(total, store->t_left->t_sym);
  ASSERT_EQ(CALL, store->t_right->t_op);
  EXPECT_EQ(symFind("_add"), store->t_right->t_funptr);
  EXPECT_EQ(cg_types.t_int, store->t_right->t_type);
  CgNode *member = t[10]->t_left;
  ASSERT_EQ(MEMBER, member->t_op);
  ASSERT_NE(nullptr, member->t_sym);
  EXPECT_STREQ("value", member->t_sym->s_realname);
  EXPECT_EQ(typeFindBasic(2, ARITH_SIGNED), typeUnqual(member->t_type));
}

// Names of the form "$root$" and a name make a module a root.
TEST_F(Program, LibraryScanPullsInWhatTheProgramNeeds) {
  std::string main = compile("int helper(void);\nvoid main(void) { helper(); }\n", "needs");
  auto module = [&](const char *source, const char *name) { return text(compile(source, name)); };
  std::string helper = module("int helper(void) { return 1; }\n", "helper");
  std::string other = module("int helper(void) { return 2; }\n", "other");
  std::string root = module("int started(void) { return 3; }\n", "root");
  std::string root2 = module("int second(void) { return 4; }\n", "root2");
  std::string lib1 = dir() + "/first.lpp", lib2 = dir() + "/second.lpp";
  cgtest_writeLibrary(lib1, {{"root.vem", root, {"$root$start", "_started"}, {}},
                             {"helper.vem", helper, {"_helper"}, {}}});
  cgtest_writeLibrary(lib2, {{"other.vem", other, {"_helper"}, {}},
                             {"root2.vem", root2, {"$root$start", "_second"}, {}}});
  cgtest_readInputs({main, lib1, lib2});
  EXPECT_EQ("", allMessages());
  // The root module came in although nothing refers to it; the second
  // module with the same root name did not.  The wanted name is taken from
  // the library named first.
  EXPECT_EQ((std::vector<std::string>{"_main", "_started", "_helper"}),
            names(pcode_reader.function_list));
  ASSERT_EQ(3u, cgtest_opened().size());
  EXPECT_EQ(0, cgtest_opened()[0]->s_libnum);
  EXPECT_EQ(1, cgtest_opened()[1]->s_libnum);
  EXPECT_EQ(1, cgtest_opened()[2]->s_libnum);
  EXPECT_EQ(2u, cg_inputs.libraryInputs);
  EXPECT_TRUE(symFind("_helper")->s_flags & SF_LIBSCAN);
}

TEST_F(Program, ALibraryOfObjectModulesGivesNothing) {
  std::string main = compile("void main(void) {}\n", "alone");
  std::string lib = dir() + "/objects.lpp";
  cgtest_writeLibrary(lib, {{"start.obj", std::string("\x01\x02\x00", 3), {"_main"}, {}}});
  cgtest_readInputs({main, lib});
  EXPECT_EQ("", allMessages());
  EXPECT_EQ(std::vector<std::string>{"_main"}, names(pcode_reader.function_list));
}

// A directory that lists a name its module does not define keeps the name
// wanted: the module is parsed once all the same.
TEST_F(Program, AModuleIsParsedOnceWhateverItsDirectorySays) {
  std::string main = compile("int ghost(void);\nvoid main(void) { ghost(); }\n", "ghostly");
  std::string body = text(compile("int real(void) { return 1; }\n", "liar"));
  std::string lib = dir() + "/liar.lpp";
  cgtest_writeLibrary(lib, {{"liar.vem", body, {"_ghost", "_real"}, {}}});
  cgtest_readInputs({main, lib});
  EXPECT_EQ("", allMessages());
  EXPECT_EQ((std::vector<std::string>{"_main", "_real"}), names(pcode_reader.function_list));
  EXPECT_TRUE(symFind("_ghost")->s_flags & SF_EXTERN);
}

TEST_F(Program, FilesBeforeLibrariesInTheirOrder) {
  std::string a = compile("int a(void) { return 1; }\n", "fa");
  std::string b = compile("int b(void) { return 2; }\n", "fb");
  std::string lib = dir() + "/empty.lpp";
  cgtest_writeLibrary(
      lib, {{"c.vem", text(compile("int c(void) { return 3; }\n", "fc")), {"$root$c"}, {}}});
  cgtest_readInputs({a, lib, b});
  EXPECT_EQ((std::vector<std::string>{"_a", "_b", "_c"}), names(pcode_reader.function_list));
}

TEST_F(Program, InputsThatCannotBeOpenedAre140) {
  std::string main = compile("void main(void) {}\n", "present");
  cgtest_readInputs({dir() + "/missing.vem", main, dir() + "/missing.lpp"});
  ASSERT_EQ((std::vector<int>{140, 140}), cgtest_numbers());
  EXPECT_NE(std::string::npos, cgtest_messages()[0].find("can't open intermediate file"));
  EXPECT_NE(std::string::npos, cgtest_messages()[1].find("can't open library file"));
  // The other inputs are read all the same.
  EXPECT_EQ(std::vector<std::string>{"_main"}, names(pcode_reader.function_list));
  // In the feature-summary run a missing library is not reported.
  cgtest_setup("18F2A64");
  cg_run.featurePass = 1;
  cgtest_readInputs({main, dir() + "/missing.lpp"});
  EXPECT_EQ("", allMessages());
}

TEST_F(Program, ATruncatedDirectoryIsFatal300) {
  std::string image = cgtest_libraryImage({{"m.vem", "Version 3.2\n", {"_m"}, {}}});
  // Cut in the header, in a module's entry, in its name, in its symbols.
  for (size_t cut : {2ul, 9ul, 18ul, 24ul}) {
    std::string lib = dir() + "/cut" + std::to_string(cut) + ".lpp";
    std::ofstream(lib, std::ios::binary) << image.substr(0, cut);
    EXPECT_EXIT(
        {
          alert_setFunc(nullptr);
          cgtest_readInputs({lib});
        },
        testing::ExitedWithCode(1), "unexpected end of file")
        << cut;
  }
}

TEST_F(Program, TwoBodiesOfOneFunctionAre237) {
  std::string one = compile("int twice(void) { return 1; }\n", "body1");
  std::string two = compile("int twice(void) { return 2; }\n", "body2");
  cgtest_readInputs({one, two});
  ASSERT_EQ(std::vector<int>{237}, cgtest_numbers());
  EXPECT_NE(std::string::npos, cgtest_messages()[0].find("function \"twice\" redefined"));
}

TEST_F(Program, ConflictingDeclarationsAreFatal1098) {
  std::string one = compile("int shared;\nvoid main(void) { shared = 1; }\n", "decl1");
  std::string two = compile("extern char shared;\nchar get(void) { return shared; }\n", "decl2");
  EXPECT_EXIT(
      {
        alert_setFunc(nullptr);
        cgtest_readInputs({one, two});
      },
      testing::ExitedWithCode(1),
      "conflicting declarations for variable \"shared\" \\(.*decl1.c:1\\)");
}

TEST_F(Program, InitialValuesThatDifferAre1478) {
  struct Case {
    const char *what, *first, *second, *where;
    std::vector<int> numbers;
  } cases[] = {
      {"scalars", "int value = 1;\n", "int value = 2;\n", "first.c:1", {1478}},
      {"arrays of one length",
       "int value[2] = {1, 2};\n",
       "int value[2] = {1, 3};\n",
       "first.c:1",
       {1478}},
      // The first definition gave the array its two elements: the second
      // one's three values are too many for it.
      {"arrays of two lengths",
       "int value[] = {1, 2};\n",
       "int value[] = {1, 2, 3};\n",
       "null:0",
       {240, 1478}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    cgtest_setup("18F2A64");
    std::string one = compile(c.first, "first"), two = compile(c.second, "second");
    cgtest_readInputs({one, two});
    ASSERT_EQ(c.numbers, cgtest_numbers()) << allMessages();
    std::string text = allMessages();
    EXPECT_NE(std::string::npos, text.find("initial value for \"value\" differs to that in "));
    EXPECT_NE(std::string::npos, text.find(c.where)) << text;
  }
  // The same value twice is no difference.
  cgtest_setup("18F2A64");
  std::string one = compile("int same = 7;\n", "same1"), two = compile("int same = 7;\n", "same2");
  cgtest_readInputs({one, two});
  EXPECT_EQ("", allMessages());
}

}  // namespace
