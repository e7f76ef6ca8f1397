// The reader on p-code of the real front half: small C files go through the
// installed cprep and vem and are read without a message, and so is every
// p-code file the parser's own tests keep as its expected output.
#include <dirent.h>

#include <algorithm>
#include <string>

#include "model_test.h"

#include "cg_funcrec.h"
#include "cg_globals.h"
#include "cg_node.h"
#include "cg_run.h"
#include "cg_symbol.h"
#include "cg_type.h"
#include "pcode.h"
#include "records.h"
#include "vector.h"

namespace {

class FrontEnd : public ModelTest {
 protected:
  // Compiles the source, reads its p-code and expects no message.
  void readSource(const std::string &source, const std::string &name,
                  const std::vector<std::string> &options = {}) {
    std::string log;
    std::string vem = cgtest_compile(source, name, options, &log);
    ASSERT_FALSE(vem.empty()) << log;
    cgtest_readFile(vem);
    EXPECT_EQ("", allMessages()) << name;
    EXPECT_EQ(0, cg_sym.curlevel);
    EXPECT_EQ(nullptr, cg_run.curFunc);
  }

  static std::vector<std::string> functions() {
    std::vector<std::string> names;
    vector *list = pcode_reader.function_list;
    for (uint32_t i = 0; i < vec_size(list); ++i)
      names.emplace_back(static_cast<CgSymbol *>(vec_elementAt(list, i))->s_lexname);
    return names;
  }

  // The object of that assembly name among the globals and statics read.
  static CgSymbol *object(const char *name) {
    vector *all = cg_globals.alloc_list;
    for (uint32_t i = 0; i < vec_size(all); ++i) {
      CgSymbol *s = static_cast<CgSymbol *>(vec_elementAt(all, i));
      if (symNameIs(s, name)) return s;
    }
    return nullptr;
  }
};

TEST_F(FrontEnd, FunctionsGlobalsAndCalls) {
  readSource(
      "int counter;\n"
      "static char name[] = \"sensor\";\n"
      "int add(int a, int b) { return a + b; }\n"
      "static long scale(long v) { return v * 3; }\n"
      "const char *greeting(void) { return \"hello\"; }\n"
      "int main(void) {\n"
      "  int i;\n"
      "  for (i = 0; i < 4; i++) counter = add(counter, i);\n"
      "  return (int)scale(counter) + name[0];\n"
      "}\n",
      "calls");
  EXPECT_EQ((std::vector<std::string>{"_add", "_scale", "_greeting", "_main"}), functions());
  EXPECT_EQ(4u, cgtest_opened().size());
  // "hello" is a literal; the array's characters are its initialiser.
  EXPECT_EQ(1u, vec_size(cg_strings.string_list));
  CgSymbol *name = object("_name");
  ASSERT_NE(nullptr, name);
  ASSERT_NE(nullptr, name->s_initlist);
  // The array declared without a size takes it from its initialiser.
  EXPECT_EQ(7u, typeSize(name->s_type));
}

TEST_F(FrontEnd, StructuresEnumerationsAndSwitches) {
  readSource(
      "enum mode { OFF, SLOW = 3, FAST };\n"
      "struct point { int x; unsigned flags : 3; struct point *next; };\n"
      "union word { unsigned int w; unsigned char b[2]; };\n"
      "struct point origin = { 1, 2, 0 };\n"
      "union word w;\n"
      "int pick(enum mode m) {\n"
      "  switch (m) { case OFF: return 0; case SLOW: return origin.x; default: break; }\n"
      "  { int inner = w.b[1]; if (inner) return inner; }\n"
      "  return -1;\n"
      "}\n",
      "shapes");
  EXPECT_EQ(std::vector<std::string>{"_pick"}, functions());
  CgSymbol *origin = symFind("_origin"), *w = symFind("_w");
  ASSERT_NE(nullptr, origin);
  ASSERT_NE(nullptr, w);
  CgType *point = typeUnqual(origin->s_type), *word = typeUnqual(w->s_type);
  ASSERT_EQ(T_STRUCT, point->t_item);
  EXPECT_STREQ("point", point->t_tagsym->s_realname);
  EXPECT_EQ(3u, typeMemberCount(point));
  EXPECT_TRUE(word->t_bits & TF_UNION);
  EXPECT_EQ(2u, typeSize(word));
  // The enumeration's type came from its tag: three values in one byte.
  CgSymbol *pick = symFind("_pick");
  ASSERT_NE(nullptr, pick);
  CgType *mode = static_cast<CgType *>(vec_elementAt(typeUnqual(pick->s_type)->t_members, 0));
  EXPECT_EQ(T_ENUM, mode->t_item);
  EXPECT_EQ(3u, typeMemberCount(mode));
}

TEST_F(FrontEnd, InterruptFunctionAndInlineAssembly) {
  readSource(
      "volatile unsigned char ticks;\n"
      "void interrupt tick(void) { ticks++; }\n"
      "void low_priority interrupt slow(void) { ticks--; }\n"
      "void spin(void) {\n"
      "  asm(\"nop\");\n"
      "  while (ticks < 10) continue;\n"
      "}\n"
      "void main(void) { spin(); }\n",
      "isr", {"-QI_,0,interrupt", "-QL_,0,low_priority"});
  EXPECT_EQ((std::vector<std::string>{"_tick", "_slow", "_spin", "_main"}), functions());
  // The statement is a tree of spin's with the text between the markers.
  CgSymbol *spin = symFind("_spin");
  ASSERT_NE(nullptr, spin);
  ASSERT_NE(nullptr, spin->s_funcrec);
  bool found = false;
  vector *statements = spin->s_funcrec->f_stmtNodes;
  for (uint32_t i = 0; i < vec_size(statements); ++i) {
    auto *nodes = static_cast<vector *>(vec_elementAt(statements, i));
    for (uint32_t k = 0; k < vec_size(nodes); ++k) {
      const CgNode *t = static_cast<const CgNode *>(vec_elementAt(nodes, k));
      if (t->t_op == OP_ASM && std::string(t->t_asm) == "nop ;# \n") found = true;
    }
  }
  EXPECT_TRUE(found);
}

TEST_F(FrontEnd, SourceEchoAndLextypes) {
  readSource(
      "typedef unsigned char byte;\n"
      "byte table[3] = { 1, 2, 3 };\n"
      "byte get(byte i) { return table[i]; }\n",
      "echo", {"-S", "--lextypes=on"});
  EXPECT_EQ(std::vector<std::string>{"_get"}, functions());
}

// The p-code files that the parser's tests compare its output with.
TEST_F(FrontEnd, ExpectedOutputsOfTheParserTests) {
  std::string dir = ZV_TEST_SOURCE_DIR "/lit/vem/Inputs";
  DIR *d = opendir(dir.c_str());
  ASSERT_NE(nullptr, d);
  std::vector<std::string> files;
  while (dirent *e = readdir(d)) {
    std::string name = e->d_name;
    if (name.size() > 4 && name.compare(name.size() - 4, 4, ".vem") == 0) files.push_back(name);
  }
  closedir(d);
  std::sort(files.begin(), files.end());
  EXPECT_GE(files.size(), 5u);
  for (const std::string &f : files) {
    cgtest_setup("18F2A64");
    cgtest_readFile(dir + "/" + f);
    EXPECT_EQ("", allMessages()) << f;
    EXPECT_EQ(0, cg_sym.curlevel) << f;
  }
}

}  // namespace
