// ubrof: recognition and readable dump of UBROF object files.  The format
// is only recognised and listed; reading adds nothing to the debug model.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "alert.h"
#include "encode.h"
#include "formats.h"
#include "msgids.h"
#include "settings.h"

namespace {

// Bytes kept for the listing after a checksum mismatch.
constexpr size_t UBROF_KEPT_BYTES = 4096;

// The checksum state shared by the reading operations of this format.
struct UbrofReader {
  FILE *in = nullptr;
  // Sixteen-bit remainder. crc_byte masks it with 0xFFFF after each shift, because unsigned may be
  // wider than 16 bits.
  unsigned crc = 0;
  unsigned long count = 0;  // bytes read since the last checksum record
  // Unlike count, this is not reset by a checksum record, so it can name a position in the whole
  // file.
  long offset = 0;          // file offset of the next byte
  // The first bytes since the last matching checksum record, up to UBROF_KEPT_BYTES. A longer
  // stretch keeps its beginning, not its end.
  std::vector<uint8_t> kept;
  unsigned segment = 0;
  // Where the next data record is listed. An origin record sets it together with segment, and each
  // data record moves it on by its own length.
  unsigned long address = 0;
};

// Feeds one byte into the remainder, lowest bit first, with polynomial 0x8005. Each step compares
// the top bit of crc with the data bit and applies the polynomial when they differ. From crc 0,
// byte 0x01 gives 0x8005 after its first bit; the second bit, 0, differs from the top bit 1, which
// gives 0x800F.
void crc_byte(UbrofReader &r, unsigned byte) {
  for (int bit = 0; bit < 8; ++bit) {
    unsigned data = (byte >> bit) & 1;
    if (((r.crc >> 15) & 1) != data)
      r.crc = ((r.crc << 1) ^ 0x8005) & 0xFFFF;
    else
      r.crc = (r.crc << 1) & 0xFFFF;
  }
  ++r.count;
  ++r.offset;
  if (r.kept.size() < UBROF_KEPT_BYTES) r.kept.push_back(static_cast<uint8_t>(byte));
}

// One byte, or -1 at the end of the file.
int next_byte(UbrofReader &r) {
  // ubrof_dump takes its input through here. A byte read from the stream in another way would be
  // missing from the checksum, the offset and the kept bytes.
  int c = std::fgetc(r.in);
  if (c != EOF) crc_byte(r, static_cast<unsigned>(c));
  return c;
}

// A fixed-size block; false after message 1045 when it is cut short.
bool block(UbrofReader &r, uint8_t *out, unsigned size) {
  // On a short read the front of out is already overwritten, and the message gives the size asked
  // for, not the number of bytes that were there.
  for (unsigned i = 0; i < size; ++i) {
    int c = next_byte(r);
    if (c < 0) {
      alert_msg(msg::short_read_on_block_of_bytes, size);
      return false;
    }
    out[i] = static_cast<uint8_t>(c);
  }
  return true;
}

// A counted string; false after message 1044 when it is cut short.
bool counted(UbrofReader &r, std::string &out) {
  // The length is a single byte, so the string has 0 to 255 characters. The length byte itself
  // also goes into the checksum.
  int n = next_byte(r);
  if (n < 0) {
    alert_msg(msg::end_of_file_encountered);
    return false;
  }
  out.clear();
  for (int i = 0; i < n; ++i) {
    int c = next_byte(r);
    if (c < 0) {
      alert_msg(msg::end_of_file_encountered);
      return false;
    }
    out.push_back(static_cast<char>(c));
  }
  return true;
}

// The order is seconds, minutes, hours, day, month. The sixth byte of a stamp is the year counted
// from 1900 and is not tested. The tests are upper bounds, so a zero day or month passes.
bool stamp_valid(const uint8_t *s) {
  return s[0] <= 59 && s[1] <= 59 && s[2] <= 23 && s[3] <= 31 && s[4] <= 12;
}

// High byte first: 0x12 0x34 gives 0x1234.
unsigned be16(const uint8_t *p) { return p[0] * 256u + p[1]; }
unsigned long be32(const uint8_t *p) {
  return (static_cast<unsigned long>(be16(p)) << 16) | be16(p + 2);
}

}  // namespace

// Reads the 0xA5 marker and the six-byte stamp directly, without a checksum. The stream is left
// seven bytes further on, while ubrof_dump expects the marker as its next byte, so the position
// has to be set back between the two.
bool ubrof_identify(FILE *in) {
  uint8_t b[7];
  size_t got = std::fread(b, 1, sizeof b, in);
  if (got < sizeof b) {
    alert_msg(msg::end_of_file_encountered);
    return false;
  }
  return b[0] == 0xA5 && stamp_valid(b + 1);
}

// Lists records until type 0xFF, which gives true, as does an empty stream; damage, an unknown
// type or a missing 0xFF gives false. A record is a type byte and a body whose length follows from
// the type, so each case must read its body completely or the next type byte is taken from the
// wrong place.
bool ubrof_dump(FILE *in) {
  UbrofReader r;
  r.in = in;
  int first = next_byte(r);
  if (first < 0) {
    alert_msg(msg::end_of_file_encountered);
    return true;
  }
  if (first != 0xA5) {
    alert_msg(msg::bad_type_byte_for_ubrof_file);
    return false;
  }
  uint8_t s[6];
  if (!block(r, s, 6)) return false;
  if (!stamp_valid(s)) {
    alert_msg(msg::bad_time_date_stamp);
    return false;
  }
  std::printf("UBROF file: %d/%d/%d %02d:%02d:%02d ", s[5] + 1900, s[4], s[3], s[2], s[1], s[0]);
  const unsigned verbosity = tarv_settings.verbosity;
  // Shared by the 0xBD, 0x01 and 0x02 cases and kept from one record to the next.
  uint8_t b[16] = {};
  std::string text;
  for (;;) {
    // Taken before the type byte is read, so the CRC line shows the offset of the 0x3F byte
    // itself.
    long recordOffset = r.offset;
    int type = next_byte(r);
    if (type < 0) {
      alert_msg(msg::end_of_file_encountered);
      return false;
    }
    switch (type) {
      case 0xBD: {
        static const uint8_t expected[13] = {0x00, 0x00, 0x05, 0xBA, 0x02, 0xBE, 0xFF,
                                             0xBF, 0x02, 0xC0, 0xFF, 0xC1, 0x05};
        if (!block(r, b, 14)) return false;
        std::printf("UBROF version %d\n", b[0]);
        // The version in b[0] is left out of the comparison. A difference is printed and the dump
        // goes on.
        if (std::memcmp(b + 1, expected, 13) != 0) {
          std::printf("Funny BD record; should be:\nBD 06 ");
          for (uint8_t e : expected) std::printf("%02X ", e);
          std::printf("but was:\nBD %02X ", b[0]);
          for (int i = 1; i < 14; ++i) std::printf("%02X ", b[i]);
          std::printf("\n");
        }
        break;
      }
      case 0x01:
      case 0x02: {
        // Zero marks a segment description. Any other value is already the first byte of a
        // six-byte program header, so it is stored in b[0] and five more bytes are read.
        int kind = next_byte(r);
        if (kind < 0) {
          alert_msg(msg::end_of_file_encountered);
          return false;
        }
        if (kind != 0) {
          b[0] = static_cast<uint8_t>(kind);
          if (!block(r, b + 1, 5) || !counted(r, text)) return false;
          if (b[3] > 31 || b[4] > 12) {
            alert_msg(msg::bad_date_in_0x01_record);
            return false;
          }
          std::printf("Program: \"%s\" %d/%d/%d ", text.c_str(), b[5] + 1900, b[4], b[3]);
          std::printf(" version %d, language 0x%0X, ", b[0], b[2]);
          if (b[2] == 0) std::printf("(Assembler) ");
          if (b[2] == 0x10) std::printf("(C) ");
          static const char *const widths[] = {"8 bit ", "16 bit ", "32 bit ", "segmented  "};
          // The mask and shift give 0 to 3, which stays inside the table. For 0x05, 5 & 6 is 4 and
          // the index is 2, "32 bit "; its low bit also prints the bit order.
          std::printf("%s", widths[(b[1] & 6) >> 1]);
          if (b[1] & 1) std::printf("normal bit order");
          std::printf("\n");
        } else {
          // The three bytes go to the front of the record buffer; the fourth
          // is whatever an earlier record left there.
          if (!block(r, b, 3) || !counted(r, text)) return false;
          uint8_t fc[2];
          // fc[0] holds the flags and fc[1] the number of eight-byte start and length pairs that
          // follow.
          if (!block(r, fc, 2)) return false;
          std::printf("Segment: ");
          if (b[0] || b[1] || b[2] || b[3])
            std::printf("%02X %02X %02X %02X ", b[0], b[1], b[2], b[3]);
          std::printf("\"%s\" flags 0x%X\nStart\tLength\n", text.c_str(), fc[0]);
          for (unsigned i = 0; i < fc[1]; ++i) {
            uint8_t pair[8];
            if (!block(r, pair, 8)) return false;
            std::printf("0x%04lX\t0x%04lX\n", be32(pair), be32(pair + 4));
          }
          std::printf("\n");
        }
        break;
      }
      case 0x4C: {
        uint8_t h[7], t[3];
        // The || chain reads the parts in file order and stops at the first short one: seven bytes
        // (kind, segment type, address), the name, then three closing bytes.
        if (!block(r, h, 7) || !counted(r, text) || !block(r, t, 3)) return false;
        static const char *const kinds[] = {"public/abs ", "public/reloc ", "local/abs ",
                                            "local/reloc ", "external "};
        static const char *const segs[] = {"CODE ", "DATA ",     "XDATA ", "IDATA ",
                                           "BIT ",  "REGISTER ", "CONST "};
        std::printf("Symbol; ");
        if (h[0] >= 1 && h[0] <= 5)
          std::printf("%s", kinds[h[0] - 1]);
        else
          std::printf("type?? 0x%02X ", h[0]);
        unsigned segType = be16(h + 1);
        if (segType >= 1 && segType <= 7)
          std::printf("%s", segs[segType - 1]);
        else
          std::printf("segment 0x%X ", segType);
        std::printf("addr = 0x%lX ", be32(h + 3));
        std::printf(" \"%s\"", text.c_str());
        if (t[0] || t[1] || t[2]) std::printf(" %02X %02X %02X", t[0], t[1], t[2]);
        std::printf("\n");
        break;
      }
      case 0x51: {
        uint8_t o[5];
        if (!block(r, o, 5)) return false;
        // Stored at every verbosity, because the data records print from it.
        r.segment = o[0];
        r.address = be32(o + 1);
        if (verbosity >= 1) std::printf("Origin 0x%lX in segment %d\n", r.address, r.segment);
        break;
      }
      case 0x39: {
        int n = next_byte(r);
        if (n < 0) {
          alert_msg(msg::end_of_file_encountered);
          return false;
        }
        std::vector<uint8_t> data(static_cast<size_t>(n));
        if (n && !block(r, data.data(), static_cast<unsigned>(n))) return false;
        std::printf("Data: %d bytes in seg %d at 0x%lX\n", n, r.segment, r.address);
        if (verbosity >= 1)
          hex_dump(stdout, r.address, 16, data.data(), data.size(), "%04lX:", true);
        // With an origin of 0x100, a record of 16 bytes makes the next one start at 0x110.
        r.address += static_cast<unsigned long>(n);
        break;
      }
      case 0x47: {
        uint8_t st[9];
        if (!block(r, st, 9)) return false;
        std::printf("Statement: line %u", be16(st));
        if (be16(st + 4) != be16(st)) std::printf("-%u", be16(st + 4));
        std::printf(" seg %X flags ", be16(st + 2));
        std::printf("%X %X\n", st[6], be16(st + 7));
        break;
      }
      case 0x4A: {
        uint8_t v[3];
        if (!block(r, v, 3)) return false;
        // The string is present when the third byte is 0x11. Nothing is listed, but it has to be
        // read to reach the next record.
        if (v[2] == 0x11 && !counted(r, text)) return false;
        break;
      }
      case 0x54: {
        uint8_t v[2];
        if (!block(r, v, 2) || !counted(r, text)) return false;
        std::printf("Translator: 0x%02X ", v[0]);
        std::printf("0x%02X ", v[1]);
        std::printf("\"%s\"\n", text.c_str());
        break;
      }
      case 0x52: {
        uint8_t v[5], d[6];
        if (!block(r, v, 5) || !counted(r, text) || !block(r, d, 6)) return false;
        std::printf("Debug record: ");
        static const uint8_t plain[5] = {0x00, 0xB9, 0x00, 0x00, 0x00};
        if (std::memcmp(v, plain, 5) != 0)
          std::printf("%02X %02X %02X %02X %02X ", v[0], v[1], v[2], v[3], v[4]);
        std::printf("\"%s\" ", text.c_str());
        if (!stamp_valid(d)) {
          alert_msg(msg::bad_date_in_0x52_record);
          return false;
        }
        std::printf("modified %d/%d/%d %02d:%02d:%02d\n", d[5] + 1900, d[4], d[3], d[2], d[1],
                    d[0]);
        break;
      }
      case 0x53: {
        uint8_t v[2];
        if (!block(r, v, 2)) return false;
        std::printf("Aux record: 0x%02X ", v[0]);
        std::printf("0x%02X\n", v[1]);
        break;
      }
      case 0xC0: {
        uint8_t v[6];
        if (!block(r, v, 6)) return false;
        std::printf("C0 record: %02X %02X %02X %02X %02X %02X\n", v[0], v[1], v[2], v[3], v[4],
                    v[5]);
        break;
      }
      case 0x3F: {
        // The computed value covers every byte up to and including the
        // record's type byte.
        unsigned computed = r.crc;
        // Both values are copied before the stored checksum is read, because block() feeds those
        // two bytes through crc_byte as well.
        unsigned long covered = r.count;
        uint8_t v[2];
        if (!block(r, v, 2)) return false;
        if (be16(v) != computed) {
          alert_msg(msg::wrong_crc_on_0x_bytes_should, covered, computed);
          if (verbosity >= 1) hex_dump(stdout, 0, 16, r.kept.data(), r.kept.size(), "%04lX:", true);
          return false;
        }
        if (verbosity >= 1) std::printf("CRC matched at %lX\n", recordOffset);
        // Reset after the two stored bytes were read, so the next stretch starts with the type
        // byte of the next record.
        r.crc = 0;
        r.count = 0;
        r.kept.clear();
        break;
      }
      case 0xFF:
        return true;
      default:
        // The length of an unknown record cannot be told, so there is no way to step over it.
        alert_msg(msg::unknown_record_type_1052);
        return false;
    }
  }
}
