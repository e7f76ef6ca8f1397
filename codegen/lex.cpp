// lex: the p-code reader: bytes, tokens, position records and source files,
// the file header, block levels, the record loop and the line map.
#include "pcode.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "alert.h"
#include "hash.h"
#include "msgids.h"
#include "osdep.h"
#include "pcodescramble.h"
#include "registry.h"
#include "stringcache.h"
#include "vector.h"
#include "zvdebug.h"
#include "zvinstdir.h"

#include "cg_funcrec.h"
#include "cg_node.h"
#include "cg_run.h"
#include "cg_select.h"
#include "cg_symbol.h"
#include "mach.h"
#include "pragma.h"
#include "records.h"

// Splits p-code from a file or a text in memory into tokens and hands each record to its handler.
// readPcode drives the work: it takes a token, picks the handler by record kind, and the handler
// reads on from the same input. Position records are consumed inside readToken, so reading a token
// may change the current file and line. The token buffer and the single pushed-back token are
// shared through pcode_reader, so a token's text lasts only until the next read. Opening and
// closing blocks moves cg_sym.curlevel, and the return to level 1 completes a function.
PcodeReaderState pcode_reader;

namespace {

constexpr int END = -1;

bool isSpace(int c) { return (c >= 9 && c <= 13) || c == 32; }

// One byte of the input, END at its end.
int readByte(PcodeInput *in) {
  for (;;) {
    // A negative count means no limit, as the input constructors below set it. Only stream bytes
    // are counted down; a text input ends at its NUL byte.
    if (in->left == 0) return END;
    if (in->stream == nullptr) {
      if (in->text == nullptr || *in->text == '\0') return END;
      return static_cast<unsigned char>(*in->text++);
    }
    int c = getc(in->stream);
    if (c == EOF) return END;
    if (in->left > 0) --in->left;
    // Decoding comes before the carriage return test, which needs the plain value. Dropped
    // carriage returns are decoded and counted too, so the scramble counter and the remaining
    // length stay in step with the stream.
    if (in->descramble) c = pcodeScrambleByte(static_cast<uint8_t>(c), &in->counter);
    if (c == 13) continue;
    return c;
  }
}

// The version header of a file input: the first line as it stands.
void readHeader(PcodeInput *in) {
  std::string line;
  while (line.size() < 79 && in->left != 0) {
    // The header bypasses readByte, so its bytes are neither descrambled nor passed through the
    // scramble counter, even when the rest of the input is scrambled.
    int c = getc(in->stream);
    if (c == EOF) break;
    if (in->left > 0) --in->left;
    line += static_cast<char>(c);
    if (c == '\n') break;
  }
  unsigned major = 0, minor = 0;
  bool parsed = sscanf(line.c_str(), "Version %u.%u", &major, &minor) == 2;
  pcode_reader.versionMajor = parsed ? major : 0;
  pcode_reader.versionMinor = parsed ? minor : 0;
  // Versions 3.2 and 4.0 pass. A line that does not parse is recorded as 0.0, which pcodeIsV32
  // does not take for 3.2.
  bool accepted = parsed && ((major == 3 && minor == 2) || (major == 4 && minor == 0));
  if (!accepted) alert_msg(msg::incompatible_intermediate_code_version_should_be, 4, 0);
  setSourceFile("");
}

bool exists(const char *path) { return path != nullptr && osdep_exists(path); }

// The current directory, interned.
const char *currentDir(void) {
  char *cwd = osdep_getcwd();
  const char *interned = cwd != nullptr ? cache_string(cwd) : nullptr;
  free(cwd);
  return interned;
}

// The file a position record names, first existing path wins.
const char *resolveFileName(const char *given, bool installRelative) {
  // An install-relative name is tried under the root directory alone; the searches below are for
  // ordinary names.
  if (installRelative) {
    const char *root = reg_instdir(REG_ROOT);
    if (osdep_isAbsolute(given) || root == nullptr) return given;
    const char *path = cache_joinPath(root, given);
    return exists(path) ? path : given;
  }
  if (exists(given)) return given;
  const char *cwd = currentDir();
  const char *dirs[] = {cwd, zvinstdir(ZVINSTDIR_KOR)};
  for (const char *dir : dirs) {
    const char *candidate = dir != nullptr ? cache_joinPath(dir, given) : nullptr;
    if (exists(candidate)) return candidate;
  }
  // The last attempt for a header drops its directories: "sub/defs.h" is looked up as "defs.h" in
  // the current directory, then in the two include directories.
  if (cache_endsWithNoCase(given, ".h")) {
    const char *base = osdep_basename(given);
    const char *includeDirs[] = {cwd, reg_instdir(REG_STDINC), reg_instdir(REG_INCLUDE)};
    for (const char *dir : includeDirs) {
      const char *candidate = dir != nullptr ? cache_joinPath(dir, base) : nullptr;
      if (exists(candidate)) return candidate;
    }
  }
  // A name that was found nowhere is returned unchanged, so positions still carry the name from
  // the record.
  return given;
}

// A position record: the token after its quote(s), the byte that ended it.
void positionRecord(PcodeInput *in, const char *token, int terminator) {
  const char *p = token + 1;
  bool installRelative = false;
  if (*p == '"') {
    installRelative = true;
    ++p;
  }
  uint64_t line = 0;
  while (*p >= '0' && *p <= '9') {
    line = line * 10 + static_cast<uint64_t>(*p++ - '0');
    // Clamping at each digit keeps the sum from overflowing and the line within a positive int,
    // which matters because setSourceFile hands the line to the message system as an int.
    if (line > 0x7FFFFFFF) line = 0x7FFFFFFF;
  }
  pcode_reader.curLine = static_cast<uint32_t>(line);
  // A record that ends right after the number changes the line and keeps the current file.
  if (terminator == '\n' || terminator == END) return;
  // The name runs to the next control character from tab to carriage return, not to a space, so
  // file names may contain spaces.
  std::string name;
  for (int c = readByte(in); c != END && !(c >= 9 && c <= 13); c = readByte(in))
    name += static_cast<char>(c);
  // A name holds no NUL byte: the name ends there.
  const char *given = cache_string(name.c_str());
  if (*given != '\0') setSourceFile(resolveFileName(given, installRelative));
}

// One change to the symbol table, noted while the table is walked and applied by levelPop
// afterwards, so that the walk does not meet its own modifications.
struct LevelChange {
  const char *key;
  CgSymbol *restored;  // the shadowed symbol put back, or null to remove the name
};

int collectLevelChange(void *arg, void *key, void *value) {
  auto *changes = static_cast<std::vector<LevelChange> *>(arg);
  CgSymbol *sym = static_cast<CgSymbol *>(value);
  // levelPop has already lowered the level, so symbols above the new level are the ones going out
  // of scope.
  if (sym->s_level <= cg_sym.curlevel) return 0;
  // The symbolic-debug file gives a nested block the lines it spans.
  if (sym->s_blockend == 0) sym->s_blockend = pcode_reader.curLine;
  // Follows the shadowed declarations to the nearest one still in scope. For a name declared at
  // levels 1, 2 and 3, closing level 3 brings back the one of level 2.
  CgSymbol *outer = sym->s_outer;
  while (outer != nullptr && outer->s_level > cg_sym.curlevel) outer = outer->s_outer;
  changes->push_back({static_cast<const char *>(key), outer});
  return 0;
}

void freeNodes(vector *nodes) {
  for (uint32_t i = 0; i < vec_size(nodes); ++i)
    nodeFree(static_cast<CgNode *>(vec_elementAt(nodes, i)));
  vec_destroy(nodes);
}

// An expression record: its tree goes to the function being read.
void expressionRecord(PcodeInput *in) {
  // The tree is read before the function is checked, so even a record that gets dropped is
  // consumed and the record loop goes on behind it.
  vector *nodes = vec_new();
  readExprRecord(in, nodes);
  if (!pcode_reader.functionOpen) {
    if (cg_run.curFunc == nullptr) {
      // No function to hand the tree to: the record is dropped.
      pcodeError();
      freeNodes(nodes);
      expectChar(in, ']');
      return;
    }
    // The first expression of a function creates its record; functionOpen then stays set until
    // functionEnd.
    pcode_reader.funcRec = new_func(cg_run.curFunc);
    pcode_reader.functionOpen = true;
  }
  func_addExpr(pcode_reader.funcRec, nodes);
  expectChar(in, ']');
}

void inlineAssembly(PcodeInput *in) {
  CgNode *tree = asmStatement(in);
  if (tree == nullptr) return;
  // Inside a function the statement joins the expressions in order. At file level it goes to the
  // code generator at once, except in a feature pass.
  if (pcode_reader.functionOpen) {
    vector *one = vec_new();
    vec_add(one, tree);
    func_addExpr(pcode_reader.funcRec, one);
  } else if (!cg_run.featurePass) {
    cg_genTree(tree);
  }
}

// "}" that brings the level back to the file level: the function's body is
// complete.
void functionEnd(void) {
  CgSymbol *fn = cg_run.curFunc;
  if (fn == nullptr) {
    pcodeError();
  } else {
    if (pcode_reader.function_list == nullptr) pcode_reader.function_list = vec_new();
    vec_add(pcode_reader.function_list, fn);
    fn->s_lastline = pcode_reader.curLine;
  }
  DB_ASSERT(cg_run.incstack == 0);
  // From here on the per-function state returns to its defaults, so a switch strategy, register
  // use or interrupt level set for this function does not carry over to the next.
  cg_pragma.switchStrategy = SWITCH_AUTO;
  reg_resetFunction();
  mach_initRegSets();
  cg_run.funcOutCount = 0;
  pcode_reader.functionOpen = false;
  pcode_reader.funcRec = nullptr;
  cg_run.curFunc = nullptr;
  cg_run.curIntLevel = 1;
  cg_pragma.intLevelMask = 1;
}

void blockClose(void) {
  // startLevel is the level at which this input began, so a text read inside an open block cannot
  // close that block.
  if (cg_sym.curlevel <= pcode_reader.startLevel) {
    // More blocks closed than this input opened.
    pcodeError();
    return;
  }
  levelPop();
  // Going from level 2 to 1 ends the function; going from 3 to 2 closes just a nested block.
  if (cg_sym.curlevel == 1) functionEnd();
}

}  // namespace

// ---------------------------------------------------------------------------
// Inputs

PcodeInput pcodeFileInput(FILE *stream) {
  PcodeInput in{};
  in.stream = stream;
  in.left = -1;
  return in;
}

// The text is read in place, not copied, so it must outlive the input.
PcodeInput pcodeTextInput(const char *text) {
  PcodeInput in{};
  in.text = text;
  in.left = -1;
  return in;
}

// ---------------------------------------------------------------------------
// Tokens

const char *readToken(PcodeInput *in) {
  char *token = pcode_reader.token;
  for (;;) {
    int c;
    do c = readByte(in);
    while (c != END && isSpace(c));
    // PCODE_EOF is a marker that callers compare by address, not by its characters.
    if (c == END) return PCODE_EOF;
    uint32_t n = 0;
    token[n++] = static_cast<char>(c);
    int terminator;
    for (;;) {
      c = readByte(in);
      if (c == END || isSpace(c)) {
        terminator = c;
        break;
      }
      // The buffer needs room for PCODE_TOKEN_MAX characters and the closing NUL. Whatever follows
      // the dropped byte is read as the next token.
      if (n == PCODE_TOKEN_MAX) {
        terminator = c;  // the byte after the limit is dropped
        break;
      }
      token[n++] = static_cast<char>(c);
    }
    token[n] = '\0';
    // Position records are handled here and the loop goes on, so callers do not get to see them.
    if (token[0] != '"') return token;
    positionRecord(in, token, terminator);
  }
}

const char *getToken(PcodeInput *in) {
  const char *pushed = pcode_reader.pushedback;
  if (pushed == nullptr) return readToken(in);
  pcode_reader.pushedback = nullptr;
  if (pushed == PCODE_EOF) return PCODE_EOF;
  size_t n = strlen(pushed);
  if (n > PCODE_TOKEN_MAX) n = PCODE_TOKEN_MAX;
  // A pushed-back token is copied into the shared buffer again, so the result lives in the same
  // place whether it was pushed back or freshly read.
  memcpy(pcode_reader.token, pushed, n);
  pcode_reader.token[n] = '\0';
  return pcode_reader.token;
}

void ungetToken(const char *token) {
  DB_ASSERT(pcode_reader.pushedback == NULL);
  // The token usually lies in the shared buffer, which the next read overwrites, hence the
  // interned copy. The end marker keeps its own address, or getToken could not recognise it. There
  // is one slot, so two tokens cannot be pushed back in a row.
  pcode_reader.pushedback = token == PCODE_EOF ? PCODE_EOF : cache_string(token);
}

const char *getNameToken(PcodeInput *in) { return asmSafeName(getToken(in)); }

// Replaces bytes from 0x80 up with hexadecimal text, two at a time where two stand together: C3 A9
// becomes "_0uC3A9", and the three bytes E2 82 AC become "_0uE282_0uAC". Pairs are formed by
// position, not by character. Names without such bytes are interned as they are.
const char *asmSafeName(const char *name) {
  if (name == PCODE_EOF || name == nullptr) return name;
  const unsigned char *p = reinterpret_cast<const unsigned char *>(name);
  bool high = false;
  for (const unsigned char *q = p; *q != 0; ++q) high = high || *q >= 0x80;
  if (!high) return cache_string(name);
  std::string out;
  char buf[16];
  while (*p != 0) {
    if (*p < 0x80) {
      out += static_cast<char>(*p++);
    } else if (p[1] >= 0x80) {
      snprintf(buf, sizeof buf, "_0u%02X%02X", p[0], p[1]);
      out += buf;
      p += 2;
    } else {
      snprintf(buf, sizeof buf, "_0u%02X", p[0]);
      out += buf;
      ++p;
    }
  }
  return cache_string(out.c_str());
}

// The value 255 asks for the end of the input. A pushed-back token must consist of exactly the
// expected character; otherwise a single byte is read, and what follows it stays unread. A wrong
// byte is consumed as well.
bool expectChar(PcodeInput *in, int c) {
  bool ok;
  const char *pushed = pcode_reader.pushedback;
  if (pushed != nullptr) {
    pcode_reader.pushedback = nullptr;
    if (pushed == PCODE_EOF)
      ok = c == 255;
    else
      ok = c != 255 && pushed[0] == c && pushed[1] == '\0';
  } else {
    int b;
    do b = readByte(in);
    while (b != END && isSpace(b));
    ok = c == 255 ? b == END : b == c;
  }
  if (!ok) pcodeError();
  return ok;
}

// The newline is consumed but not stored. The caller owns the buffer, whose capacity includes the
// closing NUL. At the end of the input the result is an empty string, which looks the same as an
// empty line.
char *readLine(PcodeInput *in, uint32_t *capacity) {
  std::string line;
  for (int c = readByte(in); c != END && c != '\n'; c = readByte(in)) line += static_cast<char>(c);
  uint32_t cap = static_cast<uint32_t>(line.size() + 1);
  char *buf = static_cast<char *>(mem_calloc(cap));
  memcpy(buf, line.c_str(), line.size() + 1);
  if (capacity != nullptr) *capacity = cap;
  return buf;
}

// ---------------------------------------------------------------------------
// Source position

namespace {

// Whether a file (interned) is one of the run-time library's sources, whose
// declarations are library code.
bool isLibrarySource(const char *file) {
  // Built on first use from the paths under the sources directory, so that directory has to be
  // known before the first setSourceFile call.
  if (pcode_reader.librarySources == nullptr) {
    pcode_reader.librarySources = hash_new(13, hash_string, hash_stringCompare);
    for (const char *const *s = cg_target.librarySources; s != nullptr && *s != nullptr; ++s) {
      const char *path = reg_mkpath(REG_SOURCES, *s);
      if (path != nullptr) hash_insert(pcode_reader.librarySources, path, path);
    }
  }
  return hash_haskey(pcode_reader.librarySources, file);
}

}  // namespace

void setSourceFile(const char *name) {
  // Every node names its file: the name is interned, and looked up among
  // the library sources, only when it is not the file interned last (an
  // interned name is that file itself).
  if (name == nullptr || name != pcode_reader.lastFile) {
    pcode_reader.lastFile = cache_string(name != nullptr ? name : "");
    pcode_reader.lastFileLibrary = isLibrarySource(pcode_reader.lastFile);
  }
  const char *file = pcode_reader.lastFile;
  // Comparing pointers is enough because both names are interned. The work for a new file is
  // skipped when a record repeats the current one.
  if (file != pcode_reader.curFile) {
    if (!pcode_reader.functionOpen) pcode_reader.pendingComment = nullptr;
    pcode_reader.curFile = file;
    pragmaResetFile();
    orlo_sectionEvent(PE_FILESTART, nullptr);
  }
  // The flag is set here but not cleared when a later file is no library source.
  if (pcode_reader.lastFileLibrary) pcode_reader.libraryCode = true;
  // The message system reads the line through an int pointer; the reader
  // keeps it unsigned (both name the same object representation).
  alert_setLocation(file, reinterpret_cast<const int *>(&pcode_reader.curLine), nullptr, nullptr);
}

bool pcodeIsV32(void) { return pcode_reader.versionMajor == 3 && pcode_reader.versionMinor == 2; }

void pcodeError(void) { alert_msg(msg::bad_intermediate_code); }

// ---------------------------------------------------------------------------
// Block levels

void levelPush(void) {
  ++cg_sym.curlevel;
  // Remembers the line on which the block opened; levelPop removes the mark again.
  vec_add(cg_sym.autmark, reinterpret_cast<void *>(static_cast<uintptr_t>(pcode_reader.curLine)));
}

void levelPop(void) {
  if (cg_sym.curlevel <= 0) return;
  vec_pop(cg_sym.autmark);
  // Checked before the level drops, because the list holds one mark more than there are open
  // levels: at level 2 it has three, and two after the pop.
  DB_ASSERT(vec_size(cg_sym.autmark) == static_cast<uint32_t>(cg_sym.curlevel));
  --cg_sym.curlevel;
  std::vector<LevelChange> changes;
  hash_foreach(cg_sym.table, &changes, collectLevelChange);
  for (const LevelChange &c : changes) {
    if (c.restored != nullptr)
      hash_replace(cg_sym.table, c.key, c.restored);
    else
      hash_remove(cg_sym.table, c.key);
  }
}

// ---------------------------------------------------------------------------
// The record loop

void readPcode(PcodeInput *in) {
  if (in->stream != nullptr) {
    readHeader(in);
    mach_initRegSets();
    cg_run.funcOutCount = 0;
    cg_run.curIntLevel = 1;
    pragmaResetInput();
    if (pcode_reader.noProtoFuncs != nullptr) hash_removeAll(pcode_reader.noProtoFuncs);
  }
  pcode_reader.startLevel = cg_sym.curlevel;
  for (;;) {
    const char *token = getToken(in);
    if (token == PCODE_EOF) return;
    switch (opFromToken(token)) {
      case REC_ASM:
        inlineAssembly(in);
        break;
      case REC_STRING:
        readStringRecord(in);
        break;
      case REC_ENUM:
        declEnum(in);
        break;
      case REC_EXPR:
        expressionRecord(in);
        break;
      case REC_FUNC:
        expectChar(in, ']');
        break;
      case REC_INIT:
        readInitRecord(in);
        break;
      case REC_NAMES:
        declTagNames(in);
        break;
      case REC_PRAGMA:
        readPragmaRecord(in);
        break;
      case REC_STRUCT:
        declStruct(in, false);
        break;
      case REC_UNION:
        declStruct(in, true);
        break;
      case REC_ATTR:
        readAttrRecord(in);
        break;
      case REC_VAR:
        declVariable(in);
        break;
      case REC_SECTION:
        readSectionRecord(in);
        break;
      case REC_OPEN:
        levelPush();
        break;
      case REC_CLOSE:
        blockClose();
        break;
      default:
        // Just the unknown token is consumed; reading goes on with the token after it.
        pcodeError();
        break;
    }
  }
}

// ---------------------------------------------------------------------------
// The line map

void lineMapAdd(void *object) {
  pcode_reader.lineMap[pcode_reader.curFile].push_back({pcode_reader.curLine, object});
}

void *lineMapFind(const char *file, uint32_t line) {
  // Interning the name yields the same pointer that setSourceFile stored in curFile, under which
  // lineMapAdd files its entries.
  auto it = pcode_reader.lineMap.find(cache_string(file != nullptr ? file : ""));
  if (it == pcode_reader.lineMap.end()) return nullptr;
  void *found = nullptr;
  for (const auto &entry : it->second) {
    if (entry.first > line) break;
    found = entry.second;
  }
  return found;
}
