// pragma: the pragma records of the p-code (the C source's pragmas and a
// few facts the parser learned), the attribute records (attribute kinds
// with their parameters, attribute instances with their values) and the
// storage-section records, with the services built on them.
#include "pragma.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "alert.h"
#include "bitset.h"
#include "hash.h"
#include "msgids.h"
#include "stringcache.h"
#include "vector.h"
#include "zvdebug.h"

#include "cg_funcrec.h"
#include "cg_inputs.h"
#include "cg_node.h"
#include "cg_run.h"
#include "cg_regs.h"
#include "cg_select.h"
#include "cg_symbol.h"
#include "cg_varspace.h"
#include "mach.h"
#include "pcode.h"
#include "records.h"

CgPragmaState cg_pragma;

namespace {

// End of input is recognised by the pointer itself, not by its text. The two tests below check it
// first, so strcmp is never handed the end marker.
bool isEnd(const char *t) { return t == PCODE_EOF; }
bool isClose(const char *t) { return !isEnd(t) && strcmp(t, "]") == 0; }
bool isComma(const char *t) { return !isEnd(t) && strcmp(t, ",") == 0; }

// The next token as a string of its own (the token buffer is reused).
bool nextText(PcodeInput *in, std::string *out) {
  const char *t = getToken(in);
  if (isEnd(t)) return false;
  *out = t;
  return true;
}

// A decimal number token.
bool readNumber(PcodeInput *in, long long *value) {
  const char *t = getToken(in);
  if (isEnd(t)) return false;
  char *end = nullptr;
  // strtoll reports overflow only through errno and leaves it alone on success, so it must be
  // cleared first. Trailing characters are tolerated here: "12ab" reads as 12, while a token with
  // no leading number is an error.
  errno = 0;
  long long v = strtoll(t, &end, 10);
  if (end == t || errno == ERANGE) {
    pcodeError();
    return false;
  }
  *value = v;
  return true;
}

// The value of a constant tree, 0 for anything else.
long long readConstantTree(PcodeInput *in) {
  // The tree is read whether or not it turns out to be a constant, which keeps the token stream in
  // step. The value is copied out before the tree is freed.
  CgNode *tree = treeRead(in);
  long long v = tree != nullptr && tree->t_op == CONST ? tree->t_val : 0;
  if (tree != nullptr) treeFree(tree);
  return v;
}

CgSymbol *namedSymbol(PcodeInput *in) {
  const char *t = getNameToken(in);
  if (isEnd(t)) return nullptr;
  return symLookup(t);
}

bool isListSeparator(char c) {
  return c == ' ' || c == ',' || c == '\r' || c == '\t' || c == '(' || c == ')' || c == ':';
}

// A list of message numbers: one token split at separators; a part that
// reads as 0 ends the list.
void messageList(PcodeInput *in, int state) {
  // For example "12,34,0,56" sets messages 12 and 34 and stops at the 0, so 56 is never reached.
  // Text that does not start with a number also reads as 0 and stops the scan in the same way.
  std::string text;
  if (!nextText(in, &text)) return;
  const char *p = text.c_str();
  for (;;) {
    while (*p != '\0' && isListSeparator(*p)) ++p;
    if (*p == '\0') break;
    long n = strtol(p, nullptr, 10);
    if (n == 0) break;
    alert_setMessageState(static_cast<int>(n), state);
    while (*p != '\0' && !isListSeparator(*p)) ++p;
  }
}

// The position of a word is the value stored in switchStrategy, so "search" is stored as 2.
// Reordering or inserting words changes the meaning of the stored number.
const char *const strategyWords[] = {"auto",       "simple",      "search",      "direct",
                                     "speed",      "space",       "time",        "jumptable",
                                     "rangetable", "spacedrange", "locatedrange"};

// An unknown word draws a message and leaves the earlier strategy in force.
void switchPragma(PcodeInput *in) {
  std::string word;
  if (!nextText(in, &word)) return;
  for (uint32_t i = 0; i < sizeof strategyWords / sizeof strategyWords[0]; ++i)
    if (word == strategyWords[i]) {
      cg_pragma.switchStrategy = i;
      return;
    }
  alert_msg(msg::unknown_argument_to_pragma_switch, word.c_str());
}

// The token holds a name and a hexadecimal size split by a separator. "USR_MODE 400" prints a
// GLOBAL line for __USR_MODE and an EQU of 0400h. A token without a separator is rejected, but a
// separator with nothing after it gives size 0.
void stackSizePragma(PcodeInput *in) {
  std::string token;
  if (!nextText(in, &token)) return;
  size_t cut = token.find_first_of(" ,\r\t()");
  if (cut == std::string::npos) {
    alert_msg(msg::bad_string_in_pragma_stack_size, token.c_str());
    return;
  }
  std::string name = token.substr(0, cut);
  size_t start = token.find_first_not_of(" ,\r\t()", cut);
  unsigned long long value =
      start == std::string::npos ? 0 : strtoull(token.c_str() + start, nullptr, 16);
  bool mode = name == "USR_MODE" || name == "SYS_MODE";
  // The two mode names share one flag, so whichever comes second is refused, even when it repeats
  // the first. Other names neither test nor set the flag.
  if (mode && cg_pragma.stackModeSeen) {
    alert_msg(msg::specification_of_both_sys_mode_and);
    return;
  }
  if (mode) cg_pragma.stackModeSeen = true;
  // The literal 0 in front of the hex digits makes the number start with a digit: a0 is printed as
  // 0a0h, which an assembler cannot take for a name.
  printf("\tGLOBAL __%s\n\t__%s\tEQU 0%llxh\n", name.c_str(), name.c_str(), value);
}

void dumpPragma(PcodeInput *in) {
  std::string subject, value;
  if (!nextText(in, &subject)) return;
  if (subject != "quals") {
    alert_msg(msg::unknown_pragma, ("dump " + subject).c_str());
    return;
  }
  if (!nextText(in, &value)) return;
  // Only the exact words "on" and "off" change the setting; another value is reported and the old
  // setting stays.
  if (value == "on" || value == "off")
    cg_pragma.qualDump = value == "on";
  else
    alert_msg(msg::unknown_pragma, ("dump " + subject + " " + value).c_str());
}

// Splits "old=new" or "old:=new", with an optional ";" ending the new name: "text=boot;" yields
// "text" and "boot". Both halves must be non-empty, otherwise the token is reported and nothing is
// recorded.
void psectPragma(PcodeInput *in) {
  std::string token;
  if (!nextText(in, &token)) return;
  size_t cut = token.find_first_of(":=");
  std::string oldName = cut == std::string::npos ? "" : token.substr(0, cut);
  size_t start = cut == std::string::npos ? std::string::npos : token.find_first_not_of(":=", cut);
  std::string newName;
  if (start != std::string::npos) {
    size_t end = token.find_first_of(":=;", start);
    newName = token.substr(start, end == std::string::npos ? std::string::npos : end - start);
  }
  if (oldName.empty() || newName.empty()) {
    alert_msg(msg::bad_string_in_pragma_psect, token.c_str());
    return;
  }
  // The assembler comment is held back during the feature pass, but the rename below is recorded
  // in that pass too.
  if (!cg_run.featurePass) printf(";\tpragma psect %s=%s\n", oldName.c_str(), newName.c_str());
  if (cg_pragma.psectRenames == nullptr)
    cg_pragma.psectRenames = hash_new(127, hash_string, hash_stringCompare);
  // Renames are kept in one table per source file, so the same section may be renamed differently
  // in two files. The outer table maps a file name to that file's old-to-new table, which is
  // created on first use.
  const char *file = pcode_reader.curFile != nullptr ? pcode_reader.curFile : cache_string("");
  hash_table *renames = static_cast<hash_table *>(hash_lookup(cg_pragma.psectRenames, file));
  if (renames == nullptr) {
    renames = hash_new(127, hash_string, hash_stringCompare);
    hash_insert(cg_pragma.psectRenames, file, renames);
  }
  // The std::string locals die when the function returns, so the tables are given the cached
  // copies instead.
  const char *oldText = cache_string(oldName.c_str());
  const char *newText = cache_string(newName.c_str());
  // The first rename of a section within a file wins; a later one does not replace the table
  // entry.
  if (!hash_haskey(renames, oldText)) hash_insert(renames, oldText, newText);
  if (oldName == "text") cg_pragma.renamedText = newText;
}

void registerListPragma(PcodeInput *in, bool varregs) {
  // The function name precedes the list in the stream and must be read first. The varregs form has
  // no function name, so nothing is read for it.
  CgSymbol *fn = varregs ? nullptr : namedSymbol(in);
  std::string list;
  if (!nextText(in, &list)) return;
  bitset *set = reg_parseList(list.c_str());
  if (varregs) {
    if (set != nullptr) bitset_intersect(&set, reg_classSet(0));
    bitset_destroy(cg_pragma.varregs);
    cg_pragma.varregs = set;
    return;
  }
  // The list has already been parsed when the symbol turns out to be unknown, so the new set has
  // no owner and is destroyed here.
  if (fn == nullptr) {
    bitset_destroy(set);
    return;
  }
  if (set == nullptr) set = bitset_new();
  bitset_destroy(fn->s_regs);
  fn->s_regs = set;
}

// The config pragma: its tokens up to "]", which is left for the record.
void configPragma(PcodeInput *in) {
  vector *tokens = vec_new();
  for (const char *t = getToken(in); !isEnd(t); t = getToken(in)) {
    if (isClose(t)) {
      // The closing bracket goes back to the stream because readPragmaRecord looks for it to end
      // its loop. Were it swallowed here, that loop would read on into the next record.
      ungetToken(t);
      break;
    }
    // Each token is cached before the next getToken call overwrites the buffer, so the vector does
    // not end up with pointers to reused storage.
    vec_add(tokens, cache_string(t));
  }
  cfg_handleRecord(tokens);
}

// One word of a pragma record with its arguments.
void pragmaWord(const std::string &word, PcodeInput *in) {
  long long n = 0;
  switch (word[0]) {
    case 'a':
      if (word == "addrqual") {
        std::string mode;
        if (nextText(in, &mode)) parseAddrqual(mode.c_str());
      } else {
        CgSymbol *fn = namedSymbol(in);
        // Both trees are read before fn is tested, in stream order: autos, then params. The sizes
        // only grow, so with s_autosize at 16 a record giving 12 changes nothing and one giving 24
        // raises it to 24.
        long long autos = readConstantTree(in), params = readConstantTree(in);
        if (fn != nullptr) {
          if (autos > static_cast<long long>(fn->s_autosize))
            fn->s_autosize = static_cast<uint32_t>(autos);
          if (params > static_cast<long long>(fn->s_parsize))
            fn->s_parsize = static_cast<uint32_t>(params);
        }
      }
      return;
    case 'b':
      stackSizePragma(in);
      return;
    case 'c': {
      CgSymbol *sym = namedSymbol(in);
      std::string call;
      // nextText stands on the left of the && so that the call name is consumed even when there is
      // no symbol to store it in.
      if (nextText(in, &call) && sym != nullptr) sym->s_callname = cache_string(call.c_str());
      return;
    }
    case 'd':
      dumpPragma(in);
      return;
    case 'e':
      messageList(in, 3);
      return;
    case 'f': {
      CgSymbol *fn = namedSymbol(in);
      long long bits = readConstantTree(in);
      // Bits are ORed in, so several records for one function add up rather than replace each
      // other.
      if (fn != nullptr) fn->s_pfflags |= static_cast<uint64_t>(bits);
      return;
    }
    case 'g':
      messageList(in, 2);
      return;
    case 'i': {
      CgSymbol *fn = namedSymbol(in);
      if (fn != nullptr) {
        fn->s_track |= TR_NOREENT;
        // A register set recorded earlier is emptied but kept allocated. A function without a set
        // stays without one.
        if (fn->s_regs != nullptr) bitset_empty(&fn->s_regs);
      }
      return;
    }
    case 'k':
    case 'o':
      return;
    case 'l':
      if (word == "libnum") {
        if (readNumber(in, &n)) {
          DB_ASSERT(n >= 0);
          if (n >= 0) cg_pragma.libnum = static_cast<int32_t>(n);
        }
      } else if (readNumber(in, &n)) {
        uint32_t top = mach_int_numLevels();
        // The top level itself is allowed, and negative levels get the same message as those that
        // are too high. An accepted level n sets bit n, so level 3 adds 8 to the mask.
        if (n < 0 || n > static_cast<long long>(top))
          alert_msg(msg::interrupt_level_cannot_be_greater_than, top);
        else
          cg_pragma.intLevelMask |= 1u << n;
      }
      return;
    case 'm':
      if (word == "mainexit") {
        cg_pragma.mainExit = true;
      } else if (word == "mintvg_subsets") {
        if (readNumber(in, &n)) {
          DB_ASSERT(n >= 0);
          if (n >= 0) cg_pragma.subsetCount = static_cast<int32_t>(n);
        }
      } else {
        switchPragma(in);
      }
      return;
    case 'n':
      messageList(in, 1);
      return;
    case 'p':
      // The number is read only to move past it; the mask is cleared whatever its value.
      readNumber(in, &n);
      cg_spaces.maxAlignMask = 0;
      return;
    case 'r':
      if (readNumber(in, &n) && n > 255)
        alert_msg(msg::unreasonable_return_offset_specified_with_pragma, static_cast<int>(n));
      return;
    case 's':
      psectPragma(in);
      return;
    case 'u':
      registerListPragma(in, false);
      return;
    case 'v':
      registerListPragma(in, true);
      return;
    case 'w':
      switchPragma(in);
      return;
    case 'x':
      configPragma(in);
      return;
    case 'y':
      messageList(in, 0);
      return;
    case 'z':
      mach_readTargetSetting(in);
      return;
    default:
      // Letters not handled above are offered to orlo_pragma, and the message appears only if it
      // declines. The cast to unsigned char keeps a character above 127 from becoming a negative
      // number.
      if (!orlo_pragma(static_cast<unsigned char>(word[0]), in))
        alert_msg(msg::bad_pragma, static_cast<int>(static_cast<unsigned char>(word[0])));
      return;
  }
}

// ---------------------------------------------------------------------------
// Attributes

uint32_t paramType(char letter) {
  // Maps a kind record's letter to its parameter type. Zero means an unknown letter, and
  // attrKindRecord relies on that to mark the record as bad.
  switch (letter) {
    case 'i':
      return APT_INT;
    case 's':
      return APT_STRING;
    case 'd':
      return APT_DECL;
    case 'v':
      return APT_VALUE;
    case 'k':
      return APT_TOKEN;
    default:
      return 0;
  }
}

hash_table *newTable(uint32_t buckets) {
  return hash_new(buckets, hash_string, hash_stringCompare);
}

// "[t ~ kind letters ]": an attribute kind.
void attrKindRecord(PcodeInput *in) {
  std::string name;
  if (!nextText(in, &name)) return;
  if (cg_pragma.attrKinds == nullptr) cg_pragma.attrKinds = newTable(101);
  const char *kindName = cache_string(name.c_str());
  // The first definition of a kind stands. A repeated one is skipped up to its "]" so that the
  // next record starts at the right token.
  if (hash_haskey(cg_pragma.attrKinds, kindName)) {
    for (const char *t = getToken(in); !isEnd(t) && !isClose(t); t = getToken(in)) {}
    return;
  }
  CgAttrKind *kind = new CgAttrKind{kindName, nullptr, nullptr};
  bool repeat = false;
  const char *pendingName = nullptr;
  bool bad = false;
  // Letters may be packed into one token or spread over several, since repeat and pendingName
  // carry over between tokens. "." makes the next parameter repeat and "p" names the next one:
  // ".s" is one repeating string, and "psize" followed by "i" is an integer parameter named size.
  for (const char *t = getToken(in); !isEnd(t) && !isClose(t); t = getToken(in)) {
    for (const char *p = t; *p != '\0'; ++p) {
      if (*p == '.') {
        repeat = true;
        continue;
      }
      if (*p == 'p') {
        if (pendingName != nullptr) bad = true;
        std::string pname;
        if (p[1] != '\0') {
          pname = p + 1;
        } else if (!nextText(in, &pname)) {
          break;
        }
        pendingName = cache_string(pname.c_str());
        // The name takes the rest of the token, or the whole of the next one. In the second case
        // nextText has reused the buffer that p points into, so the scan of this token must stop
        // here.
        break;
      }
      uint32_t type = paramType(*p);
      if (type == 0) {
        bad = true;
        continue;
      }
      CgAttrParam *param = new CgAttrParam{type, static_cast<uint8_t>(repeat), pendingName};
      if (pendingName != nullptr) {
        if (kind->ak_named == nullptr) kind->ak_named = newTable(5);
        hash_replace(kind->ak_named, pendingName, param);
      } else {
        if (kind->ak_params == nullptr) kind->ak_params = vec_new();
        vec_add(kind->ak_params, param);
      }
      // The repeat mark and the name apply to a single parameter and are cleared once it has been
      // stored.
      repeat = false;
      pendingName = nullptr;
    }
  }
  // Only the first positional parameter may repeat, and only alone; a kind
  // has positional or named parameters, not both.
  uint32_t positional = kind->ak_params != nullptr ? vec_size(kind->ak_params) : 0;
  for (uint32_t i = 0; i < positional; ++i) {
    CgAttrParam *p = static_cast<CgAttrParam *>(vec_elementAt(kind->ak_params, i));
    // ".i" passes; "i.i" fails because the repeating parameter is second, and ".ii" fails because
    // it is not alone.
    if (p->ap_is_vararg && (i != 0 || positional != 1)) bad = true;
  }
  if (positional != 0 && kind->ak_named != nullptr) bad = true;
  if (bad) pcodeError();
  // A malformed kind is reported but still stored, so instances that name it can be looked up and
  // parsed.
  hash_insert(cg_pragma.attrKinds, kindName, kind);
}

// Makes an argument with an empty value list, taking its type and repeat flag from the declared
// parameter.
CgAttrArg *newArg(const CgAttrParam *param) {
  CgAttrArg *arg = new CgAttrArg{};
  arg->ap_type = param->ap_type;
  arg->ap_is_vararg = param->ap_is_vararg;
  arg->ap_values = vec_new();
  return arg;
}

// "[t T<n> kind values ]": an attribute instance.
void attrInstanceRecord(const std::string &key, PcodeInput *in) {
  std::string kindName;
  if (!nextText(in, &kindName)) return;
  CgAttrKind *kind = cg_pragma.attrKinds != nullptr
                         ? static_cast<CgAttrKind *>(
                               hash_lookup(cg_pragma.attrKinds, cache_string(kindName.c_str())))
                         : nullptr;
  if (kind == nullptr) {
    pcodeError();
    // Without the kind there is no way to tell how the values are laid out, so the rest of the
    // record is skipped.
    for (const char *t = getToken(in); !isEnd(t) && !isClose(t); t = getToken(in)) {}
    return;
  }
  CgAttribute *attr = new CgAttribute{kind->ak_name, nullptr, nullptr};
  bool closed = false;
  uint32_t positional = kind->ak_params != nullptr ? vec_size(kind->ak_params) : 0;
  // Positional values follow one another without commas, as in "[t T7 kind 4 9 ]" for two
  // integers. Once the "]" has been consumed the loop stops, so at_args can be shorter than the
  // kind's parameter list.
  for (uint32_t i = 0; i < positional && !closed; ++i) {
    const CgAttrParam *param = static_cast<CgAttrParam *>(vec_elementAt(kind->ak_params, i));
    CgAttrArg *values = nullptr;
    uint32_t got = readAttrParam(param, &values, in);
    // A repeating parameter may have no values when the record closes at once. A missing single
    // value is an error, and so is a comma standing where a value was expected.
    if (!(got & PAP_GOT_PARAM) && ((got & PAP_GOT_COMMA) || !param->ap_is_vararg)) pcodeError();
    if (got & PAP_GOT_CLOSE) closed = true;
    // An argument without values still gets an empty entry, which keeps the positions in at_args
    // matched to those in ak_params.
    if (values == nullptr) values = newArg(param);
    if (attr->at_args == nullptr) attr->at_args = vec_new();
    vec_add(attr->at_args, values);
  }
  // readAttrParam returns right after a single value, so the bracket is still unread unless closed
  // was set.
  if (positional != 0 && !closed) expectChar(in, ']');
  if (positional == 0) {
    for (;;) {
      const char *t = getToken(in);
      if (isEnd(t) || isClose(t)) break;
      // The name is cached before the value is read, because that read reuses the token buffer.
      const char *pname = cache_string(t);
      const CgAttrParam *param =
          kind->ak_named != nullptr ? static_cast<CgAttrParam *>(hash_lookup(kind->ak_named, pname))
                                    : nullptr;
      if (param == nullptr) {
        // A name the kind does not have: the pair is passed over.
        pcodeError();
        const char *v = getToken(in);
        while (!isEnd(v) && !isClose(v) && !isComma(v)) v = getToken(in);
        if (isEnd(v) || isClose(v)) break;
        continue;
      }
      CgAttrArg *values = nullptr;
      uint32_t got = readAttrParam(param, &values, in);
      // A single value comes back before its terminator has been looked at, so the terminator is
      // fetched here. A repeating parameter has already consumed its comma or "]". Any other token
      // is put back to serve as the next name.
      if ((got & PAP_GOT_PARAM) && !(got & (PAP_GOT_COMMA | PAP_GOT_CLOSE))) {
        const char *v = getToken(in);
        if (isComma(v))
          got |= PAP_GOT_COMMA;
        else if (isEnd(v) || isClose(v))
          got |= PAP_GOT_CLOSE;
        else
          ungetToken(v);
      }
      // Each named pair needs a value and a closing comma, the last one included: "size 4 , ]" is
      // accepted, while "size 4 ]" is reported although its value is still stored.
      if (!(got & PAP_GOT_PARAM) || !(got & PAP_GOT_COMMA)) pcodeError();
      if (values != nullptr) {
        if (attr->at_named == nullptr) attr->at_named = newTable(5);
        hash_replace(attr->at_named, pname, values);
      }
      if (got & PAP_GOT_CLOSE) break;
    }
  }
  if (cg_pragma.attrInstances == nullptr) cg_pragma.attrInstances = newTable(101);
  // A second record with the same T number takes the place of the first.
  hash_replace(cg_pragma.attrInstances, cache_string(key.c_str()), attr);
}

}  // namespace

// ---------------------------------------------------------------------------
// Resets

void pragmaResetFile(void) {
  cg_pragma.qualDump = false;
  cg_pragma.libnum = -1;
  cg_pragma.subsetCount = 0;
}

void pragmaResetInput(void) {
  // Only the instances are dropped; the kinds stay, so records in the next input can still refer
  // to them. The level mask goes back to having just bit 0 set.
  if (cg_pragma.attrInstances != nullptr) hash_removeAll(cg_pragma.attrInstances);
  cg_pragma.intLevelMask = 1;
}

// ---------------------------------------------------------------------------
// Record handlers

void readPragmaRecord(PcodeInput *in) {
  for (;;) {
    const char *t = getToken(in);
    if (isEnd(t)) {
      pcodeError();
      return;
    }
    if (isClose(t)) return;
    // Passing t makes a std::string copy of the word, so it survives the reads that its handler
    // does.
    pragmaWord(t, in);
  }
}

// Reads one value, or for a repeating parameter values up to a comma or "]". The result flags say
// whether a value was seen and which terminator was consumed. With neither terminator flag set,
// the token after the value is still in the stream, and the caller must deal with it.
uint32_t readAttrParam(const CgAttrParam *param, CgAttrArg **values, PcodeInput *in) {
  uint32_t got = 0;
  for (;;) {
    const char *t = getToken(in);
    if (isEnd(t)) return got | PAP_GOT_CLOSE;
    if (isClose(t)) return got | PAP_GOT_CLOSE;
    if (isComma(t)) return got | PAP_GOT_COMMA;
    CgAttrValue *v = new CgAttrValue{};
    switch (param->ap_type) {
      case APT_INT:
      case APT_VALUE: {
        char *end = nullptr;
        errno = 0;
        long long n = strtoll(t, &end, 10);
        // Unlike readNumber, this wants the whole token to be a number, so "12ab" is reported. The
        // value is still added to the list, keeping later values in their positions.
        if (end == t || *end != '\0' || errno == ERANGE) pcodeError();
        v->av_number = n;
        break;
      }
      case APT_DECL:
        v->av_sym = symFind(t);
        if (v->av_sym == nullptr) pcodeError();
        break;
      default:
        v->av_text = cache_string(t);
        break;
    }
    // The argument is created with its first value, so *values stays null when there were none and
    // the caller can tell.
    if (*values == nullptr) *values = newArg(param);
    vec_add((*values)->ap_values, v);
    got |= PAP_GOT_PARAM;
    if (!param->ap_is_vararg) return got;
  }
}

void readAttrRecord(PcodeInput *in) {
  std::string first;
  if (!nextText(in, &first)) {
    pcodeError();
    return;
  }
  if (first == "~") {
    attrKindRecord(in);
    return;
  }
  // An instance key is "T" followed by digits only, such as T12. A lone "T" is too short and is
  // treated as a malformed record.
  if (first.size() >= 2 && first[0] == 'T' &&
      first.find_first_not_of("0123456789", 1) == std::string::npos) {
    attrInstanceRecord(first, in);
    return;
  }
  pcodeError();
  for (const char *t = getToken(in); !isEnd(t) && !isClose(t); t = getToken(in)) {}
}

// Reads an "X" number, the section text and "]". Numbers with the same text share one CgSection,
// so X3 and X8 both giving "fast" resolve to the same object.
void readSectionRecord(PcodeInput *in) {
  std::string number, text;
  if (!nextText(in, &number) || !nextText(in, &text)) {
    pcodeError();
    return;
  }
  bool bad = number.size() < 2 || number[0] != 'X' ||
             number.find_first_not_of("0123456789", 1) != std::string::npos || text == "]";
  if (!bad) {
    // The reference is to the map's own slot, so assigning a new section to it also enters it in
    // the map.
    CgSection *&section = cg_pragma.sectionsByText[text];
    if (section == nullptr) section = new CgSection{cache_string(text.c_str()), nullptr, 0};
    uint32_t n = static_cast<uint32_t>(strtoul(number.c_str() + 1, nullptr, 10));
    cg_pragma.sectionsByNumber[n] = section;
  }
  // The closing bracket has already been consumed as the text, so reading on for another would run
  // into the next record.
  if (text == "]") {
    pcodeError();
    return;
  }
  const char *t = getToken(in);
  if (bad || !isClose(t)) {
    pcodeError();
    while (!isEnd(t) && !isClose(t)) t = getToken(in);
  }
}

// Returns null for a number that no section record has bound.
CgSection *sectionForNumber(uint32_t number) {
  auto found = cg_pragma.sectionsByNumber.find(number);
  return found != cg_pragma.sectionsByNumber.end() ? found->second : nullptr;
}

// ---------------------------------------------------------------------------
// Services

const char *psectMapName(const char *name) {
  if (name == nullptr) return nullptr;
  if (strcmp(name, "text") == 0 && cg_run.curFunc != nullptr &&
      cg_run.curFunc->s_textpsect != nullptr)
    return cg_run.curFunc->s_textpsect;
  if (cg_pragma.psectRenames == nullptr || pcode_reader.curFile == nullptr) return name;
  hash_table *renames =
      static_cast<hash_table *>(hash_lookup(cg_pragma.psectRenames, pcode_reader.curFile));
  // Falls back to the caller's own pointer when the file has no rename for the name.
  // psectNameUnmapped uses that pointer match as its quick test.
  const char *renamed =
      renames != nullptr ? static_cast<const char *>(hash_lookup(renames, name)) : nullptr;
  return renamed != nullptr ? renamed : name;
}

bool psectNameUnmapped(const char *name) {
  const char *mapped = psectMapName(name);
  return mapped == name || (mapped != nullptr && name != nullptr && strcmp(mapped, name) == 0);
}

namespace {
int hasOldName(void *arg, void *, void *value) {
  return hash_haskey(static_cast<hash_table *>(value), arg) ? 1 : 0;
}
}  // namespace

// Searches the rename tables of all files, not just the current one, and matches the name against
// the old names that serve as their keys.
bool psectIsRenameTarget(const char *name) {
  if (cg_pragma.psectRenames == nullptr || name == nullptr) return false;
  return hash_foreach(cg_pragma.psectRenames, const_cast<char *>(name), hasOldName) != 0;
}

int32_t pragmaLibnum(void) {
  int32_t result;
  // An explicit number comes first, and without a subset count the current library is used.
  // Otherwise successive calls cycle through the subsets: with libraryInputs 4 and subsetCount 3
  // they return 5, 6, 7 and then 5 again.
  if (cg_pragma.libnum >= 0) {
    result = cg_pragma.libnum;
  } else if (cg_pragma.subsetCount <= 0) {
    result = static_cast<int32_t>(cg_inputs.currentLibrary);
  } else {
    uint32_t first = cg_inputs.libraryInputs + 1;
    uint32_t last = cg_inputs.libraryInputs + static_cast<uint32_t>(cg_pragma.subsetCount);
    // The cursor returns to the first subset when the previous call had no subset count, or when
    // it is below the range or already at its last number.
    if (cg_pragma.lastSubsetCount <= 0 || cg_pragma.subsetCursor < first ||
        cg_pragma.subsetCursor >= last)
      cg_pragma.subsetCursor = first;
    else
      ++cg_pragma.subsetCursor;
    result = static_cast<int32_t>(cg_pragma.subsetCursor);
  }
  // Recorded on every path, so a call made while no subsets are set causes the next cycle to start
  // from the first one.
  cg_pragma.lastSubsetCount = cg_pragma.subsetCount;
  return result;
}

// The table serves as a set, with the cached name as both key and value. Null names and repeats
// are ignored.
void asmNameAdd(const char *name) {
  if (name == nullptr) return;
  if (cg_pragma.asmNames == nullptr) cg_pragma.asmNames = newTable(128);
  const char *interned = cache_string(name);
  if (!hash_haskey(cg_pragma.asmNames, interned))
    hash_insert(cg_pragma.asmNames, interned, interned);
}
