// Intel HEX input: data records, the end-of-file record, extended segment
// and extended linear address records; the start address records are read
// and ignored (a program starts at the reset vector).  The record reader
// serves every core family; the KOR18 loader places the bytes.
#include "kor18sim.h"
#include "sim_file.h"

#include <cstdio>
#include <sstream>

namespace {

// Splits the text of an Intel HEX image into lines, decodes a line to bytes, checks its length and
// checksum, and hands the data bytes one at a time to a callback. The record reader knows nothing
// of memory layout: sim_loadHexText supplies the callback that fills a Sim, and
// sim_loadHexFileWith adds the reading of the file. Errors travel as text, and an empty answer
// from the callback means the byte was placed.
int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

bool sim_inRanges(const std::vector<SimRange> &ranges, uint32_t addr) {
  for (const SimRange &r : ranges)
    if (addr >= r.rn_lo && addr <= r.rn_hi) return true;
  return false;
}

std::string sim_hex(uint32_t v, int digits) {
  // The longest 32-bit value needs 11 characters with "0x" and the final zero; a larger digits
  // value fits up to 13 and is cut off by snprintf beyond that.
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%0*X", digits, v);
  return buf;
}

bool sim_readHexRecords(const std::string &text,
                        const std::function<std::string(uint32_t addr, uint8_t byte)> &store,
                        std::string &error) {
  std::istringstream in(text);
  std::string line;
  unsigned lineNo = 0;
  uint32_t base = 0;
  auto fail = [&](const std::string &what) {
    error = "line " + std::to_string(lineNo) + ": " + what;
    return false;
  };
  while (std::getline(in, line)) {
    lineNo++;
    // Trailing carriage returns and blanks must go first, as they would upset the length test
    // below.
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t'))
      line.pop_back();
    if (line.empty()) continue;
    if (line[0] != ':') return fail("record does not start with ':'");
    // The colon plus pairs of digits gives an odd length, which also keeps line[i + 1] inside the
    // line.
    if (line.size() % 2 == 0) return fail("odd number of hexadecimal digits");
    std::vector<uint8_t> bytes;
    for (size_t i = 1; i < line.size(); i += 2) {
      int hi = hexDigit(line[i]), lo = hexDigit(line[i + 1]);
      if (hi < 0 || lo < 0) return fail("bad hexadecimal digit");
      bytes.push_back(uint8_t(hi << 4 | lo));
    }
    // Five bytes are count, two of offset, type and checksum. A lone ":" gives no bytes, so the
    // size is tested before bytes[0] is read.
    if (bytes.size() < 5 || bytes.size() != 5u + bytes[0])
      return fail("record length does not match its byte count");
    // The checksum byte makes the sum zero modulo 256: in :0100000055AA, 01 + 55 + AA is 0x100.
    uint8_t sum = 0;
    for (uint8_t b : bytes) sum = uint8_t(sum + b);
    if (sum != 0) return fail("checksum error");
    const unsigned count = bytes[0];
    const uint32_t offset = uint32_t(bytes[1]) << 8 | bytes[2];
    const uint8_t *data = &bytes[4];
    switch (bytes[3]) {
      case 0x00:
        for (unsigned i = 0; i < count; i++) {
          // A refused byte ends the load, but the earlier bytes of the same record are already
          // stored.
          std::string why = store(base + offset + i, data[i]);
          if (!why.empty()) return fail(why);
        }
        break;
      case 0x01:
        return true;
      case 0x02:
        if (count != 2) return fail("extended segment address record without 2 data bytes");
        base = (uint32_t(data[0]) << 8 | data[1]) << 4;
        break;
      case 0x04:
        if (count != 2) return fail("extended linear address record without 2 data bytes");
        // Replaces the base for the data records that follow: data 00 30 gives 0x300000, while a
        // type 02 record with 10 00 gives 0x10000.
        base = (uint32_t(data[0]) << 8 | data[1]) << 16;
        break;
      case 0x03:
      case 0x05:
        if (count != 4) return fail("start address record without 4 data bytes");
        break;
      default:
        return fail("unknown record type " + std::to_string(bytes[3]));
    }
  }
  error = "no end-of-file record";
  return false;
}

bool sim_loadHexText(Sim &sim, const std::string &text, std::string &error) {
  return sim_readHexRecords(
      text,
      [&](uint32_t addr, uint8_t byte) -> std::string {
        // Program memory is tried first; only bytes stored there mark the code stale.
        if (addr < sim.s_prog.size()) {
          sim.s_prog[addr] = byte;
          sim.s_codeStale = true;
        } else if (sim_inRanges(sim.s_dev->d_otherMem, addr)) {
          sim.s_otherMem[addr] = byte;
        } else {
          return "address " + sim_hex(addr, 6) + " outside the memory of the " + sim.s_dev->d_name;
        }
        return "";
      },
      error);
}

bool sim_loadHexFileWith(
    const std::string &path,
    const std::function<bool(const std::string &text, std::string &error)> &load,
    std::string &error) {
  std::string text;
  if (!sim_readFile(path, text, error)) return false;
  // An error from sim_readFile already names the path, so only errors of load get the prefix.
  if (load(text, error)) return true;
  error = path + ": " + error;
  return false;
}

bool sim_loadHexFile(Sim &sim, const std::string &path, std::string &error) {
  return sim_loadHexFileWith(
      path, [&](const std::string &text, std::string &e) { return sim_loadHexText(sim, text, e); },
      error);
}
