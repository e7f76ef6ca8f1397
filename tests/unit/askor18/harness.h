// The askor18 test harness: assembles a source text in this process with
// the assembler's own passes (askor18_assemble) on a device of the staged
// installation, and reads back the object file it writes.
#ifndef ZV_TESTS_ASKOR18_HARNESS_H
#define ZV_TESTS_ASKOR18_HARNESS_H

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "asmobject.h"

struct AsmNode;
struct AsmSymbol;

// Options of a run.
struct AsmOptions {
  std::string chip = "18F2A64";
  bool extendedSet = false;  // --xinst
  bool noTransform = false;  // -no_trans
  bool optimise = false;     // -O
  uint64_t errata = 0;       // --errata=
  std::string cfgdata;       // a configuration data file; empty: the device's own
  std::string cmode = "mvn";
  unsigned freePasses = 0;  // sizing passes before sizes may only grow; 0: the default
};

class Askor18Test : public ::testing::Test {
 protected:
  void TearDown() override;
  // Assembles `source` as the one input file.
  AsmResult assemble(const std::string &source, const AsmOptions &options = {});
  // A psect of the last run, which stays in memory until the next one.
  AsmSymbol *psect(const char *name);
  std::string file(const std::string &text, const char *suffix = ".as");

  std::vector<std::string> files;
};

// The device of the staged installation's chip information (loaded once).
struct chip_info;
chip_info *staged_chip(const std::string &name);

#endif
