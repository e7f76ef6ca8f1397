/*
 * Runs the linker inside the test process and decodes what it writes. Specs become object files on
 * disk, options go through the real parser, and the passes write to a memory stream whose bytes
 * are then split into records. The linker's state is global, so it is reset in SetUp, and a test
 * that links several times has to reset it between links. The free functions work on the returned
 * records alone.
 */
#include "fixture.h"

#include <cstdlib>
#include <fstream>

#include "alert.h"
#include "lkmain.h"
#include "lkoptions.h"
#include "lkoutput.h"
#include "lkreader.h"
#include "lksymtab.h"
#include "objspec.h"

void LinkTest::SetUp() {
  MessageCapture::SetUp();
  link_reset();
  // Messages name the input and record as the linker's own do.
  alert_setPreHook(reader_positionHook);
}

// link() clears lk_out.file itself, so a stream still open here belongs to a link that did not
// finish. It is closed before the buffer it writes to is freed. Clearing both pointers lets tests
// call this by hand before the framework does.
void LinkTest::TearDown() {
  if (lk_out.file) fclose(lk_out.file);
  lk_out.file = nullptr;
  free(buffer_);
  buffer_ = nullptr;
  alert_setPreHook(nullptr);
  MessageCapture::TearDown();
}

std::string LinkTest::object(const std::string &name, const std::string &spec) {
  std::vector<uint8_t> bytes;
  std::string error;
  EXPECT_TRUE(objspec_build(spec, bytes, error)) << error;
  std::string path = dir + "/" + name;
  // The stream closes on return, so the file is complete before a link reads it.
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char *>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  return path;
}

int LinkTest::parse(const std::vector<std::string> &options) {
  std::vector<std::string> words = {"kelink"};
  words.insert(words.end(), options.begin(), options.end());
  // The pointers refer into the strings of words, which must not change from here on. The closing
  // null is not counted in the argument count.
  std::vector<char *> argv;
  for (std::string &w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  return opt_parse(static_cast<int>(words.size()), argv.data());
}

std::vector<ObjRecord> LinkTest::link(const std::vector<std::string> &options,
                                      const std::vector<std::string> &inputs) {
  parse(options);
  for (const std::string &in : inputs) link_addInput(in);
  free(buffer_);
  buffer_ = nullptr;
  FILE *stream = open_memstream(&buffer_, &size_);
  EXPECT_NE(nullptr, stream);
  lk_out.file = stream;
  lk_out.name = "test.obj";
  link_createAbsolutePsect();
  link_passes();
  // buffer_ and size_ are only dependable once the stream is flushed or closed, so this comes
  // before the copy into output.
  fclose(stream);
  lk_out.file = nullptr;
  output.assign(buffer_, buffer_ + size_);
  std::vector<ObjRecord> records;
  size_t pos = 0;
  ObjRecord rec;
  while (pos < output.size()) {
    EXPECT_EQ(OBJ_READ_OK, objfmt_readRecordAt(output, pos, rec));
    EXPECT_LE(rec.body.size(), size_t{OBJ_MAX_BODY});
    records.push_back(rec);
  }
  return records;
}

std::string LinkTest::dump() const { return objspec_dump(output); }

// The pointers refer into the caller's vector and are valid only as long as it lives unchanged.
std::vector<const ObjRecord *> ofType(const std::vector<ObjRecord> &records, uint8_t type) {
  std::vector<const ObjRecord *> out;
  for (const ObjRecord &r : records)
    if (r.type == type) out.push_back(&r);
  return out;
}

namespace {

// Calls `use` with every record of a type and the byte order the linked
// object's IDENT gives.
template <typename Use>
void eachOfType(const std::vector<ObjRecord> &records, uint8_t type, Use use) {
  // The default order holds until an IDENT record is met.
  ObjByteOrder order;
  for (const ObjRecord &r : records) {
    if (r.type == OBJ_IDENT) {
      ObjIdent id;
      objfmt_decodeIdent(r.body, id);
      order = id.order;
    }
    if (r.type == type) use(order, r);
  }
}

}  // namespace

std::vector<ObjSymEntry> symbols(const std::vector<ObjRecord> &records) {
  std::vector<ObjSymEntry> out;
  eachOfType(records, OBJ_SYM, [&](const ObjByteOrder &order, const ObjRecord &r) {
    std::vector<ObjSymEntry> entries;
    EXPECT_EQ(OBJ_DECODE_OK, objfmt_decodeSym(r.body, order, entries));
    out.insert(out.end(), entries.begin(), entries.end());
  });
  return out;
}

uint32_t symbolValue(const std::vector<ObjRecord> &records, const std::string &name) {
  for (const ObjSymEntry &e : symbols(records))
    if (e.name == name) return e.value;
  // The failure is not fatal: the caller goes on with 0, but the test is already marked as failed.
  ADD_FAILURE() << "no symbol " << name;
  return 0;
}

std::vector<ObjText> texts(const std::vector<ObjRecord> &records) {
  std::vector<ObjText> out;
  eachOfType(records, OBJ_TEXT, [&](const ObjByteOrder &order, const ObjRecord &r) {
    ObjText t;
    EXPECT_EQ(OBJ_DECODE_OK, objfmt_decodeText(r.body, order, t));
    out.push_back(t);
  });
  return out;
}
