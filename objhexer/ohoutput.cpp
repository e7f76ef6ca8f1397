// ohoutput: objhexer's text record formats, the -UB record stream and the
// output file.
#include "ohoutput.h"

#include "alert.h"
#include "msgids.h"
#include "ohimage.h"
#include "ohobject.h"
#include "ohoptions.h"

#include <cctype>
#include <initializer_list>
#include <cstring>

// Turns the loaded object's image into the text record formats or the -UB stream and writes them
// to the output file. out_writeText picks a writer, the writer has out_cutRecordsInto split the
// image into records, and each record is formatted and passed to out_write, by way of out_text for
// lines and ub_write for CRC-covered bytes. oh_output is the shared state: the file, its name, the
// upper address bits last announced and the running CRC. For -UB, out_ubHeader has to run before
// out_ubSymbol and the final stream, because both carry on the CRC it restarts.
OhOutput oh_output;

namespace {

// The -UB header record holds the output's name in a 128-byte record:
// eight bytes before the name leave room for 120 characters.
constexpr size_t kUbHeaderRecord = 128;
constexpr size_t kUbHeaderName = kUbHeaderRecord - 8;
// Lengths kept in one byte: the S0 count (name + 3) and -UB name lengths.
constexpr size_t kS0Name = 255 - 3;
constexpr size_t kUbSymbolName = 255;

const char kHex[] = "0123456789ABCDEF";

void hex_byte(std::string &line, uint8_t b) {
  line += kHex[b >> 4];
  line += kHex[b & 15];
}

// Only the low `digits` hex digits are kept: 0x12345 with 4 digits gives "2345".
void hex_digits(std::string &line, uint32_t v, unsigned digits) {
  for (unsigned i = digits; i-- > 0;) line += kHex[(v >> (4 * i)) & 15];
}

// Called before a length is narrowed to one byte, where a longer name would leave a count that no
// longer matches the text.
[[noreturn]] void name_too_long(const char *what, size_t limit, const std::string &name) {
  alert_fatal(msg::name_too_long_for_the_at, what, static_cast<unsigned>(limit), name.c_str());
}

// -UB: bytes written through the CRC register.
void ub_write(const uint8_t *bytes, size_t n) {
  // Bytes that must stay out of the CRC, such as the CRC itself, go straight to out_write instead.
  for (size_t i = 0; i < n; ++i) oh_output.crc = out_crcByte(oh_output.crc, bytes[i]);
  out_write(bytes, n);
}

void ub_date(uint8_t *out) {
  struct tm tm {};
  time_t now = oh_output.now;
  localtime_r(&now, &tm);
  out[0] = static_cast<uint8_t>(tm.tm_mday);
  out[1] = static_cast<uint8_t>(tm.tm_mon + 1);
  out[2] = static_cast<uint8_t>(tm.tm_year);
}

// ---------------------------------------------------------------------------
// Intel HEX

void intel_line(uint8_t length, uint16_t address, uint8_t type, const uint8_t *data) {
  // The checksum makes all bytes of the line sum to 0 modulo 256. An extended address record with
  // value 1 sums to 2 + 4 + 1 = 7, so it ends in F9. `data` may be null when the length is 0.
  std::string line = ":";
  uint8_t sum = static_cast<uint8_t>(length + (address >> 8) + (address & 0xFF) + type);
  hex_byte(line, length);
  hex_digits(line, address, 4);
  hex_byte(line, type);
  for (unsigned i = 0; i < length; ++i) {
    hex_byte(line, data[i]);
    sum = static_cast<uint8_t>(sum + data[i]);
  }
  hex_byte(line, static_cast<uint8_t>(0u - sum));
  line += '\n';
  out_text(line);
}

void intel_extended(uint8_t type, uint16_t value) {
  uint8_t data[2] = {static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value)};
  intel_line(2, 0, type, data);
}

void write_intel(void) {
  OhOutput &out = oh_output;
  bool linear = oh_opts.linear;
  std::vector<std::pair<uint32_t, std::vector<uint8_t>>> records;
  out_cutRecordsInto(out_recordLimit(32), records);
  // Readers start with upper bits of 0, so data below 64K need no address record in front of them.
  out.upper = 0;
  for (auto &[address, bytes] : records) {
    uint32_t upper = address >> 16;
    // A data record carries 16 address bits, so a change in the upper bits is announced first. For
    // 0x12345 the segment form sends 0x1000, which stands for 0x10000, and the data record then
    // holds 0x2345.
    if (upper != out.upper) {
      if (linear)
        intel_extended(4, static_cast<uint16_t>(upper));
      else if (upper > 0xF)
        // a segment address record reaches only the first megabyte: a
        // record past it would wrap round and overwrite low memory
        alert_fatal(msg::data_at_address_0x_lies_beyond, static_cast<unsigned long>(address));
      else
        intel_extended(2, static_cast<uint16_t>(upper * 0x1000));
      out.upper = upper;
    }
    intel_line(static_cast<uint8_t>(bytes.size()), static_cast<uint16_t>(address), 0, bytes.data());
  }
  uint32_t segment = oh_object.startSegment;
  // Compares the start segment, in units of 16 bytes, with the last announced base, in units of
  // 64K. The 64-bit arithmetic keeps a large segment from wrapping.
  if (16ull * segment != 65536ull * out.upper) {
    if (linear && segment == 0)
      out_text(":020000040000FA\n");
    else
      intel_extended(2, static_cast<uint16_t>(segment));
  }
  intel_line(0, static_cast<uint16_t>(oh_object.start), 1, nullptr);
}

// ---------------------------------------------------------------------------
// Motorola S-records

void s_line(const char *kind, unsigned addressBytes, uint32_t address, const uint8_t *data,
            size_t n) {
  // The count covers the address, the data and the checksum byte, and the checksum is the
  // complement of the sum. An S9 line for address 0 has count 3 and so reads S9030000FC.
  std::string line = kind;
  uint8_t count = static_cast<uint8_t>(n + addressBytes + 1);
  uint8_t sum = count;
  hex_byte(line, count);
  for (unsigned i = addressBytes; i-- > 0;) {
    uint8_t b = static_cast<uint8_t>(address >> (8 * i));
    hex_byte(line, b);
    sum = static_cast<uint8_t>(sum + b);
  }
  for (size_t i = 0; i < n; ++i) {
    hex_byte(line, data[i]);
    sum = static_cast<uint8_t>(sum + data[i]);
  }
  hex_byte(line, static_cast<uint8_t>(~sum));
  line += '\n';
  out_text(line);
}

void write_motorola(void) {
  const std::string &name = oh_opts.objectFile;
  if (name.size() > kS0Name) name_too_long("S0 header record", kS0Name, name);
  s_line("S0", 2, 0, reinterpret_cast<const uint8_t *>(name.data()), name.size());
  std::vector<std::pair<uint32_t, std::vector<uint8_t>>> records;
  out_cutRecordsInto(out_recordLimit(32), records);
  for (auto &[address, bytes] : records) {
    // Each record takes the shortest address form its own address fits, so one output can mix
    // them: 0xFFFF goes out as S1, 0x10000 as S2.
    if (address <= 0xFFFF)
      s_line("S1", 2, address, bytes.data(), bytes.size());
    else if (address <= 0xFFFFFF)
      s_line("S2", 3, address, bytes.data(), bytes.size());
    else
      s_line("S3", 4, address, bytes.data(), bytes.size());
  }
  // The closing record is chosen by the start address alone, whatever record types the data used.
  uint32_t start = oh_object.start;
  if (start <= 0xFFFF)
    s_line("S9", 2, start, nullptr, 0);
  else if (start <= 0xFFFFFF)
    s_line("S8", 3, start, nullptr, 0);
  else
    s_line("S7", 4, start, nullptr, 0);
}

// ---------------------------------------------------------------------------
// TEKHEX and extended TEKHEX

unsigned digit_sum(const std::string &digits) {
  // Adds digit values, not byte values: "1A" gives 1 + 10 = 11. Letters must be upper case, as
  // kHex writes them.
  unsigned sum = 0;
  for (char c : digits) sum += isdigit(static_cast<unsigned char>(c)) ? c - '0' : c - 'A' + 10;
  return sum;
}

void write_tekhex(void) {
  std::vector<std::pair<uint32_t, std::vector<uint8_t>>> records;
  out_cutRecordsInto(out_recordLimit(30), records);
  for (auto &[address, bytes] : records) {
    std::string head, data;
    hex_digits(head, address & 0xFFFF, 4);
    hex_byte(head, static_cast<uint8_t>(bytes.size()));
    for (uint8_t b : bytes) hex_byte(data, b);
    std::string line = "/" + head;
    // Header and data have a checksum each. Address 0x1000 with 2 bytes has the header 100002,
    // whose digits sum to 3.
    hex_byte(line, static_cast<uint8_t>(digit_sum(head)));
    line += data;
    hex_byte(line, static_cast<uint8_t>(digit_sum(data)));
    line += '\n';
    out_text(line);
  }
  std::string start;
  hex_digits(start, oh_object.start & 0xFFFF, 4);
  std::string line = "/" + start + "00";
  // The "00" count adds nothing to a digit sum, so summing the address digits is enough.
  hex_byte(line, static_cast<uint8_t>(digit_sum(start)));
  line += '\n';
  out_text(line);
}

// The leading digit tells how many address digits follow: 0x1234 becomes 41234.
void tek_address(std::string &body, uint32_t address) {
  if (address < 0x10000) {
    body += '4';
    hex_digits(body, address, 4);
  } else {
    body += '8';
    hex_digits(body, address, 8);
  }
}

void tek_ext_line(unsigned type, const std::string &body) {
  std::string length, typeText(1, static_cast<char>('0' + type));
  if (type > 9) alert_fatal(msg::bad_character_0_in_extended_tekhex, static_cast<int>(type));
  // The length counts everything after the "%": two length digits, the type, two checksum digits
  // and the body. Thirty-two data bytes at an 8-digit address make a body of 73 and a length of
  // 78, written 4E.
  hex_byte(length, static_cast<uint8_t>(body.size() + 5));
  // The sum takes in the length, type and body but not the checksum digits, which are not known
  // yet.
  unsigned sum = 0;
  for (const std::string *part :
       std::initializer_list<const std::string *>{&length, &typeText, &body})
    for (char c : *part) {
      int v = out_tekCharValue(c);
      if (v < 0)
        alert_fatal(msg::bad_character_0_in_extended_tekhex,
                    static_cast<int>(static_cast<unsigned char>(c)));
      sum += static_cast<unsigned>(v);
    }
  std::string line = "%" + length + typeText;
  hex_byte(line, static_cast<uint8_t>(sum));
  line += body;
  line += '\n';
  out_text(line);
}

void write_tekhex_ext(void) {
  std::vector<std::pair<uint32_t, std::vector<uint8_t>>> records;
  out_cutRecordsInto(out_recordLimit(32), records);
  for (auto &[address, bytes] : records) {
    std::string body;
    tek_address(body, address);
    for (uint8_t b : bytes) hex_byte(body, b);
    tek_ext_line(6, body);
  }
  std::string body;
  tek_address(body, oh_object.start);
  tek_ext_line(8, body);
  out_text("\n");
}

// ---------------------------------------------------------------------------
// -UB

void write_ub(void) {
  std::vector<std::pair<uint32_t, std::vector<uint8_t>>> records;
  // The limit is 255 because the "9" record keeps its byte count in one byte.
  out_cutRecordsInto(out_recordLimit(255), records);
  for (auto &[address, bytes] : records) {
    uint8_t q[6] = {'Q', 0x01};
    out_field(q + 2, 4, address);
    ub_write(q, sizeof q);
    uint8_t head[2] = {'9', static_cast<uint8_t>(bytes.size())};
    ub_write(head, sizeof head);
    ub_write(bytes.data(), bytes.size());
  }
  uint8_t end[7] = {'=', 0, 0};
  out_field(end + 3, 4, oh_object.start);
  ub_write(end, sizeof end);
  uint8_t tail[3];
  // The CRC is read after the end record has passed through it and is written past ub_write, so it
  // does not alter itself.
  out_field(tail, 2, oh_output.crc);
  tail[2] = 0xFF;
  out_write(tail, sizeof tail);
}

}  // namespace

void out_write(const void *bytes, size_t count) {
  // A count of 0 never reaches fwrite, so empty data may come with a null pointer.
  if (count && fwrite(bytes, 1, count, oh_output.file) != count)
    alert_fatal(msg::write_error_on, oh_output.name.c_str());
}

void out_text(const std::string &text) { out_write(text.data(), text.size()); }

// Byte k of the value, counted from the least significant, goes where the object's order puts it;
// -V swaps the significance first. With a low-first order 0x1234 is stored as 34 12, and with -V
// as 12 34.
void out_field(uint8_t *dst, unsigned size, uint32_t value) {
  const ObjByteOrder &order = oh_object.order;
  for (unsigned k = 0; k < size; ++k) {
    unsigned sig = oh_opts.reverse ? size - 1 - k : k;
    unsigned pos = size == 1 ? 0 : size == 2 ? order.order16[sig] % 2 : order.order32[sig] % 4;
    dst[pos] = static_cast<uint8_t>(value >> (8 * k));
  }
}

uint16_t out_crcByte(uint16_t crc, uint8_t byte) {
  // Bits of the byte enter lowest first while the register shifts left. From a register of 0, a
  // first bit of 1 gives 0x8005.
  for (unsigned i = 0; i < 8; ++i) {
    unsigned out = (crc >> 15) & 1u;
    crc = static_cast<uint16_t>(crc << 1);
    if (((byte >> i) & 1u) != out) crc ^= 0x8005;
  }
  return crc;
}

int out_tekCharValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
  if (c == '$') return 36;
  if (c == '%') return 37;
  if (c == '.') return 38;
  if (c == '_') return 39;
  if (c >= 'a' && c <= 'z') return c - 'a' + 40;
  return -1;
}

// The option can only lower the format's limit: 16 against 32 gives 16, 64 against 32 stays 32,
// and 0 means not given.
uint32_t out_recordLimit(uint32_t formatLimit) {
  uint32_t m = oh_opts.maxLength;
  return m > 0 && m < formatLimit ? m : formatLimit;
}

// Appends to `records` without clearing it. Within a page a record starts at a written byte and
// grows until the limit, a gap or the page end; unwritten bytes between records are skipped.
void out_cutRecordsInto(uint32_t maxLength,
                        std::vector<std::pair<uint32_t, std::vector<uint8_t>>> &records) {
  uint32_t r = oh_opts.rounding;
  for (OhPage *page : img_sortedPages()) {
    uint64_t address = page->low;
    uint64_t count = page->end - page->low;
    while (count > 0) {
      uint8_t v = 0;
      bool written = false;
      img_peek(address, v, written);
      if (!written) {
        ++address;
        --count;
        continue;
      }
      uint64_t length = 1;
      while (length < maxLength && length < count && img_peek(address + length, v, written) &&
             written)
        ++length;
      // Rounds up to a multiple of r: 5 with r = 4 becomes 5 + 3 = 8. If that passes the page end,
      // `count` is raised too, since the unsigned subtraction below would otherwise wrap and the
      // loop would run on.
      if (r && length % r) {
        length += r - length % r;
        if (length > count) count = length;
      }
      std::vector<uint8_t> bytes(length);
      for (uint64_t i = 0; i < length; ++i) {
        // Only rounding can reach addresses img_peek cannot supply; those are filled with 0xFF.
        if (!img_peek(address + i, v, written)) v = 0xFF;
        bytes[i] = v;
      }
      records.emplace_back(static_cast<uint32_t>(address), std::move(bytes));
      address += length;
      count -= length;
    }
  }
}

void out_saLine(const std::string &name, uint32_t value) {
  // Only the numeric tail goes through the buffer, so the length of the name does not matter here.
  char buffer[48];
  snprintf(buffer, sizeof buffer, " %X 0 -17 1 1\n", value);
  out_text("SA " + name + buffer);
}

void out_ubHeader(void) {
  uint8_t date[4] = {'M'};
  ub_date(date + 1);
  oh_output.crc = 0;
  ub_write(date, sizeof date);
  uint8_t check = '?';
  ub_write(&check, 1);
  uint8_t crc[2];
  out_field(crc, 2, oh_output.crc);
  out_write(crc, 2);
  // The header record and everything after it have a CRC of their own.
  oh_output.crc = 0;
  std::string name = oh_output.name;
  size_t dot = name.rfind('.');
  size_t slash = name.rfind('/');
  // Only a dot after the last slash starts an extension: a/b.hex becomes a/b, while a.d/b stays
  // whole.
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) name.resize(dot);
  if (name.size() > kUbHeaderName) name_too_long("-UB header record", kUbHeaderName, name);
  uint8_t head[8] = {0x01, 0x04, 0, 0x10};
  uint8_t probe[2];
  // Writing the value 1 as a field shows which byte order is in force, -V included; the low byte
  // first selects 0x03.
  out_field(probe, 2, 1);
  head[2] = probe[0] == 1 ? 0x03 : 0x02;
  ub_date(head + 4);
  head[7] = static_cast<uint8_t>(name.size());
  ub_write(head, sizeof head);
  ub_write(reinterpret_cast<const uint8_t *>(name.data()), name.size());
}

void out_ubSymbol(const ObjSymEntry &sym) {
  const std::string &p = sym.psect;
  uint8_t kind = 3;
  uint16_t cls = 0;
  if (p == "data" || p == "bss")
    cls = 3;
  else if (p == "rbss" || p == "rdata" || p == "strings")
    cls = 2;
  else if (p == "rbit")
    cls = 5;
  else if (p == "text" || p == "code")
    cls = 1;
  // A known psect raises the kind from 3 to 4, and a global symbol lowers it by 2 unless it is
  // external, which is 5. A global in "text" thus gets class 1 and kind 2.
  if (cls) kind = 4;
  if (sym.flags & OBJ_SYM_GLOBAL)
    kind = (sym.flags & OBJ_SYM_KIND_MASK) == OBJ_SYM_EXTERN ? 5 : static_cast<uint8_t>(kind - 2);
  std::string name = sym.name;
  if (!name.empty() && isdigit(static_cast<unsigned char>(name[0]))) name = "#" + name;
  // Checked after the "#" is added, because the stored length includes it.
  if (name.size() > kUbSymbolName) name_too_long("-UB symbol record", kUbSymbolName, name);
  uint8_t head[9] = {'L', kind};
  out_field(head + 2, 2, cls);
  out_field(head + 4, 4, sym.value);
  head[8] = static_cast<uint8_t>(name.size());
  ub_write(head, sizeof head);
  ub_write(reinterpret_cast<const uint8_t *>(name.data()), name.size());
  uint8_t zeros[3] = {0, 0, 0};
  ub_write(zeros, sizeof zeros);
}

void out_writeText(OhOutputKind kind) {
  switch (kind) {
    case OH_OUT_MOTOROLA:
      write_motorola();
      break;
    case OH_OUT_TEKHEX:
      write_tekhex();
      break;
    case OH_OUT_TEKHEX_EXT:
      write_tekhex_ext();
      break;
    case OH_OUT_UB:
      write_ub();
      break;
    default:
      write_intel();
      break;
  }
}
