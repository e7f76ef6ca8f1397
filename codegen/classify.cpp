// classify: the allocation list of global and static objects, their
// classification into the four lists that drive allocation and data
// output, the order of objects within a list, the byte totals, and the
// writing of the device's configuration settings.
#include "cg_globals.h"

#include <cinttypes>
#include <cstdio>

#include "cfgdata.h"
#include "stringcache.h"
#include "vector.h"
#include "zvdebug.h"

#include "alert.h"
#include "cg_point.h"
#include "cg_run.h"
#include "cg_storage.h"
#include "cg_symbol.h"
#include "cg_type.h"
#include "cg_varspace.h"
#include "mach.h"
#include "msgids.h"
#include "records.h"

// Queues variables through allocAddGlobal until classifyGlobals drains the queue, giving each
// global or static non-function object to exactly one of the const, initialised, cleared or
// no-load lists. The lists are then sorted with symAllocCompare and their sizes totalled into
// cg_globals, the state all of this shares; cg_run.classified is set last, once lists and totals
// agree. Separately, cfgWriteSettings walks the device's configuration registers and prints them
// to standard output, either as config directives or as global symbols.
CgGlobalsState cg_globals;

namespace {

constexpr uint64_t QUAL_PERSISTENT = 0x20;

// Looks only at the outermost type node: a pointer to const data has T_PTR there and does not
// count as const.
bool isConst(const CgSymbol *sym) {
  return sym->s_type != nullptr && sym->s_type->t_item == T_QUAL &&
         (sym->s_type->t_qual & cg_target.constQual);
}

bool isPersistent(const CgSymbol *sym) {
  return (typeQualBits(sym->s_type) & QUAL_PERSISTENT) != 0;
}

bool hasInitList(const CgSymbol *sym) { return sym->s_initlist != nullptr; }

void dropPersistent(CgSymbol *sym) { sym->s_type = typeRemoveQual(sym->s_type, QUAL_PERSISTENT); }

// Adding only when absent keeps a symbol from appearing twice in a list, which would count its
// bytes twice; s_classlist records the list it went to.
void put(vector *list, CgSymbol *sym, uint8_t which) {
  vec_addNotPresent(list, sym);
  sym->s_classlist = which;
}

CgSymbol *symAt(vector *v, uint32_t i) { return static_cast<CgSymbol *>(vec_elementAt(v, i)); }

// Byte total of the non-absolute objects of a list.
uint32_t listBytes(vector *list) {
  // Plain sum without alignment padding, unlike the const total in classifyGlobals.
  uint32_t total = 0;
  for (uint32_t i = 0; i < vec_size(list); ++i) {
    CgSymbol *sym = symAt(list, i);
    if (!(sym->s_flags & ABSADDR)) total += typeSize(sym->s_type);
  }
  return total;
}

void writeConfigHeader(bool assemblerForm) {
  // One run-time option bit drives both the default_configs and default_idlocs lines; the symbol
  // form gets no header at all.
  const char *defaults = (cg_run.runtime & RT_CONFIG) ? "always" : "off";
  if (assemblerForm)
    printf(
        "\tconfig pad_punits      = on\n\tconfig apply_mask      = off\n\tconfig ignore_cmsgs    = "
        "off\n\tconfig default_configs = %s\n\tconfig default_idlocs  = %s\n",
        defaults, defaults);
}

}  // namespace

// Can be called repeatedly, since a list is made only while its pointer is null; allocAddGlobal
// and classifyGlobals both call it, so either may come first.
void globalsInit(void) {
  if (cg_globals.alloc_list == nullptr) cg_globals.alloc_list = vec_new();
  if (cg_globals.constList == nullptr) cg_globals.constList = vec_new();
  if (cg_globals.initList == nullptr) cg_globals.initList = vec_new();
  if (cg_globals.clearedList == nullptr) cg_globals.clearedList = vec_new();
  if (cg_globals.noloadList == nullptr) cg_globals.noloadList = vec_new();
}

void allocAddGlobal(CgSymbol *sym) {
  globalsInit();
  DB_ASSERT(vec_indexOf(cg_globals.alloc_list, sym) == VEC_NO_INDEX);
  DB_ASSERT(sym->s_class == CLASS_VAR);
  // Repeats the asserted condition so that a duplicate is still dropped if the assertion does not
  // stop the run.
  if (vec_indexOf(cg_globals.alloc_list, sym) != VEC_NO_INDEX) return;
  vec_add(cg_globals.alloc_list, sym);
}

void classifyGlobals(void) {
  globalsInit();
  collectAbsObjects();
  varspaceCutForAbsolutes();
  varspaceIndexByQual();
  vector *all = cg_globals.alloc_list;
  for (uint32_t i = 0; i < vec_size(all); ++i) {
    CgSymbol *sym = symAt(all, i);
    if ((sym->s_storage != ST_GLOBAL && sym->s_storage != ST_STATIC) || symIsFunction(sym))
      continue;
    // The order of the tests decides the list: a const object with an initialiser goes to
    // constList, not initList, and a persistent object reaches noloadList only if it is neither
    // const nor initialised.
    if (isConst(sym)) {
      dropPersistent(sym);
      // Gives every const object a non-null initialiser list, so the size test below can treat a
      // missing list and an empty one alike.
      if (sym->s_initlist == nullptr) sym->s_initlist = vec_new();
      if (vec_size(sym->s_initlist) == 0 && !(sym->s_flags & ABSADDR) && !symIsExtern(sym) &&
          !(sym->s_flags & SF_EXTERN))
        symMsg(msg::object_qualified_const_but_not_initialized, sym,
               sym->s_realname != nullptr ? sym->s_realname : symName(sym));
      put(cg_globals.constList, sym, GL_CONST);
      if (sym->s_space == nullptr) sym->s_space = cg_spaces.code;
    } else if (hasInitList(sym)) {
      dropPersistent(sym);
      put(cg_globals.initList, sym, GL_INITIALISED);
    } else if (!(sym->s_flags & ABSADDR) && !isPersistent(sym) && !symHasAttr(sym, "__noload__")) {
      put(cg_globals.clearedList, sym, GL_CLEARED);
      // Cleared memory holds a null pointer.
      CgType *ptr = typeFtnArrayBase(sym->s_type);
      // Records that a cleared pointer, or an array of them, may hold null. Arcs are added only
      // while the points-to graph is still open.
      if (!cg_points.pointGraphCompleted && ptr != nullptr && ptr->t_item == T_PTR) {
        CgSymbol *null = mach_constPtrTarget(ptr->t_sub, ptr, 0, true);
        if (null != nullptr) pointArc(symPoint(sym), 1, symPoint(null), 0);
      }
    } else {
      put(cg_globals.noloadList, sym, GL_NOLOAD);
    }
  }
  // Empties the queue, including functions and other objects the loop skipped, so a later call
  // classifies only what was added since; the totals below are recomputed from the complete lists.
  vec_removeAll(all);

  sortStrings(cg_strings.string_list);
  cg_globals.stringBytes = stringTotal();

  // Sorting must precede the sum, because padding depends on order.
  vec_sort(cg_globals.constList, symAllocCompare);
  uint32_t constBytes = 0, absBytes = 0;
  for (uint32_t i = 0; i < vec_size(cg_globals.constList); ++i) {
    CgSymbol *sym = symAt(cg_globals.constList, i);
    if (sym->s_flags & SF_EXTERN) continue;
    uint32_t size = typeSize(sym->s_type);
    if (size == 0) continue;
    if (sym->s_flags & ABSADDR) {
      absBytes += size;
    } else {
      uint32_t mask = typeAlignMask(sym->s_type);
      // Rounds up to the object's alignment, then adds its size. A 4-byte object with mask 3
      // followed by a 1-byte one with mask 0 gives 4, then 5; the reverse order would give 1, then
      // (1 + 3) & ~3 = 4, plus 4 = 8.
      constBytes = ((constBytes + mask) & ~mask) + size;
    }
  }
  cg_globals.constBytes = constBytes;
  cg_globals.absConstBytes = absBytes;
  vec_sort(cg_globals.initList, symAllocCompare);
  vec_sort(cg_globals.noloadList, symAllocCompare);
  vec_sort(cg_globals.clearedList, symAllocCompare);
  cg_globals.initBytes = listBytes(cg_globals.initList);
  cg_globals.noloadBytes = listBytes(cg_globals.noloadList);
  cg_globals.clearedBytes = listBytes(cg_globals.clearedList);
  cg_run.classified = 1;
}

// Receives pointers to the list's elements, which are themselves symbol pointers, hence the double
// indirection. Spaces and sections are compared only when both symbols have a space.
int symAllocCompare(const void *pa, const void *pb) {
  CgSymbol *a = *static_cast<CgSymbol *const *>(pa);
  CgSymbol *b = *static_cast<CgSymbol *const *>(pb);
  if (a->s_space != nullptr && b->s_space != nullptr) {
    if (a->s_space->v_index != b->s_space->v_index)
      return a->s_space->v_index < b->s_space->v_index ? -1 : 1;
    int c = orlo_cmpBySection(a, b);
    if (c != 0) return c;
  }
  // Symbols with T_ADDR set go last; after that the larger alignment and the larger size come
  // first, which keeps padding between objects low.
  bool ta = (a->s_track & T_ADDR) != 0, tb = (b->s_track & T_ADDR) != 0;
  if (ta != tb) return ta ? 1 : -1;
  uint32_t ma = typeAlignMask(a->s_type), mb = typeAlignMask(b->s_type);
  if (ma != mb) return ma > mb ? -1 : 1;
  uint32_t sa = typeSize(a->s_type), sb = typeSize(b->s_type);
  if (sa != sb) return sa > sb ? -1 : 1;
  // The higher serial number goes first, so symbols that otherwise tie still get a fixed order.
  if (a->s_serial != b->s_serial) return a->s_serial > b->s_serial ? -1 : 1;
  return 0;
}

// ---------------------------------------------------------------------------
// Configuration settings

void cfgWriteSymbols(const char *name, uint32_t how, const char *valueName, uint64_t number) {
  // The value is carried in the symbol's name or in its number, not both: setting FOO with named
  // value ON gives __cfg_FOO$ON equ 0x0, while the literal 31 gives __cfg_FOO$ equ 0x1F.
  const char *prefix = cg_run.cfgPrefix != nullptr ? cg_run.cfgPrefix : "__cfg_";
  const char *third = how == CFG_BYNAME && valueName != nullptr ? valueName : "";
  uint64_t value = how == CFG_BYNAME ? 0 : number;
  printf("global %s%s$%s\n", prefix, name, third);
  printf("%s%s$%s equ 0x%" PRIX64 "\n", prefix, name, third, value);
}

void cfgWriteDirective(const char *name, uint32_t how, const char *valueName, uint64_t number) {
  printf("\tconfig %s = ", name);
  // Named values are quoted and literals are written in hex: FOO = "ON" or FOO = 0x1F.
  if (how == CFG_BYNAME)
    printf("\"%s\"", valueName != nullptr ? valueName : "");
  else
    printf("0x%" PRIX64, number);
  putchar('\n');
}

void cfgWriteSettings(void) {
  if (!cfg_is_ready()) return;
  printf("; #config settings\n");
  bool assemblerForm = (cg_run.pragmaConfig & 2) != 0;
  DB_ASSERT(assemblerForm || (cg_run.pragmaConfig & 1));
  writeConfigHeader(assemblerForm);
  // Both writers must keep the same signature, as the loop calls whichever was chosen through this
  // one pointer.
  auto write = assemblerForm ? cfgWriteDirective : cfgWriteSymbols;
  cfg_first_register();
  while (cfg_register *reg = cfg_next_register()) {
    // A register without named settings is written whole, as a literal under its own name, and
    // only if it was programmed.
    if (cfg_setting_count(reg) == 0) {
      if (reg->state == CFG_PROGRAMMED)
        write(cfg_get_register_name(reg), CFG_LITERAL, nullptr, reg->value);
      continue;
    }
    vector *settings = cfg_register_settings(reg);
    for (uint32_t i = 0; i < vec_size(settings); ++i) {
      cfg_setting *s = static_cast<cfg_setting *>(vec_elementAt(settings, i));
      switch (s->how) {
        case CFG_BYNAME:
          write(cfg_get_setting_name(s), CFG_BYNAME,
                s->cur.value != nullptr ? cfg_get_value_name(s->cur.value) : "", 0);
          break;
        case CFG_LITERAL:
          write(cfg_get_setting_name(s), CFG_LITERAL, nullptr, cfg_setting_value(s));
          break;
        // An unprogrammed setting produces no output.
        case CFG_UNPROG:
          break;
        default:
          DB_ASSERT(s->how <= CFG_UNPROG);
          break;
      }
    }
  }
}
