// lkunits: the one place where the linker converts between bytes and the
// address units of a psect's delta.
//
// The linker counts sizes and link addresses in bytes (bits for a bit
// psect).  A psect of delta d holds d bytes per address unit: the values of
// SYM records, the numbers of -P options, class ranges, psect values in
// relocations and the values written to the linked object and the symbol
// file count units.  Input values are multiplied by the delta once, output
// values divided once.
#ifndef ZV_LKUNITS_H
#define ZV_LKUNITS_H

#include <cstdint>

#include "lkrecords.h"

// The delta of a psect; 0 (not yet set) reads as 1, and so does no psect.
inline uint32_t units_delta(const LinkPsect *ps) { return ps && ps->ps_delta ? ps->ps_delta : 1u; }
inline uint32_t units_delta(const LinkSym *psectName) {
  return units_delta(psectName ? psectName->sy_ps : nullptr);
}

// A value counted in address units of the psect, in bytes.
inline uint32_t units_toBytes(uint32_t units, const LinkPsect *ps) {
  return units * units_delta(ps);
}
inline uint32_t units_toBytes(uint32_t units, const LinkSym *psectName) {
  return units * units_delta(psectName);
}
// Bytes in address units of the psect (rounded down).
inline uint32_t units_fromBytes(uint32_t bytes, const LinkPsect *ps) {
  return bytes / units_delta(ps);
}
inline uint32_t units_fromBytes(uint32_t bytes, const LinkSym *psectName) {
  return bytes / units_delta(psectName);
}

// The scale of a psect: 8 for a bit psect (its sizes and link addresses
// count bits), else 1.
inline uint32_t units_scale(const LinkPsect *ps) { return ps && ps->ps_scale ? ps->ps_scale : 1u; }

// Bytes of a size counted in the psect's scale (bits for a bit psect),
// rounded up.
inline uint32_t units_scaledBytes(uint32_t size, const LinkPsect *ps) {
  uint32_t scale = units_scale(ps);
  return static_cast<uint32_t>((static_cast<uint64_t>(size) + scale - 1) / scale);
}
// A size counted in the psect's scale, in whole address units (rounded up).
inline uint32_t units_sizeUnits(uint32_t size, const LinkPsect *ps) {
  uint32_t bytes = units_scaledBytes(size, ps);
  uint32_t d = units_delta(ps);
  return static_cast<uint32_t>((static_cast<uint64_t>(bytes) + d - 1) / d);
}

#endif
