// The tree optimiser on expressions read from p-code: each rewrite gives
// the expected tree, and the original and the rewritten trees compute the
// same values and leave the same objects behind for sample values of
// their objects at 8, 16, 24 and 32 bits.
#include <set>

#include "fixture.h"

#include "cg_build.h"
#include "cg_tree.h"

namespace {

struct Case {
  const char *pcode;
  const char *expected;  // the optimised tree's text
};

// Sample values: the ends and the middle of every width, reduced to the
// object's width when stored.
const uint64_t SAMPLES[] = {
    0,      1,       2,        3,        5,        7,          8,          9,          100,
    127,    128,     129,      200,      255,      256,        300,        0x7FFF,     0x8000,
    0xFFFF, 0x12345, 0x7FFFFF, 0x800000, 0xFFFFFF, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF, ~0ull - 4};

void collectObjects(CgNode *n, std::set<CgSymbol *> &out) {
  if (n == nullptr) return;
  if (n->t_op == ID && n->t_sym != nullptr && n->t_sym->s_storage == ST_GLOBAL)
    out.insert(n->t_sym);
  if (!opIsLeaf(n->t_op)) collectObjects(n->t_left, out);
  if (opIsBinary(n->t_op)) collectObjects(n->t_right, out);
}

// Whether the two trees agree on every combination of sample values of
// the objects the original uses (a description of the first difference
// otherwise).
std::string sameMeaning(CgNode *original, CgNode *rewritten) {
  std::set<CgSymbol *> objs;
  collectObjects(original, objs);
  std::vector<CgSymbol *> vars(objs.begin(), objs.end());
  size_t n = sizeof SAMPLES / sizeof SAMPLES[0];
  size_t combos = 1;
  for (size_t i = 0; i < vars.size(); ++i) combos *= n;
  uint32_t size = nodeSize(original);
  uint64_t mask = typeIsBit(original->t_type) || isBoolType(original->t_type) ? 1
                  : size >= 8                                                 ? ~0ull
                              : (1ull << (8 * size)) - 1;
  for (size_t k = 0; k < combos; ++k) {
    TreeMachine a, b;
    size_t rest = k;
    std::string values;
    for (CgSymbol *v : vars) {
      uint64_t s = SAMPLES[rest % n];
      rest /= n;
      a.set(v, s);
      b.set(v, s);
      values += std::string(" ") + v->s_lexname + "=" + std::to_string(a.get(v));
    }
    uint64_t ra = a.eval(original) & mask;
    if (a.undefined) continue;
    uint64_t rb = b.eval(rewritten) & mask;
    if (ra != rb) return "value " + std::to_string(ra) + " vs " + std::to_string(rb) + values;
    for (CgSymbol *v : vars)
      if (a.get(v) != b.get(v)) return std::string("object ") + v->s_lexname + values;
  }
  return "";
}

class Optim : public LowerTest {
 protected:
  // The case optimised; its text, with its meaning checked.
  std::string optimise(const Case &c) {
    CgNode *t = tree(c.pcode);
    if (t == nullptr) return "no tree";
    CgNode *original = treeCopy(t);
    CgNode *r = treeOptimize(t);
    std::string text = treeText(r);
    std::string diff = sameMeaning(original, r);
    EXPECT_EQ("", diff) << c.pcode << " gave " << text;
    return text;
  }
};

// The rewrites of the optimiser's rules, each on its simplest input.
const Case CASES[] = {
    // strength reduction: multiplication by powers of two, unsigned
    // division and remainder; signed division and remainder are kept
    {"* _a -> 8 `i", "<<(a,3)"},
    {"* _a -> -8 `i", "-U(<<(a,3))"},
    {"% _u -> 8 `ui", "&(u,7)"},
    {"/ _u -> 8 `ui", ">>(u,3)"},
    {"/ _a -> 8 `i", "/(a,8)"},
    {"% _a -> 8 `i", "%(a,8)"},
    {"% _ul -> 256 `ul", "&(ul,255)"},
    {"* _l -> 65536 `l", "<<(l,16)"},
    // re-association and linear terms
    {"+ + _a -> 1 `i -> 2 `i", "+(a,3)"},
    {"- + _a _b _a", "b"},
    {"+ * _a -> 2 `i * _a -> 3 `i", "*(a,5)"},
    {"+ ~ _a -> 1 `i", "-U(a)"},
    {"+ _a -> 0 `i", "a"},
    // assignments folded into their compound forms
    {"= _a + _a _b", "=+(a,b)"},
    {"= _a + _b _a", "=+(a,b)"},
    {"= _a | _a _b", "=|(a,b)"},
    {"= _a ~ _a", "=^(a,65535)"},
    {"= _a _a", "a"},
    // rotations of unsigned objects
    {"= _uc | << _uc -> 3 `uc >> _uc -> 5 `uc", "<<>=(uc,3)"},
    {"= _uc | << _uc -> 6 `uc >> _uc -> 2 `uc", ">><=(uc,2)"},
    {"= _u ^ << _u -> 4 `ui >> _u -> 12 `ui", "<<>=(u,4)"},
    // comparisons at the ends of a range
    {"<= _uc -> 255 `uc", "1"},
    {"> _uc -> 255 `uc", "0"},
    {"<= _uc -> 10 `uc", "<(uc,11)"},
    {"< -> 10 `uc _uc", ">=(uc,11)"},
    {"< _c -> -128 `c", "0"},
    {">= _c -> 127 `c", "==(c,127)"},
    {"== -> _uc `i -> 300 `i", "0"},
    {"> -> _uc `i -> 0 `i", "!=(uc,0)"},
    {"< -> -> _c `i `ui -> 100 `ui", "<(->(c,uc),100)"},
    {"< -> -> _c `i `ui -> 200 `ui", "<(->(->(c,i),ui),200)"},
    {"== ++ _a -> 1 `i -> 5 `i", "==(=+(a,1),6)"},
    // masks, shifts and conversions
    {"& _a -> 0 `i", "0"},
    {"& _u -> 65535 `ui", "u"},
    {">> << _u -> 4 `ui -> 2 `ui", "&(<<(u,2),16383)"},
    {">> _ul -> 8 `ul", "->(*U(+(&U(ul),1)),ul)"},
    {"<< _a -> 0 `i", "->(a,i)"},
    {"- -> 255 `i -> _uc `i", "->(~(uc),i)"},
    {"^ _a -> -1 `i", "~(a)"},
    {"| _a -> -1 `i", "-1"},
    {"* _um -> 4 `um", "<<(um,2)"},
    {"/ _um -> 16 `um", ">>(um,4)"},
    {"% _um -> 16 `um", "&(um,15)"},
    {"/ _m -> 16 `m", "/(m,16)"},
    // conditionals
    {"? != _a -> 0 `i : -> 1 `i -> 0 `i", "->(!=(a,0),i)"},
    {"? -> 1 `i : _a _b", "a"},
    {"&& _a -> 0 `i", "0"},
};

TEST_F(Optim, RewritesKeepTheirMeaning) {
  for (const Case &c : CASES) EXPECT_EQ(c.expected, optimise(c)) << c.pcode;
}

}  // namespace
