// Fixture of the assembler-core tests: every module of the core starts
// fresh, messages are captured, and object files and relocatable listings
// are written into memory and read back as records.
#ifndef ASMCORE_FIXTURE_H
#define ASMCORE_FIXTURE_H

#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "asmbuild.h"
#include "asmexpr.h"
#include "asmstate.h"
#include "capture.h"
#include "nodes.h"
#include "objfmt.h"
#include "objout.h"
#include "symtab.h"

// Label token and flags of the mid-range build, as the tests use them.
enum : uint32_t { TEST_NAME_TOKEN = ASMBUILD_NAME_TOKEN };

class AsmCoreTest : public MessageCapture {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Output written to memory: begin, write, then finish to get the records
  // (every record is checked to hold at most 509 body bytes).
  void openOutput();
  std::vector<uint8_t> closeOutput();
  std::vector<ObjRecord> finishObject();
  std::vector<ObjRecord> finishRlf();

  // A psect with flags (SYM_GLOBAL is added as the PSECT directive does).
  AsmSymbol *psect(const char *name, uint64_t flags = 0);
  // A label node in a psect at a byte address, defined psect-relative.
  AsmSymbol *label(AsmSymbol *psect, const char *name, uint32_t addr, bool global = false);
  AsmNode *appendNode(AsmSymbol *psect, uint32_t type);

  size_t messages(int number) const { return count(msgno(number)); }

  std::vector<uint8_t> output;  // the bytes of the last finished file

 private:
  char *buffer_ = nullptr;
  size_t size_ = 0;
  FILE *stream_ = nullptr;
};

// Records of a byte stream (all of it must be whole records).
std::vector<ObjRecord> recordsOf(const std::vector<uint8_t> &bytes);
// The records of one type.
std::vector<const ObjRecord *> ofType(const std::vector<ObjRecord> &records, uint8_t type);

// Expected record bodies, written field by field.
struct Bytes {
  std::vector<uint8_t> b;
  Bytes &u8(unsigned v);
  Bytes &u16(unsigned v);
  Bytes &u32(uint32_t v);
  Bytes &name(std::string_view s);  // text and NUL
  Bytes &text(std::string_view s);  // text alone
  Bytes &raw(std::initializer_list<int> bytes);
};

#endif
