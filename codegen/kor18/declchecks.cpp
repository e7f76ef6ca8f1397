// declchecks: the KOR18 part of the declaration checks: qualifiers this
// target does not support, constants in program memory, the interrupt
// functions of chips without a vector table, the legacy-compatible
// sections and their "rom" objects, absolute constants, objects larger
// than any bank, and absolute objects outside the data memory.
#include <cstring>
#include <string>

#include "alert.h"
#include "chip.h"
#include "cmode.h"
#include "msgids.h"
#include "osdep.h"
#include "registry.h"
#include "stringcache.h"

#include "cg_run.h"
#include "cg_storage.h"
#include "cg_symbol.h"
#include "cg_type.h"
#include "cg_varspace.h"
#include "interrupts.h"
#include "kor18_storage.h"
#include "mach.h"

namespace {

constexpr uint64_t QUAL_CONST = 0x200000;
constexpr uint64_t QUAL_ROM = 0x400000;
constexpr uint64_t QUAL_OVERLAY = 0x1000000;
constexpr uint64_t QUAL_EEPROM = 0x4000000;
constexpr uint64_t QUAL_LOW_PRIORITY = 0x2000;
constexpr unsigned CMODE_LEGACY = CMODE_ORLO | CMODE_ORLOE;

bool isGlobalOrStatic(const CgSymbol *sym) {
  return sym->s_storage == ST_GLOBAL || sym->s_storage == ST_STATIC;
}

bool isBitObject(CgSymbol *sym) { return sym->s_type != nullptr && typeIsBit(sym->s_type); }

// Whether the object was declared by a header of the installation.
bool declaredByInstallation(const CgSymbol *sym) {
  // The directory part must equal the include directory exactly: with dir "/inc", "/inc/a.h"
  // matches but "/inc/sys/a.h" does not. A name without a slash yields an empty part.
  const char *dir = reg_instdir(REG_INCLUDE);
  if (dir == nullptr || sym->s_filename == nullptr) return false;
  std::string file = sym->s_filename;
  size_t slash = file.find_last_of('/');
  std::string part = slash == std::string::npos ? std::string() : file.substr(0, slash);
  return part == dir;
}

// Qualifiers this target ignores or refuses, and constants in program
// memory.
void qualifierChecks(CgSymbol *sym) {
  CgType *t = sym->s_type;
  if (t == nullptr || t->t_item != T_QUAL) return;
  if (t->t_qual & QUAL_OVERLAY) {
    alert_msg(msg::qualifier_ignored, "overlay");
    sym->s_type = typeRemoveQual(sym->s_type, QUAL_OVERLAY);
  }
  // Read from sym->s_type again rather than from t, since removing the overlay qualifier may have
  // replaced the type.
  if (typeQualBits(sym->s_type) & QUAL_EEPROM) {
    alert_msg(msg::variables_qualified_are_not_supported_for, "eeprom");
    sym->s_type = typeRemoveQual(sym->s_type, QUAL_EEPROM);
  }
  uint64_t q = typeQualBits(sym->s_type);
  // Under the legacy modes a "rom" constant is left alone here, because legacyChecks places it and
  // lets the space of its section take precedence over the code space.
  if (isGlobalOrStatic(sym) && (q & QUAL_CONST) && !(cmode_is(CMODE_LEGACY) && (q & QUAL_ROM)))
    sym->s_space = cg_spaces.code;
}

void legacyChecks(CgSymbol *sym) {
  CgVarspace *sectionSpace = orlo_symSectionSpace(sym);
  CgLegacySection *section = orlo_symSection(sym);
  if (section != nullptr && orlo_sectionIsAbsolute(section))
    sym->s_type = typeAddQual(sym->s_type, QUAL_VOLATILE);
  if (!cmode_is(CMODE_LEGACY) || !(typeQualBits(sym->s_type) & QUAL_ROM)) return;
  // A "rom" object becomes const here, so mach_checkDecl, which reads the qualifiers afterwards,
  // treats an absolute one as an absolute constant.
  sym->s_type = typeAddQual(sym->s_type, QUAL_CONST);
  if (!isGlobalOrStatic(sym)) {
    alert_printf("E", "Only global or static variables may have the \"rom\" storage class");
    return;
  }
  sym->s_space = sectionSpace != nullptr ? sectionSpace : cg_spaces.code;
}

void absoluteChecks(CgSymbol *sym) {
  Kor18Storage &k = kor18_storage;
  // Tested before the ABSADDR return so that relocatable objects count too; one large object is
  // enough to set the flag for the program.
  if (!(sym->s_flags & SF_FAKE) && typeSize(sym->s_type) > k.largestBank) k.largeObject = true;
  if (!(sym->s_flags & ABSADDR)) return;
  uint64_t a = sym->s_absaddr;
  // The address of a bit object counts bits, while the space bounds count bytes: bit address 0x105
  // becomes byte 0x20.
  if (isBitObject(sym)) a /= 8;
  CgVarspace *vs = symGetSpace(sym);
  // The end is exclusive: a space starting at 0x100 with size 0x100 keeps an object at 0x1FF but
  // not one at 0x200. An object that is not kept moves to the data space, even when the message
  // below follows.
  if (vs != nullptr && vs != cg_spaces.abs && a >= vs->v_start &&
      a < static_cast<uint64_t>(vs->v_start) + vs->v_size)
    return;
  sym->s_space = cg_spaces.data;
  if (a > k.highestData && !declaredByInstallation(sym)) {
    CgDeclPosition position(sym);
    alert_msgOnce(msg::object_lies_outside_available_space, symName(sym), "data");
  }
}

}  // namespace

void mach_checkDecl(CgSymbol *sym) {
  Kor18Storage &k = kor18_storage;
  // Runs before the function test, so functions have their qualifiers checked as well.
  qualifierChecks(sym);
  if (sym->s_flags & ABSADDR) sym->s_track |= TR_OUTSIDE;
  if (symIsFunction(sym)) {
    // Each priority has one slot, so a later interrupt function of the same priority replaces the
    // earlier one.
    if (int_isISR(sym) && cg_run.chip != nullptr && !chip_supportsIVT(cg_run.chip)) {
      if (typeQualBits(sym->s_type) & QUAL_LOW_PRIORITY)
        k.lowIsr = sym;
      else
        k.highIsr = sym;
    }
    return;
  }
  legacyChecks(sym);
  uint64_t q = typeQualBits(sym->s_type);
  if ((q & QUAL_CONST) && (sym->s_flags & ABSADDR)) {
    k.absConsts = true;
    if (sym->s_absaddr > k.absConstTop) k.absConstTop = sym->s_absaddr;
    // Absolute constants leave before absoluteChecks, which would otherwise move them to the data
    // space and measure them against the data memory.
    return;
  }
  if (sym->s_storage == ST_AUTO) {
    symCheckBitAuto(sym);
    return;
  }
  absoluteChecks(sym);
}
