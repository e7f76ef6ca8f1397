// dwarf_die: the compilation units of the DWARF output, built from the
// scope model.  Each module becomes one unit holding the entries of its
// variables, parameters, typedefs, functions and lexical blocks; every
// type entry is a child of the unit, and a type needed inside a function
// or block is written only after that scope's entry is finished (the
// references to it are patched when it is written).
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "alert.h"
#include "dwarf.h"
#include "dwarf_info.h"
#include "dwarf_line.h"
#include "dwarf_names.h"
#include "dwarf_units.h"
#include "elfdw_settings.h"
#include "machine.h"
#include "msgids.h"
#include "pointers.h"
#include "registry.h"
#include "sdb.h"
#include "stringcache.h"

namespace {

// Qualifier bits that make entries of their own, and the function-type
// qualifier bits the entries read.
constexpr uint32_t QUAL_CONST = 1;
constexpr uint32_t QUAL_VOLATILE = 2;
constexpr uint32_t QUAL_FRAME = 0x40;
constexpr uint32_t QUAL_DECLARED_INLINE = 256;
constexpr unsigned LANG_C89 = 1;
constexpr unsigned LANG_ASSEMBLER = 0x8001;

// One type of a unit: the elements 0..top of a model type.
struct DieType {
  // Key of the type: two model types with equal ids share one entry in the unit.
  std::string id;
  const DbgType *type = nullptr;
  // Element 0 is the innermost type, so the type an element points to, returns or qualifies is the
  // one at top - 1.
  size_t top = 0;
  uint64_t offset = 0;  // unit offset of its entry, 0 while not written
  // Set once something refers to the type. With an offset of 0 and `attempted` false it marks the
  // type as still owed, which is what create_delayed_types searches for.
  bool referenced = false;
  bool attempted = false;  // its entry was begun (or found impossible)
};

// `order` owns the types and keeps the sequence in which they were first seen; `byId` only points
// into it. Holding each type by unique_ptr keeps those pointers valid while the vector grows.
struct DieTypeList {
  std::vector<std::unique_ptr<DieType>> order;
  std::unordered_map<std::string, DieType *> byId;
  DieType *find(const std::string &id) const {
    auto it = byId.find(id);
    return it == byId.end() ? nullptr : it->second;
  }
  // The caller must have looked the id up first: for a duplicate the map would keep the old type
  // while `order` still took the new one.
  DieType *add(std::unique_ptr<DieType> t) {
    DieType *p = t.get();
    byId.emplace(p->id, p);
    order.push_back(std::move(t));
    return p;
  }
};

struct DieFile {
  const char *name = nullptr;  // base name
  // Index into DieState's directories; 0 is the empty entry used when the path has no directory
  // part.
  uint64_t directory = 0;
  uint32_t fileNumber = 0;  // of the model's DbgFile
};

// State of the whole run and of the unit being built. The shared types and the producer last from
// dwarf_units_init to dwarf_units_finish, while the unit types, files and directories start afresh
// with each unit.
struct DieState {
  bool initialised = false;
  // Types registered by name ahead of the units; each unit writes its own entry for those it
  // refers to.
  DieTypeList shared;
  DieTypeList unitTypes;
  std::vector<DieFile> files;
  std::vector<const char *> directories;
  size_t currentFile = 0;  // 1-based, 0 for none
  // Raised by do_type when it had to put a type off, and cleared by symblock when it writes the
  // types owed.
  bool delayed = false;
  // Borrowed, like `pubnames`: both are set only while dwarf_units_compile_unit walks its module,
  // which owns the objects.
  DwarfInfoUnit *unit = nullptr;
  DwarfPubnamesUnit *pubnames = nullptr;
  std::string producer;
  unsigned addressSize = 4;
};
DieState die;

const DbgTypeElem &elem(const DieType *t) { return t->type->elems[t->top]; }

// A basic type of kind BT_BIT is a single bit only when its size is 0; with a size it is _Bool.
bool is_bit_elem(const DbgTypeElem &e) {
  return e.cls == TY_BASIC && basic_kind(e) == BT_BIT && basic_size(e) == 0;
}

bool is_void_elem(const DbgTypeElem &e) { return e.cls == TY_BASIC && basic_kind(e) == BT_VOID; }

// Joins the element texts from `top` down to 0, so texts "x" at 0 and "y" at 1 give "yx". A bit
// type also gets its bit position, because that position is written into its entry and two
// positions must not share one.
std::string create_type_id(const DbgType *type, size_t top) {
  std::string id;
  for (size_t i = top + 1; i-- > 0;) {
    const DbgTypeElem &e = type->elems[i];
    if (e.text) id += e.text;
    if (is_bit_elem(e)) id += std::to_string(type->bitPosition);
  }
  return id;
}

// A function type's frame flag: bit 0x40 of its qualifier elements.
bool has_frame_flag(const DbgType *type) {
  if (!type) return false;
  for (const DbgTypeElem &e : type->elems)
    if (e.cls == TY_QUALIFIER && (e.value & QUAL_FRAME)) return true;
  return false;
}

// False as well for a null function or one without a function symbol, so callers need no check of
// their own.
bool function_has_frame(const SdbSym *function) {
  const SdbSym *v = function ? function->sdb_block.bl_func : nullptr;
  return v && has_frame_flag(v->sdb_var.va_type);
}

uint64_t current_file_number() { return die.currentFile; }

// Declared early because the writers below and do_type call each other.
const DieType *do_type(const DbgType *type, size_t top, bool canCreate);

// A null id tells the entry writers that there is no type to refer to, as for void.
const std::string *id_of(const DieType *t) { return t ? &t->id : nullptr; }

// The size of the elements 0..top as the machine lays them out.
uint64_t machine_size(const DbgType *type, size_t top) {
  const MachineDescriptor *m = machine_state.selected;
  // Without a selected machine, or one that can size types, the size is reported as 0.
  if (!m || !m->type_size) return 0;
  std::vector<MachTypeElem> v;
  for (size_t i = 0; i <= top; ++i) {
    const DbgTypeElem &e = type->elems[i];
    MachTypeElem me;
    me.cls = e.cls;
    switch (e.cls) {
      case TY_BASIC:
        me.value = basic_size(e);
        break;
      case TY_ENUM:
      case TY_STRUCT:
        // The size of an enum, structure or union is kept in its tag, not in the element.
        me.value = e.tag ? e.tag->tagSize : 0;
        break;
      default:
        me.value = e.value;
        break;
    }
    v.push_back(me);
  }
  return m->type_size(v);
}

struct BaseName {
  uint32_t kind;
  const char *text;
  const char *name;
  uint8_t encoding;
};

// Matched on both kind and element text. A basic type not listed keeps its id as its name and the
// encoding of its kind.
constexpr BaseName BASE_NAMES[] = {
    {BT_SIGNED, "c", "signed char", DW_ATE_signed_char},
    {BT_SIGNED, "s", "short int", DW_ATE_signed},
    {BT_SIGNED, "i", "int", DW_ATE_signed},
    {BT_SIGNED, "m", "short long int", DW_ATE_signed},
    {BT_SIGNED, "l", "long int", DW_ATE_signed},
    {BT_SIGNED, "o", "long long int", DW_ATE_signed},
    {BT_UNSIGNED, "uc", "unsigned char", DW_ATE_unsigned_char},
    {BT_UNSIGNED, "us", "short unsigned int", DW_ATE_unsigned},
    {BT_UNSIGNED, "ui", "unsigned int", DW_ATE_unsigned},
    {BT_UNSIGNED, "um", "short long unsigned int", DW_ATE_unsigned},
    {BT_UNSIGNED, "ul", "long unsigned int", DW_ATE_unsigned},
    {BT_UNSIGNED, "uo", "long long unsigned int", DW_ATE_unsigned},
    {BT_FLOAT, "f", "float", DW_ATE_float},
    {BT_FLOAT, "d", "double", DW_ATE_float},
};

// Writes the entry of a basic type and records its offset, which makes later do_type calls return
// at once. Void gives false before anything is written.
bool die_base_type(DieType *t) {
  const DbgTypeElem &e = elem(t);
  uint32_t kind = basic_kind(e);
  const char *name = cache_string(t->id.c_str());
  uint8_t encoding = kind == BT_SIGNED  ? DW_ATE_signed
                     : kind == BT_FLOAT ? DW_ATE_float
                                        : DW_ATE_unsigned;
  unsigned size = basic_size(e);
  bool bit = false;
  if (kind == BT_VOID) return false;
  if (kind == BT_BIT) {
    bit = size == 0;
    name = bit ? "bit" : "_Bool";
    encoding = bit ? DW_ATE_unsigned : DW_ATE_boolean;
    // A single bit has no byte size of its own, so its entry is given one byte and the bit
    // position besides.
    if (bit) size = 1;
  } else {
    for (const BaseName &b : BASE_NAMES)
      if (b.kind == kind && e.text && std::strcmp(b.text, e.text) == 0) {
        name = b.name;
        encoding = b.encoding;
      }
  }
  uint64_t code = dwarf_abbrev_get_basic_type_entry(bit);
  DwarfEntry entry = dwarf_info_start_basic_type_entry(die.unit, code, name, t->id, size, encoding,
                                                       bit, bit ? t->type->bitPosition : 0);
  t->offset = entry.offset;
  dwarf_info_finish_entry(&entry);
  return true;
}

// The return type is requested before this entry starts, so its own entry is complete by then and
// does not become a child of this one. A void result leaves `ret` null and the entry without a
// type.
bool die_subroutine_type(DieType *t) {
  const DieType *ret = t->top > 0 ? do_type(t->type, t->top - 1, true) : nullptr;
  uint64_t code = dwarf_abbrev_get_subroutine_type_entry(false, ret != nullptr);
  DwarfEntry entry = dwarf_info_start_subroutine_entry(die.unit, code, t->id, id_of(ret), false);
  t->offset = entry.offset;
  dwarf_info_finish_entry(&entry);
  return true;
}

bool die_pointer_type(DieType *t) {
  // Requested before the pointer's entry starts, for the same reason as a return type. Null here
  // means a pointer to void, which gets an entry without a target.
  const DieType *target = t->top > 0 ? do_type(t->type, t->top - 1, true) : nullptr;
  uint64_t number = elem(t).value;
  uint64_t size =
      number == 0 ? machine_size(t->type, t->top) : ptr_space(static_cast<uint32_t>(number));
  uint64_t code = dwarf_abbrev_get_pointer_type_entry(target != nullptr);
  DwarfEntry entry = dwarf_info_start_pointer_type_entry(die.unit, code, t->id, id_of(target),
                                                         static_cast<unsigned>(size),
                                                         static_cast<unsigned>(number));
  t->offset = entry.offset;
  dwarf_info_finish_entry(&entry);
  return true;
}

// Enumerators are written between the start and finish of the entry, which makes them its
// children. A type without a tag cannot be described and gives false.
bool die_enum_type(DieType *t) {
  const SdbSym *tag = elem(t).tag;
  if (!tag) return false;
  uint64_t file = current_file_number();
  uint64_t code = dwarf_abbrev_get_enum_type_entry(tag->declName != nullptr, tag->tagSize != 0,
                                                   dwarf_decl_forms(file, tag->line));
  DwarfEntry entry = dwarf_info_start_enum_type_entry(die.unit, code, tag->declName, t->id,
                                                      tag->tagSize, file, tag->line);
  t->offset = entry.offset;
  for (const SdbEnumerator &c : tag->enumerators) {
    DwarfEntry e = dwarf_info_start_enumerator_entry(die.unit, dwarf_abbrev_get_enumerator_entry(),
                                                     c.name, c.value);
    dwarf_info_finish_entry(&e);
  }
  dwarf_info_finish_entry(&entry);
  return true;
}

// Writes a structure or union with its members as children. Member types are only referred to,
// never written here, since the entry is still open. That also ends the recursion for a structure
// that holds a pointer to itself.
bool die_compound_type(DieType *t) {
  const SdbSym *tag = elem(t).tag;
  if (!tag) return false;
  bool hasChildren = tag->members && !tag->members->members.empty();
  uint64_t file = current_file_number();
  DwarfDeclForms forms = dwarf_decl_forms(file, tag->line);
  bool named = tag->declName != nullptr;
  uint64_t code =
      tag->isUnion ? dwarf_abbrev_get_union_type_entry(hasChildren, named, tag->tagSize, forms)
                   : dwarf_abbrev_get_structure_type_entry(hasChildren, named, tag->tagSize, forms);
  DwarfEntry entry = dwarf_info_start_compound_type(die.unit, code, hasChildren, tag->declName,
                                                    t->id, tag->tagSize, file, tag->line);
  t->offset = entry.offset;
  if (hasChildren) {
    for (const SdbMember &m : tag->members->members) {
      const DieType *mt = m.type && !m.type->elems.empty()
                              ? do_type(m.type, m.type->elems.size() - 1, false)
                              : nullptr;
      // A member whose type cannot be described is reported and left out; the remaining members
      // are still written.
      if (!mt) {
        alert_msg(msg::couldn_t_find_type_for_in, m.name ? m.name : "");
        continue;
      }
      bool bitField = m.bitWidth != 0;
      // The model counts bits from the low end and the entry from the high end of the storage: a
      // 2-byte member with bit offset 3 and width 5 gets 16 - 8 = 8.
      unsigned bitOffset = bitField ? 8 * m.size - (m.bitOffset + m.bitWidth) : 0;
      uint64_t mcode = dwarf_abbrev_get_member_entry(bitField, tag->isUnion);
      DwarfEntry me =
          dwarf_info_start_member_entry(die.unit, mcode, m.name, mt->id, m.size, m.bitWidth,
                                        bitOffset, static_cast<uint64_t>(m.offset), tag->isUnion);
      dwarf_info_finish_entry(&me);
    }
  }
  dwarf_info_finish_entry(&entry);
  return true;
}

bool die_array_type(DieType *t) {
  // Folds neighbouring array elements into one entry with a subrange for each. With int at 0 and
  // arrays of 4 and 3 above it, `below` ends at 0 and the subranges come out as 3 and then 4
  // elements.
  size_t below = t->top;
  while (below > 0 && t->type->elems[below].cls == TY_ARRAY) --below;
  // Elements that are arrays all the way down have no element type, so no entry can be made.
  if (t->type->elems[below].cls == TY_ARRAY) return false;
  const DieType *element = do_type(t->type, below, true);
  if (!element) return false;
  DwarfEntry entry = dwarf_info_start_array_type_entry(
      die.unit, dwarf_abbrev_get_array_type_entry(), t->id, element->id);
  t->offset = entry.offset;
  for (size_t i = t->top; i > below; --i) {
    // The subrange holds the upper bound, not the count: 10 elements give 9.
    DwarfEntry sub =
        dwarf_info_start_subrange_entry(die.unit, dwarf_abbrev_get_subrange_entry(),
                                        static_cast<uint32_t>(t->type->elems[i].value - 1));
    dwarf_info_finish_entry(&sub);
  }
  dwarf_info_finish_entry(&entry);
  return true;
}

// Const and volatile on one element make two entries, const first and referring to volatile, which
// refers to the target. When const stands alone over void it is written without a type.
bool die_qualified_type(DieType *t) {
  const DieType *target = t->top > 0 ? do_type(t->type, t->top - 1, true) : nullptr;
  uint64_t bits = elem(t).value;
  std::vector<uint64_t> codes;
  bool isConst = bits & QUAL_CONST, isVolatile = bits & QUAL_VOLATILE;
  if (isConst) codes.push_back(dwarf_abbrev_get_const_type_entry(isVolatile || target));
  if (isVolatile) codes.push_back(dwarf_abbrev_get_volatile_type_entry(target != nullptr));
  if (codes.empty()) return false;
  DwarfEntry entry = dwarf_info_start_qualified_type_entry(die.unit, codes, t->id, id_of(target));
  t->offset = entry.offset;
  dwarf_info_finish_entry(&entry);
  return true;
}

// False means no entry was written, which do_type passes on as a null type.
bool emit_type(DieType *t) {
  switch (elem(t).cls) {
    case TY_BASIC:
      return die_base_type(t);
    case TY_FUNCTION:
      return die_subroutine_type(t);
    case TY_POINTER:
      return die_pointer_type(t);
    case TY_ENUM:
      return die_enum_type(t);
    case TY_STRUCT:
      return die_compound_type(t);
    case TY_ARRAY:
      return die_array_type(t);
    case TY_QUALIFIER:
      return die_qualified_type(t);
    default:
      return false;
  }
}

// The record of a type, with its entry when `canCreate`; none for void
// and for a type that cannot be described.  Without `canCreate` the entry
// is left for later and references to it are patched when it is written.
const DieType *do_type(const DbgType *type, size_t top, bool canCreate) {
  if (!type || top >= type->elems.size()) return nullptr;
  // A qualifier without const or volatile makes no entry: the type below
  // it stands for it.
  while (type->elems[top].cls == TY_QUALIFIER &&
         !(type->elems[top].value & (QUAL_CONST | QUAL_VOLATILE))) {
    // A qualifier with nothing below it names no type.
    if (top == 0) return nullptr;
    --top;
  }
  if (is_void_elem(type->elems[top])) return nullptr;
  std::string id = create_type_id(type, top);
  // Registered types are searched first, so a unit type with the same id is not created beside
  // them.
  DieType *t = die.shared.find(id);
  if (!t) t = die.unitTypes.find(id);
  if (!t) {
    auto made = std::make_unique<DieType>();
    made->id = id;
    made->type = type;
    made->top = top;
    t = die.unitTypes.add(std::move(made));
  }
  // Already written in this unit, so its offset can be used directly.
  if (t->offset != 0) return t;
  // Set even when the entry cannot be written now, because create_delayed_types passes over types
  // nobody refers to.
  t->referenced = true;
  if (t->attempted) return t;  // being written, or left out (its references stay 0)
  if (!canCreate) {
    die.delayed = true;
    return t;
  }
  // Set before the entry is written: if the type is reached again through its own parts, the check
  // above returns it instead of starting it a second time.
  t->attempted = true;
  return emit_type(t) ? t : nullptr;
}

// Writes the first referenced type that has no entry yet.
bool create_delayed_types(DieTypeList *list) {
  // Writes at most one type per call, because do_type can append to the list and invalidate this
  // loop's iterators. Callers repeat the call until it returns false; `attempted` keeps a type
  // that failed from being picked again.
  for (const auto &t : list->order)
    if (t->referenced && t->offset == 0 && !t->attempted) {
      do_type(t->type, t->top, true);
      return true;
    }
  return false;
}

// Both ends are inclusive here. Code that needs an exclusive end adds 1 to `last`.
std::vector<DwarfRange> ranges_of(const SdbSym *s) {
  std::vector<DwarfRange> out;
  for (const DbgAddrRange &r : s->ranges) out.push_back({r.low, r.high});
  return out;
}

// Declared early because scopes nest: a block's or function's entry calls symblock for its own
// children.
void symblock(SdbSym *scope, bool canCreate);

// Whether symblock writes an entry for the node: the children flag of a
// scope's entry says whether entries follow, not merely whether the scope
// holds nodes (a file-name scope or the declaration of a function writes
// none).
bool writes_entry(const SdbSym *s) {
  // Has to agree with symblock and the functions it calls. A new kind of node there needs its case
  // here, or the children flag of the enclosing entry will be wrong.
  switch (s->sdb_sclass) {
    case SC_EXTERN:
    case SC_GLOBAL:
    case SC_STATIC:
    case SC_AUTO:
    case SC_PARAM:
    case SC_REG: {
      const DbgType *type = s->sdb_var.va_type;
      // die_variable writes nothing for a function type, so such a symbol does not count.
      return type && !type->elems.empty() && !is_function_type(type);
    }
    case SC_TYPEDEF:
    case SC_BLOCK:
      return true;
    case sc_func:
      // Without range lists die_function writes one entry per range, hence none for a function
      // that has no ranges.
      return elfdw_settings.useRanges != DWARF_USE_NEVER || !s->ranges.empty();
    default:
      return false;
  }
}

bool writes_children(const SdbSym *scope) {
  return std::any_of(scope->children.begin(), scope->children.end(), writes_entry);
}

// The sum subtracted from the frame offsets of a variable of `scope`.
uint32_t frame_adjustment(const SdbSym *scope) {
  // Adds the first number of each enclosing block and then of the function: blocks of 4 and 2 in a
  // function of 6 give 12. If the function lacks the frame flag the result is 0, and the sums of
  // the blocks are dropped as well.
  uint32_t sum = 0;
  while (scope && scope->sdb_sclass == SC_BLOCK) {
    sum += static_cast<uint32_t>(scope->numbers[0]);
    scope = scope->parent;
  }
  if (scope && scope->sdb_sclass == sc_func) {
    if (!function_has_frame(scope)) return 0;
    sum += static_cast<uint32_t>(scope->numbers[0]);
  }
  return sum;
}

// Converts a location of the model to the form the DWARF writers take. A kind other than register
// or frame is treated as an address.
DwarfLocation location_of(const SdbLoc &l, bool bitAddress, uint32_t adjustment) {
  DwarfLocation d;
  d.kind = l.kind == LOC_REGISTER ? DWARF_LOC_REGISTER
           : l.kind == LOC_FRAME  ? DWARF_LOC_FRAME
                                  : DWARF_LOC_ADDRESS;
  d.value = l.value;
  // Bit variables are addressed in bits: 0x83 becomes byte address 0x10.
  if (d.kind == DWARF_LOC_ADDRESS && bitAddress) d.value /= 8;
  // The subtraction is done in 32 bits and then sign-extended, so offset 4 with adjustment 10
  // becomes -6 and not a large positive number.
  if (d.kind == DWARF_LOC_FRAME)
    d.value = static_cast<uint64_t>(
        static_cast<int64_t>(static_cast<int32_t>(static_cast<uint32_t>(l.value) - adjustment)));
  d.first = l.low;
  d.last = l.high;
  return d;
}

void die_variable(SdbSym *v, bool canCreate) {
  const DbgType *type = v->sdb_var.va_type;
  // Functions get their entries from their scope nodes, through die_function.
  if (type && is_function_type(type)) return;
  const DieType *t =
      type && !type->elems.empty() ? do_type(type, type->elems.size() - 1, canCreate) : nullptr;
  // The second name, when there is one, replaces the symbol's own name in the entry and in the
  // public names.
  const char *name = v->sdb_var.secondName ? v->sdb_var.secondName : v->name;
  if (!t) {
    alert_msg(msg::couldn_t_find_type_for_in, name ? name : "");
    return;
  }
  bool isParam = v->sdb_sclass == SC_PARAM;
  bool isExternal = v->sdb_sclass == SC_EXTERN;
  bool isDeclaration = !isParam && v->sdb_var.size == 0;
  // Declarations and variables marked by an inline offset are written without a location, even if
  // the model has some.
  uint64_t count = v->inlineOffset != 0 || isDeclaration ? 0 : v->sdb_var.va_locations.size();
  uint64_t file = current_file_number();
  DwarfDeclForms forms = dwarf_decl_forms(file, v->line);
  uint64_t code = isParam
                      ? dwarf_abbrev_get_parameter_entry(count, forms)
                      : dwarf_abbrev_get_variable_entry(isExternal, isDeclaration, count, forms);
  bool bitAddress = !isParam && is_bit_type(type);
  uint32_t adjustment = 0;
  // Only automatic variables and parameters are adjusted; other variables keep their locations as
  // the model gives them.
  if ((v->sdb_sclass == SC_AUTO || isParam) && count > 0) adjustment = frame_adjustment(v->parent);
  std::vector<DwarfLocation> locs;
  for (uint64_t i = 0; i < count; ++i)
    locs.push_back(location_of(v->sdb_var.va_locations[i], bitAddress, adjustment));
  DwarfEntry entry;
  // `count` already chose the abbreviation above, so the branch taken here must match it: a
  // location list, one location or none.
  if (count > 1) {
    uint64_t list = dwarf_loc_add_list(locs);
    entry = isParam ? dwarf_info_start_parameter_entry(die.unit, code, name, file, v->line, t->id,
                                                       nullptr, &list)
                    : dwarf_info_start_variable_entry_multiple_locations(
                          die.unit, code, name, file, v->line, t->id, isExternal, list);
  } else if (count == 1) {
    entry = isParam ? dwarf_info_start_parameter_entry(die.unit, code, name, file, v->line, t->id,
                                                       &locs[0], nullptr)
                    : dwarf_info_start_variable_entry_single_location(
                          die.unit, code, name, file, v->line, t->id, isExternal, locs[0]);
  } else {
    entry = isParam ? dwarf_info_start_parameter_entry(die.unit, code, name, file, v->line, t->id,
                                                       nullptr, nullptr)
                    : dwarf_info_start_variable_entry_no_location(
                          die.unit, code, name, file, v->line, t->id, isExternal, isDeclaration);
  }
  uint64_t offset = dwarf_info_finish_entry(&entry);
  // Only external variables are entered among the public names, with the offset of the finished
  // entry.
  if (isExternal) dwarf_pubnames_add_name(die.pubnames, offset, name);
}

// A typedef whose type gives no entry, such as one of void, is still written, only without a type
// reference.
void die_typedef(SdbSym *s, bool canCreate) {
  const DbgType *type = s->sdb_var.va_type;
  const DieType *t =
      type && !type->elems.empty() ? do_type(type, type->elems.size() - 1, canCreate) : nullptr;
  uint64_t file = current_file_number();
  uint64_t code = dwarf_abbrev_get_typedef_entry(t != nullptr, dwarf_decl_forms(file, s->line));
  DwarfEntry entry =
      dwarf_info_start_typedef_entry(die.unit, code, s->name, file, s->line, id_of(t));
  dwarf_info_finish_entry(&entry);
}

// Writes a lexical block and, while its entry is open, everything inside it.
void die_block(SdbSym *b) {
  bool hasChildren = writes_children(b);
  bool inlined = b->inlineOffset != 0;
  std::vector<DwarfRange> ranges = ranges_of(b);
  DwarfPc pc;
  pc.ranges = &ranges;
  // Without range lists a block in several pieces must be covered by one low and high pair.
  if (elfdw_settings.useRanges == DWARF_USE_NEVER && ranges.size() > 1) {
    // Low and high pc from the block's first and last source lines.
    uint64_t low = 0, high = 0;
    pc.haveLowHigh = true;
    // The line addresses are used only when both lines are found and lie in ascending order;
    // otherwise the pair spans the ranges.
    if (b->file && line_address_exact(b->file, b->startLine, &low, &b->ranges.front()) != 0 &&
        line_address_exact(b->file, b->endLine, &high, &b->ranges.front()) != 0 && high > low) {
      pc.lowPc = low;
      pc.highPc = high;
    } else {
      // Ranges 0x100 to 0x10F and 0x140 to 0x14F give 0x100 and 0x150: the high end is exclusive
      // and the gap is included.
      pc.lowPc = ranges.front().first;
      pc.highPc = ranges.back().last + 1;
    }
  }
  uint64_t code = dwarf_abbrev_get_lexical_block_entry(hasChildren, inlined, ranges.size());
  DwarfEntry entry = dwarf_info_start_lexical_block(die.unit, code, pc, hasChildren, inlined);
  // Types first needed in here are only noted, since an entry written now would become a child of
  // the block.
  symblock(b, false);
  dwarf_info_finish_entry(&entry);
}

// Writes one function entry covering `ranges`, its address ranges and its contents. Without a
// function symbol it falls back on the scope's own name and line, and has no return type.
void die_subprogram_add(SdbSym *function, const std::vector<DwarfRange> &ranges) {
  const SdbSym *f = function->sdb_block.bl_func;
  const DbgType *type = f ? f->sdb_var.va_type : nullptr;
  const char *name = f ? (f->sdb_var.secondName ? f->sdb_var.secondName : f->name) : function->name;
  unsigned inlineValue = 0;
  if (function->inlineOffset != 0)
    inlineValue = type_has_qualifier(type, QUAL_DECLARED_INLINE) ? 3 : 1;
  // The return type: the element below the function element.
  const DieType *ret = nullptr;
  if (type) {
    // Searches from the outermost element inwards, so the function's own element is found before
    // that of a function type it may return a pointer to. The return type is only noted here and
    // is written later by symblock.
    for (size_t i = type->elems.size(); i-- > 0;)
      if (type->elems[i].cls == TY_FUNCTION) {
        if (i > 0) ret = do_type(type, i - 1, false);
        break;
      }
  }
  bool hasChildren = writes_children(function);
  bool frame = has_frame_flag(type);
  bool isExternal = f && f->sdb_sclass == SC_EXTERN;
  uint64_t code = dwarf_abbrev_get_subprogram_entry(hasChildren, ret != nullptr, frame, isExternal,
                                                    inlineValue != 0, ranges.size());
  DwarfPc pc;
  pc.ranges = &ranges;
  DwarfEntry entry = dwarf_info_start_subprogram_entry(
      die.unit, code, name, id_of(ret), isExternal, current_file_number(),
      f ? f->line : function->line, frame, static_cast<uint64_t>(sdb_frameptr()), inlineValue, pc,
      hasChildren);
  // The model's last address is inclusive and the table's end is exclusive, hence the + 1.
  for (const DwarfRange &r : ranges) dwarf_aranges_add_range(r.first, r.last + 1);
  symblock(function, false);
  uint64_t offset = dwarf_info_finish_entry(&entry);
  if (isExternal) dwarf_pubnames_add_name(die.pubnames, offset, name);
}

// Without range lists a function in two pieces gets two complete entries, each with its own
// children. Otherwise it gets one entry, even when it has no ranges.
void die_function(SdbSym *function) {
  std::vector<DwarfRange> ranges = ranges_of(function);
  if (elfdw_settings.useRanges == DWARF_USE_NEVER) {
    for (const DwarfRange &r : ranges) die_subprogram_add(function, {r});
  } else {
    die_subprogram_add(function, ranges);
  }
}

// Makes `path` the current file for the entries that follow, adding it to the unit's file table if
// it is new. A null path leaves the current file as it was.
void select_file(const char *path) {
  if (!path) return;
  const char *absolute = path[0] == '/' ? path : cache_absolutePath(path);
  if (!absolute) absolute = path;
  const char *slash = std::strrchr(absolute, '/');
  const char *base = slash ? slash + 1 : absolute;
  for (size_t i = 0; i < die.files.size(); ++i)
    if (std::strcmp(die.files[i].name, base) == 0) {
      // File numbers are 1-based because 0 stands for no file.
      die.currentFile = i + 1;
      return;
    }
  DieFile f;
  f.name = cache_string(base);
  if (slash) {
    // The root keeps its slash: /b.c gives "/", while /a/b.c gives "/a".
    std::string dir(absolute, slash == absolute ? 1 : static_cast<size_t>(slash - absolute));
    // Starts at 1 because slot 0 is the empty entry set up for each unit.
    size_t i = 1;
    for (; i < die.directories.size(); ++i)
      if (dir == die.directories[i]) break;
    if (i == die.directories.size()) die.directories.push_back(cache_string(dir.c_str()));
    f.directory = i;
  }
  // The model may know the file under its absolute path, the path as given or its base name, so
  // all three are tried; 0 means it knows none.
  const DbgFile *df = find_file(absolute);
  if (!df) df = find_file(path);
  if (!df) df = find_file(base);
  f.fileNumber = df ? df->number : 0;
  die.files.push_back(f);
  die.currentFile = die.files.size();
}

// Writes the entries of a scope's children in order. The order matters: a file-name node sets the
// file that the following entries are declared in. `canCreate` is true only for the module itself,
// where no entry but the unit's is open.
void symblock(SdbSym *scope, bool canCreate) {
  for (SdbSym *s : scope->children) {
    switch (s->sdb_sclass) {
      case SC_EXTERN:
      case SC_GLOBAL:
      case SC_STATIC:
      case SC_AUTO:
      case SC_PARAM:
      case SC_REG:
        die_variable(s, canCreate);
        break;
      case SC_TYPEDEF:
        die_typedef(s, canCreate);
        break;
      case SC_BLOCK:
        die_block(s);
        break;
      case sc_func:
        die_function(s);
        break;
      case sc_filename:
        select_file(s->name);
        break;
      default:
        break;
    }
    // Types owed by the child just written are written here, as children of the unit. The flag is
    // cleared first because writing one type, for example a structure, can put off others; the
    // loop ends once a pass puts off nothing.
    while (canCreate && die.delayed) {
      die.delayed = false;
      while (create_delayed_types(&die.shared)) {}
      while (create_delayed_types(&die.unitTypes)) {}
    }
  }
}

}  // namespace

// Must come before types are registered, since it empties the list of shared types, and before the
// first unit, which is skipped while `initialised` is false.
void dwarf_units_init(unsigned addressSize) {
  die.unitTypes = DieTypeList{};
  die.shared = DieTypeList{};
  die.addressSize = addressSize;
  die.producer = std::string("Vendrel Tavlo ZV8 Compiler v") + version_string();
  dwarf_abbrev_create_entries_hash();
  dwarf_info_init();
  dwarf_loc_init(addressSize);
  die.initialised = true;
}

// Makes a one-element type known to every unit. do_type finds it only if `name` equals the id that
// create_type_id builds for the same type. A name registered twice keeps its first type, and null
// arguments are ignored.
void dwarf_units_register_type(const char *name, const DbgTypeElem *type) {
  if (!type || !name) return;
  DbgType *t = type_new();
  t->elems.push_back(*type);
  auto made = std::make_unique<DieType>();
  made->id = name;
  made->type = t;
  made->top = 0;
  if (!die.shared.find(made->id)) die.shared.add(std::move(made));
}

void dwarf_units_compile_unit(SdbSym *module, unsigned addressSize) {
  if (!die.initialised || !module) return;
  die.files.clear();
  // Slot 0 is the empty directory, so the directories that select_file adds are numbered from 1.
  die.directories.assign(1, "");
  die.currentFile = 0;
  // Offsets count from the start of a unit, so those of the previous unit mean nothing here and
  // each shared type must be written again when referred to.
  for (const auto &t : die.shared.order) {
    t->offset = 0;
    t->referenced = false;
    t->attempted = false;
  }
  die.unitTypes = DieTypeList{};
  die.delayed = false;

  std::unique_ptr<DwarfInfoUnit> unit =
      dwarf_info_start_compile_unit(dwarf_version(), 0, addressSize);
  // The functions above reach the unit through this pointer; ownership stays with the local
  // variable until the unit is finished.
  die.unit = unit.get();
  uint64_t infoOffset = dwarf_info_unit_offset(die.unit);
  std::unique_ptr<DwarfPubnamesUnit> pubnames = dwarf_pubnames_start_unit(infoOffset);
  die.pubnames = pubnames.get();
  std::unique_ptr<DwarfArangesUnit> aranges = dwarf_aranges_start_unit(infoOffset);

  bool hasChildren = writes_children(module);
  const char *name = module->name ? module->name : "";
  std::vector<DwarfRange> ranges = ranges_of(module);
  uint64_t code = dwarf_abbrev_get_compile_unit_entry(hasChildren, name[0] != '/', ranges.size());
  // Taken before this unit's line table is added at the end, so that the unit's entry and the
  // table use the same offset.
  uint64_t lineOffset = dwarf_line_current_offset();
  unsigned language = module->sdb_sclass == sc_asmodule ? LANG_ASSEMBLER : LANG_C89;
  DwarfPc pc;
  pc.ranges = &ranges;
  // the unit's low pc, when it writes one, is the base of its lists
  bool lowPc = dwarf_pc_part(true, false, ranges.size()) == DWARF_PC_LOW_HIGH;
  dwarf_loc_set_unit_base(lowPc ? ranges.front().first : 0);
  DwarfEntry entry = dwarf_info_start_compile_unit_entry(
      die.unit, code, lineOffset, die.producer.c_str(), language, name, pc, hasChildren);
  symblock(module, true);
  dwarf_info_finish_compile_unit_entry(&entry);
  uint64_t length = dwarf_info_finish_compile_unit(std::move(unit));
  // The unit has been handed over, so the borrowed pointers are cleared.
  die.unit = nullptr;
  die.pubnames = nullptr;
  // The unit's length does not count its own 4-byte length field, so the full size is 4 more.
  dwarf_pubnames_finish_unit(std::move(pubnames), length + 4);
  dwarf_aranges_finish_unit(std::move(aranges));

  // Built only now because select_file fills the file table while the module's nodes are walked.
  std::vector<LnnoFile> files;
  for (const DieFile &f : die.files) {
    LnnoFile l;
    l.name = f.name;
    l.directory = f.directory;
    l.fileNumber = f.fileNumber;
    files.push_back(l);
  }
  std::vector<LnnoLine> lines;
  for (const auto &l : dbg_model.lines) lines.push_back({l->file, l->address, l->line});
  const MachineDescriptor *m = machine_state.selected;
  lnno_compile_unit(files, die.directories, lines, m ? m->minInstWidth : 1, lineOffset);
}

// Collects the finished sections and resets all state. Every type record is freed, and
// dwarf_units_init must run again before another unit can be written.
DwarfUnitSections dwarf_units_finish() {
  DwarfUnitSections s;
  s.abbrev = dwarf_abbrev_destroy_entry_hash();
  s.info = dwarf_info_finalize();
  s.loc = dwarf_loc_finalize();
  die = DieState{};
  return s;
}
