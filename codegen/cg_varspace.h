// cg_varspace: the code generator's picture of data memory: variable spaces
// (CgVarspace), one per address range of every data class of the chip that
// the target accepts, each with the five psects (CgPsect) its objects go to,
// a bit-addressable twin for banked classes, and the fixed spaces CODE, DATA,
// ABS, NULL and STACK; the start-up of the program model (symInit), the
// usage totals of a space, the containment order and the index by
// space-selecting qualifier.
#ifndef CG_VARSPACE_H
#define CG_VARSPACE_H

#include <cstdint>
#include <memory>
#include <set>
#include <span>
#include <string>
#include <vector>

struct dag_node;
struct dag_universe;
struct matrix;
struct mem_class;
struct vector;

// v_flags.
enum : uint32_t {
  VS_CSTACK = 1,     // holds a compiled-stack psect (on cstackSpaces)
  VS_BIT = 2,        // bit space
  VS_NOPLACE = 4,    // not for placement (special-function registers)
  VS_CUT = 8,        // cut by an absolute object
  VS_BIGRAM = 16,    // the target's large banked-RAM space
  VS_SECTION = 32,   // the space of a storage section (34 for a bit section)
  VS_ABSOLUTE = 64,  // objects at absolute addresses may be placed in it
};

// Psect kinds of the space psects, as offsets from the build's base kind
// (cg_target.spacePsectKind); bit psects add PK_BIT.
enum : uint32_t {
  PK_CSTACK = 0,
  PK_BSS = 1,
  PK_DATA = 2,
  PK_IDATA = 3,
  PK_NV = 4,
  PK_BIT = 0x1000,
};

struct CgPsect {
  const char *pd_name;     // name or name template
  uint32_t pd_width;       // 2 byte psect, 1 bit psect
  const char *pd_runname;  // filled in at run time
  const char *pd_flags;    // flags text of the psect directive
  uint32_t pd_kind;        // kind; target marker bits above the low 12 bits
  uint32_t pd_word1;       // the target's
  uint32_t pd_word2;       // the target's
  uint32_t pd_delta;       // delta written in the image psect's flags text
  CgPsect *pd_next;        // the next descriptor chained behind this one
};

struct CgVarspace {
  const char *v_name;    // interned
  CgVarspace *v_parent;  // the space that contains this one
  int32_t v_bank;        // bank from the class name; -3 when it has none
  uint32_t v_unitbits;   // 8 for byte spaces, 1 for bit spaces
  CgPsect *v_cstack, *v_bss, *v_data, *v_idata, *v_nv;
  vector *v_vec1;  // kept for the target and the whole-program pass
  uint32_t v_word1;
  vector *v_vec2;
  uint32_t v_word2;
  uint32_t v_quals;    // space-selecting qualifier bits
  mem_class *v_class;  // the chip memory class
  uint32_t v_size;     // size in address units
  uint32_t v_start;    // first address
  uint32_t v_usage0;   // largest end of a compiled-stack region in the space
  uint32_t v_bytes;    // bytes of the objects placed
  uint32_t v_bits;     // bit objects placed
  uint32_t v_nvbits;   // persistent bit objects placed
  uint32_t v_usage4;   // byte counts of the whole-program pass
  uint32_t v_usage5;
  uint32_t v_childbytes;  // usage of the nested spaces
  dag_node *v_node;       // node in the containment graph
  vector *v_children;     // the spaces whose v_parent is this one
  uint32_t v_index;       // position in the placement order
  uint32_t v_flags;       // VS_*
  uint32_t v_serial;      // from 1, in order of creation
  int32_t v_space;        // memory space: 0 program, 1 data, -1 none (NULL)
};

// The variable-space module's state.
struct CgSpaceState {
  vector *varspaceList;    // all spaces, creation order, later placement order
  vector *cstackSpaces;    // spaces holding a compiled-stack psect
  vector *bitSpaces;       // bit spaces the target accepted
  vector *sectionSpaces;   // spaces of the storage sections
  matrix *spacesByQual;    // qualifier bit set to the vector of its spaces
  uint64_t spaceQualMask;  // union of every space's v_quals
  dag_universe *spaceDag;  // containment graph
  bool dagBuilt;           // the containment graph has been built
  uint8_t maxAlignMask;    // largest alignment mask a structure member may use
  uint32_t serial;         // last serial number given
  CgVarspace *code, *data, *abs, *null, *stack;  // the fixed spaces
  // Every space made, kept to the end of the process (a support-library
  // list, which no destructor at exit releases): a target may drop a space
  // it does not use while others still point at it, and the spaces' lists
  // hold symbols.
  vector *allSpaces;
  // Every psect descriptor made, owned here: a target may drop a psect it
  // does not use while others still point at it.
  std::vector<std::unique_ptr<CgPsect>> ownedPsects;
};
extern CgSpaceState cg_spaces;

// A psect descriptor owned by the space module, a copy of `init`.
CgPsect *psectMake(const CgPsect &init);

// Start-up of the program model: symbol tables, basic types, fixed and chip
// spaces; ends with mach_initTarget.  Reads cg_run.memSpaces.
void symInit(void);

CgVarspace *varspaceFind(const char *name);
CgVarspace *varspaceCreate(const char *name, uint32_t unitbits, CgVarspace *parent,
                           int32_t spaceNumber, uint32_t flags);
CgVarspace *varspaceNew(const char *name);
uint32_t usageSize(const CgVarspace *vs);
void varspaceSumChildren(void);
void varspaceIndexByQual(void);
void varspaceLinkParents(void);
void varspaceLinkOnce(void);
// Builds the containment graph once: DATA's size becomes 0, every space gets
// a node, every space with a parent joins its parent's v_children.
void varspaceBuildGraph(void);
CgPsect *psectCopyHigh(const CgPsect *psect);

// A target's psect descriptors by kind: one row per kind, in the order of
// the kinds from 1, with the name template and the flags text (null when
// the target builds it at first use).  A descriptor is made when its kind
// is first asked for and kept.
struct CgPsectRow {
  uint32_t kind;
  const char *name;
  const char *flags;
};
struct CgPsectTable {
  std::span<const CgPsectRow> rows;
  uint32_t delta;                                     // pd_delta of every descriptor
  std::vector<std::unique_ptr<CgPsect>> descriptors;  // by kind, made at first use
};
// The descriptor of a kind; null for 0 and kinds past the table.
CgPsect *psectOfKind(CgPsectTable &table, uint32_t kind);

// A psect writer's record of the directives written: the last psect
// switched to, under which name and text counter, and the names declared
// in full so far (a name's first directive carries its flags text and its
// start label; later ones name it alone).
struct CgPsectSwitch {
  CgPsect *lastPsect = nullptr;
  std::string lastName;
  uint32_t lastCounter = 0;
  bool anyWritten = false;
  std::set<std::string> declared;
};
// Whether a directive switching to psect p, named name while the text
// counter is counter, is due: when forced, or when it differs from the
// last one written.  A due directive becomes the last one.
bool psectSwitchDue(CgPsectSwitch &sw, CgPsect *p, const std::string &name, uint32_t counter,
                    bool force);

#endif
