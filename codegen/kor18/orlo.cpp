// orlo: the legacy-compatible sections of the ORLO modes (cmode orlo and
// orloe).  The older compiler's section pragmas (code, idata, romdata,
// udata) arrive as "S" pragma records; each names a section, optionally
// in the access bank and optionally at an absolute address.  The four
// sections current at each point of a source file are kept in the reader's
// line map, so that every declaration finds the sections that were current
// where it stands.  An object then belongs to the section of its kind
// (romdata for rom objects, idata for initialised objects, udata for the
// others; code for functions), and the section's variable space takes it.
// An absolute data section gets a space of its own, named after the
// section in upper case followed by "_ABS", and one pseudo-object
// "orloabssec_<name>" at its address that reserves the section's memory.
// Outside the ORLO modes nothing here takes a record or finds a section.
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "alert.h"
#include "chipinfo.h"
#include "cmode.h"
#include "stringcache.h"
#include "vector.h"
#include "zvdebug.h"

#include "cg_options.h"
#include "cg_run.h"
#include "cg_symbol.h"
#include "cg_type.h"
#include "cg_varspace.h"
#include "kor18.h"
#include "kor18_storage.h"
#include "mach.h"
#include "pcode.h"
#include "pragma.h"

// One section of a section pragma.
struct CgLegacySection {
  uint32_t kind = 0;  // 'c' code, 'i' idata, 'r' romdata, 'u' udata
  const char *name = nullptr;
  uint8_t access = 0;
  uint8_t overlay = 0;  // accepted and ignored
  uint8_t absolute = 0;
  uint32_t address = 0;
  CgVarspace *space = nullptr;
  std::vector<CgSymbol *> symbols;  // the objects placed in it
};

namespace {

constexpr uint64_t QUAL_ROM = 0x400000;  // the legacy "rom" qualifier
constexpr uint32_t PSECT_UDATA_ABS = 7, PSECT_DATA_ABS = 8, PSECT_IDATA = 9;
constexpr uint32_t PSECT_ROMDATA_ABS = 11;

// The slots of a section set, by kind.
enum Slot : uint32_t { UDATA = 0, IDATA = 1, ROMDATA = 2, CODE = 3, SLOTS = 4 };

// The four sections current at some point of a source.
struct SectionSet {
  CgLegacySection *section[SLOTS] = {};
};

struct OrloState {
  std::map<std::string, const char *> registered;                    // section name to space name
  std::map<std::string, std::vector<const char *>> sectionsOfSpace;  // space name to sections
  std::map<std::string, std::unique_ptr<CgLegacySection>> byKey;
  std::map<std::string, CgLegacySection *> byName;
  std::vector<CgLegacySection *> order;  // every section, in order of creation
  std::map<std::string, std::unique_ptr<SectionSet>> sets;
  SectionSet emptyMarker;  // stands at the start of each file
  std::unordered_map<const CgSymbol *, const SectionSet *> symSets;
  std::vector<CgSymbol *> sectionSymbols;  // symbols that belong to a section
  bool distributed = false;
  std::vector<CgVarspace *> spaces;  // the section spaces
  CgLegacySection *current[SLOTS] = {};
  vector *absSyms = nullptr;
  bool absSymsMade = false;
};
OrloState orlo;

bool legacyMode(void) { return cmode_is(CMODE_ORLO | CMODE_ORLOE); }

// A section space's own copy of a template: the data output switches
// psects when the descriptor changes, and every section is a psect.
CgPsect *templateCopy(uint32_t kind) { return psectMake(*kor18_psectOfKind(kind)); }

int slotOf(uint32_t kind) {
  switch (kind) {
    case 'u':
      return UDATA;
    case 'i':
      return IDATA;
    case 'r':
      return ROMDATA;
    case 'c':
      return CODE;
    default:
      return -1;
  }
}

bool isClose(const char *t) { return t != PCODE_EOF && strcmp(t, "]") == 0; }

// Enters the set of the four current sections in the line map at the
// current position; equal sets are one record.
void enterCurrentSet(void) {
  char key[4 * 20 + 1];
  snprintf(key, sizeof key, "%p%p%p%p", static_cast<void *>(orlo.current[0]),
           static_cast<void *>(orlo.current[1]), static_cast<void *>(orlo.current[2]),
           static_cast<void *>(orlo.current[3]));
  std::unique_ptr<SectionSet> &set = orlo.sets[key];
  if (set == nullptr) {
    set = std::make_unique<SectionSet>();
    for (uint32_t i = 0; i < SLOTS; ++i) set->section[i] = orlo.current[i];
  }
  lineMapAdd(set.get());
}

void enterSection(const char *section, const char *space) {
  orlo.registered[section] = space;
  std::vector<const char *> &names = orlo.sectionsOfSpace[space];
  for (const char *n : names)
    if (strcmp(n, section) == 0) return;
  names.push_back(section);
}

std::string upper(const char *name) {
  std::string text = name;
  for (char &c : text) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
  return text;
}

// The space of a new absolute section: data sections reach from the
// address to the end of RAM, a romdata section to the end of program
// memory; a code section has none.
CgVarspace *absoluteSpace(CgLegacySection *s) {
  if (s->kind == 'c') return nullptr;
  const char *name = cache_string((upper(s->name) + "_ABS").c_str());
  chip_info *chip = cg_run.chip;
  if (s->kind == 'r') {
    uint32_t top = chip != nullptr ? chip->c_romtop : 0;
    CgVarspace *vs = varspaceCreate(name, 8, cg_spaces.code, 0, 0);
    vs->v_start = s->address;
    vs->v_size = top > s->address ? top - s->address : 0;
    vs->v_data = templateCopy(PSECT_ROMDATA_ABS);
    return vs;
  }
  uint32_t ramsize = chip != nullptr ? chip->c_ramsize : 0;
  CgVarspace *vs = varspaceCreate(name, 8, cg_spaces.data, 1, 0);
  vs->v_start = s->address;
  vs->v_size = ramsize > s->address ? ramsize - s->address : 0;
  if (s->kind == 'u') {
    // objects that need no clearing share the section's psect
    vs->v_bss = vs->v_nv = templateCopy(PSECT_UDATA_ABS);
  } else {
    vs->v_data = templateCopy(PSECT_DATA_ABS);
    vs->v_idata = templateCopy(PSECT_IDATA);
  }
  vs->v_bank = bank_ofRange(vs->v_start, vs->v_size);
  // the near objects of an access section
  if (s->access) vs->v_quals |= static_cast<uint32_t>(QUAL_NEAR);
  enterSection(s->name, name);
  orlo_addSpace(vs);
  return vs;
}

// "S kind overlay access [name [@ address]]": a section becomes current.
void sectionRecord(PcodeInput *in) {
  const char *t = getToken(in);
  if (t == PCODE_EOF || isClose(t)) return pcodeError();
  uint32_t kind = static_cast<unsigned char>(t[0]);
  int slot = slotOf(kind);
  if (slot < 0) return pcodeError();
  t = getToken(in);
  if (t == PCODE_EOF || isClose(t)) return pcodeError();
  uint8_t overlay = strcmp(t, "1") == 0;
  t = getToken(in);
  if (t == PCODE_EOF || isClose(t)) return pcodeError();
  uint8_t access = strcmp(t, "1") == 0;
  if (overlay)
    alert_printf("W", "Section attribute \"overlay\" is not supported and will be ignored");
  t = getToken(in);
  if (t == PCODE_EOF) return pcodeError();
  if (isClose(t)) {
    // the default section of this kind
    ungetToken(t);
    orlo.current[slot] = nullptr;
    enterCurrentSet();
    return;
  }
  const char *name = cache_string(t);
  uint8_t absolute = 0;
  uint32_t address = 0;
  t = getToken(in);
  if (t == PCODE_EOF) return pcodeError();
  if (isClose(t)) {
    ungetToken(t);
  } else {
    if (strcmp(t, "@") != 0) return pcodeError();
    t = getToken(in);
    char *end = nullptr;
    errno = 0;
    unsigned long long v = t != PCODE_EOF ? strtoull(t, &end, 10) : 0;
    if (t == PCODE_EOF || isClose(t) || end == t || *end != '\0' || errno == ERANGE ||
        v > UINT32_MAX) {
      if (isClose(t)) ungetToken(t);
      return pcodeError();
    }
    absolute = 1;
    address = static_cast<uint32_t>(v);
  }
  std::string key = std::string(name) + static_cast<char>(kind) + std::to_string(overlay) +
                    std::to_string(access) + std::to_string(absolute) + std::to_string(address);
  std::unique_ptr<CgLegacySection> &made = orlo.byKey[key];
  if (made == nullptr) {
    auto named = orlo.byName.find(name);
    if (named != orlo.byName.end()) {
      alert_printf("E", "Section \"%s\" has been redefined", name);
      cg_cleanup(1);
    }
    made = std::make_unique<CgLegacySection>();
    CgLegacySection *s = made.get();
    s->kind = kind;
    s->name = name;
    s->access = access;
    s->overlay = overlay;
    s->absolute = absolute;
    s->address = address;
    if (absolute) {
      s->space = absoluteSpace(s);
    } else if (kind != 'c') {
      auto reg = orlo.registered.find(name);
      if (reg != orlo.registered.end()) s->space = varspaceFind(reg->second);
    }
    orlo.byName[name] = s;
    orlo.order.push_back(s);
  }
  orlo.current[slot] = made.get();
  enterCurrentSet();
}

const SectionSet *setOf(const CgSymbol *sym) {
  auto found = orlo.symSets.find(sym);
  return found != orlo.symSets.end() ? found->second : nullptr;
}

bool initialised(const CgSymbol *sym) {
  return sym->s_initlist != nullptr && vec_size(sym->s_initlist) != 0;
}

// The section a symbol belongs to, by the rules of its kind; null for none.
CgLegacySection *sectionOf(const CgSymbol *sym) {
  const SectionSet *set = setOf(sym);
  if (set == nullptr) return nullptr;
  CgSymbol *s = const_cast<CgSymbol *>(sym);
  CgLegacySection *section;
  if (symIsFunction(s)) {
    section = set->section[CODE];
    if (section == nullptr) return nullptr;
    bool registered = orlo.registered.count(section->name) != 0;
    return registered || section->absolute ? section : nullptr;
  }
  if (sym->s_storage < ST_GLOBAL) return nullptr;
  uint64_t quals = typeQualBits(sym->s_type);
  if (legacyMode() && (quals & QUAL_ROM))
    section = set->section[ROMDATA];
  else if (initialised(sym))
    section = set->section[IDATA];
  else if (typeIsBit(sym->s_type))
    return nullptr;
  else
    section = set->section[UDATA];
  if (section == nullptr) return nullptr;
  bool nearObject = (quals & QUAL_NEAR) != 0;
  return nearObject == (section->access != 0) ? section : nullptr;
}

void noteMember(CgSymbol *sym) {
  if (sectionOf(sym) == nullptr) return;
  for (CgSymbol *s : orlo.sectionSymbols)
    if (s == sym) return;
  orlo.sectionSymbols.push_back(sym);
}

void attach(CgSymbol *sym) {
  void *found = lineMapFind(sym->s_filename, sym->s_line);
  const SectionSet *set = static_cast<const SectionSet *>(found);
  if (set == &orlo.emptyMarker) set = nullptr;
  orlo.symSets[sym] = set;
  noteMember(sym);
}

// The line map has an object at exactly the current position.
bool objectAtCurrentPosition(void) {
  auto it = pcode_reader.lineMap.find(pcode_reader.curFile);
  if (it == pcode_reader.lineMap.end()) return false;
  for (const auto &entry : it->second)
    if (entry.first == pcode_reader.curLine) return true;
  return false;
}

void distribute(void) {
  if (orlo.distributed) return;
  orlo.distributed = true;
  for (CgSymbol *sym : orlo.sectionSymbols)
    if (CgLegacySection *s = sectionOf(sym)) s->symbols.push_back(sym);
}

}  // namespace

// ---------------------------------------------------------------------------
// Tables and records

void orlo_init(void) { orlo = OrloState{}; }

// The sections of the chip option "sec=" and of absolute sections.
void orlo_registerSection(const char *section, const char *space) {
  enterSection(cache_string(section), cache_string(space));
}

bool orlo_pragma(int letter, PcodeInput *in) {
  if (!legacyMode()) return false;
  if (letter == 'I') {
    // The older compiler's interrupt record: its words (the priority, the
    // function and five lists) are not used; the record's end is left to
    // the reader.
    for (;;) {
      const char *t = getToken(in);
      if (t == PCODE_EOF) return true;
      if (isClose(t)) {
        ungetToken(t);
        return true;
      }
    }
  }
  if (letter != 'S') return false;
  sectionRecord(in);
  return true;
}

void orlo_sectionEvent(int event, CgSymbol *sym) {
  DB_ASSERT(sym != NULL || event == PE_FILESTART);
  if (!legacyMode()) return;
  switch (event) {
    case PE_FILESTART:
      if (objectAtCurrentPosition()) return;
      for (CgLegacySection *&s : orlo.current) s = nullptr;
      lineMapAdd(&orlo.emptyMarker);
      return;
    case PE_DEFINE:
    case PE_INITIALISE:
      if (sym == nullptr) return;
      if (orlo.symSets.count(sym) != 0) {
        // an initial value can move an object from udata to idata
        noteMember(sym);
        return;
      }
      if (!(sym->s_flags & SF_EXTERN)) attach(sym);
      return;
    case PE_DECLARE:
      if (sym == nullptr) return;
      if (sym->s_storage == ST_GLOBAL || (sym->s_storage == ST_STATIC && setOf(sym) == nullptr))
        attach(sym);
      return;
    default:
      DB_ASSERT(!"orlo_sectionEvent: unknown event");
      return;
  }
}

// ---------------------------------------------------------------------------
// Membership

CgLegacySection *orlo_symSection(CgSymbol *sym) {
  DB_ASSERT(sym != NULL);
  return sym != nullptr ? sectionOf(sym) : nullptr;
}

uint32_t orlo_symSectionKind(CgSymbol *sym) {
  CgLegacySection *s = orlo_symSection(sym);
  return s != nullptr ? s->kind : 0;
}

CgVarspace *orlo_symSectionSpace(CgSymbol *sym) {
  CgLegacySection *s = orlo_symSection(sym);
  return s != nullptr ? s->space : nullptr;
}

const char *orlo_symSectionName(CgSymbol *sym) {
  CgLegacySection *s = orlo_symSection(sym);
  return s != nullptr ? s->name : nullptr;
}

const char *orlo_symRegisteredSpace(CgSymbol *sym) {
  CgLegacySection *s = orlo_symSection(sym);
  if (s == nullptr) return nullptr;
  auto found = orlo.registered.find(s->name);
  return found != orlo.registered.end() ? found->second : nullptr;
}

bool orlo_sectionIsAbsolute(const CgLegacySection *section) {
  return section != nullptr && section->absolute != 0;
}

CgLegacySection *orlo_findSection(const char *name) {
  if (name == nullptr) return nullptr;
  auto found = orlo.byName.find(name);
  return found != orlo.byName.end() ? found->second : nullptr;
}

uint32_t orlo_sectionKind(const char *name) {
  DB_ASSERT(name != NULL);
  CgLegacySection *s = orlo_findSection(name);
  return s != nullptr ? s->kind : 0;
}

uint32_t orlo_sectionSize(const char *name) {
  distribute();
  CgLegacySection *s = orlo_findSection(name);
  if (s == nullptr) return 0;
  uint32_t size = 0;
  for (CgSymbol *sym : s->symbols) size += typeSize(sym->s_type);
  return size;
}

int32_t orlo_sectionBank(const char *name) {
  CgLegacySection *s = orlo_findSection(name);
  if (s == nullptr || (s->kind != 'u' && s->kind != 'i')) return -3;
  if (s->absolute) return bank_ofRange(s->address, orlo_sectionSize(name));
  return s->space != nullptr ? s->space->v_bank : -3;
}

vector *orlo_absSectionSyms(void) {
  if (orlo.absSymsMade) return orlo.absSyms;
  orlo.absSymsMade = true;
  for (CgLegacySection *s : orlo.order) {
    if (!s->absolute || (s->kind != 'i' && s->kind != 'u')) continue;
    if (orlo.absSyms == nullptr) orlo.absSyms = vec_new();
    CgSymbol *sym = symFake();
    const char *name = cache_string((std::string("orloabssec_") + s->name).c_str());
    sym->s_basename = sym->s_lexname = sym->s_callname = name;
    sym->s_class = CLASS_VAR;
    sym->s_storage = ST_GLOBAL;
    sym->s_flags |= ABSADDR | SF_FAKE;
    sym->s_track |= TR_OUTSIDE;
    sym->s_absaddr = s->address;
    CgType *array = typeDerive(typeFindBasic(1, ARITH_UNSIGNED), T_ARRAY);
    typeSetDim(array, orlo_sectionSize(s->name));
    sym->s_type = array;
    vec_add(orlo.absSyms, sym);
    // The section's objects lie in the bank of its used range, not in the
    // banks that its space reaches to the end of RAM.
    if (s->space != nullptr) s->space->v_bank = orlo_sectionBank(s->name);
  }
  return orlo.absSyms;
}

bool orlo_isSection(const char *name) {
  return name != nullptr && orlo.sectionsOfSpace.count(name) != 0;
}

void orlo_addSpace(CgVarspace *vs) {
  DB_ASSERT(vs != NULL);
  if (vs == nullptr) return;
  for (CgVarspace *v : orlo.spaces)
    if (v == vs) return;
  orlo.spaces.push_back(vs);
}

void orlo_appendSpaces(vector *list) {
  for (CgVarspace *vs : orlo.spaces) vec_addNotPresent(list, vs);
}

const std::vector<const char *> *orlo_sectionsOfSpace(const char *space) {
  auto found = orlo.sectionsOfSpace.find(space != nullptr ? space : "");
  return found != orlo.sectionsOfSpace.end() ? &found->second : nullptr;
}

// ---------------------------------------------------------------------------
// Target hooks

bool orlo_setSymSpace(CgSymbol *sym) {
  if (!legacyMode() || symIsFunction(sym) || !(typeQualBits(sym->s_type) & QUAL_ROM)) return false;
  CgVarspace *vs = orlo_symSectionSpace(sym);
  sym->s_space = vs != nullptr ? vs : cg_spaces.code;
  return true;
}

int orlo_cmpBySection(CgSymbol *a, CgSymbol *b) {
  CgLegacySection *sa = orlo_symSection(a), *sb = orlo_symSection(b);
  if (sa == nullptr || sb == nullptr) return 0;
  if (sa == sb && sa->absolute) {
    int byFile = strcmp(a->s_filename != nullptr ? a->s_filename : "",
                        b->s_filename != nullptr ? b->s_filename : "");
    if (byFile != 0) return byFile;
    if (a->s_line != b->s_line) return a->s_line < b->s_line ? -1 : 1;
    if (a->s_serial != b->s_serial) return a->s_serial < b->s_serial ? -1 : 1;
    return 0;
  }
  return strcmp(sa->name, sb->name);
}

bool mach_isLegacyLib(const char *fileName) {
  if (!legacyMode() || fileName == nullptr) return false;
  size_t n = strlen(fileName);
  return n >= 4 && strcmp(fileName + n - 4, ".lib") == 0;
}

// The kind bits of a storage section: 0x20 initialised, 0x40 not loaded,
// 0x1 cleared, 0x200 far.  An initialised section's image lies in program
// memory; a far section's space is of the far qualifier, outside the banks,
// and its data psects are placed in program memory like code.
void mach_psectClassFlags(CgSection *section) {
  CgVarspace *vs = section != nullptr ? section->sc_space : nullptr;
  if (vs == nullptr) return;
  uint32_t kind = section->sc_flags;
  if ((kind & 0x20) && !(kind & 0x200) && vs->v_idata != nullptr) {
    vs->v_idata->pd_flags = cache_printf("class=CODE,space=%d,delta=%d,noexec", 0, 1);
    vs->v_idata->pd_delta = 1;
  }
  if (!(kind & 0x200)) return;
  vs->v_quals |= static_cast<uint32_t>(QUAL_FAR);
  vs->v_bank = -4;
  kor18_storage.farVariables = true;
  CgPsect *psect = kind == 0x220   ? vs->v_data
                   : kind == 0x240 ? vs->v_nv
                   : kind == 0x201 ? vs->v_bss
                                   : nullptr;
  if (psect != nullptr && psect->pd_flags != nullptr)
    psect->pd_flags = cache_concat(psect->pd_flags, ",reloc=2,delta=1,noexec");
}
