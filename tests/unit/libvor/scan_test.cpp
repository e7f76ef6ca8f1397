// Module scanning: the symbols and sizes of object modules written with the
// object-format writer (and damaged copies of them), and of p-code modules.
#include <string>
#include <vector>

#include "lvtest.h"
#include "scan.h"

namespace {

class Scan : public LibvorTest {
 protected:
  // The module's symbols as "D _a", "C _c", "U _x".
  static std::vector<std::string> symbols() {
    std::vector<std::string> out;
    for (const LvSymbol &s : libvor.symbols) {
      // The kind is the low part of the flag word: 0x10 gives 0, 0x12 gives 2 and 0x16 gives 6. A
      // symbol of another kind shows as "?", so one that slips into the list fails the comparison.
      char letter = s.kind == 0 ? 'D' : s.kind == 2 ? 'C' : s.kind == 6 ? 'U' : '?';
      out.push_back(std::string(1, letter) + " " + s.name);
    }
    return out;
  }
};

using Names = std::vector<std::string>;

// Read as a record header, these bytes would give a body length of 0xADDE, far above the 509 that
// a scan accepts, so a scan that went on past END would end with an error.
const Bytes kGarbage = {0xDE, 0xAD, 0xBE, 0xEF, 0x00};

// ident() returns a reference to the temporary builder; the move takes its bytes over before the
// temporary is gone.
ObjBuilder module() { return std::move(ObjBuilder().ident()); }

struct ObjectCase {
  const char *what;
  Bytes file;
  Names symbols;      // when the scan succeeds
  long size;          // module size, -1: the file's length
  int status;         // -1: the scan returns
  const char *error;  // a line the scan writes ("" for none); %s is the file
};

TEST_F(Scan, ObjectModules) {
  ObjBuilder full = module();
  // Six entries, of which three are expected: _local lacks the 0x10 bit, and _stk and _line have
  // it but are of kinds 1 and 4.
  full.sym({symEntry("_a", 0x10), symEntry("_c", 0x12, ""), symEntry("_x", 0x16, ""),
            symEntry("_local", 0x00), symEntry("_stk", 0x11), symEntry("_line", 0x14)})
      .end();
  // Taken before the tail is added, so the expected size leaves out the five garbage bytes.
  const long fullSize = static_cast<long>(full.bytes.size());
  ObjBuilder withTail = full;
  withTail.append(kGarbage);

  // 509 is the longest body accepted; the case with 510 further down is refused.
  std::vector<uint8_t> text509(509, 0x55);
  text509[4] = 0;  // empty psect name, then data

  // 8001 global definitions in SYM records that each hold what fits.
  ObjBuilder crowded = module();
  {
    ObjRecordBuf buf;
    objbuf_open(buf, OBJ_SYM);
    for (int i = 0; i <= 8000; ++i) {
      ObjSymEntry e = symEntry(("_s" + std::to_string(i)).c_str(), 0x10, "");
      // objfmt_putSym returns false when the entry no longer fits. The full record is then written
      // out, the buffer opened again and the same entry put a second time, so that no name is lost
      // from the count.
      if (!objfmt_putSym(buf, e)) {
        objfmt_appendRecord(crowded.bytes, buf);
        objbuf_open(buf, OBJ_SYM);
        objfmt_putSym(buf, e);
      }
    }
    // The last record is only partly filled and has not been written by the loop; without this its
    // symbols would be missing and the total could stay within the limit of 8000.
    objfmt_appendRecord(crowded.bytes, buf);
  }
  crowded.end();

  const ObjectCase cases[] = {
      {"globals of kinds 0, 2 and 6", full.bytes, {"D _a", "C _c", "U _x"}, -1, -1, ""},
      {"bytes after END are not part of the module",
       withTail.bytes,
       {"D _a", "C _c", "U _x"},
       fullSize,
       -1,
       ""},
      {"DABS labels define",
       module().dabs({{1, 0x20, 2, "_port"}, {1, 0x30, 1, ""}}).end().bytes,
       {"D _port"},
       -1,
       -1,
       ""},
      {"externals only",
       module().sym({symEntry("_x", 0x16, "")}).end().bytes,
       {"U _x"},
       -1,
       -1,
       "module %s defines no symbols (warning)\n"},
      {"a body of 509 bytes",
       module().raw(OBJ_TEXT, text509).end().bytes,
       {},
       -1,
       -1,
       "module %s defines no symbols (warning)\n"},
      {"no END record",
       module().sym({symEntry("_a", 0x10)}).bytes,
       {},
       0,
       6,
       "Bad object code format: %s: no end record found\n"},
      {"record type 24",
       module().raw(24, {}).end().bytes,
       {},
       0,
       6,
       "Bad object code format: %s: unknown record type: 24\n"},
      {"record type 0",
       module().raw(0, {}).end().bytes,
       {},
       0,
       6,
       "Bad object code format: %s: unknown record type: 0\n"},
      {"a body of 510 bytes",
       module().raw(OBJ_TEXT, Bytes(510, 0)).end().bytes,
       {},
       0,
       6,
       "Bad object code format: %s: record too long: 3+510\n"},
      {"a SYM body cut short",
       module().append({20, 0, OBJ_SYM, 0, 0, 0, 0, 0x10}).bytes,
       {},
       0,
       6,
       "Bad object code format: %s: incomplete symbol record\n"},
      {"a SYM name without NUL",
       module().raw(OBJ_SYM, {0, 0, 0, 0, 0x10, 0, 't', 0, '_', 'a'}).end().bytes,
       {},
       0,
       6,
       "Bad object code format: %s: incomplete symbol record\n"},
      {"a DABS body cut short",
       module().append({30, 0, OBJ_DABS, 1, 2, 3}).bytes,
       {},
       0,
       6,
       "Bad object code format: %s: incomplete dabs record\n"},
      {"another body cut short",
       module().append({9, 0, OBJ_PSECT, 0x10, 0}).bytes,
       {},
       0,
       6,
       "Bad object code format: %s: incomplete record\n"},
      {"an IDENT too short for its byte orders",
       ObjBuilder().raw(OBJ_IDENT, {0, 1, 2}).end().bytes,
       {},
       0,
       6,
       "Bad object code format: %s: incomplete ident record\n"},
      {"more than 8000 symbols", crowded.bytes, {}, 0, 6, "Too many symbols in %s\n"},
  };
  for (const ObjectCase &c : cases) {
    SCOPED_TRACE(c.what);
    // Byte orders from an IDENT stay in libvor from one scan to the next, so each case needs a new
    // state. That clears the end hook as well, which is why it is set again.
    libvor = {};
    libvor.endHook = [](int status) { throw LvEnded{status}; };
    std::string f = file("m.obj", c.file);
    // Stays 0 when the scan throws before the assignment; size and symbols are compared only for a
    // scan that returned.
    uint32_t size = 0;
    int status = run([&] { size = scan_object_module(f); });
    EXPECT_EQ(c.status, status);
    std::string expected = c.error;
    size_t at = expected.find("%s");
    if (at != std::string::npos) expected.replace(at, 2, f);
    EXPECT_EQ(expected, errors());
    if (c.status < 0) {
      EXPECT_EQ(c.symbols, symbols());
      EXPECT_EQ(c.size < 0 ? static_cast<long>(c.file.size()) : c.size, static_cast<long>(size));
    }
  }
}

TEST_F(Scan, TheFirstIdentFixesTheByteOrders) {
  // With these orders the flag word 0x0010 is stored as 00 10. Read little-endian it would be
  // 0x1000, without the 0x10 bit, and _a would not be listed.
  const uint8_t big[6] = {3, 2, 1, 0, 1, 0};
  const ObjByteOrder bigOrder{{3, 2, 1, 0}, {1, 0}};
  // A flag word written big-endian is read by the IDENT's 16-bit order.
  std::string a =
      file("a.obj", ObjBuilder().ident(big).sym({symEntry("_a", 0x10)}, bigOrder).end().bytes);
  EXPECT_EQ(-1, run([&] { scan_object_module(a); }));
  EXPECT_EQ(Names{"D _a"}, symbols());
  EXPECT_EQ("", errors());
  // A second module of the run with other byte orders is refused.
  std::string b = file("b.obj", module().sym({symEntry("_b", 0x10)}).end().bytes);
  // libvor is deliberately not reset after the first scan: the orders it kept are what the default
  // ones of module() are compared with.
  EXPECT_EQ(6, run([&] { scan_object_module(b); }));
  EXPECT_EQ("Bad object code format: " + b + ": ident records do not match\n", errors());
  // Before any IDENT the flags are little-endian.
  libvor = {};
  libvor.endHook = [](int status) { throw LvEnded{status}; };
  std::string c = file("c.obj", ObjBuilder().sym({symEntry("_c", 0x10)}).end().bytes);
  EXPECT_EQ(-1, run([&] { scan_object_module(c); }));
  EXPECT_EQ(Names{"D _c"}, symbols());
}

TEST_F(Scan, AMissingModuleFile) {
  // path() only forms the name and creates nothing. A file that cannot be opened ends the run with
  // status 2, a badly formed one with 6.
  EXPECT_EQ(2, run([&] { scan_object_module(path("none.obj")); }));
  EXPECT_EQ("Can't open " + path("none.obj") + "\n", errors());
}

struct PcodeCase {
  const char *what;
  std::string text;
  Names symbols;
};

const std::string kHeader = "Version 3.2 MORVEN Software Intermediate Code\n";

TEST_F(Scan, PcodeModules) {
  // The 2047 filler characters use up one line, so the "[v" that follows them opens the next piece
  // and counts as a definition, though no newline stands before it.
  const std::string longLine = std::string(2047, 'x') + "[v _long `i ~T0 @X0 1 e ]\n";
  // The sixth field is 1 for a definition, 0 for a declaration, or "->" with an array count after
  // it; an "e" among the flags makes the symbol external. A declaration counts once an "[i" line
  // of the same name follows, and one name waits at a time: after _p and then _r, "[i _p" matches
  // nothing and "[i _r" gives "D _r".
  const PcodeCase cases[] = {
      {"an external definition", "[v _a `i ~T0 @X0 1 e ]\n", {"D _a"}},
      {"a function", "[v _f `(i ~T0 @X0 1 ef ]\n{\n}\n", {"D _f"}},
      {"a static definition", "[v _s `i ~T0 @X0 1 s ]\n", {}},
      {"a declaration defined by its initialiser",
       "[v _d `i ~T0 @X0 0 e ]\n[i _d\n-> 5 `i\n]\n",
       {"D _d"}},
      {"a declaration alone", "[v _e `i ~T0 @X0 0 e ]\n", {}},
      {"an initialiser of another name", "[v _p `i ~T0 @X0 0 e ]\n[i _q\n]\n", {}},
      {"the later declaration waits",
       "[v _p `i ~T0 @X0 0 e ]\n[v _r `i ~T0 @X0 0 e ]\n[i _p\n]\n[i _r\n]\n",
       {"D _r"}},
      {"an array declared with the arrow",
       "[v _arr `i ~T0 @X0 -> 0 `x e ]\n[i _arr\n]\n",
       {"D _arr"}},
      {"an array defined with the arrow", "[v _b `i ~T0 @X0 -> 10 `i e ]\n", {"D _b"}},
      {"a root name", "[v $root$_main `(v ~T0 @X0 0 e ]\n", {"D $root$_main"}},
      {"fewer than six fields", "[v _x `i ~T0 e ]\n", {}},
      {"no field after the sixth", "[v _x `i ~T0 @X0 1\n", {}},
      {"tabs separate fields", "[v\t_t\t`i\t~T0\t@X0\t1\te\t]\n", {"D _t"}},
      {"a line longer than 2047 characters goes on as the next", longLine, {"D _long"}},
  };
  for (const PcodeCase &c : cases) {
    SCOPED_TRACE(c.what);
    std::string f = file("m.vem", kHeader + c.text);
    uint32_t size = 0;
    EXPECT_EQ(-1, run([&] { size = scan_object_module(f); }));
    // libvor is not reset between these cases, so this also shows that a scan does not keep the
    // symbols of the module before it.
    EXPECT_EQ(c.symbols, symbols());
    EXPECT_EQ(kHeader.size() + c.text.size(), size);
    EXPECT_EQ(c.symbols.empty() ? "module " + f + " defines no symbols (warning)\n" : "", errors());
  }
}

TEST_F(Scan, PcodeSymbolNamesTheDirectoryCannotHold) {
  // The underscore and 1023 letters make a name of 1024 characters.
  std::string f = file("m.vem", kHeader + "[v _" + std::string(1023, 'n') + " `i ~T0 @X0 1 e ]\n");
  EXPECT_EQ(6, run([&] { scan_pcode_module(f); }));
  EXPECT_EQ("Bad object code format: " + f + ": symbol name too long\n", errors());
}

TEST_F(Scan, WarningsFollowTheOptions) {
  // A header alone defines no symbols and would bring the warning. The first pass sets noWarnings
  // and the second quiet, never both, so either option has to silence it by itself.
  std::string f = file("m.vem", kHeader);
  for (int option = 0; option < 2; ++option) {
    libvor.noWarnings = option == 0;
    libvor.quiet = option == 1;
    EXPECT_EQ(-1, run([&] { scan_pcode_module(f); }));
    EXPECT_EQ("", errors());
  }
}

}  // namespace
