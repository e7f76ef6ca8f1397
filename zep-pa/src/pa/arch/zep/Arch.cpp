/*
 * Supplies the ZEP rules for instruction sizes, skips, calls and relocations, which the rest of
 * the pass reaches through the global arch pointer.
 */
#include "pa/arch/zep/Arch.h"

#include <iostream>

#include "pa/CommandLine.h"
#include "pa/PAException.h"

namespace pa {

namespace {
ZEPArch zepArch;
}  // namespace

Arch *arch = &zepArch;

// Resets the flag first, so a repeated call does not keep an earlier choice.
void ZEPArch::Init(const std::vector<std::string> &options) {
  shortcall = false;
  for (const std::string &o : options) {
    if (o != "shortcall") PA_THROW("Unknown ZEP arch option");
    shortcall = true;
  }
}

uint32_t ZEPArch::instructionSize(const uint8_t *p) const {
  // The word 0x940E masked with 0xFE0C gives 0x940C, so it takes 4 bytes; 0x9508 matches neither
  // pattern and takes 2.
  uint16_t w = readWord(p);
  return (w & 0xFE0C) == 0x940C || (w & 0xFC0F) == 0x9000 ? 4 : 2;
}

bool ZEPArch::isSkip(uint16_t w) const {
  return (w & 0xFC00) == 0x1000 || (w & 0xFF00) == 0x9900 || (w & 0xFF00) == 0x9B00 ||
         (w & 0xFE08) == 0xFC00 || (w & 0xFE08) == 0xFE00;
}

// Call it once per instruction in code order. A skip followed by two plain instructions yields
// skipFirst, skipShadowed, skipNone.
uint8_t ZEPArch::updateSkipState(const uint8_t *p, uint8_t *skipState) const {
  uint8_t s = *skipState;
  if (isSkip(readWord(p))) {
    s = s == skipFirst ? skipChained : skipFirst;
  } else {
    s = s == skipFirst || s == skipChained ? skipShadowed : skipNone;
  }
  *skipState = s;
  return s;
}

void ZEPArch::printInstruction(const ZEPInstruction &insn) const {
  if (verboseOutput) std::cout << insn.row.name << std::endl;
}

bool ZEPArch::isKnownRelocationType(uint32_t type) const {
  // The range check comes before the narrowing, as 259 would otherwise pass for type 3.
  return type <= 0xFF && zepRelocationNames.count(static_cast<uint8_t>(type)) != 0;
}

std::vector<uint8_t> ZEPArch::callEncoding() const {
  if (shortcall) return {0x00, 0xD0};
  return {0x0E, 0x94, 0x00, 0x00};
}

bool ZEPArch::isSpecialHelper(const std::string &name) const {
  return name == prologueSaves || name == epilogueRestores;
}

}  // namespace pa
