// lkrecords: the records every module of the linker shares: the symbol
// record (one per name of the three namespaces), the psect record (owned by a
// psect or class name), the free-range entry and the module record.
//
// Units.  Sizes, offsets and link and load addresses of psects count bytes
// (bits for a bit psect, whose scale is 8).  Class ranges, -P and -A option
// numbers, SYM values in object files and the values the linked object and
// the symbol file show count address units of the psect's delta.  The
// conversions live in lkunits.h and nowhere else.
#ifndef ZV_LKRECORDS_H
#define ZV_LKRECORDS_H

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "objfmt.h"

struct LinkPsect;

// sy_flags: the object format's symbol kind and GLOBAL bit, the object
// format's psect flags on psect names, and the linker's own bits.
enum : uint32_t {
  SY_KIND_MASK = 0x000F,
  SY_GLOBAL = 0x0010,
  // psect names: OBJ_PSECT_PURE ... OBJ_PSECT_NOTE (0x20 to 0x1000)
  SY_SIGNATURE = 0x0800,    // plain symbol: a signature has been recorded
  SY_HAS_RANGES = 0x1000,   // class name: the class has address ranges (-A)
  SY_MERGED = 0x2000,       // a psect made by merging module-local psects
  SY_ISGROUP = 0x4000,      // the class namespace
  SY_ISPSECT = 0x8000,      // the psect namespace
  SY_NAMESPACE = 0xC000,    // 0 plain symbols, SY_ISPSECT, SY_ISGROUP
  SY_PSECTBOUND = 0x10000,  // a psect whose bounds a PSECTBOUND record gave
  SY_ENTER_MASK = 0xFFF0,   // the bits a lookup merges into a record
};

// Symbol kinds (the low four bits).
enum : uint32_t {
  SYK_PLAIN = OBJ_SYM_PLAIN,
  SYK_STACK = OBJ_SYM_STACK,
  SYK_COMM = OBJ_SYM_COMM,
  SYK_REG = OBJ_SYM_REG,
  SYK_LINENO = OBJ_SYM_LINENO,
  SYK_FILNAM = OBJ_SYM_FILNAM,
  SYK_EXTERN = OBJ_SYM_EXTERN,
  SYK_LOCAL = OBJ_SYM_LOCAL,
  SYK_REDIRECT = OBJ_SYM_REDIRECT,
};

// sy_marks.
enum : uint16_t {
  MARK_CLAIMED = 1,       // a selected library module will define the symbol
  MARK_PASS1 = 2,         // defined in pass 1
  MARK_PLACE_FAILED = 4,  // a placement or size error about this psect was reported
  MARK_LOAD_GIVEN = 8,    // a -P option gave the psect's load address
};

// The file index of names entered before any input is read.
enum : uint16_t { LINK_NO_FILE = 0xFFFF };

// One name of the symbol table: a plain symbol, a psect name or a class name.
struct LinkSym {
  std::string sy_name;
  // Plain symbols: the value (offset in the psect during passes 0 and 1, the
  // final link address in bytes afterwards); COMM: the block size;
  // REDIRECT: the addend.
  uint32_t sy_value = 0;
  // Psect and class names: their psect record (the word that holds the
  // value of a plain symbol).
  LinkPsect *sy_ps = nullptr;
  // Plain symbols: the psect name the value is relative to; REDIRECT: the
  // target symbol; psect names: the psect name this one is joined into.
  LinkSym *sy_psect = nullptr;
  uint32_t sy_flags = 0;
  uint16_t sy_signat = 0;
  uint16_t sy_file = LINK_NO_FILE;  // input that defined (or first entered) the name
  uint16_t sy_module = 0;           // library module within that input, 0 outside libraries
  uint16_t sy_marks = 0;
  uint32_t sy_seq = 0;  // from the counter shared by symbols, local entries and segments
};

inline uint32_t sym_kind(const LinkSym *s) { return s->sy_flags & SY_KIND_MASK; }
inline uint32_t sym_namespace(const LinkSym *s) { return s->sy_flags & SY_NAMESPACE; }
inline bool sym_isPlain(const LinkSym *s) { return sym_namespace(s) == 0; }
inline bool sym_isPsectName(const LinkSym *s) { return sym_namespace(s) == SY_ISPSECT; }
inline bool sym_isClassName(const LinkSym *s) { return (s->sy_flags & SY_ISGROUP) != 0; }

// A free address range of a class, in address units.
struct RangeEntry {
  uint32_t r_link = 0;     // link address of the first free unit
  uint32_t r_length = 0;   // free units
  uint32_t r_load = 0;     // load address of the first free unit
  uint32_t r_overrun = 0;  // units above the end a psect starting inside may extend into
  LinkPsect *r_class = nullptr;
  uint32_t r_flags = 0;  // RANGE_TOP
};
enum : uint32_t { RANGE_TOP = 1 };

// Placement states.
enum : uint8_t {
  PS_UNPLACED = 0,
  PS_PLACED = 1,
  PS_CHAINED = 2,   // placed by chain allocation, segment pending
  PS_SEGMENTED = 3  // segment assigned
};

// The record of a psect, a module-local psect or a class.
struct LinkPsect {
  uint32_t ps_link = 0;  // link address; for a piece joined into another psect, its offset there
  uint32_t ps_load = 0;
  uint32_t ps_maxsize = 0;  // units
  uint32_t ps_limit = 0;    // units
  uint32_t ps_reloc = 0;    // alignment
  uint32_t ps_total = 0;    // running size: the offset of the current module's piece
  uint32_t ps_size = 0;     // the current module's contribution
  uint32_t ps_alloc = 0;    // units reserved by chain allocation
  uint32_t ps_common = 0;   // running size of the common blocks at the end
  uint32_t ps_selector = 0;
  uint32_t ps_lo = 1, ps_hi = 0;  // PSECTBOUND bounds; for a class its used link range
  LinkSym *ps_sym = nullptr;      // the owning name
  std::vector<LinkPsect *> ps_with;
  uint32_t ps_withtotal = 0;
  LinkSym *ps_class = nullptr;  // the class name record
  bool ps_hasRanges = false;    // class: -A created its ranges
  std::vector<RangeEntry> ps_ranges;
  uint8_t ps_type = 0;
  uint8_t ps_space = 0;
  uint8_t ps_space2 = 0;  // the space as first set
  uint8_t ps_scale = 1;   // 8 for a bit psect
  uint8_t ps_delta = 0;   // bytes per address unit; 0 reads as 1
  uint8_t ps_state = PS_UNPLACED;
  uint8_t ps_withchild = 0;
  uint32_t ps_rangetotal = 0;  // class: the sum of its range lengths
};

inline uint32_t psect_flags(const LinkPsect *ps) { return ps->ps_sym ? ps->ps_sym->sy_flags : 0; }
inline bool psect_is(const LinkPsect *ps, uint32_t flag) { return (psect_flags(ps) & flag) != 0; }
inline const std::string &psect_name(const LinkPsect *ps) {
  static const std::string none;
  return ps->ps_sym ? ps->ps_sym->sy_name : none;
}

// An object module: an object file, or a selected module of a library.  It
// owns the module-local psect names and symbols.
struct LinkModule {
  std::string name;    // the file name, or the library module's name
  uint16_t file = 0;   // index of the input file
  uint16_t index = 0;  // module index within a library, 0 for an object file
  ObjVersion version;  // of the module's IDENT record
  std::vector<LinkSym *> localPsects;
  std::vector<LinkSym *> localSyms;
  // Each name of the two lists to its first entry, for the lookups.
  std::unordered_map<std::string, LinkSym *> localPsectNames;
  std::unordered_map<std::string, LinkSym *> localSymNames;
  std::string sourceFile;  // the FILNAM in effect while the module is read
  bool sourceSeen = false;
};

#endif
