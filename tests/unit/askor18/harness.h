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

#include "objfmt.h"

struct AsmNode;
struct AsmSymbol;

// What one run left: messages, exit status and the object's records.
struct AsmResult {
  int status = 0;
  std::vector<std::string> messages;  // every message line
  std::vector<ObjDecoded> records;    // in file order
  // The TEXT bytes of each psect by offset.
  std::map<std::string, std::map<uint32_t, uint8_t>> bytes;
  // The relocations of each psect with their absolute offsets in it.
  struct Reloc {
    uint32_t at = 0;  // offset in the psect of the patched field
    ObjRelocEntry entry;
  };
  std::map<std::string, std::vector<Reloc>> relocs;

  // The little-endian words of a psect from an offset.
  std::vector<uint16_t> words(const std::string &psect, uint32_t from, size_t count) const;
  // Every word of a psect from offset 0 up to its last byte.
  std::vector<uint16_t> allWords(const std::string &psect) const;
  bool said(const std::string &part) const;  // a message holds the text
  const ObjSymEntry *symbol(const std::string &name) const;
};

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
