/*
 * Answers which special function register a constant operand names. sfr_init looks up a fixed list
 * of register names in the chip's data and records each address found in kor18_sfrs, by id and by
 * address. The predicates then go from operand to address, from address to list entry, and compare
 * the entry's id with one id or a range of ids. Those that go through listedId need sfr_init to
 * have run first, which they assert.
 */
#include "kor18_sfr.h"

#include "asmstate.h"
#include "chipinfo.h"
#include "sfr.h"
#include "zvdebug.h"

Kor18SfrState kor18_sfrs;

namespace {

// The order carries meaning: range tests such as is_tos and the indirect groups need related
// registers to have consecutive ids. The SFR_END entry stops the loop in sfr_init.
constexpr Kor18Sfr kList[] = {
    {1, "tosu"},      {2, "tosh"},      {3, "tosl"},        {4, "stkptr"},    {5, "pclatu"},
    {6, "pclath"},    {7, "pcl"},       {8, "tblptru"},     {9, "tblptrh"},   {10, "tblptrl"},
    {11, "tablat"},   {12, "prodh"},    {13, "prodl"},      {14, "indf0"},    {15, "postinc0"},
    {16, "postdec0"}, {17, "preinc0"},  {18, "plusw0"},     {19, "fsr0h"},    {20, "fsr0l"},
    {21, "wreg"},     {22, "indf1"},    {23, "postinc1"},   {24, "postdec1"}, {25, "preinc1"},
    {26, "plusw1"},   {27, "fsr1h"},    {28, "fsr1l"},      {29, "bsr"},      {30, "indf2"},
    {31, "postinc2"}, {32, "postdec2"}, {33, "preinc2"},    {34, "plusw2"},   {35, "fsr2h"},
    {36, "fsr2l"},    {37, "status"},   {SFR_END, nullptr},
};

// The first id of each indirect group: INDF, POSTINC, POSTDEC, PREINC, PLUSW.
constexpr uint32_t kIndirectGroups[] = {SFR_INDF0, SFR_INDF1, SFR_INDF2};

// The address an operand names, or none.
bool addressOf(const AsmExpr &operand, uint64_t &address) {
  // The sign is tested before the cast, which would turn -1 into a huge unsigned address. On
  // false, address stays unset.
  if (!expr_isConst(operand) || operand.v_offs < 0) return false;
  address = static_cast<uint64_t>(operand.v_offs);
  return true;
}

const Kor18Sfr *listedAt(uint64_t address) {
  auto at = kor18_sfrs.byAddress.find(address);
  return at == kor18_sfrs.byAddress.end() ? nullptr : at->second;
}

// The id of the listed register the operand names; 0 for none.  An address
// that no listed register has is still put to the chip, as every predicate
// does (message 814 without a chip).
uint32_t listedId(const AsmExpr &operand) {
  DB_ASSERT(kor18_sfrs.initialized);
  uint64_t address;
  if (!addressOf(operand, address)) return 0;
  if (const Kor18Sfr *s = listedAt(address)) return s->id;
  chip_in_sfr_common(address);
  return 0;
}

// Id 0 means no listed register, so first must be at least 1.
bool idIn(const AsmExpr &operand, uint32_t first, uint32_t last) {
  uint32_t id = listedId(operand);
  return id >= first && id <= last;
}

// One register of the five of each indirect group: offset 0 INDF .. 4 PLUSW.
bool indirectKind(const AsmExpr &operand, uint32_t offset) {
  // For example, postinc1 has id 23, which is indf1 (22) plus offset 1.
  uint32_t id = listedId(operand);
  for (uint32_t first : kIndirectGroups)
    if (id == first + offset) return true;
  return false;
}

}  // namespace

const Kor18Sfr *sfr_list() { return kList; }

void sfr_init(chip_info *chip) {
  // Only the first completed call counts; a later call with another chip keeps the addresses
  // already recorded.
  if (kor18_sfrs.initialized) return;
  ZVDEBUG_ENTER("sfr_init");
  for (const Kor18Sfr *sp = kList; sp->id != SFR_END; ++sp) {
    ZVDEBUG_TRACEF("sp->name = \"%s\"", sp->name);
    sfr *reg = chip ? chip_findSFR(chip, sp->name) : nullptr;
    DB_ASSERT(reg != nullptr);
    if (!reg) continue;
    uint64_t addr = reg->sfr_address;
    kor18_sfrs.addr[sp->id] = addr;
    ZVDEBUG_TRACEF("sp->addr = 0x%lX", static_cast<unsigned long>(addr));
    // Lookups return a single entry per address, so two listed names must not share one.
    DB_ASSERT(!kor18_sfrs.byAddress.count(addr));
    kor18_sfrs.byAddress.emplace(addr, sp);
  }
  kor18_sfrs.initialized = true;
  ZVDEBUG_EXIT("sfr_init");
}

// Returns the list id, -1 for an address that only the chip recognises, or 0 for neither.
int sfr_id_at(const AsmExpr &operand) {
  uint64_t address;
  if (!addressOf(operand, address)) return 0;
  if (const Kor18Sfr *s = listedAt(address)) return static_cast<int>(s->id);
  return chip_in_sfr_common(address) ? -1 : 0;
}

// SFR_STATUS is the highest id in the list, so the test keeps larger ids from indexing addr.
uint64_t sfr_address_of(uint32_t id) { return id <= SFR_STATUS ? kor18_sfrs.addr[id] : 0; }

const char *sfr_name_at(int64_t address) {
  if (address < 0) return nullptr;
  const Kor18Sfr *s = listedAt(static_cast<uint64_t>(address));
  return s ? s->name : nullptr;
}

// The result is one more than the group index, leaving 0 for none: plusw1 (26) lies in 22 to 26
// and gives 2, while fsr1h (27) gives 0.
int indirect_fsr(const AsmExpr &operand) {
  uint32_t id = listedId(operand);
  for (int n = 0; n < 3; ++n)
    if (id >= kIndirectGroups[n] && id < kIndirectGroups[n] + 5) return n + 1;
  return 0;
}

bool is_indirect(const AsmExpr &operand) { return indirect_fsr(operand) != 0; }
bool is_wreg(const AsmExpr &operand) { return listedId(operand) == SFR_WREG; }
bool is_status(const AsmExpr &operand) { return listedId(operand) == SFR_STATUS; }
bool is_bsr(const AsmExpr &operand) { return listedId(operand) == SFR_BSR; }
bool is_tos(const AsmExpr &operand) { return idIn(operand, SFR_TOSU, SFR_TOSL); }
bool is_pc(const AsmExpr &operand) { return idIn(operand, SFR_PCLATU, SFR_PCL); }
bool is_tblptr(const AsmExpr &operand) { return idIn(operand, SFR_TBLPTRU, SFR_TBLPTRL); }
bool is_postinc(const AsmExpr &operand) { return indirectKind(operand, 1); }
bool is_postdec(const AsmExpr &operand) { return indirectKind(operand, 2); }
bool is_preinc(const AsmExpr &operand) { return indirectKind(operand, 3); }
bool is_plusw(const AsmExpr &operand) { return indirectKind(operand, 4); }

// The chip is asked only when the list has no entry for the address.
bool is_known_sfr(const AsmExpr &operand) {
  uint64_t address;
  if (!addressOf(operand, address)) return false;
  return listedAt(address) || chip_in_sfr_common(address);
}
