// machine_types: what the two family descriptors share: the basic-type
// rows, the device-name test and the walk of type_size.
#ifndef ZV_TARVISH_MACHINE_TYPES_H
#define ZV_TARVISH_MACHINE_TYPES_H

#include "machine.h"

// True when the processor name contains one of the fragments, case ignored.
bool machine_name_has_fragment(const char *processor, const char *const *fragments);
// The size of a type chain; `pointerSize` gives the size of a pointer
// element from the element below it (or none).
uint64_t machine_type_size(const std::vector<MachTypeElem> &type,
                           uint64_t (*pointerSize)(const MachTypeElem *below));

// The basic-type table of a family; only the size of "v" differs.
template <uint32_t VoidSize>
inline constexpr MachBasicType machine_basic_types[] = {
    {"i", 2, BT_SIGNED},      {"s", 2, BT_SIGNED},
    {"c", 1, BT_SIGNED},      {"m", 3, BT_SIGNED},
    {"l", 4, BT_SIGNED},      {"o", 8, BT_SIGNED},
    {"ui", 2, BT_UNSIGNED},   {"us", 2, BT_UNSIGNED},
    {"uc", 1, BT_UNSIGNED},   {"um", 3, BT_UNSIGNED},
    {"ul", 4, BT_UNSIGNED},   {"uo", 8, BT_UNSIGNED},
    {"f", 3, BT_FLOAT},       {"d", 4, BT_FLOAT},
    {"x", 2, BT_SIGNED},      {"ux", 2, BT_UNSIGNED},
    {"a", 1, BT_BIT},         {"b", 0, BT_BIT},
    {"v", VoidSize, BT_VOID}, {"", 0, 0},
};

#endif
