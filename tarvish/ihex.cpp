// ihex: Intel HEX files as data blocks of the debug model.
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

// Record bytes per data record written.
constexpr uint64_t IHEX_RECORD_BYTES = 16;

bool all_hex(const std::string &text, size_t from) {
  for (size_t i = from; i < text.size(); ++i)
    if (hex_digit(text[i]) > 15) return false;
  return true;
}

}  // namespace

bool ihex_identify(FILE *in) {
  std::string line;
  if (!read_text_line(in, line)) return false;
  trim_line_end(line);
  if (line.empty() || line[0] != ':') return false;
  size_t digits = line.size() - 1;
  if (digits % 2 != 0 || !all_hex(line, 1)) return false;
  unsigned sum = 0;
  for (size_t i = 1; i < line.size(); i += 2) sum += hex_byte(line.c_str() + i);
  // The checksum makes all bytes of a record add up to 0 modulo 256: for :00000001FF the sum is
  // 0x01 + 0xFF = 0x100.
  return (sum & 0xFF) == 0;
}

bool ihex_read(FILE *in, const char *name) {
  std::string line;
  uint64_t upper = 0;
  for (int number = 1; read_text_line(in, line); ++number) {
    trim_line_end(line);
    const char *p = line.c_str();
    // An empty line fails here too, and ends the reading. Blocks added from earlier lines stay in
    // the model.
    if (p[0] != ':') {
      alert_msg(msg::invalid_hex_file_on_line, name, number);
      return false;
    }
    // count, address, type, count data bytes and the checksum
    unsigned count = hex_byte(p + 1);
    // 11 characters are the colon, count, address, type and checksum; 16 data bytes thus need 43.
    // The check keeps the fixed offsets below inside the line; characters beyond that length just
    // have to be hex digits.
    if (count > 0xFF || line.size() < 11 + 2 * size_t{count} || !all_hex(line, 1)) {
      alert_msg(msg::invalid_hex_file_on_line, name, number);
      return false;
    }
    unsigned address = hex_word(p + 3);
    unsigned type = hex_byte(p + 7);
    std::vector<uint8_t> bytes(count);
    unsigned sum = count + (address >> 8) + (address & 0xFF) + type;
    for (unsigned i = 0; i < count; ++i) {
      bytes[i] = static_cast<uint8_t>(hex_byte(p + 9 + 2 * i));
      sum += bytes[i];
    }
    sum += hex_byte(p + 9 + 2 * count);
    if ((sum & 0xFF) != 0) {
      alert_msg(msg::checksum_error_in_intel_hex_file, name, number);
      return false;
    }
    unsigned value = count >= 2 ? bytes[0] * 256u + bytes[1] : 0;
    switch (type) {
      case 0:
        if (count) add_data(address + upper, count, bytes.data(), 0);
        break;
      // Lines after the end record are not read. A file without one is accepted at its last line.
      case 1:
        return true;
      case 2:
        upper = uint64_t{value} * 16;
        break;
      case 4:
        // The upper half of a 32-bit address: 0x0801 gives 0x08010000, replacing any earlier base.
        upper = uint64_t{value} * 65536;
        break;
      default:  // start addresses and unknown records carry nothing here
        break;
    }
  }
  return true;
}

bool ihex_write(FILE *out, const char *) {
  // Readers start with an upper half of 0, as ihex_read does, so no address record is needed below
  // 0x10000.
  uint64_t upper = 0;
  for (const auto &d : dbg_segments.data) {
    for (uint64_t at = 0; at < d->da_len; at += IHEX_RECORD_BYTES) {
      uint64_t n = d->da_len - at < IHEX_RECORD_BYTES ? d->da_len - at : IHEX_RECORD_BYTES;
      uint64_t address = d->address + at;
      if ((address & 0xFFFF0000u) != upper) {
        upper = address & 0xFFFF0000u;
        unsigned hi = static_cast<unsigned>(upper >> 16) & 0xFFFF;
        unsigned sum = 2 + 4 + (hi >> 8) + (hi & 0xFF);
        // The checksum is the two's complement of the sum: for hi = 1 it is 2 + 4 + 0 + 1 = 7,
        // giving F9. The outer mask turns 0x100 into 00 when the sum ends in 00.
        std::fprintf(out, ":02000004%4.4X%2.2X\n", hi, (0x100 - (sum & 0xFF)) & 0xFF);
      }
      unsigned low = static_cast<unsigned>(address & 0xFFFF);
      std::fprintf(out, ":%2.2lX%4.4X00", static_cast<unsigned long>(n), low);
      unsigned sum = static_cast<unsigned>(n) + (low >> 8) + (low & 0xFF);
      for (uint64_t i = 0; i < n; ++i) {
        uint8_t b = d->bytes[at + i];
        std::fprintf(out, "%2.2X", b);
        sum += b;
      }
      std::fprintf(out, "%2.2X\n", (0x100 - (sum & 0xFF)) & 0xFF);
    }
  }
  std::fputs(":00000001FF\n", out);
  return true;
}
