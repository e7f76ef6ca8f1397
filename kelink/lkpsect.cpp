// lkpsect: psect records, class options, contributions and segments.
#include "lkpsect.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>

#include "alert.h"
#include "lkoptions.h"
#include "lkmap.h"
#include "lkoutput.h"
#include "lkranges.h"
#include "lkreader.h"
#include "lksymtab.h"
#include "lkunits.h"
#include "msgids.h"

// Collects the psect, class and space base data of object records and class options in the records
// reached through lk_ps, then groups placed psects into segments. While a module is read, its TEXT
// records grow ps_size; the end of the module folds that into ps_total, so until then ps_total is
// the offset of the module's own piece. Options come before the records they affect: xpsect_record
// looks at class ranges and at the names from pnames_collect to decide whether a psect is split
// per module. After placement, assign_segment joins each placed psect to a segment or starts one,
// and write_segments emits the table.
LinkPsects lk_ps;

// Both the owner and the list keep plain pointers to the new record, so psectStore must not move
// its elements as it grows. The alignment starts at 1 because later records only ever raise it.
LinkPsect *psect_newRecord(LinkSym *owner, uint8_t scale) {
  LinkPsect &ps = lk_sym.psectStore.emplace_back();
  ps.ps_sym = owner;
  ps.ps_scale = scale;
  ps.ps_reloc = 1;
  owner->sy_ps = &ps;
  lk_ps.list.push_back(&ps);
  return &ps;
}

// Right only until psect_addContributions runs for the module: after earlier modules of 0x10 and
// 0x20 bytes the third piece starts at 0x30. Overlaid pieces all start at 0.
uint32_t psect_moduleOffset(const LinkSym *psectName) {
  if (!psectName || !psectName->sy_ps || (psectName->sy_flags & OBJ_PSECT_OVRLD)) return 0;
  return psectName->sy_ps->ps_total;
}

// Leaves the address untouched when the space has no base.
bool psect_spaceBase(uint8_t space, uint32_t &address) {
  for (const SpaceBase &b : lk_ps.spaceBases) {
    if (b.space == space) {
      address = b.address;
      return true;
    }
  }
  return false;
}

namespace {

LinkSym *enterClass(const std::string &name) { return sym_enter(name, SY_ISGROUP | SY_GLOBAL); }

// The first class given stays; a different one later is reported and not taken.
void setClass(LinkSym *psect, LinkSym *cls) {
  LinkPsect *ps = psect->sy_ps;
  if (!ps->ps_class) {
    ps->ps_class = cls;
  } else if (ps->ps_class != cls) {
    alert_msg(msg::psect_can_t_be_in_classes, psect->sy_name.c_str(), cls->sy_name.c_str(),
              ps->ps_class->sy_name.c_str());
  }
}

}  // namespace

// ---------------------------------------------------------------------------
// Records of pass 0

void psect_record() {
  ObjPsect rec;
  if (!reader_decoded(objfmt_decodePsect(reader_body(), lk_in.order, rec), OBJ_PSECT)) return;
  // The name space bits of the record are masked out, so the name is entered as a psect whatever
  // the record says.
  LinkSym *s = sym_enter(rec.name, (rec.flags & ~SY_NAMESPACE) | SY_ISPSECT);
  // A -C class fills only an empty ps_class. Once set here, it also wins over a different class
  // named by a later XPSECT record, which setClass reports.
  if ((rec.flags & SY_GLOBAL) && s->sy_ps && !s->sy_ps->ps_class) {
    for (const auto &option : lk_ps.classOptions) {
      if (option.first == rec.name) {
        s->sy_ps->ps_class = enterClass(option.second);
        break;
      }
    }
  }
}

void xpsect_record() {
  ObjXpsect xp;
  if (!reader_decoded(objfmt_decodeXpsect(reader_body(), lk_in.order, xp), OBJ_XPSECT)) return;
  ObjVersion version = reader_version();
  objfmt_xpsectGates(xp, version);
  LinkSym *psect = psect_enter(xp.name);
  LinkSym *cls = nullptr;
  if (xp.hasClass && !xp.className.empty()) {
    cls = enterClass(xp.className);
    LinkPsect *ps = psect->sy_ps;
    // A psect that already has a class, for example from -C, is not split, nor is one that a -P
    // option mentions, as that option has to find the psect whole. The class must have its ranges
    // by now, since the flag is tested here and not again later.
    if (!ps->ps_class && (cls->sy_flags & SY_HAS_RANGES) && !(psect->sy_flags & OBJ_PSECT_OVRLD) &&
        (psect->sy_flags & SY_GLOBAL) && !pnames_contains(xp.name) && lk_in.module) {
      // Each module's piece of a global psect of a class with ranges is a
      // psect of its own, placed on its own in the class.
      uint8_t scale = ps->ps_scale;
      // Dropping SY_GLOBAL makes the name local to the module. From here on the rest of the record
      // is merged into the local psect, and the global one keeps none of it.
      LinkSym *local = sym_enter(xp.name, (psect->sy_flags & ~SY_GLOBAL & SY_ENTER_MASK));
      local->sy_ps->ps_scale = scale;
      psect = local;
    }
    setClass(psect, cls);
  }
  // Fetched again because the split above may have switched to another psect.
  LinkPsect *ps = psect->sy_ps;
  if (objfmt_versionAtLeast(version, 3, 5) && xp.hasWith && !xp.with.empty()) {
    LinkSym *with = sym_find(xp.with, SY_ISPSECT);
    if (!with || !with->sy_ps) {
      alert_msg(msg::unknown_with_psect_referenced_by_psect, psect->sy_name.c_str());
    } else {
      // The relation is stored on the psect named by "with", so placing that one brings this one
      // along. Repeated records add no second entry.
      auto &list = with->sy_ps->ps_with;
      if (std::find(list.begin(), list.end(), ps) == list.end()) list.push_back(ps);
    }
  }
  // The smallest nonzero size wins: 0x100, then 0x80, then 0 leaves 0x80.
  if (xp.size && (!ps->ps_maxsize || xp.size < ps->ps_maxsize)) ps->ps_maxsize = xp.size;
  uint32_t reloc = xp.reloc;
  // For such a psect the alignment counts in steps of 64K, so 2 becomes 0x20000. The largest
  // alignment seen is kept.
  if (psect->sy_flags & OBJ_PSECT_BIGSEG) reloc *= 65536u;
  if (reloc > ps->ps_reloc) ps->ps_reloc = reloc;
  if (xp.selector) {
    if (ps->ps_selector && ps->ps_selector != xp.selector)
      alert_msg(msg::psect_selector_value_redefined, psect->sy_name.c_str());
    else
      ps->ps_selector = xp.selector;
  }
  // Type 0 in the psect means not set yet. A 0 arriving after a nonzero type counts as a
  // redefinition and is reported.
  if (xp.type == ps->ps_type || ps->ps_type == 0)
    ps->ps_type = xp.type;
  else
    alert_msg(msg::psect_type_redefined, psect->sy_name.c_str(), static_cast<unsigned>(ps->ps_type),
              static_cast<unsigned>(xp.type));
  if (ps->ps_space == 0 || ps->ps_space == xp.space) {
    // ps_space2 follows only while ps_space is still 0 and then stays fixed; it is the space whose
    // free ranges the psect normally uses up when placed.
    if (ps->ps_space == 0) ps->ps_space2 = xp.space;
    ps->ps_space = xp.space;
  } else {
    alert_msg(msg::psect_memory_space_redefined, psect->sy_name.c_str(),
              static_cast<unsigned>(ps->ps_space), static_cast<unsigned>(xp.space));
  }
  // A missing delta is read as 1 before the comparison, so it conflicts with an earlier 2.
  uint8_t delta = xp.delta ? xp.delta : 1;
  if (ps->ps_delta == 0 || ps->ps_delta == delta)
    ps->ps_delta = delta;
  else
    alert_msg(msg::psect_memory_delta_redefined, psect->sy_name.c_str(),
              static_cast<unsigned>(ps->ps_delta), static_cast<unsigned>(delta));
  // The class's limits are copied down as they stand at this record; a later change to the class
  // reaches the psect only through another record. The tighter size and the larger alignment win.
  if (LinkSym *c = ps->ps_class) {
    LinkPsect *cp = c->sy_ps;
    if (cp->ps_maxsize && (!ps->ps_maxsize || cp->ps_maxsize < ps->ps_maxsize))
      ps->ps_maxsize = cp->ps_maxsize;
    if (cp->ps_reloc > ps->ps_reloc) ps->ps_reloc = cp->ps_reloc;
    if (objfmt_versionAtLeast(version, 3, 3)) {
      // The class takes its space from its first psect that has one. A psect of space 0 never
      // conflicts with it.
      if (cp->ps_space == 0) {
        cp->ps_space = ps->ps_space;
        cp->ps_space2 = ps->ps_space;
      } else if (ps->ps_space && cp->ps_space != ps->ps_space) {
        alert_msg(msg::class_memory_space_redefined, c->sy_name.c_str(),
                  static_cast<unsigned>(cp->ps_space), static_cast<unsigned>(ps->ps_space));
      }
    }
  }
}

void psectlim_record() {
  ObjPsectLim lim;
  if (!reader_decoded(objfmt_decodePsectLim(reader_body(), lk_in.order, lim), OBJ_PSECTLIM)) return;
  LinkPsect *ps = psect_enter(lim.name)->sy_ps;
  // The smallest nonzero limit wins, first among the records and then against the class's limit.
  if (lim.limit && (!ps->ps_limit || lim.limit < ps->ps_limit)) ps->ps_limit = lim.limit;
  if (ps->ps_class) {
    uint32_t classLimit = ps->ps_class->sy_ps->ps_limit;
    if (classLimit && (!ps->ps_limit || classLimit < ps->ps_limit)) ps->ps_limit = classLimit;
  }
}

void psectbound_record() {
  ObjPsectBound b;
  if (!reader_decoded(objfmt_decodePsectBound(reader_body(), lk_in.order, b), OBJ_PSECTBOUND))
    return;
  LinkSym *s = sym_enter(b.name, (b.flags & ~SY_NAMESPACE) | SY_ISPSECT);
  if (!(s->sy_flags & OBJ_PSECT_ABS) || !(s->sy_flags & OBJ_PSECT_OVRLD)) return;
  LinkPsect *ps = s->sy_ps;
  // The flag tells the first record from later ones, since 0 is a possible bound and cannot stand
  // for "not set".
  if (!(s->sy_flags & SY_PSECTBOUND)) {
    ps->ps_lo = b.start;
    ps->ps_hi = b.end;
    s->sy_flags |= SY_PSECTBOUND;
  } else {
    ps->ps_lo = std::min(ps->ps_lo, b.start);
    ps->ps_hi = std::min(ps->ps_hi, b.end);
  }
}

void spacebase_record() {
  ObjSpaceBase sb;
  if (!reader_decoded(objfmt_decodeSpaceBase(reader_body(), lk_in.order, sb), OBJ_SPACEBASE))
    return;
  // One entry per space, holding the lowest address; psect_spaceBase relies on this by returning
  // its first match.
  for (SpaceBase &b : lk_ps.spaceBases) {
    if (b.space == sb.space) {
      if (sb.address < b.address) b.address = sb.address;
      return;
    }
  }
  lk_ps.spaceBases.push_back(SpaceBase{sb.space, sb.address});
}

// ---------------------------------------------------------------------------
// Contributions

bool text_contribution(ObjText &text) {
  // Cleared first, so that a malformed record does not leave the previous record's psect and
  // length behind.
  lk_ps.textPsect = nullptr;
  lk_ps.textDataLength = 0;
  std::span<const uint8_t> body = reader_body();
  ObjDecodeStatus st = objfmt_decodeText(body, lk_in.order, text);
  if (st != OBJ_DECODE_OK) {
    // The name runs to the end of the body (or the body does not hold the
    // offset): no data is left.
    int nameLength = body.size() > 4 ? static_cast<int>(body.size() - 4) : 0;
    alert_msgOnce(msg::text_record_has_bad_length_1, static_cast<int>(body.size()), 4, nameLength);
    return false;
  }
  LinkSym *psect = psect_piece(text.psect);
  LinkPsect *ps = psect->sy_ps;
  uint32_t end = text.offset + static_cast<uint32_t>(text.data.size());
  // In an absolute psect the offset is an address. With ps_link 0x100, 0x10 bytes at 0x120 end at
  // 0x130 and give a size of 0x30; data ending below ps_link adds nothing.
  if (psect->sy_flags & OBJ_PSECT_ABS) end = end >= ps->ps_link ? end - ps->ps_link : 0;
  // The size is the highest end reached, not a sum, so records may come in any order or overlap,
  // and gaps count.
  if (end > ps->ps_size) ps->ps_size = end;
  lk_ps.textPsect = psect;
  lk_ps.textDataLength = static_cast<uint32_t>(text.data.size());
  return true;
}

void text_pass1() {
  ObjText text;
  text_contribution(text);
}

// Pieces of 0x10 and 0x30 bytes total 0x40, or 0x30 when overlaid. Clearing ps_size is what lets
// the next module measure from 0; a second call without new TEXT changes nothing.
void psect_addContributions() {
  for (LinkPsect *ps : lk_ps.list) {
    if (psect_is(ps, OBJ_PSECT_OVRLD))
      ps->ps_total = std::max(ps->ps_total, ps->ps_size);
    else
      ps->ps_total += ps->ps_size;
    ps->ps_size = 0;
  }
}

namespace {

void endModule() {
  psect_addContributions();
  if (lk_in.module) {
    lk_in.module->sourceFile.clear();
    lk_in.module->sourceSeen = false;
  }
}

}  // namespace

void end_pass1() { endModule(); }

void end_pass2() {
  // Must run before endModule, while ps_size still holds this module's size and ps_total its
  // starting offset.
  map_module_psects(lk_in.inLibrary ? lk_in.moduleName : lk_in.fileName);
  endModule();
}

// ---------------------------------------------------------------------------
// Class options

void class_ranges_option(const char *spec) {
  const char *eq = strchr(spec, '=');
  if (!eq) alert_fatal(msg::bad_a_spec, spec);
  LinkSym *cls = enterClass(std::string(spec, eq));
  LinkPsect *cp = cls->sy_ps;
  const char *p = eq + 1;
  bool banked = false;  // from the first range with "/" on, only the load address moves
  // The class's ranges so far, for the no-op rule of each range added.
  RangeCover cover;
  // Ranges from an earlier option for the same class count too, so a range they already cover is
  // not added again.
  for (const RangeEntry &e : cp->ps_ranges) range_coverAdd(cover, e);
  for (;;) {
    if (*p == ',' || *p == '\0') alert_fatal(msg::missing_address_in_a_spec);
    uint32_t low, high, overrun, load, count = 1;
    std::string countText;  // the repeat count as written
    if (!number_parse(p, low)) alert_fatal(msg::bad_low_address_in_a_spec, p);
    if (*p != '-') alert_fatal(msg::expected_in_a_spec);
    ++p;
    if (!number_parse(p, high)) alert_fatal(msg::bad_high_address_in_a_spec, p);
    overrun = high;
    if (*p == '-') {
      ++p;
      if (!number_parse(p, overrun)) alert_fatal(msg::bad_overrun_address_in_a_spec, p);
    }
    load = low;
    if (*p == '/') {
      ++p;
      if (!number_parse(p, load)) alert_fatal(msg::bad_load_address_in_a_spec, p);
      // Stays on for the rest of the option. With low 0, high 0xFF, load 0x1000 and count 3, the
      // three ranges all link at 0 and load at 0x1000, 0x1100 and 0x1200.
      banked = true;
    }
    if (*p == 'x' || *p == 'X' || *p == '*') {
      ++p;
      const char *countAt = p;
      if (!number_parse(p, count)) alert_fatal(msg::bad_repeat_count_in_a_spec, p);
      countText.assign(countAt, p);
    }
    // The class joins the list once, at its first range; build_free_list walks the classes in this
    // order.
    if (!cp->ps_hasRanges) {
      cp->ps_hasRanges = true;
      lk_ps.classes.push_back(cp);
    }
    // Repeated ranges stay inside the 32-bit address space, and a class holds
    // no more ranges than any memory map needs: a count past either is no
    // count of ranges (the addresses would wrap and start over).
    uint64_t step64 = uint64_t{overrun} + 1 - low;
    // The last address of the last repeat, in 64 bits so that it cannot wrap unseen: low 0x1000,
    // overrun end 0x10FF and count 3 give 0x1000 + 0x200 + 0xFF = 0x12FF. A count of 0 is kept
    // from going negative, and adds no range.
    uint64_t lastTop = uint64_t{banked ? load : low} + step64 * (count - uint64_t{count != 0}) +
                       (uint64_t{overrun} - low);
    // The min keeps the subtraction from wrapping when the class is already full.
    if (count >
            LINK_MAX_CLASS_RANGES - std::min<size_t>(cp->ps_ranges.size(), LINK_MAX_CLASS_RANGES) ||
        (count > 1 && lastTop > 0xFFFFFFFFull))
      alert_fatal(msg::bad_repeat_count_in_a_spec, countText.c_str());
    for (uint32_t i = 0; i < count; ++i) {
      // add_range takes lengths, not end addresses. Low 0x100, high 0x1FF and overrun end 0x20F
      // give length 0x100 and overrun 0x10, and the next repeat starts at 0x210, past the overrun.
      add_range(cp->ps_ranges, cp, low, high + 1 - low, overrun - high, load, &cover);
      uint32_t step = overrun + 1 - low;
      if (!banked) {
        low += step;
        high += step;
        overrun += step;
      }
      load += step;
    }
    if (*p == ',') {
      ++p;
      continue;
    }
    if (*p != '\0') alert_fatal(msg::syntax_error_in_a_spec, p);
    break;
  }
  cls->sy_flags |= SY_HAS_RANGES;
}

void class_delta_option(const char *spec) {
  const char *eq = strchr(spec, '=');
  if (!eq) alert_fatal(msg::bad_d_spec, spec);
  uint32_t delta;
  if (!number_parseAll(eq + 1, delta)) alert_fatal(msg::bad_delta_value_in_d_spec);
  LinkSym *cls = enterClass(std::string(spec, eq));
  cls->sy_ps->ps_delta = static_cast<uint8_t>(delta);
  // Changes the arithmetic for the whole link: without it the range code takes every class delta
  // as 1, with it addresses are divided by the class's own delta.
  lk_ps.deltasGiven = true;
}

void class_limit_option(const char *spec) {
  const char *eq = strchr(spec, '=');
  if (!eq) alert_fatal(msg::missing_in_class_spec);
  LinkSym *cls = enterClass(std::string(spec, eq));
  LinkPsect *cp = cls->sy_ps;
  const char *p = eq + 1;
  // Fields may be left empty, so "100,,200" sets the size and the limit only. The smallest size
  // wins, but the largest alignment and limit; a size of 0 is fatal.
  for (int field = 0; field < 3; ++field) {
    if (*p && *p != ',') {
      uint32_t v;
      if (!number_parse(p, v) || (field == 0 && v == 0)) alert_fatal(msg::bad_size_in_s_option);
      if (field == 0 && (!cp->ps_maxsize || v < cp->ps_maxsize)) cp->ps_maxsize = v;
      if (field == 1 && v > cp->ps_reloc) cp->ps_reloc = v;
      if (field == 2 && v > cp->ps_limit) cp->ps_limit = v;
    }
    if (*p != ',') break;
    ++p;
  }
  if (*p) alert_fatal(msg::bad_size_in_s_option);
}

void psect_class_option(const char *spec) {
  const char *eq = strchr(spec, '=');
  if (!eq) alert_fatal(msg::missing_in_class_spec);
  std::string psect(spec, eq), cls(eq + 1);
  for (const auto &option : lk_ps.classOptions) {
    // The first -C for a psect stands, and a different class later is only reported.
    if (option.first != psect) continue;
    if (option.second != cls)
      alert_msg(msg::psect_can_t_be_in_classes, psect.c_str(), cls.c_str(), option.second.c_str());
    return;
  }
  lk_ps.classOptions.emplace_back(psect, cls);
}

void pnames_collect() {
  lk_ps.pnames.clear();
  for (const std::string &text : lk_opt.placements) {
    size_t start = 0;
    // The last token sets start to one past the text's size, which ends the loop. "text=0,data"
    // yields text and data; the 0 is dropped as a number.
    while (start <= text.size()) {
      size_t end = text.find_first_of("+,=", start);
      if (end == std::string::npos) end = text.size();
      std::string token = text.substr(start, end - start);
      start = end + 1;
      if (token.empty() || isdigit(static_cast<unsigned char>(token[0]))) continue;
      size_t cut = 0;
      while (cut < token.size() &&
             (isalnum(static_cast<unsigned char>(token[cut])) || token[cut] == '_'))
        ++cut;
      if (cut) lk_ps.pnames.push_back(token.substr(0, cut));
    }
  }
  // pnames_contains does a binary search, so the names must be sorted before it is used.
  std::sort(lk_ps.pnames.begin(), lk_ps.pnames.end());
}

bool pnames_contains(const std::string &name) {
  return std::binary_search(lk_ps.pnames.begin(), lk_ps.pnames.end(), name);
}

// ---------------------------------------------------------------------------
// Segments

uint32_t segment_selector(uint32_t index, const LinkPsect *ps, uint32_t load, uint32_t link) {
  // Without a segment spec the selector is the load address counted in steps of the psect's
  // alignment.
  if (!lk_opt.segments) return ps->ps_reloc ? load / ps->ps_reloc : load;
  uint32_t value = 0;
  // The spec is worked out strictly left to right from 0, with no precedence: "A/4+1" at load
  // 0x200 gives 0x80 and then 0x81. A letter replaces the value so far, and division by 0 gives 0.
  const char *p = lk_opt.segmentSpec.c_str();
  while (*p) {
    char c = *p++;
    uint32_t n;
    switch (c) {
      case 'A':
      case 'a':
        value = load;
        break;
      case 'K':
      case 'k':
        value = link;
        break;
      case 'N':
      case 'n':
        value = index & 0xFFFF;
        break;
      case '+':
      case '-':
      case '*':
      case 'x':
      case 'X':
      case '/':
        if (!number_parse(p, n)) alert_fatal(msg::bad_segment_selector, lk_opt.segmentSpec.c_str());
        if (c == '+')
          value += n;
        else if (c == '-')
          value -= n;
        else if (c == '/')
          value = n ? value / n : 0;
        else
          value *= n;
        break;
      default:
        alert_fatal(msg::bad_segment_selector, lk_opt.segmentSpec.c_str());
    }
  }
  return value;
}

void new_segment(const LinkSegment &segment, LinkPsect *ps) {
  LinkSegment s = segment;
  s.sg_seq = sym_nextSeq();
  // Segment names are kept apart by adding "%" and the new sequence number to a name already in
  // the table.
  for (const LinkSegment &other : lk_ps.segments) {
    if (other.sg_name == s.sg_name) {
      s.sg_name += "%" + std::to_string(s.sg_seq);
      break;
    }
  }
  lk_ps.segments.push_back(s);
  if (ps) ps->ps_selector = s.sg_selector;
}

LinkSegment segment_of(const LinkPsect *ps) {
  LinkSegment s;
  s.sg_length = units_scaledBytes(ps->ps_total, ps);
  s.sg_load = ps->ps_load;
  s.sg_link = ps->ps_link;
  s.sg_name = psect_name(ps);
  // A selector the psect already has is kept. Otherwise one is computed with the current segment
  // count as index, which is the position the segment gets if it is appended next.
  s.sg_selector = ps->ps_selector ? ps->ps_selector
                                  : segment_selector(static_cast<uint32_t>(lk_ps.segments.size()),
                                                     ps, ps->ps_load, ps->ps_link);
  s.sg_class = ps->ps_class ? ps->ps_class->sy_name : std::string();
  s.sg_space = ps->ps_space;
  s.sg_delta = static_cast<uint8_t>(units_delta(ps));
  return s;
}

// The psect must have its final addresses and ps_alloc by now. They widen the class's bounds, then
// the psect joins a segment, and its with psects follow.
void assign_segment(LinkPsect *ps) {
  if (ps->ps_class && ps->ps_alloc) {
    LinkPsect *cp = ps->ps_class->sy_ps;
    uint32_t end = ps->ps_link + ps->ps_alloc;
    // Low above high marks bounds that no psect has set yet.
    if (cp->ps_lo > cp->ps_hi) {
      cp->ps_lo = ps->ps_link;
      cp->ps_hi = end;
    } else {
      cp->ps_lo = std::min(cp->ps_lo, ps->ps_link);
      cp->ps_hi = std::max(cp->ps_hi, end);
    }
  }
  // Set before the with psects are visited: only chained ones are followed below, so a cycle of
  // with relations ends here.
  ps->ps_state = PS_SEGMENTED;
  uint32_t length = units_scaledBytes(ps->ps_total, ps);
  std::string className = ps->ps_class ? ps->ps_class->sy_name : std::string();
  uint8_t delta = static_cast<uint8_t>(units_delta(ps));
  LinkSegment *grown = nullptr;
  for (LinkSegment &s : lk_ps.segments) {
    // A segment grows only at its upper load end: one at load 0x100 with length 0x40 takes a psect
    // loaded at 0x140. Link addresses are not compared.
    if (s.sg_space == ps->ps_space && s.sg_class == className && s.sg_delta == delta &&
        s.sg_load + s.sg_length == ps->ps_load) {
      grown = &s;
      break;
    }
  }
  if (grown) {
    grown->sg_length += length;
    // The psect takes the segment's selector, even over one it already had.
    ps->ps_selector = grown->sg_selector;
  } else {
    new_segment(segment_of(ps), ps);
  }
  for (LinkPsect *w : ps->ps_with)
    if (w->ps_state == PS_CHAINED) assign_segment(w);
}

void write_segments() {
  for (const LinkSegment &s : lk_ps.segments) {
    if (!s.sg_length) continue;
    ObjSegmentEntry e;
    e.length = s.sg_length;
    e.load = s.sg_load;
    // Only the low 16 bits of the selector reach the record.
    e.selector = static_cast<uint16_t>(s.sg_selector);
    e.link = s.sg_link;
    e.name = s.sg_name;
    // The size is needed before the record is begun: 16 bytes of fixed fields plus the name. A
    // segment whose name makes it too long is reported and skipped, and the others are still
    // written.
    size_t size = 4 + 4 + 2 + 2 + 4 + objfmt_nameSize(e.name);
    if (size > OBJ_MAX_BODY) {
      alert_msg(msg::linked_object_record_cannot_hold_the, "SEGMENT", e.name.c_str());
      continue;
    }
    objfmt_putSegment(out_begin_record(OBJ_SEGMENT, size), e);
  }
}
