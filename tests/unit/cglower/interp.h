// The tests' tree interpreter and tree text.  The interpreter evaluates a
// tree as C would on the target: every value is held at the width of its
// node's type (8, 16, 24 or 32 bits), conversions truncate or extend by
// the signedness of the converted value, and objects live in a little-
// endian byte memory, so that reads through addresses, member offsets and
// partial reads of an object mean what the target would read.
#ifndef CGLOWER_INTERP_H
#define CGLOWER_INTERP_H

#include <cstdint>
#include <map>
#include <string>
#include <vector>

struct CgNode;
struct CgSymbol;

struct TreeMachine {
  std::vector<uint8_t> memory = std::vector<uint8_t>(512, 0);
  std::map<CgSymbol *, uint32_t> address;  // where each object lives
  uint32_t next = 16;                      // the next free address
  bool undefined = false;                  // the evaluation divided by zero

  uint32_t addressOf(CgSymbol *sym);
  uint64_t read(uint32_t at, uint32_t size) const;
  void write(uint32_t at, uint32_t size, uint64_t value);
  void set(CgSymbol *sym, uint64_t value);
  uint64_t get(CgSymbol *sym);
  // The value of the tree, reduced to its type's width.
  uint64_t eval(CgNode *tree);
};

// The canonical text of a tree: operators by their spelling with their
// operands in parentheses, objects by name without the leading "_",
// constants by value, conversions with the basic type's name.
std::string treeText(CgNode *tree);

#endif
