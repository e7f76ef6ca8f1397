// bitset: sets of the numbers below BITSET_CAPACITY as one or two 64-bit
// words; records and iteration records are recycled through free caches.
#undef NDEBUG
#include <cassert>
#include <cstddef>
#include <cstdint>

#include "bitset.h"
#include "freecache.h"
#include "vector.h"

namespace {

// Set algebra here runs one 64-bit word at a time, and a null pointer reads as the empty set.
// Operations that may need storage take the address of the caller's pointer and fetch a record
// from a free cache on first use. Iteration state hangs off the set as a stack of position
// records, so nested loops over one set keep separate places. A loop is opened by bitset_iterReset
// or bitset_iterFirst, stepped by bitset_iterNext, and closed by bitset_iterDone with 0.
const uint32_t BITSET_MAX_FREE = 8192;

freecache *free_sets;
freecache *free_iterators;

// Callers OR bits straight into a new record, so it must come out of the cache zeroed.
bitset *make_set(void) {
  if (free_sets == nullptr) free_sets = freecache_new(sizeof(bitset), BITSET_MAX_FREE);
  return static_cast<bitset *>(freecache_get(free_sets));
}

bool any_bits(const bitset *s) {
  if (s == nullptr) return false;
  for (int i = 0; i < BITSET_WORDS; i++)
    if (s->words[i] != 0) return true;
  return false;
}

uint64_t word_of(const bitset *s, int i) { return s != nullptr ? s->words[i] : 0; }

void clear_words(bitset *s) {
  for (int i = 0; i < BITSET_WORDS; i++) s->words[i] = 0;
}

// The smallest member at or above `from`, or BITSET_CAPACITY.
uint32_t member_from(const bitset *s, uint64_t from) {
  while (from < BITSET_CAPACITY) {
    // The shift drops members below `from`. With 128 members and from 70, word 1 is shifted by 6;
    // member 75 then shows at bit 5, giving 70 + 5.
    uint64_t bits = s->words[from / 64] >> (from % 64);
    if (bits != 0) return static_cast<uint32_t>(from + __builtin_ctzll(bits));
    from = (from / 64 + 1) * 64;
  }
  return BITSET_CAPACITY;
}

}  // namespace

bitset *bitset_new(void) { return make_set(); }

void bitset_destroy(bitset *s) {
  if (s == nullptr) return;
  assert(free_sets != NULL);
  // Open iterations go back to their own cache first; a recycled set must not carry them along.
  while (s->iterator != nullptr) {
    bitset_iterator *it = s->iterator;
    s->iterator = it->next;
    freecache_add(free_iterators, it);
  }
  freecache_add(free_sets, s);
}

// A set without members clones to null, even when its record exists.
bitset *bitset_clone(const bitset *s) {
  if (!any_bits(s)) return nullptr;
  bitset *c = make_set();
  for (int i = 0; i < BITSET_WORDS; i++) c->words[i] = s->words[i];
  return c;
}

void bitset_copy(bitset **dest, const bitset *t) {
  assert(dest != NULL);
  if (!any_bits(t)) {
    if (*dest != nullptr) clear_words(*dest);
    return;
  }
  // Overwriting the words during an open iteration would leave its position pointing into
  // different contents, hence the assertion.
  if (*dest == nullptr)
    *dest = make_set();
  else
    assert((*dest)->iterator == NULL);
  for (int i = 0; i < BITSET_WORDS; i++) (*dest)->words[i] = t->words[i];
}

void bitset_add(bitset **sp, uint64_t mp) {
  assert(sp != NULL);
  // A larger number would index past the word array. NDEBUG is undefined above, so this check
  // stays active.
  assert(bitset_canContain(mp));
  if (*sp == nullptr) *sp = make_set();
  (*sp)->words[mp / 64] |= uint64_t(1) << (mp % 64);
}

// Bit k of the mask adds number k, so only 0 to 63 can be added: mask 5 adds 0 and 2.
void bitset_addMask(bitset **sp, uint64_t mask) {
  assert(sp != NULL);
  if (mask == 0) return;
  if (*sp == nullptr) *sp = make_set();
  (*sp)->words[0] |= mask;
}

bool bitset_remove(bitset **sp, uint64_t n) {
  assert(sp != NULL);
  if (n >= BITSET_CAPACITY || !bitset_contains(*sp, n)) return false;
  (*sp)->words[n / 64] &= ~(uint64_t(1) << (n % 64));
  return true;
}

void bitset_union(bitset **sd, const bitset *t) {
  assert(sd != NULL);
  if (!any_bits(t)) return;
  if (*sd == nullptr) *sd = make_set();
  for (int i = 0; i < BITSET_WORDS; i++) (*sd)->words[i] |= t->words[i];
}

// A null t supplies zero words, which empties the set but keeps its record.
void bitset_intersect(bitset **sd, const bitset *t) {
  assert(sd != NULL);
  if (*sd == nullptr) return;
  for (int i = 0; i < BITSET_WORDS; i++) (*sd)->words[i] &= word_of(t, i);
}

// Removes t's members: {1,2,3} with {2} leaves {1,3}.
void bitset_complement(bitset **sd, const bitset *t) {
  assert(sd != NULL);
  if (*sd == nullptr || t == nullptr) return;
  for (int i = 0; i < BITSET_WORDS; i++) (*sd)->words[i] &= ~t->words[i];
}

// XOR keeps what is in exactly one set: {1,2} with {2,3} gives {1,3}.
void bitset_difference(bitset **s1, const bitset *t) {
  assert(s1 != NULL);
  if (!any_bits(t)) return;
  if (*s1 == nullptr) *s1 = make_set();
  for (int i = 0; i < BITSET_WORDS; i++) (*s1)->words[i] ^= t->words[i];
}

// Null and memberless sets both hash to 0, matching bitset_queryEqual, which treats them as equal.
uint32_t bitset_hash(const bitset *s) {
  if (!any_bits(s)) return 0;
#if BITSET_WORDS == 2
  return static_cast<uint32_t>((s->words[1] * 2) ^ s->words[0]);
#else
  return static_cast<uint32_t>(s->words[0]);
#endif
}

bool bitset_queryEqual(const bitset *s, const bitset *t) {
  for (int i = 0; i < BITSET_WORDS; i++)
    if (word_of(s, i) != word_of(t, i)) return false;
  return true;
}

bool bitset_queryIntersect(const bitset *s, const bitset *t) {
  for (int i = 0; i < BITSET_WORDS; i++)
    if (word_of(s, i) & word_of(t, i)) return true;
  return false;
}

// Fails on the first word where t has a bit that s lacks; an empty t therefore passes.
bool bitset_querySubset(const bitset *s, const bitset *t) {
  for (int i = 0; i < BITSET_WORDS; i++)
    if (word_of(t, i) & ~word_of(s, i)) return false;
  return true;
}

bool bitset_contains(const bitset *s, uint64_t n) {
  return s != nullptr && n < BITSET_CAPACITY && ((s->words[n / 64] >> (n % 64)) & 1) != 0;
}

bool bitset_canContain(uint64_t n) { return n < BITSET_CAPACITY; }

uint32_t bitset_size(const bitset *s) {
  uint32_t n = 0;
  for (int i = 0; i < BITSET_WORDS; i++)
    n += static_cast<uint32_t>(__builtin_popcountll(word_of(s, i)));
  return n;
}

bool bitset_isEmpty(const bitset *s) { return !any_bits(s); }

void bitset_empty(bitset **sp) {
  assert(sp != NULL);
  if (*sp != nullptr) clear_words(*sp);
}

uint32_t bitset_anyMember(const bitset *s) {
  if (s == nullptr) return BITSET_CAPACITY;
  return member_from(s, 0);
}

// Members are stored as integers cast to pointers, in ascending order.
vector *bitset_vector(const bitset *s) {
  vector *v = vec_new_func(__FILE__, __LINE__);
  if (s == nullptr) return v;
  for (uint32_t m = member_from(s, 0); m < BITSET_CAPACITY; m = member_from(s, uint64_t(m) + 1))
    vec_add(v, reinterpret_cast<void *>(static_cast<uintptr_t>(m)));
  return v;
}

void bitset_iterReset(bitset *sp) {
  if (sp == nullptr) return;
  if (free_iterators == nullptr)
    free_iterators = freecache_new(sizeof(bitset_iterator), BITSET_MAX_FREE);
  bitset_iterator *it = static_cast<bitset_iterator *>(freecache_get(free_iterators));
  it->position = 0;
  it->next = sp->iterator;
  sp->iterator = it;
}

bool bitset_iterHasNext(bitset *sp) {
  if (sp == nullptr) return false;
  assert(sp->iterator != NULL);
  if (member_from(sp, sp->iterator->position) < BITSET_CAPACITY) return true;
  // Parking the position at the end keeps a finished iteration finished, even if members are added
  // later.
  sp->iterator->position = BITSET_CAPACITY;
  return false;
}

uint32_t bitset_iterNext(bitset *sp) {
  if (sp == nullptr) return BITSET_CAPACITY;
  assert(sp->iterator != NULL);
  uint32_t m = member_from(sp, sp->iterator->position);
  // Only the position is saved, and bits are read afresh on each step, so changes ahead of it are
  // seen.
  sp->iterator->position = m < BITSET_CAPACITY ? uint64_t(m) + 1 : BITSET_CAPACITY;
  return m;
}

uint32_t bitset_iterFirst(bitset *sp) {
  if (sp == nullptr) return BITSET_CAPACITY;
  bitset_iterReset(sp);
  return bitset_iterNext(sp);
}

// Passes `more` through, so it can serve as a loop condition. Leaving a loop early needs a call
// with 0 to pop the iteration.
int bitset_iterDone(bitset *sp, int more) {
  if (more == 0 && sp != nullptr) {
    // The assertion text is part of the report: keep it as written.
    // clang-format off
    assert(sp->iterator!= NULL);
    // clang-format on
    assert(free_iterators != NULL);
    bitset_iterator *it = sp->iterator;
    sp->iterator = it->next;
    freecache_add(free_iterators, it);
  }
  return more;
}
