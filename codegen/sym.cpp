// sym: the symbol hash with its block levels, symbol creation, lookup and
// installation, the names of symbols, labels, attributes and the small
// symbol queries.
#include "cg_symbol.h"

#include <cctype>
#include <cstdarg>
#include <cstdint>
#include <cstring>

#include "alert.h"
#include "bitset.h"
#include "hash.h"
#include "matrix.h"
#include "osdep.h"
#include "stringcache.h"
#include "vector.h"
#include "zvdebug.h"

#include "cg_run.h"
#include "cg_type.h"
#include "cg_varspace.h"
#include "pcode.h"

// Keeps the symbols of the code generator and the names and labels given to them. All functions
// share this state, and symTablesInit must run before any lookup. The symbol hash holds the
// innermost symbol of a name, with hidden ones reachable through s_outer, while a second hash
// records claimed output names. New symbols take their position from the input reader, and the
// message helpers move that same position. Labels from the input are mapped per scope to numbers
// drawn from one counter.
CgSymState cg_sym;

namespace {

// The key is a plain number carried in a pointer, not an address to follow.
uint32_t numberHash(const void *key) {
  return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(key));
}

int numberCompare(const void *a, const void *b) {
  // The difference is reduced to its sign, since a pointer-wide value cast to int could lose its
  // upper bits.
  intptr_t d = reinterpret_cast<intptr_t>(a) - reinterpret_cast<intptr_t>(b);
  return d < 0 ? -1 : d > 0 ? 1 : 0;
}

// Returns the number on top of the mark stack, or 0 when there is none. New symbols store it as
// their block line.
uint32_t topOfAutmark(void) {
  if (cg_sym.autmark == nullptr || vec_size(cg_sym.autmark) == 0) return 0;
  return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(vec_top(cg_sym.autmark)));
}

// Takes off one qualifier layer only and passes null through, so callers still have to test the
// result.
CgType *unwrapOnce(CgType *t) { return t != nullptr && t->t_item == T_QUAL ? t->t_sub : t; }

}  // namespace

void symTablesInit(void) {
  cg_sym.table = hash_new(199, hash_string, hash_stringCompare);
  cg_sym.names = hash_new(1277, hash_string, hash_stringCompare);
  // Unlike the other two hashes, this one is keyed by literal number, which is why it needs its
  // own hash and compare functions.
  cg_sym.strings = hash_new(128, numberHash, numberCompare);
  cg_sym.labelMap = matrix_new(2);
  cg_sym.autmark = vec_new();
  // The zero at the bottom lets topOfAutmark answer 0 before any block has been marked.
  vec_add(cg_sym.autmark, nullptr);
  cg_sym.curlevel = 0;
}

// ---------------------------------------------------------------------------
// Creation and lookup

CgSymbol *symNew(void) {
  // Value-initialised, then entered in the list of all symbols whether or not it is ever installed
  // under a name. The serial is unique and grows with creation, which symCompare and the generated
  // names rely on.
  CgSymbol *sym = new CgSymbol{};
  if (cg_sym.allSymbols == nullptr) cg_sym.allSymbols = vec_new();
  vec_add(cg_sym.allSymbols, sym);
  sym->s_serial = ++cg_sym.serial;
  sym->s_type = cg_types.t_void;
  sym->s_filename = pcode_reader.curFile;
  sym->s_module = pcode_reader.moduleNumber;
  sym->s_line = pcode_reader.curLine;
  sym->s_regs = bitset_new();
  sym->s_usedby = vec_new();
  sym->s_reachedby = vec_new();
  sym->s_parmin = -1;
  return sym;
}

// Finds or creates: an unknown name yields a new symbol at the current level. Use symFind to test
// for a name without adding it.
CgSymbol *symLookup(const char *name) {
  CgSymbol *sym = static_cast<CgSymbol *>(hash_lookup(cg_sym.table, name));
  if (sym != nullptr) {
    // A declaration whose definition is known is replaced by that definition. symFind does not do
    // this and returns the entry itself.
    if (sym->s_class == CLASS_SDECL && sym->s_tagdef != nullptr) return sym->s_tagdef;
    return sym;
  }
  sym = symNew();
  const char *interned = cache_string(name);
  sym->s_basename = sym->s_lexname = sym->s_callname = interned;
  sym->s_level = static_cast<uint8_t>(cg_sym.curlevel);
  sym->s_blockline = topOfAutmark();
  hash_insert(cg_sym.table, interned, sym);
  return sym;
}

CgSymbol *symFind(const char *name) {
  return static_cast<CgSymbol *>(hash_lookup(cg_sym.table, name));
}

// The caller must go on with the returned symbol, which may be an older one and not the one passed
// in.
CgSymbol *symInstall(CgSymbol *sym) {
  const char *key = cache_string(sym->s_lexname);
  CgSymbol *old = static_cast<CgSymbol *>(hash_lookup(cg_sym.table, key));
  if (old == nullptr) {
    hash_insert(cg_sym.table, key, sym);
    return sym;
  }
  if (old->s_level != sym->s_level) {
    // A symbol from another level hides the old one. The link has to be set so that the hidden
    // symbol stays reachable once the hash entry is replaced.
    sym->s_outer = old;
    hash_replace(cg_sym.table, key, sym);
    return sym;
  }
  // On the same level this is a redeclaration: the old symbol survives and absorbs what the new
  // one adds.
  sym->s_outer = old->s_outer;
  sym->s_track = old->s_track;
  CgType *nt = unwrapOnce(sym->s_type);
  // An array declared again with a larger size passes its type on, so a first declaration without
  // a length followed by one of 10 elements ends up with the complete type.
  if (nt != nullptr && nt->t_item == T_ARRAY && typeSize(sym->s_type) > typeSize(old->s_type))
    old->s_type = sym->s_type;
  old->s_donelevels |= sym->s_donelevels;
  old->s_framelevels |= sym->s_framelevels;
  return old;
}

// Makes a symbol that is not entered in the name hash, so lookups by name do not find it. Callers
// give it a proper name afterwards, as symStringLiteral does.
CgSymbol *symFake(void) {
  CgSymbol *sym = symNew();
  sym->s_basename = sym->s_lexname = sym->s_callname = cache_string("Fake");
  sym->s_flags = SF_FAKE;
  sym->s_level = static_cast<uint8_t>(cg_sym.curlevel);
  sym->s_blockline = pcode_reader.curLine;
  return sym;
}

// Each literal number has one symbol, made on first use and returned again later. Number 5 is
// named STR_5.
CgSymbol *symStringLiteral(uint32_t n) {
  const void *key = reinterpret_cast<const void *>(static_cast<uintptr_t>(n));
  CgSymbol *sym = static_cast<CgSymbol *>(hash_lookup(cg_sym.strings, key));
  if (sym != nullptr) return sym;
  sym = symFake();
  sym->s_basename = sym->s_lexname = sym->s_callname = cache_printf("STR_%u", n);
  sym->s_flags |= SF_STRING;
  sym->s_storage = ST_STATIC;
  // Overrides the current block level set by symFake, because the literal does not belong to the
  // block that first used it.
  sym->s_level = 0;
  sym->s_space = cg_spaces.code;
  sym->s_type = cg_types.t_constChar;
  hash_insert(cg_sym.strings, key, sym);
  return sym;
}

bool symIsLocalStatic(const CgSymbol *sym) {
  // Statics at levels 0 and 1 do not count as local.
  return sym != nullptr && sym->s_storage == ST_STATIC && sym->s_level > 1;
}

// ---------------------------------------------------------------------------
// Names

const char *symName(const CgSymbol *sym) {
  DB_ASSERT(sym != NULL);
  return sym != nullptr ? sym->s_basename : nullptr;
}

const char *symCallName(const CgSymbol *sym) {
  if (sym == nullptr) return nullptr;
  // The separate call name applies to functions only. Other symbols, and functions without one,
  // use the base name.
  if (symIsFunction(sym) && sym->s_callname != nullptr) return sym->s_callname;
  return sym->s_basename;
}

const char *symSourceName(const CgSymbol *sym) {
  DB_ASSERT(sym->s_lexname != NULL || sym->s_realname != NULL);
  if (symIsLocalStatic(sym)) return sym->s_realname;
  // Removes one leading underscore, so _main is shown as main. Made-up symbols keep theirs, since
  // it is part of the name they were given.
  if (sym->s_lexname != nullptr && sym->s_lexname[0] == '_' && (sym->s_flags & SF_FAKE) == 0)
    return sym->s_lexname + 1;
  if (sym->s_class == CLASS_SDECL || sym->s_class == CLASS_EDECL || sym->s_ismemb)
    return sym->s_realname;
  return sym->s_lexname;
}

void symLocalStaticName(CgSymbol *sym) {
  CgSymbol *fn = cg_run.curFunc;
  // Outside a function, or in a reentrant one, the symbol keeps its present names.
  if (fn == nullptr || (fn->s_track & TR_REENTRANT)) return;
  const char *fname = fn->s_basename != nullptr ? fn->s_basename : "";
  // The underscore is dropped only in front of a letter, so _main becomes main while __main stays
  // whole. The cast matters because isalpha is undefined for negative values.
  if (fname[0] == '_' && isalpha(static_cast<unsigned char>(fname[1]))) ++fname;
  const char *real =
      sym->s_realname != nullptr && sym->s_realname[0] != '\0' ? sym->s_realname + 1 : "";
  // The first character of the real name is skipped: _count in _main becomes main@count.
  const char *name = cache_printf("%s@%s", fname, real);
  // A second static of that name in the function gets its serial added, such as main@count_57.
  // Only the first form is entered in the name hash, as the serial already makes the other
  // distinct.
  if (hash_lookup(cg_sym.names, name) != nullptr)
    name = cache_printf("%s@%s_%u", fname, real, sym->s_serial);
  else
    hash_insert(cg_sym.names, name, sym);
  sym->s_basename = name;
  sym->s_callname = name;
}

const char *symClashName(const CgSymbol *sym) {
  const char *base = sym->s_realname != nullptr ? sym->s_realname : sym->s_callname;
  if (base == nullptr) base = "";
  const char *file = sym->s_filename != nullptr ? osdep_basename(sym->s_filename) : "";
  ZVDEBUG_TRACEF("pp->s_filename = \"%s\"", sym->s_filename != nullptr ? sym->s_filename : "");
  ZVDEBUG_TRACEF("base = \"%s\"", base);
  size_t len = 0;
  while (file[len] != '\0' && file[len] != '.') ++len;
  // Only the file name up to its first dot is used, and only if it consists of letters, digits and
  // underscores. Symbol _x with serial 12 from foo.c becomes _x@foo$F12, while from my-file.c it
  // becomes _x$F12.
  bool plain = true;
  for (size_t i = 0; i < len; ++i) {
    unsigned char c = static_cast<unsigned char>(file[i]);
    plain = plain && (isalnum(c) || c == '_');
  }
  if (plain)
    return cache_printf("%s@%*.*s$F%u", base, static_cast<int>(len), static_cast<int>(len), file,
                        sym->s_serial);
  return cache_printf("%s$F%u", base, sym->s_serial);
}

// Null means the name was free and now belongs to sym. Otherwise the present holder is returned,
// which is sym itself when it claims the same name twice.
CgSymbol *symClaimName(const char *name, CgSymbol *sym) {
  CgSymbol *old = static_cast<CgSymbol *>(hash_lookup(cg_sym.names, name));
  if (old != nullptr) return old;
  hash_insert(cg_sym.names, cache_string(name), sym);
  return nullptr;
}

bool symNameIs(const CgSymbol *sym, const char *name) {
  return sym != nullptr && sym->s_basename != nullptr && name != nullptr &&
         strcmp(sym->s_basename, name) == 0;
}

// ---------------------------------------------------------------------------
// Position and messages

void symSetLocation(CgSymbol *sym) {
  // Moves the reader's current position and does not restore it, so symbols created afterwards are
  // also stamped with this place.
  setSourceFile(sym->s_filename);
  pcode_reader.curLine = sym->s_line;
}

void symTrySetLocation(CgSymbol *sym) {
  if (sym != nullptr && sym->s_filename != nullptr) symSetLocation(sym);
}

void symMsg(int number, CgSymbol *sym, ...) {
  DB_ASSERT(number != 0);
  DB_ASSERT(sym != NULL);
  // The position is set before the message is raised and stays at the symbol afterwards.
  if (sym != nullptr) symSetLocation(sym);
  va_list args;
  va_start(args, sym);
  alert_vmsg(number, args);
  va_end(args);
}

// ---------------------------------------------------------------------------
// Labels

uint32_t newLabel(void) {
  // Takes two numbers: one as a unique key in scope 0, the next as the label. With the counter at
  // 10, the key is 11 and the label returned is 12.
  uint32_t key = ++cg_sym.labelCounter;
  uint32_t label = ++cg_sym.labelCounter;
  matrix_set(cg_sym.labelMap, reinterpret_cast<void *>(static_cast<uintptr_t>(label)), 0u, key);
  return label;
}

uint32_t labelFor(uint32_t scope, uint32_t label) {
  // Scope 0 has no input labels, so a request there gets a fresh key and thus a new label, just as
  // in newLabel.
  if (scope == 0) {
    DB_ASSERT(label == 0);
    label = ++cg_sym.labelCounter;
  }
  void *known = matrix_get(cg_sym.labelMap, scope, label);
  // The counter is raised before use, so a stored label is not 0 and null can stand for an absent
  // entry. Asking again for the same scope and label gives the same number.
  if (known != nullptr) return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(known));
  uint32_t global = ++cg_sym.labelCounter;
  matrix_set(cg_sym.labelMap, reinterpret_cast<void *>(static_cast<uintptr_t>(global)), scope,
             label);
  return global;
}

// ---------------------------------------------------------------------------
// Ownership and spaces

CgSymbol *symOwnerFunc(CgSymbol *sym) {
  // The search starts at the owner, so a function passed in is not returned as its own owner.
  for (CgSymbol *o = sym != nullptr ? sym->s_owner : nullptr; o != nullptr; o = o->s_owner)
    if (symIsFunction(o)) return o;
  return nullptr;
}

CgVarspace *symGetSpace(CgSymbol *sym) {
  if (sym == nullptr) return nullptr;
  // A member lives where its enclosing object lives, so the space comes from the outermost owner,
  // however deep the nesting.
  if ((sym->s_flags & SF_MEMBER) && sym->s_owner != nullptr) {
    CgSymbol *o = sym->s_owner;
    while ((o->s_flags & SF_MEMBER) && o->s_owner != nullptr) o = o->s_owner;
    return o->s_space;
  }
  return sym->s_space;
}

bool symIsExtern(const CgSymbol *sym) {
  // An extern with a fixed address is left out, as its place is already known.
  return sym != nullptr && (sym->s_flags & SF_EXTERN) && !(sym->s_flags & ABSADDR);
}

uint64_t symSpaceQual(const CgSymbol *sym) {
  return typeQualBits(sym->s_type) & cg_spaces.spaceQualMask;
}

bool symExternHasSpaceQual(const CgSymbol *sym) {
  return symIsExtern(sym) && symSpaceQual(sym) != 0;
}

// Not the opposite of the function above: both are false for a symbol that is not extern.
bool symExternLacksSpaceQual(const CgSymbol *sym) {
  return symIsExtern(sym) && symSpaceQual(sym) == 0;
}

bool symNeedsGlobal(const CgSymbol *sym) {
  // A referenced symbol is always needed. An unreferenced one counts only if it has a fixed
  // address, is a basic type or is volatile, and then only if its space allows placement. Having
  // no space does not rule it out.
  if (sym->s_refs != 0) return true;
  bool volatileType = (typeQualBits(sym->s_type) & QUAL_VOLATILE) != 0;
  if (!(sym->s_flags & (ABSADDR | SF_BASICTYPE)) && !volatileType) return false;
  return !(sym->s_space != nullptr && (sym->s_space->v_flags & VS_NOPLACE));
}

bool symIsMintvg(const CgSymbol *sym) { return (typeQualBits(sym->s_type) & QUAL_MINTVG) != 0; }

bool symIsFunction(const CgSymbol *sym) {
  // Looks through one qualifier, so a qualified function type still counts. Null gives false.
  CgType *t = sym != nullptr ? unwrapOnce(sym->s_type) : nullptr;
  return t != nullptr && t->t_item == T_FTN;
}

// ---------------------------------------------------------------------------
// Register residence

void symSetInReg(CgSymbol *sym, uint32_t reg) {
  sym->s_reg = reg;
  // The in-register flags and the not-in-register flags must stay opposite, so both sets change in
  // one step here and in symClearInReg.
  sym->s_track = (sym->s_track | TR_INREG | TR_REGCURRENT) & ~(TR_NOTREG | TR_NOTREG2);
}

void symClearInReg(CgSymbol *sym) {
  sym->s_reg = 0;
  sym->s_track = (sym->s_track | TR_NOTREG | TR_NOTREG2) & ~(TR_INREG | TR_REGCURRENT);
}

// ---------------------------------------------------------------------------
// Attributes

CgAttribute *symGetAttr(CgSymbol *sym, const char *name) {
  DB_ASSERT(sym != NULL);
  DB_ASSERT(name != NULL);
  // The attribute table may be absent, which means the symbol has no attributes.
  if (sym == nullptr || name == nullptr || sym->s_attrs == nullptr) return nullptr;
  return static_cast<CgAttribute *>(hash_lookup(sym->s_attrs, name));
}

bool symHasAttr(CgSymbol *sym, const char *name) { return symGetAttr(sym, name) != nullptr; }

CgAttribute *symRemoveAttr(CgSymbol *sym, const char *name) {
  if (sym == nullptr || name == nullptr || sym->s_attrs == nullptr) return nullptr;
  CgAttribute *attr = static_cast<CgAttribute *>(hash_remove(sym->s_attrs, name));
  // An emptied table is destroyed and its pointer cleared, which the null tests in the attribute
  // functions depend on.
  if (hash_count(sym->s_attrs) == 0) {
    hash_destroy(sym->s_attrs);
    sym->s_attrs = nullptr;
  }
  return attr;
}

CgAttrArg *attrArg(CgAttribute *attr, uint32_t i) {
  DB_ASSERT(attr != NULL);
  // An index past the end gives null, so callers can probe for optional arguments without counting
  // them first.
  if (attr == nullptr || attr->at_args == nullptr || i >= vec_size(attr->at_args)) return nullptr;
  return static_cast<CgAttrArg *>(vec_elementAt(attr->at_args, i));
}

// ---------------------------------------------------------------------------
// Ordering

int symCompare(const void *a, const void *b) {
  // The arguments point to elements of an array of symbol pointers, as qsort passes them, hence
  // the extra dereference.
  const CgSymbol *x = *static_cast<const CgSymbol *const *>(a);
  const CgSymbol *y = *static_cast<const CgSymbol *const *>(b);
  bool xBad = x == nullptr || x->s_basename == nullptr;
  bool yBad = y == nullptr || y->s_basename == nullptr;
  // Null and nameless symbols sort to the end and are equal among themselves.
  if (xBad || yBad) return xBad == yBad ? 0 : xBad ? 1 : -1;
  // Creation order decides. Names are compared only when two serials are equal.
  if (x->s_serial != y->s_serial) return x->s_serial < y->s_serial ? -1 : 1;
  int c = strcmp(x->s_basename, y->s_basename);
  return c != 0 ? c : 1;
}
