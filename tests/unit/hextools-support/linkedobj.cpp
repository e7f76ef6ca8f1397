// linkedobj: linked objects from their text form.
#include "linkedobj.h"

#include "objfmt.h"

#include <sstream>

namespace {

// White space is dropped before pairing, so "12 34" and "1234" give the same two bytes, and empty
// text succeeds with none. Bytes are appended to `out`; when a later pair is bad, the earlier ones
// stay there.
bool hex_bytes(const std::string &text, std::vector<uint8_t> &out) {
  std::string digits;
  for (char c : text)
    if (!isspace(static_cast<unsigned char>(c))) digits += c;
  if (digits.size() % 2) return false;
  for (size_t i = 0; i < digits.size(); i += 2) {
    char *end = nullptr;
    std::string pair = digits.substr(i, 2);
    unsigned long v = strtoul(pair.c_str(), &end, 16);
    // strtoul stops at the first character that is no hexadecimal digit, so "1G" leaves `end` on
    // the G.
    if (*end) return false;
    out.push_back(static_cast<uint8_t>(v));
  }
  return true;
}

// Reads the next word in base 16, so "100" is 256. Fails when the line has no word left or the
// word has other characters after its digits.
bool number(std::istringstream &in, uint32_t &v) {
  std::string word;
  if (!(in >> word)) return false;
  char *end = nullptr;
  v = static_cast<uint32_t>(strtoul(word.c_str(), &end, 16));
  return *end == '\0';
}

// Words are split at white space and so cannot be empty; "-" stands in for the empty name.
std::string name_word(const std::string &w) { return w == "-" ? std::string() : w; }

}  // namespace

// Each line is parsed, encoded into `buf` and appended to `bytes`. The first bad line stops the
// work, and records of earlier lines remain in `bytes`.
bool linked_build(const std::string &text, std::vector<uint8_t> &bytes, std::string &error) {
  std::istringstream lines(text);
  std::string line;
  // Byte order in force, carried from an ident line to the lines after it.
  ObjByteOrder order;
  ObjRecordBuf buf;
  unsigned lineNumber = 0;
  while (std::getline(lines, line)) {
    ++lineNumber;
    size_t hash = line.find('#');
    if (hash != std::string::npos) line.resize(hash);
    std::istringstream in(line);
    std::string kind;
    // Blank and comment lines are skipped but already counted, so error messages match the text's
    // own numbering.
    if (!(in >> kind)) continue;
    bool ok = true;
    buf.order = order;
    if (kind == "ident") {
      std::string big;
      in >> big;
      ObjIdent id;
      if (big == "big") {
        id.order.order32 = {3, 2, 1, 0};
        id.order.order16 = {1, 0};
      }
      id.machine = "KOR18";
      id.hasVersion = true;
      id.version = ObjVersion{3, 11};
      // `buf` received its order before this line was parsed, so the new one reaches it from the
      // next line on.
      order = id.order;
      ok = objfmt_encodeIdent(buf, id);
      if (ok) objfmt_appendRecord(bytes, buf);
    } else if (kind == "psect") {
      ObjPsect p;
      uint32_t flags = 0;
      ok = bool(in >> p.name) && number(in, flags);
      // Just the low 16 bits are kept: 12345 becomes 2345.
      p.flags = static_cast<uint16_t>(flags);
      if (ok) ok = objfmt_encodePsect(buf, p);
      if (ok) objfmt_appendRecord(bytes, buf);
    } else if (kind == "text" || kind == "fill") {
      ObjText t;
      ok = number(in, t.offset) && bool(in >> t.psect);
      t.psect = name_word(t.psect);
      if (ok && kind == "text") {
        // The remainder of the line is the data and may be empty.
        std::string rest;
        std::getline(in, rest);
        ok = hex_bytes(rest, t.data);
        if (ok) ok = objfmt_encodeText(buf, t);
        if (ok) objfmt_appendRecord(bytes, buf);
      } else if (ok) {
        uint32_t count = 0, value = 0;
        ok = number(in, count) && number(in, value);
        // Splits long fills into records of at most 256 bytes: a count of 240 (576 bytes) gives
        // 256, 256 and 64 bytes at offsets 0, 100 and 200 from the start. A count of 0 writes no
        // record.
        uint32_t chunk = 256;
        for (uint32_t done = 0; ok && done < count; done += chunk) {
          ObjText part = t;
          part.offset = t.offset + done;
          part.data.assign(std::min(chunk, count - done), static_cast<uint8_t>(value));
          ok = objfmt_encodeText(buf, part);
          if (ok) objfmt_appendRecord(bytes, buf);
        }
      }
    } else if (kind == "sym" || kind == "xsym") {
      uint32_t value = 0, flags = 0, sel = 0;
      std::string psect, name;
      ok = number(in, value) && number(in, flags);
      // The extra number of xsym stands between the flags and the psect, so it has to be read
      // here.
      if (ok && kind == "xsym") ok = number(in, sel);
      ok = ok && bool(in >> psect >> name);
      if (ok && kind == "sym") {
        // A record is opened for each line, so every entry gets a record of its own.
        objbuf_open(buf, OBJ_SYM);
        ok = objfmt_putSym(
            buf, ObjSymEntry{value, static_cast<uint16_t>(flags), name_word(psect), name});
      } else if (ok) {
        objbuf_open(buf, OBJ_XSYM);
        ok = objfmt_putXsym(buf, ObjXsymEntry{value, static_cast<uint16_t>(flags),
                                              static_cast<uint16_t>(sel), name_word(psect), name});
      }
      if (ok) objfmt_appendRecord(bytes, buf);
    } else if (kind == "reloc") {
      uint32_t offset = 0, type = 0;
      ObjRelocEntry e;
      ok = number(in, offset) && number(in, type) && bool(in >> e.name);
      e.offset = static_cast<uint16_t>(offset);
      e.type = static_cast<uint8_t>(type);
      // Opening before the check does no harm: the buffer reaches `bytes` only when the line was
      // read and encoded.
      objbuf_open(buf, OBJ_RELOC);
      if (ok) ok = objfmt_putReloc(buf, e);
      if (ok) objfmt_appendRecord(bytes, buf);
    } else if (kind == "segment") {
      ObjSegmentEntry e;
      uint32_t sel = 0;
      ok = number(in, e.length) && number(in, e.load) && number(in, sel) && number(in, e.link) &&
           bool(in >> e.name);
      e.selector = static_cast<uint16_t>(sel);
      objbuf_open(buf, OBJ_SEGMENT);
      if (ok) ok = objfmt_putSegment(buf, e);
      if (ok) objfmt_appendRecord(bytes, buf);
    } else if (kind == "start" || kind == "segstart") {
      ObjStart s;
      // Only the address is required; the psect read after it does not affect `ok`, so it may be
      // left out.
      ok = number(in, s.address);
      in >> s.psect;
      if (ok) ok = objfmt_encodeStart(buf, kind == "start" ? OBJ_START : OBJ_SEGSTART, s);
      if (ok) objfmt_appendRecord(bytes, buf);
    } else if (kind == "end") {
      ok = objfmt_encodeEnd(buf);
      if (ok) objfmt_appendRecord(bytes, buf);
    } else if (kind == "raw") {
      std::string rest;
      std::getline(in, rest);
      // Goes straight into `bytes` without a record around it, which lets a test write malformed
      // objects.
      ok = hex_bytes(rest, bytes);
    } else {
      ok = false;
    }
    if (!ok) {
      error = "line " + std::to_string(lineNumber) + ": cannot read \"" + line + "\"";
      return false;
    }
  }
  return true;
}
