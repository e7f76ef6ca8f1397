// Interrupt specifiers: token-by-token parser, comparison, merge, text form.
#include "intspec.h"

#include <cstdlib>
#include <cstring>

#include "alert.h"
#include "hash.h"
#include "numset.h"
#include "osdep.h"
#include "stringcache.h"
#include "zvdebug.h"

// Token classes.
enum {
  TOK_OTHER = 0,
  TOK_LOW = 1,
  TOK_HIGH = 2,
  TOK_IRQ = 3,
  TOK_BASE = 4,
  TOK_OPEN = 5,
  TOK_CLOSE = 6,
  TOK_NUMBER = 7,
  TOK_SOURCE = 8,
  TOK_DEFAULT = 9,
};

// Matched exactly and before source names, so a device source spelled like one of these words can
// never be named in a specifier.
static const struct {
  const char *text;
  int cls;
} isp_keywords[] = {
    {"low_priority", TOK_LOW},
    {"__low_priority", TOK_LOW},
    {"high_priority", TOK_HIGH},
    {"__high_priority", TOK_HIGH},
    {"irq", TOK_IRQ},
    {"__irq", TOK_IRQ},
    {"base", TOK_BASE},
    {"__base", TOK_BASE},
    {"(", TOK_OPEN},
    {")", TOK_CLOSE},
    {"default", TOK_DEFAULT},
    {"__default", TOK_DEFAULT},
};

static const char ISP_NAME[] = "__interrupt";

// The number is stored in the pointer value itself, so number 0 looks like a null pointer;
// presence has to be asked with hash_haskey, not judged from the lookup.
static hash_table *intsrcTab;  // interned source name -> interrupt number
static numset *irqSet;         // every registered interrupt number
// While false, irq and base lists are still parsed for their form, but their numbers are not
// stored.
static bool haveVectorTable;   // set once a source has been registered
static uint32_t minBase;       // lowest base a specifier may name
// isp_reset leaves this running, so serials do not start again for a second device.
static uint32_t ispSerial;

// Called by isp_new and isp_addINTSRC, the two entry points that may come first. A true
// haveVectorTable therefore implies that irqSet exists, which the number check in isp_addToken
// relies on.
static void make_tables(void) {
  if (intsrcTab == nullptr) intsrcTab = hash_new(149, hash_string, hash_stringCompare);
  if (irqSet == nullptr) irqSet = numset_new();
}

isp *isp_new(void) {
  make_tables();
  isp *s = static_cast<isp *>(mem_calloc(sizeof(isp)));
  s->isp_irqs = numset_new();
  s->isp_baseAddrs = numset_new();
  s->isp_unique = ispSerial++;
  s->_state = ISP_STATE_START;
  return s;
}

void isp_free(isp *spec) {
  if (spec == nullptr) return;
  numset_destroy(spec->isp_irqs);
  numset_destroy(spec->isp_baseAddrs);
  free(spec);
}

void isp_addINTSRC(uint32_t irq, const char *name) {
  make_tables();
  // The interned string serves as key, so the table does not depend on the caller's buffer.
  const char *key = cache_string(name);
  DB_ASSERT(!hash_haskey(intsrcTab, key));
  DB_ASSERT(!numset_contains(irqSet, irq));
  hash_insert(intsrcTab, key, reinterpret_cast<void *>(static_cast<uintptr_t>(irq)));
  numset_add(irqSet, irq);
  haveVectorTable = true;
}

void isp_setMinBase(uint32_t addr) { minBase = addr; }

bool isp_hasINTSRC(const char *name) {
  return intsrcTab != nullptr && name != nullptr && hash_haskey(intsrcTab, name);
}

uint32_t isp_getINTSRC(const char *name) {
  DB_ASSERT(isp_hasINTSRC(name));
  // The 0 for an unknown name is also a possible interrupt number, so callers must ask
  // isp_hasINTSRC first.
  if (!isp_hasINTSRC(name)) return 0;
  return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(hash_lookup(intsrcTab, name)));
}

// The name table is emptied and kept, while the number set is destroyed and made anew by
// make_tables. Specifiers already parsed own their sets and keep their contents.
void isp_reset(void) {
  if (intsrcTab != nullptr) hash_removeAll(intsrcTab);
  numset_destroy(irqSet);
  irqSet = nullptr;
  haveVectorTable = false;
  minBase = 0;
}

static int token_class(const char *token) {
  for (const auto &k : isp_keywords)
    if (strcmp(token, k.text) == 0) return k.cls;
  // Decimal digits only: for "0x10" the span is 1 against a length of 4, so it is no number.
  if (strspn(token, "0123456789") == strlen(token)) return TOK_NUMBER;
  if (isp_hasINTSRC(token)) return TOK_SOURCE;
  return TOK_OTHER;
}

// Classifies the token, then lets the parser state decide whether it fits. For "irq", "(", "8",
// ")" the state runs START, IRQ, IRQ_LIST, IRQ_LIST, START, and 8 is added if it is registered. A
// refused token adds nothing to the record.
int isp_addToken(isp *spec, const char *token) {
  if (spec == nullptr || token == nullptr) return ISP_UPDATE_BAD_ARGS;
  DB_ASSERT(spec->_state != ISP_STATE_FINISHED);

  const int cls = token_class(token);
  const uint32_t state = spec->_state;

  // Handled before the switch so that every class but "(" is refused alike. The state stays, so
  // the next token is still required to be "(".
  if (cls != TOK_OPEN && (state == ISP_STATE_BASE || state == ISP_STATE_IRQ)) {
    alert_msgOnce(317);
    return ISP_UPDATE_OPEN_EXPECTED;
  }

  switch (cls) {
    case TOK_LOW:
    case TOK_HIGH:
    case TOK_IRQ:
    case TOK_BASE:
      // The states waiting for "(" have returned above, so this catches keywords inside a list.
      if (state != ISP_STATE_START) {
        alert_msgOnce(2000, ISP_NAME, token);
        return ISP_UPDATE_MISPLACED_KEYWORD;
      }
      if (cls == TOK_LOW || cls == TOK_HIGH) {
        const bool low = cls == TOK_LOW;
        // Looks at the opposite flag first; the test below looks at the same flag for a
        // repetition.
        if (low ? spec->isp_highPriority : spec->isp_lowPriority) {
          alert_msgOnce(2002);
          return ISP_UPDATE_CONFLICT;
        }
        if (low ? spec->isp_lowPriority : spec->isp_highPriority) {
          alert_msgOnce(2003, ISP_NAME, token);
          return low ? ISP_UPDATE_DUP_LOW : ISP_UPDATE_DUP_HIGH;
        }
        (low ? spec->isp_lowPriority : spec->isp_highPriority) = 1;
        return ISP_UPDATE_OK;
      }
      // Only reported: the state still advances, so the parentheses and numbers that follow are
      // consumed as a list.
      if (!haveVectorTable) alert_msg(2013, cls == TOK_IRQ ? "irq" : "base", ISP_NAME);
      if (cls == TOK_IRQ) {
        spec->_state = ISP_STATE_IRQ;
        // Counts restart with each list while the sets keep growing. In "irq(8) irq()" the second
        // list is thus found empty although the set holds 8.
        spec->isp_irqCount = 0;
      } else {
        spec->_state = ISP_STATE_BASE;
        spec->isp_baseCount = 0;
      }
      return ISP_UPDATE_OK;

    case TOK_OPEN:
      if (state == ISP_STATE_BASE) {
        spec->_state = ISP_STATE_BASE_LIST;
        return ISP_UPDATE_OK;
      }
      if (state == ISP_STATE_IRQ) {
        spec->_state = ISP_STATE_IRQ_LIST;
        return ISP_UPDATE_OK;
      }
      alert_msgOnce(2001, ISP_NAME);
      return ISP_UPDATE_MISPLACED_OPEN;

    case TOK_CLOSE:
      if (state == ISP_STATE_BASE_LIST) {
        spec->_state = ISP_STATE_START;
        // Without a vector table nothing is counted, so a filled list would look empty too. The
        // state is already back at START, and parsing can go on after the error.
        if (spec->isp_baseCount == 0 && haveVectorTable) {
          alert_msgOnce(2005);
          return ISP_UPDATE_EMPTY_BASE;
        }
        return ISP_UPDATE_OK;
      }
      if (state == ISP_STATE_IRQ_LIST) {
        spec->_state = ISP_STATE_START;
        // "irq(default)" leaves the count at 0, so the default flag is what shows that the list
        // was not empty.
        if (spec->isp_irqCount == 0 && !spec->isp_default && haveVectorTable) {
          alert_msgOnce(2004);
          return ISP_UPDATE_EMPTY_IRQ;
        }
        return ISP_UPDATE_OK;
      }
      alert_msgOnce(2001, ISP_NAME);
      return ISP_UPDATE_MISPLACED_CLOSE;

    case TOK_NUMBER: {
      // strtoull yields the largest 64-bit value on overflow, so an overlong base still fails the
      // upper limit below and does not wrap into range.
      const uint64_t value = strtoull(token, nullptr, 10);
      if (state == ISP_STATE_BASE_LIST) {
        // A base beyond the 32-bit address space is no more a base of
        // the device than one below the minimum.
        if (value < minBase || value > 0xFFFFFFFFu) {
          alert_msgOnce(2011, token);
          return ISP_UPDATE_BAD_BASE;
        }
        // The range check above applies to every device; duplicates and storage matter only with a
        // vector table.
        if (haveVectorTable) {
          if (numset_contains(spec->isp_baseAddrs, value)) {
            alert_msgOnce(2007, token);
            return ISP_UPDATE_DUP_BASE;
          }
          numset_add(spec->isp_baseAddrs, value);
          spec->isp_baseCount++;
        }
        return ISP_UPDATE_OK;
      }
      if (state == ISP_STATE_IRQ_LIST) {
        if (numset_contains(spec->isp_irqs, value)) {
          alert_msgOnce(2006, token);
          return ISP_UPDATE_DUP_IRQ;
        }
        if (haveVectorTable) {
          if (!numset_contains(irqSet, value)) {
            alert_msg(2008, token);
            return ISP_UPDATE_UNKNOWN_IRQ;
          }
          numset_add(spec->isp_irqs, value);
          spec->isp_irqCount++;
        }
        return ISP_UPDATE_OK;
      }
      alert_msgOnce(2009, ISP_NAME, token);
      return ISP_UPDATE_MISPLACED_NUMBER;
    }

    case TOK_SOURCE:
      if (state == ISP_STATE_IRQ_LIST) {
        // Names resolve to numbers before the duplicate test: if a source has number 5, giving
        // both 5 and its name is a duplicate. No check against irqSet is needed, as a known name
        // was registered together with its number.
        const uint32_t irq = isp_getINTSRC(token);
        if (numset_contains(spec->isp_irqs, irq)) {
          alert_msgOnce(2006, token);
          return ISP_UPDATE_DUP_IRQ;
        }
        numset_add(spec->isp_irqs, irq);
        spec->isp_irqCount++;
        return ISP_UPDATE_OK;
      }
      alert_msgOnce(2010, token);
      return ISP_UPDATE_MISPLACED_SOURCE;

    case TOK_DEFAULT:
      if (state != ISP_STATE_IRQ_LIST) {
        alert_msgOnce(2000, ISP_NAME, token);
        return ISP_UPDATE_MISPLACED_KEYWORD;
      }
      // Accepted but not recorded, in line with the numbers of a device without a vector table.
      if (!haveVectorTable) return ISP_UPDATE_OK;
      if (spec->isp_default) {
        alert_msgOnce(2003, ISP_NAME, token);
        return ISP_UPDATE_DUP_DEFAULT;
      }
      spec->isp_default = 1;
      return ISP_UPDATE_OK;

    default:
      // Elsewhere an unknown word raises no alert and changes nothing; the result just tells the
      // caller that the token does not belong to the specifier.
      if (state == ISP_STATE_IRQ_LIST && haveVectorTable) {
        alert_msg(2008, token);
        return ISP_UPDATE_UNKNOWN_IRQ_NAME;
      }
      return ISP_UPDATE_NOT_ISP;
  }
}

int isp_finish(isp *spec) {
  if (spec == nullptr) return ISP_UPDATE_BAD_ARGS;
  const uint32_t state = spec->_state;
  // Set before the checks, so the record is closed even when an error is returned, and a second
  // call returns ISP_UPDATE_OK.
  spec->_state = ISP_STATE_FINISHED;
  switch (state) {
    case ISP_STATE_BASE_LIST:
    case ISP_STATE_IRQ_LIST:
      alert_msgOnce(194);
      return ISP_UPDATE_CLOSE_EXPECTED;
    case ISP_STATE_BASE:
    case ISP_STATE_IRQ:
      alert_msgOnce(317);
      return ISP_UPDATE_OPEN_EXPECTED;
    default:
      return ISP_UPDATE_OK;
  }
}

static bool is_blank(const isp *s) {
  return !s->isp_lowPriority && !s->isp_highPriority && !s->isp_default &&
         numset_isEmpty(s->isp_irqs) && numset_isEmpty(s->isp_baseAddrs);
}

uint32_t isp_compare(const isp *l, const isp *r) {
  // A blank specifier states nothing, so it agrees with any other; no bit is set, not even for
  // differing sets.
  if (l == r || l == nullptr || r == nullptr || is_blank(l) || is_blank(r)) return ISP_CMP_OK;
  uint32_t result = ISP_CMP_OK;
  if ((l->isp_lowPriority && r->isp_highPriority) || (l->isp_highPriority && r->isp_lowPriority))
    result |= ISP_CMP_PRIORITY;
  if (!l->isp_default != !r->isp_default) result |= ISP_CMP_DEFAULT;
  if (!numset_queryEqual(l->isp_irqs, r->isp_irqs)) result |= ISP_CMP_IRQ;
  if (!numset_queryEqual(l->isp_baseAddrs, r->isp_baseAddrs)) result |= ISP_CMP_BASE;
  // Independent of the equality bits: sets {1,2} and {2,3} give 4 + 16 = 20, while equal sets {2}
  // and {2} still give 16. A nonzero result alone does not mean a difference.
  if (numset_queryIntersect(l->isp_irqs, r->isp_irqs)) result |= ISP_CMP_IRQ_INTR;
  if (numset_queryIntersect(l->isp_baseAddrs, r->isp_baseAddrs)) result |= ISP_CMP_BASE_INTR;
  return result;
}

// Also true between "irq" or "base" and its "(", when the specifier is just as incomplete.
static bool in_list(const isp *s) {
  return s->_state != ISP_STATE_START && s->_state != ISP_STATE_FINISHED;
}

// Adds r to l and leaves r's flags and sets as they are. Callers must rule out opposite priorities
// with isp_compare first and pass no half-parsed list. The per-list counts are not merged, since
// they matter only until the closing parenthesis.
void isp_merge(isp *l, const isp *r) {
  if (l == nullptr || r == nullptr || l == r) return;
  DB_ASSERT(!(isp_compare(l, r) & ISP_CMP_PRIORITY));
  DB_ASSERT(!in_list(l) && !in_list(r));
  l->isp_lowPriority |= r->isp_lowPriority;
  l->isp_highPriority |= r->isp_highPriority;
  l->isp_default |= r->isp_default;
  numset_union(l->isp_irqs, r->isp_irqs);
  numset_union(l->isp_baseAddrs, r->isp_baseAddrs);
}

const char *isp_toString(const isp *spec) {
  const char *text = cache_string(" ");
  if (spec->isp_lowPriority) text = cache_concat(text, "low_priority ");
  if (spec->isp_highPriority) text = cache_concat(text, "high_priority ");
  if (spec->isp_default || !numset_isEmpty(spec->isp_irqs)) {
    text = cache_concat(text, "irq (");
    if (spec->isp_default) text = cache_concat(text, " default ");
    // The iteration position belongs to the set, not to this function, so walks over one set must
    // not be nested, even through a const specifier.
    numset_iterReset(spec->isp_irqs);
    while (numset_iterDone(spec->isp_irqs, numset_iterHasNext(spec->isp_irqs)))
      text = cache_printf("%s %u ", text, static_cast<unsigned>(numset_iterNext(spec->isp_irqs)));
    text = cache_concat(text, ") ");
  }
  if (haveVectorTable) {
    text = cache_concat(text, "base (");
    // With no base given the minimum base is written, so the text names a base whenever a vector
    // table exists.
    if (numset_isEmpty(spec->isp_baseAddrs)) {
      text = cache_printf(" %s %u ", text, minBase);
    } else {
      numset_iterReset(spec->isp_baseAddrs);
      while (numset_iterDone(spec->isp_baseAddrs, numset_iterHasNext(spec->isp_baseAddrs)))
        text = cache_printf(" %s %u ", text,
                            static_cast<unsigned>(numset_iterNext(spec->isp_baseAddrs)));
    }
    text = cache_concat(text, ") ");
  }
  return text;
}

// The format must take the text so far as %s, then an unsigned number: "%s %u" over 3 and 7 yields
// " 3 7". Every result starts with a blank, which is why the trace formats in isp_dump have none
// before %s.
static const char *numbers_text(numset *s, const char *format) {
  const char *text = cache_string("");
  if (numset_isEmpty(s)) return cache_string(" <none>");
  numset_iterReset(s);
  while (numset_iterDone(s, numset_iterHasNext(s)))
    text = cache_printf(format, text, static_cast<unsigned>(numset_iterNext(s)));
  return text;
}

void isp_dump(const isp *spec, const char *file, int line) {
  // Leaves before any text is built, so a dump costs little while tracing is off.
  if (!ZVDEBUG_TRACING()) return;
  tracef(file, line, "Interrupt Specifier: 0x%p", static_cast<const void *>(spec));
  if (spec == nullptr) return;
  tracef(file, line, "\tunique     : %u", spec->isp_unique);
  tracef(file, line, "\tlo pri     : %d", spec->isp_lowPriority ? 1 : 0);
  tracef(file, line, "\thi pri     : %d", spec->isp_highPriority ? 1 : 0);
  tracef(file, line, "\tdefault    : %d", spec->isp_default ? 1 : 0);
  tracef(file, line, "\tIRQs       :%s", numbers_text(spec->isp_irqs, "%s %u"));
  tracef(file, line, "\tBase Addrs :%s", numbers_text(spec->isp_baseAddrs, "%s 0x%X"));
}
