// Fixture of the linker's unit tests: every module of the linker starts
// fresh, messages are captured, object files written from their text form
// (objspec.h) are linked in process, and the linked object is read back.
#ifndef KELINK_FIXTURE_H
#define KELINK_FIXTURE_H

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "capture.h"
#include "objfmt.h"
#include "test_support.h"

class LinkTest : public MessageCapture {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Writes an object file from its text form into the test's directory and
  // returns its path.
  std::string object(const std::string &name, const std::string &spec);
  // Parses the options (no program name), then links the given inputs and
  // returns the linked object's records.
  std::vector<ObjRecord> link(const std::vector<std::string> &options,
                              const std::vector<std::string> &inputs);
  // The linked object of the last link as text (objspec_dump).
  std::string dump() const;
  // Parses options only (the option state and the class tables).
  int parse(const std::vector<std::string> &options);

  size_t messages(int number) const { return count(msgno(number)); }

  ScratchDir scratch;  // the test's directory, removed with the fixture
  const std::string &dir = scratch.path;
  std::vector<uint8_t> output;  // the bytes of the last linked object

 private:
  char *buffer_ = nullptr;
  size_t size_ = 0;
};

// The records of one type.
std::vector<const ObjRecord *> ofType(const std::vector<ObjRecord> &records, uint8_t type);
// The decoded SYM entries of a linked object, in order.
std::vector<ObjSymEntry> symbols(const std::vector<ObjRecord> &records);
// The value of a symbol of the linked object (fails the test when absent).
uint32_t symbolValue(const std::vector<ObjRecord> &records, const std::string &name);
// The TEXT records of the linked object, decoded.
std::vector<ObjText> texts(const std::vector<ObjRecord> &records);

#endif
