// dataemit: the KOR18 data directives: labels and global declarations of
// objects, reservations in RAM psects (filled bytes in ROM psects),
// absolute objects by equates with DABS reservations of their range, the
// bytes of string literals and the floating constants, and the rejection
// of initialised absolute RAM objects.
#include <cinttypes>
#include <set>

#include "alert.h"
#include "lists.h"
#include "msgids.h"
#include "vector.h"

#include "cg_emit.h"
#include "cg_globals.h"
#include "cg_run.h"
#include "cg_storage.h"
#include "cg_symbol.h"
#include "cg_type.h"
#include "cg_varspace.h"
#include "kor18_storage.h"
#include "mach.h"

namespace {

constexpr uint64_t QUAL_PERSISTENT = 0x20;
constexpr uint64_t QUAL_EEPROM = 0x4000000;
constexpr int32_t SPACE_EEPROM = 3;
constexpr int32_t BANK_FARRAM = -4;
constexpr uint32_t KIND_CONST = 15;

struct DataEmitState {
  std::set<const CgSymbol *> declaredGlobal;  // objects given their "global" line
};
DataEmitState dataemit;

bool writing(void) { return !cg_run.codeOutputOff && !cg_run.featurePass; }

void declareGlobal(const CgSymbol *sym) {
  if (!dataemit.declaredGlobal.insert(sym).second) return;
  cg_printf("\tglobal\t%s\n", symName(sym));
}

// Whether the byte address lies in one of the chip's BIGRAM classes.
bool inBigram(uint32_t address) {
  vector *classes = vec_new();
  classes_with_prefix_all(cg_run.memSpaces, "BIGRAM", classes);
  bool inside = false;
  for (uint32_t i = 0; i < vec_size(classes) && !inside; ++i)
    inside = class_contains(address, static_cast<const mem_class *>(vec_elementAt(classes, i)));
  vec_destroy(classes);
  return inside;
}

// The psect a variable of its space is reserved in.
CgPsect *variablePsect(CgSymbol *sym) {
  CgVarspace *vs = sym->s_space;
  if (vs == nullptr) return nullptr;
  if (sym->s_storage == ST_AUTO) return vs->v_cstack;
  // Objects not to be loaded (persistent ones, and those the program
  // assigns before any read) stay out of the bss psect, which the start-up
  // code clears from its start label for the cleared objects' size.
  if ((typeQualBits(sym->s_type) & QUAL_PERSISTENT) || sym->s_classlist == GL_NOLOAD)
    return vs->v_nv;
  if (sym->s_classlist == GL_INITIALISED) return vs->v_data;
  return vs->v_bss;
}

bool carriesInitialData(const CgSymbol *sym) {
  return sym->s_initlist != nullptr && vec_size(sym->s_initlist) != 0;
}

}  // namespace

CgPsect *mach_constPsect(void) { return kor18_psectOfKind(KIND_CONST); }

void mach_emitLabel(CgSymbol *sym) {
  if (sym->s_storage == ST_GLOBAL) declareGlobal(sym);
  sym->s_flags |= SF_LABELLED;
  cg_printf("%s:\n", symName(sym));
}

void mach_emitAbsSymbol(CgSymbol *sym) {
  if (!writing()) return;
  if (symNeedsGlobal(sym)) declareGlobal(sym);
  bool absolute = (sym->s_flags & ABSADDR) != 0;
  if (absolute && (sym->s_flags & SF_EXTERN))
    cg_printf("%s\tset\t0x%" PRIX64 "\n", symName(sym), sym->s_absaddr);
  CgVarspace *vs = sym->s_space;
  if (absolute && (vs == nullptr || !(vs->v_flags & VS_ABSOLUTE)) && carriesInitialData(sym))
    cg_printf("\tglobal\t%s_absconstaddr\n%s_absconstaddr\tset\t0x%" PRIX64 "\n", symName(sym),
              symName(sym), sym->s_absaddr);
}

uint64_t mach_maxConstSize(void) { return kor18_romSize(); }

void mach_emitSpace(uint32_t bytes) {
  if (bytes == 0) return;
  switch (kor18_currentPsectKind()) {
    case 10:
    case 11:
    case 15:
    case 16:
    case 17:
    case 18:
    case 28:
    case 29:
    case 37:
      // program memory is filled, not reserved
      for (uint32_t i = 0; i < bytes; ++i) cg_printf("\tdb   %u\n", 0u);
      break;
    default:
      cg_printf("\tds   %u\n", bytes);
      break;
  }
}

void mach_emitVariable(CgSymbol *sym) {
  if (symIsFunction(sym)) return;
  bool absolute = (sym->s_flags & ABSADDR) != 0;
  if (!absolute) {
    CgPsect *psect = variablePsect(sym);
    if (psect != nullptr) mach_selectPsect(sym, psect, 0);
  }
  bool bit = typeIsBit(sym->s_type);
  uint64_t address = sym->s_absaddr;
  uint64_t byteAddress = bit ? address / 8 : address;
  uint32_t size = typeSize(sym->s_type);
  bool bigram = absolute && inBigram(static_cast<uint32_t>(byteAddress));
  if (sym->s_storage == ST_GLOBAL && absolute) declareGlobal(sym);
  if (!absolute) {
    mach_emitLabel(sym);
    if (bit)
      cg_printf("       ds      1\n");
    else if (sym->s_space != nullptr && sym->s_space->v_bank == BANK_FARRAM)
      cg_printf("\trept %u\n\t\tdb\t0\n\tendm\n", size);
    else
      cg_printf("       ds      %u\n", size);
    return;
  }
  cg_printf("%s  equ     %" PRIu64 "\n", symName(sym), address);
  if (bigram) {
    if (bit)
      cg_printf("\n\tDABS\t1,%" PRIu64 ",0,%s\n\n\tDABS\t1,%" PRIu64 ",%u\t;%s\n", address,
                symName(sym), byteAddress, 1u, symName(sym));
    else
      cg_printf("\n\tDABS\t1,%" PRIu64 ",%u,%s\n", address, size, symName(sym));
  }
  sym->s_flags |= SF_LABELLED;
}

void mach_emitStringBytes(const uint8_t *bytes, uint32_t count) {
  for (uint32_t i = 0; i < count; ++i) {
    int8_t b = static_cast<int8_t>(bytes[i]);
    if (bytes[i] >= '0' && bytes[i] <= 'z')
      cg_printf("\tdb\t%d\t;'%c'\n", b, bytes[i]);
    else
      cg_printf("\tdb\t%d\n", b);
  }
}

void mach_emitFloatConst(uint32_t label, const char *text) {
  mach_enterPsect(kor18_psectOfKind(18));
  cg_printf("e%u\n  fcf     %s\n", label, text);
}

void absInitError(CgSymbol *sym) {
  if (cg_run.featurePass) return;
  bool eeprom = (typeQualBits(sym->s_type) & QUAL_EEPROM) != 0 ||
                (sym->s_space != nullptr && sym->s_space->v_space == SPACE_EEPROM);
  const char *name = symSourceName(sym);
  if (eeprom)
    symMsg(msg::initialization_of_absolute_variable_in_is, sym, name, "EEPROM");
  else
    symMsg(msg::initialization_of_absolute_variable_in_ram, sym, name);
}
