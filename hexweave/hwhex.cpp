// hwhex: Intel HEX input and output of hexweave.
#include "hwhex.h"

#include "alert.h"
#include "hwimage.h"
#include "msgids.h"
#include "osdep.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <unistd.h>

// Shared by all inputs: hw_readHex records what it sees here and hw_writeHex turns it into one
// type 03 record near the end.
HwStartSegment hw_startSegment;
HwOutput hw_output;

namespace {

int hex_value(int c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// One byte of a record: two hexadecimal digits; anything else (the end of
// the file included) is fatal 942.
uint8_t read_byte(HwInput &in, uint8_t &sum) {
  int hi = hex_value(getc(in.file));
  int lo = hi < 0 ? -1 : hex_value(getc(in.file));
  if (hi < 0 || lo < 0)
    alert_fatal(msg::unexpected_character_on_line_of_file, static_cast<int>(in.records),
                in.name.c_str());
  uint8_t b = static_cast<uint8_t>(hi * 16 + lo);
  // The sum runs modulo 256 over the record's bytes, its checksum included, so a correct record
  // ends at 0.
  sum = static_cast<uint8_t>(sum + b);
  return b;
}

void close_input(HwInput &in) {
  if (in.file) fclose(in.file);
  in.file = nullptr;
}

// Values that differ from an earlier record give a message for each register, and the later record
// wins.
void start_segment(uint16_t cs, uint16_t ip) {
  HwStartSegment &s = hw_startSegment;
  if (s.seen) {
    if (s.cs != cs) alert_msg(msg::conflicting_register_values_found_in_start, "CS");
    if (s.ip != ip) alert_msg(msg::conflicting_register_values_found_in_start, "IP");
  }
  s.seen = true;
  s.cs = cs;
  s.ip = ip;
}

bool is_break(uint64_t address) {
  const std::vector<uint64_t> &b = hw_opts.breaks;
  return std::find(b.begin(), b.end(), address) != b.end();
}

void line(FILE *out, const std::string &text) {
  if (fputs(text.c_str(), out) == EOF) alert_fatal(msg::write_error_on, "output");
}

std::string record(uint8_t length, uint16_t address, uint8_t type, const uint8_t *data) {
  char buf[16];
  snprintf(buf, sizeof buf, ":%02X%04X%02X", length, address, type);
  std::string text = buf;
  unsigned sum = length + (address >> 8) + (address & 0xFF) + type;
  for (unsigned i = 0; i < length; ++i) {
    snprintf(buf, sizeof buf, "%02X", data[i]);
    text += buf;
    sum += data[i];
  }
  // The checksum is the two's complement of the sum; the outer mask turns 0x100 into 00 for a sum
  // of 0. One data byte 41 at address 0 sums to 0x42 and gives BE.
  snprintf(buf, sizeof buf, "%02X\n", (0x100 - (sum & 0xFF)) & 0xFF);
  return text + buf;
}

}  // namespace

void hw_readHex(HwInput &in, unsigned n) {
  uint8_t tag = static_cast<uint8_t>(HW_TAG_DELETED + n) | (in.forced ? HW_TAG_FORCED : 0);
  for (;;) {
    int c;
    while ((c = getc(in.file)) != EOF && c != ':') {}
    if (c == EOF) {
      alert_msg(msg::no_end_record_for_hex_file, in.name.c_str());
      close_input(in);
      return;
    }
    ++in.records;
    uint8_t sum = 0;
    uint8_t count = read_byte(in, sum);
    uint16_t address = static_cast<uint16_t>(read_byte(in, sum) << 8);
    address |= read_byte(in, sum);
    uint8_t type = read_byte(in, sum);
    // Zeroed so that a start or address record with too few bytes reads 0 for the rest; 256
    // entries hold the largest count, 255.
    uint8_t data[256] = {};
    for (unsigned i = 0; i < count; ++i) data[i] = read_byte(in, sum);
    read_byte(in, sum);
    switch (type) {
      case 0x00:
        for (unsigned i = 0; i < count; ++i) {
          // Computed in 64 bits, so a record that runs over a 64 KB boundary goes on in the next:
          // upper 1 and address 0xFFFF give 0x20000 for the second byte.
          uint64_t a = (static_cast<uint64_t>(in.upper) << 16) + address + i;
          // The window applies to the address in the file, before the offset is added; an end of 0
          // means no upper limit.
          if (a < in.start || (in.end != 0 && a > in.end)) continue;
          uint64_t to = a + in.offset;
          if (to > 0xFFFFFFFFull)
            alert_fatal(msg::address_past_0xffffffff_on_line_of, static_cast<int>(in.records),
                        in.name.c_str());
          hw_store(static_cast<uint32_t>(to), data[i], tag);
        }
        break;
      case 0x01:
        close_input(in);
        return;
      case 0x03:
        start_segment(static_cast<uint16_t>(data[0] << 8 | data[1]),
                      static_cast<uint16_t>(data[2] << 8 | data[3]));
        break;
      case 0x04:
        in.upper = static_cast<uint32_t>(data[0] << 8 | data[1]);
        break;
      case 0x05:
        break;
      default:
        alert_fatal(msg::unexpected_record_type_on_line_of, static_cast<unsigned>(type),
                    static_cast<int>(in.records), in.name.c_str());
    }
    if (sum != 0)
      alert_msg(msg::checksum_error_in_intel_hex_file, in.name.c_str(),
                static_cast<int>(in.records));
  }
}

// Collects consecutive used bytes in data and writes them out as a record whenever a gap, the
// length limit, a break address or a 64 KB boundary comes up. The map's order makes the addresses
// ascend, which the page handling relies on.
void hw_writeHex(FILE *out) {
  const HwOptions &o = hw_opts;
  const unsigned limit = o.recordLength;
  uint32_t lastUpper = 0;
  bool first = true;
  std::vector<uint8_t> data;
  uint64_t recordStart = 0;
  auto flush = [&]() {
    if (data.empty()) return;
    uint32_t upper = static_cast<uint32_t>(recordStart >> 16);
    // Readers start with an upper address of 0, so the first page needs no type 04 record;
    // HW_INHX032 gets one before its first data record all the same.
    if (upper != lastUpper || (first && o.format == HW_INHX032)) {
      uint8_t v[2] = {static_cast<uint8_t>(upper >> 8), static_cast<uint8_t>(upper)};
      line(out, record(2, 0, 4, v));
      lastUpper = upper;
    }
    first = false;
    line(out, record(static_cast<uint8_t>(data.size()), static_cast<uint16_t>(recordStart), 0,
                     data.data()));
    data.clear();
  };
  uint64_t previousEnd = 0;  // one past the last block seen
  bool stop = false;
  for (const auto &[start, block] : hw_image.blocks) {
    if (start != previousEnd) flush();
    previousEnd = static_cast<uint64_t>(start) + HW_BLOCK_SIZE;
    for (unsigned i = 0; i < HW_BLOCK_SIZE && !stop; ++i) {
      uint64_t a = static_cast<uint64_t>(start) + i;
      if (!hw_used(block.tag[i])) {
        flush();
        continue;
      }
      // This format gets no addresses above 0xFFFF, and since blocks ascend, nothing further on
      // can fit either.
      if (o.format == HW_INHX8M && a > 0xFFFF) {
        stop = true;
        break;
      }
      // A data record carries only 16 address bits, so it must not run from 0x1FFFF to 0x20000.
      bool newPage = !data.empty() && (a >> 16) != (recordStart >> 16);
      if (data.size() >= limit || newPage || is_break(a)) flush();
      if (data.empty()) recordStart = a;
      data.push_back(block.data[i]);
    }
    if (stop) break;
  }
  flush();
  char buf[64];
  if (o.slaGiven) {
    uint32_t v = o.sla;
    unsigned sum = 4 + 5 + (v >> 24) + ((v >> 16) & 0xFF) + ((v >> 8) & 0xFF) + (v & 0xFF);
    snprintf(buf, sizeof buf, ":04000005%08X%02X\n", v, (0x100 - (sum & 0xFF)) & 0xFF);
    line(out, buf);
  }
  if (hw_startSegment.seen) {
    uint16_t cs = hw_startSegment.cs, ip = hw_startSegment.ip;
    unsigned sum = 4 + 3 + (cs >> 8) + (cs & 0xFF) + (ip >> 8) + (ip & 0xFF);
    snprintf(buf, sizeof buf, ":04000003%04X%04X%02X\n", cs, ip, (0x100 - (sum & 0xFF)) & 0xFF);
    line(out, buf);
  }
  line(out, ":00000001FF\n");
}

void hw_writeOutput(void) {
  const HwOptions &o = hw_opts;
  if (o.outputGiven && o.output.empty()) return;
  if (!o.outputGiven) {
    hw_writeHex(stdout);
    fflush(stdout);
    return;
  }
  int fd = osdep_createBeside(o.output.c_str(), "hexweave", &hw_output.file);
  if (fd < 0) alert_fatal(msg::can_t_create_file_378, "output", o.output.c_str());
  FILE *f = fdopen(fd, "w");
  if (!f) {
    // fdopen failed, so the descriptor still belongs to this function and is closed by hand.
    close(fd);
    hw_discardOutput();
    alert_fatal(msg::can_t_create_file_378, "output", o.output.c_str());
  }
  // From here to the end of writing, a fatal message leaves the stream where hw_discardOutput can
  // find it.
  hw_output.stream = f;
  hw_writeHex(f);
  hw_output.stream = nullptr;
  bool done = osdep_finishBeside(f, hw_output.file) == 0;
  hw_output.file = {};
  if (!done) alert_fatal(msg::can_t_create_file_378, "output", o.output.c_str());
}

void hw_discardOutput(void) {
  osdep_discardBeside(hw_output.stream, hw_output.file);
  // Resetting the record afterwards makes a second call find nothing left to remove.
  hw_output = HwOutput{};
}
