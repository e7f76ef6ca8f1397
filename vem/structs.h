// structs: struct, union and enum specifiers, member lists and bit-fields.
//
// The parser computes no layout: each member gets its type, its bit-field
// width and a position that only tells members apart.
#ifndef VEM_STRUCTS_H
#define VEM_STRUCTS_H

#include <cstdint>

struct symbol;
struct type_record;

// After the keyword struct (class STRTAG) or union (UNTAG): reads the tag
// and the member list; returns the tag symbol.  `position` is the current
// member position of an enclosing member list (NULL at the outermost level).
symbol *struct_specifier(uint32_t sclass, uint32_t *position);

// After the keyword enum: reads the tag and the enumerator list and stores
// the tag in the type's ty_link (nothing after 322).
void enum_specifier(type_record *type);

#endif
