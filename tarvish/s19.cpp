// s19: Motorola S-record files as data blocks of the debug model.
#include <cstdio>
#include <string>
#include <vector>

#include "alert.h"
#include "encode.h"
#include "formats.h"
#include "msgids.h"
#include "segment.h"
#include "textline.h"

namespace {

// Recognises, reads and writes S-records as lines of hex text. Identifying looks at the first line
// alone; reading turns each S1, S2 or S3 line into one add_data call and stops at the first line
// it can't use, keeping the blocks added before it. Writing walks dbg_segments.data, cuts each
// block into records of at most 16 data bytes and emits data records only.
constexpr uint64_t S19_RECORD_BYTES = 16;

// Reports the line that ends the reading early (it and every later line are
// not read).
bool stop_reading(const char *name, int number) {
  alert_msg(msg::line_of_s_record_file_is, number, name);
  return false;
}

}  // namespace

// The first line is consumed and not put back. After the 'S' and the type digit, all characters
// must be hex and the line length even.
bool s19_identify(FILE *in) {
  std::string line;
  if (!read_text_line(in, line)) return false;
  trim_line_end(line);
  if (line.size() < 2 || line[0] != 'S' || line[1] < '0' || line[1] > '9') return false;
  if (line.size() % 2 != 0) return false;
  for (size_t i = 1; i < line.size(); ++i)
    if (hex_digit(line[i]) > 15) return false;
  return true;
}

bool s19_read(FILE *in, const char *name) {
  std::string line;
  for (int number = 1; read_text_line(in, line); ++number) {
    trim_line_end(line);
    if (line.empty() || line[0] != 'S') {
      // an empty last line is the usual end of a file, not a stop
      if (line.empty()) {
        int c = std::getc(in);
        if (c == EOF) return false;
        std::ungetc(c, in);
      }
      return stop_reading(name, number);
    }
    if (line.size() < 2 || line[1] < '0' || line[1] > '9') return true;
    int type = line[1] - '0';
    if (type == 0) continue;
    if (type >= 4) return true;  // S4..S9: counts, start addresses, the end
    unsigned addressBytes = static_cast<unsigned>(type) + 1;
    const char *p = line.c_str();
    // A line too short to hold a count gets 65535, which the range test below refuses.
    unsigned count = line.size() >= 4 ? hex_byte(p + 2) : 65535;
    // the address and data digits must all be there; the checksum is not
    // checked
    if (count > 0xFF || count < addressBytes + 1 || line.size() < 4 + 2 * size_t{count} - 2)
      return stop_reading(name, number);
    uint64_t address = 0;
    for (unsigned i = 0; i < addressBytes; ++i) {
      unsigned b = hex_byte(p + 4 + 2 * i);
      if (b > 0xFF) return stop_reading(name, number);
      address = address << 8 | b;
    }
    // The count covers address, data and checksum. S1 with count 0x13 is 19 bytes: 2 of address, 1
    // of checksum, leaving 16 of data. The test above guarantees this can't go below zero.
    unsigned n = count - addressBytes - 1;
    std::vector<uint8_t> bytes(n);
    for (unsigned i = 0; i < n; ++i) {
      unsigned b = hex_byte(p + 4 + 2 * (addressBytes + i));
      if (b > 0xFF) return stop_reading(name, number);
      bytes[i] = static_cast<uint8_t>(b);
    }
    if (n) add_data(address, n, bytes.data(), 0);
  }
  return true;
}

bool s19_write(FILE *out, const char *) {
  for (const auto &d : dbg_segments.data) {
    for (uint64_t at = 0; at < d->da_len; at += S19_RECORD_BYTES) {
      uint64_t n = d->da_len - at < S19_RECORD_BYTES ? d->da_len - at : S19_RECORD_BYTES;
      uint64_t address = d->address + at;
      unsigned addressBytes;
      // The record's start address picks the shortest form that holds it. The count adds the
      // address bytes and one checksum byte to n.
      if (address > 0xFFFFFF) {
        addressBytes = 4;
        std::fprintf(out, "S3%2.2X%8.8lX", static_cast<unsigned>(n + 5),
                     static_cast<unsigned long>(address & 0xFFFFFFFFu));
      } else if (address > 0xFFFF) {
        addressBytes = 3;
        std::fprintf(out, "S2%2.2X%6.6lX", static_cast<unsigned>(n + 4),
                     static_cast<unsigned long>(address));
      } else {
        addressBytes = 2;
        std::fprintf(out, "S1%2.2X%4.4lX", static_cast<unsigned>(n + 3),
                     static_cast<unsigned long>(address));
      }
      // The checksum is the inverted low byte of the sum of count, address and data bytes. One
      // byte 41 at address 0100 sums to 04+01+00+41 = 46, so the line is S104010041B9.
      unsigned sum = static_cast<unsigned>(n) + addressBytes + 1;
      for (unsigned i = 0; i < addressBytes; ++i) sum += (address >> (8 * i)) & 0xFF;
      for (uint64_t i = 0; i < n; ++i) {
        uint8_t b = d->bytes[at + i];
        std::fprintf(out, "%2.2X", b);
        sum += b;
      }
      std::fprintf(out, "%2.2X\r\n", ~sum & 0xFF);
    }
  }
  return true;
}
