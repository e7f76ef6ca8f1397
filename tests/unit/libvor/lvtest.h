// The librarian's modules inside a test: a fresh run state for every test,
// the end of a run turned into an exception that carries its status, the
// error lines collected, and files in a directory of the test's own.
#ifndef LIBVOR_LVTEST_H
#define LIBVOR_LVTEST_H

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "library.h"
#include "objfmt.h"
#include "test_support.h"

// How a run ended: the status lv_end was given (or 1 for a fatal message).
struct LvEnded {
  int status;
};

using Bytes = std::vector<uint8_t>;

class LibvorTest : public testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // A file of the test's directory with these bytes; returns its path.
  std::string file(const std::string &name, const Bytes &bytes);
  std::string file(const std::string &name, const std::string &text);
  std::string path(const std::string &name) const { return dir_.file(name); }
  static Bytes contents(const std::string &path);

  // Runs `body`; returns the status it ended with, or -1 when it returned.
  // The error lines it wrote are in errors().
  template <typename Body>
  int run(Body body) {
    testing::internal::CaptureStderr();
    int status = -1;
    try {
      body();
    } catch (const LvEnded &e) {
      status = e.status;
    }
    errors_ = testing::internal::GetCapturedStderr();
    restartMessages();
    return status;
  }
  const std::string &errors() const { return errors_; }

 private:
  void restartMessages();
  ScratchDir dir_;  // removed with the fixture
  std::string errors_;
};

// Object modules built with the object-format writer.
struct ObjBuilder {
  Bytes bytes;
  ObjBuilder &ident(const uint8_t order[6] = nullptr);
  ObjBuilder &sym(std::vector<ObjSymEntry> entries, const ObjByteOrder &order = {});
  ObjBuilder &dabs(std::vector<ObjDabsEntry> entries);
  ObjBuilder &psect(const char *name);
  ObjBuilder &end();
  // A record of any type and body, framed as it stands.
  ObjBuilder &raw(unsigned type, const Bytes &body);
  ObjBuilder &append(const Bytes &more);
};

// One symbol entry of a SYM record.
ObjSymEntry symEntry(const char *name, uint16_t flags, const char *psect = "text");

#endif
