// decls: the declaration records of the p-code: variables, functions,
// parameters, autos, statics and type names ("[v"), the members of
// structures and unions ("[s", "[u"), the values of enumerations ("[c") and
// the source names of tags and members ("[n"); how a declaration meets an
// earlier one of the same name in the same module or in another module,
// when a function definition begins, and which declarations are library
// code.
#include "records.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "alert.h"
#include "bitset.h"
#include "hash.h"
#include "msgids.h"
#include "stringcache.h"
#include "vector.h"
#include "zvdebug.h"

#include "cg_build.h"
#include "cg_func.h"
#include "cg_funcrec.h"
#include "cg_globals.h"
#include "cg_inputs.h"
#include "cg_node.h"
#include "cg_optim.h"
#include "cg_point.h"
#include "cg_run.h"
#include "cg_regs.h"
#include "cg_select.h"
#include "cg_storage.h"
#include "cg_symbol.h"
#include "cg_type.h"
#include "interrupts.h"
#include "mach.h"
#include "pcode.h"
#include "pragma.h"

namespace {

// newSymbol tests and strips this bit directly, while symCheckDecl looks the qualifier up by the
// name "reentrant", so both must denote the same bit of the qualifier word.
constexpr uint64_t QUAL_REENTRANT = 0x40;

// PCODE_EOF is a marker compared by address, not by text, so a token must pass this test before
// its characters are read. isClose does so itself.
bool isEnd(const char *t) { return t == PCODE_EOF; }
bool isClose(const char *t) { return !isEnd(t) && strcmp(t, "]") == 0; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Error recovery: drops tokens up to and including the next "]". Nested brackets are not counted,
// and the end of the input also stops it.
void skipToClose(PcodeInput *in) {
  for (const char *t = getToken(in); !isEnd(t) && !isClose(t); t = getToken(in)) {}
}

bool isFunctionType(CgType *t) {
  CgType *u = typeUnqual(t);
  return u != nullptr && u->t_item == T_FTN;
}

// A pointer to a function under any arrays and wrappers.
bool isFunctionPointer(CgType *t) {
  // An array of pointers to functions counts, but a plain function type does not, because a T_PTR
  // must come right under the arrays and qualifiers.
  CgType *p = t;
  while (p != nullptr && (p->t_item == T_ARRAY || p->t_item == T_QUAL)) p = p->t_sub;
  if (p == nullptr || p->t_item != T_PTR) return false;
  // Further pointers are stripped as well, so a pointer to a pointer to a function also counts. An
  // array between the two pointers ends the walk with false.
  CgType *f = p->t_sub;
  while (f != nullptr && (f->t_item == T_QUAL || f->t_item == T_PTR)) f = f->t_sub;
  return f != nullptr && f->t_item == T_FTN;
}

// Created on first use, and keyed by call name with string comparison.
hash_table *noProtoTable(void) {
  if (pcode_reader.noProtoFuncs == nullptr)
    pcode_reader.noProtoFuncs = hash_new(13, hash_string, hash_stringCompare);
  return pcode_reader.noProtoFuncs;
}

// Reads the field directly instead of calling noProtoTable, so that removing a name does not
// create a table.
void forgetNoProto(CgSymbol *sym) {
  const char *call = symCallName(sym);
  if (call != nullptr && pcode_reader.noProtoFuncs != nullptr)
    hash_remove(pcode_reader.noProtoFuncs, call);
}

// The count of a declaration: a constant tree, read, optimised and
// rewritten.  Whether it gives an array; the count in *count.
bool readCount(PcodeInput *in, int64_t *count, bool *sizeType) {
  // Optimising and rewriting fold an expression such as a product of constants, so that what
  // remains can be tested as a single CONST node.
  CgNode *tree = treeRead(in);
  if (tree != nullptr) tree = treeRewrite(treeOptimize(tree));
  *count = 0;
  *sizeType = false;
  // Both results are already cleared here, so a failure leaves count 0 and no size type. The
  // callers ignore the return value and go on with that, as if the record had said 0.
  if (tree == nullptr || tree->t_op != CONST) {
    alert_msg(msg::element_count_must_be_constant_expression);
    if (tree != nullptr) treeFree(tree);
    return false;
  }
  *count = tree->t_val;
  // The type has to be read before treeFree. The two index types are recognised by node address,
  // once qualifiers are off.
  CgType *t = typeUnqual(tree->t_type);
  *sizeType = t == cg_types.t_index || t == cg_types.t_uindex;
  treeFree(tree);
  if (*count < 0) {
    alert_msg(msg::array_dimension_must_be_larger_than);
    *count = 0;
    return false;
  }
  return true;
}

// The array rule: an array of count elements when the count has the size
// type or exceeds 1.
CgType *applyCount(CgType *type, int64_t count, bool sizeType) {
  // A count of 1 without the size type is a plain object, 1 with the size type is an array of one
  // element, and 5 is an array of five either way. A count of 0 with the size type gives an array
  // of dimension 0. readCount has already turned negative counts into 0, so the cast below does
  // not wrap them.
  if (!sizeType && count <= 1) return type;
  CgType *array = typeDerive(type, T_ARRAY);
  typeSetDim(array, static_cast<uint32_t>(count));
  return array;
}

// The attributes token "~T<n>T<m>...".
void readAttributes(CgSymbol *sym, const char *token) {
  // "~T0" stands for no attributes and leaves s_attrs alone. Otherwise "~T3T12" is cut into the
  // keys "T3" and "T12", which are looked up among the instances recorded in cg_pragma.
  if (strcmp(token, "~T0") == 0) return;
  hash_table *attrs = nullptr;
  bool missing = false;
  for (const char *p = token + 1; *p != '\0';) {
    if (*p != 'T') {
      missing = true;
      break;
    }
    const char *start = p++;
    while (isDigit(*p)) ++p;
    std::string key(start, static_cast<size_t>(p - start));
    CgAttribute *attr = cg_pragma.attrInstances != nullptr
                            ? static_cast<CgAttribute *>(
                                  hash_lookup(cg_pragma.attrInstances, cache_string(key.c_str())))
                            : nullptr;
    if (attr == nullptr) {
      missing = true;
      break;
    }
    if (attrs == nullptr) attrs = hash_new(5, hash_string, hash_stringCompare);
    // The table is keyed by attribute kind, which is how a later instance of the same kind takes
    // the place of an earlier one.
    hash_replace(attrs, attr->at_kind, attr);
  }
  // All or nothing: one malformed or unknown key discards the attributes already collected, so the
  // symbol does not end up with part of its list.
  if (missing) {
    pcodeError();
    if (attrs != nullptr) hash_destroy(attrs);
    return;
  }
  sym->s_attrs = attrs;
}

// The class token taken apart. declVariable takes storage and address from it, and
// applyFunctionSuffixes puts the rest on the function's type.
struct ClassToken {
  char letter = 0;        // upper case
  bool noProto = false;   // "?"
  bool suffixF = false;   // "f"
  bool variadic = false;  // "v"
  bool hasCount = false;  // a parameter count
  uint32_t paramCount = 0;
  bool absolute = false;  // "@" and a number
  uint64_t address = 0;
  const char *baseName = nullptr;  // "@", a name, a separator, a number
  std::vector<std::string> paramTypes;
  bool otherSuffix = false;  // any suffix but "?"
};

// Reads the leading letter, then the suffixes in whatever order they come. "Ev2" gives letter E,
// variadic and a parameter count of 2.
ClassToken parseClassToken(const char *token, uint32_t *paramNumber) {
  ClassToken c;
  c.letter = static_cast<char>(toupper(static_cast<unsigned char>(token[0])));
  const char *p = token + 1;
  // Digits right after P or R are the parameter's own number, so "P3" sets *paramNumber to 3 and
  // leaves hasCount false.
  if (c.letter == 'P' || c.letter == 'R') {
    uint32_t n = 0;
    while (isDigit(*p)) n = n * 10 + static_cast<uint32_t>(*p++ - '0');
    *paramNumber = n;
  }
  while (*p != '\0') {
    if (*p == '?') {
      c.noProto = true;
      ++p;
    } else if (*p == 'f') {
      c.suffixF = c.otherSuffix = true;
      ++p;
    } else if (*p == 'v') {
      c.variadic = c.otherSuffix = true;
      ++p;
    } else if (isDigit(*p)) {
      uint32_t n = 0;
      while (isDigit(*p)) n = n * 10 + static_cast<uint32_t>(*p++ - '0');
      c.hasCount = c.otherSuffix = true;
      c.paramCount = n;
    } else if (*p == '@') {
      c.otherSuffix = true;
      ++p;
      // "@100" is an absolute decimal address. "@_buf+4" names a base: baseName is "_buf", the one
      // character after the name is skipped as separator, and address is 4 while absolute stays
      // false. With no digits after the separator the address is 0.
      if (isDigit(*p)) {
        uint64_t a = 0;
        while (isDigit(*p)) a = a * 10 + static_cast<uint64_t>(*p++ - '0');
        c.absolute = true;
        c.address = a;
      } else {
        const char *start = p;
        while (*p != '\0' && (isalnum(static_cast<unsigned char>(*p)) || *p == '_' || *p == '$'))
          ++p;
        c.baseName = cache_stringN(start, static_cast<size_t>(p - start));
        if (*p != '\0') ++p;  // the separator
        uint64_t a = 0;
        while (isDigit(*p)) a = a * 10 + static_cast<uint64_t>(*p++ - '0');
        c.address = a;
      }
    } else if (*p == '`') {
      c.otherSuffix = true;
      ++p;
      // The types take up the rest of the token, since this loop ends only at the terminating
      // null. They must therefore come last: "E2`i`c" gives a count of 2 and the types "i" and
      // "c", and a letter after a backquote is not read as a suffix.
      while (true) {
        const char *start = p;
        while (*p != '\0' && *p != '`') ++p;
        c.paramTypes.emplace_back(start, static_cast<size_t>(p - start));
        if (*p != '`') break;
        ++p;
      }
    } else {
      // Characters that are no suffix are passed over without a message.
      ++p;
    }
  }
  return c;
}

// The suffixes of a function's class token on its type.
void applyFunctionSuffixes(CgSymbol *sym, const ClassToken &c, int64_t count) {
  // The bits go on the function node itself, below any qualifiers. Only call this for a symbol
  // whose type is a function, as the node is used without a test.
  CgType *ftn = typeUnqual(sym->s_type);
  if (c.noProto && count == 0) {
    ftn->t_bits |= TF_NO_PROTO;
    const char *call = symCallName(sym);
    if (call != nullptr) hash_replace(noProtoTable(), call, sym);
  }
  if (c.suffixF) ftn->t_bits |= TF_FTN_F;
  // On a function type t_dim holds the number of parameters, not an array dimension.
  if (c.hasCount) ftn->t_dim = c.paramCount;
  if (c.variadic) ftn->t_bits |= TF_VARIADIC;
  for (const std::string &t : c.paramTypes) vec_add(ftn->t_members, typeFromString(t.c_str()));
  // This has to come last. For "E?v" the name is entered in the table above and taken out again
  // here, although TF_NO_PROTO stays on the type. A definition also takes out a name that an
  // earlier declaration entered.
  if (c.otherSuffix || count > 0) forgetNoProto(sym);
}

// The vector holds line numbers stored in its pointer slots, not addresses. A level without an
// entry gives 0.
uint32_t blockLineOf(uint32_t level) {
  if (cg_sym.autmark == nullptr || level >= vec_size(cg_sym.autmark)) return 0;
  return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(vec_elementAt(cg_sym.autmark, level)));
}

bool startsWith(const char *text, const char *prefix) {
  return text != nullptr && strncmp(text, prefix, strlen(prefix)) == 0;
}

// The function's name for the names of its statics: without a leading
// underscore that precedes a letter.
const char *functionNamePart(const CgSymbol *fn) {
  // "_main" gives "main", while "__x" stays as it is because no letter follows its first
  // underscore. Without a function the result is an empty string.
  const char *name = fn != nullptr && fn->s_basename != nullptr ? fn->s_basename : "";
  if (name[0] == '_' && isalpha(static_cast<unsigned char>(name[1]))) ++name;
  return name;
}

// Gives a new global or static its place in the list of globals and an assembler name that no
// other symbol holds. A global keeps its source name and makes a static give way; a static gives
// way itself.
void newGlobalOrStatic(CgSymbol *sym) {
  if (pcode_reader.libraryCode || startsWith(sym->s_lexname, "___zv8")) sym->s_flags |= SF_LIBRARY;
  allocAddGlobal(sym);
  const char *lex = sym->s_lexname;
  if (sym->s_storage == ST_GLOBAL) {
    CgSymbol *holder = symClaimName(lex, sym);
    if (holder != nullptr && holder != sym && holder->s_storage == ST_STATIC &&
        !(holder->s_flags & SF_EXTERN)) {
      // The static came first and holds the name, so it is renamed, and the name table is then
      // pointed at the global by hand because the claim above left it with the static.
      const char *clash = symClashName(holder);
      holder->s_basename = holder->s_callname = clash;
      hash_replace(cg_sym.names, cache_string(lex), sym);
    }
    return;
  }
  CgSymbol *fn = cg_run.curFunc;
  CgSymbol *holder = symClaimName(lex, sym);
  // The name belongs to another symbol, so here the newcomer is renamed, the reverse of the global
  // case above.
  if (holder != nullptr && holder != sym) {
    const char *clash = symClashName(sym);
    sym->s_basename = sym->s_callname = clash;
  } else if (startsWith(sym->s_basename, "F") && sym->s_level >= 2 && fn != nullptr) {
    // With function "_main", both "_buf" and "buf" become "_main_buf", since the underscore is
    // added only when missing. Only s_basename changes here; s_callname keeps its value.
    const char *real = sym->s_realname != nullptr ? sym->s_realname : "";
    sym->s_basename = cache_printf("%s%s%s", fn->s_basename != nullptr ? fn->s_basename : "",
                                   real[0] == '_' ? "" : "_", real);
  }
  if (!isFunctionType(sym->s_type) && sym->s_level >= 2 && fn != nullptr) {
    const char *real = sym->s_realname != nullptr ? sym->s_realname : "";
    // A static object inside function "_main" with source name "_buf" becomes "main@_buf", which
    // replaces whatever name was chosen above.
    const char *name = cache_printf("%s@%s", functionNamePart(fn), real);
    CgSymbol *taken = symClaimName(name, sym);
    if (taken != nullptr && taken != sym) {
      // Two blocks of one function can each have a static of the same name. The second drops the
      // first character of the source name and appends its serial number, for instance
      // "main@buf_57", and claims that name too.
      name = cache_printf("%s@%s_%u", functionNamePart(fn), real[0] != '\0' ? real + 1 : "",
                          static_cast<unsigned>(sym->s_serial));
      symClaimName(name, sym);
    }
    sym->s_basename = sym->s_callname = name;
    if (fn->s_localstatics == nullptr) fn->s_localstatics = vec_new();
    vec_add(fn->s_localstatics, sym);
  }
}

// Runs once for a symbol that symInstall has just entered. A later declaration of the same name
// goes through redeclaration instead.
void newSymbol(CgSymbol *sym, PcodeInput *in, int64_t count) {
  CgType *u = typeUnqual(sym->s_type);
  if (u != nullptr && u->t_item == T_STRUCT && typeMemberCount(u) != 0) symMakeMemberView(sym);
  if (u != nullptr && u->t_item == T_FTN) {
    sym->s_paramlist = vec_new();
    sym->s_locals = vec_new();
    if (typeQualBits(sym->s_type) & QUAL_REENTRANT) {
      if (mach_hasSoftwareStack()) {
        sym->s_track |= TR_REENTRANT;
      } else {
        // No stack frames on this device: the function keeps the
        // compiled stack.
        CgDeclPosition position(sym);
        alert_msgOnce(msg::qualifier_ignored, "reentrant");
        // The qualifier must leave the type here, because symCheckDecl, called later from
        // afterDeclaration, looks for it on the type and would mark the function reentrant after
        // all.
        sym->s_type = typeRemoveQual(sym->s_type, QUAL_REENTRANT);
      }
    }
    // Without a body no parameter records follow, so the parameters are made from the type. A
    // definition starts with an empty list, which its own records fill.
    if (count == 0) funcMakeAbsParamSyms(sym);
  }
  CgSymbol *owner = sym->s_owner;
  switch (sym->s_storage) {
    case ST_PARAM:
      if (owner != nullptr) {
        if (owner->s_paramlist == nullptr) owner->s_paramlist = vec_new();
        // Parameters are appended in the order of their records, so that order becomes the order
        // of the list.
        vec_add(owner->s_paramlist, sym);
      }
      symLocalStaticName(sym);
      // The function's own checks ran at its record, before it had parameters. They run again
      // after each one, so symCheckDecl must stand being repeated on the same symbol.
      if (owner != nullptr) symCheckDecl(owner);
      break;
    case ST_AUTO:
      if (in->rewrite) alert_plain("Don't declare autos in REWRITEs!");
      if (owner != nullptr) {
        if (owner->s_locals == nullptr) owner->s_locals = vec_new();
        vec_add(owner->s_locals, sym);
      }
      symLocalStaticName(sym);
      break;
    case ST_GLOBAL:
    case ST_STATIC:
      newGlobalOrStatic(sym);
      break;
    default:
      break;
  }
}

// The qualifiers on which two declarations may differ: redeclaration gives both sides the union of
// them instead of reporting a conflict. The constant qualifier depends on the target.
uint64_t agreeingQuals(void) { return cg_target.constQual | QUAL_VOLATILE | QUAL_MINTVG; }

// A declaration of a name that is declared already (in this module or
// another one).
void redeclaration(CgSymbol *old, CgSymbol *sym, int64_t count) {
  // The old symbol is the one that stays, so whatever the new record adds is copied to it. If both
  // have an address, the old one is kept.
  if ((sym->s_flags & ABSADDR) && !(old->s_flags & ABSADDR)) {
    old->s_flags |= ABSADDR;
    old->s_track |= sym->s_track & TR_OUTSIDE;
    old->s_absaddr = sym->s_absaddr;
  }
  if ((sym->s_flags & SF_LIBRARY) && count > 0) old->s_flags |= SF_LIBRARY;
  if (sym->s_section != nullptr) {
    if (old->s_section == nullptr)
      old->s_section = sym->s_section;
    else if (old->s_section != sym->s_section)
      alert_plain("mismatch in section specification for %s", symSourceName(old));
  }
  uint64_t oldQuals = typeQualBits(old->s_type) & agreeingQuals();
  uint64_t newQuals = typeQualBits(sym->s_type) & agreeingQuals();
  // So far the name was only declared, without the constant qualifier. The newer type is taken
  // over whole rather than patched.
  if ((old->s_flags & SF_EXTERN) && (newQuals & cg_target.constQual) &&
      !(oldQuals & cg_target.constQual))
    old->s_type = sym->s_type;
  for (uint64_t bit : {cg_target.constQual, static_cast<uint64_t>(QUAL_VOLATILE),
                       static_cast<uint64_t>(QUAL_MINTVG)}) {
    // The old type is read afresh for each bit, as it may have been replaced just above. If the
    // old declaration is volatile and the new one is not, the new type gains the bit, so
    // typeCompatible below sees no difference.
    bool inOld = (typeQualBits(old->s_type) & bit) != 0, inNew = (newQuals & bit) != 0;
    if (inOld && !inNew) sym->s_type = typeAddQual(sym->s_type, bit);
    if (inNew && !inOld) old->s_type = typeAddQual(old->s_type, bit);
  }
  if (!typeCompatible(sym->s_type, old->s_type) ||
      (sym->s_flags & SF_REGPARAM) != (old->s_flags & SF_REGPARAM)) {
    alert_msg(msg::conflicting_declarations_for_variable, symSourceName(sym),
              old->s_filename != nullptr ? old->s_filename : "", static_cast<int>(old->s_line));
    // The old symbol keeps its state as a declaration or definition, its position and its lists;
    // the caller still passes it to afterDeclaration.
    return;
  }
  // A count above 0 makes this record the definition, so the old symbol stops being extern and
  // takes the position of this record.
  if (count > 0) {
    old->s_flags &= ~SF_EXTERN;
    old->s_filename = pcode_reader.curFile;
    old->s_line = pcode_reader.curLine;
    CgType *f = typeUnqual(old->s_type);
    if (f != nullptr && f->t_item == T_FTN) {
      // The records of the body that follows must fill an empty list, not add to one left from
      // before.
      vec_destroy(old->s_locals);
      old->s_locals = vec_new();
      // The defining module's parameter records make the parameter list:
      // what a declaration made from the type alone is not kept beside it.
      vec_destroy(old->s_paramlist);
      old->s_paramlist = vec_new();
      f->t_bits &= ~TF_NO_PROTO;
    }
  }
}

// What every declaration goes through once it is entered.
void afterDeclaration(CgSymbol *sym, int64_t count) {
  // The section event comes before the test below, so a section set by the event on an absolute
  // symbol is dropped as well. The symbol passed in is the one in the table, which after a
  // redeclaration is the older one.
  orlo_sectionEvent(PE_DECLARE, sym);
  if ((sym->s_flags & ABSADDR) && sym->s_section != nullptr) {
    symMsg(msg::section_does_not_affect_absolute_addressed, sym);
    sym->s_section = nullptr;
  }
  if (cg_pragma.qualDump && !cg_run.featurePass) {
    fprintf(stderr, "QUAL DUMP> %s:", symSourceName(sym));
    fprintf(stderr, "%s:%u: ", sym->s_filename != nullptr ? sym->s_filename : "<no_file>",
            static_cast<unsigned>(sym->s_line));
    symQualDump(sym);
    fputc('\n', stderr);
  }
  symCheckDecl(sym);
  // Objects and functions without a body end here. What follows opens a function definition.
  if (!isFunctionType(sym->s_type) || count <= 0) {
    sym->s_blockline = blockLineOf(sym->s_level);
    return;
  }
  // A second body is reported but still becomes the current function, so the records that follow
  // have an owner.
  if (sym->s_hasbody) alert_msg(msg::function_redefined, symSourceName(sym));
  sym->s_hasbody = 1;
  sym->s_flags &= ~SF_EXTERN;
  // From here on, records of autos, parameters and statics take this function as their owner.
  // symCheckDecl has already run, so its reentrancy mark is there for them to inherit.
  cg_run.curFunc = sym;
  sym->s_deflevel = static_cast<uint16_t>(cg_sym.curlevel);
  sym->s_filename = pcode_reader.curFile;
  sym->s_defmodule = cg_inputs.inputFileNumber;
  sym->s_line = pcode_reader.curLine;
  if (cg_pragma.renamedText != nullptr) sym->s_textpsect = cg_pragma.renamedText;
}

// The tag of a structure or enumeration record, its symbol at this level.
CgSymbol *tagForDefinition(const char *name) {
  CgSymbol *found = symLookup(name);
  // When the tag was found at another level, a front symbol for the current level takes its slot
  // in the table and refers back to it through s_outer. The symbol that was found is what the
  // caller gets.
  if (found->s_level != static_cast<uint8_t>(cg_sym.curlevel)) {
    CgSymbol *front = symNew();
    front->s_basename = front->s_lexname = front->s_callname = found->s_lexname;
    front->s_level = static_cast<uint8_t>(cg_sym.curlevel);
    front->s_outer = found;
    front->s_blockline = blockLineOf(front->s_level);
    hash_replace(cg_sym.table, found->s_lexname, front);
  }
  return found;
}

void prepareTag(CgSymbol *tag, uint8_t cls, uint32_t kind) {
  tag->s_class = cls;
  // The position is that of the first record seen for the tag; reading the definition again does
  // not move it.
  if (tag->s_filename == nullptr) {
    tag->s_filename = pcode_reader.curFile;
    tag->s_line = pcode_reader.curLine;
  }
  const char *name = cache_printf("S%u", static_cast<unsigned>(tag->s_serial));
  tag->s_basename = tag->s_callname = name;
  CgType *t = typeUnqual(tag->s_type);
  // A type node of the right kind is kept, so types already derived from the tag see the members
  // added later. A new node is made when there is none, when the kind differs, or when the tag
  // still has the shared void type, which must not be altered.
  if (tag->s_type == cg_types.t_void || t == nullptr || t->t_item != kind) {
    t = typeNew(kind);
    t->t_tagsym = tag;
    t->t_name = name;
    tag->s_type = t;
  }
}

// The tag named by a structure or enumeration record, made ready for its
// definition; null at the end of the input.
CgSymbol *readTag(PcodeInput *in, uint8_t cls, uint32_t kind) {
  // The steps must keep this order: the tag is found first, then prepareTag gives it the name and
  // type node that the member records rely on.
  const char *name = getNameToken(in);
  if (isEnd(name)) {
    pcodeError();
    return nullptr;
  }
  CgSymbol *tag = tagForDefinition(name);
  prepareTag(tag, cls, kind);
  return tag;
}

// Makes a structure member or an enumeration value. Its provisional name comes from the tag and
// its position, for example "S12$0", until declTagNames supplies the source name.
CgSymbol *newMember(CgSymbol *tag, CgType *structure, uint32_t index) {
  CgSymbol *m = symNew();
  m->s_module = cg_inputs.inputFileNumber;
  bitset_destroy(m->s_regs);
  m->s_regs = bitset_new();
  m->s_owner = tag;
  m->s_struct = tag;
  m->s_ismemb = 1;
  m->s_idx = index;
  m->s_flags = SF_MEMBER;
  const char *name = cache_printf("%s$%u", tag->s_basename, static_cast<unsigned>(index));
  m->s_basename = m->s_lexname = m->s_callname = name;
  (void)structure;
  return m;
}

}  // namespace

// ---------------------------------------------------------------------------
// Variables, functions, parameters, autos, statics and type names

void declVariable(PcodeInput *in) {
  // The record holds, in order: name, type after a backquote, an optional token starting with a
  // quote, optional attributes, an optional section "@X<n>", the count, the class token, a source
  // name for statics, and "]".
  const char *name = getNameToken(in);
  if (isEnd(name)) {
    pcodeError();
    return;
  }
  CgSymbol *sym = symNew();
  sym->s_class = CLASS_VAR;
  sym->s_basename = sym->s_lexname = sym->s_realname = sym->s_callname = name;
  if (pcode_reader.libraryCode) sym->s_flags |= SF_LIBRARY;

  const char *t = getToken(in);
  DB_ASSERT(!isEnd(t) && t[0] == '`');
  if (isEnd(t) || t[0] != '`') {
    pcodeError();
    // If the unexpected token was itself the "]", the record is already used up, and skipping
    // would swallow the next one.
    if (!isEnd(t) && !isClose(t)) skipToClose(in);
    return;
  }
  sym->s_type = typeFromString(t + 1);
  t = getToken(in);
  if (!isEnd(t) && t[0] == '\'') t = getToken(in);
  if (!isEnd(t) && t[0] == '~') {
    std::string attrs = t;
    readAttributes(sym, attrs.c_str());
    t = getToken(in);
  }
  if (!isEnd(t) && t[0] == '@') {
    if (t[1] == 'X')
      sym->s_section = sectionForNumber(static_cast<uint32_t>(strtoul(t + 2, nullptr, 10)));
    else
      pcodeError();
  } else {
    // This token already belongs to the count expression, which readCount reads as a tree, so it
    // has to go back first.
    ungetToken(t);
  }

  // The count carries two meanings. For an object it is the number of elements, for a function a
  // value above 0 means that a body follows, and 0 marks a mere declaration in both cases.
  int64_t count = 0;
  bool sizeType = false;
  readCount(in, &count, &sizeType);
  sym->s_type = applyCount(sym->s_type, count, sizeType);
  sym->s_level = static_cast<uint8_t>(cg_sym.curlevel);

  t = getToken(in);
  if (isEnd(t) || !isalpha(static_cast<unsigned char>(t[0]))) {
    alert_msg(msg::bad_storage_class);
    return;
  }
  uint32_t paramNumber = 0;
  ClassToken cls = parseClassToken(t, &paramNumber);
  CgSymbol *fn = cg_run.curFunc;
  switch (cls.letter) {
    case 'A':
      sym->s_storage = ST_AUTO;
      break;
    case 'E':
      sym->s_storage = ST_GLOBAL;
      // A global belongs to level 0 even when it is declared inside a block.
      sym->s_level = 0;
      break;
    case 'P':
      sym->s_storage = ST_PARAM;
      sym->s_flags |= SF_PARAM;
      break;
    case 'R':
      sym->s_storage = ST_PARAM;
      sym->s_flags |= SF_PARAM | SF_REGPARAM;
      break;
    case 'S':
      sym->s_storage = ST_STATIC;
      break;
    case 'T':
      sym->s_class = CLASS_TYPE;
      break;
    default:
      alert_msg(msg::bad_storage_class);
      return;
  }
  (void)paramNumber;
  // These classes belong to the current function and inherit its reentrancy, which was settled
  // when the function's own record was processed.
  if (cls.letter == 'A' || cls.letter == 'P' || cls.letter == 'R' || cls.letter == 'S') {
    sym->s_owner = fn;
    if (fn != nullptr) sym->s_track |= fn->s_track & TR_REENTRANT;
  }
  bool function = isFunctionType(sym->s_type);
  if (!function) {
    // Only the plain number form makes the object absolute. With a base name, s_absaddr holds just
    // the offset, 4 for "@_buf+4", and TR_OUTSIDE is copied from the base symbol.
    if (cls.absolute) {
      sym->s_flags |= ABSADDR;
      sym->s_absaddr = cls.address;
    } else if (cls.baseName != nullptr) {
      CgSymbol *base = symLookup(cls.baseName);
      sym->s_track |= base->s_track & TR_OUTSIDE;
      sym->s_absaddr = cls.address;
    }
  }

  // Addresses from the command line.
  const char *lex = sym->s_lexname;
  // An address in the record itself wins over one from the command line. An object takes the
  // latter only as a global with count 0, a function only when it is an interrupt function.
  if (!(sym->s_flags & ABSADDR)) {
    auto object = cg_run.absObjectAddrs.find(lex);
    auto isr = cg_run.absFunctionAddrs.find(lex);
    if (!function && cls.letter == 'E' && count == 0 && object != cg_run.absObjectAddrs.end()) {
      sym->s_flags |= ABSADDR;
      sym->s_track |= TR_OUTSIDE;
      sym->s_absaddr = object->second;
    } else if (function && isr != cg_run.absFunctionAddrs.end() && int_isISR(sym)) {
      sym->s_flags |= ABSADDR;
      sym->s_absaddr = isr->second;
    }
  }
  sym->s_retregbytes = mach_retRegBytes(sym);
  if (function) {
    sym->s_track |= TR_FUNCTION;
    sym->s_callname = sym->s_basename;
    applyFunctionSuffixes(sym, cls, count);
  } else if (isFunctionPointer(sym->s_type)) {
    sym->s_callname = sym->s_basename;
    if (sym->s_paramlist == nullptr) funcMakeParamSyms(sym);
  }
  if (typeQualBits(sym->s_type) & QUAL_VOLATILE) sym->s_track |= TR_OUTSIDE;
  if (count == 0) sym->s_flags |= SF_EXTERN;
  if (sym->s_class == CLASS_VAR) symAssignSpace(sym);

  // A type name gets no storage: it is installed here and skips registers, label, newSymbol and
  // the declaration checks. If another symbol holds its name it is given a clash name, while
  // s_lexname stays the same.
  if (sym->s_class == CLASS_TYPE) {
    expectChar(in, ']');
    CgSymbol *holder = symClaimName(sym->s_lexname, sym);
    if (holder != nullptr && holder != sym) sym->s_basename = sym->s_callname = symClashName(sym);
    symInstall(sym);
    return;
  }

  bitset_destroy(sym->s_regs);
  // The symbol gets its own copy, so that changing its set leaves the shared register class alone.
  sym->s_regs = bitset_clone(reg_classSet(CG_ALLREG));
  if (sym->s_regs == nullptr) sym->s_regs = bitset_new();
  if (cls.letter == 'E' && !function && cg_run.asmEntryNames != nullptr &&
      hash_lookup(cg_run.asmEntryNames, lex) != nullptr)
    sym->s_track |= TR_OUTSIDE;
  if (sym->s_storage != ST_PARAM && sym->s_storage != ST_AUTO) sym->s_label = labelFor(0, 0);

  t = getToken(in);
  // Only a static may have one more token before the "]". It must be read before the symbol is
  // installed, because newGlobalOrStatic builds names such as "main@_buf" from it.
  if (cls.letter == 'S' && !isEnd(t) && !isClose(t)) {
    sym->s_realname = cache_string(t);
    t = getToken(in);
  }
  if (!isClose(t)) {
    alert_msg(msg::bad_variable_syntax_in_intermediate_code);
    return;
  }

  // symInstall returns the symbol that holds the name. If that is an older one, the new record
  // only updates it, and the later steps must use the older symbol.
  CgSymbol *entered = symInstall(sym);
  if (entered == sym)
    newSymbol(sym, in, count);
  else
    redeclaration(entered, sym, count);
  afterDeclaration(entered, count);
}

// ---------------------------------------------------------------------------
// Structures and unions

void declStruct(PcodeInput *in, bool isUnion) {
  CgSymbol *tag = readTag(in, CLASS_SDECL, T_STRUCT);
  if (tag == nullptr) return;
  CgType *st = typeUnqual(tag->s_type);
  if (isUnion) {
    tag->s_flags |= TF_UNION;
    st->t_bits |= TF_UNION;
  }
  bool pointers = false, isVolatile = false;
  for (;;) {
    const char *t = getToken(in);
    if (isEnd(t)) {
      pcodeError();
      break;
    }
    if (isClose(t)) break;
    // The current member count serves as the index, so indices run from 0 in record order.
    // declTagNames relies on that order when it hands out names.
    CgSymbol *m = newMember(tag, st, vec_size(st->t_members));
    // The width comes before the type: ":3" makes a bit field of three bits.
    if (t[0] == ':') {
      m->s_isbitfield = 1;
      m->s_bitwidth = static_cast<uint32_t>(strtoul(t + 1, nullptr, 10));
      t = getToken(in);
    }
    if (isEnd(t) || t[0] != '`') {
      DB_ASSERT(!isEnd(t) && t[0] == '`');
      pcodeError();
      skipToClose(in);
      // Leaving the loop, not the function, means that the members read so far are still laid out
      // below.
      break;
    }
    m->s_type = typeFromString(t + 1);
    t = getToken(in);
    if (isEnd(t) || t[0] != '\'') ungetToken(t);
    int64_t count = 0;
    bool sizeType = false;
    readCount(in, &count, &sizeType);
    m->s_type = applyCount(m->s_type, count, sizeType);
    if (isFunctionPointer(m->s_type)) funcMakeParamSyms(m);
    vec_add(st->t_members, m);
    if (typeQualBits(m->s_type) & QUAL_VOLATILE) isVolatile = true;
    CgType *mt = typeUnqual(m->s_type);
    // A nested structure that holds pointers passes the property outward through TF_HAS_PTR, so it
    // must have been defined before this one.
    if (typeIsPtrOrPtrArray(m->s_type) || (mt != nullptr && (mt->t_bits & TF_HAS_PTR)))
      pointers = true;
  }
  if (pointers) {
    tag->s_flags |= SF_HOLDS_PTRS;
    st->t_bits = (st->t_bits & ~TF_VARIADIC) | TF_HAS_PTR;
    if (cg_types.ptrStructs == nullptr) cg_types.ptrStructs = vec_new();
    vec_addNotPresent(cg_types.ptrStructs, tag);
  }
  // One volatile member makes the whole tag volatile. The qualifier wraps the type, so the steps
  // below go on using the bare node st.
  if (isVolatile) tag->s_type = typeAddQual(tag->s_type, QUAL_VOLATILE);
  // The layout needs the complete member list and the union bit, so it comes after the loop.
  typeLayoutStruct(st);
  if (cg_types.structTypes == nullptr) cg_types.structTypes = vec_new();
  vec_addNotPresent(cg_types.structTypes, st);
}

// ---------------------------------------------------------------------------
// Enumerations

void declEnum(PcodeInput *in) {
  CgSymbol *tag = readTag(in, CLASS_EDECL, T_ENUM);
  if (tag == nullptr) return;
  CgType *et = typeUnqual(tag->s_type);
  // The two start values are crossed so that ordinary values replace both: 1, 5 and -2 give lowest
  // -2 and highest 5.
  int64_t lowest = 32767, highest = -32768;
  for (;;) {
    CgNode *tree = treeRead(in);
    if (tree == nullptr) {
      pcodeError();
      return;
    }
    tree = treeRewrite(treeOptimize(tree));
    // An EMPTY tree ends the list of values; the "]" is still to come and is taken at the end.
    if (tree->t_op == EMPTY) {
      treeFree(tree);
      break;
    }
    // Inline assembly can stand between the values. It joins the open function's record, or is
    // generated at once outside a function, and is not freed here.
    if (tree->t_op == OP_ASM) {
      if (pcode_reader.functionOpen)
        func_addTree(pcode_reader.funcRec, tree);
      else
        cg_genTree(tree);
      continue;
    }
    if (tree->t_op != CONST) {
      pcodeError();
      treeFree(tree);
      continue;
    }
    int64_t value = tree->t_val;
    treeFree(tree);
    DB_ASSERT(value >= -32768 && value <= 65535);
    CgSymbol *e = newMember(tag, et, vec_size(et->t_members));
    e->s_type = tag->s_type;
    // s_absaddr keeps the full value, s_offset only its low 16 bits as a signed number: 65535 is
    // stored as 65535 in the first and as -1 in the second.
    e->s_absaddr = static_cast<uint64_t>(value);
    e->s_offset = static_cast<int16_t>(value);
    vec_add(et->t_members, e);
    if (value < lowest) lowest = value;
    if (value > highest) highest = value;
  }
  mach_enumSize(et, lowest, highest);
  // The alignment comes from the first of these basic types with the size that mach_enumSize
  // chose, so their order decides when two have the same size. If none fits, that of t_long is
  // used.
  const char *names[] = {"c", "s", "i", "d"};
  bool found = false;
  for (const char *n : names) {
    CgType *b = symFind(n) != nullptr ? symFind(n)->s_type : nullptr;
    if (b != nullptr && b->t_size == et->t_size) {
      et->t_align = b->t_align;
      found = true;
      break;
    }
  }
  if (!found) et->t_align = cg_types.t_long->t_align;
  expectChar(in, ']');
}

// ---------------------------------------------------------------------------
// Source names of tags and members

void declTagNames(PcodeInput *in) {
  // Must follow the structure or enumeration record of the same tag. It holds the tag, its source
  // name and then one name per member, in the order of the definition.
  const char *name = getNameToken(in);
  CgSymbol *tag = isEnd(name) ? nullptr : symFind(name);
  if (tag == nullptr || (tag->s_class != CLASS_SDECL && tag->s_class != CLASS_EDECL)) {
    DB_ASSERT(tag != NULL && (tag->s_class == CLASS_SDECL || tag->s_class == CLASS_EDECL));
    pcodeError();
    skipToClose(in);
    return;
  }
  const char *source = getToken(in);
  if (isEnd(source)) {
    pcodeError();
    return;
  }
  std::string sourceName = source;
  tag->s_realname = cache_string(source);
  CgType *t = typeUnqual(tag->s_type);
  bool enumeration = tag->s_class == CLASS_EDECL;
  // A source name of "." leaves the tag as "S12"; with "_point" it becomes "S12_point". This must
  // happen before the loop, which builds the member names from it.
  if (!enumeration && sourceName != ".")
    tag->s_basename = tag->s_callname =
        cache_printf("S%u%s", static_cast<unsigned>(tag->s_serial), sourceName.c_str());
  for (uint32_t i = 0; i < typeMemberCount(t); ++i) {
    const char *n = getNameToken(in);
    if (isEnd(n) || isClose(n)) {
      pcodeError();
      // The early "]" is given back so that expectChar below can take it.
      if (isClose(n)) ungetToken(n);
      break;
    }
    CgSymbol *m = typeMemberAt(t, i);
    // An enumeration value goes by its bare source name. A structure member becomes "S12_point$_x"
    // and keeps its positional s_lexname.
    if (enumeration) {
      m->s_basename = m->s_lexname = m->s_realname = m->s_callname = n;
    } else {
      m->s_realname = n;
      m->s_basename = m->s_callname = cache_printf("%s$%s", tag->s_basename, n);
    }
  }
  if (enumeration) {
    expectChar(in, ']');
    sdb_tagDef(tag);
    return;
  }
  expectChar(in, ']');
  if (cg_types.structDefs == nullptr)
    cg_types.structDefs = hash_new(100, structDefHash, structDefCompare);
  // The first tag with a given definition stands for all equal ones, and later tags point to it
  // through s_tagdef. Finding the tag itself means that it was entered before, and nothing
  // changes.
  CgSymbol *equal = static_cast<CgSymbol *>(hash_lookup(cg_types.structDefs, tag));
  if (equal == nullptr) {
    hash_insert(cg_types.structDefs, tag, tag);
  } else if (equal != tag) {
    if (tag->s_tagdef != nullptr) alert_plain("alias redefined: %s!", symSourceName(tag));
    tag->s_tagdef = equal;
  }
}
