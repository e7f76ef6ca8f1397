// The positions that the removed bytes move: relocation offsets and addends,
// symbol values and function sizes, each with how far it must move down.
#pragma once

#include <cstdint>
#include <map>
#include <set>

#include "pa/ObjectTables.h"

namespace pa {

enum FixupKind : uint32_t {
  fixupRelocOffset = 0,
  fixupRelocAddend = 1,
  fixupSymbolValue = 2,
  fixupSymbolSize = 3,
};

struct FixupEntry {
  uint32_t kind = 0;
  uint32_t start = 0;      // removals from this VMA on concern the entry
  uint32_t end = 0;        // the VMA of the position (also the key)
  int32_t delta = 0;       // bytes removed so far
  void *target = nullptr;  // the Relocation (kinds 0, 1) or Symbol (kinds 2, 3)
  Address targetIdentity;
  uint8_t apply = 1;
  Relocation *relocation() const { return static_cast<Relocation *>(target); }
  Symbol *symbol() const { return static_cast<Symbol *>(target); }
};

class FixupTable {
 public:
  FixupTable(const ObjectTables &tables, const std::set<Relocation *> &consumed);
  // Counts the bytes removed at an occurrence's VMA for every position
  // behind it that the removal concerns.
  void AdjustEntries(uint32_t vma, uint32_t removed);
  const std::multimap<uint32_t, FixupEntry> &entries() const { return entries_; }

 private:
  void add(const FixupEntry &e) { entries_.emplace(e.end, e); }
  std::multimap<uint32_t, FixupEntry> entries_;
};

// Whether a symbol's value moves with the code (it has a value entry): the
// functions, and the other symbols defined in laid-out code that are no
// section symbols.
bool movesWithCode(const Symbol &s);

}  // namespace pa
