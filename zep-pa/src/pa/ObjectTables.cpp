/*
 * Stores symbols and relocations and indexes them by address. The stores own the objects and the
 * indexes hold plain pointers into them, so a pointer handed out lasts as long as its store entry.
 * Lookups return relocations in address order.
 */
#include "pa/ObjectTables.h"

#include "pa/PAException.h"

namespace pa {

std::string Address::str() const {
  return "Address(file: " + std::to_string(file) + ", obj: " + std::to_string(obj) +
         ", sec: " + std::to_string(sec) + ", off: " + std::to_string(off) + ")";
}

uint32_t Relocation::TargetVMA() const {
  if (!symbol) PA_THROW("Cannot compute target VMA for reloc without symbol");
  if (!symbol->placed) return 0xFFFFFFFFu;
  // The addend is added modulo 2^32, so a negative one works: 0x1000 + 0x20 with addend -4 gives
  // 0x101C.
  return symbol->sectionVma + symbol->value + static_cast<uint32_t>(addend());
}

Symbol *ObjectTables::addSymbol(std::unique_ptr<Symbol> symbol) {
  // The pointer is taken before the move, which leaves the unique_ptr empty.
  Symbol *s = symbol.get();
  symbolStore.push_back(std::move(symbol));
  Address place{s->identity.file, s->identity.obj, s->section, s->value};
  symbolsByPlace.emplace(place, s);
  if (s->isFunction) functionsByPlace.emplace(place, s);
  symbolsById.emplace(s->identity, s);
  return s;
}

Relocation *ObjectTables::addRelocation(std::unique_ptr<Relocation> relocation) {
  Relocation *r = relocation.get();
  relocationStore.push_back(std::move(relocation));
  relocationsByPlace.emplace(r->place, r);
  return r;
}

std::vector<Relocation *> relocationsAt(const ObjectTables &tables, const Address &address) {
  std::vector<Relocation *> result;
  auto [lo, hi] = tables.relocationsByPlace.equal_range(address);
  for (auto it = lo; it != hi; ++it) result.push_back(it->second);
  return result;
}

std::vector<Relocation *> relocationsIn(const ObjectTables &tables, const Address &lo,
                                        const Address &hi) {
  std::vector<Relocation *> result;
  // With the bounds reversed, the loop could start behind its end iterator and run off the
  // container. Both bounds are inclusive.
  if (hi < lo) return result;
  auto end = tables.relocationsByPlace.upper_bound(hi);
  for (auto it = tables.relocationsByPlace.lower_bound(lo); it != end; ++it)
    result.push_back(it->second);
  return result;
}

}  // namespace pa
