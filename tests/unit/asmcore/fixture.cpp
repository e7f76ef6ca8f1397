/*
 * Gives each test a fresh core and an output stream in memory, and reads finished output back as
 * records. A test calls openOutput, writes through the core and ends with finishObject or
 * finishRlf, which pass the bytes through closeOutput to recordsOf. Expected bodies are built with
 * Bytes, whose calls chain in field order.
 */
#include "fixture.h"

#include <cstdlib>

#include "asmbuild.h"

void AsmCoreTest::SetUp() {
  MessageCapture::SetUp();
  asmbuild_reset("test.as");
}

void AsmCoreTest::TearDown() {
  // The stream is still set here if a test opened it and stopped before finishing. It is closed
  // before the buffer is freed, because closing a memory stream still writes to that buffer.
  if (stream_) fclose(stream_);
  stream_ = nullptr;
  free(buffer_);
  buffer_ = nullptr;
  asm_obj.out = nullptr;
  MessageCapture::TearDown();
}

void AsmCoreTest::openOutput() {
  stream_ = open_memstream(&buffer_, &size_);
  ASSERT_NE(nullptr, stream_);
  obj_setStream(stream_);
}

std::vector<uint8_t> AsmCoreTest::closeOutput() {
  // The writer closes the stream it was given.
  stream_ = nullptr;
  // A memory stream sets buffer_ and size_ when it is flushed or closed, so this copy relies on
  // the writer having finished first.
  std::vector<uint8_t> bytes(buffer_, buffer_ + size_);
  free(buffer_);
  buffer_ = nullptr;
  return bytes;
}

std::vector<ObjRecord> AsmCoreTest::finishObject() {
  obj_finish();
  output = closeOutput();
  return recordsOf(output);
}

std::vector<ObjRecord> AsmCoreTest::finishRlf() {
  rlf_finish();
  output = closeOutput();
  return recordsOf(output);
}

AsmSymbol *AsmCoreTest::psect(const char *name, uint64_t flags) {
  return asmbuild_psect(name, flags);
}

AsmNode *AsmCoreTest::appendNode(AsmSymbol *psect, uint32_t type) {
  return asmbuild_appendNode(psect, type);
}

AsmSymbol *AsmCoreTest::label(AsmSymbol *psect, const char *name, uint32_t addr, bool global) {
  return asmbuild_label(psect, name, addr, global);
}

std::vector<ObjRecord> recordsOf(const std::vector<uint8_t> &bytes) {
  std::vector<ObjRecord> records;
  size_t pos = 0;
  ObjRecord rec;
  ObjReadStatus st;
  while ((st = objfmt_readRecordAt(bytes, pos, rec)) == OBJ_READ_OK) {
    EXPECT_LE(rec.length, OBJ_MAX_BODY) << "record " << records.size() << " too long";
    EXPECT_GE(rec.type, 1);
    EXPECT_LE(rec.type, 23);
    records.push_back(rec);
  }
  // Input that stops inside a record ends the loop with another status and fails the test, though
  // the whole records before it are still returned.
  EXPECT_EQ(OBJ_READ_EOF, st) << "the output ends inside a record";
  return records;
}

// The pointers lead into records, so that vector must outlive the result and stay unchanged
// meanwhile.
std::vector<const ObjRecord *> ofType(const std::vector<ObjRecord> &records, uint8_t type) {
  std::vector<const ObjRecord *> out;
  for (const ObjRecord &r : records)
    if (r.type == type) out.push_back(&r);
  return out;
}

Bytes &Bytes::u8(unsigned v) {
  b.push_back(static_cast<uint8_t>(v));
  return *this;
}
// Low byte first, as is u32 built on it: u16(0x1234) appends 0x34, then 0x12.
Bytes &Bytes::u16(unsigned v) { return u8(v & 0xFF).u8((v >> 8) & 0xFF); }
Bytes &Bytes::u32(uint32_t v) { return u16(v & 0xFFFF).u16(v >> 16); }
Bytes &Bytes::text(std::string_view s) {
  b.insert(b.end(), s.begin(), s.end());
  return *this;
}
Bytes &Bytes::name(std::string_view s) { return text(s).u8(0); }
Bytes &Bytes::raw(std::initializer_list<int> bytes) {
  for (int v : bytes) u8(static_cast<unsigned>(v));
  return *this;
}
