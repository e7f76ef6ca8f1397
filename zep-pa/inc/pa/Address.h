// A place in the code of the run's objects: input file number, object offset
// in that file, ELF section index and byte offset.  The same four numbers also
// name symbol-table and relocation entries.
#pragma once

#include <compare>
#include <cstdint>
#include <string>

namespace pa {

struct Address {
  uint32_t file = 0;
  uint32_t obj = 0;
  uint32_t sec = 0;
  uint32_t off = 0;

  // Lexicographic: file, then obj, then sec, then off.
  auto operator<=>(const Address &) const = default;
  Address plus(uint32_t bytes) const { return {file, obj, sec, off + bytes}; }
  // "Address(file: 1, obj: 0, sec: 3, off: 16)"
  std::string str() const;
};

}  // namespace pa
