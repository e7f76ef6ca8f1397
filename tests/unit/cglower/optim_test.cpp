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
    // The last pass changed nothing: rules that undo each other would
    // change the tree at every pass.
    EXPECT_EQ(0, cg_nodes.treeChanged) << c.pcode << " does not settle: " << text;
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
    {"^ | -> _uc `i -> -32768 `i -> _uc2 `i", "^(|(->(uc,i),32768),->(uc2,i))"},
    {"^ / -> _uc `i -> -3 `i -> _uc2 `i", "^(/(->(uc,i),-3),->(uc2,i))"},
    {"* | -> _uc `ul -> 65536 `ul -> _uc2 `ul", "*(|(->(uc,ul),65536),->(uc2,ul))"},
    {">> >> _a -> 3 `i -> 4 `i", ">>(a,7)"},
    {">> >> _a -> 8 `i -> 8 `i", ">>(>>(a,8),8)"},
    {"<< << _u -> 9 `ui -> 7 `ui", "<<(<<(u,9),7)"},
    {">> >> _u -> 15 `ui -> 1 `ui", ">>(>>(u,15),1)"},
    {"- -> 255 `i -> _uc `i", "->(~(uc),i)"},
    {"- -> 65535 `ul -> _u `ul", "->(~(u),ul)"},
    {"- -> 65535 `ul -> _a `ul", "-(65535,->(a,ul))"},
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

// One case for each operator rule that the table above leaves out, by
// operator family.
const Case RULES[] = {
    // logical and bit operators
    {"! == _a _b", "!=(a,b)"},
    {"&& != _a -> 0 `i -> 1 `i", "!=(a,0)"},
    {"|| -> 0 `i != _a -> 0 `i", "!=(a,0)"},
    {"|| _a -> 1 `i", "1"},
    {"| _a -> 0 `i", "a"},
    {"| _uc -> 255 `uc", "255"},
    {"^ _a -> 0 `i", "a"},
    {"^ _uc -> 255 `uc", "~(uc)"},
    // comparisons: constants move right, ranges end in constants or in
    // equality tests
    {"> -> 5 `i _a", "<(a,5)"},
    {"> -> 5 `ui _u", "<(u,5)"},
    {"<= _a -> 10 `i", "<(a,11)"},
    {"> _c -> -128 `c", "!=(c,-128)"},
    {"<= _c -> 127 `c", "1"},
    {"> _u -> 0 `ui", "!=(u,0)"},
    {"<= _u -> 0 `ui", "==(u,0)"},
    {"< _u -> 0 `ui", "0"},
    {"< -> 0 `ui _u", "!=(u,0)"},
    {"< _uc -> 255 `uc", "!=(uc,255)"},
    {"< _u -> 1 `ui", "==(u,0)"},
    {"< -> 255 `uc _uc", "0"},
    {"< -> 254 `uc _uc", "==(uc,255)"},
    {"< _c -> 127 `c", "!=(c,127)"},
    {"< -> 127 `c _c", "0"},
    {"< -> 126 `c _c", "==(c,127)"},
    {">= _u -> 0 `ui", "1"},
    {">= -> 0 `ui _u", "==(u,0)"},
    {">= _uc -> 255 `uc", "==(uc,255)"},
    {">= _u -> 1 `ui", "!=(u,0)"},
    {">= -> 255 `uc _uc", "1"},
    {">= -> 254 `uc _uc", "!=(uc,255)"},
    {">= -> 9 `uc _uc", "<(uc,10)"},
    {">= _c -> -128 `c", "1"},
    {">= -> 126 `c _c", "!=(c,127)"},
    {">= -> 5 `c _c", "<(c,6)"},
    // additive operators
    {"+ _a _a", "<<(a,1)"},
    {"+ -U _a -U _b", "-U(+(a,b))"},
    {"+U _a", "a"},
    {"- _a -U _b", "+(a,b)"},
    {"- -U _a _b", "-U(+(a,b))"},
    {"- -> 65535 `ui _u", "~(u)"},
    {"- -> -1 `i _a", "~(a)"},
    {"- _a -> 3 `i", "+(a,-3)"},
    {"- _a -> 0 `i", "->(a,i)"},
    {"=- _a -> 3 `i", "=+(a,-3)"},
    {"=- _u -> 3 `ui", "=-(u,3)"},
    {"=+ _a -> 0 `i", "->(a,i)"},
    {"- * _a -> 3 `i * _a -> 3 `i", "0"},
    {"+ + _a _b - _x _a", "+(x,b)"},
    // a term scaled by a negative power of two is subtracted shifted
    {"- _u << _v -> 3 `ui", "-(u,<<(v,3))"},
    {"- _a * _b -> 8 `i", "-(a,<<(b,3))"},
    {"- - _u << _v -> 3 `ui -> 1 `ui", "+(-(u,<<(v,3)),65535)"},
    {"- - _u << _v -> 2 `ui << _v -> 3 `ui", "+(*(v,-12),u)"},
    {"- _ul << _l -> 4 `ul", "-(ul,<<(l,4))"},
    {"- -> 0 `ui << _v -> 3 `ui", "-(0,<<(v,3))"},
    {"- _uc * _uc2 -> 8 `uc", "-(uc,*(uc2,8))"},
    // a product that has no shift keeps its negative factor
    {"+ * -> _uc `ui -> -32768 `i -> 32768 `ui", "+(*(->(uc,ui),-32768),32768)"},
    {"+ * -> _uc `ui -> -8 `i _u", "-(u,*(->(uc,ui),8))"},
    {"- _u * -> _uc `ui -> 8 `ui", "-(u,*(->(uc,ui),8))"},
    // every term subtracted but the constant: the sum starts from it
    {"+ - -U _u _v -> 1 `ui", "-(-(1,u),v)"},
    {"+ - -U _a * _b _x -> 5 `i", "-(-(5,*(b,x)),a)"},
    {"- - -> 7 `ui _u << _v -> 2 `ui", "-(-(7,u),<<(v,2))"},
    // and without a constant the sum is negated
    {"- - -U _a _b _x", "-U(+(+(a,b),x))"},
    {"- -U _u * _v -> 3 `ui", "-U(+(*(v,3),u))"},
    // multiplicative operators
    {"* -> _uc `ul -> _uc2 `ul", "->(*(->(uc,ui),->(uc2,ui)),ul)"},
    {"/ -U _a -> 4 `i", "/(a,-4)"},
    {"=/ _u -> 70000 `ul", "=(u,0)"},
    {"=* _a -> 1 `i", "->(a,i)"},
    {"=* _a -> 4 `i", "=<<(a,2)"},
    {"=% _u -> 8 `ui", "=&(u,7)"},
    {"=/ _u -> 16 `ui", "=>>(u,4)"},
    {"% _a -> 0 `i", "%(a,0)"},
    {"* _a -> 0 `i", "0"},
    {"=* _a -> 0 `i", "=(a,0)"},
    {"=& _a -> 0 `i", "=(a,0)"},
    {"=& _a -> -1 `i", "a"},
    {"& _uc -> 511 `i", "uc"},
    {"& -> _uc `i -> 255 `i", "->(uc,i)"},
    // shifts
    {"<< _uc -> 8 `uc", "0"},
    {"<< -> _c `i -> 8 `i", "<<(->(->(c,uc),i),8)"},
    {"<< | _u -> 3 `ui -> 2 `ui", "|(<<(u,2),12)"},
    {"<< + _u -> 3 `ui -> 2 `ui", "+(<<(u,2),12)"},
    {">> & _u -> 240 `ui -> 4 `ui", "&(>>(u,4),15)"},
    {">> & _a -> 240 `i -> 4 `i", "&(>>(a,4),15)"},
    {">> & _a -> -32768 `i -> 2 `i", ">>(&(a,32768),2)"},
    {">> & _u -> -32768 `ui -> 2 `ui", "&(>>(u,2),8192)"},
    {">> << _u -> 2 `ui -> 4 `ui", "&(>>(u,2),4095)"},
    {">> _a -> 0 `i", "->(a,i)"},
    {"=<< _a -> 0 `i", "->(a,i)"},
    {"=<< _uc -> 8 `uc", "=(uc,0)"},
    // assignments and sequences
    {"= _a -> _b `i", "=(a,b)"},
    {"= _uc ^ << _uc -> 2 `uc >> _uc -> 6 `uc", "<<>=(uc,2)"},
    {"= _u + << _u -> 1 `ui >> _u -> 15 `ui", "<<>=(u,1)"},
    {"; _a _b", "b"},
    {"; + _a _b _x", "x"},
    {"; ++ _a -> 1 `i _b", ";(=+(a,1),b)"},
    // conditionals
    {"? != _a -> 0 `i : -> 0 `i -> 1 `i", "->(==(a,0),i)"},
    {"? -> 0 `i : _a _b", "b"},
};

TEST_F(Optim, EveryOperatorRuleKeepsItsMeaning) {
  for (const Case &c : RULES) EXPECT_EQ(c.expected, optimise(c)) << c.pcode;
}

// An operator whose low bytes depend only on low bytes may hold an operand
// of another type of its size (the lowering drops (long) from (long)u
// under a long "+"): an identity of the operator (x + 0, x | 0, x ^ 0,
// x & all ones) leaves the operand with the operator's type, so that the
// comparison above it stays signed.  The operand is a variable or a known
// constant.
TEST_F(Optim, IdentityKeepsTheOperatorsType) {
  struct Retyped {
    const char *operation;  // p-code of the operator, read with its operand's type
    const char *type;       // the type the operator is given
    const char *other;      // what it is compared with
  };
  const Retyped cases[] = {
      {"+ -> _c `ul -> 0 `ul", "l", "_l"},       {"| -> _c `ul -> 0 `ul", "l", "_l"},
      {"^ -> _c `ul -> 0 `ul", "l", "_l"},       {"& -> _c `ul -> -1 `ul", "l", "_l"},
      {"+ -> -> -1 `c `ul -> 0 `ul", "l", "_l"}, {"+ -> -> -128 `c `ul -> 0 `ul", "l", "-> 5 `l"},
      {"+ -> _c `ui -> 0 `ui", "i", "_a"},       {"+ -> -> -117 `i `ui -> 0 `ui", "i", "_a"},
  };
  for (const Retyped &c : cases) {
    CgNode *t = tree(std::string("< ") + c.operation + " " + c.other);
    ASSERT_NE(nullptr, t) << c.operation;
    t->t_left->t_type = typeFromString(c.type);
    CgNode *original = treeCopy(t);
    CgNode *r = treeOptimize(t);
    EXPECT_EQ("", sameMeaning(original, r)) << c.operation << " gave " << treeText(r);
  }
}

// The rules of bit values: bit operators become logical ones, and
// comparisons of bits with constants become the bit or its negation.
TEST_F(Optim, BitValues) {
  cgtest_readText("Version 3.2\n\"1 w.c\n[v _bit `b ~T0 @X0 1 e ]\n[v _bit2 `b ~T0 @X0 1 e ]\n");
  const Case cases[] = {
      {"~ _bit", "!(bit)"},
      {"& _bit _bit2", "&&(bit,bit2)"},
      {"| _bit _bit2", "||(bit,bit2)"},
      {"^ _bit _bit2", "!=(bit,bit2)"},
      {"+ _bit _bit2", "!=(bit,bit2)"},
      {"- _bit _bit2", "!=(bit,bit2)"},
      {"== _bit -> 1 `b", "bit"},
      {"!= _bit -> 0 `b", "bit"},
      {"== -> _bit `i -> 1 `i", "bit"},
      {"== -> _bit `i -> 0 `i", "!(bit)"},
      {"!= -> _bit `i -> 1 `i", "!(bit)"},
      {"| -> _bit `i -> _bit2 `i", "->(||(bit,bit2),i)"},
      {"& -> _bit `i -> 2 `i", "0"},
  };
  for (const Case &c : cases) EXPECT_EQ(c.expected, optimise(c)) << c.pcode;
}

}  // namespace
