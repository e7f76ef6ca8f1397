// lkplace: the placement pass, the -P options and the default placement.
#include "lkplace.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "alert.h"
#include "lkcallgraph.h"
#include "lkmap.h"
#include "lkoptions.h"
#include "lkoutput.h"
#include "lkpsect.h"
#include "lkranges.h"
#include "lkreader.h"
#include "lksymout.h"
#include "lksymtab.h"
#include "lkunits.h"
#include "msgids.h"

// Gives psects their link and load addresses and defines the symbols that depend on them.
// link_allocate drives the pass: it lays out commons, merges local psects, builds the free ranges,
// applies the -P options, runs the automatic allocation and lets place_default take what is left.
// lk_place holds the link and load counters, the scale and the current placement kinds, which
// carry over from one psect or -P item to the next, so the order of placement decides the
// addresses. ps_state keeps a psect from being placed twice.
LinkPlace lk_place;

namespace {

// Rounds up to a multiple of a power-of-two alignment (by masking).  The
// alignment is a product of a scale and an alignment and may exceed 32 bits.
uint32_t alignMask(uint32_t value, uint64_t align) {
  // With value 0x1003 and alignment 0x10 the sum is 0x1012 and the mask leaves 0x1010. An
  // alignment of 0 or 1 changes nothing. The sum is formed in 64 bits, so it cannot wrap before
  // the mask is applied.
  if (align <= 1) return value;
  return static_cast<uint32_t>((value + align - 1) & ~(align - 1));
}

// Rounds up to a multiple of any alignment (by division).
uint32_t alignDivide(uint32_t value, uint64_t align) {
  // Works where the mask does not: value 10 with alignment 3 leaves a rest of 1 and gives 12.
  if (align <= 1) return value;
  uint64_t rest = value % align;
  return static_cast<uint32_t>(rest ? value + (align - rest) : value);
}

bool misaligned(uint32_t value, uint64_t align) { return align > 1 && value % align != 0; }

// A ps_reloc of 0 means no alignment; returning 1 keeps the products with the scale usable.
uint64_t alignOf(const LinkPsect *ps) { return ps->ps_reloc ? ps->ps_reloc : 1u; }
bool bigseg(const LinkPsect *ps) { return psect_is(ps, OBJ_PSECT_BIGSEG); }

// Moves the counters to a psect's scale: a change of scale restarts the link
// counter at the load counter in the new scale.
void useScale(const LinkPsect *ps) {
  uint32_t scale = units_scale(ps);
  // With load 0x100 a change to scale 2 sets link to 0x200. While the scale stays the same, the
  // two counters may drift apart freely.
  if (scale != lk_place.scale) {
    lk_place.link = scale * lk_place.load;
    lk_place.scale = scale;
  }
}

void alignCounters(const LinkPsect *ps) {
  uint64_t a = alignOf(ps);
  // The link counter runs scale times as fast as the load counter, so with scale 2 and alignment 4
  // link is rounded to 8 and load to 4.
  lk_place.link = alignMask(lk_place.link, units_scale(ps) * a);
  if (!bigseg(ps)) lk_place.load = alignMask(lk_place.load, a);
}

void markPlaced(LinkPsect *ps) {
  uint32_t bytes = units_scaledBytes(ps->ps_total, ps);
  // ps_link, ps_load and ps_total must be final here, because the high-water mark and the range
  // taken from the free list are computed from them.
  uint32_t end = ps->ps_link + ps->ps_total;
  if (end > lk_place.highWater) lk_place.highWater = end;
  ps->ps_state = PS_PLACED;
  ranges_removePlaced(ps->ps_load, bytes, ps);
}

// A -P placed psect's segment: the last segment grows when both kinds are
// Catenate and it ends (rounded up to the psect's alignment) at the
// psect's load address; otherwise a new segment.
void segmentFor(LinkPsect *ps) {
  uint32_t bytes = units_scaledBytes(ps->ps_total, ps);
  if (lk_place.linkKind == PLACE_CATENATE && lk_place.loadKind == PLACE_CATENATE &&
      !lk_ps.segments.empty()) {
    LinkSegment &last = lk_ps.segments.back();
    uint32_t rounded = alignMask(last.sg_length, alignOf(ps));
    // With sg_load 0x100, sg_length 0x35 and alignment 4 the rounded length is 0x38, so a psect
    // loaded at 0x138 extends the segment. The padding becomes part of its length, and the psect
    // shares the segment's selector.
    if (last.sg_load + rounded == ps->ps_load) {
      last.sg_length = rounded + bytes;
      ps->ps_selector = last.sg_selector;
      return;
    }
  }
  new_segment(segment_of(ps), ps);
}

// ---------------------------------------------------------------------------
// -P options

struct PItem {
  const std::string *text = nullptr;
  const char *p = nullptr;
};

bool nameEnd(char c) { return c == '\0' || strchr("%+,/=", c) != nullptr; }

std::string readName(const char *&p) {
  const char *start = p;
  while (!nameEnd(*p)) ++p;
  // p is left on the delimiter, which the caller tests to see what follows. The name may be empty.
  return std::string(start, p);
}

// A name of letters, digits and "_" that starts with a letter, else "".
std::string readIdentifier(const char *p, const char *&end) {
  // p itself does not move; the caller takes over `end` only when the name is known, and may
  // otherwise read the same text as a number.
  end = p;
  if (!isalpha(static_cast<unsigned char>(*p))) return "";
  while (isalnum(static_cast<unsigned char>(*end)) || *end == '_') ++end;
  return std::string(p, end);
}

LinkSym *findPsectName(const std::string &name) {
  LinkSym *s = sym_find(name, SY_ISPSECT);
  // Module-local psects cannot be named in an option, since several modules may have one of the
  // same name.
  return s && (s->sy_flags & SY_GLOBAL) ? s : nullptr;
}
LinkSym *findClassName(const std::string &name) {
  return name.empty() ? nullptr : sym_find(name, SY_ISGROUP);
}

// Joins psects named after "+" to the item's psect: each goes right after
// what the psect holds so far.
void joinPsects(LinkSym *first, const char *&p) {
  // A letter after "+" means a psect to join; anything else is left for the minimum address, which
  // starts with the same sign.
  while (*p == '+' && isalpha(static_cast<unsigned char>(p[1]))) {
    ++p;
    std::string name = readName(p);
    LinkSym *s = findPsectName(name);
    if (!s) alert_fatal(msg::psect_was_never_defined_or_is, name.c_str());
    if (s->sy_flags & OBJ_PSECT_ABS) {
      alert_msg(msg::attempt_to_position_absolute_psect_is, name.c_str());
      continue;
    }
    // The item's own psect is still unplaced at this point, so joining it to itself needs a test
    // of its own.
    if (s->sy_ps->ps_state != PS_UNPLACED || s == first) {
      alert_msg(msg::origin_of_psect_is_defined_more, name.c_str());
      continue;
    }
    LinkPsect *fp = first->sy_ps;
    // For a joined psect ps_link is an offset, not an address. If the first psect holds 0x40 bytes
    // and this one 0x10, the offset is 0x40 and the total becomes 0x50. Marking it placed keeps
    // later steps from giving it a place of its own.
    s->sy_ps->ps_link = fp->ps_total;
    fp->ps_total += s->sy_ps->ps_total;
    s->sy_psect = first;
    s->sy_ps->ps_state = PS_PLACED;
  }
}

// A number of an option in address units of the psect, in bytes.
bool optionNumber(const char *&p, uint32_t &bytes, const LinkPsect *ps) {
  uint32_t units;
  if (!number_parse(p, units)) return false;
  bytes = units_toBytes(units, ps);
  return true;
}

// Places one psect of a -P item under the item's kinds.
void placePsect(LinkSym *name) {
  LinkPsect *ps = name->sy_ps;
  uint32_t scale = units_scale(ps);
  uint64_t a = alignOf(ps);
  uint32_t bytes = units_scaledBytes(ps->ps_total, ps);
  uint32_t delta = units_delta(ps);
  bool inClass = false;
  uint32_t classLink = 0, classLoad = 0;
  switch (lk_place.linkKind) {
    case PLACE_INCLASS:
      if (ps->ps_total && !(lk_place.linkName->sy_flags & SY_HAS_RANGES))
        alert_msg(msg::undefined_or_empty_class_used_to, name->sy_name.c_str());
      if (lk_place.link < lk_place.minimum) lk_place.link = lk_place.minimum;
      // On failure the psect gets no addresses here and the counters are not moved past it.
      if (!alloc_in_class(lk_place.linkName->sy_ps, ps, lk_place.minimum, classLink, classLoad,
                          lk_place.downward))
        return;
      inClass = true;
      break;
    case PLACE_AFTERPSECT: {
      const LinkPsect *after = lk_place.linkName->sy_ps;
      // Follows the end of the named psect in link addresses: link 0x200 and size 0x35 with an
      // alignment of 0x10 give 0x240, unless the minimum lies higher.
      lk_place.link =
          alignMask(std::max(lk_place.minimum, after->ps_link + after->ps_total), scale * a);
      break;
    }
    default:
      break;
  }
  uint32_t link = inClass ? classLink * delta : lk_place.link;
  // For "." the link address is replaced by the load address further down, and that one is checked
  // there.
  if (lk_place.linkKind != PLACE_DOT && !bigseg(ps) && misaligned(link, scale * a))
    alert_fatal(msg::psect_not_relocated_on_0x_byte, name->sy_name.c_str(), ps->ps_reloc);
  // The counters end up behind the psect just placed, so going down must also step back over the
  // previous one. From 0x1000 with scale 1 and previousSize 0, sizes 0x100 and 0x40 give 0xF00 and
  // then 0x1000 - 0x40 - 0x100 = 0xEC0, which ends where the first begins.
  if (lk_place.downward && lk_place.linkKind != PLACE_INCLASS) {
    lk_place.link -= ps->ps_total + lk_place.previousSize;
    link = lk_place.link;
    if (lk_place.loadKind != PLACE_INCLASS) lk_place.load -= bytes + lk_place.previousSize;
  }
  uint32_t load = lk_place.load;
  switch (lk_place.loadKind) {
    case PLACE_AFTERPSECT: {
      const LinkPsect *after = lk_place.loadName->sy_ps;
      // The same rule as for the link address, but with the load address and the scaled size of
      // the named psect.
      load = alignMask(
          std::max(lk_place.minimum, after->ps_load + units_scaledBytes(after->ps_total, after)),
          a);
      break;
    }
    case PLACE_ASLINK:
      // Divides by the scale and rounds up, in 64 bits so that the sum cannot wrap: link 0x201
      // with scale 2 loads at 0x101.
      load = static_cast<uint32_t>((static_cast<uint64_t>(link) + scale - 1) / scale);
      break;
    case PLACE_INCLASS:
      // One allocation has already supplied both addresses when link and load name the same class;
      // a second request would look for space again.
      if (lk_place.linkKind == PLACE_INCLASS && lk_place.loadName == lk_place.linkName) {
        load = classLoad * delta;
        break;
      }
      if (!ps->ps_with.empty()) {
        alert_msg(msg::use_of_both_with_and_inclass);
        break;
      }
      ps->ps_state = PS_UNPLACED;
      // Overwrites classLink too, which does no harm because link was taken from it above.
      if (!alloc_in_class(lk_place.loadName->sy_ps, ps, lk_place.minimum, classLink, classLoad,
                          lk_place.downward))
        return;
      inClass = true;
      load = classLoad * delta;
      break;
    default:
      break;
  }
  if (lk_place.linkKind == PLACE_DOT) link = load;
  if (!bigseg(ps) && misaligned(load, a))
    alert_fatal(msg::psect_not_loaded_on_0x_boundary, name->sy_name.c_str(), ps->ps_reloc);
  ps->ps_link = link;
  ps->ps_load = load;
  // segmentFor compares ps_load with the end of the last segment, so it must follow the
  // assignments. Psects given an address by a class skip it.
  if (!inClass) segmentFor(ps);
  // Both counters now stand at the end of the psect, where a Catenate item goes on.
  lk_place.link = link + ps->ps_total;
  lk_place.load = load + bytes;
  markPlaced(ps);
}

// Places the unplaced psects of a class one after the other.
void placeClass(LinkSym *clsName) {
  for (LinkPsect *ps : lk_ps.list) {
    if (ps->ps_class != clsName || ps->ps_state != PS_UNPLACED) continue;
    // The list also holds records that belong to class names; those have no data to place.
    if (!ps->ps_sym || !sym_isPsectName(ps->ps_sym)) continue;
    uint32_t scale = units_scale(ps);
    uint64_t a = alignOf(ps);
    // The size is rounded up, not just the start, so the counters are aligned for the next member:
    // 0x35 bytes with alignment 0x10 advance load by 0x40.
    uint32_t rounded = alignMask(units_scaledBytes(ps->ps_total, ps), a);
    uint32_t delta = units_delta(ps);
    bool inClass = false;
    uint32_t link, load;
    if (lk_place.linkKind == PLACE_INCLASS) {
      uint32_t l = 0, d = 0;
      // A member that finds no room is skipped and the remaining ones are still tried.
      if (!alloc_in_class(lk_place.linkName->sy_ps, ps, lk_place.minimum, l, d, false)) continue;
      inClass = true;
      link = l * delta;
      if (!bigseg(ps) && misaligned(link, scale * a))
        alert_fatal(msg::psect_not_relocated_on_0x_byte, psect_name(ps).c_str(), ps->ps_reloc);
      load = lk_place.loadKind == PLACE_INCLASS ? d * delta : lk_place.load;
    } else {
      if (lk_place.linkKind == PLACE_DOT) lk_place.link = lk_place.load * scale;
      lk_place.link = alignMask(lk_place.link, scale * a);
      link = lk_place.link;
      lk_place.link += rounded * scale;
      if (lk_place.loadKind == PLACE_ASLINK)
        lk_place.load = static_cast<uint32_t>((static_cast<uint64_t>(link) + scale - 1) / scale);
      load = lk_place.load;
    }
    // The load counter takes part unless the class supplied the load address too; a link address
    // from a class may be combined with consecutive load addresses.
    if (!inClass || lk_place.loadKind != PLACE_INCLASS) {
      if (!bigseg(ps)) load = alignMask(load, a);
      lk_place.load = load + rounded;
    }
    ps->ps_link = link;
    ps->ps_load = load;
    if (!inClass) segmentFor(ps);
    markPlaced(ps);
  }
}

// The link specification after "=": ".", a class, a psect or a number.
void linkSpecification(const char *&p, const LinkPsect *ps, bool &kindGiven) {
  lk_place.downward = false;
  if (*p == '-') {
    lk_place.downward = true;
    ++p;
  }
  if (*p == '.') {
    ++p;
    lk_place.linkKind = PLACE_DOT;
    // Returns without setting kindGiven, so an item with no "/" keeps the load kind in force
    // instead of taking "." for the load address as well.
    return;
  }
  const char *end;
  std::string id = readIdentifier(p, end);
  if (!id.empty()) {
    // A class wins over a psect of the same name. If neither exists, p still stands at the start
    // of the text and it is read as a number.
    if (LinkSym *cls = findClassName(id)) {
      lk_place.linkKind = PLACE_INCLASS;
      lk_place.linkName = cls;
      p = end;
      kindGiven = true;
      return;
    }
    if (LinkSym *after = findPsectName(id)) {
      lk_place.linkKind = PLACE_AFTERPSECT;
      lk_place.linkName = after;
      p = end;
      kindGiven = true;
      return;
    }
  }
  uint32_t value;
  if (!optionNumber(p, value, ps)) alert_fatal(msg::bad_psect_origin_format_in_p);
  lk_place.linkKind = PLACE_EXPLICIT;
  // Setting both counters makes the load address equal to the link address unless a "/" part says
  // otherwise.
  lk_place.link = lk_place.load = value;
  kindGiven = true;
}

// The load specification after "/".
void loadSpecification(const char *&p, LinkSym *name) {
  const LinkPsect *ps = name->sy_ps;
  // Makes boundSymbols define the "__B" symbol even if the load address turns out equal to the
  // link address.
  name->sy_marks |= MARK_LOAD_GIVEN;
  if (*p == '%') {
    ++p;
    uint32_t align;
    if (!optionNumber(p, align, ps)) alert_fatal(msg::missing_number_after_in_p_option);
    lk_place.loadKind = PLACE_CATENATE;
    // Starts from savedLoad because an explicit link address has overwritten the load counter by
    // now. A savedLoad of 0x105 with alignment 0x10 gives 0x110.
    lk_place.load = alignMask(lk_place.savedLoad, align);
  } else if (*p == '.') {
    ++p;
    // Each address would be defined by the other, leaving neither with a value.
    if (lk_place.linkKind == PLACE_DOT) alert_fatal(msg::link_and_load_address_can_t);
    lk_place.loadKind = PLACE_ASLINK;
    name->sy_marks &= ~MARK_LOAD_GIVEN;
  } else {
    const char *end;
    std::string id = readIdentifier(p, end);
    LinkSym *cls = id.empty() ? nullptr : findClassName(id);
    LinkSym *after = cls || id.empty() ? nullptr : findPsectName(id);
    uint32_t value;
    if (cls) {
      lk_place.loadKind = PLACE_INCLASS;
      lk_place.loadName = cls;
      p = end;
    } else if (after) {
      lk_place.loadKind = PLACE_AFTERPSECT;
      lk_place.loadName = after;
      p = end;
    } else if (optionNumber(p, value, ps)) {
      lk_place.loadKind = PLACE_EXPLICIT;
      lk_place.load = value;
    } else {
      // Nothing readable after "/" means the load address carries on where it stood before this
      // item.
      lk_place.loadKind = PLACE_CATENATE;
      lk_place.load = lk_place.savedLoad;
    }
  }
  if (*p == '+' && !isalpha(static_cast<unsigned char>(p[1]))) {
    ++p;
    uint32_t minimum;
    if (!optionNumber(p, minimum, ps)) alert_fatal(msg::bad_minimum_address_format_in_p);
    if (lk_place.load < minimum) lk_place.load = minimum;
  }
}

// One item of a -P option; false when the option cannot be read further.
bool placeItem(const std::string &text, const char *&p) {
  std::string name = readName(p);
  LinkSym *sym = findPsectName(name);
  LinkSym *cls = sym ? nullptr : findClassName(name);
  if (!sym && !cls) alert_fatal(msg::psect_was_never_defined_or_is, name.c_str());
  LinkSym *item = sym ? sym : cls;
  // An item that cannot be placed is still read to its end, so the counters and kinds it sets
  // apply to the items after it.
  bool placeable = true;
  if (sym && (sym->sy_flags & OBJ_PSECT_ABS)) {
    alert_msg(msg::attempt_to_position_absolute_psect_is, name.c_str());
    placeable = false;
  } else if (sym && sym->sy_ps->ps_state != PS_UNPLACED) {
    alert_msg(msg::origin_of_psect_is_defined_more, name.c_str());
    placeable = false;
  }
  if (sym) joinPsects(sym, p);
  LinkPsect *ps = item->sy_ps;
  // The scale comes first because the alignment of the link counter depends on it, and savedLoad
  // is taken after both so that a "/" part returns to an aligned load counter.
  useScale(ps);
  alignCounters(ps);
  lk_place.savedLoad = lk_place.load;
  lk_place.minimum = 0;
  bool kindGiven = false;
  if (*p == '=') {
    ++p;
    linkSpecification(p, ps, kindGiven);
  }
  if (*p == '+' && !isalpha(static_cast<unsigned char>(p[1]))) {
    ++p;
    uint32_t minimum;
    if (!optionNumber(p, minimum, ps)) alert_fatal(msg::bad_minimum_address_format_in_p);
    lk_place.minimum = minimum;
    if (lk_place.link < minimum) {
      lk_place.link = minimum;
      // If a "/" follows, the load address is left to that part, which has a minimum of its own.
      if (*p != '/' && lk_place.load < minimum) lk_place.load = minimum;
    }
  }
  if (*p == '%') {
    ++p;
    uint32_t align;
    // Zero is refused here, and the rounding is by division, so the number need not be a power of
    // two. Link and load both restart at the rounded link counter.
    if (!optionNumber(p, align, ps) || align == 0)
      alert_fatal(msg::missing_number_after_in_p_option);
    lk_place.linkKind = lk_place.loadKind = PLACE_CATENATE;
    lk_place.link = lk_place.load = alignDivide(lk_place.link, align);
    kindGiven = false;
  }
  if (*p == '/') {
    ++p;
    loadSpecification(p, item);
  } else if (kindGiven) {
    lk_place.loadKind = lk_place.linkKind;
    lk_place.loadName = lk_place.linkName;
  }
  if (placeable) {
    if (sym)
      placePsect(sym);
    else
      placeClass(cls);
  }
  lk_place.previousSize = sym ? units_scaledBytes(sym->sy_ps->ps_total, sym->sy_ps) : 0;
  // An explicit address serves one item: after "a=" with a number, a following plain "b" goes
  // right behind a. A class or "." stays in force for the items that follow.
  auto settle = [&](PlaceKind &kind) {
    if (kind == PLACE_EXPLICIT || (sym && kind == PLACE_AFTERPSECT)) kind = PLACE_CATENATE;
  };
  settle(lk_place.linkKind);
  settle(lk_place.loadKind);
  // A comma with nothing after it falls through to the format message.
  if (*p == ',') {
    ++p;
    if (*p) return true;
  } else if (*p == '\0') {
    return false;
  }
  alert_msg(msg::bad_p_format, text.c_str(), p);
  return false;
}

}  // namespace

void place_by_p_options() {
  for (const std::string &text : lk_opt.placements) {
    // Counters and kinds are not reset between options, so a later -P goes on where the one before
    // stopped.
    const char *p = text.c_str();
    while (placeItem(text, p)) {}
  }
}

void place_default(LinkPsect *ps) {
  if (ps->ps_state != PS_UNPLACED) alert_fatal(msg::psect_re_orged, psect_name(ps).c_str());
  // An absolute psect keeps the addresses it has; it is just marked as placed and does not move
  // the counters.
  if (!psect_is(ps, OBJ_PSECT_ABS)) {
    LinkSym *owner = ps->ps_sym;
    // Empty psects give no message, nor do those already reported for exceeding their size or
    // address limit.
    if (ps->ps_total && !(owner->sy_marks & MARK_PLACE_FAILED)) {
      std::string where = reader_moduleLabel(owner->sy_file, owner->sy_module);
      alert_msg(msg::psect_not_specified_in_p_option, owner->sy_name.c_str(), where.c_str());
    }
    useScale(ps);
    alignCounters(ps);
    ps->ps_link = lk_place.link;
    ps->ps_load = lk_place.load;
    lk_place.link += ps->ps_total;
    lk_place.load += units_scaledBytes(ps->ps_total, ps);
  }
  markPlaced(ps);
}

// ---------------------------------------------------------------------------
// link_allocate

namespace {

void layOutCommons() {
  bool any = false;
  for (LinkSym *s : lk_sym.slots) {
    if (!s || !sym_isPlain(s) || sym_kind(s) != SYK_COMM) continue;
    LinkSym *psect = s->sy_psect ? s->sy_psect : lk_sym.absPsect;
    LinkPsect *ps = psect->sy_ps;
    uint32_t size = s->sy_value;
    uint32_t a = ps->ps_reloc;
    bool big = (psect->sy_flags & OBJ_PSECT_BIGSEG) != 0;
    // Done once per psect, before its first common, so that the commons start on the psect's
    // alignment. Later ones count from the same ps_total.
    if (ps->ps_common == 0 && a && !big) ps->ps_total = alignDivide(ps->ps_total, a);
    if (!big) {
      // A common needs no more alignment than its own size. With total 0x13 and alignment 4,
      // commons of 1 and 4 bytes get offsets 0x14 and 0x18: the first starts the area at 0x14, and
      // the second is rounded from 1 to 4 within it.
      uint32_t m = std::min(a, size);
      if (m) ps->ps_common = alignDivide(ps->ps_common, m);
    }
    // Until here sy_value was the size of the common, saved in `size`; from now on it is an offset
    // in the psect.
    s->sy_value = ps->ps_total + ps->ps_common;
    s->sy_psect = psect;
    ps->ps_common += size;
    ps->ps_size = ps->ps_common;
    s->sy_flags = SY_GLOBAL;
    any = true;
  }
  if (any) psect_addContributions();
  lk_place.commonsLaidOut = any;
}

// Merges the module-local psects of one name (and class, size and
// alignment limits) into shared psects, as long as they fit the maximum
// size.
void mergeLocalPsects() {
  // A copy is walked, so changes to lk_ps.list during the loop cannot disturb it.
  std::vector<LinkPsect *> records = lk_ps.list;
  for (LinkPsect *ps : records) {
    LinkSym *owner = ps->ps_sym;
    if (!owner || !sym_isPsectName(owner) || (owner->sy_flags & (SY_GLOBAL | SY_MERGED))) continue;
    if (owner->sy_psect) continue;
    // Psects of a class with address ranges stay separate and can be fitted into the ranges one by
    // one.
    if (ps->ps_class && (ps->ps_class->sy_flags & SY_HAS_RANGES)) continue;
    LinkSym *into = nullptr;
    for (LinkSym *m : lk_place.merged) {
      LinkPsect *mp = m->sy_ps;
      if (m->sy_name == owner->sy_name && mp->ps_class == ps->ps_class &&
          mp->ps_maxsize == ps->ps_maxsize && mp->ps_reloc == ps->ps_reloc &&
          static_cast<uint64_t>(mp->ps_total) + ps->ps_total <= mp->ps_maxsize) {
        into = m;
        break;
      }
    }
    if (into) {
      // The piece goes to the end of the merged psect: a total of 0x20 and a piece of 8 bytes give
      // offset 0x20 and a new total of 0x28.
      ps->ps_link = into->sy_ps->ps_total;
      into->sy_ps->ps_total += ps->ps_total;
      owner->sy_psect = into;
      ps->ps_state = PS_PLACED;
      continue;
    }
    LinkSym *m = sym_newMergedPsect(owner->sy_name, owner->sy_file, owner->sy_module);
    // The merged psect takes the local psect's record; the local name keeps
    // a record of its own that holds its offset in the merged psect (0).
    LinkPsect &piece = lk_sym.psectStore.emplace_back(*ps);
    piece.ps_sym = owner;
    piece.ps_link = 0;
    piece.ps_state = PS_PLACED;
    piece.ps_with.clear();
    // The pointer refers to an element inside psectStore, so that container must not move its
    // elements when it grows.
    owner->sy_ps = &piece;
    ps->ps_sym = m;
    m->sy_ps = ps;
    owner->sy_psect = m;
    lk_place.merged.push_back(m);
  }
}

// Defines a bound symbol of a psect unless it is defined already: `offset`
// relative to the psect.
void boundSymbol(const std::string &name, LinkSym *piece, uint32_t offset) {
  LinkSym *s = sym_find(name, 0);
  // A definition in the program takes precedence; a name that is unknown or merely referenced is
  // defined here.
  if (s && sym_kind(s) != SYK_EXTERN) return;
  // A psect joined into another one lies at its offset there.
  LinkSym *psect = sym_joinedTarget(piece);
  // A piece linked at 0x1040 inside a psect at 0x1000 adds 0x40. For a psect that is not joined
  // the difference is 0.
  offset += sym_psectLink(piece) - sym_psectLink(psect);
  s = sym_define_pass0(name, lk_sym.absPsect, offset, SY_GLOBAL);
  s->sy_psect = psect;
  // The final values of symbols of absolute psects get no link address.
  if (psect->sy_flags & OBJ_PSECT_ABS) s->sy_value = psect->sy_ps->ps_link + offset;
}

void classBoundSymbol(const std::string &name, uint32_t value) {
  LinkSym *s = sym_find(name, 0);
  // Stricter than boundSymbol: the name must already be referenced, so unused class bounds do not
  // appear as symbols.
  if (!s || sym_kind(s) != SYK_EXTERN) return;
  sym_define_pass0(name, lk_sym.absPsect, value, SY_GLOBAL);
}

void boundSymbols(LinkPsect *ps) {
  LinkSym *owner = ps->ps_sym;
  if (!owner || owner == lk_sym.absPsect || !(owner->sy_flags & SY_GLOBAL)) return;
  const std::string &n = owner->sy_name;
  if (sym_isClassName(owner)) {
    classBoundSymbol("__L" + n, ps->ps_lo);
    classBoundSymbol("__H" + n, ps->ps_hi);
  } else if (sym_isPsectName(owner)) {
    boundSymbol("__L" + n, owner, 0);
    // The offset is the size, so the symbol marks the first address after the psect. ps_total must
    // therefore still hold the size when this runs.
    boundSymbol("__H" + n, owner, ps->ps_total);
  } else {
    return;
  }
  // The psect symbol stores load minus link modulo 2^32: with link 0x8000 and load 0x200, adding
  // the link address later gives 0x200 again.
  if (ps->ps_load != ps->ps_link || (owner->sy_marks & MARK_LOAD_GIVEN)) {
    if (sym_isPsectName(owner))
      boundSymbol("__B" + n, owner, ps->ps_load - ps->ps_link);
    else
      classBoundSymbol("__B" + n, ps->ps_load);
  }
}

void spaceSymbol(const std::string &name, uint32_t value) {
  LinkSym *s = sym_find(name, 0);
  if (s && sym_kind(s) != SYK_EXTERN) return;
  sym_define_pass0(name, lk_sym.absPsect, value, SY_GLOBAL);
}

// -R: an empty TEXT record that gives the psect's size.
void writeSizeRecord(LinkPsect *ps) {
  ObjRecordBuf buf;
  buf.order = lk_in.order;
  ObjText text;
  // The record has no data, so its offset field can carry the size.
  text.offset = ps->ps_total;
  text.psect = psect_name(ps);
  if (!objfmt_encodeText(buf, text)) {
    alert_msg(msg::linked_object_record_cannot_hold_the, "TEXT", text.psect.c_str());
    return;
  }
  out_write_buffer(buf);
}

void checkAndPlace(LinkPsect *ps) {
  LinkSym *owner = ps->ps_sym;
  bool isClass = owner && sym_isClassName(owner);
  uint32_t sizeUnits = units_sizeUnits(ps->ps_total, ps);
  if (!isClass) {
    // A limit of 0 means none. Exceeding the maximum size also stops the output, whereas exceeding
    // the address limit below just marks the psect.
    if (ps->ps_maxsize && ps->ps_maxsize < sizeUnits) {
      alert_msg(msg::psect_exceeds_max_size_0_h, owner->sy_name.c_str(),
                static_cast<unsigned long>(sizeUnits), static_cast<unsigned long>(ps->ps_maxsize));
      owner->sy_marks |= MARK_PLACE_FAILED;
      lk_out.suppressed = true;
    }
    uint32_t endUnits = units_fromBytes(units_scaledBytes(ps->ps_link, ps), ps) + sizeUnits;
    if (ps->ps_limit && ps->ps_limit < endUnits) {
      alert_msg(msg::psect_exceeds_address_limit_0_h, owner->sy_name.c_str(),
                static_cast<unsigned long>(endUnits), static_cast<unsigned long>(ps->ps_limit));
      owner->sy_marks |= MARK_PLACE_FAILED;
    }
  }
  if (!lk_opt.relocatable) {
    if (ps->ps_state == PS_UNPLACED) {
      if (owner && (owner->sy_flags & OBJ_PSECT_ABS) && (owner->sy_flags & SY_PSECTBOUND)) {
        // The bounds fix both place and size: lo 0x20 and hi 0x30 give address 0x20 and size 0x10.
        // Reversed bounds give an empty psect.
        ps->ps_link = ps->ps_load = ps->ps_lo;
        ps->ps_total = ps->ps_hi >= ps->ps_lo ? ps->ps_hi - ps->ps_lo : 0;
        ps->ps_state = PS_PLACED;
      } else if (owner && (owner->sy_flags & OBJ_PSECT_NOTE)) {
        // A note psect has no address.
      } else if (!isClass) {
        place_default(ps);
      } else if (!(owner->sy_flags & SY_HAS_RANGES)) {
        // Members still unplaced are laid out together when the class record comes up. Joined
        // members are left out because they lie inside another psect.
        for (LinkPsect *member : lk_ps.list)
          if (member->ps_class == owner && member->ps_state == PS_UNPLACED && member->ps_sym &&
              !member->ps_sym->sy_psect)
            place_default(member);
      }
    }
    if (!lk_opt.symbolsOnly) boundSymbols(ps);
  } else if (!isClass) {
    writeSizeRecord(ps);
  }
  // The space bounds: the units taken by placed psects (an empty psect takes
  // none).
  if (!isClass && ps->ps_state != PS_UNPLACED && ps->ps_total && ps->ps_space < 5) {
    unsigned sp = ps->ps_space;
    uint32_t lo = units_fromBytes(units_scaledBytes(ps->ps_link, ps), ps);
    uint32_t hi = units_fromBytes(units_scaledBytes(ps->ps_link + ps->ps_total, ps), ps);
    // The first psect sets both bounds outright, so the initial contents of the arrays do not
    // enter the minimum and maximum.
    if (!lk_place.spaceUsed[sp]) {
      lk_place.spaceUsed[sp] = true;
      lk_place.spaceLow[sp] = lo;
      lk_place.spaceHigh[sp] = hi;
    } else {
      lk_place.spaceLow[sp] = std::min(lk_place.spaceLow[sp], lo);
      lk_place.spaceHigh[sp] = std::max(lk_place.spaceHigh[sp], hi);
    }
  }
  // Comes last because the limit checks, the placement, the bound symbols and the space bounds
  // above need the size.
  ps->ps_total = 0;
}

void segmentOverlaps() {
  const auto &segs = lk_ps.segments;
  for (size_t i = 0; i < segs.size(); ++i) {
    if (!segs[i].sg_length) continue;
    for (size_t j = i + 1; j < segs.size(); ++j) {
      if (!segs[j].sg_length || segs[i].sg_space != segs[j].sg_space) continue;
      // The ends are 64-bit and exclusive, so a segment reaching the top of the 32-bit range does
      // not wrap, and 0x100-0x1FF next to 0x200-0x2FF is no overlap.
      uint64_t a0 = segs[i].sg_load, a1 = a0 + segs[i].sg_length;
      uint64_t b0 = segs[j].sg_load, b1 = b0 + segs[j].sg_length;
      if (a0 < b1 && b0 < a1)
        alert_msg(msg::segment_overlaps_segment, segs[i].sg_name.c_str(),
                  static_cast<unsigned long>(a0), static_cast<unsigned long>(a1 - 1),
                  segs[j].sg_name.c_str(), static_cast<unsigned long>(b0),
                  static_cast<unsigned long>(b1 - 1));
    }
  }
}

}  // namespace

void link_allocate() {
  lk_place.link = lk_place.load = lk_place.savedLoad = 0;
  lk_place.minimum = lk_place.highWater = 0;
  lk_place.scale = 1;
  callgraph_complete();
  if (!lk_opt.avmapFile.empty()) avmap_read(lk_opt.avmapFile, lk_in.machine);
  // Runs before merging and placement, since commons add to the size of their psects.
  layOutCommons();
  for (LinkPsect *ps : lk_ps.list) {
    // Class addresses are multiplied by the delta, so a 0 would turn them into address 0.
    if (ps->ps_delta == 0) ps->ps_delta = 1;
    uint32_t base;
    // The limit can only get tighter: the base replaces it when it is lower or when no limit was
    // set.
    if (psect_spaceBase(ps->ps_space, base) && (!ps->ps_limit || base < ps->ps_limit))
      ps->ps_limit = base;
  }
  mergeLocalPsects();
  build_free_list();
  for (LinkPsect *ps : lk_ps.list)
    if (psect_is(ps, SY_PSECTBOUND))
      remove_range(lk_ranges.master, ps->ps_lo, ps->ps_hi, ps->ps_space);
  // The options come before the automatic allocation so that requested addresses are taken while
  // still free. A relocatable link assigns none.
  if (!lk_opt.relocatable) place_by_p_options();
  auto_allocate();
  sym_moveJoined();
  // Pieces joined into another psect are placed and sized with it; they
  // get their bound symbols, and pass 2 measures their data again.
  for (LinkPsect *ps : std::vector<LinkPsect *>(lk_ps.list)) {
    if (!ps->ps_sym) continue;
    if (!ps->ps_sym->sy_psect) {
      checkAndPlace(ps);
      continue;
    }
    // The bounds use ps_total, so the symbols come before it is cleared.
    if (!lk_opt.relocatable && !lk_opt.symbolsOnly) boundSymbols(ps);
    ps->ps_total = 0;
  }
  // The bounds are complete only after the loop above has seen the whole list.
  for (unsigned sp = 0; sp < 5; ++sp) {
    if (!lk_place.spaceUsed[sp]) continue;
    spaceSymbol("__Lspace_" + std::to_string(sp), lk_place.spaceLow[sp]);
    spaceSymbol("__Hspace_" + std::to_string(sp), lk_place.spaceHigh[sp]);
  }
  for (const SpaceUsage &u : lk_ranges.spaceUsage)
    spaceSymbol("__S" + std::to_string(u.space), u.end);
  // Follows the last symbol definition of the pass, so the space and bound symbols are included.
  sym_finishValues();
  symout_globalWalk();
  map_tmfSymbols();
  if (!lk_opt.relocatable) sym_finishLines();
  if (lk_opt.segments) write_segments();
  symout_headers();
  map_tmfSegments();
  // Compares the lengths kept in the segments, because the psect totals have been cleared by now.
  segmentOverlaps();
  map_psectHeader();
}
