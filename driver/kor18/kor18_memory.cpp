// kor18_memory: memory spaces, classes and their ranges for a KOR18 chip.
#include "kor18_memory.h"

#include "alert.h"
#include "chip.h"
#include "driver.h"
#include "hash.h"
#include "lists.h"
#include "memopts.h"
#include "msgids.h"
#include "stringcache.h"
#include "target.h"
#include "vector.h"
#include "zvdebug.h"

#include <cstdlib>
#include <string>

// Holds the linker classes of the chip's memory and turns address ranges into class ranges. Each
// class is registered under the kinds of memory it may occupy, and a range that is added or
// reserved is first cut into pieces by kind, so one call reaches the classes registered for the
// addresses it covers. tgt_chip_memory_classes has to run before any range is applied, because a
// piece whose kind has no class is dropped without a message. The chip's own ranges come next,
// then the reservations, which finish by removing what stayed empty. The registry is shared
// through kor18_mem, the spaces and the chip through drv.
Kor18Memory kor18_mem;

namespace {

// Only 0..0 counts as unset, so a range that starts at address 0 is still recognised by its end.
bool isSet(const mem_range &r) { return r.lo != 0 || r.hi != 0; }

// Makes a new one-element list, which the receiver has to release with free_ranges.
mem_range *single(uint32_t lo, uint32_t hi) {
  mem_range *r = nullptr;
  add_discrete_range(&r, lo, hi, 0);
  return r;
}

mem_space *spaceNamed(const char *name) { return find_memory_space(drv.spaces, name); }

// The table grows to the highest kind seen, because the number of bank kinds depends on the chip:
// kind 12 makes it 13 entries long, and kinds skipped on the way get an empty list.
void registerClass(mem_class *cls, unsigned kind) {
  if (kor18_mem.phy2class.size() <= kind) kor18_mem.phy2class.resize(kind + 1);
  kor18_mem.phy2class[kind].push_back(cls);
}

// The step is kept in cl_word1, where kor18_class_step reads it back. The table key is the class's
// own cl_name and not the argument, which for the BANKn classes points into a string that lives
// for one loop round only.
mem_class *makeClass(mem_space *space, const char *name, uint32_t step, uint64_t attr) {
  mem_class *c = add_class(space, name, 2, 0, 0, attr);
  c->cl_word1 = step;
  hash_replace(kor18_mem.class_tab, c->cl_name, c);
  return c;
}

// Takes the addresses of `chip` out of *rest; their common part becomes a
// piece of `kind`.
void takePiece(std::vector<Kor18Piece> &pieces, mem_range **rest, unsigned kind,
               const mem_range *chip) {
  // With no chip range, or with the whole input already taken, *rest stays as it is; the chip list
  // remains the caller's to free.
  if (!chip || !*rest) return;
  // A piece is made only for a real overlap, so no piece has a null list, and an empty vector
  // means that nothing matched.
  mem_range *common = range_intersection(*rest, chip);
  if (common) pieces.push_back({kind, common});
  // What one kind takes is gone for the next, so the order of the calls decides who gets an
  // address that lies in two chip ranges. With 0..0xFFF left and a chip range of 0..0xFF, the
  // piece is 0..0xFF and 0x100..0xFFF stays for later kinds.
  mem_range *left = range_difference(*rest, chip);
  free_ranges(*rest);
  *rest = left;
}

// An unset range must stop here, or its 0..0 would claim address 0 for the kind.
void takeSingle(std::vector<Kor18Piece> &pieces, mem_range **rest, unsigned kind,
                const mem_range &chip) {
  if (!isSet(chip)) return;
  mem_range *r = single(chip.lo, chip.hi);
  takePiece(pieces, rest, kind, r);
  free_ranges(r);
}

void addChipRange(uint32_t space, const mem_range &r) {
  if (isSet(r)) kor18_add_range(space, r.lo, r.hi);
}

void addChipRanges(uint32_t space, vector *ranges) {
  for (uint32_t i = 0; i < vec_size(ranges); ++i) {
    auto *r = static_cast<const mem_range *>(vec_elementAt(ranges, i));
    kor18_add_range(space, r->lo, r->hi);
  }
}

// A space that does not exist counts as having nothing free.
bool hasFree(const char *spaceName) {
  mem_space *s = spaceNamed(spaceName);
  return s && space_free_size(s) > 0;
}

bool userRanges(const char *spaceName) {
  mem_space *s = spaceNamed(spaceName);
  return s && s->ms_changed;
}

// Marks the addresses on the whole space instead of going through kinds and classes. The space
// pointer is part of each loop condition, so a missing space simply skips its list.
void markDebuggerRanges(vector *ram, vector *rom) {
  mem_space *data = spaceNamed("data"), *code = spaceNamed("code");
  for (uint32_t i = 0; data && i < vec_size(ram); ++i) {
    auto *r = static_cast<const mem_range *>(vec_elementAt(ram, i));
    add_space_range(data, CLASS_USED, r->lo, r->hi, 0);
  }
  for (uint32_t i = 0; code && i < vec_size(rom); ++i) {
    auto *r = static_cast<const mem_range *>(vec_elementAt(rom, i));
    add_space_range(code, CLASS_USED, r->lo, r->hi, 0);
  }
}

// Reserves in the one named class, whereas kor18_reserve_range reaches every class of the kind. A
// class that does not exist is passed over.
void markUsed(const char *className, uint32_t lo, uint32_t hi) {
  if (mem_class *c = kor18_find_class(className))
    add_class_range(c, CLASS_USED, lo, hi, kor18_class_step(c));
}

void addRange(const char *className, uint32_t lo, uint32_t hi) {
  if (mem_class *c = kor18_find_class(className))
    add_class_range(c, CLASS_RANGES, lo, hi, kor18_class_step(c));
}

// Gives 0xFFFFFFFF for a class without ranges, a value its caller has to test for. The whole list
// is walked, so the ranges may be in any order.
uint32_t lowestAddress(const mem_class *c) {
  uint32_t lo = 0xFFFFFFFFu;
  for (const mem_range *r = c->cl_ranges; r; r = r->next)
    if (r->lo < lo) lo = r->lo;
  return lo;
}

}  // namespace

mem_class *kor18_find_class(const char *name) {
  if (!kor18_mem.class_tab || !name) return nullptr;
  return static_cast<mem_class *>(hash_lookup(kor18_mem.class_tab, cache_string(name)));
}

uint32_t kor18_class_step(const mem_class *cls) { return cls->cl_word1; }

// Makes the classes and records which kinds each may occupy; their addresses arrive later through
// kor18_apply_pieces. The done flag permits one run until kor18_memory_reset, since a second would
// register the classes again and apply each range twice.
void tgt_chip_memory_classes(void) {
  DB_ASSERT(!kor18_mem.done);
  kor18_mem.done = true;
  const chip_info *ci = drv.chip;
  if (!kor18_mem.class_tab) kor18_mem.class_tab = hash_new(37, hash_string, hash_stringCompare);
  mem_space *eedata = driver_space("eedata", "EEPROM space", SPACE_EEDATA, 2, false);
  mem_space *config = driver_space("config", "Configuration bits", SPACE_CONFIG, 3, false);
  mem_space *idloc = driver_space("idloc", "ID Location space", SPACE_IDLOC, 2, false);
  mem_space *code = spaceNamed("code");
  mem_space *data = spaceNamed("data");
  // The bank count is a power of two: c_bsrbits of 4 gives 16 banks, which are kinds 10 to 25.
  // Without a chip there is one bank.
  uint32_t banks = 1u << (ci ? ci->c_bsrbits : 0);

  uint32_t codeStep = (dopt.errata & ERRATA_4000) ? 0x4000 : 0;
  for (auto [name, step] : {std::pair<const char *, uint32_t>{"CODE", codeStep},
                            {"CONST", 0},
                            {"SMALLCONST", 0x100},
                            {"MEDIUMCONST", 0x10000}}) {
    mem_class *c = makeClass(code, name, step, 0);
    registerClass(c, KIND_PROGRAM);
    // Registered under both kinds, so these classes also receive external program memory when
    // splitByKind files it separately.
    registerClass(c, KIND_EXTROM);
  }
  registerClass(makeClass(code, "FARRAM", 0, 4), KIND_EXTRAM);

  registerClass(makeClass(data, "COMRAM", 0, 8), KIND_COMMON);
  mem_class *abs1 = makeClass(data, "ABS1", 0, 0);
  for (uint32_t n = 0; n < banks; ++n) registerClass(abs1, KIND_BANK0 + n);
  registerClass(abs1, KIND_COMMON);
  mem_class *bigram = makeClass(data, "BIGRAM", 0, 0);
  registerClass(bigram, KIND_COMMON);
  for (uint32_t n = 0; n < banks; ++n) registerClass(bigram, KIND_BANK0 + n);
  // Unlike ABS1 and BIGRAM, this class is not registered for the common kind, so common ranges do
  // not reach it; kor18_reservations adds low addresses to it by name when the extended
  // instruction set is on.
  mem_class *ram = makeClass(data, "RAM", 0x100, 0);
  for (uint32_t n = 0; n < banks; ++n) registerClass(ram, KIND_BANK0 + n);
  // Only banks 0 to 3 have an attribute of their own; the index test below gives the higher banks
  // 0 and keeps the read inside the table.
  static const uint64_t kBankAttr[] = {0x8000, 0x10000, 0x20000, 0x40000};
  for (uint32_t n = 0; n < banks; ++n) {
    std::string name = "BANK" + std::to_string(n);
    registerClass(makeClass(data, name.c_str(), 0x100, n < 4 ? kBankAttr[n] : 0), KIND_BANK0 + n);
  }
  registerClass(makeClass(data, "SFR", 0x100, 0), KIND_SFR);
  registerClass(makeClass(config, "CONFIG", 0, 0), KIND_CONFIG);
  registerClass(makeClass(idloc, "IDLOC", 0, 0), KIND_IDLOC);
  registerClass(makeClass(eedata, "EEDATA", 0, 0), KIND_EEPROM);
}

namespace {

// The highest address the KOR18 program counter reaches (21 bits): the end
// of the program memory a user may add where the chip keeps no saved range.
constexpr uint32_t kProgramCounterTop = 0x1FFFFF;

// Splits [lo, hi] by kind; what no kind takes is left in *rest.
std::vector<Kor18Piece> splitByKind(uint32_t space, uint32_t lo, uint32_t hi, mem_range **rest) {
  std::vector<Kor18Piece> pieces;
  const chip_info *ci = drv.chip;
  *rest = nullptr;
  // Without a chip, or for another space, *rest stays null, so the callers see nothing left over
  // and report no error.
  if (!ci || (space != SPACE_CODE && space != SPACE_DATA)) return pieces;
  *rest = single(lo, hi);
  if (space == SPACE_CODE) {
    // The special areas are taken before program memory, because the range 0..0x1FFFFF used
    // without a saved range would otherwise swallow whichever of them lie below its end.
    takeSingle(pieces, rest, KIND_CONFIG, ci->c_cfgmem);
    takeSingle(pieces, rest, KIND_IDLOC, ci->c_useridmem);
    takeSingle(pieces, rest, KIND_EEPROM, ci->c_eeprom);
    takeSingle(pieces, rest, KIND_DEVID, ci->c_devidmem);
    // Without a saved program-memory range every address left over that
    // the program counter reaches, external memory included, is program
    // memory.
    mem_range *r =
        drv.rom_saved ? single(drv.rom_saved_lo, drv.rom_saved_hi) : single(0, kProgramCounterTop);
    takePiece(pieces, rest, KIND_PROGRAM, r);
    free_ranges(r);
    // With a saved range, external memory is a kind of its own. Without one, the step above has
    // already taken everything up to 0x1FFFFF, so this call finds only external addresses beyond
    // that.
    takeSingle(pieces, rest, drv.rom_saved ? KIND_EXTROM : KIND_PROGRAM, ci->c_extmem);
  } else {
    // Common addresses go first, so a bank range that also covers them yields only what is left.
    takeSingle(pieces, rest, KIND_COMMON, ci->c_common);
    for (uint32_t i = 0; i < vec_size(ci->c_gprbanks); ++i) {
      auto *r = static_cast<const mem_range *>(vec_elementAt(ci->c_gprbanks, i));
      mem_range *one = single(r->lo, r->hi);
      // The bank is the low address divided by 256: a range starting at 0x300 belongs to bank 3,
      // kind 13. Only the start is looked at, so the whole range is filed under that bank.
      takePiece(pieces, rest, KIND_BANK0 + (r->lo >> 8), one);
      free_ranges(one);
    }
    for (uint32_t i = 0; i < vec_size(ci->c_sfrbanks); ++i) {
      auto *r = static_cast<const mem_range *>(vec_elementAt(ci->c_sfrbanks, i));
      mem_range *one = single(r->lo, r->hi);
      // Tried after the general-purpose ranges, so an address listed in both stays with its bank.
      takePiece(pieces, rest, KIND_SFR, one);
      free_ranges(one);
    }
    takeSingle(pieces, rest, KIND_EXTRAM, ci->c_extmem);
  }
  return pieces;
}

}  // namespace

std::vector<Kor18Piece> kor18_split_by_kind(uint32_t space, uint32_t lo, uint32_t hi) {
  mem_range *rest = nullptr;
  std::vector<Kor18Piece> pieces = splitByKind(space, lo, hi, &rest);
  // Only a range with no address on the chip is reported. One that lies partly on it keeps its
  // pieces, and the stray part is freed below without a message.
  if (rest && pieces.empty()) {
    free_ranges(rest);
    if (space == SPACE_CODE)
      alert_msg(msg::additional_rom_range_out_of_bounds);
    else
      alert_fatal(msg::additional_ram_range_out_of_bounds);
    return pieces;
  }
  free_ranges(rest);
  return pieces;
}

// The pieces are returned even when *outside is set, so the caller can report the stray part and
// still use the rest.
std::vector<Kor18Piece> kor18_split_code_range(uint32_t lo, uint32_t hi, bool *outside) {
  mem_range *rest = nullptr;
  std::vector<Kor18Piece> pieces = splitByKind(SPACE_CODE, lo, hi, &rest);
  *outside = rest != nullptr;
  free_ranges(rest);
  return pieces;
}

void kor18_free_pieces(std::vector<Kor18Piece> &pieces) {
  for (Kor18Piece &p : pieces) free_ranges(p.ranges);
  pieces.clear();
}

void kor18_apply_pieces(const std::vector<Kor18Piece> &pieces, int listKind) {
  for (const Kor18Piece &p : pieces) {
    // A kind beyond the table has no class, which is true of every kind before the classes are
    // made. Device ID pieces find an empty list: they take their addresses out of the split and go
    // nowhere.
    if (p.kind >= kor18_mem.phy2class.size()) continue;
    for (mem_class *c : kor18_mem.phy2class[p.kind])
      for (const mem_range *r = p.ranges; r; r = r->next)
        add_class_range(c, listKind, r->lo, r->hi, kor18_class_step(c));
  }
}

void kor18_add_range(uint32_t space, uint32_t lo, uint32_t hi) {
  std::vector<Kor18Piece> pieces = kor18_split_by_kind(space, lo, hi);
  kor18_apply_pieces(pieces, CLASS_RANGES);
  kor18_free_pieces(pieces);
}

// The split is the same as for adding, but the pieces go to the used list, so the classes' own
// range lists are not touched.
void kor18_reserve_range(uint32_t space, uint32_t lo, uint32_t hi) {
  std::vector<Kor18Piece> pieces = kor18_split_by_kind(space, lo, hi);
  kor18_apply_pieces(pieces, CLASS_USED);
  kor18_free_pieces(pieces);
}

void kor18_prune_memory(void) {
  for (mem_space *s = drv.spaces; s; s = s->ms_next) {
    for (mem_class *c = s->ms_classes; c;) {
      // The successor is read first, because c is no longer part of the list once remove_class has
      // run.
      mem_class *next = c->cl_next;
      if (!c->cl_ranges) remove_class(s, c);
      c = next;
    }
  }
  for (const char *name : {"data", "code", "config", "idloc", "eedata"}) {
    mem_space *s = spaceNamed(name);
    if (!s || s->ms_classes) continue;
    // The shortcuts are cleared before the space goes, so the memory check in korc_main finds null
    // and not a pointer to a removed space.
    if (drv.code_space == s) drv.code_space = nullptr;
    if (drv.data_space == s) drv.data_space = nullptr;
    remove_memory_space(&drv.spaces, s);
  }
}

void kor18_ranges_from_chip(void) {
  const chip_info *ci = drv.chip;
  if (!ci) return;
  bool scriptPath = drv.linker_script_named && tgt_orlo_mode();
  if (!scriptPath) {
    // Ranges given by the user replace the chip's data ranges as a whole; the two are not merged.
    if (!userRanges("data")) {
      addChipRange(SPACE_DATA, ci->c_common);
      addChipRanges(SPACE_DATA, ci->c_gprbanks);
      addChipRanges(SPACE_DATA, ci->c_sfrbanks);
    }
    bool codeUser = userRanges("code");
    // Equal bounds stand for no program memory. A code offset has already raised rom_lo, so with
    // an offset of 0x800 and an end of 0x7FFF the range added is 0x800..0x7FFF.
    if (!codeUser && drv.rom_lo != drv.rom_hi) kor18_add_range(SPACE_CODE, drv.rom_lo, drv.rom_hi);
    // These areas have code space addresses, and the split sends them on to their own classes. A
    // user's code range suppresses the chip's area only if it already gave that space free room; a
    // range that missed it still gets the chip's.
    if (!(codeUser && hasFree("config"))) addChipRange(SPACE_CODE, ci->c_cfgmem);
    if (chip_hasUserID(ci) && !(codeUser && hasFree("idloc")))
      addChipRange(SPACE_CODE, ci->c_useridmem);
    if (chip_hasEEPROM(ci) && !(codeUser && hasFree("eedata")))
      addChipRange(SPACE_CODE, ci->c_eeprom);
  }
}

void kor18_reservations(void) {
  const chip_info *ci = drv.chip;
  if (!ci) return;
  uint64_t d = dopt.debugger;
  // The first three debuggers share one set of ranges and the other two a second set; if bits of
  // both groups are set, the first group wins.
  if (d & (DEBUGGER_PROBA3 | DEBUGGER_KITTLE3 | DEBUGGER_VOLTRIX)) {
    // The debugger costs one stack level, and the test keeps a depth of 0 from being lowered.
    if (drv.chip->c_stackdepth) --drv.chip->c_stackdepth;
    markDebuggerRanges(ci->c_voltrixram, ci->c_voltrixrom);
  } else if (d & (DEBUGGER_PROBA2 | DEBUGGER_KITTLE2)) {
    if (drv.chip->c_stackdepth) --drv.chip->c_stackdepth;
    markDebuggerRanges(ci->c_proba2ram, ci->c_proba2rom);
  }

  if ((dopt.runtime & RUNTIME_CLINK) && isSet(ci->c_common)) {
    // Both bounds are the same, so just the lowest common address is reserved.
    markUsed("COMRAM", ci->c_common.lo, ci->c_common.lo);
    markUsed("BIGRAM", ci->c_common.lo, ci->c_common.lo);
  }

  if ((dopt.isa & ISA_XINST) && isSet(ci->c_common)) {
    uint32_t k = chip_commonBankNo(ci);
    std::string bank = "BANK" + std::to_string(k);
    if (mem_class *bk = kor18_find_class(bank.c_str())) {
      uint32_t l = lowestAddress(bk);
      // The gap below the bank's first address is opened to RAM and to the bank's class: a bank
      // starting at 0x60 gains 0..0x5F. A start of 0 leaves no gap, and 0xFFFFFFFF means the class
      // has no ranges, where l - 1 would open nearly the whole address space.
      if (l != 0 && l != 0xFFFFFFFFu) {
        addRange("RAM", 0, l - 1);
        addRange(bank.c_str(), 0, l - 1);
      }
    }
    uint32_t c = ci->c_common.lo, dHigh = ci->c_common.hi;
    // Common RAM past its first 0x60 addresses is withheld from the banked classes: 0..0x7F
    // reserves 0x60..0x7F, while 0..0x5F fails the test and reserves nothing.
    if (c + 0x60 < dHigh) {
      markUsed("RAM", c + 0x60, dHigh);
      markUsed(bank.c_str(), c + 0x60, dHigh);
    }
    // COMRAM loses the opposite part, so it keeps only what lies above the first 0x60 addresses.
    // predefinedMacros leaves out the same 0x60.
    markUsed("COMRAM", c, c + 0x5F);
  }

  // Constants and RAM share the low addresses: the constant classes keep
  // off the RAM's pages.
  mem_class *bigram = kor18_find_class("BIGRAM");
  if (bigram && bigram->cl_ranges) {
    uint32_t top = class_top(bigram);
    // Extends the top to the end of its 256-byte page, so 0x5F0 gives 0x5FF. The sum is made in 64
    // bits so that a very high top does not wrap.
    uint32_t t = static_cast<uint32_t>(((static_cast<uint64_t>(top) + 255) & ~0xFFull) - 1);
    // A MEDIUMCONST page is 0x10000 long, so the low addresses are reserved again in each page;
    // for SMALLCONST they are reserved once.
    if (mem_class *medium = kor18_find_class("MEDIUMCONST"))
      add_class_range_repeat(medium, CLASS_USED, 0, t, 0x10000);
    markUsed("SMALLCONST", 0, t);
  }
  // Comes last, because the steps above still look classes up by name and may give them ranges.
  kor18_prune_memory();
}

void kor18_memory_reset(void) {
  // The table is destroyed before the assignment drops the pointer to it. The fresh value also
  // clears done, so the classes can be made again.
  if (kor18_mem.class_tab) hash_destroy(kor18_mem.class_tab);
  kor18_mem = Kor18Memory{};
}
