// Interrupt sources and vector-table records of a device.
#include "intsrc.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "alert.h"
#include "chip.h"
#include "osdep.h"
#include "stringcache.h"
#include "vector.h"
#include "zvdebug.h"

namespace {

// The reset base of the vector table, remembered for the process.
uint32_t g_ivtBase = 0;

void read_intsrc(chip_info *ci) {
  vector *values = chipinfo_values(ci, "INTSRC");
  if (vec_size(values) == 0) {
    // The entry is compulsory only for devices with a vector table. For others c_intsrc stays
    // null, which the queries below take as "no sources known".
    if (chip_supportsIVT(ci)) alert_fatal(1015, "INTSRC", chipinfo_curFile(), chipinfo_curLine());
    return;
  }
  intsrc_table *table = static_cast<intsrc_table *>(mem_calloc(sizeof(intsrc_table)));
  table->it_sources = vec_new();
  for (uint32_t i = 0; i < vec_size(values); ++i) {
    const char *value = static_cast<const char *>(vec_elementAt(values, i));
    const char *comma = strchr(value, ',');
    // The code below uses comma without a further test, so it relies on alert_fatal not returning.
    if (!comma) alert_fatal(1016, "(s)", "INTSRC", chipinfo_curFile(), chipinfo_curLine());
    intsrc *src = static_cast<intsrc *>(mem_calloc(sizeof(intsrc)));
    src->is_name = cache_stringN(value, static_cast<size_t>(comma - value));
    // strtoul stops at the second comma, so the number is read in place: "ABC,5,text" gives name
    // ABC and number 5.
    src->is_irq = static_cast<uint32_t>(strtoul(comma + 1, nullptr, 10));
    const char *second = strchr(comma + 1, ',');
    // The description is optional; a bare trailing comma leaves is_desc null.
    if (second && second[1]) src->is_desc = cache_translate(second + 1, "*", " ");
    if (src->is_irq > table->it_maxIRQ) table->it_maxIRQ = src->is_irq;
    // Sources are indexed by interrupt number, not by entry order. When two entries share a number
    // the later one wins, and the earlier record is freed here.
    free(vec_elementAt(table->it_sources, src->is_irq));
    vec_setAt(table->it_sources, src, src->is_irq);
    ZVDEBUG_TRACEF("INTSRC %s = %u (%s)", src->is_name, src->is_irq,
                   src->is_desc ? src->is_desc : "<n/a>");
  }
  ci->c_intsrc = table;
}

void read_intstat(chip_info *ci) {
  const char *value = chipinfo_value(ci, "INTSTAT");
  if (!value) {
    if (chip_supportsIVT(ci)) alert_fatal(1015, "INTSTAT", chipinfo_curFile(), chipinfo_curLine());
    return;
  }
  unsigned address = 0, first = 0, second = 0;
  // All three fields are required, the address in hexadecimal and the others in decimal: "1A,3,4"
  // gives address 26, first 3, second 4.
  if (sscanf(value, "%x,%u,%u", &address, &first, &second) != 3)
    alert_fatal(1016, "(s)", "INTSTAT", chipinfo_curFile(), chipinfo_curLine());
  intstat_rec *rec = static_cast<intstat_rec *>(mem_calloc(sizeof(intstat_rec)));
  rec->ist_address = address;
  rec->ist_first = first;
  rec->ist_second = second;
  ci->c_intstat = rec;
  ZVDEBUG_TRACEF("INTSTAT %X<%u,%u>", address, second, first);
}

// Joins three byte-sized parts: low 0x08, high 0x01 and upper 0 give 0x108. Nothing is masked, so
// a part above 0xFF would run into the next one.
uint32_t reset_base(const ivtbase_rec *rec) {
  return rec->ivt_lowReset | (rec->ivt_highReset << 8) | (rec->ivt_upperReset << 16);
}

void read_ivtbase(chip_info *ci) {
  const char *value = chipinfo_value(ci, "IVTBASE");
  if (!value) {
    if (chip_supportsIVT(ci)) alert_fatal(1015, "IVTBASE", chipinfo_curFile(), chipinfo_curLine());
    return;
  }
  unsigned n[6] = {0, 0, 0, 0, 0, 0};
  // Six hexadecimal fields, an address followed by its reset value for the low, high and upper
  // part in turn.
  if (sscanf(value, "%x,%x,%x,%x,%x,%x", &n[0], &n[1], &n[2], &n[3], &n[4], &n[5]) != 6)
    alert_fatal(1016, "(s)", "IVTBASE", chipinfo_curFile(), chipinfo_curLine());
  ivtbase_rec *rec = static_cast<ivtbase_rec *>(mem_calloc(sizeof(ivtbase_rec)));
  rec->ivt_lowAddr = n[0];
  rec->ivt_lowReset = n[1];
  rec->ivt_highAddr = n[2];
  rec->ivt_highReset = n[3];
  rec->ivt_upperAddr = n[4];
  rec->ivt_upperReset = n[5];
  ci->c_ivtbase = rec;
  ZVDEBUG_TRACEF("IVTBASE %X,%X,%X (%X)", rec->ivt_lowAddr, rec->ivt_highAddr, rec->ivt_upperAddr,
                 reset_base(rec));
}

void read_ivtenable(chip_info *ci) {
  const char *value = chipinfo_value(ci, "IVTENABLE");
  if (!value) {
    if (chip_supportsIVT(ci))
      alert_fatal(1015, "IVTENABLE", chipinfo_curFile(), chipinfo_curLine());
    return;
  }
  const char *comma = strchr(value, ',');
  if (!comma) alert_fatal(1016, "(s)", "IVTENABLE", chipinfo_curFile(), chipinfo_curLine());
  // Tested apart from the missing comma, because strtoul would read an empty value as 0 without
  // complaint.
  if (!comma[1]) alert_fatal(1016, "", "IVTENABLE", chipinfo_curFile(), chipinfo_curLine());
  ivtenable_rec *rec = static_cast<ivtenable_rec *>(mem_calloc(sizeof(ivtenable_rec)));
  rec->ive_name = cache_stringN(value, static_cast<size_t>(comma - value));
  rec->ive_value = static_cast<uint32_t>(strtoul(comma + 1, nullptr, 10));
  ci->c_ivtenable = rec;
  ZVDEBUG_TRACEF("IVTENABLE %s = %u", rec->ive_name, rec->ive_value);
}

}  // namespace

// Frees the records but not their strings, which belong to the string cache. Each pointer is
// nulled, so a repeated call does nothing and the readers can fill them again.
void intsrc_free(chip_info *ci) {
  if (!ci) return;
  if (ci->c_intsrc) {
    vector *sources = ci->c_intsrc->it_sources;
    for (uint32_t i = 0; i < vec_size(sources); ++i) free(vec_elementAt(sources, i));
    vec_destroy(sources);
    free(ci->c_intsrc);
    ci->c_intsrc = nullptr;
  }
  free(ci->c_intstat);
  ci->c_intstat = nullptr;
  free(ci->c_ivtbase);
  ci->c_ivtbase = nullptr;
  free(ci->c_ivtenable);
  ci->c_ivtenable = nullptr;
}

void kor1x_chip_post(chip_info *ci) {
  chipinfo_familyChecks(ci);
  ZVDEBUG_TRACEF("chip=%s", ci->c_name);
  // Must precede the readers: they overwrite the pointers, and records from an earlier call would
  // be lost.
  intsrc_free(ci);
  read_intsrc(ci);
  read_intstat(ci);
  read_ivtbase(ci);
  read_ivtenable(ci);
}

bool chip_supportsIVT(const chip_info *ci) { return chip_isArch(ci, CHIP_ARCH_KOR18V); }

// Remembers the last base seen, so a call with null or with a device lacking the record returns
// that earlier base, or 0 if there was none.
uint32_t chip_ivtBase(const chip_info *ci) {
  if (ci && ci->c_ivtbase) g_ivtBase = reset_base(ci->c_ivtbase);
  return g_ivtBase;
}

// 0 can be a real vector address or the answer for other families, so it does not show whether
// interrupts exist.
uint32_t chip_intVector(const chip_info *ci) {
  switch (chip_family(ci)) {
    case CHIP_FAMILY_KOR18:
      return chip_supportsIVT(ci) ? chip_ivtBase(ci) : 8;
    case CHIP_FAMILY_KOR:
      return chip_isArch(ci, 3) ? 0 : 4;
    default:
      return 0;
  }
}

bool chip_hasInterrupts(const chip_info *ci) {
  // True if a bit above the lowest two is set: mask 3 gives false, mask 4 or 6 true.
  return ci && ci->c_arch && (ci->c_arch->a_mask & ~3u) != 0;
}

uint32_t chip_maxIRQ(const chip_info *ci) {
  // Without a table there is no known limit, so the largest value lets every number pass an
  // upper-bound check.
  return ci->c_intsrc ? ci->c_intsrc->it_maxIRQ : 0xFFFFFFFFu;
}

const intsrc *chip_irqSource(const chip_info *ci, uint32_t irq) {
  if (!ci->c_intsrc) {
    // read_intsrc stops with a fatal alert when a device with a vector table has no sources, so
    // only other devices may get here.
    DB_ASSERT(!chip_supportsIVT(ci));
    return nullptr;
  }
  return static_cast<const intsrc *>(vec_elementAt(ci->c_intsrc->it_sources, irq));
}

const char *chip_irqName(const chip_info *ci, uint32_t irq) {
  const intsrc *src = chip_irqSource(ci, irq);
  return src ? src->is_name : nullptr;
}

// Unlike chip_irqSource this does not assert, so it can be asked of a device without a table.
bool chip_hasIRQ(const chip_info *ci, uint32_t irq) {
  return ci->c_intsrc && vec_elementAt(ci->c_intsrc->it_sources, irq) != nullptr;
}

uint32_t chip_ivtKind(uint32_t n) {
  // The family is asked with a null device, so the result does not depend on a chip_info of the
  // caller.
  switch (chip_family(nullptr)) {
    case CHIP_FAMILY_KOR18:
      return 2;
    case CHIP_FAMILY_KOR:
      // Zero is picked out before the range test, which would include it: 0 gives 3, 1 to 3 give
      // 2, and 4 upward gives 0.
      if (n == 0) return 3;
      return n <= 3 ? 2 : 0;
    default:
      return 0;
  }
}
