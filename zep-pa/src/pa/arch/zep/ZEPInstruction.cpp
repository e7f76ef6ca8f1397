/*
 * Turns the bytes of one ZEP instruction into a ZEPInstruction and answers questions about it:
 * whether it branches, what kind of branch it is, where it goes and whether it touches the stack
 * pointer. Decode takes the first table row whose fixed bits agree and copies it into the result,
 * so later calls work from that row and the raw value without the table. The branch kind comes
 * from the row's class, while getFlags and GetTargetVMA compare literal id numbers, so renumbering
 * a mnemonic changes their answers. The relocation names are a separate lookup that the decoder
 * doesn't use.
 */
#include "pa/arch/zep/ZEPInstruction.h"

#include <bit>
#include <string>

#include "pa/ObjectTables.h"
#include "pa/PAException.h"

namespace pa {

// Searched in this order; rows that an earlier row always shadows stay as
// they are.
// clang-format off
const ZEPRow zepInstructionTable[135] = {
    {.name = "ADC  Rd,Rr", .id = 0, .width = 16, .cls = kArith, .mask = 0xFC00, .opcode = 0x1C00, .operands = 2, .operand1 = 0x20F, .operand2 = 0x1F0},
    {.name = "ADD  Rd,Rr", .id = 1, .width = 16, .cls = kArith, .mask = 0xFC00, .opcode = 0x0C00, .operands = 2, .operand1 = 0x20F, .operand2 = 0x1F0},
    {.name = "ADIW Rd,K", .id = 2, .width = 16, .cls = kArith, .mask = 0xFF00, .opcode = 0x9600, .operands = 2, .operand1 = 0xCF, .operand2 = 0x30},
    {.name = "AND  Rd,Rr", .id = 3, .width = 16, .cls = kArith, .mask = 0xFC00, .opcode = 0x2000, .operands = 2, .operand1 = 0x20F, .operand2 = 0x1F0},
    {.name = "ANDI Rd,K", .id = 4, .width = 16, .cls = kArith, .mask = 0xF000, .opcode = 0x7000, .operands = 2, .operand1 = 0xF0F, .operand2 = 0xF0},
    {.name = "ASR  Rd", .id = 5, .width = 16, .cls = kArith, .mask = 0xFE0F, .opcode = 0x9405, .operands = 1, .operand1 = 0x1F0, .operand2 = 0x0},
    {.name = "BLD  Rd,b", .id = 6, .width = 16, .cls = kBitFlag, .mask = 0xFE08, .opcode = 0xF800, .operands = 2, .operand1 = 0x1F0, .operand2 = 0x7},
    {.name = "BRCC k", .id = 7, .width = 16, .cls = kCondBranch, .mask = 0xFC07, .opcode = 0xF400, .operands = 1, .operand1 = 0x3F8, .operand2 = 0x0},
    {.name = "BRCS k", .id = 8, .width = 16, .cls = kCondBranch, .mask = 0xFC07, .opcode = 0xF000, .operands = 1, .operand1 = 0x3F8, .operand2 = 0x0},
    {.name = "BREQ k", .id = 9, .width = 16, .cls = kCondBranch, .mask = 0xFC07, .opcode = 0xF001, .operands = 1, .operand1 = 0x3F8, .operand2 = 0x0},
    {.name = "BRGE k", .id = 10, .width = 16, .cls = kCondBranch, .mask = 0xFC07, .opcode = 0xF404, .operands = 1, .operand1 = 0x3F8, .operand2 = 0x0},
    {.name = "BRHC k", .id = 11, .width = 16, .cls = kCondBranch, .mask = 0xFC07, .opcode = 0xF405, .operands = 1, .operand1 = 0x3F8, .operand2 = 0x0},
    {.name = "BRHS k", .id = 12, .width = 16, .cls = kCondBranch, .mask = 0xFC07, .opcode = 0xF005, .operands = 1, .operand1 = 0x3F8, .operand2 = 0x0},
    {.name = "BRID k", .id = 13, .width = 16, .cls = kCondBranch, .mask = 0xFC07, .opcode = 0xF407, .operands = 1, .operand1 = 0x3F8, .operand2 = 0x0},
    {.name = "BRIE k", .id = 14, .width = 16, .cls = kCondBranch, .mask = 0xFC07, .opcode = 0xF007, .operands = 1, .operand1 = 0x3F8, .operand2 = 0x0},
    {.name = "BRLO k", .id = 15, .width = 16, .cls = kCondBranch, .mask = 0xFC07, .opcode = 0xF000, .operands = 1, .operand1 = 0x3F8, .operand2 = 0x0},
    {.name = "BRLT k", .id = 16, .width = 16, .cls = kCondBranch, .mask = 0xFC07, .opcode = 0xF004, .operands = 1, .operand1 = 0x3F8, .operand2 = 0x0},
    {.name = "BRMI k", .id = 17, .width = 16, .cls = kCondBranch, .mask = 0xFC07, .opcode = 0xF002, .operands = 1, .operand1 = 0x3F8, .operand2 = 0x0},
    {.name = "BRNE k", .id = 18, .width = 16, .cls = kCondBranch, .mask = 0xFC07, .opcode = 0xF401, .operands = 1, .operand1 = 0x3F8, .operand2 = 0x0},
    {.name = "BRPL k", .id = 19, .width = 16, .cls = kCondBranch, .mask = 0xFC07, .opcode = 0xF402, .operands = 1, .operand1 = 0x3F8, .operand2 = 0x0},
    {.name = "BRSH k", .id = 20, .width = 16, .cls = kCondBranch, .mask = 0xFC07, .opcode = 0xF400, .operands = 1, .operand1 = 0x3F8, .operand2 = 0x0},
    {.name = "BRTC k", .id = 21, .width = 16, .cls = kCondBranch, .mask = 0xFC07, .opcode = 0xF406, .operands = 1, .operand1 = 0x3F8, .operand2 = 0x0},
    {.name = "BRTS k", .id = 22, .width = 16, .cls = kCondBranch, .mask = 0xFC07, .opcode = 0xF006, .operands = 1, .operand1 = 0x3F8, .operand2 = 0x0},
    {.name = "BRVC k", .id = 23, .width = 16, .cls = kCondBranch, .mask = 0xFC07, .opcode = 0xF403, .operands = 1, .operand1 = 0x3F8, .operand2 = 0x0},
    {.name = "BRVS k", .id = 24, .width = 16, .cls = kCondBranch, .mask = 0xFC07, .opcode = 0xF003, .operands = 1, .operand1 = 0x3F8, .operand2 = 0x0},
    {.name = "BST  Rd,b", .id = 25, .width = 16, .cls = kBitFlag, .mask = 0xFE08, .opcode = 0xFA00, .operands = 2, .operand1 = 0x1F0, .operand2 = 0x7},
    {.name = "CALL k", .id = 26, .width = 32, .cls = kCall, .mask = 0xFE0E0000, .opcode = 0x940E0000, .operands = 1, .operand1 = 0x1F1FFFF, .operand2 = 0x0},
    {.name = "CBI  A,b", .id = 27, .width = 16, .cls = kBitFlag, .mask = 0xFF00, .opcode = 0x9800, .operands = 2, .operand1 = 0xF8, .operand2 = 0x7},
    {.name = "CLC", .id = 28, .width = 16, .cls = kBitFlag, .mask = 0xFFFF, .opcode = 0x9488, .operands = 0, .operand1 = 0x0, .operand2 = 0x0},
    {.name = "CLH", .id = 29, .width = 16, .cls = kBitFlag, .mask = 0xFFFF, .opcode = 0x94D8, .operands = 0, .operand1 = 0x0, .operand2 = 0x0},
    {.name = "CLI", .id = 30, .width = 16, .cls = kBitFlag, .mask = 0xFFFF, .opcode = 0x94F8, .operands = 0, .operand1 = 0x0, .operand2 = 0x0},
    {.name = "CLN", .id = 31, .width = 16, .cls = kBitFlag, .mask = 0xFFFF, .opcode = 0x94A8, .operands = 0, .operand1 = 0x0, .operand2 = 0x0},
    {.name = "CLS", .id = 32, .width = 16, .cls = kBitFlag, .mask = 0xFFFF, .opcode = 0x94C8, .operands = 0, .operand1 = 0x0, .operand2 = 0x0},
    {.name = "CLT", .id = 33, .width = 16, .cls = kBitFlag, .mask = 0xFFFF, .opcode = 0x94E8, .operands = 0, .operand1 = 0x0, .operand2 = 0x0},
    {.name = "CLV", .id = 34, .width = 16, .cls = kBitFlag, .mask = 0xFFFF, .opcode = 0x94B8, .operands = 0, .operand1 = 0x0, .operand2 = 0x0},
    {.name = "CLZ", .id = 35, .width = 16, .cls = kBitFlag, .mask = 0xFFFF, .opcode = 0x9498, .operands = 0, .operand1 = 0x0, .operand2 = 0x0},
    {.name = "COM  Rd", .id = 36, .width = 16, .cls = kBitFlag, .mask = 0xFE0F, .opcode = 0x9400, .operands = 1, .operand1 = 0x1F0, .operand2 = 0x0},
    {.name = "CP   Rd,Rr", .id = 37, .width = 16, .cls = kArith, .mask = 0xFC00, .opcode = 0x1400, .operands = 2, .operand1 = 0x20F, .operand2 = 0x1F0},
    {.name = "CPC  Rd,Rr", .id = 38, .width = 16, .cls = kArith, .mask = 0xFC00, .opcode = 0x0400, .operands = 2, .operand1 = 0x20F, .operand2 = 0x1F0},
    {.name = "CPI  Rd,K", .id = 39, .width = 16, .cls = kArith, .mask = 0xF000, .opcode = 0x3000, .operands = 2, .operand1 = 0xF0F, .operand2 = 0xF0},
    {.name = "CPSE Rd,Rr", .id = 40, .width = 16, .cls = kSkip, .mask = 0xFC00, .opcode = 0x1000, .operands = 2, .operand1 = 0x20F, .operand2 = 0x1F0},
    {.name = "DEC  Rd", .id = 41, .width = 16, .cls = kArith, .mask = 0xFE0F, .opcode = 0x940A, .operands = 1, .operand1 = 0x1F0, .operand2 = 0x0},
    {.name = "DES  K", .id = 42, .width = 16, .cls = kArith, .mask = 0xFF0F, .opcode = 0x940B, .operands = 1, .operand1 = 0xF0, .operand2 = 0x0},
    {.name = "EICALL", .id = 43, .width = 16, .cls = kCall, .mask = 0xFFFF, .opcode = 0x9519, .operands = 0, .operand1 = 0x0, .operand2 = 0x0},
    {.name = "EIJMP", .id = 44, .width = 16, .cls = kJump, .mask = 0xFFFF, .opcode = 0x9419, .operands = 0, .operand1 = 0x0, .operand2 = 0x0},
    {.name = "ELPM", .id = 45, .width = 16, .cls = kTransfer, .mask = 0xFFFF, .opcode = 0x95D8, .operands = 0, .operand1 = 0x0, .operand2 = 0x0},
    {.name = "ELPM Rd,Z", .id = 45, .width = 16, .cls = kTransfer, .mask = 0xFE0F, .opcode = 0x9006, .operands = 1, .operand1 = 0x1F0, .operand2 = 0x0},
    {.name = "ELPM Rd,Z+", .id = 45, .width = 16, .cls = kTransfer, .mask = 0xFE0F, .opcode = 0x9007, .operands = 1, .operand1 = 0x1F0, .operand2 = 0x0},
    {.name = "EOR  Rd,Rr", .id = 46, .width = 16, .cls = kArith, .mask = 0xFC00, .opcode = 0x2400, .operands = 2, .operand1 = 0x20F, .operand2 = 0x1F0},
    {.name = "FMUL Rd,Rr", .id = 47, .width = 16, .cls = kArith, .mask = 0xFF88, .opcode = 0x0308, .operands = 2, .operand1 = 0x70, .operand2 = 0x7},
    {.name = "FMULS Rd,Rr", .id = 48, .width = 16, .cls = kArith, .mask = 0xFF88, .opcode = 0x0380, .operands = 2, .operand1 = 0x70, .operand2 = 0x7},
    {.name = "FMULSU Rd,Rr", .id = 49, .width = 16, .cls = kArith, .mask = 0xFF88, .opcode = 0x0388, .operands = 2, .operand1 = 0x70, .operand2 = 0x7},
    {.name = "ICALL", .id = 50, .width = 16, .cls = kCall, .mask = 0xFFFF, .opcode = 0x9509, .operands = 0, .operand1 = 0x0, .operand2 = 0x0},
    {.name = "IJMP", .id = 51, .width = 16, .cls = kJump, .mask = 0xFFFF, .opcode = 0x9409, .operands = 0, .operand1 = 0x0, .operand2 = 0x0},
    {.name = "IN Rd,A", .id = 52, .width = 16, .cls = kTransfer, .mask = 0xF800, .opcode = 0xB000, .operands = 2, .operand1 = 0x60F, .operand2 = 0x1F0},
    {.name = "INC  Rd", .id = 53, .width = 16, .cls = kArith, .mask = 0xFE0F, .opcode = 0x9403, .operands = 1, .operand1 = 0x1F0, .operand2 = 0x0},
    {.name = "JMP k", .id = 54, .width = 32, .cls = kJump, .mask = 0xFE0E0000, .opcode = 0x940C0000, .operands = 1, .operand1 = 0x1F1FFFF, .operand2 = 0x0},
    {.name = "LAC Z,Rr", .id = 55, .width = 16, .cls = kTransfer, .mask = 0xFE0F, .opcode = 0x9206, .operands = 1, .operand1 = 0x1F0, .operand2 = 0x0},
    {.name = "LAS Z,Rr", .id = 56, .width = 16, .cls = kTransfer, .mask = 0xFE0F, .opcode = 0x9205, .operands = 1, .operand1 = 0x1F0, .operand2 = 0x0},
    {.name = "LAT Z,Rr", .id = 57, .width = 16, .cls = kTransfer, .mask = 0xFE0F, .opcode = 0x9207, .operands = 1, .operand1 = 0x1F0, .operand2 = 0x0},
    {.name = "LD Rd,X", .id = 58, .width = 16, .cls = kTransfer, .mask = 0xFE0F, .opcode = 0x900C, .operands = 1, .operand1 = 0x1F0, .operand2 = 0x0},
    {.name = "LD Rd,X+", .id = 58, .width = 16, .cls = kTransfer, .mask = 0xFE0F, .opcode = 0x900D, .operands = 1, .operand1 = 0x1F0, .operand2 = 0x0},
    {.name = "LD Rd,-X", .id = 58, .width = 16, .cls = kTransfer, .mask = 0xFE0F, .opcode = 0x900E, .operands = 1, .operand1 = 0x1F0, .operand2 = 0x0},
    {.name = "LD Rd,Y", .id = 58, .width = 16, .cls = kTransfer, .mask = 0xFE0F, .opcode = 0x8008, .operands = 1, .operand1 = 0x1F0, .operand2 = 0x0},
    {.name = "LD Rd,Y+", .id = 58, .width = 16, .cls = kTransfer, .mask = 0xFE0F, .opcode = 0x9009, .operands = 1, .operand1 = 0x1F0, .operand2 = 0x0},
    {.name = "LD Rd,-Y", .id = 58, .width = 16, .cls = kTransfer, .mask = 0xFE0F, .opcode = 0x900A, .operands = 1, .operand1 = 0x1F0, .operand2 = 0x0},
    {.name = "LD Rd,Y+q", .id = 58, .width = 16, .cls = kTransfer, .mask = 0xD208, .opcode = 0x8008, .operands = 2, .operand1 = 0x2C07, .operand2 = 0x1F0},
    {.name = "LD Rd,Z", .id = 58, .width = 16, .cls = kTransfer, .mask = 0xFE0F, .opcode = 0x8000, .operands = 1, .operand1 = 0x1F0, .operand2 = 0x0},
    {.name = "LD Rd,Z+", .id = 58, .width = 16, .cls = kTransfer, .mask = 0xFE0F, .opcode = 0x9001, .operands = 1, .operand1 = 0x1F0, .operand2 = 0x0},
    {.name = "LD Rd,-Z", .id = 58, .width = 16, .cls = kTransfer, .mask = 0xFE0F, .opcode = 0x9002, .operands = 1, .operand1 = 0x1F0, .operand2 = 0x0},
    {.name = "LD Rd,Z+q", .id = 58, .width = 16, .cls = kTransfer, .mask = 0xD208, .opcode = 0x8000, .operands = 2, .operand1 = 0x2C07, .operand2 = 0x1F0},
    {.name = "LDI Rd,K", .id = 59, .width = 16, .cls = kTransfer, .mask = 0xF000, .opcode = 0xE000, .operands = 2, .operand1 = 0xF0F, .operand2 = 0xF0},
    {.name = "LDS Rd,k", .id = 60, .width = 32, .cls = kTransfer, .mask = 0xFE0F0000, .opcode = 0x90000000, .operands = 2, .operand1 = 0x1F00000, .operand2 = 0xFFFF},
    {.name = "LDS Rd,k", .id = 60, .width = 16, .cls = kTransfer, .mask = 0xF800, .opcode = 0xA000, .operands = 2, .operand1 = 0x70F, .operand2 = 0xF0},
    {.name = "LPM", .id = 61, .width = 16, .cls = kTransfer, .mask = 0xFFFF, .opcode = 0x95C8, .operands = 0, .operand1 = 0x0, .operand2 = 0x0},
    {.name = "LPM Rd,Z", .id = 61, .width = 16, .cls = kTransfer, .mask = 0xFE0F, .opcode = 0x9004, .operands = 1, .operand1 = 0x1F0, .operand2 = 0x0},
    {.name = "LPM Rd,Z+", .id = 61, .width = 16, .cls = kTransfer, .mask = 0xFE0F, .opcode = 0x9005, .operands = 1, .operand1 = 0x1F0, .operand2 = 0x0},
    {.name = "LSR  Rd", .id = 62, .width = 16, .cls = kArith, .mask = 0xFE0F, .opcode = 0x9406, .operands = 1, .operand1 = 0x1F0, .operand2 = 0x0},
    {.name = "MOV Rd,Rr", .id = 63, .width = 16, .cls = kTransfer, .mask = 0xFC00, .opcode = 0x2C00, .operands = 2, .operand1 = 0x20F, .operand2 = 0x1F0},
    {.name = "MOVW Rd,Rr", .id = 64, .width = 16, .cls = kTransfer, .mask = 0xFF00, .opcode = 0x0100, .operands = 2, .operand1 = 0xF0, .operand2 = 0xF},
    {.name = "MUL  Rd,Rr", .id = 65, .width = 16, .cls = kArith, .mask = 0xFC00, .opcode = 0x9C00, .operands = 2, .operand1 = 0x20F, .operand2 = 0x1F0},
    {.name = "MULS  Rd,Rr", .id = 66, .width = 16, .cls = kArith, .mask = 0xFF00, .opcode = 0x0200, .operands = 2, .operand1 = 0xF0, .operand2 = 0xF},
    {.name = "MULSU Rd,Rr", .id = 67, .width = 16, .cls = kArith, .mask = 0xFF88, .opcode = 0x0300, .operands = 2, .operand1 = 0x70, .operand2 = 0x7},
    {.name = "NEG Rd", .id = 68, .width = 16, .cls = kArith, .mask = 0xFE0F, .opcode = 0x9401, .operands = 1, .operand1 = 0x1F0, .operand2 = 0x0},
    {.name = "NOP", .id = 69, .width = 16, .cls = kNop, .mask = 0xFFFF, .opcode = 0x0000, .operands = 0, .operand1 = 0x0, .operand2 = 0x0},
    {.name = "OR Rd,Rr", .id = 70, .width = 16, .cls = kArith, .mask = 0xFC00, .opcode = 0x2800, .operands = 2, .operand1 = 0x20F, .operand2 = 0x1F0},
    {.name = "ORI Rd,K", .id = 71, .width = 16, .cls = kArith, .mask = 0xF000, .opcode = 0x6000, .operands = 2, .operand1 = 0xF0F, .operand2 = 0xF0},
    {.name = "OUT A,Rr", .id = 72, .width = 16, .cls = kTransfer, .mask = 0xF800, .opcode = 0xB800, .operands = 2, .operand1 = 0x60F, .operand2 = 0x1F0},
    {.name = "POP Rd", .id = 73, .width = 16, .cls = kTransfer, .mask = 0xFE0F, .opcode = 0x900F, .operands = 1, .operand1 = 0x1F0, .operand2 = 0x0},
    {.name = "PUSH Rr", .id = 74, .width = 16, .cls = kTransfer, .mask = 0xFE0F, .opcode = 0x920F, .operands = 1, .operand1 = 0x1F0, .operand2 = 0x0},
    {.name = "RCALL k", .id = 75, .width = 16, .cls = kCall, .mask = 0xF000, .opcode = 0xD000, .operands = 1, .operand1 = 0xFFF, .operand2 = 0x0},
    {.name = "RET", .id = 76, .width = 16, .cls = kReturn, .mask = 0xFFFF, .opcode = 0x9508, .operands = 0, .operand1 = 0x0, .operand2 = 0x0},
    {.name = "RETI", .id = 77, .width = 16, .cls = kReturn, .mask = 0xFFFF, .opcode = 0x9518, .operands = 0, .operand1 = 0x0, .operand2 = 0x0},
    {.name = "RJMP k", .id = 78, .width = 16, .cls = kJump, .mask = 0xF000, .opcode = 0xC000, .operands = 1, .operand1 = 0xFFF, .operand2 = 0x0},
    {.name = "ROR  Rd", .id = 79, .width = 16, .cls = kArith, .mask = 0xFE0F, .opcode = 0x9407, .operands = 1, .operand1 = 0x1F0, .operand2 = 0x0},
    {.name = "SBC  Rd,Rr", .id = 80, .width = 16, .cls = kArith, .mask = 0xFC00, .opcode = 0x0800, .operands = 2, .operand1 = 0x20F, .operand2 = 0x1F0},
    {.name = "SBCI Rd,K", .id = 81, .width = 16, .cls = kArith, .mask = 0xF000, .opcode = 0x4000, .operands = 2, .operand1 = 0xF0F, .operand2 = 0xF0},
    {.name = "SBI  A,b", .id = 82, .width = 16, .cls = kBitFlag, .mask = 0xFF00, .opcode = 0x9A00, .operands = 2, .operand1 = 0xF8, .operand2 = 0x7},
    {.name = "SBIC A,b", .id = 83, .width = 16, .cls = kSkip, .mask = 0xFF00, .opcode = 0x9900, .operands = 2, .operand1 = 0xF8, .operand2 = 0x7},
    {.name = "SBIS A,b", .id = 84, .width = 16, .cls = kSkip, .mask = 0xFF00, .opcode = 0x9B00, .operands = 2, .operand1 = 0xF8, .operand2 = 0x7},
    {.name = "SBIW Rd,K", .id = 85, .width = 16, .cls = kArith, .mask = 0xFF00, .opcode = 0x9700, .operands = 2, .operand1 = 0xCF, .operand2 = 0x30},
    {.name = "SBRC Rr,b", .id = 86, .width = 16, .cls = kSkip, .mask = 0xFE08, .opcode = 0xFC00, .operands = 2, .operand1 = 0x1F0, .operand2 = 0x7},
    {.name = "SBRS Rr,b", .id = 87, .width = 16, .cls = kSkip, .mask = 0xFE08, .opcode = 0xFE00, .operands = 2, .operand1 = 0x1F0, .operand2 = 0x7},
    {.name = "SEC", .id = 88, .width = 16, .cls = kBitFlag, .mask = 0xFFFF, .opcode = 0x9408, .operands = 0, .operand1 = 0x0, .operand2 = 0x0},
    {.name = "SEH", .id = 89, .width = 16, .cls = kBitFlag, .mask = 0xFFFF, .opcode = 0x9458, .operands = 0, .operand1 = 0x0, .operand2 = 0x0},
    {.name = "SEI", .id = 90, .width = 16, .cls = kBitFlag, .mask = 0xFFFF, .opcode = 0x9478, .operands = 0, .operand1 = 0x0, .operand2 = 0x0},
    {.name = "SEN", .id = 91, .width = 16, .cls = kBitFlag, .mask = 0xFFFF, .opcode = 0x9428, .operands = 0, .operand1 = 0x0, .operand2 = 0x0},
    {.name = "SES", .id = 92, .width = 16, .cls = kBitFlag, .mask = 0xFFFF, .opcode = 0x9448, .operands = 0, .operand1 = 0x0, .operand2 = 0x0},
    {.name = "SET", .id = 93, .width = 16, .cls = kBitFlag, .mask = 0xFFFF, .opcode = 0x9468, .operands = 0, .operand1 = 0x0, .operand2 = 0x0},
    {.name = "SEV", .id = 94, .width = 16, .cls = kBitFlag, .mask = 0xFFFF, .opcode = 0x9438, .operands = 0, .operand1 = 0x0, .operand2 = 0x0},
    {.name = "SEZ", .id = 95, .width = 16, .cls = kBitFlag, .mask = 0xFFFF, .opcode = 0x9418, .operands = 0, .operand1 = 0x0, .operand2 = 0x0},
    {.name = "SPM", .id = 96, .width = 16, .cls = kTransfer, .mask = 0xFFFF, .opcode = 0x95E8, .operands = 0, .operand1 = 0x0, .operand2 = 0x0},
    {.name = "SPM Z+", .id = 96, .width = 16, .cls = kTransfer, .mask = 0xFFFF, .opcode = 0x95F8, .operands = 0, .operand1 = 0x0, .operand2 = 0x0},
    {.name = "ST X,Rr", .id = 97, .width = 16, .cls = kTransfer, .mask = 0xFE0F, .opcode = 0x920C, .operands = 1, .operand1 = 0x1F0, .operand2 = 0x0},
    {.name = "ST X+,Rr", .id = 97, .width = 16, .cls = kTransfer, .mask = 0xFE0F, .opcode = 0x920D, .operands = 1, .operand1 = 0x1F0, .operand2 = 0x0},
    {.name = "ST -X,Rr", .id = 97, .width = 16, .cls = kTransfer, .mask = 0xFE0F, .opcode = 0x920E, .operands = 1, .operand1 = 0x1F0, .operand2 = 0x0},
    {.name = "ST Y,Rr", .id = 97, .width = 16, .cls = kTransfer, .mask = 0xFE0F, .opcode = 0x8208, .operands = 1, .operand1 = 0x1F0, .operand2 = 0x0},
    {.name = "ST Y+,Rr", .id = 97, .width = 16, .cls = kTransfer, .mask = 0xFE0F, .opcode = 0x9209, .operands = 1, .operand1 = 0x1F0, .operand2 = 0x0},
    {.name = "ST -Y,Rr", .id = 97, .width = 16, .cls = kTransfer, .mask = 0xFE0F, .opcode = 0x920A, .operands = 1, .operand1 = 0x1F0, .operand2 = 0x0},
    {.name = "ST Y+q,Rr", .id = 97, .width = 16, .cls = kTransfer, .mask = 0xD208, .opcode = 0x8208, .operands = 2, .operand1 = 0x2C07, .operand2 = 0x1F0},
    {.name = "ST Z,Rr", .id = 97, .width = 16, .cls = kTransfer, .mask = 0xFE0F, .opcode = 0x8200, .operands = 1, .operand1 = 0x1F0, .operand2 = 0x0},
    {.name = "ST Z+,Rr", .id = 97, .width = 16, .cls = kTransfer, .mask = 0xFE0F, .opcode = 0x9201, .operands = 1, .operand1 = 0x1F0, .operand2 = 0x0},
    {.name = "ST -Z,Rr", .id = 97, .width = 16, .cls = kTransfer, .mask = 0xFE0F, .opcode = 0x9202, .operands = 1, .operand1 = 0x1F0, .operand2 = 0x0},
    {.name = "ST Z+q,Rr", .id = 97, .width = 16, .cls = kTransfer, .mask = 0xD208, .opcode = 0x8200, .operands = 2, .operand1 = 0x2C07, .operand2 = 0x1F0},
    {.name = "STS Rd,k", .id = 98, .width = 32, .cls = kTransfer, .mask = 0xFE0F0000, .opcode = 0x92000000, .operands = 2, .operand1 = 0x1F00000, .operand2 = 0xFFFF},
    {.name = "STS Rd,k", .id = 98, .width = 16, .cls = kTransfer, .mask = 0xF800, .opcode = 0xA800, .operands = 2, .operand1 = 0x70F, .operand2 = 0xF0},
    {.name = "SUB  Rd,Rr", .id = 99, .width = 16, .cls = kArith, .mask = 0xFC00, .opcode = 0x1800, .operands = 2, .operand1 = 0x20F, .operand2 = 0x1F0},
    {.name = "SUBI Rd,K", .id = 100, .width = 16, .cls = kArith, .mask = 0xF000, .opcode = 0x5000, .operands = 2, .operand1 = 0xF0F, .operand2 = 0xF0},
    {.name = "SWAP Rd", .id = 101, .width = 16, .cls = kArith, .mask = 0xFE0F, .opcode = 0x9402, .operands = 1, .operand1 = 0x1F0, .operand2 = 0x0},
    {.name = "XCH Z,Rr", .id = 102, .width = 16, .cls = kTransfer, .mask = 0xFE0F, .opcode = 0x9204, .operands = 1, .operand1 = 0x1F0, .operand2 = 0x0},
    {.name = "BRBC s,k", .id = 103, .width = 16, .cls = kCondBranch, .mask = 0xFC00, .opcode = 0xF400, .operands = 2, .operand1 = 0x3F8, .operand2 = 0x7},
    {.name = "BRBS s,k", .id = 104, .width = 16, .cls = kCondBranch, .mask = 0xFC00, .opcode = 0xF000, .operands = 2, .operand1 = 0x3F8, .operand2 = 0x7},
    {.name = "BREAK", .id = 105, .width = 16, .cls = kSystem, .mask = 0xFFFF, .opcode = 0x9598, .operands = 0, .operand1 = 0x0, .operand2 = 0x0},
    {.name = "SLEEP", .id = 106, .width = 16, .cls = kSystem, .mask = 0xFFFF, .opcode = 0x9588, .operands = 0, .operand1 = 0x0, .operand2 = 0x0},
    {.name = "WDR", .id = 107, .width = 16, .cls = kSystem, .mask = 0xFFFF, .opcode = 0x95A8, .operands = 0, .operand1 = 0x0, .operand2 = 0x0},
};
// clang-format on

const std::map<uint8_t, const char *> zepRelocationNames = {
    {0, "R_ZEP_NONE"},
    {1, "R_ZEP_32"},
    {2, "R_ZEP_7_PCREL"},
    {3, "R_ZEP_13_PCREL"},
    {4, "R_ZEP_16"},
    {5, "R_ZEP_16_PM"},
    {6, "R_ZEP_LO8_LDI"},
    {7, "R_ZEP_HI8_LDI"},
    {8, "R_ZEP_HH8_LDI"},
    {9, "R_ZEP_LO8_LDI_NEG"},
    {10, "R_ZEP_HI8_LDI_NEG"},
    {11, "R_ZEP_HH8_LDI_NEG"},
    {12, "R_ZEP_LO8_LDI_PM"},
    {13, "R_ZEP_HI8_LDI_PM"},
    {14, "R_ZEP_HH8_LDI_PM"},
    {15, "R_ZEP_LO8_LDI_PM_NEG"},
    {16, "R_ZEP_HI8_LDI_PM_NEG"},
    {17, "R_ZEP_HH8_LDI_PM_NEG"},
    {18, "R_ZEP_CALL"},
    {19, "R_ZEP_LDI"},
    {20, "R_ZEP_6"},
    {21, "R_ZEP_6_ADIW"},
    {22, "R_ZEP_MS8_LDI"},
    {23, "R_ZEP_MS8_LDI_NEG"},
    {24, "R_ZEP_LO8_LDI_GS"},
    {25, "R_ZEP_HI8_LDI_GS"},
    {26, "R_ZEP_8"},
    {27, "R_ZEP_8_LO8"},
    {28, "R_ZEP_8_HI8"},
    {29, "R_ZEP_8_HLO8"},
    {30, "R_ZEP_DIFF8"},
    {31, "R_ZEP_DIFF16"},
    {32, "R_ZEP_DIFF32"},
    {33, "R_ZEP_LDS_STS_16"},
    {34, "R_ZEP_PORT6"},
    {35, "R_ZEP_PORT5"},
    {36, "R_ZEP_32_PCREL"},
    {128, "R_ZEP_ME_TOO"},
};

// The first match wins, so row order is part of the decoding. The word 0x8188 fits both LD Rd,Y
// (mask 0xFE0F) and LD Rd,Y+q (mask 0xD208), and the plain form is returned because it stands
// first. 0x8189 fails the plain row, since its low four bits are 9 and not 8, and goes on to Y+q
// with an offset of 1. BRLO has the same mask and opcode as the earlier BRCS, so its name never
// comes out. Two readable bytes are needed at p, and four when a 32-bit row matches.
ZEPInstruction Decode(const uint8_t *p) {
  uint32_t w0 = readWord(p);
  // The declared size of 135 has to equal the number of rows written. With fewer, the language
  // fills the rest with zeros, and a row with mask 0 and opcode 0 matches any word that reaches
  // it, so undecodable bytes would no longer get to the throw below.
  for (const ZEPRow &row : zepInstructionTable) {
    bool wide = row.width == 32;
    // A 32-bit row keeps its first word in the high half, so mask and opcode are shifted down
    // before the comparison with w0. For CALL this gives mask 0xFE0E and opcode 0x940E. The first
    // word alone decides the match; the second is pure operand and is not looked at here.
    bool match =
        wide ? (w0 & (row.mask >> 16)) == (row.opcode >> 16) : (w0 & row.mask) == row.opcode;
    if (!match) continue;
    ZEPInstruction insn;
    insn.row = row;
    // The second word is read only after a wide row has matched, so a 16-bit instruction at the
    // very end of a buffer causes no read past it. The bytes 0E 94 34 12 give 0x940E, then 0x1234,
    // and the value 0x940E1234. The first word must land in the high half because operand masks of
    // wide rows, such as 0x1F1FFFF for CALL, are laid out that way. For a 16-bit row the high half
    // of value stays zero.
    insn.value = wide ? (w0 << 16) | readWord(p + 2) : w0;
    return insn;
  }
  // Reached when no row fits, as for 0xFFFF, which the message prints in decimal as 65535. Data
  // bytes that happen to fit a row decode without complaint, so a normal return doesn't prove that
  // p pointed at code.
  PA_THROW("Could not decode bytes \"" + std::to_string(w0) + "\" to an ZEP instruction");
}

// True for exactly the four classes that GetBranchType has an answer for, so testing this first
// avoids its exception. Skip instructions such as SBRC have a class of their own and give false. A
// ZEPInstruction that didn't come from Decode has class 0, which is kCall, and so counts as a
// branch.
bool ZEPInstruction::isBranch() const {
  return row.cls == kCall || row.cls == kReturn || row.cls == kCondBranch || row.cls == kJump;
}

// Gathers the bits of value selected by mask, lowest first, and closes the gaps between them. This
// is needed because many fields are split across the word. For LD Rd,Y+q the offset mask 0x2C07
// selects bits 0, 1, 2, 10, 11 and 13, so the word 0xA009, with bits 0 and 13 set in the mask,
// yields 1 + 32 = 33. The result is unsigned; a caller with a signed field has to extend the sign
// itself. A mask of 0 gives 0.
uint32_t ZEPInstruction::operand(uint32_t mask) const {
  uint32_t result = 0, bit = 0;
  // The row's width bounds the scan, which keeps the shifts below 32 and ignores mask bits above
  // the instruction's size.
  for (uint32_t i = 0; i < row.width; ++i) {
    if (!((mask >> i) & 1u)) continue;
    // The output position advances for each selected bit, including those that are 0. Advancing
    // only on set bits would slide the higher bits down and change the number.
    result |= ((value >> i) & 1u) << bit++;
  }
  return result;
}

// Goes by id, the mnemonic number, and not by class: PUSH and POP share kTransfer with ordinary
// loads and moves, so the class can't tell them apart. IN and OUT depend on the port they name and
// need a look at their operand; the other three listed here set the flag whatever their operand
// is.
uint32_t ZEPInstruction::getFlags() const {
  switch (row.id) {
    case 73:  // POP
    case 74:  // PUSH
    case 75:  // RCALL
      return flagStackPointer;
    case 52:    // IN
    case 72: {  // OUT
      // Operand 1 is the port in both rows, although the name of IN writes Rd first, so one
      // extraction serves both. For the IN word 0xB7CD the mask 0x60F selects 1101 from the low
      // four bits and 11 from bits 9 and 10, giving 48 + 13 = 61, and the flag is set. Any other
      // port than 61 or 62 gives 0.
      uint32_t port = operand(row.operand1);
      return port == 61 || port == 62 ? flagStackPointer : 0;
    }
    default:
      return 0;
  }
}

// Maps the class to the branch constants and throws for a class that is not a branch, so callers
// should ask isBranch first. GetTargetVMA relies on that throw as its own precondition check.
uint16_t ZEPInstruction::GetBranchType() const {
  switch (row.cls) {
    case kJump:
      return branchJump;
    case kCall:
      return branchCall;
    case kReturn:
      return branchReturn;
    case kCondBranch:
      // Gives 0x101: the kind in the low byte is still a jump, and bit 0x100 says it may fall
      // through. Code comparing the whole value with branchJump therefore misses conditional
      // branches; mask off the high byte to compare the kind alone.
      return branchConditional | branchJump;
    default:
      PA_THROW("ZEP Instruction (" + std::string(row.name) + "): Unknown branch type");
  }
}

namespace {

// A relocation without a symbol has nothing to resolve against, so it gives noTarget instead of
// reaching TargetVMA. GetTargetVMA uses this for relative branches and for JMP, so both treat such
// a relocation alike.
uint32_t relocationTarget(const Relocation &r) {
  if (!r.symbol) return noTarget;
  return r.TargetVMA();
}

}  // namespace

// Works out the destination by three routes: a relocation if there is one, else the displacement
// in the instruction for relative branches, else noTarget. The two ways of failing differ:
// noTarget means a jump whose destination can't be told from what is given, while an exception
// means the question doesn't suit this instruction or its relocations. The relocations passed in
// must be just those that apply to this one instruction, since a second one is treated as an error
// and not searched through.
uint32_t ZEPInstruction::GetTargetVMA(uint32_t vma,
                                      const std::vector<Relocation *> &relocations) const {
  // Called only for its exception; the result is dropped. An instruction whose class is not a
  // branch class stops here, before any id is compared.
  GetBranchType();
  uint32_t id = row.id;
  // Relative branches: ids 7 to 24 are the named conditional forms BRCC to BRVS, 78 is RJMP, and
  // 103 and 104 are BRBC and BRBS. The range test depends on the conditional ids staying
  // contiguous, so a new mnemonic numbered inside it would be treated as a relative branch.
  if ((id >= 7 && id <= 24) || id == 78 || id == 103 || id == 104) {
    if (relocations.size() > 1) PA_THROW("Cannot compute target VMA with multiple relocations");
    // The relocation takes precedence, and the displacement bits in the instruction are then not
    // read at all. In a relocatable object those bits may be mere filler until the linker sets
    // them.
    if (relocations.size() == 1) return relocationTarget(*relocations[0]);
    // The number of mask bits is the width of the field, so one calculation serves both sizes: 7
    // bits for mask 0x3F8 of the conditional branches and 12 for 0xFFF of RJMP. The mask must not
    // be 0, or bits - 1 would wrap around in the shift below.
    uint32_t bits = static_cast<uint32_t>(std::popcount(row.operand1));
    uint32_t k = operand(row.operand1);
    // The top bit of the field is its sign. For BRNE encoded as 0xF7F1 the field is 0x7E; bit 6 is
    // set, so the bits from 7 up are filled in and k becomes 0xFFFFFFFE, which is -2 in 32-bit
    // arithmetic.
    if (k & (1u << (bits - 1))) k |= ~((1u << bits) - 1);  // sign extension
    // The displacement counts 16-bit words from the next instruction, hence the factor 2 and the
    // added 2. With k = -2 at 0x100 the target is 0x102 - 4 = 0xFE; the unsigned wraparound does
    // the subtraction. RJMP 0xCFFF has k = -1 and jumps to itself. Seven bits reach from vma - 126
    // to vma + 128, twelve from vma - 4094 to vma + 4096. From an even vma the result is even, so
    // it can't be mistaken for noTarget, which is odd.
    return vma + 2 + 2 * k;
  }
  if (id == 40 || id == 83 || id == 84 || id == 86 || id == 87) return vma + extra + 2;
  // EIJMP and IJMP take their destination from registers at run time. Their rows have no operands,
  // so there is nothing to compute, and relocations are not consulted.
  if (id == 44 || id == 51) return noTarget;
  // JMP holds an absolute address, so the relative calculation above doesn't apply to it and vma
  // plays no part in the result. Only the relocation is used as a source.
  if (id == 54) {
    if (relocations.size() > 1)
      PA_THROW("Cannot compute target VMA for jmp with multiple relocations");
    if (relocations.size() == 1) return relocationTarget(*relocations[0]);
    // Without a relocation the address bits in the instruction are left unread and the caller is
    // told that the target is unknown.
    return noTarget;
  }
  // Calls and returns end up here: CALL, RCALL, EICALL, ICALL, RET and RETI pass the class check
  // at the top but have no case of their own. A caller walking over all branches must therefore
  // sort these out by GetBranchType before asking for a target, even when a call has a relocation.
  PA_THROW("Unhandled branch: cannot compute target VMA");
}

}  // namespace pa
