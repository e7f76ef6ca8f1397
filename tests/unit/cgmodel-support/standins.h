// What the stand-ins of standins.cpp were given while p-code was read.
#ifndef CGMODEL_STANDINS_H
#define CGMODEL_STANDINS_H

#include <set>
#include <string>
#include <vector>

struct CgNode;
struct CgSymbol;

struct StandinLog {
  // the tokens of each record, in reading order
  std::vector<std::vector<std::string>> declarations, structs, unions, enums, names, strings, inits,
      pragmas, attrs, sections;
  std::vector<std::string> asmLines;       // inline-assembly lines
  std::vector<CgSymbol *> opened;          // functions whose record new_func made
  unsigned trees = 0;                      // trees handed to func_addExpr
  std::vector<CgNode *> generated;         // trees given to cg_genTree
  unsigned registerResets = 0;             // per-function register resets
  std::set<std::string> functionTypedefs;  // typedef names of function types
};
extern StandinLog standin_log;

#endif
