// pointers: the pointer kinds the code generators distinguish, numbered
// PTR_START to PTR_END, with the memory space each kind addresses.
#ifndef POINTERS_H
#define POINTERS_H

#include <cstdint>

enum : uint32_t {
  PTR_START = 1u,
  PTR_END = 55u,
};

// One entry of the pointer-kind table: its id and its space code (1, 2 or 3).
struct ptr_kind {
  uint32_t ptr_id;
  uint8_t ptr_code;
};

// The table, in id order: zv8_pointers[i] describes id i + PTR_START.
extern const ptr_kind zv8_pointers[PTR_END - PTR_START + 1];

// The space code of pointer kind `id` (PTR_START to PTR_END); 0 for an id
// outside that range.
uint8_t ptr_space(uint32_t id);

// `code` itself for the space codes 1, 2 and 3; 0 for any other value.
uint8_t ptr_space_code(uint32_t code);

// Pointer kind ids by pointer size: ptr_id_small maps n below 32 to ids 4 to
// 19 and n from 32 to 63 to ids 40 to 55; ptr_id_sized maps n below 32 to
// ids 20 to 23.  0 when n is out of range.  Both have this type, so that a
// code generator can pick one by the device.
typedef uint32_t (*ptr_id_func)(uint32_t n);
uint32_t ptr_id_small(uint32_t n);
uint32_t ptr_id_sized(uint32_t n);

#endif
