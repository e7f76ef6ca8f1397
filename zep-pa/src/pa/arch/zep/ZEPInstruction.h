// The ZEP instruction set: the instruction table, the decoder, the decoded
// instruction and the family's ELF relocation types.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

namespace pa {

class Relocation;

// Instruction classes.
enum ZEPClass : uint32_t {
  kCall = 0,     // CALL, EICALL, ICALL, RCALL
  kBitFlag = 1,  // BLD, BST, CBI, SBI, COM, the flag instructions
  kNop = 2,
  kTransfer = 3,    // loads, stores, moves, I/O, stack, program memory
  kReturn = 4,      // RET, RETI
  kCondBranch = 5,  // BRxx, BRBC, BRBS
  kJump = 6,        // JMP, RJMP, IJMP, EIJMP
  kSystem = 7,      // BREAK, SLEEP, WDR
  kArith = 8,
  kSkip = 9,  // CPSE, SBIC, SBIS, SBRC, SBRS
};

// One row of the instruction table.  For 32-bit rows mask and opcode hold the
// first word in their high half.
struct ZEPRow {
  char name[16];
  uint32_t id;     // mnemonic number, shared by the operand forms of one mnemonic
  uint32_t width;  // 16 or 32 bits
  uint32_t cls;
  uint32_t mask;
  uint32_t opcode;
  uint32_t operands;
  uint32_t operand1;  // bits of the instruction value forming operand 1
  uint32_t operand2;
};

extern const ZEPRow zepInstructionTable[135];

// The instruction reads or changes the stack pointer.
constexpr uint32_t flagStackPointer = 0x2000;

// Branch types: the low byte is the kind, bit 0x100 marks a conditional branch.
constexpr uint16_t branchJump = 1, branchCall = 2, branchReturn = 3, branchConditional = 0x100;

// No target can be computed.
constexpr uint32_t noTarget = 0xFFFFFFFFu;

struct ZEPInstruction {
  uint32_t value = 0;  // the word, or first word * 65536 + second word
  ZEPRow row{};
  uint32_t extra = 0;  // added by the skip case of GetTargetVMA

  bool isNop() const { return row.id == 69; }
  bool isBranch() const;
  uint32_t getFlags() const;
  // Whether the instruction saves the return address (never on ZEP).
  bool savesReturnAddress() const { return false; }
  uint16_t GetBranchType() const;
  // The VMA the branch at vma goes to, or noTarget.
  uint32_t GetTargetVMA(uint32_t vma, const std::vector<Relocation *> &relocations) const;
  // The bits of the value under the mask, packed from bit 0 up.
  uint32_t operand(uint32_t mask) const;
  uint32_t size() const { return row.width / 8; }
};

// Decodes the instruction whose first word is at p (little-endian words).
ZEPInstruction Decode(const uint8_t *p);

// Relocation type -> name, for the types the family defines.
extern const std::map<uint8_t, const char *> zepRelocationNames;

inline uint16_t readWord(const uint8_t *p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

}  // namespace pa
