// declcheck: the checks every symbol that gets storage passes once its
// type, storage and attributes are known.  They apply the rules the parser
// cannot apply because they depend on the chip, the language mode and the
// whole program: bit variables, reentrancy by stack model, the interrupt
// attribute, and qualifiers that do not apply; the target's own checks
// follow (constants in program memory, legacy-compatible sections, objects
// at absolute addresses).  The fixed-address arrays of the pointer analysis
// are made here too.
#include <cstring>

#include "alert.h"
#include "intspec.h"
#include "msgids.h"
#include "stringcache.h"
#include "vector.h"
#include "zvdebug.h"

#include "cg_funcrec.h"
#include "cg_run.h"
#include "cg_storage.h"
#include "cg_symbol.h"
#include "cg_type.h"
#include "interrupts.h"
#include "mach.h"

namespace {

bool isBitType(CgSymbol *sym) { return sym->s_type != nullptr && typeIsBit(sym->s_type); }

// Step 2: functions and non-global objects become reentrant under the
// reentrant stack model, or when their type says so, unless they are
// compiled-stack by qualifier, interrupt functions or _main under the
// mainexit pragma.
void reentrancyByModel(CgSymbol *sym) {
  uint64_t quals = typeQualBits(sym->s_type);
  if ((sym->s_flags & SF_MAINEXIT) || int_isISR(sym) || (quals & qualBitsNamed("compiled"))) return;
  bool global = sym->s_storage == ST_GLOBAL || sym->s_storage == ST_STATIC;
  if (!symIsFunction(sym) && global) return;
  if ((cg_run.data_stack_model & STACK_REENTRANT) || (quals & qualBitsNamed("reentrant")))
    markReentrant(sym, sym->s_type);
}

// Step 3: the "__interrupt" attribute becomes (or merges into) the
// function's interrupt specifier.
void interruptAttribute(CgSymbol *sym) {
  CgAttribute *attr = symGetAttr(sym, "__interrupt");
  if (attr == nullptr) return;
  isp *spec = isp_new();
  CgAttrArg *arg = attrArg(attr, 0);
  DB_ASSERT(arg == NULL || (arg->ap_type == APT_TOKEN && arg->ap_is_vararg));
  for (uint32_t i = 0; arg != nullptr && i < vec_size(arg->ap_values); ++i) {
    const CgAttrValue *value = static_cast<const CgAttrValue *>(vec_elementAt(arg->ap_values, i));
    if (value == nullptr || value->av_text == nullptr) continue;
    if (isp_addToken(spec, value->av_text) == ISP_UPDATE_NOT_ISP)
      alert_msg(msg::invalid_argument_to_attribute_specifier, "__interrupt");
  }
  isp_finish(spec);
  if (sym->s_intspec == nullptr) {
    sym->s_intspec = spec;
    return;
  }
  DB_ASSERT((isp_compare(sym->s_intspec, spec) & ~(ISP_CMP_IRQ_INTR | ISP_CMP_BASE_INTR)) ==
            ISP_CMP_OK);
  isp_merge(sym->s_intspec, spec);
  isp_free(spec);
}

}  // namespace

void symCheckBitAuto(CgSymbol *sym) {
  if (sym->s_storage == ST_AUTO && isBitType(sym)) alert_msg(msg::bit_variables_must_be_global_or);
}

void symCheckDecl(CgSymbol *sym) {
  if (sym->s_storage == ST_PARAM && isBitType(sym) && !(sym->s_flags & SF_AREA))
    alert_msgOnce(msg::bit_variables_must_be_global_or);
  reentrancyByModel(sym);
  interruptAttribute(sym);
  if (symIsFunction(sym)) int_checkQualifiers(sym);
  if (symIsLocalStatic(sym)) {
    static const struct {
      uint64_t bit;
      const char *name;
    } ignored[] = {{QUAL_FAR, "far"}, {QUAL_NEAR, "near"}};
    for (const auto &q : ignored)
      if (typeQualBits(sym->s_type) & q.bit) {
        alert_msg(msg::qualifier_ignored, q.name);
        sym->s_type = typeRemoveQual(sym->s_type, q.bit);
      }
  }
  if ((symIsLocalStatic(sym) || sym->s_storage == ST_AUTO) && symHasAttr(sym, "__address__"))
    alert_msg(msg::local_variable_cannot_be_made_absolute,
              sym->s_realname != nullptr ? sym->s_realname : symSourceName(sym));
  mach_checkDecl(sym);
}

CgSymbol *symNewAbsArray(const char *name, uint64_t quals, uint32_t count, uint64_t address) {
  CgSymbol *sym = symFake();
  sym->s_basename = sym->s_lexname = sym->s_callname = cache_string(name);
  sym->s_storage = ST_GLOBAL;
  CgType *array = typeDerive(typeFindBasic(1, ARITH_UNSIGNED), T_ARRAY);
  typeSetDim(array, count);
  sym->s_type = quals != 0 ? typeAddQual(array, quals) : array;
  sym->s_flags |= ABSADDR | SF_ABSARRAY;
  sym->s_absaddr = address;
  symCheckDecl(sym);
  return sym;
}
