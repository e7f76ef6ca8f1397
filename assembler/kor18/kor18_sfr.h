// kor18_sfr: the core registers of the KOR18 family at their addresses on
// the selected device.
//
// A fixed list names the registers the assembler must recognise in
// operands: the return-stack top, the program counter, the table pointer,
// the product, W, STATUS, BSR and the three file-select register pairs with
// their indirect-access registers.  sfr_init fills in each one's address
// from the device's register list and indexes the list by address; the
// predicates below answer for an operand whose expression is a plain
// non-negative constant (any other operand names no register).
#ifndef ZV_KOR18_SFR_H
#define ZV_KOR18_SFR_H

#include <cstdint>
#include <unordered_map>

#include "asmexpr.h"

struct chip_info;

// Ids of the listed registers.
enum : uint32_t {
  SFR_TOSU = 1,
  SFR_TOSH = 2,
  SFR_TOSL = 3,
  SFR_STKPTR = 4,
  SFR_PCLATU = 5,
  SFR_PCLATH = 6,
  SFR_PCL = 7,
  SFR_TBLPTRU = 8,
  SFR_TBLPTRH = 9,
  SFR_TBLPTRL = 10,
  SFR_TABLAT = 11,
  SFR_PRODH = 12,
  SFR_PRODL = 13,
  SFR_INDF0 = 14,  // then POSTINC0, POSTDEC0, PREINC0, PLUSW0
  SFR_FSR0H = 19,
  SFR_FSR0L = 20,
  SFR_WREG = 21,
  SFR_INDF1 = 22,  // then POSTINC1 .. PLUSW1
  SFR_FSR1H = 27,
  SFR_FSR1L = 28,
  SFR_BSR = 29,
  SFR_INDF2 = 30,  // then POSTINC2 .. PLUSW2
  SFR_FSR2H = 35,
  SFR_FSR2L = 36,
  SFR_STATUS = 37,
  SFR_END = 0xFFFFFFFF,
};

struct Kor18Sfr {
  uint32_t id;
  const char *name;
};

struct Kor18SfrState {
  bool initialized = false;
  uint64_t addr[SFR_STATUS + 1] = {};  // by id; 0 until sfr_init finds the register
  std::unordered_map<uint64_t, const Kor18Sfr *> byAddress;
};
extern Kor18SfrState kor18_sfrs;

// The list in its fixed order, ended by the entry of id SFR_END.
const Kor18Sfr *sfr_list();

// Fills the list from the device's registers; once per process.
void sfr_init(chip_info *chip);

int sfr_id_at(const AsmExpr &operand);
uint64_t sfr_address_of(uint32_t id);
const char *sfr_name_at(int64_t address);  // NULL when none
int indirect_fsr(const AsmExpr &operand);  // 1, 2 or 3 for FSR0, FSR1, FSR2; else 0
bool is_indirect(const AsmExpr &operand);
bool is_wreg(const AsmExpr &operand);
bool is_status(const AsmExpr &operand);
bool is_bsr(const AsmExpr &operand);
bool is_tos(const AsmExpr &operand);
bool is_pc(const AsmExpr &operand);
bool is_tblptr(const AsmExpr &operand);
bool is_postinc(const AsmExpr &operand);
bool is_postdec(const AsmExpr &operand);
bool is_preinc(const AsmExpr &operand);
bool is_plusw(const AsmExpr &operand);
bool is_known_sfr(const AsmExpr &operand);

#endif
