// asmobject: what an assembler run left, read back for the tests of both
// assemblers: its messages, exit status and the records of its object
// file, with the TEXT bytes and relocations of each psect.
#ifndef ASMCORE_ASMOBJECT_H
#define ASMCORE_ASMOBJECT_H

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "objfmt.h"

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

// Reads an object file's records into `r` (nothing when it cannot be read).
void asmobject_read(const char *path, AsmResult &r);

// A device of a chip information file, loaded once and kept for the run,
// as the assemblers keep theirs.
struct chip_info;
chip_info *asmobject_chip(const std::string &ini, const std::string &name);

// Every message line from asmobject_capture on, until asmobject_endCapture
// hands them over.
void asmobject_capture();
std::vector<std::string> asmobject_endCapture();

#endif
