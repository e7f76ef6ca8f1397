// The KOR18 rules on small trees: the code the selector writes for byte and
// word assignments, arithmetic in W and in temporaries, conditions and
// branches; and the same code assembled, linked and run on the test
// simulator, where it must compute what C computes.
#include "select_fixture.h"

#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <sstream>

#include "stringcache.h"
#include "vector.h"

#include "cg_varspace.h"
#include "kor18_md.h"
#include "kor18_storage.h"
#include "kor18sim.h"
#include "mach.h"

namespace {

// Plain char stands for the signed byte here: the expected values below read bit 7 of such an
// object as its sign, so a stored 200 counts as -56.
CgType *signedChar() { return cg_types.t_char; }
CgType *unsignedInt() { return typeFindBasic(2, ARITH_UNSIGNED); }

// Gives the rule tests variables at fixed addresses and a way to run what the selector wrote. A
// test declares its objects with variable() or place(), collects assembly text with code() or
// codeOf(), and hands the text to runs(). The objects must be placed before runs() is called,
// because it defines their names from addresses_; a name used in the code but never placed has no
// definition there.
class Kor18Rules : public SelectTest {
 protected:
  void SetUp() override {
    SelectTest::SetUp();
    // The bank number must agree with the addresses placed in a space, since the selector goes by
    // the number and the simulator by the address: z at 0x150 has 1 as its upper byte and so
    // belongs to bank1_.
    common_.v_bank = BANK_ACCESS;
    bank1_.v_bank = 1;
    bank2_.v_bank = 2;
    // x and y are read as bytes, w and w2 as words that fill 0x22-0x23 and 0x24-0x25. Tests that
    // add objects of their own in the access bank while still using these start at 0x26.
    place(x, 0x20, &common_);
    place(y, 0x21, &common_);
    place(w, 0x22, &common_);
    place(w2, 0x24, &common_);
    z = variable("_z", cg_types.t_uchar, 0x150, &bank1_);
    // Selection state outlives a single tree, so it is dropped before each test. A bank still
    // remembered from earlier code would suppress a movlb, and the texts compared below would then
    // depend on the order in which the tests run.
    kor18_codeReset();
    mach_forgetAll(nullptr);
    cgtest_clearMessages();
  }
  // Places an object in a space of data memory (space number 1; objects
  // in program memory are read through the table pointer).
  void place(CgSymbol *s, uint32_t address, CgVarspace *space) {
    // The symbol keeps a pointer to the space and not a copy, so the space has to live as long as
    // code is selected for the symbol, and a later change of its bank affects the objects already
    // placed in it.
    space->v_space = 1;
    s->s_space = space;
    // Placing a second object under the same name replaces the address, and one equ line comes out
    // for the name.
    addresses_[symName(s)] = address;
  }
  // Declares a global and places it in one step. Nothing checks for overlap with objects placed
  // earlier; choosing free addresses is up to the caller.
  CgSymbol *variable(const char *name, CgType *type, uint32_t address, CgVarspace *space) {
    CgSymbol *s = global(name, type);
    place(s, address, space);
    return s;
  }
  static CgNode *konst(int64_t v, CgType *t) { return num(v, t); }
  static CgNode *label(int64_t n) { return num(n, cg_types.t_int); }
  static CgNode *assign(CgSymbol *s, CgNode *value) { return op("=", id(s), value); }
  // A switch node over its cases: a chain of "," whose left operands are
  // "$" of a case value and its label, ended by the default label.
  static CgNode *switchOf(CgNode *value, const std::vector<std::pair<int64_t, uint32_t>> &cases,
                          uint32_t defaultLabel) {
    // The case values take the type of the tested expression, so both sides of each comparison
    // have the same width.
    CgType *t = value->t_type;
    // The chain is built from its end, starting with the default label and walking the cases
    // backwards, which leaves the first case outermost. Cases (1, L1) and (2, L2) with default D
    // give ","("$"(1, L1), ","("$"(2, L2), D)). With no cases the list is just the default label.
    CgNode *list = num(defaultLabel, cg_types.t_int);
    for (auto it = cases.rbegin(); it != cases.rend(); ++it) {
      CgNode *c = op("$", num(it->first, t), num(it->second, cg_types.t_int));
      list = op(",", c, list, cg_types.t_void);
    }
    return op("[\\", value, list, cg_types.t_void);
  }

  // The code of a list of statement trees.
  std::string codeOf(const std::vector<CgNode *> &trees) {
    // The trees are selected strictly in the given order. What one tree leaves known, such as the
    // selected bank, carries over into the next, so joining texts selected in another order could
    // give a program with a wrong bank.
    std::string text;
    for (CgNode *t : trees) text += code(t);
    return text;
  }

  // Assembles the code with the variables' addresses, links it at 0,
  // makes the HEX file and runs it on the simulator until it sleeps.
  bool runs(const std::string &body, Sim &sim) {
    // Returns true only when the program reached its sleep. On the other paths a test failure has
    // already been recorded, so callers simply return, and they read results from sim only after
    // true.
    std::string dir = cgtest_tempDir();
    std::ostringstream src;
    src << "\tpsect\ttext,class=CODE,delta=1\n";
    // Addresses are written in hexadecimal behind a leading 0, so that the assembler would still
    // see a number if the first digit were a letter: 0x150 becomes 0150h.
    for (const auto &[name, address] : addresses_)
      src << name << "\tequ\t0" << std::hex << address << "h\n";
    // the compiler's temporaries and the special function registers the
    // templates name
    src << "btemp\tequ\t040h\nwreg\tequ\t0FE8h\nstatus\tequ\t0FD8h\nprodl\tequ\t0FF3h\n"
        << "prodh\tequ\t0FF4h\nfsr0l\tequ\t0FE9h\nfsr0h\tequ\t0FEAh\nindf0\tequ\t0FEFh\n"
        << "postinc0\tequ\t0FEEh\npostdec0\tequ\t0FEDh\n"
        // the function's own temporaries, where the classes run out
        << "??_f\tequ\t060h\n"
        // the macros of the assembly header that the templates use
        << "skipnz macro\n\tbtfsc\tstatus,2\nendm\nskipnc macro\n\tbtfsc\tstatus,0\nendm\n"
        << "clrc   macro\n\tbcf\tstatus,0\nendm\n"
        << body << "\tsleep\n\tend\n";
    std::string as = dir + "/prog.as";
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before the assembler opens it.
    std::ofstream(as) << src.str();
    std::string bin = std::string(ZV_CGTEST_VERSION_DIR) + "/kor/bin/";
    // The tools are joined with && so that a step runs only when the one before it succeeded, and
    // each writes a log of its own. The cd puts the object, HEX and log files beside the source in
    // the temporary directory.
    std::string cmd = "cd " + dir + " && " + bin +
                      "askor18 -mcpu=18F2A64 prog.as > asm.log 2>&1 && " + bin +
                      "kelink -Ptext=0 -Olinked.obj prog.obj > link.log 2>&1 && " + bin +
                      "objhexer linked.obj prog.hex > hex.log 2>&1";
    if (system(cmd.c_str()) != 0) {
      // Gathers whatever logs there are. A step that was never reached has written none, and
      // opening the absent file simply adds nothing to the text.
      std::string log;
      for (const char *f : {"/asm.log", "/link.log", "/hex.log"}) {
        std::ifstream in(dir + f);
        log += std::string(std::istreambuf_iterator<char>(in), {});
      }
      ADD_FAILURE() << "the code does not assemble or link:\n" << log;
      return false;
    }
    // The device has to be the one named to the assembler with -mcpu above, or code and simulator
    // would disagree about the part.
    sim_init(sim, sim_findDevice("18F2A64"));
    std::string error;
    if (!sim_loadHexFile(sim, dir + "/prog.hex", error)) {
      ADD_FAILURE() << error;
      return false;
    }
    sim_reset(sim);
    // The run is expected to end at the sleep that was appended to the body. Any other stop, such
    // as using up the limit given here, is reported with the simulator's own text and makes the
    // result false.
    SimStop stop = sim_run(sim, 1000000);
    EXPECT_EQ(SimStop::Sleep, stop) << sim_stopText(sim);
    return stop == SimStop::Sleep;
  }

  // Members and not locals, because the symbols placed in them hold pointers to them until the
  // test is over.
  CgVarspace common_{}, bank1_{}, bank2_{};
  CgSymbol *z = nullptr;
  // Address of each placed object by its assembly name. This is the single link between the
  // symbols of the trees and the memory that the simulator shows.
  std::map<std::string, uint32_t> addresses_;
};

TEST_F(Kor18Rules, ByteAssignments) {
  // One movff copies memory to memory, so W is left alone; a constant zero is written by clrf,
  // again without loading W.
  EXPECT_EQ("\tmovff\t(_y),(_x)\n", code(assign(x, id(y))));
  EXPECT_EQ("\tclrf\t(_x)^00h,c\n", code(assign(x, konst(0, cg_types.t_uchar))));
  // a banked object: the bank is selected once while it is known
  std::string twice = codeOf(
      {op("=+", id(z), konst(1, cg_types.t_uchar)), op("=-", id(z), konst(1, cg_types.t_uchar))});
  // The instruction carries only the low eight bits of the address, hence the &0ffh: z at 0x150 is
  // reached as 0x50 once movlb has selected bank 1.
  EXPECT_NE(std::string::npos, twice.find("incf\t(_z)&0ffh,f"));
  EXPECT_NE(std::string::npos, twice.find("decf\t(_z)&0ffh,f"));
  // The first and the last position found are equal when movlb occurs no more than once, so a
  // second bank selection makes this fail.
  EXPECT_EQ(twice.find("movlb"), twice.rfind("movlb")) << twice;
  // after a label nothing is known of the bank
  mach_forgetAll(nullptr);
  std::string afterLabel = codeOf({op("=+", id(z), konst(1, cg_types.t_uchar)), op(":U", label(7)),
                                   op("=+", id(z), konst(1, cg_types.t_uchar))});
  // Different positions mean at least two movlb. The code behind the label needs its own, because
  // a jump may arrive there with another bank selected.
  EXPECT_NE(afterLabel.find("movlb"), afterLabel.rfind("movlb")) << afterLabel;
  EXPECT_NE(std::string::npos, afterLabel.find("\nl7:")) << afterLabel;
  EXPECT_TRUE(numbers().empty());
}

TEST_F(Kor18Rules, WordOperationsGoStraightToMemory) {
  CgType *uw = unsignedInt();
  // The low byte comes first, as addwf sets the carry that addwfc takes in for the high byte. The
  // moves in between must leave the carry alone. The constant is split the same way: 034h for the
  // low byte and 012h for the high byte of 0x1234.
  EXPECT_EQ(
      "\tmovlw\t034h\n\taddwf\t(_w2)^00h,c,w\n\tmovwf\t(_w)^00h,c\n"
      "\tmovlw\t012h\n\taddwfc\t(_w2+1)^00h,c,w\n\tmovwf\t(_w+1)^00h,c\n",
      code(assign(w, op("+", id(w2), konst(0x1234, uw)))));
  // The difference of two variables must also go through W alone: no temporary is named, and the
  // high byte is taken with subwfb so that the borrow of the low byte counts.
  std::string sub = code(assign(w, op("-", id(w2), id(w))));
  EXPECT_EQ(std::string::npos, sub.find("btemp")) << sub;
  EXPECT_NE(std::string::npos, sub.find("subwfb\t(_w2+1)^00h,c,w")) << sub;
}

TEST_F(Kor18Rules, ByteTestAgainstZeroIsOneSkip) {
  // tstfsz skips the goto when x is zero, so the branch to l3 is taken exactly when the != holds.
  // Neither a load into W nor a compare is needed.
  std::string c =
      code(op("$", op("!=", id(x), konst(0, cg_types.t_uchar), cg_types.t_bit), label(3)));
  EXPECT_NE(std::string::npos, c.find("tstfsz\t(_x)^00h,c\n")) << c;
  EXPECT_EQ(std::string::npos, c.find("movf")) << c;
  EXPECT_NE(std::string::npos, c.find("goto\tl3")) << c;
}

// One program per table: every case stores its operands, sets its result
// byte (in bank 2) to 1, branches over the store of 0 when the condition
// holds, and the simulator's memory then says what each condition gave.
TEST_F(Kor18Rules, ConditionsRunAsCDecidesThem) {
  // a and b are written as plain numbers and wrapped to the type of the case later, so one pair
  // serves both the signed and the unsigned run.
  struct Case {
    const char *op;
    bool isWord, isSigned, constRight;
    int64_t a, b;
  };
  std::vector<Case> cases;
  // Several pairs change their order with the sign. 200 is -56 as a signed byte, so 200 < 3 holds
  // only when signed; 127 < 128 holds only when unsigned, as 128 reads as -128. In the word table
  // 256 against 255 has the larger high byte but the smaller low byte, which catches a comparison
  // that looks at one byte alone.
  const int64_t bytePairs[][2] = {{3, 3}, {2, 3}, {3, 2}, {200, 3}, {0, 0}, {0, 255}, {127, 128}};
  const int64_t wordPairs[][2] = {{300, 300}, {299, 300}, {301, 300}, {-1, 5},
                                  {5, -1},    {0, 0},     {256, 255}, {-300, -299}};
  for (const char *o : {"==", "!=", "<", ">="})
    for (bool sgn : {false, true})
      for (bool constRight : {false, true}) {
        // Four operators, two signs and two kinds of right operand over 15 pairs make 240 cases.
        // With one result byte each they fill 0x200 to 0x2EF, so more than 256 cases would run out
        // of bank 2.
        for (const auto &p : bytePairs) cases.push_back({o, false, sgn, constRight, p[0], p[1]});
        for (const auto &p : wordPairs) cases.push_back({o, true, sgn, constRight, p[0], p[1]});
      }
  CgSymbol *sa = variable("_sa", signedChar(), 0x26, &common_);
  CgSymbol *sb = variable("_sb", signedChar(), 0x27, &bank1_);
  CgSymbol *ub = variable("_ub", cg_types.t_uchar, 0x151, &bank1_);
  CgSymbol *swa = variable("_swa", cg_types.t_int, 0x28, &common_);
  CgSymbol *swb = variable("_swb", cg_types.t_int, 0x152, &bank1_);
  CgSymbol *uwa = variable("_uwa", unsignedInt(), 0x2A, &common_);
  CgSymbol *uwb = variable("_uwb", unsignedInt(), 0x154, &bank1_);
  std::vector<CgSymbol *> results;
  std::string body;
  for (size_t i = 0; i < cases.size(); ++i) {
    const Case &c = cases[i];
    CgType *t = c.isWord ? (c.isSigned ? cg_types.t_int : unsignedInt())
                         : (c.isSigned ? signedChar() : cg_types.t_uchar);
    CgSymbol *a = c.isWord ? (c.isSigned ? swa : uwa) : (c.isSigned ? sa : x);
    CgSymbol *b = c.isWord ? (c.isSigned ? swb : uwb) : (c.isSigned ? sb : ub);
    std::string name = "_r" + std::to_string(i);
    // The symbol gets its name from the string cache and not from the local string, whose text is
    // gone at the end of this pass of the loop.
    CgSymbol *r = variable(cache_printf("%s", name.c_str()), cg_types.t_uchar,
                           0x200 + static_cast<uint32_t>(i), &bank2_);
    results.push_back(r);
    // With a constant on the right, b is still stored but not read. The store keeps the sequence
    // the same for both kinds of case.
    CgNode *right = c.constRight ? konst(c.b, t) : id(b);
    // For 3 == 3 the branch is taken and r keeps its 1; for 2 == 3 control falls through to the
    // store of 0. The label is 1000 plus the case number, so that labels stay distinct within the
    // one program that holds all the cases.
    body += codeOf({assign(a, konst(c.a, t)), assign(b, konst(c.b, t)),
                    assign(r, konst(1, cg_types.t_uchar)),
                    op("$", op(c.op, id(a), right, cg_types.t_bit), label(1000 + i)),
                    assign(r, konst(0, cg_types.t_uchar)), op(":U", label(1000 + i))});
  }
  ASSERT_TRUE(numbers().empty()) << body;
  Sim sim;
  if (!runs(body, sim)) return;
  for (size_t i = 0; i < cases.size(); ++i) {
    const Case &c = cases[i];
    int64_t bits = c.isWord ? 16 : 8;
    // Wraps a number to the width of the case and reads the top bit as the sign if the type is
    // signed. For a signed byte 200 the top bit is set, and 200 - 256 gives -56; for a word -1
    // unsigned the mask gives 65535.
    auto value = [&](int64_t v) {
      uint64_t u = static_cast<uint64_t>(v) & ((uint64_t{1} << bits) - 1);
      if (c.isSigned && (u >> (bits - 1))) return static_cast<int64_t>(u) - (int64_t{1} << bits);
      return static_cast<int64_t>(u);
    };
    int64_t a = value(c.a), b = value(c.b);
    std::string o = c.op;
    // The comparison is made on 64-bit values that already carry the right sign, so the host's own
    // conversions cannot change its outcome.
    bool holds = o == "==" ? a == b : o == "!=" ? a != b : o == "<" ? a < b : a >= b;
    EXPECT_EQ(holds ? 1 : 0, sim_readData(sim, 0x200 + static_cast<uint32_t>(i)))
        << a << " " << o << " " << b << (c.isWord ? " word" : " byte")
        << (c.isSigned ? " signed" : " unsigned") << (c.constRight ? " constant" : " variable");
  }
}

// Byte and word arithmetic: each case stores its result in bank 2.
TEST_F(Kor18Rules, ArithmeticRunsAsCComputesIt) {
  // One operation with its operands. constRight puts b into the tree as a constant instead of
  // reading it from memory, which can select other code for the same result.
  struct Case {
    const char *op;
    bool isWord, constRight;
    int64_t a, b;
  };
  std::vector<Case> cases;
  for (const char *o : {"+", "-", "&", "|", "^"})
    for (bool isWord : {false, true})
      for (bool constRight : {false, true}) {
        // The byte sum 200 + 100 is 300 and must come back as 44. The second pair borrows and
        // carries as well: 0x12 - 0xFE gives 0x14, and 0x1234 + 0xFEDC gives 0x1110 in a word.
        cases.push_back({o, isWord, constRight, 200, 100});
        cases.push_back({o, isWord, constRight, isWord ? 0x1234 : 0x12, isWord ? 0xFEDC : 0xFE});
      }
  for (bool constRight : {false, true}) {
    // 13 * 11 = 143 fits in a byte, while 200 * 3 = 600 must be cut to 88.
    cases.push_back({"*", false, constRight, 13, 11});
    cases.push_back({"*", false, constRight, 200, 3});
  }
  cases.push_back({"*", true, false, 0x1234, 0x0567});
  // The full product is 0xFFFE0001, of which a word keeps 1.
  cases.push_back({"*", true, false, 0xFFFF, 0xFFFF});
  cases.push_back({"*", true, false, 300, 200});
  for (bool constRight : {false, true}) {
    cases.push_back({"/", false, constRight, 200, 7});
    cases.push_back({"%", false, constRight, 200, 7});
    cases.push_back({"/", false, constRight, 255, 200});  // the remainder passes 255 while shifted
    cases.push_back({"%", false, constRight, 255, 200});
    // A dividend smaller than the divisor: the quotient is 0 and the remainder is the dividend
    // itself.
    cases.push_back({"/", false, constRight, 3, 10});
    cases.push_back({"%", false, constRight, 3, 10});
    cases.push_back({"/", false, constRight, 250, 1});
  }
  for (bool constRight : {false, true}) {
    cases.push_back({"/", true, constRight, 50000, 7});
    cases.push_back({"%", true, constRight, 50000, 7});
    cases.push_back(
        {"/", true, constRight, 65535, 40000});  // the remainder passes 65535 while shifted
    cases.push_back({"%", true, constRight, 65535, 40000});
    cases.push_back({"/", true, constRight, 3, 1000});
    cases.push_back({"%", true, constRight, 0x1234, 0x100});
  }
  // shifts by a count in memory, 0 included
  for (int64_t k : {0, 1, 5, 8}) {
    // A count of 0 must leave the value as it is, so a loop that shifts before it tests the count
    // would fail here. A count of 8 moves every bit of the byte out, and the expected result is 0
    // in both directions.
    cases.push_back({"<<", false, false, 0xB5, k});
    cases.push_back({">>", false, false, 0xB5, k});
  }
  for (int64_t k : {0, 3, 9, 15}) {
    // Counts of 9 and 15 carry bits across the byte boundary: 0xB5A3 >> 9 is 0x5A.
    cases.push_back({"<<", true, false, 0xB5A3, k});
    cases.push_back({">>", true, false, 0xB5A3, k});
  }
  for (int64_t k : {1, 3, 7}) {
    cases.push_back({"<<", false, true, 0xB5, k});
    cases.push_back({">>", false, true, 0xB5, k});
    cases.push_back({"<<", true, true, 0xB5A3, k});
    cases.push_back({">>", true, true, 0xB5A3, k});
  }
  CgSymbol *wb = variable("_wb", cg_types.t_int, 0x158, &bank1_);
  std::string body;
  for (size_t i = 0; i < cases.size(); ++i) {
    const Case &c = cases[i];
    CgType *t = c.isWord ? unsignedInt() : cg_types.t_uchar;
    // The operands come from different places on purpose of coverage: a in the access bank, b in
    // bank 1 and the result in bank 2, so the code has to change banks within one statement.
    CgSymbol *a = c.isWord ? w2 : y;
    CgSymbol *b = c.isWord ? wb : z;
    // Slots are two bytes apart even for byte results, which keeps the address a plain function of
    // the case number. The 101 cases end at 0x2C9; bank 2 has room for 128.
    CgSymbol *r =
        variable(cache_printf("_q%zu", i), t, 0x200 + 2 * static_cast<uint32_t>(i), &bank2_);
    // A constant shift count is typed as an unsigned byte even when the shifted value is a word;
    // other constants take the type of the operation.
    bool shift = c.op[0] == '<' || c.op[0] == '>';
    CgNode *right = c.constRight ? konst(c.b, shift ? cg_types.t_uchar : t) : id(b);
    body += codeOf(
        {assign(a, konst(c.a, t)), assign(b, konst(c.b, t)), assign(r, op(c.op, id(a), right, t))});
  }
  ASSERT_TRUE(numbers().empty()) << body;
  Sim sim;
  if (!runs(body, sim)) return;
  for (size_t i = 0; i < cases.size(); ++i) {
    const Case &c = cases[i];
    // The operands are masked first and the result once more after 64-bit unsigned arithmetic. A
    // negative difference wraps in 64 bits, and the mask then leaves the same low bits that the
    // target keeps.
    uint64_t mask = c.isWord ? 0xFFFF : 0xFF;
    uint64_t a = static_cast<uint64_t>(c.a) & mask, b = static_cast<uint64_t>(c.b) & mask;
    std::string o = c.op;
    if (o == "<<" || o == ">>") b = static_cast<uint64_t>(c.b);
    uint64_t want = o == "+"    ? a + b
                    : o == "-"  ? a - b
                    : o == "&"  ? a & b
                    : o == "|"  ? a | b
                    : o == "^"  ? a ^ b
                    : o == "*"  ? a * b
                    : o == "/"  ? a / b
                    : o == "%"  ? a % b
                    : o == "<<" ? a << b
                                : a >> b;
    want &= mask;
    uint32_t at = 0x200 + 2 * static_cast<uint32_t>(i);
    // Words lie in memory with the low byte first, so the byte at the next address supplies bits 8
    // to 15.
    uint64_t got = sim_readData(sim, at) | (c.isWord ? sim_readData(sim, at + 1) << 8 : 0);
    EXPECT_EQ(want, got) << a << " " << o << " " << b << (c.isWord ? " word" : " byte")
                         << (c.constRight ? " constant" : " variable");
  }
}

// Signed shifts keep the sign; widened bytes are zero-filled or
// sign-extended; complement and negation of bytes and words.
TEST_F(Kor18Rules, SignsRunAsCKeepsThem) {
  CgSymbol *sb = variable("_sb", signedChar(), 0x26, &common_);
  CgSymbol *sw = variable("_sw", cg_types.t_int, 0x28, &common_);
  CgSymbol *count = variable("_count", cg_types.t_uchar, 0x2A, &common_);
  CgType *uw = unsignedInt();
  // A case holds a function that builds its tree, so the nodes are made only when the loop below
  // selects code for that case. The functions capture the symbols by reference and must not
  // outlive this test.
  struct Case {
    std::function<CgNode *()> tree;
    bool isWord;
    uint64_t want;
  };
  // The expected values are bit patterns. sb holds -75, which is 0xB5, the same byte as in y, so
  // only the type tells them apart: widened they give 0xFFB5 and 0x00B5. A signed right shift
  // rounds down, -75 >> 2 being -19 or 0xED, whereas the divisions further on round towards zero.
  const Case cases[] = {
      {[&] { return op(">>", id(sb), konst(2, cg_types.t_uchar)); }, false, 0xED},  // -75 >> 2
      {[&] { return op(">>", id(sb), konst(7, cg_types.t_uchar)); }, false, 0xFF},
      {[&] { return op(">>", id(sw), konst(3, cg_types.t_uchar)); }, true, 0xF6B4},  // -19037 >> 3
      {[&] { return op("->", id(sb), nullptr, cg_types.t_int); }, true, 0xFFB5},
      {[&] { return op("->", id(y), nullptr, uw); }, true, 0x00B5},
      {[&] { return op("~", id(y)); }, false, 0x4A},
      {[&] { return op("-U", id(y)); }, false, 0x4B},
      {[&] { return op("~", id(sw)); }, true, 0x4A5C},
      {[&] { return op("-U", id(sw)); }, true, 0x4A5D},
      {[&] { return op("->", id(sw), nullptr, cg_types.t_uchar); }, false, 0xA3},
      // C truncates a quotient towards zero; the remainder takes the dividend's sign
      {[&] { return op("/", id(sb), konst(7, signedChar())); }, false, 0xF6},  // -75 / 7 = -10
      {[&] { return op("%", id(sb), konst(7, signedChar())); }, false, 0xFB},  // -5
      {[&] { return op("/", id(sb), konst(-7, signedChar())); }, false, 10},
      {[&] { return op("%", id(sb), konst(-7, signedChar())); }, false, 0xFB},
      {[&] { return op("/", konst(100, signedChar()), id(sb)); }, false, 0xFF},  // 100 / -75 = -1
      {[&] { return op("%", konst(100, signedChar()), id(sb)); }, false, 25},
      {[&] { return op("/", id(sw), konst(100, cg_types.t_int)); }, true,
       0xFF42},  // -19037 / 100 = -190
      {[&] { return op("%", id(sw), konst(100, cg_types.t_int)); }, true, 0xFFDB},  // -37
      {[&] { return op("/", id(sw), konst(-100, cg_types.t_int)); }, true, 190},
      {[&] { return op("%", id(sw), konst(-100, cg_types.t_int)); }, true, 0xFFDB},
  };
  // The operands are stored once, ahead of the cases. The cases only read them, so each one starts
  // from the same values.
  std::string body =
      codeOf({assign(count, konst(5, cg_types.t_uchar)), assign(sb, konst(-75, signedChar())),
              assign(y, konst(0xB5, cg_types.t_uchar)), assign(sw, konst(-19037, cg_types.t_int))});
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
    CgNode *value = cases[i].tree();
    // The result variable is unsigned whatever the sign of the tree, as the check compares its raw
    // bytes with the pattern in the table.
    CgSymbol *r = variable(cache_printf("_s%zu", i), cases[i].isWord ? uw : cg_types.t_uchar,
                           0x200 + 2 * static_cast<uint32_t>(i), &bank2_);
    body += code(assign(r, value));
  }
  ASSERT_TRUE(numbers().empty()) << body;
  Sim sim;
  if (!runs(body, sim)) return;
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
    uint32_t at = 0x200 + 2 * static_cast<uint32_t>(i);
    uint64_t got = sim_readData(sim, at) | (cases[i].isWord ? sim_readData(sim, at + 1) << 8 : 0);
    EXPECT_EQ(cases[i].want, got) << "case " << i;
  }
}

// Under the compiled stack no byte of btemp is reserved: division and
// remainder work in a scratch temporary of the function's own and compute
// what C computes, the quotient truncated toward zero and the remainder
// taking the dividend's sign, by variables and by constants.
TEST_F(Kor18Rules, DivisionInTheFunctionsTemporaries) {
  // The size is set to 0 only while the set of unreserved registers is computed, and put back at
  // once because kor18_storage is shared with other code. The complement of that set becomes the
  // set of registers the function may use, and the temporary set is destroyed here after its use.
  uint32_t savedBtemp = kor18_storage.btempSize;
  kor18_storage.btempSize = 0;
  bitset *unreserved = kor18_unreservedTempRegs();
  bitset_complement(&cg_run.funcAvailRegs, unreserved);
  bitset_destroy(unreserved);
  kor18_storage.btempSize = savedBtemp;
  struct Case {
    bool isWord, isSigned;
    int64_t a, b;
  };
  // The table holds the limits of each type. -128 / -1 is 128, which a byte keeps as 0x80; 127 /
  // -128 is 0 with remainder 127; -7 / 4 is -1 with remainder -3; -1 / 2 is 0 with remainder -1. A
  // divisor of 0 is left out, since C does not define the result.
  const Case cases[] = {
      {false, false, 0, 1},      {false, false, 255, 1},       {false, false, 255, 255},
      {false, false, 255, 200},  {false, false, 7, 200},       {false, false, 200, 8},
      {false, true, -128, 1},    {false, true, -128, -1},      {false, true, 127, -1},
      {false, true, -75, 7},     {false, true, -75, -7},       {false, true, 75, -7},
      {false, true, -7, 4},      {false, true, -1, 2},         {false, true, 127, -128},
      {true, false, 0, 1},       {true, false, 65535, 1},      {true, false, 65535, 40000},
      {true, false, 50000, 7},   {true, false, 0x1234, 0x100}, {true, false, 3, 1000},
      {true, true, -32768, 1},   {true, true, -32768, 32767},  {true, true, 32767, -32768},
      {true, true, -19037, 100}, {true, true, -19037, -100},   {true, true, 19037, -100},
      {true, true, -7, 4},       {true, true, -1, 2},
  };
  CgType *sbyte = signedChar(), *ubyte = cg_types.t_uchar;
  CgType *sword = cg_types.t_int, *uword = unsignedInt();
  // the dividends in the access bank, the divisors in bank 1
  CgSymbol *dividend[2][2] = {
      {variable("_dub", ubyte, 0x2C, &common_), variable("_dsb", sbyte, 0x2D, &common_)},
      {variable("_duw", uword, 0x2E, &common_), variable("_dsw", sword, 0x30, &common_)}};
  // Both tables are indexed by isWord and then isSigned, so the order of the entries must follow
  // false before true in each dimension.
  CgSymbol *divisor[2][2] = {
      {variable("_vub", ubyte, 0x160, &bank1_), variable("_vsb", sbyte, 0x161, &bank1_)},
      {variable("_vuw", uword, 0x162, &bank1_), variable("_vsw", sword, 0x164, &bank1_)}};
  std::string body;
  std::vector<uint64_t> want;
  for (const Case &c : cases) {
    CgType *t = c.isWord ? (c.isSigned ? sword : uword) : (c.isSigned ? sbyte : ubyte);
    CgSymbol *a = dividend[c.isWord][c.isSigned], *b = divisor[c.isWord][c.isSigned];
    body += codeOf({assign(a, konst(c.a, t)), assign(b, konst(c.b, t))});
    uint64_t mask = c.isWord ? 0xFFFF : 0xFF;
    for (const char *o : {"/", "%"})
      for (bool constRight : {false, true}) {
        // want.size() is the number of the result about to be made. It gives both name and address
        // and must therefore be read before the push_back below. The 29 cases make 116 results,
        // which end at 0x2E7; at four results a case, bank 2 has room for 32 cases.
        CgSymbol *r = variable(cache_printf("_d%zu", want.size()), c.isWord ? uword : ubyte,
                               0x200 + 2 * static_cast<uint32_t>(want.size()), &bank2_);
        CgNode *right = constRight ? konst(c.b, t) : id(b);
        body += code(assign(r, op(o, id(a), right, t)));
        // The host divides 64-bit numbers, so -128 / -1 cannot overflow, and C++ truncates towards
        // zero just as C does. The mask then gives the bytes expected in memory.
        want.push_back(static_cast<uint64_t>(o[0] == '/' ? c.a / c.b : c.a % c.b) & mask);
      }
  }
  ASSERT_TRUE(numbers().empty()) << body;
  // The right result alone would not show where the division worked, so the text is checked too:
  // it must name the function's own temporaries and must not name btemp.
  EXPECT_EQ(std::string::npos, body.find("btemp")) << body;
  EXPECT_NE(std::string::npos, body.find("??_f")) << body;
  Sim sim;
  if (!runs(body, sim)) return;
  for (size_t i = 0; i < want.size(); ++i) {
    // Undoes the order in which the results were made: four for each case, first / and then %,
    // each by variable and then by constant. Result 6 is thus case 1, a remainder, by variable.
    // Changing the loops above means changing these tests of i.
    const Case &c = cases[i / 4];
    uint32_t at = 0x200 + 2 * static_cast<uint32_t>(i);
    uint64_t got = sim_readData(sim, at) | (c.isWord ? sim_readData(sim, at + 1) << 8 : 0);
    EXPECT_EQ(want[i], got) << c.a << (i % 4 < 2 ? " / " : " % ") << c.b
                            << (i % 2 ? " constant" : " variable") << (c.isWord ? " word" : " byte")
                            << (c.isSigned ? " signed" : " unsigned");
  }
}

// A reentrant function has no compiled frame for a scratch temporary: its
// division runs in the bytes of btemp that the software stack reserves.
TEST_F(Kor18Rules, ReentrantDivisionUsesBtemp) {
  f->s_track |= TR_REENTRANT;
  for (bool isWord : {false, true}) {
    CgSymbol *a = isWord ? w : x, *b = isWord ? w2 : y;
    // Only the text is examined here and nothing is run. The expected places in btemp differ with
    // the width: btemp+9 appears for bytes and btemp+14 for words.
    std::string text = code(assign(a, op("/", id(a), id(b))));
    EXPECT_NE(std::string::npos, text.find(isWord ? "btemp+14" : "btemp+9")) << text;
    EXPECT_EQ(std::string::npos, text.find("??_f")) << text;
  }
  // Clears this one flag and leaves the other bits of s_track as they were, so code selected
  // afterwards is not treated as reentrant.
  f->s_track &= ~TR_REENTRANT;
}

// Dense, sparse and wide cases on bytes and words: each value run through
// the switch stores the number of the case it reached.
TEST_F(Kor18Rules, SwitchesReachTheirCases) {
  CgSymbol *r = variable("_sr", cg_types.t_uchar, 0x30, &common_);
  CgType *uw = unsignedInt();
  CgSymbol *v = variable("_sv", uw, 0x32, &common_);
  // Each probe is compiled with a complete copy of the switch, so a single program covers all the
  // probes.
  struct Switch {
    bool isWord;
    std::vector<int64_t> values;  // the case values, case k stores k + 1
    std::vector<int64_t> probes;
  };
  // The probes include values just outside the cases, such as 0 and 7 around 1 to 6. The second
  // list is unsorted, so a probe of 77 must give 3, its place in the list and not its rank. Among
  // the words, 0x34 shares only its low byte with 0x1234 and 0x0100 only its high byte with 300;
  // both must reach the default.
  const Switch switches[] = {
      {false, {1, 2, 3, 4, 5, 6}, {0, 1, 3, 6, 7, 255}},
      {false, {200, 3, 77, 4, 150}, {3, 4, 5, 77, 150, 200, 201}},
      {true, {1, 300, 301, 0x1234, 0xFF00, 2}, {1, 2, 300, 301, 302, 0x1234, 0xFF00, 0x34, 0x0100}},
  };
  uint32_t next = 2000;
  std::string body;
  std::vector<int> expected;
  uint32_t slot = 0;
  for (const Switch &sw : switches)
    for (int64_t probe : sw.probes) {
      CgSymbol *target = sw.isWord ? v : x;
      CgType *t = sw.isWord ? uw : cg_types.t_uchar;
      // Labels are drawn from one counter and never used twice in the program. The first copy
      // takes 2000 for its end, 2001 for its default and 2002 to 2007 for its six cases, and the
      // next copy starts at 2008.
      uint32_t end = next++, dflt = next++;
      std::vector<std::pair<int64_t, uint32_t>> cases;
      std::vector<CgNode *> trees = {assign(target, konst(probe, t))};
      for (int64_t value : sw.values) cases.push_back({value, next++});
      trees.push_back(switchOf(id(target), cases, dflt));
      for (size_t k = 0; k < cases.size(); ++k) {
        trees.push_back(op(":U", label(cases[k].second)));
        trees.push_back(assign(r, konst(static_cast<int64_t>(k + 1), cg_types.t_uchar)));
        // The jump to the end keeps a case from falling into the next one, which would overwrite r
        // with a higher number.
        trees.push_back(op("$U", label(end)));
      }
      trees.push_back(op(":U", label(dflt)));
      trees.push_back(assign(r, konst(0, cg_types.t_uchar)));
      trees.push_back(op(":U", label(end)));
      CgSymbol *out =
          variable(cache_printf("_so%u", slot), cg_types.t_uchar, 0x200 + slot, &bank2_);
      // r is shared by all the copies, so its value is saved in a slot of its own before the next
      // switch runs.
      trees.push_back(assign(out, id(r)));
      body += codeOf(trees);
      // A probe that equals none of the case values keeps the 0 that the default stores.
      int want = 0;
      for (size_t k = 0; k < sw.values.size(); ++k)
        if (sw.values[k] == probe) want = static_cast<int>(k + 1);
      expected.push_back(want);
      ++slot;
    }
  ASSERT_TRUE(numbers().empty()) << body;
  EXPECT_NE(std::string::npos, body.find(";\tChosen strategy is simple_byte\n")) << body;
  // The four sub-switches follow from the table: the high bytes of the word cases are 0x00 for 1
  // and 2, 0x01 for 300 and 301, 0x12 and 0xFF. Adding a case with another high byte changes the
  // number in this text.
  EXPECT_NE(std::string::npos, body.find("; Switch on 2 bytes has been partitioned into a top "
                                         "level switch of size 1, and 4 sub-switches"))
      << body;
  Sim sim;
  if (!runs(body, sim)) return;
  for (uint32_t i = 0; i < slot; ++i)
    EXPECT_EQ(expected[i], sim_readData(sim, 0x200 + i)) << "probe " << i;
}

// A byte shifted in place by every count, signed and unsigned.
TEST_F(Kor18Rules, ByteShiftsInPlaceRunAsCShifts) {
  CgSymbol *sb = variable("_sb", signedChar(), 0x26, &common_);
  std::string body;
  std::vector<uint8_t> expected;
  uint32_t slot = 0;
  for (const char *o : {"=<<", "=>>"})
    for (bool sgn : {false, true})
      for (int64_t k = 0; k < 8; ++k) {
        CgSymbol *v = sgn ? sb : x;
        CgType *t = sgn ? signedChar() : cg_types.t_uchar;
        // Both starting values have the bits 0xB5, so signed and unsigned runs differ only in what
        // a right shift brings in: by one place it gives 0xDA when signed and 0x5A when unsigned.
        int64_t start = sgn ? -75 : 0xB5;
        CgSymbol *out =
            variable(cache_printf("_sh%u", slot), cg_types.t_uchar, 0x200 + slot, &bank2_);
        body += codeOf({assign(v, konst(start, t)), op(o, id(v), konst(k, cg_types.t_uchar)),
                        assign(out, id(v))});
        // The shift is done in 64 bits and the cast below keeps the low byte. 0xB5 << 1 is 0x16A,
        // of which 0x6A remains. A count of 0 must give the starting byte back.
        int64_t want = o[1] == '<' ? (start << k) : (sgn ? start >> k : (start & 0xFF) >> k);
        expected.push_back(static_cast<uint8_t>(want));
        ++slot;
      }
  ASSERT_TRUE(numbers().empty()) << body;
  Sim sim;
  if (!runs(body, sim)) return;
  for (uint32_t i = 0; i < slot; ++i)
    EXPECT_EQ(expected[i], sim_readData(sim, 0x200 + i)) << "case " << i;
}

// Calls: the argument stores before the call, a byte argument left in W,
// the byte result read from W.
TEST_F(Kor18Rules, CallsAndResults) {
  CgSymbol *g = global("_g", typeDerive(cg_types.t_uchar, T_FTN));
  CgSymbol *param = variable("_g$p", cg_types.t_uchar, 0x34, &common_);
  // Builds a call by hand: a CALLARGS node lists the argument stores in the order they are to run
  // and has an EMPTY node on its left, and the call node takes the function's return type, so that
  // its value can be assigned.
  auto call = [&](CgSymbol *fn, std::vector<CgNode *> stores) {
    CgNode *args = nodeNew();
    args->t_op = CALLARGS;
    args->t_type = cg_types.t_void;
    args->t_list = vec_new();
    CgNode *empty = nodeNew();
    empty->t_op = EMPTY;
    empty->t_type = cg_types.t_void;
    args->t_left = empty;
    for (CgNode *st : stores) vec_add(args->t_list, st);
    CgNode *c = op("(", id(fn), args, typeSub(fn->s_type));
    c->t_funptr = fn;
    return c;
  };
  // An argument store whose target is a register node instead of a place in memory. The text
  // expected below shows the value loaded into W.
  auto inW = [&](CgNode *value) {
    CgNode *reg = nodeNewReg(param, 1);
    reg->t_type = cg_types.t_uchar;
    return op("=", reg, value);
  };
  EXPECT_EQ("\tcall\t_g\n", code(call(g, {})));
  // the second argument is stored without W, which holds the first
  std::string c1 = code(assign(y, call(g, {inW(id(x)), assign(param, id(z))})));
  // Order and choice of instruction both matter. W is loaded with x first and has to survive until
  // the call, which works because movff copies z to the parameter without passing through W. After
  // the call W holds the result, and movwf stores it in y.
  EXPECT_EQ("\tmovf\t(_x)^00h,c,w\n\tmovff\t(_z),(_g$p)\n\tcall\t_g\n\tmovwf\t(_y)^00h,c\n", c1);
  for (const std::string &m : cgtest_messages()) ADD_FAILURE() << m;
}

// Arrays indexed by variables and pointers as plain data: elements
// written and read through FSR0, a pointer variable holding an array's
// address.
TEST_F(Kor18Rules, ArraysAndPointersReachTheirElements) {
  CgType *uw = unsignedInt();
  CgType *bytes = typeDerive(cg_types.t_uchar, T_ARRAY), *words = typeDerive(uw, T_ARRAY);
  // data pointers of two bytes, as the points-to graph makes them
  auto pointerTo = [](CgType *t) {
    // The size is changed in a copy, so the type that typeDerive returned keeps its own size for
    // other users.
    CgType *ptr = typeNew(T_PTR);
    *ptr = *typeDerive(t, T_PTR);
    ptr->t_size = 2;
    return ptr;
  };
  CgType *bytePtr = pointerTo(cg_types.t_uchar), *wordPtr = pointerTo(uw);
  CgSymbol *a = variable("_a", bytes, 0x180, &bank1_);
  CgSymbol *b = variable("_b", words, 0x190, &bank1_);
  CgSymbol *p = variable("_p", bytePtr, 0x2C, &common_);
  CgSymbol *i = variable("_i", cg_types.t_uchar, 0x2E, &common_);
  // Spells out array[index] as address, addition and dereference. The index is added as a number
  // of bytes and nothing scales it here, so callers double it for words: b[2] is at 0x190 + 4 =
  // 0x194.
  auto element = [&](CgSymbol *array, CgType *ptr, CgType *elem, CgNode *index) {
    CgNode *base = op("&U", id(array), nullptr, ptr);
    return op("*U", op("+", base, index, ptr), nullptr, elem);
  };
  // The index is a byte variable but takes part in address arithmetic, so it is widened to 16 bits
  // before it is scaled or added.
  auto widened = [&](CgSymbol *s) { return op("->", id(s), nullptr, uw); };
  std::vector<CgNode *> trees;
  // The index is stored in i at run time, so the element addresses have to be computed by the
  // generated code. Afterwards a holds 1, 4, 7, 10 and b holds 1000 to 1003.
  for (int64_t k = 0; k < 4; ++k) {
    trees.push_back(assign(i, konst(k, cg_types.t_uchar)));
    // a[i] = i * 3 + 1; b[i] = w2 + i, the index scaled by 2
    trees.push_back(
        op("=", element(a, bytePtr, cg_types.t_uchar, widened(i)),
           op("+", op("*", id(i), konst(3, cg_types.t_uchar)), konst(1, cg_types.t_uchar))));
    trees.push_back(op("=",
                       element(b, wordPtr, uw, op("<<", widened(i), konst(1, cg_types.t_uchar))),
                       op("+", id(w2), widened(i))));
  }
  CgSymbol *out = variable("_out", cg_types.t_uchar, 0x200, &bank2_);
  CgSymbol *outw = variable("_outw", uw, 0x202, &bank2_);
  CgSymbol *outp = variable("_outp", cg_types.t_uchar, 0x204, &bank2_);
  // Put at the front because the stores into b already in the list read w2. Appended at the end,
  // it would come too late for them.
  trees.insert(trees.begin(), assign(w2, konst(1000, uw)));
  // With i at 2 the reads must find a[2] = 7 and b[2] = 1002.
  trees.push_back(assign(i, konst(2, cg_types.t_uchar)));
  trees.push_back(assign(out, element(a, bytePtr, cg_types.t_uchar, widened(i))));
  trees.push_back(
      assign(outw, element(b, wordPtr, uw, op("<<", widened(i), konst(1, cg_types.t_uchar)))));
  // p = a; *(p + 3)
  trees.push_back(op("=", id(p), op("&U", id(a), nullptr, bytePtr)));
  // The address now comes from the variable p and not from a name. Three bytes past the start of a
  // is a[3], which holds 10.
  trees.push_back(
      assign(outp, op("*U", op("+", id(p), konst(3, uw), bytePtr), nullptr, cg_types.t_uchar)));
  // a member of a global structure: the structure's address plus the
  // member's offset (s.b = s.a + 0x1230, a byte at 0 and a word at 1)
  CgType *structType = typeNew(T_STRUCT);
  structType->t_size = 3;
  CgSymbol *st = variable("_st", structType, 0x1A0, &bank1_);
  // Here the offset is a constant, so the place is known when the code is selected. The word at
  // offset 1 starts at the odd address 0x1A1.
  auto member = [&](CgType *ptr, CgType *type, int64_t offset) {
    CgNode *base = op("&U", id(st), nullptr, ptr);
    return op("*U", op("+", base, konst(offset, uw), ptr), nullptr, type);
  };
  trees.push_back(op("=", member(bytePtr, cg_types.t_uchar, 0), konst(4, cg_types.t_uchar)));
  // Reads back the byte just stored: 4 widened to a word plus 0x1230 gives the 0x1234 that is
  // checked at the end.
  trees.push_back(
      op("=", member(wordPtr, uw, 1),
         op("+", op("->", member(bytePtr, cg_types.t_uchar, 0), nullptr, uw), konst(0x1230, uw))));
  std::string body;
  for (size_t t = 0; t < trees.size(); ++t) {
    // Selecting one tree at a time lets a failure name the tree. The check does not stop the test,
    // so all the trees that fail are listed.
    body += code(trees[t]);
    EXPECT_TRUE(numbers().empty()) << "tree " << t;
  }
  Sim sim;
  if (!runs(body, sim)) return;
  for (uint32_t k = 0; k < 4; ++k) {
    EXPECT_EQ(k * 3 + 1, sim_readData(sim, 0x180 + k)) << "a[" << k << "]";
    EXPECT_EQ(1000 + k, sim_readData(sim, 0x190 + 2 * k) | sim_readData(sim, 0x191 + 2 * k) << 8)
        << "b[" << k << "]";
  }
  EXPECT_EQ(7, sim_readData(sim, 0x200));
  EXPECT_EQ(1002, sim_readData(sim, 0x202) | sim_readData(sim, 0x203) << 8);
  EXPECT_EQ(10, sim_readData(sim, 0x204));
  EXPECT_EQ(4, sim_readData(sim, 0x1A0));
  EXPECT_EQ(0x1234, sim_readData(sim, 0x1A1) | sim_readData(sim, 0x1A2) << 8);
}

// The assignment operators on words in memory.
TEST_F(Kor18Rules, WordAssignmentOperatorsRunAsC) {
  CgType *uw = unsignedInt();
  CgSymbol *v = variable("_v", uw, 0x158, &bank1_);
  // Most additions and subtractions here have to pass a carry or borrow between the bytes: 0x12F0
  // + 0x20 is 0x1310, 0x0100 - 1 is 0x00FF, and 0 - 1 wraps to 0xFFFF.
  const struct {
    const char *op;
    bool constRight;
    uint16_t a, b;
  } cases[] = {
      {"=+", true, 0x12F0, 0x0020},  {"=+", false, 0xFFFF, 0x0002}, {"=-", true, 0x0100, 0x0001},
      {"=-", false, 0x0000, 0x0001}, {"=&", true, 0x1234, 0x0FF0},  {"=&", false, 0xF0F0, 0x3C3C},
      {"=|", true, 0x1200, 0x0034},  {"=|", false, 0x8001, 0x0180}, {"=^", true, 0xFFFF, 0x1234},
      {"=^", false, 0x5555, 0xFFFF},
  };
  std::string body;
  size_t n = sizeof cases / sizeof cases[0];
  for (size_t k = 0; k < n; ++k) {
    CgSymbol *r =
        variable(cache_printf("_wr%zu", k), uw, 0x200 + 2 * static_cast<uint32_t>(k), &bank2_);
    CgNode *right = cases[k].constRight ? konst(cases[k].b, uw) : id(v);
    // r receives a first, since the operator changes it in place; the check then reads r itself.
    body += codeOf({assign(r, konst(cases[k].a, uw)), assign(v, konst(cases[k].b, uw)),
                    op(cases[k].op, id(r), right)});
  }
  ASSERT_TRUE(numbers().empty()) << body;
  Sim sim;
  if (!runs(body, sim)) return;
  for (size_t k = 0; k < n; ++k) {
    uint32_t a = cases[k].a, b = cases[k].b;
    // The second character of the operator is the operation, as in "=+". The host computes in 32
    // bits and the mask drops what a word cannot hold.
    char o = cases[k].op[1];
    uint32_t want = (o == '+'   ? a + b
                     : o == '-' ? a - b
                     : o == '&' ? a & b
                     : o == '|' ? a | b
                                : a ^ b) &
                    0xFFFF;
    uint32_t at = 0x200 + 2 * static_cast<uint32_t>(k);
    EXPECT_EQ(want, sim_readData(sim, at) | sim_readData(sim, at + 1) << 8)
        << cases[k].op << " case " << k;
  }
}

// 24- and 32-bit values: what C computes is the value masked to the width,
// with the sign of the top bit when the type is signed.
int64_t inWidth(int64_t v, uint32_t bytes, bool isSigned) {
  // bytes must stay below 8, or the shift by 8 * bytes would reach the width of the host type; the
  // tests use 1 to 4. In three bytes, -5 becomes 0xFFFFFB when unsigned and stays -5 when signed,
  // and 0x800000 becomes -8388608 when signed.
  uint64_t u = static_cast<uint64_t>(v) & ((uint64_t{1} << (8 * bytes)) - 1);
  if (isSigned && (u >> (8 * bytes - 1)))
    return static_cast<int64_t>(u - (uint64_t{1} << (8 * bytes)));
  return static_cast<int64_t>(u);
}

// Results of wide cases, four bytes apart from 0x200 on, each in the
// variable space of its bank.
class Kor18WideRules : public Kor18Rules {
 protected:
  // Here the results run over several banks, so the bank is taken from the address: result 64 is
  // at 0x300 and belongs to bank 3. Slots of four bytes never straddle a bank boundary, because
  // 256 is a multiple of 4.
  CgSymbol *result(size_t i, CgType *t) {
    uint32_t at = 0x200 + 4 * static_cast<uint32_t>(i);
    CgVarspace &space = banks_[at >> 8];
    space.v_bank = static_cast<int>(at >> 8);
    return variable(cache_printf("_wide%zu", i), t, at, &space);
  }
  static uint64_t read(Sim &sim, size_t i, uint32_t bytes) {
    // Gathers the value from its low byte upwards, reading just the bytes of the type; a 24-bit
    // result leaves the fourth byte of its slot unread.
    uint64_t v = 0;
    for (uint32_t k = 0; k < bytes; ++k)
      v |= static_cast<uint64_t>(sim_readData(sim, 0x200 + 4 * static_cast<uint32_t>(i) + k))
           << (8 * k);
    return v;
  }
  static CgType *wide(uint32_t bytes, bool isSigned) {
    return typeFindBasic(bytes, isSigned ? ARITH_SIGNED : ARITH_UNSIGNED);
  }
  // One space for each bank, made on first use. A std::map keeps its elements in place when others
  // are added, which the pointers held by earlier symbols rely on.
  std::map<uint32_t, CgVarspace> banks_;
};

// + - & | ^ with the right operand by name, constant or computed; ~, unary
// minus and shifts by constants; the assignment operators (shifts too) in
// place.
TEST_F(Kor18WideRules, ArithmeticRunsAsCComputesIt) {
  struct Case {
    std::string op;
    uint32_t bytes;
    bool isSigned;
    char right;  // 'm' by name, 'k' constant, 'r' computed
    int64_t a, b;
  };
  std::vector<Case> cases;
  // 0x00FFFFFF + 1 carries through three bytes: it gives 0 in 24 bits and 0x01000000 in 32 bits.
  const int64_t pairs[][2] = {{0x12345678, 0x0FEDCBA9}, {0x00FFFFFF, 1}, {-5, 0x7FFFFF}};
  for (uint32_t bytes : {3u, 4u})
    for (const char *o : {"+", "-", "&", "|", "^", "=+", "=-", "=&", "=|", "=^"})
      for (char right : {'m', 'k', 'r'})
        for (const auto &p : pairs) cases.push_back({o, bytes, false, right, p[0], p[1]});
  // The value 0x80A5F00F has its top bit set in both widths, as 24 bits keep 0xA5F00F, while
  // 0x0025F00F has it clear. Signed right shifts must bring in ones for the first and zeros for
  // the second. The counts cover a single place, a whole byte, a byte and more, and the largest
  // legal count, 23 or 31.
  for (uint32_t bytes : {3u, 4u})
    for (bool sgn : {false, true}) {
      cases.push_back({"~", bytes, sgn, 'm', 0x00A5F00F, 0});
      cases.push_back({"-U", bytes, sgn, 'm', 0x00A5F00F, 0});
      cases.push_back({"-U", bytes, sgn, 'm', 0x100, 0});
      for (int64_t k :
           {int64_t{1}, int64_t{7}, int64_t{8}, int64_t{13}, 8 * static_cast<int64_t>(bytes) - 1}) {
        for (const char *o : {"<<", "=<<"}) cases.push_back({o, bytes, sgn, 'k', 0x80A5F00F, k});
        for (const char *o : {">>", "=>>"}) {
          cases.push_back({o, bytes, sgn, 'k', 0x80A5F00F, k});
          cases.push_back({o, bytes, sgn, 'k', 0x0025F00F, k});
        }
      }
    }
  std::map<std::pair<uint32_t, bool>, std::pair<CgSymbol *, CgSymbol *>> operands;
  for (uint32_t bytes : {3u, 4u})
    for (bool sgn : {false, true}) {
      // Spreads the four kinds of operand eight bytes apart, at 0, 8, 16 and 24. In the access
      // bank they end at 0x1B, below the fixture's x at 0x20.
      uint32_t base = 8 * (bytes - 3) + 16 * (sgn ? 1 : 0);
      operands[{bytes, sgn}] = {
          variable(cache_printf("_wa%u%d", bytes, sgn), wide(bytes, sgn), base, &common_),
          variable(cache_printf("_wb%u%d", bytes, sgn), wide(bytes, sgn), 0x160 + base, &bank1_)};
    }
  std::string body;
  for (size_t i = 0; i < cases.size(); ++i) {
    const Case &c = cases[i];
    CgType *t = wide(c.bytes, c.isSigned);
    auto [a, b] = operands[{c.bytes, c.isSigned}];
    CgSymbol *r = result(i, t);
    bool shift = c.op == "<<" || c.op == ">>" || c.op == "=<<" || c.op == "=>>";
    bool assignOp = c.op[0] == '=' && (c.op.size() == 2 || shift);
    // Or-ing with 0 leaves the value unchanged but makes the operand an expression, so the rules
    // for a computed right side are reached with the same expected result.
    CgNode *right = shift            ? konst(c.b, cg_types.t_uchar)
                    : c.right == 'k' ? konst(inWidth(c.b, c.bytes, c.isSigned), t)
                    : c.right == 'r' ? op("|", id(b), konst(0, t))
                                     : id(b);
    std::vector<CgNode *> trees = {assign(a, konst(inWidth(c.a, c.bytes, c.isSigned), t)),
                                   assign(b, konst(inWidth(c.b, c.bytes, c.isSigned), t))};
    // The assignment operators work on r, so it is loaded with a beforehand and a itself stays
    // untouched.
    if (assignOp) {
      trees.push_back(assign(r, id(a)));
      trees.push_back(op(c.op.c_str(), id(r), right));
    } else if (c.op == "~" || c.op == "-U") {
      trees.push_back(assign(r, op(c.op.c_str(), id(a))));
    } else {
      trees.push_back(assign(r, op(c.op.c_str(), id(a), right)));
    }
    body += codeOf(trees);
    ASSERT_TRUE(numbers().empty()) << "case " << i << "\n" << body;
  }
  Sim sim;
  if (!runs(body, sim)) return;
  for (size_t i = 0; i < cases.size(); ++i) {
    const Case &c = cases[i];
    int64_t a = inWidth(c.a, c.bytes, c.isSigned), b = inWidth(c.b, c.bytes, c.isSigned);
    bool assignOp = c.op[0] == '=' && (c.op.size() == 2 || c.op == "=<<" || c.op == "=>>");
    // Without its leading "=" an assignment operator is expected to compute the same as the plain
    // one, so one table of results serves both.
    std::string o = assignOp ? c.op.substr(1) : c.op;
    int64_t want = o == "+"    ? a + b
                   : o == "-"  ? a - b
                   : o == "&"  ? a & b
                   : o == "|"  ? a | b
                   : o == "^"  ? a ^ b
                   : o == "~"  ? ~a
                   : o == "-U" ? -a
                   : o == "<<" ? static_cast<int64_t>(static_cast<uint64_t>(a) << c.b)
                               : a >> c.b;  // the host shifts a signed value arithmetically
    // The result is masked without a sign because read() returns plain bits. An unsigned operand
    // is never negative as int64_t, so the host's right shift fills it with zeros as required.
    EXPECT_EQ(static_cast<uint64_t>(inWidth(want, c.bytes, false)), read(sim, i, c.bytes))
        << "case " << i << ": " << a << " " << c.op << " " << (o == "<<" || o == ">>" ? c.b : b)
        << " in " << 8 * c.bytes << " bits" << (c.isSigned ? " signed" : " unsigned") << " right "
        << c.right;
  }
}

// Bytes and words widened to 24 and 32 bits, 24 bits widened to 32, and
// every narrowing, from a value by name and from a computed one.
TEST_F(Kor18WideRules, ConversionsRunAsCConverts) {
  struct Case {
    uint32_t from, to;
    bool isSigned, computed;
  };
  // Ten conversions for each sign and each kind of operand make 40 cases. With two values that is
  // 80 results, which reach from 0x200 into bank 3.
  std::vector<Case> cases;
  for (bool sgn : {false, true})
    for (bool computed : {false, true}) {
      for (uint32_t from : {1u, 2u})
        for (uint32_t to : {3u, 4u}) cases.push_back({from, to, sgn, computed});
      cases.push_back({3, 4, sgn, computed});
      for (uint32_t to : {1u, 2u}) cases.push_back({3, to, sgn, computed});
      for (uint32_t to : {1u, 2u, 3u}) cases.push_back({4, to, sgn, computed});
    }
  // Each byte of the first value has its top bit set and each byte of the second has it clear, so
  // every source width meets both signs. A signed word 0xACBD must widen to 0xFFFFACBD, an
  // unsigned one to 0x0000ACBD.
  const int64_t values[] = {0x8A9BACBD, 0x0A1B2C3D};
  std::map<std::pair<uint32_t, bool>, CgSymbol *> sources;
  for (uint32_t bytes : {1u, 2u, 3u, 4u})
    for (bool sgn : {false, true})
      sources[{bytes, sgn}] = variable(cache_printf("_cv%u%d", bytes, sgn), wide(bytes, sgn),
                                       0x170 + 8 * (bytes - 1) + 4 * (sgn ? 1 : 0), &bank1_);
  std::string body;
  size_t slot = 0;
  std::vector<std::pair<size_t, uint64_t>> expected;
  for (int64_t v : values)
    for (const Case &c : cases) {
      CgType *from = wide(c.from, c.isSigned), *to = wide(c.to, c.isSigned);
      CgSymbol *s = sources[{c.from, c.isSigned}];
      // As with the arithmetic above, or-ing with 0 turns a named operand into a computed one of
      // equal value.
      CgNode *value = c.computed ? op("|", id(s), konst(0, from)) : id(s);
      CgSymbol *r = result(slot, to);
      body += codeOf({assign(s, konst(inWidth(v, c.from, c.isSigned), from)),
                      assign(r, op("->", value, nullptr, to))});
      ASSERT_TRUE(numbers().empty()) << c.from << " to " << c.to << "\n" << body;
      // Wraps twice, as the program does: first to the source type, whose sign decides how the
      // upper bytes are filled, and then to the target, which may cut the value again.
      int64_t want = inWidth(inWidth(v, c.from, c.isSigned), c.to, c.isSigned);
      expected.push_back({slot, static_cast<uint64_t>(inWidth(want, c.to, false))});
      ++slot;
    }
  Sim sim;
  if (!runs(body, sim)) return;
  for (size_t k = 0; k < expected.size(); ++k) {
    // The values form the outer loop and the cases the inner one, so the remainder finds the case
    // again.
    const Case &c = cases[k % cases.size()];
    EXPECT_EQ(expected[k].second, read(sim, expected[k].first, c.to))
        << "slot " << k << ": " << 8 * c.from << " to " << 8 * c.to << " bits"
        << (c.isSigned ? " signed" : " unsigned") << (c.computed ? " computed" : " by name");
  }
}

// == != < >= of 24- and 32-bit values, signed and unsigned, against a
// constant, a value by name and a computed value, the left operand by name
// or computed.
TEST_F(Kor18WideRules, ConditionsRunAsCDecidesThem) {
  struct Case {
    const char *op;
    bool isSigned, leftComputed;
    char right;
    int64_t a, b;
  };
  // 0x10000 is greater than 0xFFFF although its two low bytes are smaller. 0x7FFFFF against
  // 0x800000 changes its order in signed 24 bits, where the second is negative, but not in 32
  // bits.
  const int64_t pairs[][2] = {{0x123456, 0x123456},
                              {0x123456, 0x123457},
                              {0x123457, 0x123456},
                              {-1, 5},
                              {5, -1},
                              {0x10000, 0xFFFF},
                              {0x7FFFFF, 0x800000},
                              {0, 0}};
  // one program for each width, one result byte a case from 0x600 on
  for (uint32_t bytes : {3u, 4u}) {
    std::vector<Case> cases;
    for (bool sgn : {false, true})
      for (const char *o : {"==", "!=", "<", ">="})
        for (bool leftComputed : {false, true})
          for (char right : {'k', 'm', 'r'})
            for (const auto &p : pairs) cases.push_back({o, sgn, leftComputed, right, p[0], p[1]});
    std::map<bool, std::pair<CgSymbol *, CgSymbol *>> operands;
    for (bool sgn : {false, true}) {
      uint32_t base = 8 * (bytes - 3) + 16 * (sgn ? 1 : 0);
      operands[sgn] = {
          variable(cache_printf("_ca%u%d", bytes, sgn), wide(bytes, sgn), base, &common_),
          variable(cache_printf("_cb%u%d", bytes, sgn), wide(bytes, sgn), 0x160 + base, &bank1_)};
    }
    // Made at its full size before the loop, so the elements do not move while symbols point to
    // them. Element 0 stands for bank 6; the 384 cases of a width fill 0x600 to 0x77F and use the
    // first two.
    std::vector<CgVarspace> spaces(8);
    std::string body;
    for (size_t i = 0; i < cases.size(); ++i) {
      const Case &c = cases[i];
      CgType *t = wide(bytes, c.isSigned);
      auto [a, b] = operands[c.isSigned];
      uint32_t at = 0x600 + static_cast<uint32_t>(i);
      CgVarspace &space = spaces[(at >> 8) - 6];
      space.v_bank = static_cast<int>(at >> 8);
      CgSymbol *r = variable(cache_printf("_cr%u_%zu", bytes, i), cg_types.t_uchar, at, &space);
      int64_t va = inWidth(c.a, bytes, c.isSigned), vb = inWidth(c.b, bytes, c.isSigned);
      CgNode *left = c.leftComputed ? op("|", id(a), konst(0, t)) : id(a);
      CgNode *right = c.right == 'k'   ? konst(vb, t)
                      : c.right == 'r' ? op("|", id(b), konst(0, t))
                                       : id(b);
      // The same pattern as for bytes and words: r starts as 1 and is cleared unless the branch is
      // taken. The label numbers repeat for the second width without a clash, as each width is
      // assembled as a program of its own.
      body += codeOf({assign(a, konst(va, t)), assign(b, konst(vb, t)),
                      assign(r, konst(1, cg_types.t_uchar)),
                      op("$", op(c.op, left, right, cg_types.t_bit), label(3000 + i)),
                      assign(r, konst(0, cg_types.t_uchar)), op(":U", label(3000 + i))});
      ASSERT_TRUE(numbers().empty()) << "case " << i << "\n" << body;
    }
    Sim sim;
    // Ends the whole test, so after a failed run at 24 bits the 32-bit program is not tried.
    if (!runs(body, sim)) return;
    for (size_t i = 0; i < cases.size(); ++i) {
      const Case &c = cases[i];
      int64_t a = inWidth(c.a, bytes, c.isSigned), b = inWidth(c.b, bytes, c.isSigned);
      std::string o = c.op;
      bool holds = o == "==" ? a == b : o == "!=" ? a != b : o == "<" ? a < b : a >= b;
      EXPECT_EQ(holds ? 1 : 0, sim_readData(sim, 0x600 + static_cast<uint32_t>(i)))
          << a << " " << o << " " << b << " in " << 8 * bytes << " bits"
          << (c.isSigned ? " signed" : " unsigned") << (c.leftComputed ? " computed" : " by name")
          << " right " << c.right;
    }
  }
}

}  // namespace
