// The KOR18 rules that hand 32- and 24-bit multiply, divide and modulus to
// the run-time routines: the rewrite turns each operation into an ordinary call
// of the routine its signedness names, with the operands stored into the
// routine's parameters in order, the result converted back to the
// operation's type, and the call written as any other.
#include "select_fixture.h"

#include <map>
#include <string>

#include "vector.h"

#include "cg_optim.h"
#include "cg_tree.h"
#include "mach.h"

namespace {

// The routines as the run-time library declares them (one module each).
const char kRoutines[] =
    "Version 3.2 MORVEN Software Intermediate Code\n"
    "[v ___lmul `(ul ~T0 @X0 1 ef2`ul`ul ]\n"
    "{\n[e :U ___lmul ]\n[v _multiplier `ul ~T0 @X0 1 r1 ]\n"
    "[v _multiplicand `ul ~T0 @X0 1 r2 ]\n[f ]\n[e :UE 1 ]\n}\n"
    "[v ___lldiv `(ul ~T0 @X0 1 ef2`ul`ul ]\n"
    "{\n[e :U ___lldiv ]\n[v _dividend `ul ~T0 @X0 1 r1 ]\n"
    "[v _divisor `ul ~T0 @X0 1 r2 ]\n[f ]\n[e :UE 2 ]\n}\n"
    "[v ___llmod `(ul ~T0 @X0 1 ef2`ul`ul ]\n"
    "{\n[e :U ___llmod ]\n[v _dividend `ul ~T0 @X0 1 r1 ]\n"
    "[v _divisor `ul ~T0 @X0 1 r2 ]\n[f ]\n[e :UE 3 ]\n}\n"
    "[v ___aldiv `(l ~T0 @X0 1 ef2`l`l ]\n"
    "{\n[e :U ___aldiv ]\n[v _dividend `l ~T0 @X0 1 r1 ]\n"
    "[v _divisor `l ~T0 @X0 1 r2 ]\n[f ]\n[e :UE 4 ]\n}\n"
    "[v ___almod `(l ~T0 @X0 1 ef2`l`l ]\n"
    "{\n[e :U ___almod ]\n[v _dividend `l ~T0 @X0 1 r1 ]\n"
    "[v _divisor `l ~T0 @X0 1 r2 ]\n[f ]\n[e :UE 5 ]\n}\n"
    "[v ___aslmul `(ul ~T0 @X0 1 ef2`*ul`ul ]\n"
    "{\n[e :U ___aslmul ]\n[v _object `*ul ~T0 @X0 1 r1 ]\n"
    "[v _operand `ul ~T0 @X0 1 r2 ]\n[f ]\n[e :UE 6 ]\n}\n"
    "[v ___tmul `(um ~T0 @X0 1 ef2`um`um ]\n"
    "{\n[e :U ___tmul ]\n[v _multiplier `um ~T0 @X0 1 r1 ]\n"
    "[v _multiplicand `um ~T0 @X0 1 r2 ]\n[f ]\n[e :UE 7 ]\n}\n"
    "[v ___ltdiv `(um ~T0 @X0 1 ef2`um`um ]\n"
    "{\n[e :U ___ltdiv ]\n[v _dividend `um ~T0 @X0 1 r1 ]\n"
    "[v _divisor `um ~T0 @X0 1 r2 ]\n[f ]\n[e :UE 8 ]\n}\n"
    "[v ___ltmod `(um ~T0 @X0 1 ef2`um`um ]\n"
    "{\n[e :U ___ltmod ]\n[v _dividend `um ~T0 @X0 1 r1 ]\n"
    "[v _divisor `um ~T0 @X0 1 r2 ]\n[f ]\n[e :UE 9 ]\n}\n"
    "[v ___atdiv `(m ~T0 @X0 1 ef2`m`m ]\n"
    "{\n[e :U ___atdiv ]\n[v _dividend `m ~T0 @X0 1 r1 ]\n"
    "[v _divisor `m ~T0 @X0 1 r2 ]\n[f ]\n[e :UE 10 ]\n}\n"
    "[v ___atmod `(m ~T0 @X0 1 ef2`m`m ]\n"
    "{\n[e :U ___atmod ]\n[v _dividend `m ~T0 @X0 1 r1 ]\n"
    "[v _divisor `m ~T0 @X0 1 r2 ]\n[f ]\n[e :UE 11 ]\n}\n";

class Kor18Runtime : public SelectTest {
 protected:
  void SetUp() override {
    SelectTest::SetUp();
    sl = cg_types.t_long;
    ul = cg_types.t_ulong;
    a = global("_a", sl);
    b = global("_b", sl);
    ua = global("_ua", ul);
    ub = global("_ub", ul);
    sm = typeFromString("m");
    um = typeFromString("um");
    ta = global("_ta", sm);
    tb = global("_tb", sm);
    uta = global("_uta", um);
    utb = global("_utb", um);
    cgtest_readText(kRoutines);
    cg_run.curFunc = f;
    cgtest_clearMessages();
  }

  // The call a rewritten tree holds: the tree itself, or below a
  // conversion.
  static CgNode *callOf(CgNode *n) {
    while (n != nullptr && n->t_op == CONV) n = n->t_left;
    return n != nullptr && n->t_op == CALL ? n : nullptr;
  }
  static std::string callee(CgNode *call) {
    return call != nullptr && call->t_left != nullptr && call->t_left->t_op == ID
               ? symName(call->t_left->t_sym)
               : "";
  }
  // The parameters the call's argument stores assign (each written as
  // "*U" of "&U" of the parameter), with the values they store.
  static std::map<std::string, CgNode *> stores(CgNode *call) {
    std::map<std::string, CgNode *> out;
    CgNode *args = call != nullptr ? call->t_right : nullptr;
    if (args == nullptr || args->t_op != CALLARGS) return out;
    for (uint32_t i = 0; i < vec_size(args->t_list); ++i) {
      CgNode *st = static_cast<CgNode *>(vec_elementAt(args->t_list, i));
      CgNode *target = st->t_op == ASSIGN ? st->t_left : nullptr;
      if (target != nullptr && target->t_op == STAR && target->t_left != nullptr &&
          target->t_left->t_op == OP_ADDROF)
        target = target->t_left->t_left;
      if (target != nullptr && target->t_op == ID) out[symName(target->t_sym)] = st->t_right;
    }
    return out;
  }
  static bool isId(CgNode *n, CgSymbol *s) {
    while (n != nullptr && n->t_op == CONV) n = n->t_left;
    return n != nullptr && n->t_op == ID && n->t_sym == s;
  }

  CgType *sl = nullptr, *ul = nullptr, *sm = nullptr, *um = nullptr;
  CgSymbol *ta = nullptr, *tb = nullptr, *uta = nullptr, *utb = nullptr;
  CgSymbol *a = nullptr, *b = nullptr, *ua = nullptr, *ub = nullptr;
};

TEST_F(Kor18Runtime, OperationsBecomeCallsOfTheirRoutines) {
  struct Case {
    const char *op;
    int bits;
    bool isSigned;
    const char *routine;
    const char *first, *second;
  };
  const Case cases[] = {
      {"*", 32, true, "___lmul", "___lmul@multiplier", "___lmul@multiplicand"},
      {"*", 32, false, "___lmul", "___lmul@multiplier", "___lmul@multiplicand"},
      {"/", 32, true, "___aldiv", "___aldiv@dividend", "___aldiv@divisor"},
      {"/", 32, false, "___lldiv", "___lldiv@dividend", "___lldiv@divisor"},
      {"%", 32, true, "___almod", "___almod@dividend", "___almod@divisor"},
      {"%", 32, false, "___llmod", "___llmod@dividend", "___llmod@divisor"},
      {"*", 24, true, "___tmul", "___tmul@multiplier", "___tmul@multiplicand"},
      {"*", 24, false, "___tmul", "___tmul@multiplier", "___tmul@multiplicand"},
      {"/", 24, true, "___atdiv", "___atdiv@dividend", "___atdiv@divisor"},
      {"/", 24, false, "___ltdiv", "___ltdiv@dividend", "___ltdiv@divisor"},
      {"%", 24, true, "___atmod", "___atmod@dividend", "___atmod@divisor"},
      {"%", 24, false, "___ltmod", "___ltmod@dividend", "___ltmod@divisor"},
  };
  for (const Case &c : cases) {
    CgSymbol *l = c.bits == 32 ? (c.isSigned ? a : ua) : (c.isSigned ? ta : uta);
    CgSymbol *r = c.bits == 32 ? (c.isSigned ? b : ub) : (c.isSigned ? tb : utb);
    CgNode *t = cg_rewrite(op("=", id(l), op(c.op, id(l), id(r))));
    ASSERT_NE(nullptr, t);
    ASSERT_EQ(ASSIGN, t->t_op) << c.op;
    // the value keeps the operation's type
    EXPECT_EQ(typeUnqual(l->s_type), typeUnqual(t->t_right->t_type)) << c.routine << c.isSigned;
    CgNode *call = callOf(t->t_right);
    ASSERT_NE(nullptr, call) << c.routine << c.isSigned;
    EXPECT_EQ(c.routine, callee(call));
    // the routine is called for its value: its return store is kept even
    // where no call of it stands in the program's source
    EXPECT_TRUE(call->t_left->t_sym->s_track & TR_VALUE_CALL) << c.routine;
    auto s = stores(call);
    ASSERT_EQ(2u, s.size()) << c.routine;
    EXPECT_TRUE(isId(s[c.first], l)) << c.routine;
    EXPECT_TRUE(isId(s[c.second], r)) << c.routine;
  }
  for (const std::string &m : cgtest_messages()) ADD_FAILURE() << m;
}

TEST_F(Kor18Runtime, AWideResultIsReadFromTheParameterArea) {
  // A call of a routine of the type's width, its arguments stored into
  // globals that stand for the parameters (whose places the compiled
  // stack gives), and its result assigned.
  auto callCode = [&](const char *routine, CgType *type, CgSymbol *l, CgSymbol *r) {
    CgSymbol *fn = symLookup(routine);
    CgSymbol *first = global("_p1", type), *second = global("_p2", type);
    CgSymbol *result = global("_res", type);
    CgNode *args = nodeNew();
    args->t_op = CALLARGS;
    args->t_type = cg_types.t_void;
    args->t_list = vec_new();
    args->t_left = nodeNew();
    args->t_left->t_op = EMPTY;
    args->t_left->t_type = cg_types.t_void;
    vec_add(args->t_list, op("=", id(first), id(l)));
    vec_add(args->t_list, op("=", id(second), id(r)));
    CgNode *call = op("(", id(fn), args, type);
    call->t_funptr = fn;
    return code(op("=", id(result), call));
  };
  EXPECT_EQ(
      "\tmovff\t(_ua),(_p1)\n\tmovff\t(_ua+1),(_p1+1)\n\tmovff\t(_ua+2),(_p1+2)\n"
      "\tmovff\t(_ua+3),(_p1+3)\n\tmovff\t(_ub),(_p2)\n\tmovff\t(_ub+1),(_p2+1)\n"
      "\tmovff\t(_ub+2),(_p2+2)\n\tmovff\t(_ub+3),(_p2+3)\n\tcall\t___lmul\n"
      "\tmovff\t(?___lmul),(_res)\n\tmovff\t(?___lmul+1),(_res+1)\n"
      "\tmovff\t(?___lmul+2),(_res+2)\n\tmovff\t(?___lmul+3),(_res+3)\n",
      callCode("___lmul", ul, ua, ub));
  EXPECT_EQ(
      "\tmovff\t(_uta),(_p1)\n\tmovff\t(_uta+1),(_p1+1)\n\tmovff\t(_uta+2),(_p1+2)\n"
      "\tmovff\t(_utb),(_p2)\n\tmovff\t(_utb+1),(_p2+1)\n\tmovff\t(_utb+2),(_p2+2)\n"
      "\tcall\t___ltdiv\n\tmovff\t(?___ltdiv),(_res)\n\tmovff\t(?___ltdiv+1),(_res+1)\n"
      "\tmovff\t(?___ltdiv+2),(_res+2)\n",
      callCode("___ltdiv", um, uta, utb));
  for (const std::string &m : cgtest_messages()) ADD_FAILURE() << m;
}

TEST_F(Kor18Runtime, NarrowerOperationsStayInline) {
  // words and bytes keep their inline rules; 32-bit addition has its own
  CgNode *t = op("/", id(w), id(w2));
  EXPECT_EQ(t, cg_rewrite(t));
  CgNode *sum = op("+", id(a), id(b));
  EXPECT_EQ(sum, cg_rewrite(sum));
}

TEST_F(Kor18Runtime, CompoundAssignments) {
  // *= passes the object's address to the routine that stores the product
  CgNode *t = cg_rewrite(op("=*", id(a), id(b)));
  CgNode *call = callOf(t);
  ASSERT_NE(nullptr, call);
  EXPECT_EQ("___aslmul", callee(call));
  auto s = stores(call);
  ASSERT_EQ(2u, s.size());
  CgNode *address = s["___aslmul@object"];
  while (address != nullptr && address->t_op == CONV) address = address->t_left;
  ASSERT_NE(nullptr, address);
  EXPECT_EQ(OP_ADDROF, address->t_op);
  EXPECT_TRUE(isId(address->t_left, a));
  EXPECT_TRUE(isId(s["___aslmul@operand"], b));
  // /= and %= assign the routine's result to the object
  for (const char *o : {"=/", "=%"}) {
    CgNode *d = cg_rewrite(op(o, id(ua), id(ub)));
    ASSERT_EQ(ASSIGN, d->t_op) << o;
    EXPECT_TRUE(isId(d->t_left, ua));
    EXPECT_EQ(std::string(o) == "=/" ? "___lldiv" : "___llmod", callee(callOf(d->t_right)));
  }
  // 24-bit *= has no routine of its own: an assignment of the product
  CgNode *m = cg_rewrite(op("=*", id(ta), id(tb)));
  ASSERT_EQ(ASSIGN, m->t_op);
  EXPECT_TRUE(isId(m->t_left, ta));
  EXPECT_EQ("___tmul", callee(callOf(m->t_right)));
  EXPECT_EQ(typeUnqual(sm), typeUnqual(m->t_right->t_type));
  // ... but not when reading the object again would repeat a side effect
  CgSymbol *p = global("_p", typeDerive(ul, T_PTR));
  CgNode *inc = op("=/", op("*U", op("++", id(p), num(4, cg_types.t_int)), nullptr, ul), id(ub));
  EXPECT_EQ(inc, cg_rewrite(inc));
  for (const std::string &m : cgtest_messages()) ADD_FAILURE() << m;
}

TEST_F(Kor18Runtime, ArithmeticLetters) {
  EXPECT_EQ('a', mach_arithLetter(id(a)));
  EXPECT_EQ('l', mach_arithLetter(id(ua)));
  EXPECT_EQ('a', mach_arithLetter(id(w)));
  EXPECT_EQ('l', mach_arithLetter(id(x)));
  EXPECT_EQ('f', mach_arithLetter(num(0, cg_types.t_double)));
  EXPECT_EQ('\0', mach_arithLetter(num(0, cg_types.t_void)));
}

}  // namespace
