// The next-use analysis: whether W, a flag or the page may be read after a
// node before it is written, asked of the nodes of a small psect (the first
// node after the label "at").
#include <cstring>

#include "harness.h"
#include "midrange_optim.h"
#include "nodes.h"
#include "symtab.h"

namespace {

class Nxtuse : public AskorTest {};

struct Case {
  const char *what;
  MidrangeResource resource;
  const char *code;  // "at:" names the node the question starts at
  bool used;
};

const Case kCases[] = {
    {"a load overwrites W", KM_RES_W, "at:\n\tmovlw 1\n\treturn\n", false},
    {"a store reads W", KM_RES_W, "at:\n\tmovwf y\n\treturn\n", true},
    {"a return hands W back", KM_RES_W, "at:\n\treturn\n", true},
    {"a return marked W free does not", KM_RES_W, "at:\n\treturn\t;W free\n", false},
    {"rrf reads the carry", KM_RES_C, "at:\n\trrf y,f\n\treturn\n", true},
    {"addwf writes the carry", KM_RES_C, "at:\n\taddwf y,f\n\trrf y,f\n\treturn\n", false},
    {"a read of STATUS reads the flags", KM_RES_Z, "at:\n\tmovf 3,w\n\treturn\n", true},
    {"a jump to start ends the flow", KM_RES_W, "at:\n\tgoto start\n", false},
    {"the end of the psect may go anywhere", KM_RES_W, "at:\n\tnop\n", true},
    {"both ways of a skipped jump: neither reads", KM_RES_W,
     "at:\n\tbtfsc y,0\n\tgoto l1\n\tmovlw 2\n\treturn\nl1:\n\tmovlw 1\n\treturn\n", false},
    {"both ways of a skipped jump: the jump's target reads", KM_RES_W,
     "at:\n\tbtfsc y,0\n\tgoto l1\n\tmovlw 2\n\treturn\nl1:\n\tmovwf y\n\treturn\n", true},
    {"both ways of a skipped jump: the fall-through reads", KM_RES_W,
     "at:\n\tbtfsc y,0\n\tgoto l1\n\tmovwf y\n\treturn\nl1:\n\tmovlw 1\n\treturn\n", true},
    {"a called function is asked", KM_RES_W,
     "at:\n\tfcall fn\n\treturn\nfn:\n\tmovwf y\n\treturn\n", true},
    {"the page after a far call to another psect", KM_RES_PAGE, "at:\n\tfcall far\n\treturn\n",
     false},
    {"the page at a goto within the psect", KM_RES_PAGE, "at:\n\tgoto at\n", true},
};

TEST_F(Nxtuse, Cases) {
  for (const Case &c : kCases) {
    SCOPED_TRACE(c.what);
    AskorOptions o;
    o.chip = "16F2A08";
    std::string source = std::string("\tglobal start\n\tpsect\tbssCOMMON,class=COMMON,space=1\n") +
                         "y:\tds 1\n\tpsect\tfarp,class=CODE,delta=2\nfar:\n\treturn\n" +
                         "\tpsect\ttext,class=CODE,delta=2\n" + c.code;
    AsmResult r = assemble(source, o);
    ASSERT_EQ(0, r.status) << r.messages.front();
    AsmSymbol *at = find_symbol("at");
    ASSERT_TRUE(at && at->s_labelNode);
    EXPECT_EQ(c.used, nxtuse(c.resource, at->s_labelNode->next, nullptr));
  }
}

}  // namespace
