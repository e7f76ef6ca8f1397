// What the stand-ins of the tests' support library were given: those of
// the record handlers and the services the program model and the code
// selector call (standins.cpp) and of the target's selection hooks
// (targethooks.cpp), with the answers a test chooses for the hooks.
#ifndef CGMODEL_STANDINS_H
#define CGMODEL_STANDINS_H

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

struct CgNode;
struct CgSymbol;

struct StandinLog {
  // the services the program model calls
  std::vector<std::vector<std::string>> configRecords;  // tokens of each config pragma
  // the code selector's services and hooks
  unsigned targetPredicates = 0;       // calls of mach_evalPredicate
  std::vector<uint32_t> pushes, pops;  // mach_pushReg, mach_popReg
};
extern StandinLog standin_log;

// The answers of the stand-in target hooks.
struct StandinTarget {
  // mach_evalPredicate (false when not set)
  std::function<bool(uint32_t predicate, CgNode *node)> predicate;
  uint32_t delayBaseCycle = 1;   // mach_delayBaseCycle
  bool delayNeedsBank = false;   // mach_delayNeedsBank
  bool errataNop = false;        // mach_needsErrataNop
  const char *levelPrefix = "";  // escape 18
  bool bankKnown = false;        // escape 3 selects the bank once, until forgotten
};
extern StandinTarget standin_target;

#endif
