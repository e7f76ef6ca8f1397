/*
 * Runs the librarian inside the test process. Both ways a run can end, the end hook in libvor and
 * the cleanup of the message system, throw LvEnded, which run() in the header turns back into a
 * status. SetUp renews the shared libvor and the message system before a test. The ObjBuilder
 * methods append to one byte vector, so the order of chained calls is the order of the records.
 */
#include "lvtest.h"

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "alert.h"

namespace {

[[noreturn]] void endWithException(int status) { throw LvEnded{status}; }

}  // namespace

void LibvorTest::SetUp() {
  libvor = {};
  // The reset above clears the hook too, so it has to be set afterwards.
  libvor.endHook = endWithException;
  restartMessages();
}

void LibvorTest::TearDown() { lv_cleanup(0); }

// A fatal message ends the test's run through the same exception; the
// message system is started afresh, as it ends a program only once.
void LibvorTest::restartMessages() {
  alert_reset();
  alert_setComponent("librarian");
  alert_setCleanup([](int status) {
    // Cleanup comes first, since nothing after the throw would run.
    lv_cleanup(status);
    throw LvEnded{status};
  });
}

std::string LibvorTest::file(const std::string &name, const Bytes &bytes) {
  std::string p = path(name);
  // The stream is a temporary that closes at the end of this statement, so the bytes are written
  // out before the path is returned.
  std::ofstream(p, std::ios::binary)
      .write(reinterpret_cast<const char *>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
  return p;
}

std::string LibvorTest::file(const std::string &name, const std::string &text) {
  return file(name, Bytes(text.begin(), text.end()));
}

Bytes LibvorTest::contents(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

ObjSymEntry symEntry(const char *name, uint16_t flags, const char *psect) {
  ObjSymEntry e;
  e.flags = flags;
  e.psect = psect;
  e.name = name;
  return e;
}

ObjBuilder &ObjBuilder::ident(const uint8_t order[6]) {
  ObjIdent id;
  if (order) {
    // Bytes 0 to 3 are the 32-bit order, 4 and 5 the 16-bit one; a null order keeps the defaults
    // of ObjIdent.
    for (int i = 0; i < 4; ++i) id.order.order32[i] = order[i];
    id.order.order16 = {order[4], order[5]};
  }
  id.machine = "Vendrel KOR18";
  id.hasVersion = true;
  id.version = {OBJ_VERSION_MAJOR, OBJ_VERSION_MINOR};
  ObjRecordBuf buf;
  objfmt_encodeIdent(buf, id);
  objfmt_appendRecord(bytes, buf);
  return *this;
}

ObjBuilder &ObjBuilder::sym(std::vector<ObjSymEntry> entries, const ObjByteOrder &order) {
  ObjRecordBuf buf;
  buf.order = order;
  objbuf_open(buf, OBJ_SYM);
  for (const ObjSymEntry &e : entries) objfmt_putSym(buf, e);
  objfmt_appendRecord(bytes, buf);
  return *this;
}

ObjBuilder &ObjBuilder::dabs(std::vector<ObjDabsEntry> entries) {
  ObjRecordBuf buf;
  objbuf_open(buf, OBJ_DABS);
  for (const ObjDabsEntry &e : entries) objfmt_putDabs(buf, e);
  objfmt_appendRecord(bytes, buf);
  return *this;
}

ObjBuilder &ObjBuilder::psect(const char *name) {
  ObjRecordBuf buf;
  objfmt_encodePsect(buf, ObjPsect{OBJ_PSECT_GLOBAL, name});
  objfmt_appendRecord(bytes, buf);
  return *this;
}

ObjBuilder &ObjBuilder::end() {
  ObjRecordBuf buf;
  objfmt_encodeEnd(buf);
  objfmt_appendRecord(bytes, buf);
  return *this;
}

ObjBuilder &ObjBuilder::raw(unsigned type, const Bytes &body) {
  // The length goes low byte first and leaves out the three header bytes: 510 is written as FE 01.
  bytes.push_back(static_cast<uint8_t>(body.size()));
  bytes.push_back(static_cast<uint8_t>(body.size() >> 8));
  bytes.push_back(static_cast<uint8_t>(type));
  bytes.insert(bytes.end(), body.begin(), body.end());
  return *this;
}

ObjBuilder &ObjBuilder::append(const Bytes &more) {
  bytes.insert(bytes.end(), more.begin(), more.end());
  return *this;
}
