// objspec: test objects from text and their records as text.
#include "objspec.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <sstream>

#include "objfmt.h"

namespace {

// Carries a parse error from the helpers below up to objspec_build and objspec_expr, which catch
// it and turn it into a false result with a message.
struct SpecError {
  std::string text;
};

// Being noreturn, it lets callers go straight on after a failed check: fninfoEntry, for one,
// dereferences its map iterator right after the test for the end.
[[noreturn]] void fail(const std::string &text) { throw SpecError{text}; }

// Splits at white space. Extraction with >> cannot yield an empty word, so the token "" (two
// quotes) stands for one: sym "" 0 plain gives four words, the second of them empty.
std::vector<std::string> words(const std::string &line) {
  std::vector<std::string> out;
  std::istringstream in(line);
  std::string w;
  while (in >> w) out.push_back(w == "\"\"" ? std::string() : w);
  return out;
}

// Always gives at least one piece, and a trailing semicolon gives an empty last one: "a;b;"
// becomes "a", "b" and "". Builder::entries drops the blank pieces.
std::vector<std::string> splitEntries(const std::string &rest) {
  std::vector<std::string> out;
  size_t start = 0;
  for (;;) {
    size_t semi = rest.find(';', start);
    out.push_back(rest.substr(start, semi == std::string::npos ? std::string::npos : semi - start));
    if (semi == std::string::npos) break;
    start = semi + 1;
  }
  return out;
}

// Base 0 takes the C prefixes, so 0x10 is 16 and 010 is 8. The test for an empty word is needed
// because strtoul stops at once on it with *end already the terminator, which would otherwise pass
// as 0.
uint32_t number(const std::string &w) {
  char *end = nullptr;
  unsigned long v = strtoul(w.c_str(), &end, 0);
  if (w.empty() || *end) fail("bad number \"" + w + "\"");
  return static_cast<uint32_t>(v);
}

// Names and plain numbers may be mixed: global|0x100 is OBJ_PSECT_GLOBAL with 0x100 or'ed in. One
// table serves both psect and symbol flags, so nothing here checks that a name suits the record it
// is used in.
uint32_t flags(const std::string &w) {
  static const std::map<std::string, uint32_t> names = {
      {"global", OBJ_PSECT_GLOBAL}, {"pure", OBJ_PSECT_PURE},     {"ovrld", OBJ_PSECT_OVRLD},
      {"abs", OBJ_PSECT_ABS},       {"bigseg", OBJ_PSECT_BIGSEG}, {"basepage", OBJ_PSECT_BASEPAGE},
      {"bit", OBJ_PSECT_BITSEG},    {"inpage", OBJ_PSECT_INPAGE}, {"note", OBJ_PSECT_NOTE},
      {"plain", OBJ_SYM_PLAIN},     {"stack", OBJ_SYM_STACK},     {"comm", OBJ_SYM_COMM},
      {"reg", OBJ_SYM_REG},         {"lineno", OBJ_SYM_LINENO},   {"filnam", OBJ_SYM_FILNAM},
      {"extern", OBJ_SYM_EXTERN},   {"local", OBJ_SYM_LOCAL},     {"redirect", OBJ_SYM_REDIRECT},
  };
  uint32_t v = 0;
  size_t start = 0;
  for (;;) {
    size_t bar = w.find('|', start);
    std::string part = w.substr(start, bar == std::string::npos ? std::string::npos : bar - start);
    auto it = names.find(part);
    // A part that is no known name goes to number(), so a misspelt flag or an empty part, as in
    // "global|", is reported as a bad number.
    v |= it != names.end() ? it->second : number(part);
    if (bar == std::string::npos) break;
    start = bar + 1;
  }
  return v;
}

// Reads the words from index from on, one byte to a word: AA BB is two bytes, while AABB exceeds
// 255 and fails. With no words left the result is empty, which callers accept as a record without
// data.
std::vector<uint8_t> hexBytes(const std::vector<std::string> &w, size_t from) {
  std::vector<uint8_t> out;
  for (size_t i = from; i < w.size(); ++i) {
    char *end = nullptr;
    unsigned long v = strtoul(w[i].c_str(), &end, 16);
    if (*end || v > 255) fail("bad byte \"" + w[i] + "\"");
    out.push_back(static_cast<uint8_t>(v));
  }
  return out;
}

// Turns tokens into items in the order written, without checking that operators have their
// operands. For example "sym:foo val:0x10 +" gives three items: the symbol foo, the value 16 and
// OBJ_RC_ADD.
ObjExpr expression(const std::vector<std::string> &w, size_t from) {
  static const std::map<std::string, uint8_t> ops = {
      {"+", OBJ_RC_ADD},     {"-", OBJ_RC_SUB},     {"*", OBJ_RC_MUL},   {"/", OBJ_RC_DIV},
      {"%", OBJ_RC_MOD},     {"<<", OBJ_RC_SHL},    {">>", OBJ_RC_SHR},  {"&", OBJ_RC_AND},
      {"|", OBJ_RC_OR},      {"^", OBJ_RC_XOR},     {"~", OBJ_RC_NOT},   {"neg", OBJ_RC_NEG},
      {"low", OBJ_RC_LOW},   {"high", OBJ_RC_HIGH}, {"bit", OBJ_RC_BIT}, {"arm8r", OBJ_RC_ARM8R},
      {"ashr", OBJ_RC_ASHR}, {"abs", OBJ_RC_ABS},
  };
  static const std::map<std::string, uint8_t> named = {
      {"psect", OBJ_RC_PSECT},        {"sym", OBJ_RC_SYMBOL},         {"key", OBJ_RC_KEY},
      {"defined", OBJ_RC_DEFINED},    {"relpsect", OBJ_RC_REL_PSECT}, {"relsym", OBJ_RC_REL_SYMBOL},
      {"segpsect", OBJ_RC_SEG_PSECT}, {"segsym", OBJ_RC_SEG_SYMBOL},
  };
  ObjExpr e;
  for (size_t i = from; i < w.size(); ++i) {
    const std::string &t = w[i];
    // The closing >= is kept in e.end and not as an item, and it stops the reading; without it
    // e.end keeps the default of ObjExpr.
    if (t == ">=") {
      e.end = OBJ_RC_GE;
      break;
    }
    ObjExprItem item;
    size_t colon = t.find(':');
    // Operators are matched as whole tokens before the prefixed forms are tried. The colon tests
    // compare exactly the text before the first colon, so a name may itself contain colons:
    // psect:a:b names "a:b".
    if (auto it = ops.find(t); it != ops.end()) {
      item.code = it->second;
    } else if (colon != std::string::npos && t.compare(0, colon, "val") == 0) {
      item.code = OBJ_RC_VAL;
      item.value = number(t.substr(colon + 1));
    } else if (colon != std::string::npos && t.compare(0, colon, "code") == 0) {
      // The code:N form puts in an operation code by number, including codes that neither table
      // names. Such an item gets no value or name from the token.
      item.code = static_cast<uint8_t>(number(t.substr(colon + 1)));
    } else if (colon != std::string::npos && named.count(t.substr(0, colon))) {
      item.code = named.at(t.substr(0, colon));
      item.name = t.substr(colon + 1);
    } else {
      fail("bad expression token \"" + t + "\"");
    }
    e.items.push_back(item);
  }
  return e;
}

// The first word picks the kind, and the kind decides which fields of the entry are filled; the
// others keep their defaults. The list must not be empty, which Builder::entries ensures by
// skipping blank entries.
ObjFninfoEntry fninfoEntry(const std::vector<std::string> &e) {
  static const std::map<std::string, uint8_t> kinds = {
      {"call", OBJ_FNCALL},     {"arg", OBJ_FNARG},       {"indir", OBJ_FNINDIR},
      {"addr", OBJ_FNADDR},     {"size", OBJ_FNSIZE},     {"root", OBJ_FNROOT},
      {"indarg", OBJ_FNINDARG}, {"sigarg", OBJ_FNSIGARG}, {"break", OBJ_FNBREAK},
  };
  auto it = kinds.find(e[0]);
  if (it == kinds.end()) fail("bad fninfo entry \"" + e[0] + "\"");
  ObjFninfoEntry f;
  f.kind = it->second;
  // The count includes the kind word, so "call f g" is 3. Each case calls this before it indexes
  // e, which keeps e[1] to e[3] within the list.
  auto want = [&](size_t n) {
    if (e.size() != n) fail("fninfo " + e[0] + ": wrong number of fields");
  };
  switch (f.kind) {
    case OBJ_FNCALL:
    case OBJ_FNARG:
    case OBJ_FNBREAK:
      want(3);
      f.name = e[1];
      f.name2 = e[2];
      break;
    case OBJ_FNINDIR:
    case OBJ_FNINDARG:
      want(3);
      f.name = e[1];
      f.sig = static_cast<uint16_t>(number(e[2]));
      break;
    case OBJ_FNSIZE:
      want(4);
      f.name = e[1];
      f.size1 = number(e[2]);
      f.size2 = number(e[3]);
      break;
    case OBJ_FNSIGARG:
      want(3);
      f.sig = static_cast<uint16_t>(number(e[1]));
      f.sig2 = static_cast<uint16_t>(number(e[2]));
      break;
    // The kinds left for this case are addr and root, which take a single name.
    default:
      want(2);
      f.name = e[1];
      break;
  }
  return f;
}

// Keyword arguments name=value after the positional ones.
std::map<std::string, std::string> keywords(const std::vector<std::string> &w, size_t from) {
  // Splits at the first equals sign, so a value may be empty or contain further ones. A repeated
  // keyword keeps its last value, and callers see the keywords in sorted order, not as written.
  std::map<std::string, std::string> out;
  for (size_t i = from; i < w.size(); ++i) {
    size_t eq = w[i].find('=');
    if (eq == std::string::npos) fail("expected name=value: \"" + w[i] + "\"");
    out[w[i].substr(0, eq)] = w[i].substr(eq + 1);
  }
  return out;
}

// Collects the object's bytes while line() is fed the text one line at a time. The byte order is
// carried from line to line: it starts at the default of ObjByteOrder and changes with each ident
// line, so an ident must come before the records that are to follow its order.
struct Builder {
  std::vector<uint8_t> out;
  ObjByteOrder order;

  void emit(ObjRecordBuf &buf) { objfmt_appendRecord(out, buf); }

  // For records put together piece by piece with the put functions. The objfmt_encode functions
  // are instead handed a buffer that has only its order set.
  void open(ObjRecordBuf &buf, uint8_t type) {
    buf.order = order;
    objbuf_open(buf, type);
  }

  // The encoders report failure by returning false; this turns it into a SpecError, so that no
  // partly built record is emitted.
  void need(bool ok, const std::string &what) {
    if (!ok) fail(what + " does not fit a record");
  }

  // Entries of one record, separated by ";".
  template <typename Put>
  void entries(uint8_t type, const std::string &rest, Put put) {
    // All entries go into one buffer and come out as one record: "reloc 0 1 a; 4 1 b" is a single
    // record with two relocations. A line with no entries still emits a record, with nothing put
    // in it.
    ObjRecordBuf buf;
    open(buf, type);
    for (const std::string &entry : splitEntries(rest)) {
      std::vector<std::string> w = words(entry);
      if (w.empty()) continue;
      put(buf, w);
    }
    emit(buf);
  }

  void line(const std::string &raw) {
    // A # starts a comment wherever it stands, so neither names nor lrtext can contain one.
    // Without a #, find gives npos and the whole line is kept.
    std::string text = raw.substr(0, raw.find('#'));
    std::vector<std::string> w = words(text);
    if (w.empty()) return;
    const std::string &kind = w[0];
    // Only white space can precede the first word, so the first match is the word itself. What
    // follows it stays unsplit for the kinds that need semicolons or exact blanks.
    std::string rest = text.substr(text.find(kind) + kind.size());
    ObjRecordBuf buf;
    buf.order = order;
    if (kind == "ident") {
      // A bare ident line gets this machine name and the current version; the keywords replace
      // them one by one, and version=none leaves the version out.
      ObjIdent id;
      id.machine = "KOR18";
      id.hasVersion = true;
      id.version = {OBJ_VERSION_MAJOR, OBJ_VERSION_MINOR};
      for (const auto &[k, v] : keywords(w, 1)) {
        if (k == "machine") {
          id.machine = v;
        } else if (k == "version") {
          if (v == "none") {
            id.hasVersion = false;
          } else {
            unsigned major = 0, minor = 0;
            if (sscanf(v.c_str(), "%u.%u", &major, &minor) != 2) fail("bad version");
            id.version = {static_cast<uint8_t>(major), static_cast<uint8_t>(minor)};
          }
        } else if (k == "order") {
          // The form is four digits, a comma and two digits. order=0123,01 gives order32 {0,1,2,3}
          // from characters 0 to 3 and order16 {0,1} from characters 5 and 6.
          if (v.size() != 7 || v[4] != ',') fail("bad order");
          for (int i = 0; i < 4; ++i) id.order.order32[i] = static_cast<uint8_t>(v[i] - '0');
          for (int i = 0; i < 2; ++i) id.order.order16[i] = static_cast<uint8_t>(v[5 + i] - '0');
        } else {
          fail("bad ident keyword " + k);
        }
      }
      need(objfmt_encodeIdent(buf, id), "IDENT");
      emit(buf);
      // Taken over only after the record is emitted, for the records that follow. An ident without
      // an order keyword sets the default order again, even if an earlier ident chose another.
      order = id.order;
    } else if (kind == "psect") {
      if (w.size() != 3) fail("psect NAME FLAGS");
      need(objfmt_encodePsect(buf, ObjPsect{static_cast<uint16_t>(flags(w[2])), w[1]}), "PSECT");
      emit(buf);
    } else if (kind == "xpsect") {
      if (w.size() < 2) fail("xpsect NAME ...");
      ObjXpsect xp;
      xp.name = w[1];
      // Both strings are marked present even when their keywords are missing; they are then empty.
      xp.hasClass = xp.hasWith = true;
      for (const auto &[k, v] : keywords(w, 2)) {
        if (k == "size")
          xp.size = number(v);
        else if (k == "reloc")
          xp.reloc = static_cast<uint16_t>(number(v));
        else if (k == "sel")
          xp.selector = static_cast<uint16_t>(number(v));
        else if (k == "space")
          xp.space = static_cast<uint8_t>(number(v));
        else if (k == "delta")
          xp.delta = static_cast<uint8_t>(number(v));
        else if (k == "type")
          xp.type = static_cast<uint8_t>(number(v));
        else if (k == "class")
          xp.className = v;
        else if (k == "with")
          xp.with = v;
        else
          fail("bad xpsect keyword " + k);
      }
      need(objfmt_encodeXpsect(buf, xp), "XPSECT");
      emit(buf);
    } else if (kind == "text") {
      if (w.size() < 3) fail("text PSECT OFFSET BYTES");
      // The line gives the psect before the offset, but ObjText is filled offset first. Three
      // words are enough and make a text record without data.
      ObjText t{number(w[2]), w[1], hexBytes(w, 3)};
      need(objfmt_encodeText(buf, t), "TEXT");
      emit(buf);
    } else if (kind == "reloc") {
      entries(OBJ_RELOC, rest, [&](ObjRecordBuf &b, const std::vector<std::string> &e) {
        if (e.size() < 3) fail("reloc OFFSET TYPE NAME|expr ...");
        ObjRelocEntry r;
        r.offset = static_cast<uint16_t>(number(e[0]));
        r.type = static_cast<uint8_t>(number(e[1]));
        // The word expr selects the expression form, so a plain relocation cannot refer to a
        // symbol of that name. The type is used as written and must suit the form, since
        // objspec_dump chooses between name and expression by the type alone.
        if (e[2] == "expr")
          r.expr = expression(e, 3);
        else
          r.name = e[2];
        need(objfmt_putReloc(b, r), "RELOC");
      });
    } else if (kind == "sym") {
      entries(OBJ_SYM, rest, [&](ObjRecordBuf &b, const std::vector<std::string> &e) {
        if (e.size() < 3) fail("sym NAME VALUE FLAGS [PSECT]");
        // The name comes first on the line but last in the structure. A symbol without a psect
        // gets an empty psect name.
        ObjSymEntry s{number(e[1]), static_cast<uint16_t>(flags(e[2])), e.size() > 3 ? e[3] : "",
                      e[0]};
        need(objfmt_putSym(b, s), "SYM");
      });
    } else if (kind == "signat") {
      entries(OBJ_SIGNAT, rest, [&](ObjRecordBuf &b, const std::vector<std::string> &e) {
        if (e.size() != 2) fail("signat SIG NAME");
        need(objfmt_putSignat(b, ObjSignatEntry{static_cast<uint16_t>(number(e[0])), e[1]}),
             "SIGNAT");
      });
    } else if (kind == "dabs") {
      entries(OBJ_DABS, rest, [&](ObjRecordBuf &b, const std::vector<std::string> &e) {
        if (e.size() < 3) fail("dabs SPACE ADDRESS SIZE [NAME]");
        ObjDabsEntry d{static_cast<uint8_t>(number(e[0])), number(e[1]), number(e[2]),
                       e.size() > 3 ? e[3] : ""};
        need(objfmt_putDabs(b, d), "DABS");
      });
    } else if (kind == "start" || kind == "segstart") {
      if (w.size() != 3) fail("start ADDRESS PSECT");
      need(objfmt_encodeStart(buf, kind == "start" ? OBJ_START : OBJ_SEGSTART,
                              ObjStart{number(w[1]), w[2]}),
           "START");
      emit(buf);
    } else if (kind == "psectlim") {
      if (w.size() != 3) fail("psectlim NAME LIMIT");
      need(objfmt_encodePsectLim(buf, ObjPsectLim{number(w[2]), w[1]}), "PSECTLIM");
      emit(buf);
    } else if (kind == "spacebase") {
      if (w.size() != 3) fail("spacebase SPACE ADDRESS");
      need(objfmt_encodeSpaceBase(buf,
                                  ObjSpaceBase{static_cast<uint8_t>(number(w[1])), number(w[2])}),
           "SPACEBASE");
      emit(buf);
    } else if (kind == "psectbound") {
      if (w.size() < 7) fail("psectbound NAME FLAGS START END SPACE DELTA [CLASS]");
      ObjPsectBound b;
      b.name = w[1];
      b.flags = static_cast<uint16_t>(flags(w[2]));
      b.start = number(w[3]);
      b.end = number(w[4]);
      b.space = static_cast<uint8_t>(number(w[5]));
      b.delta = static_cast<uint8_t>(number(w[6]));
      b.hasClass = true;
      b.className = w.size() > 7 ? w[7] : "";
      need(objfmt_encodePsectBound(buf, b), "PSECTBOUND");
      emit(buf);
    } else if (kind == "cond") {
      need(objfmt_encodeCondExpr(buf, expression(w, 1)), "COND_EXPR");
      emit(buf);
    } else if (kind == "fnconf") {
      if (w.size() < 4 || w.size() > 5) fail("fnconf PSECT LOCALPREFIX ARGPREFIX [DEPTH]");
      // The depth counts as present only when a fifth word is given; with four words hasDepth is
      // false and the depth stays 0.
      ObjFnconf c{w[1], w[2], w[3], w.size() == 5, 0};
      if (c.hasDepth) c.depth = static_cast<uint16_t>(number(w[4]));
      need(objfmt_encodeFnconf(buf, c), "FNCONF");
      emit(buf);
    } else if (kind == "fninfo") {
      entries(OBJ_FNINFO, rest, [&](ObjRecordBuf &b, const std::vector<std::string> &e) {
        need(objfmt_putFninfo(b, fninfoEntry(e)), "FNINFO");
      });
    } else if (kind == "fnalign") {
      if (w.size() < 2) fail("fnalign LIST NAME...");
      // Built by hand: the list number in 16 bits, then the names one after another. No count of
      // the names is written.
      open(buf, OBJ_FNALIGN);
      need(objbuf_put16(buf, static_cast<uint16_t>(number(w[1]))), "FNALIGN");
      for (size_t i = 2; i < w.size(); ++i) need(objbuf_putName(buf, w[i]), "FNALIGN");
      emit(buf);
    } else if (kind == "listreloc") {
      if (w.size() != 3) fail("listreloc RLF LISTING");
      need(objfmt_encodeListReloc(buf, ObjListReloc{w[1], w[2]}), "LISTRELOC");
      emit(buf);
    } else if (kind == "lrtext") {
      // Drops just the one separator after the kind, so further leading blanks belong to the text.
      std::string t = rest.size() > 1 ? rest.substr(1) : std::string();
      // Each backslash followed by n becomes one newline. A replacement never forms a new such
      // pair, so restarting the search from the beginning ends.
      for (size_t at; (at = t.find("\\n")) != std::string::npos;) t.replace(at, 2, "\n");
      open(buf, OBJ_LR_TEXT);
      need(objbuf_putText(buf, t), "LR_TEXT");
      emit(buf);
    } else if (kind == "lrreloc") {
      if (w.size() < 5) fail("lrreloc VALUE OFFSET TYPE DIGITS TOKEN...");
      ObjLrReloc f;
      f.value = number(w[1]);
      f.fieldOffset = static_cast<uint8_t>(number(w[2]));
      f.type = static_cast<uint8_t>(number(w[3]));
      f.digits = static_cast<uint8_t>(number(w[4]));
      f.expr = expression(w, 5);
      open(buf, OBJ_LR_RELOC);
      need(objfmt_putLrReloc(buf, f), "LR_RELOC");
      emit(buf);
    } else if (kind == "end") {
      objfmt_encodeEnd(buf);
      emit(buf);
    } else if (kind == "record") {
      if (w.size() < 2) fail("record TYPE BYTES");
      // Frames the bytes without the objfmt encoders, so a body can be one they would not produce.
      // The length is that of the body alone, low byte first whatever the current order: "record 7
      // AA BB" gives 02 00 07 AA BB.
      std::vector<uint8_t> body = hexBytes(w, 2);
      out.push_back(static_cast<uint8_t>(body.size() & 0xFF));
      out.push_back(static_cast<uint8_t>(body.size() >> 8));
      out.push_back(static_cast<uint8_t>(number(w[1])));
      out.insert(out.end(), body.begin(), body.end());
    } else if (kind == "header") {
      if (w.size() != 3) fail("header LENGTH TYPE");
      // Writes only the three bytes of a record header, with the length as stated and not checked
      // against what follows. Together with bytes lines this makes records whose length and body
      // disagree, or files that end too early.
      uint32_t length = number(w[1]);
      out.push_back(static_cast<uint8_t>(length & 0xFF));
      out.push_back(static_cast<uint8_t>(length >> 8));
      out.push_back(static_cast<uint8_t>(number(w[2])));
    } else if (kind == "bytes") {
      std::vector<uint8_t> b = hexBytes(w, 1);
      out.insert(out.end(), b.begin(), b.end());
    } else {
      fail("unknown line \"" + kind + "\"");
    }
  }
};

// Upper-case digits without padding: 0 is 0x0 and 255 is 0xFF. The longest result, 0xFFFFFFFF,
// fits the buffer with room to spare.
std::string hex(uint32_t v) {
  char b[16];
  snprintf(b, sizeof b, "0x%X", v);
  return b;
}

// Prints operation codes as numbers, so an addition shows as "code" with the value of OBJ_RC_ADD.
// This is output for comparison only: expression() wants code:N and does not read these tokens
// back.
std::string exprText(const ObjExpr &e) {
  std::string s;
  for (const ObjExprItem &item : e.items) {
    if (!s.empty()) s += ' ';
    s += "code" + std::to_string(item.code);
    if (item.code == OBJ_RC_VAL) s += ":" + hex(item.value);
    if (objfmt_exprOperand(item.code) == OBJ_OPERAND_NAME) s += ":" + item.name;
  }
  if (e.end == OBJ_RC_GE) s += " >=";
  return s;
}

}  // namespace

// Feeds the lines to a Builder. On failure it returns false with the number of the offending line,
// counted from 1 with blank and comment lines included, and leaves out untouched. An end record is
// not required; only what the text states is written.
bool objspec_build(const std::string &text, std::vector<uint8_t> &out, std::string &error) {
  Builder b;
  std::istringstream in(text);
  std::string line;
  int number = 0;
  try {
    while (std::getline(in, line)) {
      ++number;
      b.line(line);
    }
  } catch (const SpecError &e) {
    error = "line " + std::to_string(number) + ": " + e.text;
    return false;
  }
  out = std::move(b.out);
  return true;
}

// Parses a lone expression with the same tokens as a cond line. The error carries no line number,
// and out is assigned only when every token was understood.
bool objspec_expr(const std::string &tokens, ObjExpr &out, std::string &error) {
  try {
    out = expression(words(tokens), 0);
  } catch (const SpecError &e) {
    error = e.text;
    return false;
  }
  return true;
}

// Walks the records from the start and writes a line for each, or one per entry for records that
// hold several. A malformed record gets a line of its own and the walk goes on, but a record that
// cannot be read ends it with TRUNCATED.
std::string objspec_dump(const std::vector<uint8_t> &bytes) {
  std::ostringstream s;
  ObjByteOrder order;
  size_t pos = 0;
  ObjRecord rec;
  while (pos < bytes.size()) {
    // Moves pos past the record, which is what lets the loop end; the continue for malformed
    // records below relies on it too.
    ObjReadStatus st = objfmt_readRecordAt(bytes, pos, rec);
    if (st != OBJ_READ_OK) {
      s << "TRUNCATED\n";
      break;
    }
    const char *name = objfmt_recordName(rec.type);
    // Declared inside the loop, so that no field of an earlier record shows up in a later one.
    ObjDecoded d;
    // The order has to be known before the general decoding below, and it stays in force for the
    // records after this one until the next IDENT.
    if (rec.type == OBJ_IDENT) {
      objfmt_decodeIdent(rec.body, d.ident);
      order = d.ident.order;
    }
    if (objfmt_decodeRecord(rec, order, d) != OBJ_DECODE_OK) {
      s << (name ? name : "UNKNOWN") << " malformed length=" << rec.length << "\n";
      continue;
    }
    switch (rec.type) {
      case OBJ_IDENT: {
        const ObjIdent &id = d.ident;
        s << "IDENT order=";
        // The casts to int matter here and below: a uint8_t would be written as a character
        // instead of a number.
        for (uint8_t b : id.order.order32) s << int(b);
        s << ",";
        for (uint8_t b : id.order.order16) s << int(b);
        s << " machine=" << id.machine;
        if (id.hasVersion)
          s << " version=" << int(id.version.major) << "." << int(id.version.minor);
        s << "\n";
        break;
      }
      case OBJ_TEXT: {
        s << "TEXT address=" << hex(d.text.offset) << " psect=" << d.text.psect << " data=";
        // Room for a blank, two digits and the terminator. The blank goes before each byte but the
        // first, so 1 and 0xAB print as "01 AB".
        char b[4];
        for (size_t i = 0; i < d.text.data.size(); ++i) {
          snprintf(b, sizeof b, "%s%02X", i ? " " : "", d.text.data[i]);
          s << b;
        }
        s << "\n";
        break;
      }
      case OBJ_PSECT:
        s << "PSECT flags=" << hex(d.psect.flags) << " name=" << d.psect.name << "\n";
        break;
      case OBJ_RELOC:
        for (const ObjRelocEntry &e : d.relocs) {
          s << "RELOC offset=" << e.offset << " type=" << hex(e.type);
          if (objfmt_relocIsComplex(e.type))
            s << " expr=" << exprText(e.expr);
          else
            s << " name=" << e.name;
          s << "\n";
        }
        break;
      case OBJ_SYM:
        for (const ObjSymEntry &e : d.syms)
          s << "SYM value=" << hex(e.value) << " flags=" << hex(e.flags) << " psect=" << e.psect
            << " name=" << e.name << "\n";
        break;
      case OBJ_XSYM:
        for (const ObjXsymEntry &e : d.xsyms)
          s << "XSYM value=" << hex(e.value) << " flags=" << hex(e.flags)
            << " selector=" << hex(e.selector) << " psect=" << e.psect << " name=" << e.name
            << "\n";
        break;
      case OBJ_START:
      case OBJ_SEGSTART:
        s << name << " address=" << hex(d.start.address) << " psect=" << d.start.psect << "\n";
        break;
      case OBJ_SEGMENT:
        for (const ObjSegmentEntry &e : d.segments)
          s << "SEGMENT length=" << hex(e.length) << " load=" << hex(e.load)
            << " selector=" << hex(e.selector) << " link=" << hex(e.link) << " name=" << e.name
            << "\n";
        break;
      case OBJ_SIGNAT:
        for (const ObjSignatEntry &e : d.signats)
          s << "SIGNAT signature=" << hex(e.signature) << " name=" << e.name << "\n";
        break;
      case OBJ_END:
        s << "END\n";
        break;
      case OBJ_XPSECT: {
        const ObjXpsect &x = d.xpsect;
        s << "XPSECT name=" << x.name << " size=" << hex(x.size) << " reloc=" << x.reloc
          << " space=" << int(x.space) << " delta=" << int(x.delta) << " class=" << x.className
          << " with=" << x.with << "\n";
        break;
      }
      case OBJ_PSECTLIM:
        s << "PSECTLIM name=" << d.psectLim.name << " limit=" << hex(d.psectLim.limit) << "\n";
        break;
      case OBJ_PSECTBOUND: {
        const ObjPsectBound &b = d.psectBound;
        s << "PSECTBOUND name=" << b.name << " flags=" << hex(b.flags) << " start=" << hex(b.start)
          << " end=" << hex(b.end) << " space=" << int(b.space) << " delta=" << int(b.delta)
          << " class=" << b.className << "\n";
        break;
      }
      case OBJ_FNINFO:
        for (const ObjFninfoEntry &e : d.fninfo) {
          // The name is printed even when the kind has none, as for sigarg entries, while name2
          // appears only when it is not empty.
          s << "FNINFO kind=" << int(e.kind) << " name=" << e.name;
          if (!e.name2.empty()) s << " name2=" << e.name2;
          if (e.kind == OBJ_FNINDIR) s << " signature=" << hex(e.sig);
          if (e.kind == OBJ_FNSIZE) s << " sizes=" << e.size1 << "," << e.size2;
          s << "\n";
        }
        break;
      case OBJ_FNCONF:
        s << "FNCONF psect=" << d.fnconf.psect << " local=" << d.fnconf.localPrefix
          << " args=" << d.fnconf.argPrefix << " depth=" << d.fnconf.depth << "\n";
        break;
      case OBJ_DABS:
        for (const ObjDabsEntry &e : d.dabs)
          s << "DABS space=" << int(e.space) << " address=" << hex(e.address) << " size=" << e.size
            << " name=" << e.name << "\n";
        break;
      case OBJ_FNALIGN:
        for (const ObjFnalign &a : d.fnalign) {
          s << "FNALIGN list=" << a.list;
          for (const std::string &n : a.names) s << " " << n;
          s << "\n";
        }
        break;
      case OBJ_COND_EXPR:
        s << "COND_EXPR expr=" << exprText(d.condExpr) << "\n";
        break;
      case OBJ_LISTRELOC:
        s << "LISTRELOC rlf=" << d.listReloc.rlfPath << " list=" << d.listReloc.listPath << "\n";
        break;
      // Types without a case of their own, such as OBJ_LR_TEXT and OBJ_LR_RELOC, show only their
      // length. The name is null for a type that objfmt does not know, hence the fallback.
      default:
        s << (name ? name : "UNKNOWN") << " length=" << rec.length << "\n";
        break;
    }
  }
  return s.str();
}

// Builds a library in memory: the directory's size and the number of modules in 16 bits each, the
// directory, then the modules' bytes. Its numbers are low byte first whatever the byte order of
// the modules.
std::vector<uint8_t> objspec_library(const std::vector<LibraryModuleSpec> &modules) {
  auto put16 = [](std::vector<uint8_t> &b, size_t v) {
    b.push_back(static_cast<uint8_t>(v & 0xFF));
    b.push_back(static_cast<uint8_t>((v >> 8) & 0xFF));
  };
  auto put32 = [&](std::vector<uint8_t> &b, size_t v) {
    put16(b, v & 0xFFFF);
    put16(b, (v >> 16) & 0xFFFF);
  };
  // Kept apart until the end because the directory's size is written in front of both.
  std::vector<uint8_t> directory, bodies;
  for (const LibraryModuleSpec &m : modules) {
    // The module's symbols from its SYM records, with the byte order of its
    // IDENT record.
    std::vector<std::pair<uint8_t, std::string>> symbols;
    ObjByteOrder order;
    size_t pos = 0;
    ObjRecord rec;
    // Stops at the first record that cannot be read. The module is still stored whole, with the
    // symbols found up to that point, so a library can hold a damaged module.
    while (pos < m.bytes.size() && objfmt_readRecordAt(m.bytes, pos, rec) == OBJ_READ_OK) {
      if (rec.type == OBJ_IDENT) {
        ObjIdent id;
        if (objfmt_decodeIdent(rec.body, id) == OBJ_DECODE_OK) order = id.order;
      }
      if (rec.type != OBJ_SYM) continue;
      std::vector<ObjSymEntry> entries;
      objfmt_decodeSym(rec.body, order, entries);
      for (const ObjSymEntry &e : entries) {
        // The low four bits hold the symbol's kind, and the global flag is a separate bit of the
        // same word. A plain symbol is listed only if it is global; common and external ones are
        // listed regardless, and other kinds not at all.
        unsigned kind = e.flags & 0xF;
        bool global = (e.flags & OBJ_PSECT_GLOBAL) != 0;
        if (kind == OBJ_SYM_PLAIN && global)
          symbols.emplace_back(0, e.name);
        else if (kind == OBJ_SYM_COMM)
          symbols.emplace_back(2, e.name);
        else if (kind == OBJ_SYM_EXTERN)
          symbols.emplace_back(6, e.name);
      }
    }
    // Each symbol takes its name plus two bytes, the type in front and the zero behind: "foo" and
    // "ab" make 5 + 4 = 9. The module's own name is not counted.
    size_t listSize = 0;
    for (const auto &s : symbols) listSize += s.second.size() + 2;
    put16(directory, listSize);
    put16(directory, symbols.size());
    put32(directory, m.bytes.size());
    put32(directory, 0);
    directory.insert(directory.end(), m.name.begin(), m.name.end());
    directory.push_back(0);
    for (const auto &s : symbols) {
      directory.push_back(s.first);
      directory.insert(directory.end(), s.second.begin(), s.second.end());
      directory.push_back(0);
    }
    // The bodies must follow in the order of the directory entries, which hold each module's size
    // but no position.
    bodies.insert(bodies.end(), m.bytes.begin(), m.bytes.end());
  }
  std::vector<uint8_t> out;
  // Counts the directory without these four leading bytes. put16 keeps only the low 16 bits, so
  // the directory has to stay below 65536 bytes for its size to be right.
  put16(out, directory.size());
  put16(out, modules.size());
  out.insert(out.end(), directory.begin(), directory.end());
  out.insert(out.end(), bodies.begin(), bodies.end());
  return out;
}
