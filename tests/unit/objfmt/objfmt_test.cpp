// The object-format library on its own: byte orders, record framing,
// every record type encoded and decoded (linked-object records included),
// malformed bodies, the version gates and the bounded record buffer.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "objfmt.h"

namespace {

using Body = std::vector<uint8_t>;

// The default order is little-endian. kBE reverses both tables, so the lowest byte of a 32-bit
// value goes to offset 3 and that of a 16-bit value to offset 1.
const ObjByteOrder kLE{};
const ObjByteOrder kBE{{3, 2, 1, 0}, {1, 0}};

// Copies the body without its three-byte header into a vector of exactly its length. The copy
// stays valid when the buffer is opened again for another record.
Body bodyOf(ObjRecordBuf &buf) {
  return Body(objbuf_body(buf), objbuf_body(buf) + objbuf_length(buf));
}

TEST(ObjFmtOrder, FieldsFollowTheTables) {
  uint8_t f[4] = {};
  objfmt_put32(kLE, f, 0x11223344);
  EXPECT_EQ(Body({0x44, 0x33, 0x22, 0x11}), Body(f, f + 4));
  EXPECT_EQ(0x11223344u, objfmt_get32(kLE, f));
  objfmt_put32(kBE, f, 0x11223344);
  EXPECT_EQ(Body({0x11, 0x22, 0x33, 0x44}), Body(f, f + 4));
  EXPECT_EQ(0x11223344u, objfmt_get32(kBE, f));
  objfmt_put16(kBE, f, 0xABCD);
  EXPECT_EQ(0xAB, f[0]);
  EXPECT_EQ(0xABCDu, objfmt_get16(kBE, f));
  // 24-bit fields: entries 0 to 2 for little-endian, 1 to 3 otherwise.
  uint8_t g[3] = {};
  objfmt_put24(kLE, g, 0x123456);
  EXPECT_EQ(Body({0x56, 0x34, 0x12}), Body(g, g + 3));
  // Entries 1 to 3 of kBE are 2, 1, 0 and index three bytes; entry 0 is 3 and would point one past
  // the field.
  objfmt_put24(kBE, g, 0x123456);
  EXPECT_EQ(Body({0x12, 0x34, 0x56}), Body(g, g + 3));
  EXPECT_EQ(0x123456u, objfmt_get24(kBE, g));

  EXPECT_TRUE(objfmt_orderValid(kLE));
  EXPECT_TRUE(objfmt_orderValid(kBE));
  // Every entry is out of range: a four-byte field has offsets 0 to 3, a two-byte field 0 and 1.
  ObjByteOrder bad{{7, 7, 9, 200}, {5, 5}};
  EXPECT_FALSE(objfmt_orderValid(bad));
  // A damaged table never reaches outside the field.
  uint8_t h[4] = {1, 2, 3, 4};
  (void)objfmt_get32(bad, h);
  (void)objfmt_get24(bad, h);
  // The values read and written through the bad table are not checked, since only the memory
  // touched matters here.
  objfmt_put16(bad, h, 0xFFFF);
}

TEST(ObjFmtRead, Framing) {
  // Lengths are stored low byte first and do not count the header. The first record is complete;
  // the second announces five bytes and has two.
  const Body bytes = {0x02, 0x00, OBJ_END, 0x00, 0x00, 0x05, 0x00, OBJ_TEXT, 1, 2};
  size_t pos = 0;
  ObjRecord rec;
  EXPECT_EQ(OBJ_READ_OK, objfmt_readRecordAt(bytes, pos, rec));
  EXPECT_EQ(OBJ_END, rec.type);
  EXPECT_EQ(2u, rec.length);
  // A cut record keeps its announced length but holds only the bytes that were there. It uses up
  // the input, so the next read reports the end and not a second fault.
  EXPECT_EQ(OBJ_READ_SHORT_BODY, objfmt_readRecordAt(bytes, pos, rec));
  EXPECT_EQ(5u, rec.length);
  EXPECT_EQ(Body({1, 2}), rec.body);
  EXPECT_EQ(OBJ_READ_EOF, objfmt_readRecordAt(bytes, pos, rec));
  // One leftover byte is a cut header; only a read that finds nothing at all is the end of input.
  const Body partial = {0x02};
  pos = 0;
  EXPECT_EQ(OBJ_READ_SHORT_HEADER, objfmt_readRecordAt(partial, pos, rec));

  // Any length is framed; the limits are the caller's.
  Body big = {0xFE, 0x01, OBJ_LR_TEXT};
  // The length bytes FE 01 give 0x01FE, or 510, one more than the record buffer accepts when
  // writing.
  big.resize(3 + 510, 'x');
  pos = 0;
  EXPECT_EQ(OBJ_READ_OK, objfmt_readRecordAt(big, pos, rec));
  EXPECT_EQ(510u, rec.length);

  // The same from a stream.
  FILE *f = tmpfile();
  ASSERT_NE(nullptr, f);
  fwrite(bytes.data(), 1, bytes.size(), f);
  // The stream must be repositioned between writing and reading, and the records start at offset
  // 0.
  rewind(f);
  EXPECT_EQ(OBJ_READ_OK, objfmt_readRecord(f, rec));
  EXPECT_EQ(OBJ_END, rec.type);
  EXPECT_EQ(OBJ_READ_SHORT_BODY, objfmt_readRecord(f, rec));
  EXPECT_EQ(OBJ_READ_EOF, objfmt_readRecord(f, rec));
  fclose(f);
}

TEST(ObjFmtBuf, AppendsAreAllOrNothing) {
  ObjRecordBuf buf;
  objbuf_open(buf, OBJ_SYM);
  std::string huge(600, 'n');
  EXPECT_FALSE(objbuf_putName(buf, huge));
  EXPECT_TRUE(objbuf_empty(buf));
  // The fields before the name would fit on their own. An empty buffer afterwards shows that none
  // of them was left behind when the name was refused.
  EXPECT_FALSE(objfmt_putSym(buf, {1, 0x10, "", huge}));
  EXPECT_TRUE(objbuf_empty(buf));
  // Fill exactly to 509 body bytes.
  EXPECT_TRUE(objbuf_putBytes(buf, Body(505, 0)));
  // 505 + 4 = 509, so the last append that fits ends exactly at the limit.
  EXPECT_TRUE(objbuf_put32(buf, 1));
  EXPECT_EQ(OBJ_MAX_BODY, objbuf_length(buf));
  EXPECT_FALSE(objbuf_put8(buf, 1));
  EXPECT_FALSE(objfmt_putSym(buf, {1, 0x10, "", "x"}));
  EXPECT_EQ(OBJ_MAX_BODY, objbuf_length(buf));
  std::span<const uint8_t> frame = objbuf_frame(buf);
  // 509 body bytes and 3 header bytes make 512. The length 509 is 0x1FD, hence FD and 01 in the
  // frame.
  EXPECT_EQ(512u, frame.size());
  EXPECT_EQ(0xFD, frame[0]);
  EXPECT_EQ(0x01, frame[1]);
  EXPECT_EQ(OBJ_SYM, frame[2]);
  // A record that cannot fit is refused whole.
  ObjXpsect x;
  x.name = std::string(300, 'a');
  x.hasClass = x.hasWith = true;
  x.className = std::string(300, 'c');
  // Each 300-byte string would fit alone, but not both. The buffer was full before this call, so
  // finding it empty shows that the encoder starts a new record and drops it whole on failure.
  EXPECT_FALSE(objfmt_encodeXpsect(buf, x));
  EXPECT_TRUE(objbuf_empty(buf));
}

TEST(ObjFmtRecord, Names) {
  EXPECT_STREQ("TEXT", objfmt_recordName(OBJ_TEXT));
  EXPECT_STREQ("PSECTBOUND", objfmt_recordName(OBJ_PSECTBOUND));
  // A type can lie inside the table without a name and still give printable text. Outside the
  // table, as for 0 and 25, the result is null and has to be tested before printing.
  EXPECT_STREQ("Unknown", objfmt_recordName(21));
  EXPECT_STREQ("RECRANGE", objfmt_recordName(OBJ_RECRANGE));
  EXPECT_EQ(nullptr, objfmt_recordName(0));
  EXPECT_EQ(nullptr, objfmt_recordName(25));
}

TEST(ObjFmtReloc, TypeByte) {
  // The kind is the high half of the byte and the size the low half: 0xDB is kind 13 with size 11,
  // and 0x21 is kind 2 with size 1.
  EXPECT_EQ(0xDB, objfmt_relocType(OBJ_RELBITS_RPSECT, 11));
  EXPECT_EQ(0x21, objfmt_relocType(OBJ_RNAME, 1));
  // For a bit kind the size counts bits, so 11 bits round up to a two-byte field. For the other
  // kinds it counts bytes.
  EXPECT_EQ(2u, objfmt_relocFieldBytes(0xDB));
  EXPECT_EQ(1u, objfmt_relocFieldBytes(0x21));
  EXPECT_TRUE(objfmt_relocIsBits(0xDB));
  for (unsigned kind = 0; kind < 16; ++kind) {
    // Kind 11 is not complex, although it shares its low two bits with 3, 7 and 15.
    bool complex = kind == 3 || kind == 7 || kind == 15;
    EXPECT_EQ(complex, objfmt_relocIsComplex(objfmt_relocType(kind, 2))) << kind;
  }
}

// Every relocation kind round trips: names for the plain kinds, expressions
// (with the codes only the linker writes) for the complex ones.
TEST(ObjFmtReloc, EveryKindRoundTrips) {
  std::vector<ObjRelocEntry> entries;
  for (unsigned kind = 0; kind < 16; ++kind) {
    ObjRelocEntry e;
    e.offset = static_cast<uint16_t>(kind);
    // Kinds from 12 up take a width in bits, and 9 bits is not a whole number of bytes. The rest
    // take a width of two bytes.
    e.type = objfmt_relocType(kind, kind >= 12 ? 9 : 2);
    if (objfmt_relocIsComplex(e.type)) {
      // The list mixes codes that carry a name, a number or nothing, so one operand read with the
      // wrong length puts all later items out of step.
      e.expr.items = {{OBJ_RC_REL_PSECT, 0, "text"}, {OBJ_RC_REL_SYMBOL, 0, "_x"},
                      {OBJ_RC_BIT, 0, ""},           {OBJ_RC_ARM8R, 0, ""},
                      {OBJ_RC_SEG_PSECT, 0, "p"},    {OBJ_RC_SEG_SYMBOL, 0, "s"},
                      {OBJ_RC_VAL, 0xDEADBEEF, ""},  {OBJ_RC_MOD, 0, ""}};
    } else {
      e.name = "name" + std::to_string(kind);
    }
    entries.push_back(e);
  }
  for (const ObjByteOrder &order : {kLE, kBE}) {
    std::vector<ObjRelocEntry> back;
    size_t i = 0;
    // An entry that does not fit is refused without advancing i, and the next pass puts it first
    // in a new record. Each entry must therefore fit an empty record, or the loop would not end.
    while (i < entries.size()) {
      ObjRecordBuf buf;
      buf.order = order;
      objbuf_open(buf, OBJ_RELOC);
      while (i < entries.size() && objfmt_putReloc(buf, entries[i])) ++i;
      std::vector<ObjRelocEntry> part;
      ASSERT_EQ(OBJ_DECODE_OK, objfmt_decodeReloc(bodyOf(buf), order, part));
      back.insert(back.end(), part.begin(), part.end());
    }
    // The parts were appended in writing order, so entries can be compared index by index. The
    // count comes first because the loop below indexes both lists.
    ASSERT_EQ(entries.size(), back.size());
    for (size_t k = 0; k < entries.size(); ++k) {
      EXPECT_EQ(entries[k].offset, back[k].offset);
      EXPECT_EQ(entries[k].type, back[k].type);
      EXPECT_EQ(entries[k].name, back[k].name);
      ASSERT_EQ(entries[k].expr.items.size(), back[k].expr.items.size());
      for (size_t j = 0; j < entries[k].expr.items.size(); ++j) {
        EXPECT_EQ(entries[k].expr.items[j].code, back[k].expr.items[j].code);
        EXPECT_EQ(entries[k].expr.items[j].value, back[k].expr.items[j].value);
        EXPECT_EQ(entries[k].expr.items[j].name, back[k].expr.items[j].name);
      }
    }
  }
}

TEST(ObjFmtExpr, CodesAndTerminators) {
  EXPECT_EQ(OBJ_OPERAND_U32, objfmt_exprOperand(OBJ_RC_VAL));
  EXPECT_EQ(OBJ_OPERAND_NAME, objfmt_exprOperand(OBJ_RC_KEY));
  EXPECT_EQ(OBJ_OPERAND_NAME, objfmt_exprOperand(OBJ_RC_REL_SYMBOL));
  EXPECT_EQ(OBJ_OPERAND_NONE, objfmt_exprOperand(OBJ_RC_ARM8R));
  // The arity is the number of values an operator takes: 0 for a code that is itself a value, and
  // -1 for an unknown code.
  EXPECT_EQ(2, objfmt_exprArity(OBJ_RC_BIT));
  EXPECT_EQ(1, objfmt_exprArity(OBJ_RC_ARM8R));
  EXPECT_EQ(0, objfmt_exprArity(OBJ_RC_SEG_SYMBOL));
  EXPECT_EQ(-1, objfmt_exprArity(0x77));

  // A range check ends at its ">=" code; an unknown code is kept without
  // operands; the next expression starts after the terminator.
  const Body body = {OBJ_RC_KEY, 'k', 0, OBJ_RC_VAL, 9, 0,         0,    0,
                     OBJ_RC_VAL, 7,   0, 0,          0, OBJ_RC_GE, 0x77, OBJ_RC_END};
  size_t pos = 0;
  ObjExpr e;
  // The key takes 3 bytes, the two values 5 each and the terminator 1, so pos ends at 14. The
  // terminator goes to e.end and is not counted among the three items.
  ASSERT_EQ(OBJ_DECODE_OK, objfmt_decodeExpr(body, pos, kLE, e));
  EXPECT_EQ(OBJ_RC_GE, e.end);
  EXPECT_EQ(3u, e.items.size());
  EXPECT_EQ("k", e.items[0].name);
  EXPECT_EQ(14u, pos);
  // The same ObjExpr is used again; a single item afterwards shows that decoding replaces the old
  // list.
  ASSERT_EQ(OBJ_DECODE_OK, objfmt_decodeExpr(body, pos, kLE, e));
  ASSERT_EQ(1u, e.items.size());
  EXPECT_EQ(0x77, e.items[0].code);
  EXPECT_EQ(OBJ_RC_END, e.end);

  const Body unended = {OBJ_RC_SYMBOL, 'x', 0};
  pos = 0;
  // The symbol is complete, but the body stops before a terminator. In the next case the value has
  // only two of its four operand bytes.
  EXPECT_EQ(OBJ_DECODE_SHORT, objfmt_decodeExpr(unended, pos, kLE, e));
  const Body cut = {OBJ_RC_VAL, 1, 2};
  pos = 0;
  EXPECT_EQ(OBJ_DECODE_SHORT, objfmt_decodeExpr(cut, pos, kLE, e));
}

TEST(ObjFmtDecode, MalformedBodies) {
  ObjText t;
  EXPECT_EQ(OBJ_DECODE_SHORT, objfmt_decodeText(Body{0, 0, 0}, kLE, t));
  EXPECT_EQ(OBJ_DECODE_NO_NUL, objfmt_decodeText(Body{0, 0, 0, 0, 't', 'x'}, kLE, t));
  std::vector<ObjSymEntry> syms;
  // The first entry takes nine bytes: four of value, two of flags, an empty name and "a". The two
  // bytes left over cannot hold another value.
  const Body oneAndAHalf = {1, 0, 0, 0, 0x10, 0, 0, 'a', 0, 2, 0};
  EXPECT_EQ(OBJ_DECODE_SHORT, objfmt_decodeSym(oneAndAHalf, kLE, syms));
  EXPECT_EQ(1u, syms.size());  // what came before the fault stays
  std::vector<ObjFninfoEntry> fn;
  // The first entry ends after three bytes; the next begins with kind 10, which the decoder does
  // not know.
  const Body badKind = {OBJ_FNROOT, 'f', 0, 10, 'g', 0};
  EXPECT_EQ(OBJ_DECODE_BAD_KIND, objfmt_decodeFninfo(badKind, kLE, fn));
  EXPECT_EQ(1u, fn.size());
  ObjPsectBound pb;
  // The leading 40 is the offset of the name, far beyond this 15-byte body. The name really starts
  // at offset 13.
  EXPECT_EQ(OBJ_DECODE_SHORT,
            objfmt_decodePsectBound(Body{40, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 'p', 0}, kLE, pb));
  ObjIdent id;
  EXPECT_EQ(OBJ_DECODE_SHORT, objfmt_decodeIdent(Body{0, 1}, id));
  EXPECT_TRUE(objfmt_orderValid(id.order));  // a broken IDENT leaves little-endian
}

// Empty and cut bodies of every record type decode without reading outside
// the body (the first input of the reader's fuzz target that failed: an
// empty LR_TEXT body).
TEST(ObjFmtDecode, EmptyAndCutBodiesOfEveryType) {
  // The bodies are empty, cut inside the first field, and long enough for some leading fields but
  // with no NUL to end a name.
  const Body bodies[] = {{}, {0x11}, {0, 0, 0, 0, 0x11, 0x11, 0x11}};
  ObjDecoded out;
  for (unsigned type = 1; type <= 23; ++type) {
    for (const Body &body : bodies) {
      // A body of exactly its size, so that a read past the end is seen by
      // the address checks of a sanitizer build.
      ObjRecord rec{static_cast<uint8_t>(type), static_cast<uint16_t>(body.size()), body};
      ObjDecodeStatus st = objfmt_decodeRecord(rec, kLE, out);
      // Whether such a body is short or acceptable depends on the type, so only "unknown type" is
      // ruled out. The type must be set in out even when decoding fails.
      EXPECT_NE(OBJ_DECODE_BAD_TYPE, st) << type;
      EXPECT_EQ(type, out.type);
    }
  }
  EXPECT_EQ(OBJ_DECODE_BAD_TYPE, objfmt_decodeRecord(ObjRecord{24, 0, {}}, kLE, out));
  // The failing input itself, framed as a reader frames it.
  const Body input = {0x00, 0x00, 0x00, 0x00, 0x00, 0x11, 0x11,
                      0x11, 0x00, 0x04, 0x00, 0x00, 0x00, 0x00};
  // The input frames as an empty type 0, an empty type 0x11, and a type 0 record announcing 0x1111
  // bytes with five left. The last one is cut, uses up the input and leaves pos at 14.
  size_t pos = 0;
  ObjRecord rec;
  while (objfmt_readRecordAt(input, pos, rec) != OBJ_READ_EOF) objfmt_decodeRecord(rec, kLE, out);
  EXPECT_EQ(input.size(), pos);
}

TEST(ObjFmtDecode, IdentVersion) {
  ObjIdent id;
  // Six order bytes come first, then the name with its NUL, then the optional major and minor
  // version.
  const Body withVersion = {0, 1, 2, 3, 0, 1, 'K', 0, 3, 11};
  ASSERT_EQ(OBJ_DECODE_OK, objfmt_decodeIdent(withVersion, id));
  EXPECT_TRUE(id.hasVersion);
  EXPECT_EQ(3, id.version.major);
  EXPECT_EQ(11, id.version.minor);
  const Body without = {3, 2, 1, 0, 1, 0, 'K', 0};
  // id still holds version 3.11 from the first decode, so a body that ends after the name has to
  // clear it.
  ASSERT_EQ(OBJ_DECODE_OK, objfmt_decodeIdent(without, id));
  EXPECT_FALSE(id.hasVersion);
  EXPECT_EQ(0, id.version.major);
  EXPECT_EQ(3, id.order.order32[0]);
}

// Records of linked objects and the fields that only the linker writes.
TEST(ObjFmtDecode, LinkedObjectRecords) {
  ObjRecordBuf buf;
  // The order is set once and survives every later open and encode on this buffer.
  buf.order = kBE;

  objbuf_open(buf, OBJ_SEGMENT);
  ASSERT_TRUE(objfmt_putSegment(buf, {0x100, 0x2000, 7, 0, 0x3000, "text"}));
  ASSERT_TRUE(objfmt_putSegment(buf, {4, 5, 6, 0, 8, "data"}));
  // Each entry has 16 fixed bytes, followed by a four-letter name and its NUL.
  EXPECT_EQ(16u + 5u + 16u + 5u, objbuf_length(buf));
  std::vector<ObjSegmentEntry> segs;
  ASSERT_EQ(OBJ_DECODE_OK, objfmt_decodeSegment(bodyOf(buf), kBE, segs));
  ASSERT_EQ(2u, segs.size());
  EXPECT_EQ(0x2000u, segs[0].load);
  EXPECT_EQ(7u, segs[0].selector);
  EXPECT_EQ(0x3000u, segs[0].link);
  EXPECT_EQ("data", segs[1].name);

  objbuf_open(buf, OBJ_XSYM);
  ASSERT_TRUE(objfmt_putXsym(buf, {0x1234, 0x10, 3, "text", "_main"}));
  std::vector<ObjXsymEntry> xs;
  ASSERT_EQ(OBJ_DECODE_OK, objfmt_decodeXsym(bodyOf(buf), kBE, xs));
  ASSERT_EQ(1u, xs.size());
  EXPECT_EQ(3u, xs[0].selector);
  EXPECT_EQ("_main", xs[0].name);

  // The encode functions open the record themselves, while the put functions add entries to one
  // opened beforehand. Here the buffer changes from XSYM to SEGSTART without objbuf_open.
  ASSERT_TRUE(objfmt_encodeStart(buf, OBJ_SEGSTART, {0x10, "text"}));
  EXPECT_EQ(OBJ_SEGSTART, objbuf_type(buf));
  ObjStart st;
  ASSERT_EQ(OBJ_DECODE_OK, objfmt_decodeStart(bodyOf(buf), kBE, st));
  EXPECT_EQ(0x10u, st.address);

  ASSERT_TRUE(objfmt_encodeSpaceBase(buf, {2, 0x8000}));
  ObjSpaceBase sb;
  ASSERT_EQ(OBJ_DECODE_OK, objfmt_decodeSpaceBase(bodyOf(buf), kBE, sb));
  EXPECT_EQ(2u, sb.space);
  EXPECT_EQ(0x8000u, sb.address);

  objbuf_open(buf, OBJ_FNINFO);
  ObjFninfoEntry indarg{OBJ_FNINDARG, "_f", "", 0x55, 0, 0, 0};
  ObjFninfoEntry sigarg{OBJ_FNSIGARG, "", "", 1, 2, 0, 0};
  ASSERT_TRUE(objfmt_putFninfo(buf, indarg));
  ASSERT_TRUE(objfmt_putFninfo(buf, sigarg));
  // The size function must agree with the bytes really written, for kinds with different fields.
  EXPECT_EQ(objfmt_fninfoEntrySize(indarg) + objfmt_fninfoEntrySize(sigarg), objbuf_length(buf));
  std::vector<ObjFninfoEntry> fn;
  ASSERT_EQ(OBJ_DECODE_OK, objfmt_decodeFninfo(bodyOf(buf), kBE, fn));
  ASSERT_EQ(2u, fn.size());
  EXPECT_EQ(0x55u, fn[0].sig);
  EXPECT_EQ(2u, fn[1].sig2);
}

TEST(ObjFmtDecode, SingleRecordsRoundTrip) {
  ObjRecordBuf buf;

  ObjXpsect x;
  x.size = 0x100;
  x.reloc = 2;
  x.selector = 9;
  x.space = 1;
  x.delta = 2;
  x.type = 4;
  x.name = "text";
  x.hasClass = x.hasWith = true;
  x.className = "CODE";
  x.with = "other";
  ASSERT_TRUE(objfmt_encodeXpsect(buf, x));
  ObjXpsect xb;
  ASSERT_EQ(OBJ_DECODE_OK, objfmt_decodeXpsect(bodyOf(buf), kLE, xb));
  EXPECT_EQ(9u, xb.selector);
  EXPECT_EQ(4u, xb.type);
  EXPECT_EQ("CODE", xb.className);
  EXPECT_EQ("other", xb.with);
  // An older XPSECT without class and "with".
  x.hasClass = x.hasWith = false;
  ASSERT_TRUE(objfmt_encodeXpsect(buf, x));
  // xb still holds the class and "with" of the previous decode, so both flags have to be reset
  // when the body ends early.
  ASSERT_EQ(OBJ_DECODE_OK, objfmt_decodeXpsect(bodyOf(buf), kLE, xb));
  EXPECT_FALSE(xb.hasClass);
  EXPECT_FALSE(xb.hasWith);

  ASSERT_TRUE(objfmt_encodePsectLim(buf, {0xFFFF, "lim"}));
  EXPECT_EQ(16u + 4u, objbuf_length(buf));
  ObjPsectLim pl;
  ASSERT_EQ(OBJ_DECODE_OK, objfmt_decodePsectLim(bodyOf(buf), kLE, pl));
  EXPECT_EQ("lim", pl.name);

  ObjPsectBound b;
  b.flags = 0xD0;
  b.start = 1;
  b.end = 2;
  b.space = 3;
  b.delta = 4;
  b.name = "p";
  b.hasClass = true;
  b.className = "C";
  ASSERT_TRUE(objfmt_encodePsectBound(buf, b));
  ObjPsectBound bb;
  ASSERT_EQ(OBJ_DECODE_OK, objfmt_decodePsectBound(bodyOf(buf), kLE, bb));
  // The test never sets the offset: the encoder works it out from the 13 fixed bytes before the
  // name.
  EXPECT_EQ(13u, bb.nameOffset);
  EXPECT_EQ("C", bb.className);
  EXPECT_EQ(4u, bb.delta);

  ASSERT_TRUE(objfmt_encodeFnconf(buf, {"stack", "??", "?", true, 12}));
  ObjFnconf fc;
  ASSERT_EQ(OBJ_DECODE_OK, objfmt_decodeFnconf(bodyOf(buf), kLE, fc));
  EXPECT_TRUE(fc.hasDepth);
  EXPECT_EQ(12u, fc.depth);
  ASSERT_TRUE(objfmt_encodeFnconf(buf, {"stack", "??", "?", false, 0}));
  // The depth is optional at the end of the body; fc still has hasDepth set from the decode above.
  ASSERT_EQ(OBJ_DECODE_OK, objfmt_decodeFnconf(bodyOf(buf), kLE, fc));
  EXPECT_FALSE(fc.hasDepth);

  ObjExpr cond;
  cond.items = {{OBJ_RC_DEFINED, 0, "x"}};
  ASSERT_TRUE(objfmt_encodeCondExpr(buf, cond));
  // The body is the expression and nothing else, so the two sizes are equal.
  EXPECT_EQ(objfmt_exprSize(cond), objbuf_length(buf));
  ObjExpr cb;
  ASSERT_EQ(OBJ_DECODE_OK, objfmt_decodeCondExpr(bodyOf(buf), kLE, cb));
  EXPECT_EQ("x", cb.items.at(0).name);

  ASSERT_TRUE(objfmt_encodeEnd(buf));
  EXPECT_EQ(Body({2, 0, OBJ_END, 0, 0}), Body(objbuf_frame(buf).begin(), objbuf_frame(buf).end()));

  objbuf_open(buf, OBJ_LR_RELOC);
  ObjLrReloc lr;
  lr.value = 5;
  lr.type = 0x32;
  lr.digits = 4;
  lr.expr.items = {{OBJ_RC_PSECT, 0, "text"}};
  ASSERT_TRUE(objfmt_putLrReloc(buf, lr));
  std::vector<ObjLrReloc> lrs;
  ASSERT_EQ(OBJ_DECODE_OK, objfmt_decodeLrReloc(bodyOf(buf), kLE, lrs));
  EXPECT_EQ(0x32u, lrs.at(0).type);
  EXPECT_EQ("text", lrs.at(0).expr.items.at(0).name);

  const Body text = {'a', 'b', 0, 'c'};
  // The text ends at the first NUL, or at the end of the body when there is none.
  EXPECT_EQ("ab", objfmt_lrText(text));
  EXPECT_EQ("abc", objfmt_lrText(Body{'a', 'b', 'c'}));
}

TEST(ObjFmtDecode, VersionGates) {
  // Every gated field starts with a value that differs from its fallback, so that a reset shows.
  ObjXpsect x;
  x.selector = 1;
  x.type = 2;
  x.space = 3;
  x.delta = 4;
  x.hasWith = true;
  x.with = "w";
  struct Case {
    ObjVersion v;
    uint16_t selector;
    uint8_t type, space, delta;
    bool with;
  };
  // The selector is kept from 1.0, the type from 1.1, the space from 3.3, the delta from 3.4 and
  // "with" from 3.5. A gated delta falls back to 1, not 0. Version 3.11 counts as later than 3.5
  // because the minor number is compared as a whole number.
  const Case cases[] = {
      {{0, 0}, 0, 0, 0, 1, false}, {{1, 0}, 1, 0, 0, 1, false}, {{1, 1}, 1, 2, 0, 1, false},
      {{3, 2}, 1, 2, 0, 1, false}, {{3, 3}, 1, 2, 3, 1, false}, {{3, 4}, 1, 2, 3, 4, false},
      {{3, 5}, 1, 2, 3, 4, true},  {{3, 11}, 1, 2, 3, 4, true},
  };
  for (const Case &c : cases) {
    // The gates change the record in place, so each case works on a fresh copy.
    ObjXpsect g = x;
    objfmt_xpsectGates(g, c.v);
    EXPECT_EQ(c.selector, g.selector) << int(c.v.major) << "." << int(c.v.minor);
    EXPECT_EQ(c.type, g.type);
    EXPECT_EQ(c.space, g.space);
    EXPECT_EQ(c.delta, g.delta);
    EXPECT_EQ(c.with, g.hasWith);
  }
  ObjFnconf f{"s", "l", "a", true, 9};
  objfmt_fnconfGates(f, {3, 3});
  EXPECT_EQ(0u, f.depth);
  // The call for 3.3 cleared the depth, so it is set again before the next version is tried.
  f.depth = 9;
  objfmt_fnconfGates(f, {3, 4});
  EXPECT_EQ(9u, f.depth);
}

TEST(ObjFmtWrite, RecordsToAStream) {
  char *data = nullptr;
  size_t size = 0;
  FILE *out = open_memstream(&data, &size);
  ObjRecordBuf buf;
  objfmt_encodePsect(buf, {0x10, "text"});
  EXPECT_TRUE(objfmt_writeRecord(out, buf));
  std::vector<uint8_t> mem;
  objfmt_appendRecord(mem, buf);
  // data and size are only dependable after a flush or close, so the stream is closed before they
  // are read. The memory stays with the caller, who frees it at the end.
  fclose(out);
  EXPECT_EQ(mem, Body(data, data + size));
  // The length 7 is two bytes of flags plus "text" and its NUL.
  EXPECT_EQ(Body({7, 0, OBJ_PSECT, 0x10, 0, 't', 'e', 'x', 't', 0}), mem);
  size_t pos = 0;
  ObjRecord rec;
  ASSERT_EQ(OBJ_READ_OK, objfmt_readRecordAt(mem, pos, rec));
  ObjDecoded d;
  ASSERT_EQ(OBJ_DECODE_OK, objfmt_decodeRecord(rec, kLE, d));
  EXPECT_EQ(OBJ_PSECT, d.type);
  EXPECT_EQ("text", d.psect.name);
  EXPECT_EQ(0x10u, d.psect.flags);
  free(data);
}

}  // namespace
