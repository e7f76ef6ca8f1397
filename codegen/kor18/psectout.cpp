// psectout: the psect writer.  A placement makes a descriptor of the
// target's table current (mach_selectPsect, mach_enterPsect); the
// directive is written when the next line goes out (mach_setPsect).  A
// psect name seen for the first time is declared in full, with its flags
// text and its global start label "__p<name>", which the start-up code
// clears and copies through; later switches name the psect alone.  Every
// function starts a new "text%u" psect: the counter advances after each
// function exit.
#include <cstdio>
#include <set>
#include <string>

#include "cg_emit.h"
#include "cg_run.h"
#include "cg_symbol.h"
#include "cg_varspace.h"
#include "kor18_storage.h"
#include "mach.h"

namespace {

constexpr uint32_t KIND_MASK = 0xFFF;
constexpr uint32_t KIND_TEXT = 1;

struct PsectWriter {
  CgPsect *current = nullptr;  // the current descriptor
  CgSymbol *object = nullptr;  // the object whose placement chose it
  uint32_t textCounter = 0;    // replaces %u in "text%u"
  bool advance = false;        // the next function's text psect is a new one
  CgPsect *lastPsect = nullptr;
  std::string lastName;
  uint32_t lastCounter = 0;
  bool anyWritten = false;
  std::set<std::string> declared;  // names declared in full
};
PsectWriter writer;

bool isCodeKind(uint32_t kind) { return (kind >= 1 && kind <= 4) || kind == 12 || kind == 99; }

void resolve(CgPsect *psect, CgSymbol *sym) {
  // A dry emission (output suppressed) leaves the psect state as it was.
  if (cg_run.codeOutputOff) return;
  writer.current = psect;
  writer.object = sym;
  cg_run.psectChangePending = 1;
  if (psect == nullptr) return;
  if ((psect->pd_kind & KIND_MASK) == KIND_TEXT && writer.advance) {
    ++writer.textCounter;
    writer.advance = false;
  }
}

std::string psectName(const CgPsect *p) {
  if (p->pd_runname != nullptr) return p->pd_runname;
  char buf[256];
  snprintf(buf, sizeof buf, p->pd_name, writer.textCounter);
  return buf;
}

void writeDirective(bool force) {
  CgPsect *p = writer.current;
  if (p == nullptr) return;
  std::string name = psectName(p);
  if (!force && writer.anyWritten && writer.lastPsect == p && writer.lastName == name &&
      writer.lastCounter == writer.textCounter)
    return;
  writer.anyWritten = true;
  writer.lastPsect = p;
  writer.lastName = name;
  writer.lastCounter = writer.textCounter;
  std::string text = "psect\t" + name;
  if (writer.declared.insert(name).second) {
    if (p->pd_flags != nullptr) text += std::string(",") + mach_psectClassFlags(p);
    text += "\nglobal __p" + name + "\n__p" + name + ":\n";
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

bool kor18_isCodePsect(const CgPsect *psect) {
  return psect != nullptr && isCodeKind(psect->pd_kind & KIND_MASK);
}

void kor18_advanceText(void) {
  if (!cg_run.codeOutputOff) writer.advance = true;
}
