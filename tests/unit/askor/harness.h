// The askor test harness: assembles a source text in this process with the
// assembler's own passes (askor_assemble) on a device of the staged
// installation (or of a chip information file of the test), in a scratch
// directory, and reads back the object file it writes.
#ifndef ZV_TESTS_ASKOR_HARNESS_H
#define ZV_TESTS_ASKOR_HARNESS_H

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "asmobject.h"
#include "test_support.h"

struct AsmNode;
struct AsmSymbol;

// Options of a run.
struct AskorOptions {
  std::string chip = "16F84A";
  std::string chipFile;       // a chip information file; empty: the installation's
  bool optimise = false;      // -O
  bool noTransform = false;   // -no_trans
  bool noGotobits = false;    // -no_gotobits
  bool branchErrata = false;  // -no_bra
  bool infiniStack = false;   // -InfiniStack
  bool noSplit = false;       // -no_split
  std::string prog;           // --prog= ranges
};

class AskorTest : public ::testing::Test {
 protected:
  void TearDown() override;
  // Assembles `source` as the one input file.
  AsmResult assemble(const std::string &source, const AskorOptions &options = {});
  // A psect of the last run, which stays in memory until the next one.
  AsmSymbol *psect(const char *name);

  ScratchDir dir;
};

// A device of the installation's mid-range chip information, or of a chip
// information file (loaded once each, kept for the run).
struct chip_info;
chip_info *staged_chip(const std::string &name, const std::string &file = "");

#endif
