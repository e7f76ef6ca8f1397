/*
 * Works out what a library directory has to say about a module file: its size and its symbols.
 * Both scanners clear libvor.symbols, refill it through enter and return a byte count, so a caller
 * must use the list before the next scan. Object files go record by record, with the byte orders
 * passing from check_ident to the symbol decoders through libvor.identOrder; p-code files go line
 * by line, with one name held over until its initialiser turns up. Failures are not return values:
 * they leave through the noreturn error functions.
 */
#include "scan.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "library.h"
#include "osdep.h"

namespace {

// Enters a symbol of the module being scanned.
void enter(const std::string &file, const std::string &name, uint8_t kind) {
  // Tested before the push, so 8000 symbols fit and the next one ends the run.
  if (libvor.symbols.size() >= LV_MAX_SYMBOLS)
    lv_fail(LV_FORMAT_ERROR, "Too many symbols in %s", file.c_str());
  if (name.size() > LV_SYMBOL_NAME_MAX) lv_formatError(file, "symbol name too long");
  libvor.symbols.push_back({name, kind});
}

// Until an IDENT record has been seen this gives the initial 0,1,2,3 and 0,1 of identOrder, which
// is little-endian.
ObjByteOrder runOrder() {
  ObjByteOrder order;
  for (int i = 0; i < 4; ++i) order.order32[i] = libvor.identOrder[i];
  order.order16[0] = libvor.identOrder[4];
  order.order16[1] = libvor.identOrder[5];
  return order;
}

// Externals do not count: a module that only refers to symbols still gets the warning.
bool definesSomething() {
  for (const LvSymbol &s : libvor.symbols)
    if (s.kind == LV_KIND_DEFINED || s.kind == LV_KIND_COMMON) return true;
  return false;
}

// The directory stores the size as a u32, so the scanners add up in 64 bits and a sum past that
// range is caught here instead of wrapping.
uint32_t checkedSize(const std::string &file, uint64_t size) {
  if (size > UINT32_MAX) lv_formatError(file, "module too large");
  return static_cast<uint32_t>(size);
}

// Closes the file on every way out of a scan.
struct OpenFile {
  FILE *f;
  // Opens the path lv_readPath gives, but messages keep the name the user typed. lv_fail does not
  // return, so a constructed OpenFile has an open file to close.
  explicit OpenFile(const std::string &name) : f(std::fopen(lv_readPath(name).c_str(), "rb")) {
    if (!f) lv_fail(LV_CANT_OPEN, "Can't open %s", name.c_str());
  }
  ~OpenFile() { std::fclose(f); }
  OpenFile(const OpenFile &) = delete;
  OpenFile &operator=(const OpenFile &) = delete;
};

// The fields of a p-code line: runs of characters other than blanks, tabs
// and newlines.
bool isSeparator(char c) { return c == ' ' || c == '\t' || c == '\n'; }

std::vector<std::string> fieldsOf(const std::string &line) {
  std::vector<std::string> fields;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && isSeparator(line[i])) ++i;
    size_t start = i;
    while (i < line.size() && !isSeparator(line[i])) ++i;
    // Trailing separators leave i equal to start, so no empty field is stored and callers may look
    // at the first character of each field.
    if (i > start) fields.push_back(line.substr(start, i - start));
  }
  return fields;
}

}  // namespace

void check_ident(const std::string &file, const ObjRecord &rec, ObjReadStatus status) {
  // The six byte-order bytes must be there to be compared.
  if (status != OBJ_READ_OK || rec.body.size() < 6) lv_formatError(file, "incomplete ident record");
  if (!libvor.haveIdent) {
    // Kept as read, without a test that they form a permutation; the objfmt getters mask each
    // position into its field.
    std::memcpy(libvor.identOrder, rec.body.data(), 6);
    libvor.haveIdent = true;
    return;
  }
  if (std::memcmp(libvor.identOrder, rec.body.data(), 6) != 0)
    lv_formatError(file, "ident records do not match");
}

uint32_t scan_object_module(const std::string &file) {
  if (std::strcmp(osdep_extension(file.c_str()), ".vem") == 0) return scan_pcode_module(file);
  OpenFile in(file);
  libvor.symbols.clear();
  uint64_t size = 0;
  ObjRecord rec;
  char reason[64];
  for (;;) {
    ObjReadStatus status = objfmt_readRecord(in.f, rec);
    // Must come before the tests on rec: without a full header, objfmt_readRecord leaves type and
    // length as they were.
    if (status == OBJ_READ_EOF || status == OBJ_READ_SHORT_HEADER)
      lv_formatError(file, "no end record found");
    if (rec.type == 0 || rec.type > OBJ_PSECTBOUND) {
      std::snprintf(reason, sizeof reason, "unknown record type: %d", rec.type);
      lv_formatError(file, reason);
    }
    if (rec.length > OBJ_MAX_BODY) {
      std::snprintf(reason, sizeof reason, "record too long: %d+%d", 3, rec.length);
      lv_formatError(file, reason);
    }
    size += OBJ_HEADER_SIZE + rec.length;
    bool complete = status == OBJ_READ_OK;
    switch (rec.type) {
      case OBJ_SYM: {
        std::vector<ObjSymEntry> entries;
        if (!complete || objfmt_decodeSym(rec.body, runOrder(), entries) != OBJ_DECODE_OK)
          lv_formatError(file, "incomplete symbol record");
        for (const ObjSymEntry &e : entries) {
          unsigned low = e.flags & 0xFF;
          unsigned kind = low & OBJ_SYM_KIND_MASK;
          // The low flag byte holds both the kind and the global bit; local symbols and other
          // kinds stay out of the directory.
          if ((low & OBJ_SYM_GLOBAL) &&
              (kind == LV_KIND_DEFINED || kind == LV_KIND_COMMON || kind == LV_KIND_EXTERNAL))
            enter(file, e.name, static_cast<uint8_t>(kind));
        }
        break;
      }
      case OBJ_DABS: {
        std::vector<ObjDabsEntry> entries;
        if (!complete || objfmt_decodeDabs(rec.body, runOrder(), entries) != OBJ_DECODE_OK)
          lv_formatError(file, "incomplete dabs record");
        for (const ObjDabsEntry &e : entries)
          if (!e.name.empty()) enter(file, e.name, LV_KIND_DEFINED);
        break;
      }
      case OBJ_IDENT:
        check_ident(file, rec, status);
        break;
      case OBJ_END:
        // Reading stops at END, so bytes after it are neither checked nor counted.
        if (!definesSomething()) lv_warning("module %s defines no symbols", file.c_str());
        return checkedSize(file, size);
      default:
        if (!complete) lv_formatError(file, "incomplete record");
        break;
    }
  }
}

uint32_t scan_pcode_module(const std::string &file) {
  OpenFile in(file);
  libvor.symbols.clear();
  uint64_t size = 0;
  bool pending = false;
  std::string pendingName;
  std::string line;
  bool atEnd = false;
  while (!atEnd) {
    // A line of at most 2047 characters; a longer one goes on as the next.
    line.clear();
    for (;;) {
      int c = std::getc(in.f);
      if (c == EOF) {
        atEnd = true;
        break;
      }
      // Counts each byte, separators included, so the sum is the length of the file.
      ++size;
      line += static_cast<char>(c);
      if (c == '\n' || line.size() == 2047) break;
    }
    std::vector<std::string> f = fieldsOf(line);
    if (f.empty()) continue;
    // An initialiser for another name is passed over and the wait goes on.
    if (pending && f[0] == "[i") {
      if (f.size() > 1 && f[1] == pendingName) {
        enter(file, pendingName, LV_KIND_DEFINED);
        pending = false;
      }
      continue;
    }
    if (f[0] != "[v" || f.size() < 6) continue;
    const std::string &n = f[1];
    size_t fi = 5;
    if (f[fi] == "->") fi = 6;  // the field after the arrow; the one after it is passed over
    // With "->" in field 5 the two fields used are 6 and 8, so nine fields are needed; without it
    // they are 5 and 6, and seven are enough.
    size_t gi = f[5] == "->" ? fi + 2 : fi + 1;
    if (fi >= f.size() || gi >= f.size()) continue;
    const std::string &F = f[fi];
    const std::string &G = f[gi];
    if (F[0] == '0' && n[0] != '$') {
      // Declared here, defined by a later initialiser record.
      if (G[0] == 'e') {
        // One name waits at a time; a later declaration of this sort replaces it.
        pending = true;
        pendingName = n;
      }
    } else if (G[0] == 'e') {
      enter(file, n, LV_KIND_DEFINED);
      pending = false;
    }
  }
  if (libvor.symbols.empty()) lv_warning("module %s defines no symbols", file.c_str());
  return checkedSize(file, size);
}
