// psectout: the psect writer.  A placement makes a descriptor of the
// target's table current (mach_selectPsect, mach_enterPsect); the
// directive is written when the next line goes out (mach_setPsect).  A
// psect name seen for the first time is declared in full, with its flags
// text and its global start label "__p<name>", which the start-up code
// clears and copies through; later switches name the psect alone.  Every
// function starts a new "text%u" psect: the counter advances after each
// function exit.
#include <cstdio>
#include <string>

#include "vector.h"
#include "zvdebug.h"

#include "cg_emit.h"
#include "cg_run.h"
#include "cg_storage.h"
#include "cg_symbol.h"
#include "cg_varspace.h"
#include "kor18.h"
#include "kor18_storage.h"
#include "mach.h"

namespace {

constexpr uint32_t KIND_MASK = 0xFFF;
constexpr uint32_t KIND_TEXT = 1;
constexpr uint32_t KIND_CCOV_HEADER = 32, KIND_CCOV_INFO = 33;
constexpr uint32_t KIND_VECTORED_TEXT = 31;  // an interrupt function's code in multi-vector mode
constexpr uint32_t KIND_ABSTEXT = 4;
constexpr uint32_t KIND_STRINGS = 15;
constexpr uint32_t KIND_SMALLCONST = 16;
constexpr uint32_t KIND_MEDIUMCONST = 17;
constexpr uint32_t KIND_CONST = 18;
constexpr uint32_t KIND_ABSCONST = 28;
// The templates of the legacy-compatible sections: named after the section
// of the object placed (kind 9, a data section's image, adds "_i").
constexpr uint32_t KIND_SECTION_FIRST = 5, KIND_SECTION_IMAGE = 9, KIND_SECTION_LAST = 13;
constexpr uint32_t KIND_SECTION_CODE = 12, KIND_SECTION_ABSCODE = 13;

struct PsectWriter {
  CgPsect *current = nullptr;  // the current descriptor
  CgSymbol *object = nullptr;  // the object whose placement chose it
  uint32_t textCounter = 0;    // replaces %u in "text%u"
  bool advance = false;        // the next function's text psect is a new one
  CgPsectSwitch psects;        // the directives written, the names declared
};
PsectWriter writer;

bool isCodeKind(uint32_t kind) { return (kind >= 1 && kind <= 4) || kind == 12 || kind == 99; }

// The constant model's psect: "smallconst" or "mediumconst" once the
// constant data is known to fit, else the descriptor given.
CgPsect *byConstModel(CgPsect *psect) {
  switch (kor18_constModel()) {
    case CONST_SMALL:
      return kor18_psectOfKind(KIND_SMALLCONST);
    case CONST_MEDIUM:
      return kor18_psectOfKind(KIND_MEDIUMCONST);
    default:
      return psect;
  }
}

void resolve(CgPsect *psect, CgSymbol *sym) {
  // A dry emission (output suppressed) leaves the psect state as it was.
  if (cg_run.codeOutputOff) return;
  writer.object = sym;
  cg_run.psectChangePending = 1;
  if (psect != nullptr) {
    uint32_t kind = psect->pd_kind & KIND_MASK;
    // Kind 31 is a resolution of kind 1 and numbers its psects alike.
    if ((kind == KIND_TEXT || kind == KIND_VECTORED_TEXT) && writer.advance) {
      ++writer.textCounter;
      writer.advance = false;
    }
    if (kind == KIND_TEXT && sym != nullptr && orlo_symSectionKind(sym) == 'c') {
      // a function in a legacy-compatible code section
      CgLegacySection *section = orlo_symSection(sym);
      psect = kor18_psectOfKind(orlo_sectionIsAbsolute(section) ? KIND_SECTION_ABSCODE
                                                                : KIND_SECTION_CODE);
    } else if (kind == KIND_STRINGS && sym != nullptr) {
      // A constant object at an absolute address gets a psect of its own.
      CgVarspace *vs = sym->s_space;
      bool initialised = sym->s_initlist != nullptr && vec_size(sym->s_initlist) != 0;
      if ((sym->s_flags & ABSADDR) && (vs == nullptr || !(vs->v_flags & VS_ABSOLUTE)) &&
          initialised)
        psect = kor18_psectOfKind(KIND_ABSCONST);
      else
        psect = byConstModel(psect);
    } else if (kind == KIND_STRINGS || (kind >= KIND_SMALLCONST && kind <= KIND_CONST)) {
      psect = byConstModel(psect);
    }
  }
  writer.current = psect;
}

std::string psectName(const CgPsect *p) {
  if (p->pd_runname != nullptr) return p->pd_runname;
  uint32_t kind = p->pd_kind & KIND_MASK;
  if ((kind == KIND_ABSTEXT || kind == KIND_ABSCONST) && writer.object != nullptr)
    return std::string(symName(writer.object)) + (kind == KIND_ABSTEXT ? "_text" : "_const");
  if (kind >= KIND_SECTION_FIRST && kind <= KIND_SECTION_LAST) {
    const char *section = writer.object != nullptr ? orlo_symSectionName(writer.object) : nullptr;
    DB_ASSERT(section != NULL);
    std::string name = section != nullptr ? section : "";
    return kind == KIND_SECTION_IMAGE ? name + "_i" : name;
  }
  char buf[256];
  snprintf(buf, sizeof buf, p->pd_name, writer.textCounter);
  return buf;
}

// The flags text of a psect; the section templates with a class take the
// class of the object's section (the space its name is registered with).
std::string flagsText(CgPsect *p) {
  std::string flags = p->pd_flags;
  uint32_t kind = p->pd_kind & KIND_MASK;
  if (kind < KIND_SECTION_FIRST || kind > KIND_SECTION_LAST ||
      flags.find("%s") == std::string::npos)
    return flags;
  const char *cls = writer.object != nullptr ? orlo_symRegisteredSpace(writer.object) : nullptr;
  char buf[256];
  snprintf(buf, sizeof buf, flags.c_str(), cls != nullptr ? cls : "CODE");
  return buf;
}

void writeDirective(bool force) {
  CgPsect *p = writer.current;
  if (p == nullptr) return;
  std::string name = psectName(p);
  if (!psectSwitchDue(writer.psects, p, name, writer.textCounter, force)) return;
  std::string text = "psect\t" + name;
  if (writer.psects.declared.insert(name).second) {
    if (p->pd_flags != nullptr) text += std::string(",") + flagsText(p);
    text += "\nglobal __p" + name + "\n__p" + name + ":\n";
    uint32_t kind = p->pd_kind & KIND_MASK;
    // The string table's own label; no constant lies at the start of a
    // constant psect, so no pointer to a constant equals 0.
    if (kind == KIND_STRINGS && name == "strings")
      text += "\tglobal    __stringtab\n__stringtab:\n";
    if (kind >= KIND_STRINGS && kind <= KIND_MEDIUMCONST) text += "\tdb\t0\n";
  } else {
    text += "\n";
  }
  cg_writeDirect(text.c_str());
}

}  // namespace

void mach_selectPsect(CgSymbol *sym, CgPsect *psect, int ignored) {
  (void)ignored;
  resolve(psect, sym);
}

void mach_enterPsect(CgPsect *psect) { resolve(psect, nullptr); }

void mach_setPsect(const void *ignored, bool force) {
  (void)ignored;
  cg_run.psectChangePending = 0;
  if (cg_run.codeOutputOff || cg_run.featurePass) return;
  writeDirective(force);
}

CgPsect *mach_ccovPsect(bool header) {
  CgPsect *p = kor18_psectOfKind(header ? KIND_CCOV_HEADER : KIND_CCOV_INFO);
  // The coverage psects are notes in space 6; their flags are made at first
  // use.
  if (p->pd_flags == nullptr) p->pd_flags = "note,delta=1,reloc=1,abs,space=6";
  return p;
}

uint32_t kor18_currentPsectKind(void) {
  return writer.current != nullptr ? writer.current->pd_kind & KIND_MASK : 0;
}

bool kor18_isCodePsect(const CgPsect *psect) {
  return psect != nullptr && isCodeKind(psect->pd_kind & KIND_MASK);
}

void kor18_advanceText(void) {
  if (!cg_run.codeOutputOff) writer.advance = true;
}
