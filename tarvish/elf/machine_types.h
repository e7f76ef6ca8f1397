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

#endif
