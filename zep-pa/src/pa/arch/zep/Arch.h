// The ZEP target.
#pragma once

#include "pa/Arch.h"

namespace pa {

// Describes the ZEP target to the generic pass. Apart from shortcall it holds no state, and most
// answers are constants.
class ZEPArch : public Arch {
 public:
  void Init(const std::vector<std::string> &options) override;
  bool isSpecialHelper(const GElf_Sym &, const std::string &name) const override {
    return isSpecialHelper(name);
  }
  // readSymbols marks such symbols as ignored.
  bool isExcludedSymbol(const GElf_Sym &sym) const override { return (sym.st_other & 4) != 0; }
  // No symbol counts as data here, so readSymbols stores a dataRegion of 0 for each one, the value
  // isCodeRegion accepts.
  bool isDataSymbol(const GElf_Sym &, const std::string &) const override { return false; }
  bool isCodeRegion(uint8_t dataRegion) const override { return dataRegion == 0; }
  bool typeFromFunctions() const override { return false; }
  bool allowsStackAccess(bool, uint32_t) const override { return false; }
  bool usesStackPointer(uint32_t flags) const override { return (flags & flagStackPointer) != 0; }
  bool savesReturnAddress(uint32_t) const override { return false; }
  bool outlinesWithoutSave() const override { return false; }
  bool isExcludedByFlags(uint32_t) const override { return false; }
  bool needsReturnAddressSave(uint32_t) const override { return false; }
  uint32_t instructionSize(const uint8_t *p) const override;
  ZEPInstruction decode(const uint8_t *p, uint8_t *) const override { return Decode(p); }
  bool isSkip(uint16_t w) const override;
  uint32_t skipBlockLength(uint16_t) const override { return 2; }
  // The first skip of a chain is itself outside any shadow; what follows it may be jumped over and
  // is inside.
  bool inSkipShadow(uint8_t s) const override { return s == skipChained || s == skipShadowed; }
  uint8_t updateSkipState(const uint8_t *p, uint8_t *skipState) const override;
  bool allowsNestedSkipBlocks() const override { return true; }
  void printInstruction(const ZEPInstruction &insn) const override;
  // Must equal the length of callEncoding, since the bytes saved by an edit are computed from that
  // encoding.
  uint32_t callSize(bool, bool) const override { return shortcall ? 2 : 4; }
  uint32_t returnSize(bool, bool) const override { return 2; }
  bool isKnownRelocationType(uint32_t type) const override;
  std::vector<uint8_t> callEncoding() const override;
  std::vector<uint8_t> returnEncoding() const override { return {0x08, 0x95}; }
  bool usesRelaRelocations() const override { return true; }
  // The relocation type belongs to the chosen call form, so callSize, callEncoding and this method
  // have to change together.
  uint32_t callRelocationType() const override { return shortcall ? 3 : 18; }
  uint32_t noneRelocationType() const override { return 0; }
  uint32_t minSequenceLength() const override { return 2; }
  bool isSpecialHelper(const std::string &name) const override;

  // Selects the 2-byte call instead of the 4-byte one. Init sets it, and changing it after the
  // encodings were fetched would make sizes and bytes disagree.
  bool shortcall = false;
};

}  // namespace pa
