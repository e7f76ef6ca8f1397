// lksymout: symbol lines, symbol records, the global walk and the avmap file.
#include "lksymout.h"

#include <strings.h>

#include <cctype>
#include <cstring>

#include "alert.h"
#include "lkoptions.h"
#include "lkoutput.h"
#include "lkpsect.h"
#include "lkreader.h"
#include "lksymtab.h"
#include "lkunits.h"
#include "msgids.h"
#include "osdep.h"

// Writes symbols to two places, the text symbol file and the SYM or XSYM records of the linked
// object, and reads the avmap file whose keys can label them. The global walk, the module's local
// symbols and the SYM records of pass 2 all hand byte values to sym_emit, which converts them to
// address units and feeds both outputs. lk_symout holds the open file, the last object name
// printed and the avmap entries. symout_open must come before anything meant for the symbol file,
// and avmap_read before the lines that look up keys.
LinkSymout lk_symout;

namespace {

const char kFastInterrupt[] = "fast_interrupt";

// A prefix test, so names that merely begin with the word match too. sizeof counts the terminating
// zero, hence the minus 1.
bool isFastInterrupt(const std::string &name) {
  return name.compare(0, sizeof kFastInterrupt - 1, kFastInterrupt) == 0;
}

// The class name a symbol-file line shows: "ABS" for none.
const char *className(const LinkSym *psect) {
  if (!psect || !psect->sy_ps || !psect->sy_ps->ps_class) return "ABS";
  const std::string &n = psect->sy_ps->ps_class->sy_name;
  return n.empty() ? "ABS" : n.c_str();
}

// Expects a value already in address units and a file that is open. The form is picked in order:
// plain, then avmap, then the general one, whose layout depends on the kind.
void symbolLine(const std::string &name, uint32_t value, const LinkSym *psect, uint32_t flags) {
  FILE *f = lk_symout.file;
  uint32_t kind = flags & SY_KIND_MASK;
  if (lk_opt.symForm == SYMFILE_PLAIN) {
    if (kind == SYK_PLAIN || kind == SYK_EXTERN) fprintf(f, "%4.4X %s\n", value, name.c_str());
    return;
  }
  if (!lk_opt.avmapFile.empty()) {
    std::string key = avmap_key(psect ? psect->sy_name : std::string());
    fprintf(f, "AS %s %s:%X\n", name.c_str(), key.c_str(), value);
    return;
  }
  // The object's name is printed once ahead of its symbols and again only after lines of another
  // object came between.
  if (lk_in.reading && lk_in.fileName != lk_symout.lastObject) {
    fprintf(f, "%s\n", lk_in.fileName.c_str());
    lk_symout.lastObject = lk_in.fileName;
  }
  // Compares the whole flag word, not just the kind: an entry that also carries SY_GLOBAL falls
  // through to the general form. sym_pass2 passes the bare kind for this reason.
  if (flags == SYK_REG) {
    fprintf(f, "%s reg %X\n", name.c_str(), value);
  } else if (flags == SYK_FILNAM) {
    fprintf(f, "%s\n", name.c_str());
  } else if (flags == SYK_STACK) {
    fprintf(f, "%s stk %d\n", name.c_str(), static_cast<int32_t>(value));
  } else {
    fprintf(f, "%s %X", name.c_str(), value);
    if (psect && psect->sy_ps) {
      const LinkPsect *ps = psect->sy_ps;
      // Shows the distance from link to load address with an explicit sign, as both are unsigned.
      // Link 0x200 and load 0x1000 give E00 at delta 1; exchanged, they give -E00.
      if (ps->ps_load >= ps->ps_link)
        fprintf(f, " %X", units_fromBytes(ps->ps_load - ps->ps_link, ps));
      else
        fprintf(f, " -%X", units_fromBytes(ps->ps_link - ps->ps_load, ps));
      if (lk_opt.symForm == SYMFILE_CLASSES) {
        // A DABS record of the same name takes precedence over the psect for the space number.
        const DabsRecord *d = sym_dabsByName(name);
        unsigned space = d ? d->space : ps->ps_space;
        fprintf(f, " %s %u", className(psect), space);
      }
    }
    fputc('\n', f);
  }
}

void symbolEntry(const std::string &name, uint32_t value, const LinkSym *psect, uint32_t flags) {
  if (lk_opt.image) return;
  std::string psectName = psect && !lk_opt.symbolsOnly ? psect->sy_name : std::string();
  if (lk_opt.symbolsOnly && (flags & 6)) return;
  if (lk_opt.segments) {
    ObjXsymEntry e{value, static_cast<uint16_t>(flags),
                   static_cast<uint16_t>(psect && psect->sy_ps ? psect->sy_ps->ps_selector : 0),
                   psectName, name};
    size_t size = 4 + 2 + 2 + objfmt_nameSize(e.psect) + objfmt_nameSize(e.name);
    // Checked before the record is begun: an entry must fit whole into one record body, so an
    // oversized one is reported and dropped.
    if (size > OBJ_MAX_BODY) {
      alert_msg(msg::linked_object_record_cannot_hold_the, "XSYM", name.c_str());
      return;
    }
    objfmt_putXsym(out_begin_record(OBJ_XSYM, size), e);
  } else {
    ObjSymEntry e{value, static_cast<uint16_t>(flags), psectName, name};
    size_t size = objfmt_symEntrySize(e);
    if (size > OBJ_MAX_BODY) {
      alert_msg(msg::linked_object_record_cannot_hold_the, "SYM", name.c_str());
      return;
    }
    objfmt_putSym(out_begin_record(OBJ_SYM, size), e);
  }
}

// The PSECT record of a psect name of the linked object: every psect of an
// absolute linked object reads as absolute and overlaid.
void psectRecord(const LinkSym *psect) {
  // Strips the linker's own bits, among them SY_ISPSECT and SY_MERGED, so that the rest fits the
  // 16-bit flags of the record.
  uint32_t flags = psect->sy_flags & 0x5FFF;
  if (!lk_opt.relocatable) {
    if (!(flags & OBJ_PSECT_ABS)) flags &= ~SY_GLOBAL;
    flags |= OBJ_PSECT_ABS | OBJ_PSECT_OVRLD;
  }
  ObjRecordBuf buf;
  buf.order = lk_in.order;
  if (!objfmt_encodePsect(buf, ObjPsect{static_cast<uint16_t>(flags), psect->sy_name})) {
    alert_msg(msg::linked_object_record_cannot_hold_the, "PSECT", psect->sy_name.c_str());
    return;
  }
  out_write_buffer(buf);
}

}  // namespace

void symout_open(const std::string &name) {
  lk_symout.file = fopen(name.c_str(), "w");
  if (!lk_symout.file) alert_fatal(msg::can_t_create_file_378, "sym", name.c_str());
}

void symout_close() {
  if (lk_symout.file) fclose(lk_symout.file);
  // Clearing the pointer makes a second close harmless and stops sym_emit from writing further
  // lines.
  lk_symout.file = nullptr;
}

bool symout_removed(const std::string &name) {
  return (lk_opt.stripGenerated || lk_opt.stripLocals) && opt_isGeneratedName(name);
}

void sym_emit(const std::string &name, uint32_t value, LinkSym *psect, uint32_t flags) {
  // The joined target supplies the name shown, but the value is converted with the psect passed
  // in. Without a psect the value goes out unconverted.
  LinkSym *shown = psect ? sym_joinedTarget(psect) : nullptr;
  if (psect) value = units_fromBytes(value, psect);
  if (lk_symout.file && !isFastInterrupt(name)) symbolLine(name, value, shown, flags);
  symbolEntry(name, value, shown, flags);
}

void symout_globalWalk() {
  if (lk_opt.strip) return;
  for (LinkSym *s : lk_sym.slots) {
    if (!s) continue;
    if (sym_isPsectName(s)) {
      // A psect joined into another gets no record of its own, since its symbols are shown under
      // the target.
      if (!s->sy_psect && !lk_opt.image && !lk_opt.symbolsOnly) psectRecord(s);
      continue;
    }
    if (!sym_isPlain(s)) continue;
    if (!(s->sy_flags & SY_GLOBAL) && lk_opt.stripLocals) continue;
    if (symout_removed(s->sy_name)) continue;
    sym_emit(s->sy_name, s->sy_value, s->sy_psect, s->sy_flags);
  }
  if (!lk_opt.relocatable && !lk_opt.symbolsOnly) return;
  if (lk_opt.image) return;
  for (LinkSym *s : lk_sym.slots) {
    // The plain-symbol test has to come before the signature bit, because that bit's value falls
    // in the range used for psect flags on psect names.
    if (!s || !sym_isPlain(s) || !(s->sy_flags & SY_SIGNATURE)) continue;
    ObjSignatEntry e{s->sy_signat, s->sy_name};
    size_t size = 2 + objfmt_nameSize(e.name);
    if (size > OBJ_MAX_BODY) continue;
    objfmt_putSignat(out_begin_record(OBJ_SIGNAT, size), e);
  }
}

void symout_headers() {
  FILE *f = lk_symout.file;
  if (!f || lk_opt.symForm == SYMFILE_PLAIN) return;
  if (!lk_opt.avmapFile.empty()) {
    for (const LinkSegment &s : lk_ps.segments) {
      uint32_t first = s.sg_link / (s.sg_delta ? s.sg_delta : 1);
      // The end is converted before 1 is subtracted, giving the last unit inside: link 0x100,
      // length 0x40 and delta 2 give 80 to 9F. A delta of 0 reads as 1, which also avoids dividing
      // by zero.
      uint32_t last = (s.sg_link + s.sg_length) / (s.sg_delta ? s.sg_delta : 1) - 1;
      fprintf(f, "SG %s %s:%X %X\n", s.sg_name.c_str(), avmap_key(s.sg_name).c_str(), first, last);
    }
    return;
  }
  if (lk_opt.symForm == SYMFILE_CLASSES) {
    // fputs writes the percent sign literally, where fprintf would take it as the start of a
    // conversion.
    fputs("%segments\n", f);
    for (const LinkSegment &s : lk_ps.segments) {
      // An empty segment would show a last address one below its first.
      if (!s.sg_length) continue;
      uint32_t d = s.sg_delta ? s.sg_delta : 1;
      fprintf(f, "%s %X %X %s %X %u\n", s.sg_name.c_str(), s.sg_link / d,
              (s.sg_link + s.sg_length) / d - 1, s.sg_class.empty() ? "ABS" : s.sg_class.c_str(),
              s.sg_load / d, static_cast<unsigned>(s.sg_space));
    }
  }
  fputs("%locals\n", f);
}

// Turns the values of the module's local symbols into final addresses in place, then emits them.
// It must run once per module, as a second run would add the addresses again. The values are
// adjusted even when stripping keeps the symbols out of the output.
void module_locals_pass2() {
  LinkModule *m = lk_in.module;
  if (!m) return;
  for (LinkSym *s : m->localSyms) {
    if (!sym_isPlain(s)) continue;
    LinkSym *ps = s->sy_psect;
    if (ps && sym_isPsectName(ps) && ps->sy_psect) {
      // A piece of a merged psect: its offset there, and the merged psect.
      s->sy_value += sym_psectLink(ps) - sym_psectLink(sym_joinedTarget(ps));
      ps = sym_joinedTarget(ps);
      s->sy_psect = ps;
    }
    // For a merged piece the value is by now an offset in the merged psect. With the piece at
    // 0x420, the merged psect at 0x400 and a symbol at offset 4, it is 0x24 here and 0x424 after
    // the addition.
    if (ps && ps->sy_ps && !(ps->sy_flags & OBJ_PSECT_ABS) && !lk_opt.relocatable &&
        sym_kind(s) != SYK_EXTERN)
      s->sy_value += ps->sy_ps->ps_link;
    if (lk_opt.strip || lk_opt.stripLocals || symout_removed(s->sy_name)) continue;
    sym_emit(s->sy_name, s->sy_value, ps, s->sy_flags);
  }
}

void sym_pass2() {
  std::vector<ObjSymEntry> entries;
  ObjDecodeStatus st = objfmt_decodeSym(reader_body(), lk_in.order, entries);
  for (const ObjSymEntry &e : entries) {
    uint32_t flags = sym_entryFlags(e.flags);
    uint32_t kind = flags & SY_KIND_MASK;
    bool global = (flags & SY_GLOBAL) != 0;
    if (kind == SYK_REDIRECT) continue;
    // Passes over the kinds that this handler does not emit; globals, for one, come out in
    // symout_globalWalk.
    if ((kind == SYK_PLAIN && global) || kind == SYK_COMM || kind == SYK_EXTERN ||
        kind == SYK_LOCAL)
      continue;
    LinkSym *ps = psect_piece(e.psect);
    uint32_t value = units_toBytes(e.value, ps);
    std::string name = e.name;
    // Plain symbols and line numbers are addresses and move with the psect, whereas register and
    // stack values do not. Value 0x10 at delta 2 is 0x20 bytes; module offset 0x40 and link 0x800
    // make 0x860, which sym_emit shows as 430.
    if (kind == SYK_PLAIN || kind == SYK_LINENO) {
      value += psect_moduleOffset(ps);
      if (!lk_opt.relocatable && !(ps->sy_flags & OBJ_PSECT_ABS)) value += sym_psectLink(ps);
    } else if (kind == SYK_FILNAM) {
      name = sym_sourceName(e);
    }
    if (lk_opt.strip || lk_opt.stripLocals || symout_removed(name)) continue;
    sym_emit(name, value, ps, kind);
  }
  reader_decoded(st, OBJ_SYM);
}

// ---------------------------------------------------------------------------
// avmap file

void avmap_read(const std::string &path, const std::string &machine) {
  FILE *f = fopen(path.c_str(), "r");
  if (!f) alert_fatal(msg::can_t_open_file_141, "avmap", path.c_str());
  bool inSection = false, found = false;
  while (char *raw = osdep_readLine(f)) {
    std::string line = raw;
    free(raw);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    // Skips spaces but not tabs: a tab at this position marks an entry line, and any other
    // character a section header.
    size_t p = line.find_first_not_of(' ');
    if (p == std::string::npos || line[p] == '#') continue;
    // Returns the next word and moves the position past it. At the end of the line it returns an
    // empty string, which is how a missing key is noticed.
    auto word = [&](size_t &at) {
      at = line.find_first_not_of(" \t", at);
      if (at == std::string::npos) return std::string();
      size_t end = line.find_first_of(" \t", at);
      std::string w = line.substr(at, end == std::string::npos ? std::string::npos : end - at);
      at = end == std::string::npos ? line.size() : end;
      return w;
    };
    if (line[p] != '\t') {
      // The first section that matches the machine is the one used; reading ends at the header
      // after it.
      if (inSection) break;
      size_t at = p;
      inSection = strcasecmp(word(at).c_str(), machine.c_str()) == 0;
      found = found || inSection;
      continue;
    }
    if (!inSection) continue;
    size_t at = p;
    std::string name = word(at);
    std::string key = word(at);
    if (key.empty()) {
      alert_msg(msg::missing_memory_key_in_avmap_file);
      continue;
    }
    // Names that are neither a psect nor a class at this moment are dropped, so the file must be
    // read after those names have been entered.
    if (name == "-" || sym_find(name, SY_ISPSECT) || sym_find(name, SY_ISGROUP))
      lk_symout.avmap.push_back(AvmapEntry{name, key});
  }
  fclose(f);
  if (!found) alert_msg(msg::missing_key_in_avmap_file);
}

std::string avmap_key(const std::string &name) {
  // An exact name is sought through the whole list before the "-" entry serves as the default, so
  // the position of "-" in the file does not matter. Among duplicates the first one wins, and with
  // no match at all the key is empty.
  for (const AvmapEntry &e : lk_symout.avmap)
    if (e.name == name) return e.key;
  for (const AvmapEntry &e : lk_symout.avmap)
    if (e.name == "-") return e.key;
  return "";
}
