// dataout: the program's data in the assembly output, written once after
// the code of every function: initialised objects (their values in the
// data psect, or in the image psect that the start-up code copies into
// RAM), const objects in program memory, absolute objects, the string
// literals, the floating constants the code uses, the configuration
// settings, the reservations of cleared and not-loaded objects in their
// space's psects, and the start-up code that copies and clears them.
// Values are not formatted here: each one becomes a data tree ("@" over
// the value) that the code selector writes with the target's data
// directives.  The same converter measures an initialiser while its
// record is read, writing nothing.
#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "alert.h"
#include "msgids.h"
#include "vector.h"

#include "cg_build.h"
#include "cg_data.h"
#include "cg_emit.h"
#include "cg_funcrec.h"
#include "cg_globals.h"
#include "cg_node.h"
#include "cg_pass.h"
#include "cg_reports.h"
#include "cg_optim.h"
#include "cg_passsteps.h"
#include "cg_optim.h"
#include "cg_point.h"
#include "cg_run.h"
#include "cg_select.h"
#include "cg_storage.h"
#include "cg_symbol.h"
#include "cg_tree.h"
#include "cg_type.h"
#include "cg_varspace.h"
#include "mach.h"
#include "pcode.h"
#include "records.h"

namespace {

// One entry of the floating-constant table.
struct FloatConst {
  double value;
  uint32_t size;
  uint64_t quals;
};

// The objects a RAM space gets reserved in its psects by the start-up
// step, with the byte totals the start-up code copies and clears.
struct SpaceObjects {
  CgVarspace *space;
  std::vector<CgSymbol *> cleared;
  std::vector<CgSymbol *> initialised;
  uint32_t clearedSize;
  uint32_t initSize;
};

struct DataOutState {
  std::vector<FloatConst> floats;      // numbered from 1
  std::set<std::string> endLabels;     // names whose "__end_of" label is written
  std::vector<SpaceObjects> spaces;    // in order of first use
  const char *lastFile = nullptr;      // position directives: last file written
  uint32_t lastLine = 0;               // and line
  bool positionActive = false;         // guards against re-entry
  const char *defaultFile = nullptr;   // the run's default file: the first position's
  bool abandoned = false;              // the current initialiser ended early (713)
  CgSymbol *object = nullptr;          // the object whose initialiser is converted
  std::set<CgSymbol *> reportedShort;  // objects given message 713
};
DataOutState dataout;

constexpr uint64_t PSECT_CONST_FLAG = 0x200000;

CgSymbol *symAt(vector *v, uint32_t i) { return static_cast<CgSymbol *>(vec_elementAt(v, i)); }

bool isGlobalOrStatic(const CgSymbol *sym) {
  return sym->s_storage == ST_GLOBAL || sym->s_storage == ST_STATIC;
}

bool isBitObject(CgSymbol *sym) { return typeIsBit(sym->s_type); }

bool isAbsolute(const CgSymbol *sym) { return (sym->s_flags & ABSADDR) != 0; }

bool isExternDecl(const CgSymbol *sym) { return (sym->s_flags & SF_EXTERN) != 0; }

SpaceObjects &spaceRecord(CgVarspace *vs) {
  for (SpaceObjects &s : dataout.spaces)
    if (s.space == vs) return s;
  dataout.spaces.push_back(SpaceObjects{vs, {}, {}, 0, 0});
  return dataout.spaces.back();
}

// Whether the object's space is a RAM space whose initial values the
// start-up code copies from an image psect.
bool hasImagePsect(const CgSymbol *sym) {
  CgVarspace *vs = sym->s_space;
  return vs != nullptr && vs->v_space == 1 && vs->v_idata != nullptr && vs->v_data != nullptr;
}

void writeEndLabel(CgSymbol *sym) {
  const char *name = symName(sym);
  if (!dataout.endLabels.insert(name).second) return;
  cg_printf("\tglobal __end_of%s\n__end_of%s:\n", name, name);
}

// Converts an object's initialiser list with emission on.  After a list
// that ended early (message 713) the rest of the object's data is left
// out: the bytes written so far stay, nothing is padded after them.
void convertObject(CgSymbol *sym) {
  vector *list = sym->s_initlist;
  if (list == nullptr || vec_size(list) == 0) {
    mach_emitSpace(typeSize(sym->s_type));
    return;
  }
  cg_strings.initList = list;
  cg_strings.initNext = 1;
  initConvert(sym->s_type, static_cast<CgNode *>(vec_elementAt(list, 0)), true, false, sym);
  cg_strings.initList = nullptr;
  cg_strings.initNext = 0;
}

// The next tree of the list.  When the list ends where a tree is still
// needed the object's data is abandoned, with message 713 once per object
// (the list is measured when it is read and converted again when written).
CgNode *needTree(void) {
  CgNode *t = initNextTree();
  if (t == nullptr && !dataout.abandoned) {
    dataout.abandoned = true;
    if (dataout.object == nullptr || dataout.reportedShort.insert(dataout.object).second)
      alert_msg(msg::bad_initialization_list);
  }
  return t;
}

// The value written by one data tree: "@" over the value, of type `type`.
// Replaces the sizes taken in a tree by constants; whether there were any.
bool foldSizes(CgNode *t) {
  if (t == nullptr) return false;
  if (t->t_op == OP_HASH) {
    sizeofToConst(t);
    return true;
  }
  if (opIsLeaf(t->t_op)) return false;
  bool any = foldSizes(t->t_left);
  if (opIsBinary(t->t_op) && foldSizes(t->t_right)) any = true;
  return any;
}

// An offset added to an address that is itself an address plus an offset
// (&t[3][2] of a table of pointers: the row's offset, then the element's).
bool nestedOffset(const CgNode *t) {
  return t != nullptr && t->t_op == OP_ADD && t->t_left != nullptr && t->t_left->t_op == OP_ADD;
}

// The value of a static initialiser, which runs nothing: the value of a
// sequence is its last operand (the address of an element of a volatile
// array comes with a read of the element before it, for code).
CgNode *withoutSequences(CgNode *value) {
  while (value != nullptr && (value->t_op == SEQ || value->t_op == COMMA) &&
         value->t_right != nullptr) {
    CgNode *last = value->t_right;
    value->t_right = nullptr;
    treeFree(value);
    value = last;
  }
  return value;
}

uint32_t emitValue(CgType *type, CgNode *value) {
  value = withoutSequences(value);
  // The sizes of pointers are known by the time data is written: the
  // address of an element of a table of pointers (&t[2]), whose offset
  // counts the size of a pointer, becomes an address plus a constant, and
  // the offsets of the indices of a table of several dimensions one offset.
  if (cg_points.pointGraphCompleted && (foldSizes(value) || nestedOffset(value)))
    value = treeOptimize(value);
  // A conversion from one pointer type to another made before the pointer
  // sizes were known (to the size every pointer had then): the value is
  // written in the kind of the initialised pointer from its own kind.
  while (value != nullptr && value->t_op == CONV && value->t_left != nullptr &&
         typeIsKind(type, T_PTR) && typeIsKind(value->t_type, T_PTR) &&
         typeIsKind(value->t_left->t_type, T_PTR) && nodeSize(value) != typeSize(type)) {
    CgNode *inner = value->t_left;
    value->t_left = nullptr;
    treeFree(value);
    value = inner;
  }
  CgNode *data = nodeNew();
  data->t_op = INITOP;
  data->t_type = type;
  data->t_left = value;
  uint32_t size = nodeSize(data);
  cg_genTree(data);
  return size;
}

CgNode *constantOf(CgType *type, int64_t v) {
  CgNode *c = nodeNewConst(v);
  c->t_type = type;
  return c;
}

// A function named by an address-of value, or null.
CgSymbol *addressedFunction(CgNode *value) {
  while (value != nullptr && value->t_op == CONV) value = value->t_left;
  if (value == nullptr || value->t_op != OP_ADDROF || value->t_left == nullptr ||
      value->t_left->t_op != ID)
    return nullptr;
  CgSymbol *s = value->t_left->t_sym;
  return s != nullptr && symIsFunction(s) ? s : nullptr;
}

// Whether a value names a parameter or automatic variable that gets no
// memory, so that its address is never used: one of a function that is not
// compiled (the function never runs: the initial value of a static of that
// function, or of an array of it initialised with the addresses of its
// variables), or one of the compiled stack that no code of its function
// names (the hidden copy of a local array that the optimiser removed,
// initialised with the address of another local that it removed too).
bool namesLocalWithoutMemory(const CgNode *value) {
  if (value == nullptr || cg_pass.compileList == nullptr) return false;
  if (value->t_op == ID && value->t_sym != nullptr) {
    CgSymbol *s = value->t_sym;
    if (s->s_storage != ST_AUTO && s->s_storage != ST_PARAM) return false;
    CgSymbol *owner = symOwnerFunc(s);
    if (owner == nullptr) return false;
    if (s->s_space == nullptr && !(owner->s_track & TR_REENTRANT)) return true;
    return owner->s_copies == nullptr &&
           (reportRemoved(owner) || ((owner->s_track & TR_UNREFERENCED) && owner->s_refs == 0));
  }
  if (opIsLeaf(value->t_op)) return false;
  return namesLocalWithoutMemory(value->t_left) ||
         (opIsBinary(value->t_op) && namesLocalWithoutMemory(value->t_right));
}

// The constant under conversions, or null.
const CgNode *constantUnder(const CgNode *tree) {
  while (tree != nullptr && tree->t_op == CONV) tree = tree->t_left;
  return tree != nullptr && tree->t_op == CONST ? tree : nullptr;
}

// A data pointer's value under its casts to other data pointer types (a
// cast that changes only what is pointed to, or its qualifiers): the
// address stays the same, and the data operator above it takes the size
// the pointer analysis gave the object.  The casts stay in the list.
CgNode *belowPointerCasts(CgNode *value) {
  auto dataPointer = [](CgType *t) {
    CgType *u = typeUnqual(t);
    return u != nullptr && u->t_item == T_PTR && !typeIsKind(u->t_sub, T_FTN);
  };
  while (value->t_op == CONV && value->t_left != nullptr && dataPointer(value->t_type) &&
         dataPointer(value->t_left->t_type))
    value = value->t_left;
  return value;
}

bool hasSizeof(const CgNode *t) {
  if (t == nullptr) return false;
  if (t->t_op == OP_HASH) return true;
  if (opIsLeaf(t->t_op)) return false;
  return hasSizeof(t->t_left) || (opIsBinary(t->t_op) && hasSizeof(t->t_right));
}

CgNode *sizeofFolded(void *, CgNode *node, bool, bool, bool) {
  return node->t_op == OP_HASH ? sizeofToConst(node) : node;
}

// A value that measures objects (the address of an element of an array
// of pointers: the element's size is a pointer's) was read before the
// pointer analysis gave the pointers their sizes: it is built anew with
// the final sizes and folded to an address and an offset.
CgNode *withFinalSizes(CgNode *value) {
  if (!hasSizeof(value)) return value;
  CgNode *rebuilt = treeRebuild(value);
  if (rebuilt == nullptr) return value;
  rebuilt = treeWalk(WALK_POST_RL, nullptr, rebuilt, sizeofFolded, false, false, true);
  return treeFoldConstants(rebuilt);
}

uint32_t convertScalar(CgType *type, CgNode *tree, bool emit, CgSymbol *object) {
  if (emit && typeIsBit(type)) {
    alert_msg(msg::initialization_of_bit_types_is_illegal);
    return typeSize(type);
  }
  bool pointer = typeIsKind(type, T_PTR);
  uint32_t size = pointer ? typeSize(type) : nodeSize(tree);
  CgSymbol *fn = addressedFunction(tree);
  CgType *target = typeUnqual(type);
  bool fnPointer =
      pointer && target != nullptr && target->t_sub != nullptr && typeIsKind(target->t_sub, T_FTN);
  if (fn != nullptr && fnPointer) fn->s_track |= T_ADDR;
  if (emit) {
    CgNode *value = tree;
    if ((fn != nullptr && (fn->s_track & TR_UNREFERENCED)) || namesLocalWithoutMemory(value)) {
      value = constantOf(type, 0);
    } else {
      value = withFinalSizes(pointer ? belowPointerCasts(value) : value);
      if (value->t_op == CONST && !pointer)
        value->t_type = type;
      else if (pointer && nodeSize(value) != size && constantUnder(value) != nullptr)
        // A constant pointer (a null pointer) still has the pointer type of
        // the declaration; the element it fills has the size the pointer
        // analysis gave the object.
        value = constantOf(type, constantUnder(value)->t_val);
    }
    size = emitValue(type, value);
  } else if (object != nullptr && tree->t_point != nullptr) {
    pointArc(symPoint(object), 1, tree->t_point, tree->t_pdeg);
    if (fn != nullptr && fnPointer) addFptrTarget(fn, object);
  }
  return size;
}

uint32_t convert(CgType *type, CgNode *tree, bool emit, bool nested, CgSymbol *object);

// The bit-fields of one byte offset, collected into one value.
struct BitGroup {
  bool open = false;
  int32_t offset = 0;
  uint64_t value = 0;
  uint32_t bits = 0;  // the bits the fields of the group reach
  CgType *type = nullptr;
};

// The bytes the group's fields occupy, written as one unsigned value of
// that size (at most the size of the last field's type).
uint32_t flushBits(BitGroup &g, bool emit) {
  if (!g.open) return 0;
  g.open = false;
  uint32_t size = (g.bits + 7) / 8;
  uint32_t limit = typeSize(g.type);
  if (size == 0) size = 1;
  if (limit != 0 && size > limit) size = limit;
  CgType *type = typeFindBasic(size, ARITH_UNSIGNED);
  if (type == nullptr) type = g.type;
  if (emit) emitValue(type, constantOf(type, static_cast<int64_t>(g.value)));
  g.value = 0;
  g.bits = 0;
  return typeSize(type);
}

void addBits(BitGroup &g, CgSymbol *member, CgNode *tree, bool emit) {
  uint32_t width = member->s_bitwidth;
  uint64_t mask = width >= 64 ? ~0ull : (1ull << width) - 1;
  const CgNode *c = constantUnder(tree);
  uint64_t v = c != nullptr ? static_cast<uint64_t>(c->t_val) : 0;
  if (emit && c != nullptr && (v & ~mask) != 0 && !typeIsBit(tree->t_type))
    alert_msg(msg::initial_value_too_large_for_bitfield, static_cast<long>(c->t_val), width);
  if (!g.open) {
    g.open = true;
    g.offset = member->s_offset;
    g.value = 0;
    g.bits = 0;
  }
  g.type = member->s_type;
  g.value |= (v & mask) << member->s_bitoff;
  if (member->s_bitoff + width > g.bits) g.bits = member->s_bitoff + width;
}

uint32_t convertStruct(CgType *type, CgNode *open, bool emit, bool nested, CgSymbol *object) {
  CgType *u = typeUnqual(type);
  if (!nested) open = needTree();
  uint32_t k =
      open != nullptr && open->t_left != nullptr ? static_cast<uint32_t>(open->t_left->t_val) : 0;
  uint32_t count = 0;
  BitGroup bits;
  for (;;) {
    CgNode *t = needTree();
    if (t == nullptr) return count;
    if (t->t_op == EMPTY) break;
    CgSymbol *m = typeMemberAt(u, k++);
    if (m == nullptr) continue;
    if (bits.open && (!m->s_isbitfield || m->s_offset != bits.offset))
      count += flushBits(bits, emit);
    uint32_t mask = typeAlignMask(m->s_type);
    uint32_t aligned = (count + mask) & ~mask;
    if (emit && aligned > count) mach_emitSpace(aligned - count);
    count = aligned;
    // A zero-width bit-field only closes the byte of the fields before it
    // (done above, as it lies at the next offset): the value the list
    // holds for it is no data of its own.
    if (m->s_isbitfield && m->s_bitwidth == 0) continue;
    if (m->s_isbitfield) {
      addBits(bits, m, t, emit);
      continue;
    }
    CgSymbol *inst = symMemberCounterpart(object, m, 0);
    // A member is converted as a value of its own (a structure member
    // takes its own opening from the list), an array element as a nested
    // one.
    count += convert(m->s_type, t, emit, false, inst);
    if (dataout.abandoned) return count;
  }
  count += flushBits(bits, emit);
  if (!nested) needTree();
  return count;
}

uint32_t convertArray(CgType *type, bool emit, CgSymbol *object) {
  CgType *u = typeUnqual(type);
  uint32_t count = 0;
  for (;;) {
    CgNode *t = needTree();
    if (t == nullptr || t->t_op == EMPTY) break;
    if (t->t_op == OP_ASM) {
      if (emit) cg_genTree(t);
      continue;
    }
    count += convert(u->t_sub, t, emit, true, object);
    if (dataout.abandoned) break;
  }
  return count;
}

uint32_t convert(CgType *type, CgNode *tree, bool emit, bool nested, CgSymbol *object) {
  if (tree == nullptr) return 0;
  uint32_t count;
  if (tree->t_op == LABEL) {
    CgType *u = typeUnqual(type);
    if (u != nullptr && u->t_item == T_STRUCT)
      count = convertStruct(type, tree, emit, nested, object);
    else if (u != nullptr && u->t_item == T_ARRAY)
      count = convertArray(type, emit, object);
    else
      return 0;
  } else {
    count = convertScalar(type, tree, emit, object);
  }
  if (dataout.abandoned) return count;
  uint32_t whole = typeSize(type);
  if (count < whole) {
    if (emit) mach_emitSpace(whole - count);
    return whole;
  }
  if (whole != 0 && count > whole) alert_msg(msg::too_many_initializers);
  return count;
}

// ---------------------------------------------------------------------------
// The steps of the data output

void writeInitialised(void) {
  vector *list = cg_globals.initList;
  if (list == nullptr || vec_size(list) == 0) return;
  std::vector<CgSymbol *> imaged;
  for (uint32_t i = 0; i < vec_size(list); ++i) {
    CgSymbol *sym = symAt(list, i);
    if (isGlobalOrStatic(sym)) mach_emitAbsSymbol(sym);
    if (isExternDecl(sym)) continue;
    if (hasImagePsect(sym) && !isAbsolute(sym)) {
      spaceRecord(sym->s_space).initialised.push_back(sym);
      imaged.push_back(sym);
      continue;
    }
    if (isAbsolute(sym) && !(sym->s_flags & DYNABSADDR)) {
      absInitError(sym);
      continue;
    }
    CgVarspace *vs = symGetSpace(sym);
    mach_selectPsect(sym, vs != nullptr ? vs->v_data : nullptr, 0);
    mach_emitLabel(sym);
    symSetLocation(sym);
    sym->s_flags |= SF_LABELLED;
    convertObject(sym);
    writeEndLabel(sym);
  }
  for (CgSymbol *sym : imaged) {
    mach_selectPsect(sym, sym->s_space->v_idata, 0);
    outFileLine(sym->s_line, sym->s_filename, false);
    cg_printf("\n;initializer for %s\n", symName(sym));
    symSetLocation(sym);
    convertObject(sym);
  }
}

// Whether a constant fits the program memory; one that does not is
// message 1391.  Its data would be written byte by byte: an object of
// gigabytes would make an endless compile and fill the disk.
bool constantFits(const CgSymbol *sym) {
  uint64_t size = typeSize(sym->s_type);
  uint64_t limit = mach_maxConstSize();
  if (limit == 0 || size <= limit) return true;
  // Sizes past the message's number range show as its largest number.
  auto shown = [](uint64_t n) { return static_cast<int>(std::min<uint64_t>(n, INT_MAX)); };
  alert_msg(msg::constant_object_size_of_exceeds_the, shown(size), shown(limit));
  return false;
}

void writeConstObject(CgSymbol *sym, CgPsect *psect, bool force) {
  mach_selectPsect(sym, psect, static_cast<int>(PSECT_CONST_FLAG));
  if (force) mach_setPsect(nullptr, true);
  outFileLine(sym->s_line, sym->s_filename, false);
  mach_emitLabel(sym);
  symSetLocation(sym);
  if (constantFits(sym)) convertObject(sym);
  writeEndLabel(sym);
}

// A constant of a legacy-compatible romdata section goes to its section's
// psect; every other constant to the target's constant psect.
CgPsect *constPsect(CgSymbol *sym) {
  CgVarspace *section = orlo_symSectionSpace(sym);
  if (section != nullptr && section->v_data != nullptr) return section->v_data;
  return mach_constPsect();
}

void writeConsts(void) {
  vector *list = cg_globals.constList;
  if (list == nullptr) return;
  uint32_t offset = 0;
  // Objects of size 0 first, in allocation order.
  std::vector<CgSymbol *> empty;
  for (uint32_t i = 0; i < vec_size(list); ++i) {
    CgSymbol *sym = symAt(list, i);
    if (!isAbsolute(sym) && !isExternDecl(sym) && typeSize(sym->s_type) == 0) empty.push_back(sym);
  }
  std::stable_sort(empty.begin(), empty.end(),
                   [](CgSymbol *a, CgSymbol *b) { return symAllocCompare(&a, &b) < 0; });
  for (CgSymbol *sym : empty) writeConstObject(sym, constPsect(sym), false);
  for (uint32_t i = 0; i < vec_size(list); ++i) {
    CgSymbol *sym = symAt(list, i);
    uint32_t size = typeSize(sym->s_type);
    if (isAbsolute(sym) || isExternDecl(sym) || size == 0) continue;
    if (isGlobalOrStatic(sym)) mach_emitAbsSymbol(sym);
    uint32_t mask = typeAlignMask(sym->s_type);
    uint32_t aligned = (offset + mask) & ~mask;
    if (aligned > offset) {
      mach_selectPsect(sym, constPsect(sym), static_cast<int>(PSECT_CONST_FLAG));
      for (uint32_t b = offset; b < aligned; ++b)
        emitValue(cg_types.t_uchar, constantOf(cg_types.t_uchar, 0));
    }
    writeConstObject(sym, constPsect(sym), false);
    offset = aligned + size;
  }
  for (uint32_t i = 0; i < vec_size(list); ++i) {
    CgSymbol *sym = symAt(list, i);
    if (!isAbsolute(sym) || isExternDecl(sym)) continue;
    if (isGlobalOrStatic(sym)) mach_emitAbsSymbol(sym);
    if (sym->s_initlist == nullptr || vec_size(sym->s_initlist) == 0)
      mach_emitVariable(sym);
    else
      writeConstObject(sym, constPsect(sym), true);
  }
}

// Cleared and not-loaded objects: the checks both share; false when the
// object needs nothing more.
bool checkObject(CgSymbol *sym) {
  symSetLocation(sym);
  if (sym->s_storage == ST_STATIC && typeSize(sym->s_type) == 0 && !isBitObject(sym))
    symMsg(msg::static_object_has_zero_size, sym, symSourceName(sym));
  if (isGlobalOrStatic(sym)) mach_emitAbsSymbol(sym);
  return !isExternDecl(sym);
}

void writeCleared(void) {
  vector *list = cg_globals.clearedList;
  if (list == nullptr) return;
  for (uint32_t i = 0; i < vec_size(list); ++i) {
    CgSymbol *sym = symAt(list, i);
    if (!checkObject(sym)) continue;
    CgVarspace *vs = symGetSpace(sym);
    if (vs != nullptr) spaceRecord(vs).cleared.push_back(sym);
  }
}

void writeNoload(void) {
  vector *list = cg_globals.noloadList;
  if (list == nullptr) return;
  for (uint32_t i = 0; i < vec_size(list); ++i) {
    CgSymbol *sym = symAt(list, i);
    if (checkObject(sym)) mach_emitVariable(sym);
  }
}

std::vector<PcodeString *> stringVector(vector *v) {
  std::vector<PcodeString *> out;
  if (v == nullptr) return out;
  for (uint32_t i = 0; i < vec_size(v); ++i)
    out.push_back(static_cast<PcodeString *>(vec_elementAt(v, i)));
  return out;
}

void writeStringLabel(PcodeString *s) {
  s->s_sym->s_flags |= SF_LABELLED;
  cg_printf("%s:\n", symName(s->s_sym));
}

// Whether a string record continues in the next record: the front end
// writes a string whose tail another string shares as a record without
// its final zero byte, followed by the record of the tail.
bool continues(const PcodeString *s) { return s->s_len == 0 || s->s_bytes[s->s_len - 1] != 0; }

// A string's bytes with those of the records it continues in, so that it
// stays whole wherever its continuation is placed (or merged).
std::vector<uint8_t> wholeString(const PcodeString *s, const std::vector<PcodeString *> &bySerial) {
  std::vector<uint8_t> bytes(s->s_bytes, s->s_bytes + s->s_len);
  const PcodeString *at = s;
  while (continues(at) && at->s_serial + 1 < bySerial.size() &&
         bySerial[at->s_serial + 1] != nullptr) {
    at = bySerial[at->s_serial + 1];
    bytes.insert(bytes.end(), at->s_bytes, at->s_bytes + at->s_len);
  }
  return bytes;
}

void writeStrings(void) {
  std::vector<PcodeString *> strings = stringVector(cg_strings.string_list);
  if (strings.empty()) return;
  std::vector<PcodeString *> merged = stringVector(cg_strings.merged_list);
  std::vector<PcodeString *> bySerial;
  for (const std::vector<PcodeString *> *list : {&strings, &merged})
    for (PcodeString *s : *list) {
      if (s->s_serial >= bySerial.size()) bySerial.resize(s->s_serial + 1, nullptr);
      bySerial[s->s_serial] = s;
    }
  mach_selectPsect(nullptr, mach_constPsect(), static_cast<int>(PSECT_CONST_FLAG));
  mach_setPsect(nullptr, true);
  std::stable_sort(strings.begin(), strings.end(), [](const PcodeString *a, const PcodeString *b) {
    if (a->s_len != b->s_len) return a->s_len > b->s_len;
    return a->s_serial > b->s_serial;
  });
  // The empty strings first, then the others.
  for (int pass = 0; pass < 2; ++pass)
    for (PcodeString *s : strings) {
      if ((s->s_len == 0) != (pass == 0)) continue;
      writeStringLabel(s);
      std::vector<uint8_t> bytes = wholeString(s, bySerial);
      if (!bytes.empty()) mach_emitStringBytes(bytes.data(), static_cast<uint32_t>(bytes.size()));
    }
  for (PcodeString *s : merged)
    if (s->s_basis != nullptr)
      cg_printf("%s\tequ\t%s+%u\n", symName(s->s_sym), symName(s->s_basis->s_sym), s->s_offset);
}

void writeFloats(void) {
  for (size_t i = 0; i < dataout.floats.size(); ++i) {
    char text[64];
    snprintf(text, sizeof text, "%#.17g", dataout.floats[i].value);
    mach_emitFloatConst(static_cast<uint32_t>(i + 1), text);
  }
}

// The RAM objects of one space reserved in its psects; the byte totals
// the start-up code copies and clears.
void reserveSpace(SpaceObjects &rec) {
  uint32_t bytes = 0, bitCount = 0;
  for (CgSymbol *sym : rec.cleared)
    if (!isBitObject(sym)) {
      symSetLocation(sym);
      mach_emitVariable(sym);
      bytes += typeSize(sym->s_type);
    }
  for (CgSymbol *sym : rec.cleared)
    if (isBitObject(sym)) {
      mach_emitVariable(sym);
      ++bitCount;
    }
  rec.clearedSize = bytes + (bitCount + 7) / 8;
  bytes = 0;
  bitCount = 0;
  for (CgSymbol *sym : rec.initialised) {
    if (!isBitObject(sym)) {
      mach_selectPsect(sym, rec.space->v_data, 0);
      if (isAbsolute(sym) && !(sym->s_flags & DYNABSADDR)) absInitError(sym);
      outFileLine(sym->s_line, sym->s_filename, false);
      mach_emitVariable(sym);
      bytes += typeSize(sym->s_type);
    }
  }
  for (CgSymbol *sym : rec.initialised)
    if (isBitObject(sym)) {
      mach_emitVariable(sym);
      ++bitCount;
    }
  rec.initSize = bytes + (bitCount + 7) / 8;
}

void writeStartup(void) {
  if (dataout.defaultFile == nullptr) dataout.defaultFile = pcode_reader.curFile;
  const char *file = dataout.defaultFile != nullptr ? dataout.defaultFile : "";
  if (!cg_run.codeOutputOff && !cg_run.featurePass) {
    char text[512];
    snprintf(text, sizeof text, "\tfile\t\"%s\"\n\tline\t#\n", file);
    cg_writeDirect(text);
  }
  dataout.lastFile = file;
  mach_beginInitialization();
  // The spaces outside the placement list first, then the placement list.
  std::vector<CgVarspace *> order;
  for (vector *l : {cg_spaces.sectionSpaces, cg_spaces.varspaceList}) {
    if (l == nullptr) continue;
    for (uint32_t i = 0; i < vec_size(l); ++i) {
      CgVarspace *vs = static_cast<CgVarspace *>(vec_elementAt(l, i));
      if (std::find(order.begin(), order.end(), vs) == order.end()) order.push_back(vs);
    }
  }
  for (const SpaceObjects &rec : dataout.spaces)
    if (std::find(order.begin(), order.end(), rec.space) == order.end()) order.push_back(rec.space);
  bool anyInit = false, anyCleared = false;
  vector *withData = vec_new();
  for (CgVarspace *vs : order) {
    SpaceObjects *rec = nullptr;
    for (SpaceObjects &s : dataout.spaces)
      if (s.space == vs) rec = &s;
    if (rec == nullptr) continue;
    reserveSpace(*rec);
    anyInit |= rec->initSize != 0;
    anyCleared |= rec->clearedSize != 0;
    vec_add(withData, vs);
  }
  mach_forgetState();
  if (anyInit && (cg_run.runtime & RT_INIT)) {
    outFileLine(0, file, false);
    emitInitFromRom(withData);
  }
  if (anyCleared && (cg_run.runtime & RT_CLEAR)) {
    outFileLine(0, file, false);
    mach_clearSpaces(withData);
  }
  vec_destroy(withData);
  int_selectStartupIvt();
  mach_endInitialization();
}

}  // namespace

// ---------------------------------------------------------------------------

uint32_t dataInitSize(const CgVarspace *vs) {
  for (const SpaceObjects &s : dataout.spaces)
    if (s.space == vs) return s.initSize;
  return 0;
}

uint32_t dataClearedSize(const CgVarspace *vs) {
  for (const SpaceObjects &s : dataout.spaces)
    if (s.space == vs) return s.clearedSize;
  return 0;
}

uint32_t initConvert(CgType *type, CgNode *tree, bool emit, bool nested, CgSymbol *object) {
  if (nested) return convert(type, tree, emit, nested, object);
  dataout.abandoned = false;
  dataout.object = object;
  uint32_t bytes = convert(type, tree, emit, nested, object);
  if (dataout.abandoned) {
    // The values left out become zero bytes, so that the data after the
    // object keeps its place.
    uint32_t whole = typeSize(type);
    if (emit && bytes < whole) mach_emitSpace(whole - bytes);
    if (bytes < whole) bytes = whole;
  }
  dataout.abandoned = false;
  dataout.object = nullptr;
  return bytes;
}

uint32_t fconstIndex(CgNode *node) {
  uint32_t size = nodeSize(node);
  uint64_t quals = typeQualBits(node->t_type);
  for (size_t i = 0; i < dataout.floats.size(); ++i) {
    const FloatConst &f = dataout.floats[i];
    if (f.size == size && f.value == node->t_fval && f.quals == quals)
      return static_cast<uint32_t>(i + 1);
  }
  if (dataout.floats.size() == dataout.floats.capacity())
    dataout.floats.reserve(dataout.floats.size() + 20);
  dataout.floats.push_back(FloatConst{node->t_fval, size, quals});
  return static_cast<uint32_t>(dataout.floats.size());
}

void outFileLine(uint32_t line, const char *file, bool force) {
  if (cg_run.codeOutputOff || cg_run.featurePass || dataout.positionActive) return;
  if (file == nullptr) return;
  dataout.positionActive = true;
  if (dataout.defaultFile == nullptr) dataout.defaultFile = file;
  bool isDefault = strcmp(file, dataout.defaultFile) == 0 && line == 0;
  bool fileChanged = dataout.lastFile == nullptr || strcmp(file, dataout.lastFile) != 0;
  char text[512];
  if (force || fileChanged) {
    if (cg_run.psectChangePending) mach_setPsect(nullptr, false);
    snprintf(text, sizeof text, "\tfile\t\"%s\"\n", file);
    cg_writeDirect(text);
  }
  if (isDefault) {
    cg_writeDirect("\tline\t#\n");
  } else if (fileChanged || force || line != dataout.lastLine) {
    snprintf(text, sizeof text, "\tline\t%u\n", line);
    cg_writeDirect(text);
  }
  dataout.lastFile = file;
  dataout.lastLine = line;
  dataout.positionActive = false;
}

void outputData(void) {
  writeInitialised();
  writeConsts();
  writeCleared();
  writeNoload();
  writeStrings();
  writeFloats();
  cfgWriteSettings();
  writeStartup();
}
