// cg_node: expression-tree nodes (CgNode), the operator codes (CgOp) with
// their spellings (PcodeTokenTable) and attribute words (dopetab), and the
// node store: construction from a free list, serial numbers, source
// positions, freeing, copying, structural comparison and the leaf
// constructors.
//
// An operator code is at the same time the index of its spelling in the
// token table, so that the p-code reader turns a token into an operator by
// one lookup.
#ifndef CG_NODE_H
#define CG_NODE_H

#include <array>
#include <cstdint>
#include <unordered_set>
#include <vector>

struct bitset;
struct vector;
struct CgPoint;
struct CgSymbol;
struct CgType;

typedef uint32_t CgOp;

// Operator codes with a name in the code generator.
enum : CgOp {
  OP_NONE = 0,
  OP_NOT = 1,          // "!"
  CBRANCH = 5,         // "$"
  OP_JUMP = 6,         // "$U"
  OP_JUMPEXIT = 7,     // "$UE"
  OP_ANDAND = 10,      // "&&"
  OP_ADDROF = 11,      // "&U"
  CALL = 12,           // "("
  ARGRV = 13,          // "(."
  FORCE = 18,          // ")"
  STAR = 20,           // "*U"
  OP_ADD = 21,         // "+"
  COMMA = 24,          // ","
  CONV = 27,           // "->"
  MEMBER = 29,         // "."
  EMPTY = 30,          // ".."
  COLON = 32,          // ":"
  OP_INITASSIGN = 33,  // ":="
  LABEL = 34,          // ":U"
  OP_EXITLABEL = 35,   // ":UE"
  OP_STRING = 36,      // ":s"
  SEQ = 37,            // ";"
  ASSIGN = 42,         // "="
  ASAND = 44,          // "=&"
  ASOR = 53,           // "=|"
  OP_COND = 57,        // "?"
  INITOP = 58,         // "@"
  OP_ASM = 59,         // "[;"
  OP_SWITCH = 60,      // "[\"
  OP_OROR = 76,        // "||"
  TYPE = 80,
  ID = 81,
  CONST = 82,
  FCONST = 83,
  REG = 84,
  INAREG = 85,
  BITFIELD = 86,
  CALLARGS = 87,
  CALLZAP = 88,
  CALLRESULT = 89,
  OP_ARGSEQ = 90,  // ";("
  OP_LITERAL = 91,
  ASRROTATE = 93,
  OP_PUSH = 94,
  OP_PUSHSP = 95,
  OP_COUNT = 96,
};

// Further operator codes the tree builder and the reader name.
enum : CgOp {
  OP_NE = 2,      // "!="
  OP_HASH = 3,    // "#"
  OP_HASHT = 4,   // "#T"
  OP_INCR = 22,   // "++"
  OP_SUB = 25,    // "-"
  OP_DECR = 26,   // "--"
  OP_NEG = 28,    // "-U"
  OP_ASADD = 46,  // "=+"
  OP_ASSUB = 47,  // "=-"
  OP_EQ = 50,     // "=="
};

// Record keywords of the p-code (entries of the token table with arity
// RESW, and the record operators the reader dispatches on).
enum : CgOp {
  REC_ASM = 59,      // "[;"
  REC_STRING = 61,   // "[a"
  REC_ENUM = 62,     // "[c"
  REC_EXPR = 63,     // "[e"
  REC_FUNC = 64,     // "[f"
  REC_INIT = 65,     // "[i"
  REC_NAMES = 66,    // "[n"
  REC_PRAGMA = 67,   // "[p"
  REC_STRUCT = 68,   // "[s"
  REC_ATTR = 69,     // "[t"
  REC_UNION = 70,    // "[u"
  REC_VAR = 71,      // "[v"
  REC_SECTION = 72,  // "[x"
  REC_OPEN = 74,     // "{"
  REC_CLOSE = 77,    // "}"
};

// Attribute-word bits (dopetab).
enum : uint64_t {
  ARITY = 0xC,
  NULLARY = 0x0,
  UNARY = 0x4,
  BINARY = 0x8,
  RESW = 0xC,
  WEIGHT = 0xF,    // evaluation weight (with the arity)
  DOPTYPE = 0x30,  // result type rule
  DT_LEFT = 0x0,
  DT_LONG = 0x10,
  DT_BIT = 0x20,
  DT_VOID = 0x30,
  DOP_COMMUTATIVE = 0x40,
  DOP_SHIFT = 0x80,
  DOP_SEQUENCED = 0x100,
  DOP_BRANCHING = 0x200,
  DOP_DIVCLASS = 0x400,
  DOP_LOWBYTES = 0x800,
  DOP_ASSOCIATIVE = 0x2000,
  DOP_CONTROL = 0x4000,
  DOP_EFFECT = 0x8000,
  DOP_FOLDASSIGN = 0x10000,
};

// Node flags (t_flag).
enum : uint32_t {
  NF_SIDEEFFECT = 0x1,  // cached side-effect class: has a side effect
  NF_VOLATILE = 0x2,    // cached side-effect class: volatile access
  NF_PURE = 0x8,        // cached: neither
  NF_QUIET = 0x40,      // a constant written as such in the source
  NF_MAYOVERLAP = 0x200,
  NF_NOOVERLAP = 0x400,
  NODEINUSE = 0x2000,
  NF_RETSTORE = 0x8000,  // return-value store of the whole-program pass
  NF_ARGSORDERED = 0x40000,
  NF_NOPOSITION = 0x100000,
  NF_VALUEUSED = 0x200000,
  NF_NOPROTO = 0x800000,
  NF_CLEAREDREAD = 0x1000000,
  NF_INCOMPASSIGN = 0x2000000,
};

struct CgNode {
  uint32_t t_op;                                   // operator code
  uint32_t t_goal;                                 // code selection
  uint32_t t_nlevel;                               // number of selected rule levels
  uint32_t t_flag;                                 // NF_*, NODEINUSE
  int16_t t_pattern[10];                           // pattern number per level
  uint32_t t_alloc[9];                             // allocated register per level
  uint32_t t_ret[9];                               // result register per level
  uint32_t t_scratch[9];                           // scratch register per level
  bitset *t_used, *t_result, *t_held, *t_regvars;  // owned by the node
  CgType *t_type;                                  // the node's type
  uint64_t t_tag;            // switch strategy, or a local label of template expansion
  uint64_t t_serial;         // creation number
  uint32_t t_need;           // register-need number
  int64_t t_val;             // CONST value, label number, REG register
  uint64_t t_savedState[2];  // tracker state saved by a template escape
  const char *t_file;        // source file (interned)
  uint32_t t_line;           // source line
  const char *t_comment;     // source-text comment (interned)
  vector *t_list;            // CALLARGS: argument trees; owned by the node
  CgSymbol *t_funptr;        // CALL and its function operand: the called function
  CgPoint *t_point;          // points-to record of the value
  uint32_t t_pdeg;           // dereference degree relative to t_point
  CgNode *t_left;
  CgNode *t_right;
  CgSymbol *t_sym;       // ID: the symbol; MEMBER: the member
  double t_fval;         // FCONST value
  const char *t_asm;     // "[;" text (interned)
  CgSymbol *t_bitfield;  // BITFIELD: the member symbol
};

// The token table: 96 spellings in code order; entries 1 .. PCODE_TOKEN_COUNT
// are sorted by byte value.
extern const std::array<const char *, OP_COUNT> PcodeTokenTable;
constexpr uint32_t PCODE_TOKEN_COUNT = 78;
extern const std::array<uint64_t, OP_COUNT> dopetab;

// Binary search of a token among the p-code spellings; OP_NONE when absent.
CgOp opFromToken(const char *token);
// The inverse of a comparison (codes 39 .. 55).
CgOp opInverse(CgOp op);

inline uint64_t opArity(CgOp op) { return dopetab[op] & ARITY; }
inline bool opIsLeaf(CgOp op) { return opArity(op) == NULLARY; }
inline bool opIsBinary(CgOp op) { return opArity(op) == BINARY; }
inline bool opIsRecordKey(CgOp op) { return opArity(op) == RESW; }
// An assignment operator: an effect with two operands that is no control operator.
inline bool opIsAssign(CgOp op) { return (dopetab[op] & 0xC00C) == 0x8008; }

// The node store's state.
struct CgNodeState {
  std::vector<CgNode *> freeList;  // freed nodes, the last freed on top
  // Every node made and not yet deleted (in trees, on the free list or
  // dropped by a pass).  Made on first use and kept to the end of the
  // process, so no destructor at exit drops the nodes: the trees are the
  // last holders of many symbols.
  std::unordered_set<CgNode *> *store;
  uint64_t serial;      // last serial number given
  uint8_t treeChanged;  // set by every constructor and by nodeFree
};
extern CgNodeState cg_nodes;

CgNode *nodeNew(void);
void nodeFree(CgNode *node);
void treeFree(CgNode *tree);
void nodeFreeListClear(void);
CgNode *nodeCopy(CgNode *node);
CgNode *treeCopy(CgNode *tree);
bool treeEqual(CgNode *a, CgNode *b);
CgNode *nodeNewConst(int64_t value);
CgNode *nodeNewType(CgType *type);
CgNode *nodeNewId(CgSymbol *sym);
CgNode *nodeNewReg(CgSymbol *sym, uint32_t reg);
void nodeSetLocation(CgNode *node);

#endif
