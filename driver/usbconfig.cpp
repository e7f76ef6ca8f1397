// usbconfig: the USB descriptor generator (description reader and C writer).
#include "usbconfig.h"

#include "alert.h"
#include "msgids.h"

#include <strings.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>

// The state of one run. usb_next_line leaves each line in keyword and value, the block parsers
// read them there, and device() picks the device being filled. usbconfig_write resets it on entry,
// so two runs cannot overlap.
UsbConfigState usbconfig;

namespace {

// A line is kept up to this many characters; the rest of a longer line is
// read and dropped.
constexpr size_t kLineLimit = 4095;
// A string descriptor's length byte holds 2 x length + 2.
constexpr size_t kStringLimit = 126;

bool is(const char *keyword) { return strcasecmp(usbconfig.keyword.c_str(), keyword) == 0; }
// Compares the whole value without regard to case; blanks around the word count.
bool valueIs(const char *word) { return strcasecmp(usbconfig.value.c_str(), word) == 0; }

// Valid once a DEVICE line has added an entry and set current. Adding another device may move the
// entries, so the reference must not be kept across that.
UsbDevice &device() { return usbconfig.devices[usbconfig.current]; }

// Reports and returns; the callers go on with the next line, so one run can show several errors.
void badArgument(const char *text) {
  alert_msg(msg::invalid_argument_to, usbconfig.keyword.c_str(), text);
}

void unknownKeyword() { alert_msg(msg::unknown_keyword, usbconfig.keyword.c_str()); }

// The value without surrounding blanks is empty.
bool missing() {
  // An empty value passes the loop at once and counts as missing as well.
  for (char c : usbconfig.value)
    if (c != ' ' && c != '\t') return false;
  badArgument("missing value");
  return true;
}

// A C integer constant (decimal, 0x hexadecimal, leading 0 octal) after
// optional blanks; false when no digit starts there.
bool readNumber(const char *&p, uint64_t &out) {
  while (*p == ' ' || *p == '\t') ++p;
  // Tested here because strtoull would also accept a sign. On failure p has already moved past the
  // blanks.
  if (!isdigit(static_cast<unsigned char>(*p))) return false;
  char *end = nullptr;
  errno = 0;
  // Base 0 lets the prefix choose: "0x1F" is 31, "010" is 8, "10" is ten.
  out = strtoull(p, &end, 0);
  // p stops at the first character after the number, where versionValue looks for '.' and
  // classValue for ','.
  p = end;
  return true;
}

// The value as one number; an error names the keyword.
bool numberValue(uint64_t &out) {
  // missing() has reported its own error by then, so the line does not get a second one for the
  // absent number.
  if (missing()) return false;
  const char *p = usbconfig.value.c_str();
  if (readNumber(p, out)) return true;
  badArgument("expected number");
  return false;
}

// major.minor into one 16-bit value, major in the high byte.
bool versionValue(uint16_t &out) {
  const char *p = usbconfig.value.c_str();
  uint64_t major = 0, minor = 0;
  if (!readNumber(p, major)) {
    badArgument("expected version number");
    return false;
  }
  // The minor part may be absent and is then 0: both "2" and "2.0" give 0x0200.
  if (*p == '.') {
    ++p;
    readNumber(p, minor);
  }
  out = static_cast<uint16_t>(((major & 0xFF) << 8) | (minor & 0xFF));
  return true;
}

// class[,subclass[,protocol]]
void classValue(uint32_t &cls, uint32_t &subclass, uint32_t &protocol) {
  const char *p = usbconfig.value.c_str();
  // Parts left out become 0: "3,1" gives class 3, subclass 1, protocol 0. When the first number
  // cannot be read, the three results keep their old values.
  uint64_t v[3] = {0, 0, 0};
  if (!readNumber(p, v[0])) {
    badArgument("");
    return;
  }
  for (int i = 1; i < 3 && *p == ','; ++i) {
    ++p;
    readNumber(p, v[i]);
  }
  cls = static_cast<uint32_t>(v[0]);
  subclass = static_cast<uint32_t>(v[1]);
  protocol = static_cast<uint32_t>(v[2]);
}

// yes or no; false (with the error) for another word.
bool yesNo(bool &yes) {
  // The result says whether the word was valid, and yes holds the answer. Callers test both, since
  // "no" also returns true.
  yes = valueIs("yes");
  if (yes || valueIs("no")) return true;
  badArgument("expected \"yes\" or \"no\"");
  return false;
}

// A text that becomes a string descriptor; 0 for a missing text.
uint32_t textIndex() {
  if (missing()) return 0;
  // 126 characters make 2 x 126 + 2 = 254, which fits the length byte; 127 would make 256.
  if (usbconfig.value.size() > kStringLimit) badArgument("text longer than 126 characters");
  return usb_string_index(usbconfig.value);
}

// The name becomes the front part of C identifiers such as "<name>_data" in the output, so it must
// be able to start one.
bool isIdentifier(const std::string &name) {
  if (name.empty() || isdigit(static_cast<unsigned char>(name[0]))) return false;
  for (char c : name)
    if (!isalnum(static_cast<unsigned char>(c)) && c != '_') return false;
  return true;
}

// USB descriptors hold 16-bit values low byte first: 0x1234 is stored as 0x34, 0x12. Higher bits
// are dropped.
void put16(uint8_t *at, uint64_t value) {
  at[0] = static_cast<uint8_t>(value & 0xFF);
  at[1] = static_cast<uint8_t>((value >> 8) & 0xFF);
}

// ---------------------------------------------------------------------------
// Blocks

// A DFU_FUNCTION block; 0 at the end of the file.
int parseFunction(UsbConfig &config, UsbFunction &function) {
  // The attribute bits gather in data[0]. "yes" sets a bit, and "no" leaves it as it was.
  static const struct {
    const char *keyword;
    uint8_t bit;
  } kAttributes[] = {{"DETACH", 8}, {"TOLERANT", 4}, {"UPLOAD", 2}, {"DOWNLOAD", 1}};
  while (usb_next_line()) {
    // Needed because the continue in the inner loop moves on to the next attribute only; without
    // the flag an attribute line would go on to the unknown-keyword error.
    bool handled = false;
    for (const auto &a : kAttributes) {
      if (!is(a.keyword)) continue;
      handled = true;
      bool yes = false;
      if (yesNo(yes) && yes) function.data[0] |= a.bit;
    }
    if (handled) continue;
    uint64_t n = 0;
    if (is("TIMEOUT")) {
      // Layout of data: byte 0 attributes, 1-2 timeout, 3-4 transfer size, 5-6 version. With the
      // length and type bytes in front that makes the 9 bytes counted at ENDFUNCTION.
      if (numberValue(n)) put16(function.data + 1, n);
    } else if (is("TRANSFER")) {
      if (numberValue(n)) {
        put16(function.data + 3, n);
        // Compared with the device's packet size as read so far, so the device's PACKETSIZE line
        // has to come before this block.
        if (n > device().packetSize) badArgument("");
      }
    } else if (is("VERSION")) {
      uint16_t version = 0;
      if (versionValue(version)) put16(function.data + 5, version);
    } else if (is("ENDFUNCTION")) {
      // totalLength must grow by what writeDevice adds to its offset for the same descriptor, here
      // 9 bytes.
      config.totalLength += 9;
      return 1;
    } else {
      unknownKeyword();
    }
  }
  return 0;
}

// Returns 1 at the end keyword and 0 when the file ends first. The 0 goes up through the enclosing
// block parsers and stops the loop in usbconfig_write.
int parseEndpoint(UsbEndpoint &endpoint) {
  while (usb_next_line()) {
    uint64_t n = 0;
    if (is("DIR")) {
      // The direction is the top bit of the endpoint address. The writer ORs it with the number,
      // so endpoint 1 "in" becomes 0x81.
      if (valueIs("in"))
        endpoint.direction = 0x80;
      else if (valueIs("out"))
        endpoint.direction = 0;
      else
        badArgument("expected \"in\" or \"out\"");
    } else if (is("TYPE")) {
      // These are the USB transfer type codes, and they also index kTransferNames in the writer.
      if (valueIs("control"))
        endpoint.type = 0;
      else if (valueIs("iso") || valueIs("isosynchronous"))
        endpoint.type = 1;
      else if (valueIs("bulk"))
        endpoint.type = 2;
      else if (valueIs("interrupt"))
        endpoint.type = 3;
      else
        badArgument("");
    } else if (is("PACKETSIZE")) {
      if (numberValue(n)) {
        endpoint.packetSize = static_cast<uint32_t>(n);
        if (n > 1024) badArgument("must be <= 1024");
      }
    } else if (is("INTERVAL")) {
      if (numberValue(n)) {
        endpoint.interval = static_cast<uint32_t>(n);
        if (n >= 256) badArgument("must be <= 255");
      }
    } else if (is("ENDENDPOINT")) {
      return 1;
    } else {
      unknownKeyword();
    }
  }
  return 0;
}

int parseInterface(UsbConfig &config, UsbInterface &interface) {
  while (usb_next_line()) {
    if (is("CLASS")) {
      classValue(interface.cls, interface.subclass, interface.protocol);
    } else if (is("ENDPOINT")) {
      // Added before its number is read, so that an ENDPOINT line with a bad number still has an
      // entry to match the 7 bytes counted next.
      interface.endpoints.emplace_back();
      config.totalLength += 7;
      uint64_t n = 0;
      if (numberValue(n)) {
        interface.endpoints.back().number = static_cast<uint32_t>(n);
        if (n == 0) alert_msg(msg::endpoint_0_is_pre_defined);
      }
      // The reference to the last endpoint holds, since parseEndpoint adds none to the list.
      if (!parseEndpoint(interface.endpoints.back())) return 0;
    } else if (is("DFU_FUNCTION")) {
      interface.functions.emplace_back();
      if (!parseFunction(config, interface.functions.back())) return 0;
    } else if (is("ENDINTERFACE")) {
      return 1;
    } else {
      unknownKeyword();
    }
  }
  return 0;
}

int parseConfig(UsbConfig &config) {
  while (usb_next_line()) {
    if (is("POWER")) {
      const std::string &v = usbconfig.value;
      size_t comma = v.find(',');
      // Without a comma, substr takes the whole value as the power source.
      std::string how = v.substr(0, comma);
      if (strcasecmp(how.c_str(), "self") == 0)
        config.attributes |= 0x40;
      else if (strcasecmp(how.c_str(), "bus") != 0)
        badArgument("expected \"bus\" or \"self\"");
      uint64_t mA = 0;
      // Without a comma there is no current to read; the empty text makes readNumber fail, which
      // reports the missing figure.
      const char *p = comma == std::string::npos ? "" : v.c_str() + comma + 1;
      // The descriptor counts current in units of 2 mA, rounded up here: 100 gives 50 and 101
      // gives 51. "self,100" therefore sets the 0x40 bit and a maxPower of 50.
      if (!readNumber(p, mA) || mA == 0)
        badArgument("expected current draw in mA > 0");
      else
        config.maxPower = static_cast<uint32_t>((mA + 1) / 2);
    } else if (is("WAKEUP")) {
      bool yes = false;
      if (yesNo(yes) && yes) config.attributes |= 0x20;
    } else if (is("INTERFACE")) {
      config.interfaces.emplace_back();
      // Stays valid through parseInterface, which adds to this interface's own lists and not to
      // config.interfaces.
      UsbInterface &interface = config.interfaces.back();
      interface.number = device().nextInterface++;
      interface.nameIndex = textIndex();
      config.totalLength += 9;
      if (!parseInterface(config, interface)) return 0;
    } else if (is("ENDCONFIG")) {
      return 1;
    } else {
      unknownKeyword();
    }
  }
  return 0;
}

// ---------------------------------------------------------------------------
// The C writer

const char *stringText(const UsbDevice &d, uint32_t index) {
  // Indexes start at 1, as in the descriptors; 0 means no string and gives an empty text for the
  // comment.
  return index >= 1 && index <= d.strings.size() ? d.strings[index - 1].c_str() : "";
}

// Each name starts with a blank because the writer prints it directly after "//".
const char *kTransferNames[] = {" control", " isosynchronous", " bulk", " interrupt"};

// Writes the descriptors as one byte array, then the tables that point into it. offset follows the
// number of bytes written, so a change to the printed bytes needs the same change to offset. The
// device is not const because each configuration's offset is stored on the way.
void writeDevice(FILE *out, UsbDevice &d) {
  const char *n = d.name.c_str();
  uint64_t offset = 0;
  fprintf(out, "// USB Device \"%s\"\n\n", n);
  fprintf(out, "static USB_CONST unsigned char %s_data[] = {\n", n);
  fprintf(out, "\t%d, 1,\t\t\t// %d byte device descriptor \n", 18, 18);
  fprintf(out, "\t0x%2.2X, 0x%2.2X,\t\t// USB version\n", d.usbVersion & 0xFFu, d.usbVersion >> 8);
  fprintf(out, "\t0x%2.2X,0x%2.2X,0x%2.2X,\t\t// class,subclass,protocol\n", d.cls, d.subclass,
          d.protocol);
  fprintf(out, "\t%d,\t\t\t// max packet size\n", static_cast<int>(d.packetSize));
  // The three IDs share one argument order: low byte, high byte, then the whole value in
  // hexadecimal and in decimal for the comment.
  const struct {
    const char *format;
    uint16_t value;
  } ids[] = {{"\t0x%2.2X, 0x%2.2X,\t\t// Vendor ID: 0x%X/%d\n", d.vendor},
             {"\t0x%2.2X, 0x%2.2X,\t\t// Product ID: 0x%X/%d\n", d.product},
             {"\t0x%2.2X, 0x%2.2X,\t\t// Product release: 0x%X/%d\n", d.release}};
  for (const auto &id : ids)
    fprintf(out, id.format, id.value & 0xFFu, static_cast<unsigned>(id.value >> 8),
            static_cast<unsigned>(id.value), static_cast<int>(id.value));
  fprintf(out, "\t%d,\t\t\t// manufacturer: \"%s\"\n", static_cast<int>(d.manufacturerIndex),
          stringText(d, d.manufacturerIndex));
  fprintf(out, "\t%d,\t\t\t// product: \"%s\"\n", static_cast<int>(d.productIndex),
          stringText(d, d.productIndex));
  // Without a serial text the descriptor names the index after the last string. With two strings
  // that is 3, the slot for which the strings table below gets a null entry.
  if (d.serialIndex)
    fprintf(out, "\t%d,\t\t\t// serial: \"%s\"\n", static_cast<int>(d.serialIndex),
            stringText(d, d.serialIndex));
  else
    fprintf(out, "\t%d,\t\t\t// Custom serial\n", static_cast<int>(d.strings.size() + 1));
  fprintf(out, "\t%d,\t\t\t// number of configurations\n\n", static_cast<int>(d.configs.size()));
  offset = 18;

  for (UsbConfig &c : d.configs) {
    // Kept for the configurations table, which is written after the array is complete.
    c.offset = offset;
    fprintf(out, "\t// Configuration %d\n\n", static_cast<int>(c.value));
    fprintf(out, "\t\t%d, 2,\t\t// %d byte configuration descriptor \n", 9, 9);
    fprintf(out,
            "\t\t0x%2.2X, 0x%2.2X,\t// total size of conf/interface/endpoint descriptors = %d\n",
            c.totalLength & 0xFFu, (c.totalLength >> 8) & 0xFFu, static_cast<int>(c.totalLength));
    fprintf(out, "\t\t%d,\t\t// number of interfaces in this configuration\n",
            static_cast<int>(c.interfaces.size()));
    fprintf(out, "\t\t%d,\t\t// configuration identifier\n", static_cast<int>(c.value));
    fprintf(out, "\t\t%d,\t\t// configuration name: \"%s\"\n", static_cast<int>(c.nameIndex),
            stringText(d, c.nameIndex));
    fprintf(out, "\t\t0x%2.2X,\t\t// attributes: ", c.attributes);
    // The same bits that parseConfig sets for WAKEUP and for "self".
    fputs(c.attributes & 0x20 ? "Wakeup=yes; " : "Wakeup=no; ", out);
    fputs(c.attributes & 0x40 ? "self powered\n" : "bus powered\n", out);
    fprintf(out, "\t\t0x%2.2X,\t\t// power=%dmA\n\n", c.maxPower, static_cast<int>(c.maxPower * 2));
    offset += 9;
    for (const UsbInterface &i : c.interfaces) {
      fprintf(out, "\t\t// Interface %d\n", static_cast<int>(i.number));
      fprintf(out, "\t\t\t%d, 4,\t\t// %d byte interface descriptor \n", 9, 9);
      fprintf(out, "\t\t\t%d,\t\t// interface identifier\n", static_cast<int>(i.number));
      fprintf(out, "\t\t\t0,\t\t// alternate identifier\n");
      fprintf(out, "\t\t\t%d,\t\t// number of endpoints\n", static_cast<int>(i.endpoints.size()));
      fprintf(out, "\t\t\t0x%2.2X,0x%2.2X,0x%2.2X,\t// class,subclass,protocol\n", i.cls,
              i.subclass, i.protocol);
      fprintf(out, "\t\t\t%d,\t\t// interface name: \"%s\"\n", static_cast<int>(i.nameIndex),
              stringText(d, i.nameIndex));
      offset += 9;
      for (const UsbEndpoint &e : i.endpoints) {
        fprintf(out, "\t\t\t// Endpoint %d\n", static_cast<int>(e.number));
        fprintf(out, "\t\t\t\t%d, 5,\t\t// %d byte endpoint descriptor \n", 7, 7);
        fprintf(out, "\t\t\t\t0x%2.2X,\t\t// Endpoint number (%s)\n", e.number | e.direction,
                e.direction ? "in" : "out");
        // The mask keeps the index within the four names.
        fprintf(out, "\t\t\t\t0x%2.2X,\t\t//%s\n", e.type, kTransferNames[e.type & 3]);
        fprintf(out, "\t\t\t\t0x%2.2X, 0x%2.2X,\t// Max packet size %d\n", e.packetSize & 0xFFu,
                (e.packetSize >> 8) & 0xFFu, static_cast<int>(e.packetSize));
        fprintf(out, "\t\t\t\t%d,\t\t// Latency/polling interval\n", static_cast<int>(e.interval));
        offset += 7;
      }
      // Functions follow the endpoints of their interface, whatever order the description had them
      // in.
      for (const UsbFunction &f : i.functions) {
        fprintf(out, "\n\t\t\t// Function descriptor\n");
        fprintf(out, "\t\t\t\t%d, 0x%X,\t// length and type\n\t\t\t", f.length, f.type);
        for (uint8_t b : f.data) fprintf(out, "0x%2.2X, ", b);
        fprintf(out, "\n\n");
        offset += 9;
      }
    }
  }

  std::vector<uint64_t> stringOffsets;
  fprintf(out, "\t// string descriptor 0: language ids\n");
  // Length 4, type 3 (string), then the language id 0x0409, low byte first.
  fprintf(out, "\t4, 3, 9, 4,\n");
  // Recorded before offset moves on, so that each entry points at the start of its descriptor.
  stringOffsets.push_back(offset);
  offset += 4;
  for (size_t s = 0; s < d.strings.size(); ++s) {
    const std::string &text = d.strings[s];
    fprintf(out, "\t// string descriptor %d: \"%s\"\n", static_cast<int>(s + 1), text.c_str());
    // Two header bytes and two for each character, which is written with a zero high byte: "abc"
    // takes 2 x 3 + 2 = 8.
    fprintf(out, "\t%d, 3, ", static_cast<int>(2 * text.size() + 2));
    for (char ch : text) fprintf(out, "%d, 0, ", static_cast<int>(static_cast<signed char>(ch)));
    fprintf(out, "\n");
    stringOffsets.push_back(offset);
    offset += 2 * text.size() + 2;
  }
  fprintf(out, "\n};\n");
  // The final offset goes into a comment, where it can be compared with the real size of the
  // array.
  fprintf(out, "// sizeof table above should be %lu\n\n", static_cast<unsigned long>(offset));

  fprintf(out, "// Access tables for this device\n");
  fprintf(out, "\nstatic USB_CONST unsigned char * USB_CONST\t%s_configurations[] =\n{\n", n);
  for (const UsbConfig &c : d.configs)
    fprintf(out, "\t%s_data+%u,\n", n, static_cast<unsigned>(c.offset));
  fprintf(out, "};\n");
  fprintf(out, "\nstatic USB_CONST unsigned short %s_conf_sizes[] =\n{\n", n);
  for (const UsbConfig &c : d.configs) fprintf(out, "\t%u,\n", c.totalLength);
  fprintf(out, "};\n");
  fprintf(out, "\nstatic USB_CONST unsigned char * USB_CONST\t%s_strings[] =\n{\n", n);
  // Entry 0 is the language descriptor, so string n lands at entry n and the indexes in the
  // descriptors can be used directly.
  for (uint64_t o : stringOffsets)
    fprintf(out, "\t%s_data+%lu,\n", n, static_cast<unsigned long>(o));
  size_t entries = stringOffsets.size();
  // The null entry holds the place of the serial number announced in the device descriptor, and it
  // counts in the table's string total.
  if (!d.serialIndex) {
    fprintf(out, "\t0,\n");
    ++entries;
  }
  fprintf(out, "};\n");
  fprintf(out, "USB_CONST USB_descriptor_table\t%s_table =\n{\n", n);
  fprintf(out, "\t%s_data,\n\t%s_configurations,\n\t%s_strings,\n\t%s_conf_sizes,", n, n, n, n);
  fprintf(out, "\t%u, %u,\n};\n", static_cast<unsigned>(d.configs.size()),
          static_cast<unsigned>(entries));
}

// The macro and the include come once at the top, then one group of tables for each device in the
// order of the description. The structure text is written inside a C comment and declares nothing.
void writeOutput(FILE *out) {
  fputs("#ifndef USB_CONST\n#define\tUSB_CONST\tconst\n#endif\n\n\n", out);
  fputs("#include\t<mvusb.h>\n\n", out);
  fputs("/* This structure is defined in mvusb.h, here for reference only\n\n", out);
  fputs(
      "typedef struct\n{\n\tUSB_CONST unsigned char *\t\t\t\tdevice,\n\t\t\t\t\t\t\t* USB_CONST "
      "*\tconfigurations,\n\t\t\t\t\t\t\t* USB_CONST *\tstrings;\n\tUSB_CONST unsigned "
      "short*\t\t\t\tconf_sizes;\n\tunsigned char\t\t\t\t\t\t\tconf_cnt, string_cnt;\n}\t"
      "USB_descriptor_table;\n",
      out);
  fputs("*/\n\n", out);
  for (UsbDevice &d : usbconfig.devices) writeDevice(out, d);
}

}  // namespace

// Returns 1 with the next meaningful line split into keyword and value, or 0 at the end of the
// file. Each call replaces the last pair, so a parser must use the value before it reads on.
int usb_next_line(void) {
  std::string line;
  for (;;) {
    line.clear();
    int c;
    // Tells a last line without a newline, which is still handled, from the end of the file.
    bool any = false;
    while ((c = getc(usbconfig.in)) != EOF) {
      any = true;
      if (c == '\n') break;
      // Characters over the limit are read but not kept, so the next call starts at a real line
      // start and the count stays right.
      if (line.size() < kLineLimit) line += static_cast<char>(c);
    }
    if (!any) return 0;
    // Blank lines and comments count too, since alerts give this number as the position in the
    // file.
    ++usbconfig.line;
    size_t cut = line.find_first_of("\r\n");
    if (cut != std::string::npos) line.resize(cut);
    size_t p = 0;
    while (p < line.size() && (line[p] == ' ' || (line[p] >= 9 && line[p] <= 13))) ++p;
    // "#" and ";" start a comment only as the first character after the blanks; further on they
    // belong to the value.
    if (p == line.size() || line[p] == '#' || line[p] == ';') continue;
    size_t sep = line.find_first_of(" =", p);
    usbconfig.keyword = line.substr(p, sep == std::string::npos ? std::string::npos : sep - p);
    // Cleared so that a keyword standing alone does not inherit the value of the line before.
    usbconfig.value.clear();
    if (sep != std::string::npos) {
      size_t v = sep + 1;
      while (v < line.size() && line[v] == '=') ++v;
      // The value ends at the next "=": "PRODUCT==Disk=x" gives "Disk". Blanks stay, so
      // "PACKETSIZE = 64" gives " 64", and readNumber skips the blank.
      size_t end = line.find('=', v);
      usbconfig.value = line.substr(v, end == std::string::npos ? std::string::npos : end - v);
    }
    return 1;
  }
}

// The index starts at 1 because string 0 is the language descriptor. Equal texts in one device
// share a descriptor: the same maker and product name both get index 1.
uint32_t usb_string_index(const std::string &text) {
  std::vector<std::string> &strings = device().strings;
  for (size_t i = 0; i < strings.size(); ++i)
    if (strings[i] == text) return static_cast<uint32_t>(i + 1);
  strings.push_back(text);
  return static_cast<uint32_t>(strings.size());
}

// Fills the device that usbconfig.current selects, so the caller must have added it first. Returns
// 1 at ENDDEVICE and 0 when the file ends inside the device.
int usbconfig_parse(const char *) {
  UsbDevice &d = device();
  // Configuration values start at 1, as 0 stands for the unconfigured state in USB.
  uint32_t nextConfig = 1;
  while (usb_next_line()) {
    uint64_t n = 0;
    if (is("USB")) {
      // The result is not needed: a bad version has been reported and leaves the old value in
      // place.
      versionValue(d.usbVersion);
    } else if (is("CLASS")) {
      classValue(d.cls, d.subclass, d.protocol);
    } else if (is("PACKETSIZE")) {
      if (numberValue(n)) {
        d.packetSize = static_cast<uint32_t>(n);
        if (n > 1024) badArgument("must be <= 1024");
      }
    } else if (is("VID") || is("PID") || is("RELEASE")) {
      if (numberValue(n)) (is("VID") ? d.vendor : is("PID") ? d.product : d.release) = n & 0xFFFF;
    } else if (is("MANUFACTURER")) {
      d.manufacturerIndex = textIndex();
    } else if (is("PRODUCT")) {
      d.productIndex = textIndex();
    } else if (is("SERIAL")) {
      d.serialIndex = textIndex();
    } else if (is("CONFIG")) {
      d.configs.emplace_back();
      // configs grows only at this keyword, so the reference holds while parseConfig fills the
      // block.
      UsbConfig &c = d.configs.back();
      c.value = nextConfig++;
      c.nameIndex = textIndex();
      if (!parseConfig(c)) return 0;
    } else if (is("ENDDEVICE")) {
      // The file's default applies when the device has no serial of its own. It is looked up in
      // this device's table, because indexes are per device. With neither, the index stays 0 and
      // the writer leaves the custom serial slot.
      if (!d.serialIndex && usbconfig.hasDefaultSerial)
        d.serialIndex = usb_string_index(usbconfig.defaultSerial);
      return 1;
    } else {
      unknownKeyword();
    }
  }
  return 0;
}

// Reads the whole description into usbconfig, then writes the C text. False means that one of the
// two files could not be opened; errors in the description are reported through alert_msg and do
// not change the result.
bool usbconfig_write(const char *description, const char *output) {
  usbconfig = UsbConfigState{};
  usbconfig.fileName = description;
  FILE *in = fopen(description, "r");
  if (!in) {
    alert_msg(msg::can_t_open_file_140, "USB", description);
    return false;
  }
  usbconfig.in = in;
  // The alerts get pointers into usbconfig and so follow the line count as it grows. They are
  // taken back after parsing, before a later run resets the state.
  alert_setLocation(usbconfig.fileName.c_str(), &usbconfig.line, nullptr, nullptr);
  while (usb_next_line()) {
    if (is("DEVICE")) {
      std::string name = usbconfig.value;
      size_t first = name.find_first_not_of(" \t");
      size_t last = name.find_last_not_of(" \t");
      // A name of blanks only has no first character to cut from; it becomes empty and is reported
      // as missing.
      name = first == std::string::npos ? std::string() : name.substr(first, last - first + 1);
      if (!isIdentifier(name)) badArgument(name.empty() ? "missing value" : "expected a C name");
      usbconfig.devices.emplace_back();
      // Set before the parser runs, since device() and usb_string_index work on the current
      // device.
      usbconfig.current = usbconfig.devices.size() - 1;
      usbconfig.devices.back().name = name;
      if (!usbconfig_parse(name.c_str())) break;
    } else if (is("SERIAL")) {
      if (usbconfig.value.size() > kStringLimit) badArgument("text longer than 126 characters");
      // Given outside the devices; it reaches those whose ENDDEVICE comes after this line.
      usbconfig.defaultSerial = usbconfig.value;
      usbconfig.hasDefaultSerial = true;
    } else {
      unknownKeyword();
    }
  }
  fclose(in);
  usbconfig.in = nullptr;
  alert_setLocation(nullptr, nullptr, nullptr, nullptr);
  // Opened after the description has been read, so one that cannot be opened leaves an existing
  // output file as it was.
  FILE *out = fopen(output, "w");
  if (!out) {
    alert_msg(msg::can_t_open_file_140, "USB output", output);
    return false;
  }
  writeOutput(out);
  fclose(out);
  return true;
}
