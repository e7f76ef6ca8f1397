// What the pass keeps of the symbols and relocations it read: the records and
// the run-wide tables that find them by place and by identity.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "pa/Address.h"

namespace pa {

struct Symbol {
  Address identity;             // (file, obj, symbol-table section, symbol index)
  const char *name = "";        // interned in the ObjectTables
  uint32_t size = 0;            // st_size
  uint32_t section = 0;         // st_shndx
  uint32_t value = 0;           // st_value with bit 0 cleared
  uint8_t dataRegion = 0;       // the target's data-symbol answer
  uint8_t isFunction = 0;       // STT_FUNC
  uint32_t sectionVma = 0;      // VMA of the start of its section once laid out
  uint8_t ignored = 0;          // excluded from outlining by name or by the target
  uint8_t placed = 0;           // its section was laid out
  uint8_t sizeFixup = 1;        // its size follows the bytes removed inside it
  uint8_t isSectionSymbol = 0;  // STT_SECTION
};

class Relocation {
 public:
  virtual ~Relocation() = default;
  virtual bool hasAddend() const { return false; }
  virtual int32_t addend() const { return 0; }
  // The VMA the relocation designates: its symbol's section base plus the
  // symbol's value plus the addend; 0xFFFFFFFF when the symbol is not placed.
  uint32_t TargetVMA() const;

  uint8_t type = 0;
  Address identity;  // (file, obj, relocation section, entry index)
  Address place;     // (file, obj, target section, r_offset)
  Symbol *symbol = nullptr;
  Address symbolIdentity;  // (file, obj, symbol-table section, symbol index)
  uint32_t sectionVma = 0;
  uint8_t placed = 0;
};

class RelRelocation : public Relocation {};

class RelaRelocation : public Relocation {
 public:
  explicit RelaRelocation(int32_t addend) : addend_(addend) {}
  bool hasAddend() const override { return true; }
  int32_t addend() const override { return addend_; }

 private:
  int32_t addend_;
};

// The run's symbols and relocations.  Symbol places are keyed as
// (file, obj, st_shndx, value).
struct ObjectTables {
  std::multimap<Address, Symbol *> symbolsByPlace;
  std::map<Address, Symbol *> functionsByPlace;
  std::map<Address, Symbol *> symbolsById;
  std::multimap<Address, Relocation *> relocationsByPlace;
  std::set<std::string> names;

  std::vector<std::unique_ptr<Symbol>> symbolStore;
  std::vector<std::unique_ptr<Relocation>> relocationStore;

  // One stored copy per distinct name.
  const char *intern(const std::string &name) { return names.insert(name).first->c_str(); }
  Symbol *addSymbol(std::unique_ptr<Symbol> symbol);
  Relocation *addRelocation(std::unique_ptr<Relocation> relocation);
};

// All relocations whose place equals the address, in table order.
std::vector<Relocation *> relocationsAt(const ObjectTables &tables, const Address &address);
// All relocations whose place k satisfies lo <= k <= hi, in Address order.
std::vector<Relocation *> relocationsIn(const ObjectTables &tables, const Address &lo,
                                        const Address &hi);

}  // namespace pa
