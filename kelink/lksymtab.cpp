// lksymtab: names, lookups, definitions, signatures, absolute ranges, line
// records and the final values of the symbol table.
#include "lksymtab.h"

#include <algorithm>
#include <cstdlib>

#include "alert.h"
#include "lkoptions.h"
#include "lkpsect.h"
#include "lkreader.h"
#include "lkunits.h"
#include "msgids.h"
#include "osdep.h"
#include "zvinstdir.h"

// Keeps symbols, psect names and class names in one open-addressed table, with separate lists for
// the names local to a module, and carries them from first mention to final address. After
// sym_init, the record handlers decode the reader's current record. The definitions in SYM
// records, and those DABS makes in pass 0, meet in defineImpl, which settles commons,
// redefinitions and the change from pass 0 to pass 1. All of it works on lk_sym, while lk_in tells
// which module's local names apply. After placement sym_moveJoined must run before
// sym_finishValues, and sym_finishLines before line_at_address.
LinkSymtab lk_sym;

namespace {

// Local symbol lists are used only while a module is read and its format is 3.0 or later.
// Otherwise plain names without GLOBAL go into the shared table, where equal names of different
// modules meet.
bool moduleLocalSymbols() { return lk_in.module && objfmt_versionAtLeast(reader_version(), 3, 0); }

LinkSym *newSymbol(const std::string &name, uint32_t flags) {
  // The store is a deque, so adding a record leaves earlier ones where they are. The slots, the
  // module lists and the sy_psect links hold plain pointers into it.
  LinkSym &s = lk_sym.store.emplace_back();
  s.sy_name = name;
  s.sy_flags = flags;
  s.sy_seq = sym_nextSeq();
  if (lk_in.reading) {
    s.sy_file = lk_in.fileIndex;
    s.sy_module = lk_in.moduleIndex;
  }
  if (name.size() > lk_sym.longestName) lk_sym.longestName = name.size();
  return &s;
}

// The first module-local entry of a name, or none.
LinkSym *findLocal(const std::unordered_map<std::string, LinkSym *> &names,
                   const std::string &name) {
  auto it = names.find(name);
  return it != names.end() ? it->second : nullptr;
}

// Appends a module-local entry to its list; a name's first entry is the one
// lookups find.
void addLocal(std::vector<LinkSym *> &list, std::unordered_map<std::string, LinkSym *> &names,
              LinkSym *s) {
  list.push_back(s);
  names.emplace(s->sy_name, s);
}

// The first empty slot at or after a slot, going round: the links of the
// filled slots passed are shortened to it on the way.
uint32_t firstEmpty(uint32_t i) {
  // With slots 5, 6 and 7 filled and linked 5 to 6, 6 to 7 and 7 to 8, a start at 5 gives 8 and
  // leaves all three linked straight to 8. There must be an empty slot somewhere: in a full table
  // the links form a ring and the first loop would not end, which is why probe tests the filled
  // count first.
  std::vector<uint32_t> &link = lk_sym.towardsEmpty;
  uint32_t e = i;
  while (link[e] != e) e = link[e];
  while (link[i] != e) {
    uint32_t next = link[i];
    link[i] = e;
    i = next;
  }
  return e;
}

// The slot holding a name of a namespace, or the empty slot where it would
// go; fatal 434 when the probe comes round without either.  The probe goes
// forward from the name's hash to the name or to the first empty slot; as
// slots only fill, the name's slot and the first empty slot are kept and
// give the same answer without the walk.
uint32_t probe(const std::string &name, uint32_t ns, bool &found) {
  const std::unordered_map<std::string, uint32_t> &names = lk_sym.slotOf[ns >> 14];
  auto it = names.find(name);
  if (it != names.end()) {
    found = true;
    return it->second;
  }
  found = false;
  if (lk_sym.filled == SYMTAB_SLOTS)
    alert_fatal(msg::too_many_symbols_434, static_cast<int>(SYMTAB_SLOTS));
  return firstEmpty(sym_hash(name));
}

// Puts a new record into the empty slot the probe gave for its name.
void occupy(uint32_t slot, LinkSym *s, uint32_t ns) {
  lk_sym.slots[slot] = s;
  lk_sym.slotOf[ns >> 14].emplace(s->sy_name, slot);
  // The link goes to the next slot even when that one is filled, as its own link leads on. Slot
  // 47628 wraps to 0.
  lk_sym.towardsEmpty[slot] = slot + 1 == SYMTAB_SLOTS ? 0 : slot + 1;
  ++lk_sym.filled;
}

// The counter is unsigned, so going below zero would wrap to 65535 and sym_finishValues would
// report undefined symbols that do not exist.
void undefinedDown() {
  if (lk_sym.undefined) --lk_sym.undefined;
}

// The value of a symbol in a psect: SYM values count address units.
uint32_t scaled(uint32_t value, const LinkSym *psect) { return units_toBytes(value, psect); }

// Enters the name, then takes one of three ways: two commons merge, the new definition takes over
// the record, or the record stays and a clash may be reported. MARK_PASS1 separates the passes: in
// pass 1 the first definition replaces what pass 0 left, and later ones are judged against it.
LinkSym *defineImpl(const std::string &name, LinkSym *psect, uint32_t value, uint32_t flags,
                    bool pass1) {
  size_t before = lk_sym.store.size();
  LinkSym *rec = sym_enter(name, flags);
  // A module-local symbol made by this definition has the new kind already;
  // it is defined as a new global one (made undefined) would be.
  bool created = lk_sym.store.size() != before && sym_kind(rec) != SYK_EXTERN;
  rec->sy_flags |= flags & SY_ENTER_MASK;
  uint32_t oldKind = created ? uint32_t{SYK_EXTERN} : sym_kind(rec);
  // sym_enter counts a new local record as undefined only when its kind is EXTERN. Raising the
  // count here balances the undefinedDown of the takeover below, so the total ends unchanged.
  if (created) ++lk_sym.undefined;
  uint32_t newKind = flags & SY_KIND_MASK;
  if (oldKind == SYK_COMM && newKind == SYK_COMM) {
    // The larger value wins: 10 then 4 stays 10, 10 then 20 becomes 20. The record keeps the psect
    // it had, and a different one only brings the message.
    if (value > rec->sy_value) rec->sy_value = value;
    if (rec->sy_psect && rec->sy_psect != psect)
      alert_msg(msg::common_symbol_psect_conflict, rec->sy_name.c_str());
    return rec;
  }
  bool global = (rec->sy_flags & SY_GLOBAL) != 0;
  // Commons and undefined symbols give way to any definition, and a non-global symbol gives way to
  // one of its own kind. The last condition lets pass 1 overwrite values from pass 0.
  bool takeOver = oldKind == SYK_COMM || oldKind == SYK_EXTERN || (!global && oldKind == newKind) ||
                  (pass1 && !(rec->sy_marks & MARK_PASS1));
  if (takeOver) {
    if (oldKind == SYK_EXTERN) {
      undefinedDown();
      // Flags were only added above, so a GLOBAL bit left by an earlier reference has to be taken
      // away when the definition itself is not global.
      if (!(flags & SY_GLOBAL)) rec->sy_flags &= ~SY_GLOBAL;
    }
    rec->sy_value = value;
    rec->sy_psect = psect;
    // Moves the value up by the psect's ps_total: with a total of 0x40, value 4 is stored as 0x44.
    // Overlaid psects get no such shift, and for a redirection psect is the target symbol, not a
    // psect name.
    if (newKind != SYK_COMM && newKind != SYK_REDIRECT && psect && psect->sy_ps &&
        !(psect->sy_flags & OBJ_PSECT_OVRLD))
      rec->sy_value += psect->sy_ps->ps_total;
    rec->sy_flags = (rec->sy_flags & ~SY_KIND_MASK) | newKind;
    rec->sy_file = lk_in.reading ? lk_in.fileIndex : uint16_t{LINK_NO_FILE};
    rec->sy_module = lk_in.reading ? lk_in.moduleIndex : 0;
    if (pass1) rec->sy_marks |= MARK_PASS1;
    return rec;
  }
  // A second definition within pass 1 is dropped without a message when it is a common or when the
  // symbol is not global.
  if (pass1 && (rec->sy_marks & MARK_PASS1) && (newKind == SYK_COMM || !global)) return rec;
  // Repeating a global definition is accepted only with the same value in the same absolute,
  // overlaid psect. The values can be compared directly, since overlaid psects have no ps_total
  // added. Both passes can get here for the same pair, hence the message that is given once.
  if (global && newKind != SYK_COMM) {
    bool absOvrld =
        psect && (psect->sy_flags & OBJ_PSECT_ABS) && (psect->sy_flags & OBJ_PSECT_OVRLD);
    if (rec->sy_value != value || rec->sy_psect != psect || !absOvrld) {
      std::string where = reader_moduleLabel(rec->sy_file, rec->sy_module);
      alert_msgOnce(msg::symbol_is_defined_more_than_once, rec->sy_name.c_str(), where.c_str());
    }
  }
  return rec;
}

// The psect name of a SYM entry: module-local first, the absolute psect for
// an empty name.
LinkSym *entryPsect(const std::string &name) { return psect_piece(name); }

void lineRecord(const ObjSymEntry &e) {
  LinkModule *m = lk_in.module;
  // Line entries that come before the module's first FILNAM entry have no source to belong to and
  // are dropped.
  if (!m || !m->sourceSeen) return;
  LinkSym *psect = entryPsect(e.psect);
  // The address counts units: the SYM value plus the module's offset.
  uint64_t address =
      static_cast<uint64_t>(e.value) + units_fromBytes(psect_moduleOffset(psect), psect);
  // The entry's name holds the line number as decimal text; a name that does not start with a
  // number gives 0.
  uint32_t line = static_cast<uint32_t>(strtoul(e.name.c_str(), nullptr, 10));
  auto key = std::make_tuple(m->sourceFile, line, lk_in.fileName, address,
                             static_cast<const LinkSym *>(psect));
  // The set turns away a repeat of the same source, line, object, address and psect, so each
  // combination gives one record.
  if (lk_sym.lineKeys.insert(key).second)
    lk_sym.lines.push_back(LineRecord{line, psect, address, m->sourceFile, lk_in.fileName});
}

}  // namespace

uint32_t sym_entryFlags(uint16_t flags) { return flags & ~SY_NAMESPACE; }

// For "ab" the sum is 97 + (98 << 1) = 293, which is also the slot. The cast to unsigned char
// keeps bytes above 0x7F from being sign-extended, which would change the slot and with it the
// order of the walks.
uint32_t sym_hash(const std::string &name) {
  uint32_t h = 0;
  for (size_t i = 0; i < name.size(); ++i)
    h += static_cast<uint32_t>(static_cast<unsigned char>(name[i])) << (i % 16);
  return h % SYMTAB_SLOTS;
}

uint32_t sym_nextSeq() { return lk_sym.nextSeq++; }

// Replaces the whole table, so pointers to records from before the call are no longer valid. A
// slot whose link is itself counts as empty.
void sym_init() {
  lk_sym = LinkSymtab{};
  lk_sym.slots.assign(SYMTAB_SLOTS, nullptr);
  lk_sym.towardsEmpty.resize(SYMTAB_SLOTS);
  for (uint32_t i = 0; i < SYMTAB_SLOTS; ++i) lk_sym.towardsEmpty[i] = i;
}

// In a psect name sy_psect is the join link, but in a plain symbol it is the psect the symbol lies
// in. The namespace test therefore ends the walk at anything that is not a psect name. Null gives
// null.
LinkSym *sym_joinedTarget(LinkSym *psectName) {
  LinkSym *p = psectName;
  // A join chain is short; the bound keeps a damaged chain from looping.
  for (int i = 0; p && p->sy_psect && sym_namespace(p) == SY_ISPSECT && i < 64; ++i)
    p = p->sy_psect;
  return p;
}

// Names local to the module hide equal names in the table, so they are tried first. Class names
// have no local list and go straight to the table.
LinkSym *sym_find(const std::string &name, uint32_t flags) {
  uint32_t ns = flags & SY_NAMESPACE;
  if (lk_in.module) {
    if (ns == SY_ISPSECT) {
      if (LinkSym *local = findLocal(lk_in.module->localPsectNames, name))
        return sym_joinedTarget(local);
    } else if (ns == 0 && moduleLocalSymbols()) {
      if (LinkSym *local = findLocal(lk_in.module->localSymNames, name)) return local;
    }
  }
  bool found;
  uint32_t slot = probe(name, ns, found);
  return found ? lk_sym.slots[slot] : nullptr;
}

// A name already local to the module is returned as it is, without merging the flags, even when
// GLOBAL is asked for. A new name without GLOBAL stays in the module; everything else goes on to
// the table.
LinkSym *sym_enter(const std::string &name, uint32_t flags) {
  uint32_t ns = flags & SY_NAMESPACE;
  if (LinkModule *m = lk_in.module) {
    if (ns == SY_ISPSECT) {
      if (LinkSym *local = findLocal(m->localPsectNames, name)) return sym_joinedTarget(local);
      if (!(flags & SY_GLOBAL)) {
        LinkSym *s = newSymbol(name, flags & SY_ENTER_MASK);
        psect_newRecord(s, (flags & OBJ_PSECT_BITSEG) ? 8 : 1);
        addLocal(m->localPsects, m->localPsectNames, s);
        return s;
      }
    } else if (ns == 0 && moduleLocalSymbols()) {
      if (LinkSym *local = findLocal(m->localSymNames, name)) return local;
      if (!(flags & SY_GLOBAL)) {
        // Unlike SY_ENTER_MASK, this mask keeps the kind bits, so a local symbol has its kind from
        // the start. defineImpl relies on that to recognise a record it has just caused to be
        // made.
        LinkSym *s = newSymbol(name, flags & 0xFFFF);
        if (sym_kind(s) == SYK_EXTERN) ++lk_sym.undefined;
        addLocal(m->localSyms, m->localSymNames, s);
        return s;
      }
    }
  }
  bool found;
  uint32_t slot = probe(name, ns, found);
  LinkSym *s = lk_sym.slots[slot];
  if (!found) {
    if (ns == 0) {
      // A new plain name in the table starts as EXTERN whatever kind was asked for; defineImpl or
      // sym_defineAt gives it its real kind and lowers the undefined count.
      s = newSymbol(name, (flags & SY_ENTER_MASK) | SYK_EXTERN);
      ++lk_sym.undefined;
      ++lk_sym.undefinedGlobals;
    } else {
      s = newSymbol(name, flags & SY_ENTER_MASK);
      psect_newRecord(s, (flags & OBJ_PSECT_BITSEG) ? 8 : 1);
    }
    occupy(slot, s, ns);
    return s;
  }
  // The flags go to the record of the name itself, not to the psect it is joined into.
  s->sy_flags |= flags & SY_ENTER_MASK;
  if (ns == SY_ISPSECT) return sym_joinedTarget(s);
  return s;
}

LinkSym *psect_enter(const std::string &name) { return sym_enter(name, SY_GLOBAL | SY_ISPSECT); }

bool sym_isPiece(const LinkSym *psectName) {
  if (!psectName || !sym_isPsectName(psectName) || !psectName->sy_psect) return false;
  const LinkSym *target = sym_joinedTarget(const_cast<LinkSym *>(psectName));
  return !(target->sy_flags & SY_MERGED);
}

LinkSym *psect_piece(const std::string &name) {
  LinkSym *s = psect_enter(name);
  if (lk_in.module && findLocal(lk_in.module->localPsectNames, name)) return s;
  // The global name itself when a -P option joined it to another psect.
  bool found;
  // psect_enter has already followed the join, so the table is probed again to get at the name's
  // own record.
  uint32_t slot = probe(name, SY_ISPSECT, found);
  LinkSym *own = found ? lk_sym.slots[slot] : nullptr;
  return own && sym_isPiece(own) ? own : s;
}

// The record gets no slot, so sym_find cannot reach it and the slot walks pass it by. SY_MERGED is
// what lets sym_isPiece tell a join to it from a -P join.
LinkSym *sym_newMergedPsect(const std::string &name, uint16_t file, uint16_t module) {
  LinkSym &s = lk_sym.store.emplace_back();
  s.sy_name = name;
  s.sy_flags = SY_ISPSECT | SY_MERGED;
  s.sy_file = file;
  s.sy_module = module;
  s.sy_seq = sym_nextSeq();
  return &s;
}

LinkSym *sym_define_pass0(const std::string &name, LinkSym *psect, uint32_t value, uint32_t flags) {
  return defineImpl(name, psect, value, flags, false);
}

LinkSym *sym_define(const std::string &name, LinkSym *psect, uint32_t value, uint32_t flags) {
  return defineImpl(name, psect, value, flags, true);
}

// Overwrites the symbol without any test for an earlier definition. With MARK_PASS1 set, a later
// global definition in pass 1 counts as a repeat instead of taking over.
void sym_defineAt(LinkSym *sym, LinkSym *psect, uint32_t value) {
  if (sym_kind(sym) == SYK_EXTERN) undefinedDown();
  sym->sy_value = value;
  sym->sy_psect = psect;
  sym->sy_flags = (sym->sy_flags & ~SY_KIND_MASK) | SYK_PLAIN;
  sym->sy_marks |= MARK_PASS1;
}

namespace {

// A source file named by a FILNAM symbol: a relative path with a non-zero
// value is taken from the installation when the file exists there.
std::string sourceName(const ObjSymEntry &e) {
  if (e.value == 0 || e.name.empty() || osdep_isAbsolute(e.name.c_str())) return e.name;
  const char *dir = zvinstdir(ZVINSTDIR_INSTALL);
  if (!dir) return e.name;
  // The joined path is allocated and is freed here once copied. If no such file exists, the name
  // stays as the entry gave it.
  char *joined = osdep_joinPath(dir, e.name.c_str());
  std::string result = e.name;
  if (joined && osdep_exists(joined)) result = joined;
  free(joined);
  return result;
}

void definitionEntry(const ObjSymEntry &entry, bool pass1) {
  ObjSymEntry e = entry;
  e.flags = sym_entryFlags(entry.flags);
  uint32_t kind = e.flags & SY_KIND_MASK;
  bool global = (e.flags & SY_GLOBAL) != 0;
  auto define = pass1 ? sym_define : sym_define_pass0;
  switch (kind) {
    case SYK_PLAIN:
      // A plain entry without GLOBAL defines nothing in these passes.
      if (global) {
        LinkSym *ps = entryPsect(e.psect);
        define(e.name, ps, scaled(e.value, ps), e.flags);
      }
      break;
    case SYK_LOCAL: {
      LinkSym *ps = entryPsect(e.psect);
      // Only the GLOBAL bit is passed on, so the symbol is not stored with the kind LOCAL.
      define(e.name, ps, scaled(e.value, ps), e.flags & SY_GLOBAL);
      break;
    }
    case SYK_COMM: {
      LinkSym *ps = entryPsect(e.psect);
      define(e.name, ps, scaled(e.value, ps), e.flags);
      break;
    }
    case SYK_REDIRECT:
      if (global) {
        // For a redirection the entry's psect field names the target symbol. Entering it makes it
        // undefined if it is new, so a redirection is also a reference to its target.
        LinkSym *target = sym_enter(e.psect, SY_GLOBAL);
        uint32_t value = target->sy_psect ? scaled(e.value, target->sy_psect) : e.value;
        define(e.name, target, value, e.flags);
      }
      break;
    default:
      break;
  }
}

}  // namespace

namespace {

// The SYM entries of passes 0 and 1: definitions, references, and in pass 1
// the source file and line records.  Symbols of the kinds STACK, REG,
// LINENO and FILNAM cannot be global (the message once in each pass; FILNAM
// in pass 0 only).
void symEntries(bool pass1) {
  std::vector<ObjSymEntry> entries;
  ObjDecodeStatus st = objfmt_decodeSym(reader_body(), lk_in.order, entries);
  for (const ObjSymEntry &e : entries) {
    uint32_t kind = e.flags & SY_KIND_MASK;
    bool global = (e.flags & SY_GLOBAL) != 0;
    switch (kind) {
      case SYK_LINENO:
        if (pass1) lineRecord(e);
        [[fallthrough]];
      case SYK_STACK:
      case SYK_REG:
        if (global) alert_msg(msg::symbol_can_t_be_global, e.name.c_str());
        break;
      case SYK_FILNAM:
        if (!pass1) {
          if (global) alert_msg(msg::symbol_can_t_be_global, e.name.c_str());
        } else if (lk_in.module) {
          // Holds for the LINENO entries that follow in this module, until the next FILNAM entry.
          lk_in.module->sourceFile = sourceName(e);
          lk_in.module->sourceSeen = true;
        }
        break;
      case SYK_EXTERN:
        // References are entered once; in pass 1 the names are already there.
        if (!pass1) sym_enter(e.name, sym_entryFlags(e.flags));
        break;
      case SYK_PLAIN:
      case SYK_LOCAL:
      case SYK_COMM:
      case SYK_REDIRECT:
        definitionEntry(e, pass1);
        break;
      default:
        alert_msg(msg::unknown_symbol_type_0, static_cast<unsigned>(kind));
        break;
    }
  }
  // The decoding status is passed on only after the entries that were decoded have been handled.
  reader_decoded(st, OBJ_SYM);
}

}  // namespace

void sym_pass0() { symEntries(false); }

void sym_pass1() { symEntries(true); }

std::string sym_sourceName(const ObjSymEntry &e) { return sourceName(e); }

void signat_record() {
  std::vector<ObjSignatEntry> entries;
  ObjDecodeStatus st = objfmt_decodeSignat(reader_body(), lk_in.order, entries);
  for (const ObjSignatEntry &e : entries) {
    // A name seen here first is created as undefined, so a signature alone counts as a reference.
    // The first signature stays, and later ones are compared with it.
    LinkSym *s = sym_enter(e.name, SY_GLOBAL);
    if (!(s->sy_flags & SY_SIGNATURE)) {
      s->sy_signat = e.signature;
      s->sy_flags |= SY_SIGNATURE;
    } else if (s->sy_signat != e.signature) {
      std::string where = reader_moduleLabel(s->sy_file, s->sy_module);
      alert_msg(msg::function_signatures_do_not_match_0x, s->sy_name.c_str(), where.c_str(),
                static_cast<unsigned>(e.signature), static_cast<unsigned>(s->sy_signat));
    }
  }
  reader_decoded(st, OBJ_SIGNAT);
}

void dabs_pass0() {
  std::vector<ObjDabsEntry> entries;
  ObjDecodeStatus st = objfmt_decodeDabs(reader_body(), lk_in.order, entries);
  for (const ObjDabsEntry &e : entries) {
    DabsRecord r{e.space, e.address, e.size, e.name, lk_sym.nextDabsSeq++};
    for (const DabsRecord &old : lk_sym.dabs) {
      // Ranges exclude their end: 0x20 with size 0x10 does not overlap one starting at 0x30, but
      // does overlap one starting at 0x2F.
      if (r.address < old.address + old.size && old.address < r.address + r.size)
        alert_msg(msg::absolute_object_overlaps, r.name.c_str(), old.name.c_str());
    }
    lk_sym.dabs.push_back(r);
    if (!e.name.empty()) {
      // An index is kept instead of a pointer because the vector may move its records as it grows.
      lk_sym.dabsByName[e.name] = lk_sym.dabs.size() - 1;
      sym_define_pass0(e.name, lk_sym.absPsect, e.address, SY_GLOBAL);
    }
  }
  reader_decoded(st, OBJ_DABS);
}

void dabs_pass1() {
  std::vector<ObjDabsEntry> entries;
  ObjDecodeStatus st = objfmt_decodeDabs(reader_body(), lk_in.order, entries);
  LinkSym *abs = lk_sym.absPsect;
  for (const ObjDabsEntry &e : entries) {
    if (e.name.empty()) continue;
    const DabsRecord *r = sym_dabsByName(e.name);
    // The last pass 0 record of a name gives the address, so several DABS entries of one name all
    // arrive at the same value here.
    uint32_t address = r ? static_cast<uint32_t>(r->address) : e.address;
    LinkSym *s = sym_enter(e.name, SY_GLOBAL);
    uint32_t kind = sym_kind(s);
    // The same takeover as in defineImpl for pass 1, but the address is absolute and no ps_total
    // is added.
    if (kind == SYK_COMM || kind == SYK_EXTERN || !(s->sy_marks & MARK_PASS1)) {
      if (kind == SYK_EXTERN) undefinedDown();
      s->sy_value = address;
      s->sy_psect = abs;
      s->sy_flags &= ~SY_KIND_MASK;
      s->sy_marks |= MARK_PASS1;
    } else {
      bool absOvrld = (abs->sy_flags & OBJ_PSECT_ABS) && (abs->sy_flags & OBJ_PSECT_OVRLD);
      if (s->sy_value != address || s->sy_psect != abs || !absOvrld) {
        std::string where = reader_moduleLabel(s->sy_file, s->sy_module);
        alert_msgOnce(msg::symbol_is_defined_more_than_once, s->sy_name.c_str(), where.c_str());
      }
    }
  }
  reader_decoded(st, OBJ_DABS);
}

// The pointer holds only until the next DABS record is appended.
const DabsRecord *sym_dabsByName(const std::string &name) {
  auto it = lk_sym.dabsByName.find(name);
  return it == lk_sym.dabsByName.end() ? nullptr : &lk_sym.dabs[it->second];
}

// ---------------------------------------------------------------------------
// After placement

uint32_t sym_psectLink(const LinkSym *psectName) {
  // A piece joined into another psect holds its offset there.
  uint32_t link = 0;
  const LinkSym *p = psectName;
  for (int i = 0; p && i < 64; ++i) {
    // Each step adds its own part: a piece at offset 0x10 in a psect linked at 0x400 gives 0x410.
    if (p->sy_ps) link += p->sy_ps->ps_link;
    if (!p->sy_psect || sym_namespace(p) != SY_ISPSECT) break;
    p = p->sy_psect;
  }
  return link;
}

uint32_t sym_psectLoad(const LinkSym *psectName) {
  if (!psectName || !psectName->sy_ps) return 0;
  if (!psectName->sy_psect || !sym_isPsectName(psectName)) return psectName->sy_ps->ps_load;
  const LinkSym *target = sym_joinedTarget(const_cast<LinkSym *>(psectName));
  // A piece's load address follows from its distance to the target's link address, converted by
  // units_scaledBytes. Where that leaves an offset of 0x10 unchanged, a target loaded at 0x800
  // gives 0x810.
  uint32_t offset = sym_psectLink(psectName) - sym_psectLink(target);
  return target->sy_ps->ps_load + units_scaledBytes(offset, target->sy_ps);
}

void sym_moveJoined() {
  for (LinkSym *s : lk_sym.slots) {
    if (!s || !sym_isPlain(s) || !s->sy_psect || !sym_isPsectName(s->sy_psect)) continue;
    if (!s->sy_psect->sy_psect) continue;
    // A value of 4 in a piece at offset 0x10 becomes 0x14 in the target. The value has to change
    // before sy_psect does, since the offset is worked out from the old psect.
    s->sy_value += sym_psectLink(s->sy_psect) - sym_psectLink(sym_joinedTarget(s->sy_psect));
    s->sy_psect = sym_joinedTarget(s->sy_psect);
  }
}

namespace {

// Adds the link address in place, so it may run only once for a symbol. Absolute symbols already
// have their value, and redirections wait for resolveRedirect.
void finalValue(LinkSym *s) {
  if (sym_kind(s) == SYK_REDIRECT || !s->sy_psect) return;
  if (s->sy_psect->sy_flags & OBJ_PSECT_ABS) return;
  if (s->sy_psect->sy_ps) s->sy_value += s->sy_psect->sy_ps->ps_link;
}

// Adds the offsets along the chain to the target's value: a to b with 2, b to c with 4 and c at
// 0x100 give a = 0x106. The targets need their final values first. It does not matter whether b
// was resolved before a, as b then holds 0x104 and ends the chain.
void resolveRedirect(LinkSym *s) {
  uint32_t sum = s->sy_value;
  LinkSym *t = s->sy_psect;
  // A chain longer than the table has slots must come back on itself.
  for (uint32_t steps = 0; t && sym_kind(t) == SYK_REDIRECT; ++steps) {
    // Meeting s again shows a ring that s is part of. The step limit catches a ring further down
    // the chain that never returns to s. Either way s stays a redirection.
    if (t == s || steps > SYMTAB_SLOTS) {
      alert_msg(msg::circular_indirect_definition_of_symbol, s->sy_name.c_str());
      return;
    }
    sum += t->sy_value;
    t = t->sy_psect;
  }
  if (!t) return;
  sum += t->sy_value;
  // The kind is taken over too, so a redirection to an undefined symbol ends up undefined itself.
  s->sy_flags = (s->sy_flags & ~SY_KIND_MASK) | sym_kind(t);
  s->sy_psect = t->sy_psect;
  s->sy_signat = t->sy_signat;
  s->sy_marks = t->sy_marks;
  s->sy_value = sum;
}

}  // namespace

void sym_finishValues() {
  bool issued = false;
  if (lk_sym.undefined == 0) {
    for (LinkSym *s : lk_sym.slots)
      if (s && sym_isPlain(s)) finalValue(s);
  } else {
    bool one = lk_sym.undefined == 1;
    int number = lk_opt.undefinedWarn
                     ? (one ? msg::undefined_symbol_594 : msg::undefined_symbols_595)
                     : (one ? msg::undefined_symbol_499 : msg::undefined_symbols_500);
    // The names are listed only if the message was really issued; otherwise undefined symbols go
    // through finalValue like the others.
    issued = alert_msg(number) != 0;
    for (LinkSym *s : lk_sym.slots) {
      if (!s || !sym_isPlain(s)) continue;
      if (issued && sym_kind(s) == SYK_EXTERN) {
        std::string where = reader_moduleLabel(s->sy_file, s->sy_module);
        alert_appendLine(0, "%s(%s) ", s->sy_name.c_str(), where.c_str());
        // Taking off each global symbol as it is listed leaves the number of module-local ones,
        // which the last loop counts down to zero.
        undefinedDown();
        s->sy_psect = lk_sym.absPsect;
      } else {
        finalValue(s);
      }
    }
  }
  // Needs a walk of its own, because a target may sit in a later slot than the symbol that
  // redirects to it.
  for (LinkSym *s : lk_sym.slots)
    if (s && sym_isPlain(s) && sym_kind(s) == SYK_REDIRECT) resolveRedirect(s);
  if (!issued) return;
  for (LinkInput &input : lk_in.inputs) {
    for (auto &m : input.modules) {
      for (LinkSym *s : m->localSyms) {
        if (lk_sym.undefined == 0) break;
        if (sym_isPlain(s) && sym_kind(s) == SYK_EXTERN) {
          std::string where = reader_moduleLabel(m->file, m->index);
          alert_appendLine(0, "%s (%s)", s->sy_name.c_str(), where.c_str());
          undefinedDown();
        }
      }
    }
  }
  alert_appendLine(1, "%s", "");
}

void sym_finishLines() {
  for (LineRecord &r : lk_sym.lines)
    if (r.psect) r.address += units_fromBytes(sym_psectLink(r.psect), r.psect);
  std::sort(lk_sym.lines.begin(), lk_sym.lines.end(), [](const LineRecord &a, const LineRecord &b) {
    if (a.object != b.object) return a.object < b.object;
    if (a.psect != b.psect) {
      // Records without a psect sort after those with one.
      if (!a.psect || !b.psect) return b.psect == nullptr;
      // Sequence numbers give the same order in every run, which comparing pointers would not.
      return a.psect->sy_seq < b.psect->sy_seq;
    }
    if (a.address != b.address) return a.address < b.address;
    if (a.source != b.source) return a.source < b.source;
    return a.line < b.line;
  });
  lk_sym.linesSorted = true;
}

const LineRecord *line_at_address(uint64_t unitAddress, const LinkSym *psect) {
  if (!lk_sym.linesSorted || !lk_in.reading) return nullptr;
  const LinkSym *target = psect ? sym_joinedTarget(const_cast<LinkSym *>(psect)) : nullptr;
  // The record of the address, else the nearest one below it (it covers the
  // address up to the next record).
  const LineRecord *below = nullptr;
  for (const LineRecord &r : lk_sym.lines) {
    if (r.object != lk_in.fileName) continue;
    // Both sides are compared by join target, so a line in a joined piece is also found through
    // the psect that holds it.
    const LinkSym *rt = r.psect ? sym_joinedTarget(r.psect) : nullptr;
    if (rt != target) continue;
    if (r.address == unitAddress) return &r;
    // With records at 0x100 and 0x108, address 0x104 gives the one at 0x100. An address below all
    // matching records gives null.
    if (r.address < unitAddress && (!below || r.address > below->address)) below = &r;
  }
  return below;
}
