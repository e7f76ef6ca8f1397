// The target interface: everything that depends on the instruction set
// reaches the outliner through it.
#pragma once

#include <gelf.h>

#include <cstdint>
#include <string>
#include <vector>

#include "pa/arch/zep/ZEPInstruction.h"

namespace pa {

class Arch {
 public:
  virtual ~Arch() = default;
  // The --arch-option values, in command-line order.
  virtual void Init(const std::vector<std::string> &options) = 0;
  virtual bool isSpecialHelper(const GElf_Sym &sym, const std::string &name) const = 0;
  virtual bool isExcludedSymbol(const GElf_Sym &sym) const = 0;
  virtual bool isDataSymbol(const GElf_Sym &sym, const std::string &name) const = 0;
  virtual bool isCodeRegion(uint8_t dataRegion) const = 0;
  virtual bool typeFromFunctions() const = 0;
  virtual bool allowsStackAccess(bool entryFlag, uint32_t functionFlags) const = 0;
  virtual bool usesStackPointer(uint32_t flags) const = 0;
  virtual bool savesReturnAddress(uint32_t flags) const = 0;
  virtual bool outlinesWithoutSave() const = 0;
  virtual bool isExcludedByFlags(uint32_t flags) const = 0;
  virtual bool needsReturnAddressSave(uint32_t flags) const = 0;
  // Bytes of the instruction whose first word is at p.
  virtual uint32_t instructionSize(const uint8_t *p) const = 0;
  virtual ZEPInstruction decode(const uint8_t *p, uint8_t *skipState) const = 0;
  virtual bool isSkip(uint16_t word) const = 0;
  virtual uint32_t skipBlockLength(uint16_t word) const = 0;
  virtual bool inSkipShadow(uint8_t skipState) const = 0;
  // The skip state of the instruction at p, given the previous one's state in
  // *skipState; stored there and returned.
  virtual uint8_t updateSkipState(const uint8_t *p, uint8_t *skipState) const = 0;
  virtual bool allowsNestedSkipBlocks() const = 0;
  virtual void printInstruction(const ZEPInstruction &insn) const = 0;
  virtual uint32_t callSize(bool a, bool b) const = 0;
  virtual uint32_t returnSize(bool a, bool b) const = 0;
  virtual bool isKnownRelocationType(uint32_t type) const = 0;
  virtual std::vector<uint8_t> callEncoding() const = 0;
  virtual std::vector<uint8_t> returnEncoding() const = 0;
  virtual bool usesRelaRelocations() const = 0;
  virtual uint32_t callRelocationType() const = 0;
  virtual uint32_t noneRelocationType() const = 0;
  virtual uint32_t minSequenceLength() const = 0;
  virtual bool isSpecialHelper(const std::string &name) const = 0;
};

// The one target of the process.
extern Arch *arch;

// Skip states of an instruction relative to the skips before it.
constexpr uint8_t skipNone = 0, skipFirst = 1, skipChained = 2, skipShadowed = 3;

}  // namespace pa
