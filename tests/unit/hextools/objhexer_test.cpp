// objhexer's modules: option numbers, the image with its fills and swap
// file, the checksum list, record cutting, the -UB CRC and whole
// conversions of small linked objects.
#include "linkedobj.h"
#include "ohimage.h"
#include "ohmain.h"
#include "ohobject.h"
#include "ohoptions.h"
#include "ohoutput.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

struct NumberCase {
  const char *text;
  unsigned radix;
  bool ok;
  uint32_t value;
  const char *rest;
};

TEST(ObjhexerOptions, Numbers) {
  const NumberCase cases[] = {
      {"16", 10, true, 16, ""},         {"0x10", 10, true, 16, ""},
      {"10h", 10, true, 16, ""},        {"0FFFFh", 10, true, 0xFFFF, ""},
      {"17o", 10, true, 15, ""},        {"17Q", 10, true, 15, ""},
      {"10d", 10, true, 10, ""},        {"16,1", 10, true, 16, ",1"},
      {"1000", 16, true, 0x1000, ""},   {"1A", 10, false, 0, ""},
      {"19o", 10, false, 0, ""},        {"x1", 10, false, 0, ""},
      {"100000000h", 10, false, 0, ""},
  };
  for (const NumberCase &c : cases) {
    const char *p = c.text;
    uint32_t v = 0;
    bool ok = oh_parseNumber(p, v, c.radix);
    EXPECT_EQ(ok, c.ok) << c.text;
    if (ok && c.ok) {
      EXPECT_EQ(v, c.value) << c.text;
      EXPECT_STREQ(p, c.rest) << c.text;
    }
  }
}

class ObjhexerImage : public ::testing::Test {
 protected:
  void SetUp() override {
    objhexer_reset();
    img_init();
  }
  void TearDown() override { objhexer_reset(); }
};

// The page fill and the gap fill agree for fills of 8 and 16 bits in a
// little-endian object: the fill's bytes alternate by address.
TEST_F(ObjhexerImage, FillPatternsOfNarrowFills) {
  oh_image.fill = 0x1234;
  for (uint32_t a = 0; a < 8; ++a) {
    uint8_t expected = a % 2 ? 0x12 : 0x34;
    EXPECT_EQ(img_pageFillByte(a), expected) << a;
    EXPECT_EQ(img_gapFillByte(a), expected) << a;
  }
  oh_image.fill = 0xFF;
  for (uint32_t a = 0; a < 4; ++a) {
    EXPECT_EQ(img_pageFillByte(a), 0xFF);
    EXPECT_EQ(img_gapFillByte(a), 0xFF);
  }
}

// More pages than the memory holds go to the swap file and come back
// unchanged.
TEST_F(ObjhexerImage, PagesSurviveTheSwapFile) {
  oh_image.memoryLimit = 3;
  for (uint32_t p = 0; p < 10; ++p) {
    uint8_t b[2] = {static_cast<uint8_t>(p), static_cast<uint8_t>(p + 100)};
    img_store(p * OH_PAGE_SIZE + 7, b, 2);
  }
  EXPECT_LE(oh_image.recent.size(), 3u);
  for (uint32_t p = 0; p < 10; ++p) {
    uint8_t v = 0;
    bool written = false;
    ASSERT_TRUE(img_peek(p * OH_PAGE_SIZE + 8, v, written));
    EXPECT_TRUE(written);
    EXPECT_EQ(v, p + 100);
    ASSERT_TRUE(img_peek(p * OH_PAGE_SIZE + 9, v, written));
    EXPECT_FALSE(written);
  }
  std::vector<OhPage *> pages = img_sortedPages();
  ASSERT_EQ(pages.size(), 10u);
  EXPECT_EQ(pages[3]->low, 3 * OH_PAGE_SIZE + 7u);
  EXPECT_EQ(pages[3]->end, 3 * OH_PAGE_SIZE + 9u);
}

// Records: runs of written bytes within a page, at most the limit, and with
// rounding a short run is completed from the image as it stands.
TEST_F(ObjhexerImage, RecordCutting) {
  std::vector<uint8_t> run(40, 0xAA);
  img_store(0x100, run.data(), run.size());
  uint8_t three[3] = {1, 2, 3};
  img_store(0x200, three, 3);
  std::vector<std::pair<uint32_t, std::vector<uint8_t>>> records;
  out_cutRecordsInto(32, records);
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[0].first, 0x100u);
  EXPECT_EQ(records[0].second.size(), 32u);
  EXPECT_EQ(records[1].first, 0x120u);
  EXPECT_EQ(records[1].second.size(), 8u);
  EXPECT_EQ(records[2].first, 0x200u);
  EXPECT_EQ(records[2].second, (std::vector<uint8_t>{1, 2, 3}));

  records.clear();
  oh_opts.rounding = 2;
  out_cutRecordsInto(32, records);
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[2].second, (std::vector<uint8_t>{1, 2, 3, 0}));
}

// The CRC of the -UB stream and the character values of extended TEKHEX.
TEST(ObjhexerFormats, UbCrcAndTekValues) {
  EXPECT_EQ(out_crcByte(0, 0), 0u);
  // A single set bit of the data, shifted in, gives the polynomial.
  EXPECT_EQ(out_crcByte(0, 0x80), 0x8005u);
  // A register whose top bit is shifted out against a 0 data bit takes the
  // polynomial in.
  EXPECT_EQ(out_crcByte(0x8000, 0x01), 0x0000u);
  EXPECT_EQ(out_crcByte(0x8000, 0x00) & 1u, 1u);
  const std::pair<char, int> values[] = {{'0', 0},  {'9', 9},  {'A', 10}, {'Z', 35},
                                         {'$', 36}, {'%', 37}, {'.', 38}, {'_', 39},
                                         {'a', 40}, {'z', 65}, {'!', -1}};
  for (auto [c, v] : values) EXPECT_EQ(out_tekCharValue(c), v) << c;
}

struct ListCase {
  const char *text;
  size_t entries;
  OhChecksum first;
};

TEST_F(ObjhexerImage, ChecksumList) {
  const ListCase cases[] = {
      {"0 -FF 100 -101", 1, {0, 0xFF, 0x100, 0x101, 0}},
      {"/* sum */ 0-ff 100\n200 -2FF 300 -303 +5", 2, {0, 0xFF, 0x100, 0x100, 0}},
      {"10 -1F 20 -20 +FFFF", 1, {0x10, 0x1F, 0x20, 0x20, 0xFFFF}},
      {"  \n\t", 0, {}},
      {"0 -FF 100 /* open to the end", 1, {0, 0xFF, 0x100, 0x100, 0}},
  };
  for (const ListCase &c : cases) {
    oh_object.checksums.clear();
    oh_parseChecksumText(c.text);
    ASSERT_EQ(oh_object.checksums.size(), c.entries) << c.text;
    if (!c.entries) continue;
    const OhChecksum &e = oh_object.checksums[0];
    EXPECT_EQ(e.first, c.first.first) << c.text;
    EXPECT_EQ(e.last, c.first.last) << c.text;
    EXPECT_EQ(e.dest, c.first.dest) << c.text;
    EXPECT_EQ(e.destEnd, c.first.destEnd) << c.text;
    EXPECT_EQ(e.initial, c.first.initial) << c.text;
  }
}

// A whole conversion: the linked object from its text form, objhexer's
// options and the bytes of the output.  The files of each test lie in a
// scratch directory of its own, which goes with the test.
class ObjhexerRun : public ::testing::Test {
 protected:
  ScratchDir dir;

  std::string convert(const std::string &spec, std::vector<std::string> args) {
    std::vector<uint8_t> bytes;
    std::string error;
    EXPECT_TRUE(linked_build(spec, bytes, error)) << error;
    std::string obj = dir.file("in.obj"), out = dir.file("out.hex");
    writeFile(obj, std::string(bytes.begin(), bytes.end()));
    objhexer_reset();
    args.insert(args.begin(), "objhexer");
    args.push_back(obj);
    args.push_back(out);
    std::vector<char *> argv;
    for (std::string &a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    EXPECT_EQ(objhexer_run(static_cast<int>(argv.size() - 1), argv.data()), 0);
    return readFile(out);
  }
};

// The checksum list sums the range into the object's byte order: a 16-bit
// sum of 0..3 at 0x10 in a big-endian object is high byte first; a
// "+initial" value is added to the sum.
TEST_F(ObjhexerRun, ChecksumInTheObjectsOrder) {
  struct {
    const char *list, *ident, *record;
  } cases[] = {
      {"0 -3 10 -11\n", "ident\n", ":020010000A00E4"},
      {"0 -3 10 -11\n", "ident big\n", ":02001000000AE4"},
      {"0 -3 10 -11 +5\n", "ident\n", ":020010000F00DF"},
      {"0 -3 10 -11 +5\n", "ident big\n", ":02001000000FDF"},
  };
  std::string list = dir.file("sums.ck");
  for (const auto &c : cases) {
    writeFile(list, c.list);
    std::string hex = convert(std::string(c.ident) + "text 0 t 01020304\nend\n", {"-C" + list});
    EXPECT_NE(hex.find(c.record), std::string::npos) << c.list << c.ident << hex;
  }
}

// The offset of the -UB address record ("Q", 1, u32, then the data
// record "9"), found past the header, whose time stamp may hold any bytes.
size_t ubAddressRecord(const std::string &out) {
  for (size_t q = out.find("Q\x01"); q != std::string::npos; q = out.find("Q\x01", q + 1))
    if (q + 6 < out.size() && out[q + 6] == '9') return q;
  return std::string::npos;
}

// -V reverses the fields of the -UB records: the address record's u32.
TEST_F(ObjhexerRun, UbFieldsFollowTheOutputOrder) {
  std::string spec = "ident\ntext 12345 t AA\nstart 0\nend\n";
  std::string plain = convert(spec, {"-UB"});
  std::string reversed = convert(spec, {"-UB", "-V"});
  size_t q = ubAddressRecord(plain);
  ASSERT_NE(q, std::string::npos);
  EXPECT_EQ(plain.substr(q + 2, 4), std::string("\x45\x23\x01\x00", 4));
  size_t r = ubAddressRecord(reversed);
  ASSERT_NE(r, std::string::npos);
  EXPECT_EQ(reversed.substr(r + 2, 4), std::string("\x00\x01\x23\x45", 4));
}

}  // namespace
