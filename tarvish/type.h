// type: the types of the scope model, built from the type strings of the
// SDB files.  A type is a chain of elements: element 0 is the innermost (a
// basic type, a struct/union or an enum) and each further element wraps
// the one before it (pointer, array, function, qualifiers).
#ifndef ZV_TARVISH_TYPE_H
#define ZV_TARVISH_TYPE_H

#include <cstdint>
#include <cstdio>
#include <memory>
#include <unordered_map>
#include <vector>

#include "machine.h"  // the element classes TY_ and the basic kinds BT_

struct SdbSym;
struct DbgType;

// One member of a struct or union, or one parameter of a function type.
struct SdbMember {
  const char *name = nullptr;  // none for an unnamed member
  DbgType *type = nullptr;
  uint32_t size = 0;
  int64_t offset = 0;
  uint32_t bitWidth = 0;  // not 0 for a bit-field member
  uint32_t bitOffset = 0;
};

struct SdbMemberList {
  std::vector<SdbMember> members;
};

struct DbgTypeElem {
  uint32_t cls = 0;            // TY_ class
  const char *text = nullptr;  // the element's spelling in the type string
  // basic: kind (low 32 bits) and size in bytes (high 32 bits); pointer:
  // the number after "*."; array: the element count; qualifier: the bits
  uint64_t value = 0;
  SdbSym *tag = nullptr;            // enum, struct/union: the tag's scope symbol
  SdbMemberList *params = nullptr;  // function: its parameters when known
};

struct DbgType {
  std::vector<DbgTypeElem> elems;  // innermost first
  uint32_t bitPosition = 0;        // of a bit variable at an address: its low three bits
};

// The kind and size of a basic element.
inline uint32_t basic_kind(const DbgTypeElem &e) { return static_cast<uint32_t>(e.value); }
inline uint32_t basic_size(const DbgTypeElem &e) { return static_cast<uint32_t>(e.value >> 32); }
inline uint64_t basic_value(uint32_t kind, uint32_t size) {
  return static_cast<uint64_t>(size) << 32 | kind;
}

// Every type and member list made lives until the model is reset.
struct DbgTypeState {
  std::vector<std::unique_ptr<DbgType>> types;
  std::vector<std::unique_ptr<SdbMemberList>> memberLists;
  // The visit lists of members_equal, one per side.
  std::vector<const SdbSym *> visitA, visitB;
};
extern DbgTypeState dbg_types;

DbgType *type_new();
DbgType *type_copy(const DbgType *type);
SdbMemberList *member_list_new();

// Builds a type from an SDB type string; none (after a line on standard
// error) for a string it cannot read.
DbgType *parse_type(const char *text);
const DbgTypeElem &type_top(const DbgType *type);
bool type_has_qualifier(const DbgType *type, uint32_t bits);
bool is_bit_type(const DbgType *type);
bool is_sized_bit_type(const DbgType *type);
// A function element under any qualifier elements.
bool is_function_type(const DbgType *type);

bool type_equal(const DbgType *a, const DbgType *b);
bool members_equal(const SdbSym *a, const SdbSym *b);
uint32_t type_hash(const DbgType *type);
// The readable form of a type, on the stream of the listing it is part of.
void type_print(FILE *stream, const DbgType *type);
uint32_t name_hash(const char *text);

// A table that numbers distinct types (the COFF and DWARF writers share one
// description per distinct type).
struct DbgTypeHash {
  size_t operator()(const DbgType *t) const { return type_hash(t); }
};
struct DbgTypeEqual {
  bool operator()(const DbgType *a, const DbgType *b) const { return type_equal(a, b); }
};
using DbgTypeTable = std::unordered_map<const DbgType *, uint32_t, DbgTypeHash, DbgTypeEqual>;
void type_table_put(DbgTypeTable *table, const DbgType *type, uint32_t number);
// The number of a type equal to the given one, or none.
const uint32_t *type_table_get(const DbgTypeTable *table, const DbgType *type);

#endif
