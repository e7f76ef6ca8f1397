// cg_symbol: the code generator's symbol record (CgSymbol) with its flag
// words, the symbol hash with its block levels, lookup, creation and
// installation, the names a symbol goes by, attributes, label numbers and
// the small symbol queries the rest of the code generator shares.
//
// The record holds the fields of every part of the code generator: the
// declaration records, the points-to graph, the function areas and the
// whole-program pass all keep their data here, so that every module names
// the same field.  Symbols are never freed.
#ifndef CG_SYMBOL_H
#define CG_SYMBOL_H

#include <cstdint>

struct bitset;
struct hash_table;
struct isp;
struct matrix;
struct ptrset;
struct vector;
struct CgCallNode;
struct CgFuncRec;
struct CgPoint;
struct CgSection;
struct CgType;
struct CgVarspace;

// Storage (s_storage); 4 and above are the global storages.
enum : uint32_t {
  ST_NONE = 0,
  ST_PARAM = 1,
  ST_AUTO = 2,
  ST_REGISTER = 3,
  ST_GLOBAL = 4,  // GLOBVAR: extern or defined
  ST_STATIC = 5,
};

// Class characters (s_class).
enum : uint8_t {
  CLASS_VAR = 'G',    // variable or function
  CLASS_SDECL = 'D',  // structure tag
  CLASS_EDECL = '>',  // enumeration tag
  CLASS_TYPE = 'P',   // basic-type name or typedef
};

// Declaration flags (s_flags).
enum : uint64_t {
  SF_LABELLED = 0x1,                  // its label has been written
  SF_REFERENCED = 0x2,                // a global referenced by an ID node
  SF_REGPARAM = 0x8,                  // parameter passed in a register ("R")
  SF_INDIRECT = 0x20,                 // the function may be called through a pointer
  SF_PARAM = 0x40,                    // parameter ("P", "R")
  ABSADDR = 0x80,                     // object at the fixed address s_absaddr
  SF_LIBRARY = 0x100,                 // declared while a library source was current
  SF_FAKE = 0x400,                    // placeholder (symFake)
  SF_MEMBERS_TOGETHER = 0x800,        // tag: members kept together; parameter: default target given
  SF_BASICTYPE = 0x1000,              // basic-type name symbol
  SF_IN_AREA = 0x4000,                // lives in a parameter or auto area
  SF_AREA = 0x8000,                   // parameter or auto area symbol
  SF_EXTERN = 0x10000,                // external declaration
  SF_MAINEXIT = 0x40000,              // _main under the mainexit pragma
  SF_STRING = 0x80000,                // string-literal symbol
  SF_WARNED_UNSET = 0x200000,         // warning 1257 given
  SF_ABSARRAY = 0x100000,             // made by the code generator at a fixed address
  DYNABSADDR = 0x400000,              // fixed address decided during compilation
  SF_HOLDS_PTRS = 0x1000000,          // tag: the structure contains pointers
  SF_MEMBER = 0x2000000,              // structure member (templates and instances)
  SF_LIBSCAN = 0x4000000,             // asked for by the library scan
  SF_PROPAGATING = 0x8000000,         // a space propagation is under way
  SF_PROFILE = 0x20000000,            // profile this function
  SF_NOINLINE = 0x40000000,           // the function may not be inlined
  SF_DIDNT_FIT = 0x80000000ull,       // did not fit the space it had
  SF_CLEARED_READS = 0x400000000ull,  // reads replaced by the constant 0
  SF_SFR = 0x800000000ull,            // special-function-register symbol of the pass
};

// Tracking bits (s_track).
enum : uint64_t {
  TR_NOTREG = 0x1,                  // needs memory (with TR_NOTREG2)
  TR_INREG = 0x2,                   // the value is held in s_reg
  TR_REGCURRENT = 0x4,              // the register copy is loaded and current
  TR_NOTREG2 = 0x8,                 // set with TR_NOTREG
  TR_OUTSIDE = 0x10,                // accessed outside the compiler's knowledge
  TR_UNREFERENCED = 0x20,           // not referenced yet
  TR_PARAM_LAID = 0x40,             // parameter laid out in its function's area
  T_ADDR = 0x100,                   // the address is taken
  TR_NOREENT = 0x800,               // may not be made reentrant
  TR_REENTRANT = 0x4000,            // the function's data live on the data stack
  TR_FUNCTION = 0x20000,            // function symbol
  TR_VA_START = 0x40000,            // "___va_start": a call was recognised
  TR_ASMTARGET = 0x200000,          // a pointer with a target that assembly references
  TR_PLACED = 0x4000000,            // placed by the allocation pass
  TR_FRAMEMARK = 0x8000000,         // frame mark shared by interrupt-level duplicates
  TR_STRTABLE = 0x10000000,         // uses the string-table level of the hardware stack
  TR_CALLED = 0x20000000,           // called directly
  TR_FORCED_REENT = 0x80000000ull,  // made reentrant by force
  TR_VALUE_CALL = 0x100000000ull,   // called for its value by a rewrite rule's call
};

struct CgSymbol {
  const char *s_basename;  // assembly name (symName)
  const char *s_lexname;   // the p-code name; the key of the symbol hash
  const char *s_filename;  // source file of the declaration
  const char *s_callname;  // functions: the name used at call sites
  const char *s_realname;  // the name in the C source
  uint32_t s_line;         // source line of the declaration
  uint32_t s_module;       // number of the input that declared it
  CgSymbol *s_outer;       // the symbol of the same name it hides
  vector *s_membviews;     // structure objects: views {type, member instances}
  vector *s_nodes;         // functions: their expression trees
  CgType *s_type;          // the void type when made
  int16_t s_offset;        // member offset; frame offset of parameters and autos
  uint64_t s_flags;        // SF_*, ABSADDR, DYNABSADDR
  uint32_t s_refs;         // reference count of the whole-program pass
  uint32_t s_weight;       // weighted use count (allocation priority)
  uint64_t s_track;        // TR_*, T_ADDR
  uint32_t s_blockline;    // line at which the declaration's block level opened
  uint32_t s_blockend;     // current line when that block level closed (0 while open)
  uint32_t s_serial;       // unique, from 1, in order of creation
  uint32_t s_idx;          // member: index in the member list
  CgVarspace *s_space;     // the variable space the object is placed in
  uint32_t s_reg;          // register holding the value (symSetInReg), 0 for none
  uint32_t s_passreg;      // parameter: the register it arrives in, 0 for memory
  uint8_t s_class;         // CLASS_*, 0 while not declared
  uint8_t s_level;         // block level of the declaration
  uint32_t s_storage;      // ST_*
  bitset *s_regs;          // functions: registers used
  vector *s_copies;        // functions: interrupt-level duplicates by level number
  CgSymbol *s_parea;       // functions: parameter/return area symbol
  CgSymbol *s_aarea;       // functions: auto area symbol
  CgSymbol *s_owner;       // owning function (locals, areas); object of a member instance
  CgSymbol *s_tagdef;      // "D" tag: the symbol that stands for it
  ptrset *s_siblings;      // functions sharing an indirect call site
  CgCallNode *s_calls;     // call-graph node
  CgSymbol *s_retval;      // functions: return-value symbol; that symbol: itself
  uint32_t s_autosize;     // functions: size of the auto area
  uint32_t s_tempsize;     // functions: size of the temporary area
  uint32_t s_parsize;      // functions: size of the parameter area
  uint32_t s_vargsize;     // functions: bytes of variable arguments
  int32_t s_parmin;        // functions: -1 when made
  uint32_t s_retregbytes;  // functions: bytes of the result returned in registers
  uint32_t s_argsize;      // functions: argument bytes
  uint32_t s_parshift;     // functions: bytes memory parameters move up for a large result
  uint32_t s_savesize;     // functions: register-save size
  uint32_t s_parsavesize;  // functions: extra frame bytes for a result of 5 bytes or more
  uint32_t s_framesize;    // functions: frame size laid out by the pass
  uint32_t s_stackinc;     // functions: largest stack increment of its code
  uint32_t s_framedone;    // functions: hardware-stack frame-done mark
  uint32_t s_stackbelow;   // functions: hardware-stack depth below it
  uint32_t s_swbelow;      // functions: software-stack depth below it (compiled stack)
  uint32_t s_ownstack;     // functions: its own software-stack use
  uint32_t s_calldepth;    // functions: hardware-stack depth at which it runs
  uint64_t s_pfflags;      // printf feature bits ("f" pragma)
  hash_table *s_attrs;     // attributes by name; null when none
  CgSection *s_section;    // storage-section record
  vector *s_paramlist;     // functions: parameter symbols in order
  vector *s_locals;        // functions: auto symbols and temporaries
  vector *s_templist;      // functions: temporaries made with the list flag
  vector *s_localstatics;  // functions: statics declared inside it
  vector *s_usedby;        // functions that use the object
  vector *s_reachedby;     // callers of a function; users of an object and their joins
  CgPoint *s_point;        // points-to node
  uint32_t s_membdeg;      // member instance: dereference degree of its owner
  CgPoint *s_addrpoint;    // cached address point
  uint8_t s_ismemb;        // a structure member
  CgSymbol *s_struct;      // member: its structure tag
  uint64_t s_absaddr;      // absolute address (bit address of bit objects); enumerator value
  uint16_t s_homelevel;    // functions: level mask current when the body opened
  uint16_t s_intlevel;     // functions: levels at which it is called
  uint32_t s_bitwidth;     // bit-field members: width
  uint16_t s_donelevels;   // functions: levels whose code has been written
  uint16_t s_bitoff;       // bit-field members: bit offset within its byte
  uint16_t s_ointlevel;    // functions: levels before the split into instances
  uint8_t s_isbitfield;    // the member is a bit-field
  uint32_t s_tempcount;    // functions: temporaries made so far
  uint8_t s_vastart;       // the function is variadic (uses va_start)
  isp *s_intspec;          // interrupt specification of an interrupt function
  vector *s_initlist;      // objects: initialiser list (its trees in order)

  // Kept by the declaration records, the classification and the function
  // areas.
  uint8_t s_classlist;      // objects: the classification list it went to (GL_*)
  uint8_t s_hasbody;        // functions: a definition has been read
  const char *s_textpsect;  // functions: their own text psect (psect pragma), or null
  uint16_t s_deflevel;      // functions: curlevel at the definition
  uint32_t s_defmodule;     // functions: the input file number of the definition
  uint32_t s_label;         // program-wide label number of a declared object or function
  bitset *s_paramregs;      // functions: registers of its register parameters
  vector *s_reusetemps;     // functions: the numbered temporaries (reuseNodeTempVar)

  // Kept by the whole-program pass and the function output.
  CgFuncRec *s_funcrec;      // functions with a body: their function record
  uint32_t s_refs2;          // second copy of the reference count
  uint32_t s_localrefs;      // functions: total of the references of its parameters and autos
  uint32_t s_prefreg;        // preferred register
  uint32_t s_lastline;       // functions: line of the closing "}"
  int32_t s_libnum;          // functions: library number (pragmaLibnum)
  uint32_t s_extindex;       // functions without a body: 1-based external-list position
  uint16_t s_framelevels;    // functions: levels whose frame was laid out
  uint64_t s_entrystate[2];  // functions: tracked state at entry (known, values)
  uint8_t s_entryseen;       // functions: a call has contributed to the entry state
  uint64_t s_bodystate[2];   // functions: tracked state after the entry code
  uint64_t s_exitstate[2];   // functions: exit summary: bits set on leaving and their values
  uint64_t s_unchanged;      // functions: bits the function leaves unchanged (preserved)
  uint8_t s_inobjlist;       // on the output list of objects
};

// The symbol module's state.
struct CgSymState {
  hash_table *table;      // 199 buckets: s_lexname to the visible symbol
  int16_t curlevel;       // current block level: 0 outside any input
  vector *autmark;        // line at which each open level began (one more than curlevel)
  uint32_t serial;        // last serial number given
  hash_table *names;      // 1277 buckets: generated names to their symbols
  hash_table *strings;    // 128 buckets: string-literal number to its symbol
  uint32_t labelCounter;  // last label number given
  matrix *labelMap;       // (scope, label) to the global label number
  // Every symbol made, kept to the end of the process (a support-library
  // list, which no destructor at exit releases): symbols leave the scope
  // tables while trees, types and other symbols still refer to them.
  vector *allSymbols;
};
extern CgSymState cg_sym;

// Makes the tables above (called by symInit).
void symTablesInit(void);

// ---------------------------------------------------------------------------
// Creation and lookup

CgSymbol *symNew(void);
CgSymbol *symLookup(const char *name);
CgSymbol *symFind(const char *name);
CgSymbol *symInstall(CgSymbol *sym);
CgSymbol *symFake(void);
CgSymbol *symStringLiteral(uint32_t n);
bool symIsLocalStatic(const CgSymbol *sym);

// ---------------------------------------------------------------------------
// Names

const char *symName(const CgSymbol *sym);
const char *symCallName(const CgSymbol *sym);
const char *symSourceName(const CgSymbol *sym);
void symLocalStaticName(CgSymbol *sym);
const char *symClashName(const CgSymbol *sym);
CgSymbol *symClaimName(const char *name, CgSymbol *sym);
bool symNameIs(const CgSymbol *sym, const char *name);

// ---------------------------------------------------------------------------
// Position and messages

void symSetLocation(CgSymbol *sym);
void symTrySetLocation(CgSymbol *sym);
void symMsg(int number, CgSymbol *sym, ...);

// ---------------------------------------------------------------------------
// Labels

uint32_t newLabel(void);
uint32_t labelFor(uint32_t scope, uint32_t label);

// ---------------------------------------------------------------------------
// Ownership and spaces

CgSymbol *symOwnerFunc(CgSymbol *sym);
CgVarspace *symGetSpace(CgSymbol *sym);
bool symIsExtern(const CgSymbol *sym);
bool symExternHasSpaceQual(const CgSymbol *sym);
bool symExternLacksSpaceQual(const CgSymbol *sym);
uint64_t symSpaceQual(const CgSymbol *sym);
bool symNeedsGlobal(const CgSymbol *sym);
bool symIsMintvg(const CgSymbol *sym);
// Whether the symbol's type, unwrapped once, is a function.
bool symIsFunction(const CgSymbol *sym);

// ---------------------------------------------------------------------------
// Register residence

void symSetInReg(CgSymbol *sym, uint32_t reg);
void symClearInReg(CgSymbol *sym);

// ---------------------------------------------------------------------------
// Attributes

// An attribute instance as kept in s_attrs (filled by the attribute records).
struct CgAttrArg {
  uint32_t ap_type;      // parameter type: 1 i, 2 s, 3 d, 4 v, 5 k
  uint8_t ap_is_vararg;  // the parameter takes any number of values
  vector *ap_values;     // the values (CgAttrValue*)
};

enum : uint32_t {
  APT_INT = 1,     // "i": a decimal number
  APT_STRING = 2,  // "s": a string
  APT_DECL = 3,    // "d": the name of a declared symbol
  APT_VALUE = 4,   // "v": a decimal number
  APT_TOKEN = 5,   // "k": a token
};

// One value of an attribute argument: a number (APT_INT, APT_VALUE), an
// interned string (APT_STRING, APT_TOKEN) or a symbol (APT_DECL).
struct CgAttrValue {
  int64_t av_number;
  const char *av_text;
  CgSymbol *av_sym;
};

struct CgAttribute {
  const char *at_kind;   // attribute kind name (interned)
  vector *at_args;       // positional argument records (CgAttrArg*), or null
  hash_table *at_named;  // named argument records, or null
};

CgAttribute *symGetAttr(CgSymbol *sym, const char *name);
bool symHasAttr(CgSymbol *sym, const char *name);
CgAttribute *symRemoveAttr(CgSymbol *sym, const char *name);
CgAttrArg *attrArg(CgAttribute *attr, uint32_t i);

// ---------------------------------------------------------------------------
// Ordering

// Compare function for sorted sets of symbols (vec_sort/ptrset form: the
// arguments point to slots holding CgSymbol pointers).
int symCompare(const void *a, const void *b);

#endif
