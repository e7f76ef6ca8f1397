// regs: the register model over the machine description's register block.
#include "cg_regs.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "alert.h"
#include "bitset.h"
#include "hash.h"
#include "msgids.h"
#include "zvdebug.h"

#include "cg_md.h"
#include "cg_node.h"
#include "cg_run.h"
#include "cg_select.h"
#include "cg_tree.h"
#include "cg_type.h"

// Holds the caches behind the functions below. The sets that reg_maskSet, reg_classSet and
// reg_setKey return belong to it and are shared by their callers, so they must be neither changed
// nor freed.
CgRegState cg_regs;

namespace {

// The machine description must be in place before any function here is called.
const CgRegDesc &desc() { return *cg_md.regs; }

// The key pointer is itself the number or mask and is not followed. Folding the halves lets masks
// that differ only above bit 31 spread too: 0x100000000 hashes to 1.
uint32_t hashMask(const void *key) {
  uint64_t m = reinterpret_cast<uintptr_t>(key);
  return static_cast<uint32_t>(m >> 32) ^ static_cast<uint32_t>(m);
}

// The comparison functions answer 0 for equal keys.
int sameKey(const void *a, const void *b) { return a == b ? 0 : 1; }

uint32_t hashSet(const void *key) { return bitset_hash(static_cast<const bitset *>(key)); }

int sameSet(const void *a, const void *b) {
  return bitset_queryEqual(static_cast<const bitset *>(a), static_cast<const bitset *>(b)) ? 0 : 1;
}

// The numbers are split into ranges: 0 is none, then come registers, classes from CG_CLBASE up to
// CG_MAXREG, and temporaries from CG_TEMPREG on, where the distance from CG_TEMPREG carries an
// offset or a size.
bool isRegister(uint32_t n) { return n >= 1 && n < CG_CLBASE; }
bool isClass(uint32_t n) { return n >= CG_CLBASE && n < CG_MAXREG; }
bool isTemp(uint32_t n) { return n >= CG_TEMPREG; }

// Valid for class numbers only, since a lower number would wrap in the subtraction. The list may
// be null.
uint32_t *membersOf(uint32_t cls) { return desc().members[cls - CG_CLBASE]; }

// The first member of a class's list (a list cut to begin with 0 is read
// from its second entry).
const uint32_t *firstMember(uint32_t cls) {
  const uint32_t *m = membersOf(cls);
  if (m == nullptr) return nullptr;
  return m[0] == 0 ? m + 1 : m;
}

// The preference rank of a choice; temporaries come last.
int32_t rankOf(uint32_t n) { return isTemp(n) || n >= CG_MAXREG ? 0x7F : desc().rank[n] & 0x7F; }

// Whether a register lies within a set: its whole register set is in it.
bool within(const bitset *set, uint32_t n) {
  // A wide register is within the set only when all its basic parts are; one missing part is
  // enough to refuse it.
  const bitset *s = reg_classSet(n);
  return bitset_querySubset(set, s);
}

// Notes for the current label which registers a failed choice would have needed.
void addNeeded(uint32_t n) { bitset_union(&cg_label.needed, reg_classSet(n)); }

}  // namespace

// Collects the basic registers, those of width 0, whose mask shares a bit with the given one. With
// register masks 0x1, 0x2 and 0x4, mask 0x3 gives the first two. Each mask is computed once; mask
// 0 gives an empty set.
bitset *reg_maskSet(uint64_t mask) {
  if (cg_regs.maskSets == nullptr) cg_regs.maskSets = hash_new(61, hashMask, sameKey);
  const void *key = reinterpret_cast<const void *>(static_cast<uintptr_t>(mask));
  bitset *s = static_cast<bitset *>(hash_lookup(cg_regs.maskSets, key));
  if (s != nullptr) return s;
  s = bitset_new();
  for (uint32_t r = 1; r < CG_CLBASE; ++r)
    if (desc().width[r] == 0 && (desc().mask[r] & mask) != 0) bitset_add(&s, r);
  DB_ASSERT(s != NULL);
  hash_insert(cg_regs.maskSets, key, s);
  return s;
}

// Registers and classes go through their mask, so two numbers with equal masks receive the same
// set object. A higher number stands for itself, or gives an empty set when it does not fit a
// bitset.
bitset *reg_classSet(uint32_t n) {
  if (cg_regs.classSets == nullptr)
    cg_regs.classSets = hash_new(CG_CLASSSET_BUCKETS, hashMask, sameKey);
  const void *key = reinterpret_cast<const void *>(static_cast<uintptr_t>(n));
  bitset *s = static_cast<bitset *>(hash_lookup(cg_regs.classSets, key));
  if (s != nullptr) return s;
  if (n < CG_MAXREG) {
    s = reg_maskSet(desc().mask[n]);
  } else {
    s = bitset_new();
    if (bitset_canContain(n)) bitset_add(&s, n);
  }
  hash_insert(cg_regs.classSets, key, s);
  return s;
}

// Gives equal sets one common pointer, so they can be compared or used as keys by address. The
// first set of its kind is copied, which leaves the caller's own set free to change. Null stays
// null and differs from the empty set.
bitset *reg_setKey(const bitset *set) {
  if (set == nullptr) return nullptr;
  if (cg_regs.interned == nullptr) cg_regs.interned = hash_new(1013, hashSet, sameSet);
  bitset *s = static_cast<bitset *>(hash_lookup(cg_regs.interned, set));
  if (s != nullptr) return s;
  s = bitset_new();
  bitset_copy(&s, set);
  hash_insert(cg_regs.interned, s, s);
  return s;
}

int reg_classHasTemps(uint32_t n) {
  if (isTemp(n)) return 1;
  if (!isClass(n)) return 0;
  // The cache has three states: 0 not yet examined, 1 no temporary, 2 at least one. Only direct
  // members are looked at, not those of a member class.
  if (cg_regs.hasTemps[n] == 0) {
    cg_regs.hasTemps[n] = 1;
    for (const uint32_t *m = firstMember(n); m != nullptr && *m != 0; ++m)
      if (isTemp(*m)) cg_regs.hasTemps[n] = 2;
  }
  return cg_regs.hasTemps[n] == 2 ? 1 : 0;
}

// Cuts the list at its first temporary by writing 0 there. The entries behind stay in the array,
// and reg_removeFromClass with register 0 can bring them back. The answer is true even when there
// was nothing to cut.
bool reg_clearClass(uint32_t cls) {
  if (!isClass(cls) || membersOf(cls) == nullptr) return false;
  for (uint32_t *m = membersOf(cls); *m != 0; ++m)
    if (isTemp(*m)) {
      *m = 0;
      break;
    }
  return true;
}

bool reg_removeFromClass(uint32_t cls, uint32_t reg) {
  if (!isClass(cls) || reg >= CG_CLBASE || reg == CG_ALLREG) return false;
  uint32_t *m = membersOf(cls);
  if (m == nullptr) return false;
  uint32_t capacity = cg_md.memberCapacity[cls - CG_CLBASE];
  uint32_t i = 0;
  if (reg == 0) {
    // closes the first 0: what followed a cut rejoins the list
    while (i < capacity && m[i] != 0) ++i;
    // A 0 in the last slot, or no 0 at all, has nothing behind it to rejoin.
    if (i + 1 >= capacity) return false;
  } else {
    while (i < capacity && m[i] != 0 && m[i] != reg) ++i;
    if (i >= capacity || m[i] != reg) return false;
  }
  // The shift covers the whole capacity, so entries behind a cut are kept. From 5 6 0 7 0,
  // removing 6 gives 5 0 7 0 0, while removing 0 gives 5 6 7 0 0.
  for (; i + 1 < capacity; ++i) m[i] = m[i + 1];
  m[capacity - 1] = 0;
  return true;
}

bool reg_isAvailable(const bitset *available, uint32_t reg) {
  if (isTemp(reg)) return true;
  if (reg == 0) return false;
  if (bitset_contains(available, reg)) return true;
  // An empty set is a subset of any other, so a number that stands for no register must be refused
  // explicitly.
  return !bitset_isEmpty(reg_classSet(reg)) && within(available, reg);
}

// The answer is a concrete register or temporary, or 0 when nothing fits; a class is resolved to
// one of its members.
uint32_t reg_choose(const bitset *available, uint32_t n) {
  if (isTemp(n)) return n;
  if (isClass(n)) return reg_chooseMember(available, n);
  DB_ASSERT(n > 0 && n < CG_MAXREG);
  return reg_isAvailable(available, n) ? n : 0;
}

namespace {

// What one member of a class offers: a temporary always itself, a member
// class its best member, a register itself when it is available; 0 for
// nothing.
uint32_t memberChoice(const bitset *available, uint32_t x) {
  if (isTemp(x)) return x;
  if (isClass(x)) return reg_chooseMember(available, x);
  return reg_isAvailable(available, x) ? x : 0;
}

}  // namespace

// Holds the first member that offers something and then lets only later plain registers challenge
// it. A member class recurses, so what is held is a register or temporary, not a class.
uint32_t reg_chooseMember(const bitset *available, uint32_t cls) {
  uint32_t held = 0;
  for (const uint32_t *m = firstMember(cls); m != nullptr && *m != 0; ++m) {
    uint32_t x = *m;
    uint32_t qualifies = memberChoice(available, x);
    if (qualifies == 0) continue;
    if (held == 0) {
      held = qualifies;
      continue;
    }
    if (isTemp(x) || isClass(x)) continue;  // a later class or temporary never wins
    DB_ASSERT(held < CG_CLBASE || isTemp(held));
    int32_t rx = rankOf(x), rh = rankOf(held);
    bool better = rx < rh;
    if (!better && rx == rh) {
      // Equal ranks are settled by two separate tests, and either is enough. A register the
      // function already uses replaces one it does not. One outside the set of class 0 replaces a
      // temporary or a register inside that set, even if the held register is already in use.
      bool heldUsed = !isTemp(held) && within(cg_run.funcUsedRegs, held);
      bool xUsed = within(cg_run.funcUsedRegs, x);
      if (!heldUsed && xUsed) better = true;
      bool heldPoor = isTemp(held) || within(reg_classSet(0), held);
      if (heldPoor && !within(reg_classSet(0), x)) better = true;
    }
    if (better) held = x;
  }
  return held;
}

// Takes the first member in list order that is available and overlaps the wanted set, without
// comparing ranks. A temporary is accepted as soon as it is reached, whatever is wanted. An empty
// wanted set falls back to reg_choose.
uint32_t reg_chooseFor(const bitset *available, uint32_t n, const bitset *wanted) {
  if (isTemp(n)) return n;
  if (bitset_isEmpty(wanted)) return reg_choose(available, n);
  if (!isClass(n)) return reg_isAvailable(available, n) && reg_classIntersects(wanted, n) ? n : 0;
  for (const uint32_t *m = firstMember(n); m != nullptr && *m != 0; ++m) {
    uint32_t x = *m;
    if (isTemp(x)) return x;
    if (isClass(x)) {
      uint32_t r = reg_chooseFor(available, x, wanted);
      if (r != 0) return r;
      continue;
    }
    if (reg_isAvailable(available, x) && reg_classIntersects(wanted, x)) return x;
  }
  return 0;
}

uint32_t reg_choosePreferring(const bitset *available, const bitset *preferred,
                              const bitset *wanted, uint32_t n, bool takeBest) {
  if (isTemp(n)) return n;
  if (!isClass(n)) {
    if (reg_isAvailable(available, n)) return n;
    // Failures are recorded here and at the later returns of 0, unlike in reg_choose, which only
    // answers 0.
    addNeeded(n);
    return 0;
  }
  bool haveWanted = !bitset_isEmpty(wanted);
  if (!haveWanted && bitset_isEmpty(preferred) && !takeBest) {
    uint32_t r = reg_chooseMember(available, n);
    if (r == 0) addNeeded(n);
    return r;
  }
  // Nothing wanted is free, so the wanted registers are noted as needed. The search still goes on,
  // because a temporary may serve.
  if (haveWanted && !bitset_queryIntersect(available, wanted))
    bitset_union(&cg_label.needed, wanted);
  uint32_t held = 0;
  for (const uint32_t *m = firstMember(n); m != nullptr && *m != 0; ++m) {
    uint32_t c = memberChoice(available, *m);
    if (c == 0) continue;
    if (haveWanted && !isTemp(c) && !within(wanted, c)) continue;
    if (takeBest) {
      // Equal ranks go to the later member: of ranks 3, 2 and 2 the third is taken.
      if (held == 0 || rankOf(c) <= rankOf(held)) held = c;
      continue;
    }
    if (held == 0) held = c;
    // The first register that overlaps the preferred set ends the search, but an earlier one of
    // better rank still wins. With rank 1 held and a preferred register of rank 3, the held one is
    // returned.
    if (!isTemp(c) && reg_classIntersects(preferred, c))
      return rankOf(c) <= rankOf(held) ? c : held;
  }
  if (held == 0) addNeeded(n);
  return held;
}

bool reg_classIntersects(const bitset *set, uint32_t n) {
  return bitset_queryIntersect(set, reg_classSet(n));
}

bool reg_setsIntersect(const bitset *a, const bitset *b) { return bitset_queryIntersect(a, b); }

// Breaks a wide register into its parts, recursively, so that the set holds basic registers. This
// relies on the parts leading down to width 0.
void reg_addExpanded(bitset **set, uint32_t reg) {
  if (isRegister(reg) && desc().width[reg] != 0 && desc().parts[reg] != nullptr) {
    for (uint32_t i = 0; i < desc().width[reg]; ++i) reg_addExpanded(set, desc().parts[reg][i]);
  } else if (isClass(reg)) {
    bitset_union(set, reg_classSet(reg));
  } else if (bitset_canContain(reg)) {
    bitset_add(set, reg);
  }
}

// Returns a new set, or null when the text is null or no name in it is known. An unknown name is
// reported and skipped, and the remaining names still count.
bitset *reg_parseList(const char *text) {
  bitset *set = nullptr;
  if (text == nullptr) return nullptr;
  std::string copy(text);
  const char *delims = ", \t\n]";
  size_t p = 0;
  while (p < copy.size()) {
    size_t b = copy.find_first_not_of(delims, p);
    if (b == std::string::npos) break;
    size_t e = copy.find_first_of(delims, b);
    if (e == std::string::npos) e = copy.size();
    std::string name = copy.substr(b, e - b);
    p = e;
    delims = ", \t]";
    uint32_t found = 0;
    for (uint32_t r = 1; r <= CG_ALLREG && found == 0; ++r)
      if (desc().name[r] != nullptr && (desc().rank[r] & RANK_UNNAMED) == 0 &&
          name == desc().name[r])
        found = r;
    if (found == 0) {
      alert_msg(msg::unknown_register_name_used_with_pragma, name.c_str());
      continue;
    }
    reg_addExpanded(&set, found);
  }
  return set;
}

// The text lives in cg_regs.name and lasts only until the next call, so copy it before naming a
// second register. A class prints as its members, such as (A|B); the temporary at offset 3 prints
// as TEMPREG3, and 0x12345 as U12345.
const char *reg_name(uint64_t n) {
  std::string &text = cg_regs.name;
  char buf[32];
  if (n == 0) {
    text = "0";
  } else if (n < CG_CLBASE) {
    const char *name = desc().name[n];
    text = name != nullptr ? name : "";
  } else if (n < CG_MAXREG) {
    text = "(";
    bool first = true;
    for (const uint32_t *m = firstMember(static_cast<uint32_t>(n)); m != nullptr && *m != 0; ++m) {
      if (!first) text += "|";
      first = false;
      if (isTemp(*m))
        text +=
            *m == CG_TEMPREG ? std::string("TEMPREG") : "TEMPREG" + std::to_string(*m - CG_TEMPREG);
      else if (*m < CG_CLBASE && desc().name[*m] != nullptr)
        text += desc().name[*m];
    }
    text += ")";
  } else if (n <= 65535) {
    text = n == CG_TEMPREG ? std::string("TEMPREG") : "TEMPREG" + std::to_string(n - CG_TEMPREG);
  } else {
    snprintf(buf, sizeof buf, "U%lX", static_cast<unsigned long>(n));
    text = buf;
  }
  return text.c_str();
}

const char *reg_setName(const bitset *set) {
  char *buf = cg_regs.setName;
  const size_t cap = sizeof cg_regs.setName;
  if (bitset_isEmpty(set)) {
    snprintf(buf, cap, "[]");
    return buf;
  }
  // A set that equals that of one named number prints as that name. The search runs downwards, so
  // among numbers with equal sets the highest gives the name.
  for (uint32_t r = CG_ALLREG; r >= 1; --r) {
    if (desc().name[r] == nullptr) continue;
    if (bitset_queryEqual(set, reg_classSet(r))) {
      snprintf(buf, cap, "[%s]", desc().name[r]);
      return buf;
    }
  }
  std::string text = "[";
  auto memberText = [](uint32_t m) {
    char t[32];
    if (m < CG_TEMPREG) return std::string(desc().name[m] != nullptr ? desc().name[m] : "");
    if (m <= 65535) {
      if (m == CG_TEMPREG) return std::string("T");
      snprintf(t, sizeof t, "T%u", m - CG_TEMPREG);
    } else {
      snprintf(t, sizeof t, "U%X", m);
    }
    return std::string(t);
  };
  std::vector<uint32_t> members;
  for (uint32_t m = 0; m < BITSET_CAPACITY; ++m)
    if (bitset_contains(set, m)) members.push_back(m);
  bool first = true;
  for (size_t i = 0; i < members.size();) {
    size_t j = i;
    while (j + 1 < members.size() && members[j + 1] == members[j] + 1) ++j;
    uint32_t runLength = static_cast<uint32_t>(j - i + 1);
    std::vector<std::string> items;
    // Three or more consecutive numbers become a range, while a pair is listed singly, its second
    // member on the next round. Temporaries at offsets 0, 1, 2, 7 and 8 print as T-T2+T7+T8.
    if (runLength >= 3) {
      items.push_back(memberText(members[i]) + "-" + memberText(members[j]));
      i = j + 1;
    } else {
      items.push_back(memberText(members[i]));
      ++i;
    }
    for (const std::string &item : items) {
      // Stops while 50 bytes are still free, which leaves room for the ending; a shortened text
      // has no closing bracket.
      if (text.size() > cap - 50) {
        text += "+more...";
        snprintf(buf, cap, "%s", text.c_str());
        return buf;
      }
      if (!first) text += "+";
      first = false;
      text += item;
    }
  }
  text += "]";
  DB_ASSERT(text.size() < cap);
  snprintf(buf, cap, "%s", text.c_str());
  return buf;
}

// Reserves bytes in the function's temporary area and returns their offset added to CG_TEMPREG.
// The class must be a temporary: CG_TEMPREG alone takes the size from the node's type, at least 1,
// while CG_TEMPREG + n asks for n bytes.
uint32_t cg_allocTemp(CgNode *node, uint32_t cls) {
  uint32_t size, align;
  if (cls == CG_TEMPREG) {
    size = node != nullptr ? typeSize(node->t_type) : 0;
    if (size == 0) size = 1;
    align = node != nullptr && node->t_type != nullptr ? typeAlignMask(node->t_type) : 0;
  } else {
    size = cls - CG_TEMPREG;
    align = typeAlignForSize(size);
  }
  uint32_t start = cg_run.tempBytes;
  // The alignment is a mask, one less than the boundary. With 5 bytes in use and mask 3 the start
  // becomes (5 + 3) & ~3 = 8; a 4-byte temporary then leaves tempBytes at 12.
  if ((start & align) != 0) start = (start + align) & ~align;
  cg_run.tempBytes = static_cast<uint16_t>(start + size);
  return CG_TEMPREG + start;
}

void reg_resetFunction(void) {
  // register class 0 is the first register group: every basic register,
  // less those the target keeps from every function
  const bitset *base =
      cg_regs.baseRegs != nullptr ? cg_regs.baseRegs : reg_maskSet(desc().group[0]);
  // Copied rather than assigned, because the base set is shared and the function's own set shrinks
  // and grows.
  bitset_copy(&cg_run.funcAvailRegs, base);
  bitset_empty(&cg_run.funcUsedRegs);
  bitset_empty(&cg_run.funcHeldRegs);
  cg_run.tempBytes = 0;
  cg_run.tempBytesMax = 0;
}
