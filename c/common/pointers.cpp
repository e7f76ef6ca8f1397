// pointers: pointer kinds and the memory space each addresses.
#include "pointers.h"

#include "zvdebug.h"

// Space codes: 2 for ids 2, 25, 26, 32, 34, 35, 37 and 39; 3 for ids 3, 33,
// 36 and 38; 1 for every other id.
const ptr_kind zv8_pointers[PTR_END - PTR_START + 1] = {
    {1, 1},  {2, 2},  {3, 3},  {4, 1},  {5, 1},  {6, 1},  {7, 1},  {8, 1},  {9, 1},  {10, 1},
    {11, 1}, {12, 1}, {13, 1}, {14, 1}, {15, 1}, {16, 1}, {17, 1}, {18, 1}, {19, 1}, {20, 1},
    {21, 1}, {22, 1}, {23, 1}, {24, 1}, {25, 2}, {26, 2}, {27, 1}, {28, 1}, {29, 1}, {30, 1},
    {31, 1}, {32, 2}, {33, 3}, {34, 2}, {35, 2}, {36, 3}, {37, 2}, {38, 3}, {39, 2}, {40, 1},
    {41, 1}, {42, 1}, {43, 1}, {44, 1}, {45, 1}, {46, 1}, {47, 1}, {48, 1}, {49, 1}, {50, 1},
    {51, 1}, {52, 1}, {53, 1}, {54, 1}, {55, 1},
};

uint8_t ptr_space(uint32_t id) {
  DB_ASSERT(id >= PTR_START);
  DB_ASSERT(id <= PTR_END);
  if (id < PTR_START || id > PTR_END) return 0;
  const ptr_kind *ptr = &zv8_pointers[id - PTR_START];
  DB_ASSERT(ptr->ptr_id == id);
  return ptr->ptr_code;
}

uint8_t ptr_space_code(uint32_t code) {
  switch (code) {
    case 1:
    case 2:
    case 3:
      return static_cast<uint8_t>(code);
    default:
      DB_ASSERT(code >= 1 && code <= 3);
      return 0;
  }
}

// One row of an id mapping: n from first_n on maps to first_id + (n -
// first_n) / step, as long as that stays at or below last_id; beyond it the
// next row is tried.
struct ptr_id_row {
  uint32_t first_id;
  uint32_t first_n;
  uint32_t last_id;
};

static uint32_t ptrIdLookup(const ptr_id_row *rows, unsigned count, uint32_t step, uint32_t n) {
  for (unsigned i = 0; i < count; ++i) {
    if (n < rows[i].first_n) continue;
    uint32_t id = rows[i].first_id + (n - rows[i].first_n) / step;
    if (id <= rows[i].last_id) return id;
  }
  return 0;
}

uint32_t ptr_id_small(uint32_t n) {
  static const ptr_id_row rows[] = {{4, 0, 19}, {40, 32, 55}};
  return ptrIdLookup(rows, 2, 2, n);
}

uint32_t ptr_id_sized(uint32_t n) {
  static const ptr_id_row rows[] = {{20, 0, 23}};
  return ptrIdLookup(rows, 1, 8, n);
}
