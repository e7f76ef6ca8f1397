// lkoutput: the record buffer, the TEXT buffer and the binary image.
#include "lkoutput.h"

#include "alert.h"
#include "lkmap.h"
#include "lkoptions.h"
#include "lkpsect.h"
#include "lkreader.h"
#include "lksymtab.h"
#include "lkunits.h"
#include "msgids.h"
#include "osdep.h"
#include "sigclean.h"

// Turns the records of pass 2 into the output, with lk_out as the shared state. Small records
// gather in the pending record, whole records go through out_write_buffer, which flushes the
// pending one first, and TEXT data waits in its own buffer until relocation has patched it.
// out_flush ties these together: before kept relocations go out it writes the patched part of the
// TEXT data. out_open comes first, out_finish ends the object once the last module is done, and
// out_close settles whether the file stays.
LinkOutput lk_out;

namespace {

// Has static storage because the stream uses it until fclose, long after out_open has returned.
char outputBuffer[28672];

// Tests no option and flushes nothing, so callers decide first whether output is wanted. That lets
// text_partWrite use it in the middle of out_flush.
void writeFrame(ObjRecordBuf &buf) {
  if (!objfmt_writeRecord(lk_out.file, buf)) alert_fatal(msg::write_error_on, lk_out.name.c_str());
}

// Records the linked object may hold with -F, besides the symbol records
// that go through the pending record.
bool symbolsOnlyKeeps(uint8_t type) {
  return type == OBJ_IDENT || type == OBJ_START || type == OBJ_SEGSTART || type == OBJ_END;
}

// False for a binary image because no record framing may reach that file; text_partWrite makes its
// own test and writes the bare bytes.
bool writing() { return lk_out.file && !lk_out.suppressed && !lk_opt.image; }

}  // namespace

void out_open(const std::string &name) {
  lk_out.name = name;
  lk_out.file = fopen(name.c_str(), "wb");
  if (!lk_out.file) alert_fatal(msg::can_t_create_file_378, "output", name.c_str());
  lk_out.created = true;
  osdep_removeOnSignal(name.c_str());
  setvbuf(lk_out.file, outputBuffer, _IOFBF, sizeof outputBuffer);
  lk_out.pending.order = lk_in.order;
}

// Reaches the pending record alone; records built elsewhere here take their order from
// lk_in.order.
void out_setOrder(const ObjByteOrder &order) { lk_out.pending.order = order; }

void out_write_buffer(ObjRecordBuf &buf) {
  uint8_t type = objbuf_type(buf);
  if (!writing()) return;
  if (lk_opt.symbolsOnly && !symbolsOnlyKeeps(type)) return;
  // Keeps the records in the order they were produced. A record dropped by the tests above returns
  // earlier and leaves the pending record growing.
  out_flush();
  writeFrame(buf);
}

void out_write_record(uint8_t type, std::span<const uint8_t> body) {
  if (body.size() > OBJ_MAX_BODY) return;
  ObjRecordBuf buf;
  buf.order = lk_in.order;
  objbuf_open(buf, type);
  objbuf_putBytes(buf, body);
  out_write_buffer(buf);
}

ObjRecordBuf &out_begin_record(uint8_t type, size_t room) {
  // With nothing pending the type differs as well, but out_flush then returns at once. The
  // reference returned stays the same object, yet its contents are good only until the next flush.
  if (lk_out.pendingType != type || objbuf_room(lk_out.pending) < room) out_flush();
  if (lk_out.pendingType == 0) {
    objbuf_open(lk_out.pending, type);
    lk_out.pending.order = lk_in.order;
    lk_out.pendingType = type;
  }
  return lk_out.pending;
}

void out_flush() {
  uint8_t type = lk_out.pendingType;
  // Cleared before any return below, so a pending record that is empty or filtered out is also
  // given up and the next out_begin_record opens a new one.
  lk_out.pendingType = 0;
  if (type == 0 || objbuf_empty(lk_out.pending)) return;
  // Kept relocations follow the TEXT data they patch.
  if (!lk_opt.symbolsOnly && type == OBJ_RELOC) text_partWrite();
  if (lk_opt.symbolsOnly && type != OBJ_SYM && type != OBJ_XSYM && type != OBJ_SIGNAT) return;
  if (!writing()) return;
  writeFrame(lk_out.pending);
}

// ---------------------------------------------------------------------------
// TEXT

void text_pass2() {
  // A pending RELOC record goes out with the part of the data its entries
  // patch; the rest of the data follows as a TEXT record of its own.
  out_flush();
  text_finalWrite();
  LinkText &t = lk_out.text;
  t = LinkText{};
  ObjText text;
  // Without a contribution the fresh LinkText stays inactive, and the part and final writes do
  // nothing for this record.
  if (!text_contribution(text)) return;
  LinkSym *psect = lk_ps.textPsect;
  LinkPsect *ps = psect->sy_ps;
  uint32_t offset = text.offset + psect_moduleOffset(psect);
  t.active = true;
  t.psect = psect;
  t.psectName = text.psect;
  t.data = std::move(text.data);
  t.delta = units_delta(ps);
  t.headerLength = 4 + objfmt_nameSize(text.psect);
  // Here the address stays relative to the psect. Otherwise the two differ: with load 0x200, link
  // 0x8000 and offset 0x10, the bytes go to 0x210 while the location base is 0x8010.
  if (lk_opt.relocatable || (psect->sy_flags & SY_PSECTBOUND)) {
    t.address = t.base = offset;
  } else {
    t.address = sym_psectLoad(psect) + offset;
    t.base = sym_psectLink(psect) + offset;
  }
}

void text_notePatched(size_t end) {
  // The mark moves forward only, so patches noted out of order cannot take back bytes already
  // released.
  if (end > lk_out.text.partEnd) lk_out.text.partEnd = end;
}

void text_partWrite() {
  LinkText &t = lk_out.text;
  if (!t.active) return;
  // With firstUnwritten 40 and partEnd 100 this writes 60 bytes and moves address on by 60; with
  // partEnd at or below 40 it writes none.
  size_t n = t.partEnd > t.firstUnwritten ? t.partEnd - t.firstUnwritten : 0;
  if (n && !lk_opt.symbolsOnly && !lk_out.suppressed && lk_out.file) {
    const uint8_t *bytes = t.data.data() + t.firstUnwritten;
    if (lk_opt.image) {
      // The subtraction in the seek is unsigned, so an address below the base would wrap to a huge
      // file offset.
      if (t.address < lk_opt.imageBase)
        alert_fatal(msg::module_has_code_below_file_base,
                    static_cast<unsigned long>(lk_opt.imageBase));
      if (fseek(lk_out.file, static_cast<long>(t.address - lk_opt.imageBase), SEEK_SET) != 0)
        alert_fatal(msg::seek_error_in, lk_out.name.c_str());
      if (fwrite(bytes, 1, n, lk_out.file) != n)
        alert_fatal(msg::write_error_on, lk_out.name.c_str());
    } else {
      // A buffer of its own, since out_flush may be holding a finished RELOC record in
      // lk_out.pending that has yet to be written.
      ObjRecordBuf buf;
      buf.order = lk_in.order;
      objbuf_open(buf, OBJ_TEXT);
      objbuf_put32(buf, t.address);
      objbuf_putName(buf, t.psectName);
      objbuf_putBytes(buf, std::span<const uint8_t>(bytes, n));
      writeFrame(buf);
    }
    if (t.psect && (t.psect->sy_flags & OBJ_PSECT_NOTE)) map_tmfNote(t.psectName, bytes, n);
    t.address += static_cast<uint32_t>(n);
  }
  t.firstUnwritten = t.partEnd > t.firstUnwritten ? t.partEnd : t.firstUnwritten;
  t.written += n;
}

void text_finalWrite() {
  LinkText &t = lk_out.text;
  if (!t.active) return;
  t.partEnd = t.data.size();
  text_partWrite();
  t.active = false;
}

// ---------------------------------------------------------------------------
// Entry points

void start_record() {
  ObjStart st;
  if (!reader_decoded(objfmt_decodeStart(reader_body(), lk_in.order, st), OBJ_START)) return;
  if (lk_out.entrySeen) alert_msg(msg::program_entry_point_is_defined_more);
  lk_out.entrySeen = true;
  if (lk_opt.image) return;
  LinkSym *psect = psect_piece(st.psect);
  // The module's offset is in bytes while the entry address counts address units, hence the
  // conversion before adding.
  uint32_t address = st.address + units_fromBytes(psect_moduleOffset(psect), psect);
  if (!lk_opt.relocatable) address += units_fromBytes(sym_psectLink(psect), psect);
  ObjRecordBuf buf;
  buf.order = lk_in.order;
  if (objfmt_encodeStart(buf, OBJ_START, ObjStart{address, st.psect})) out_write_buffer(buf);
}

void segstart_record() {
  ObjStart st;
  if (!reader_decoded(objfmt_decodeStart(reader_body(), lk_in.order, st), OBJ_SEGSTART)) return;
  lk_out.entrySeen = true;
  if (lk_opt.image) return;
  LinkSym *psect = psect_enter(st.psect);
  uint32_t address = st.address;
  if (!lk_opt.relocatable) {
    // A segment start is based on the psect's selector, not on its link address as in
    // start_record.
    address += psect->sy_ps->ps_selector;
    psect->sy_flags |= OBJ_PSECT_INPAGE;  // the psect's segment is referenced by a selector
  }
  ObjRecordBuf buf;
  buf.order = lk_in.order;
  if (objfmt_encodeStart(buf, OBJ_SEGSTART, ObjStart{address, st.psect})) out_write_buffer(buf);
}

void out_finish() {
  // The flush goes first for the same reason as in text_pass2: kept relocations must follow just
  // the data they patch.
  out_flush();
  text_finalWrite();
  if (!lk_opt.relocatable && !lk_opt.image && !lk_out.entrySeen && !lk_opt.symbolsOnly) {
    alert_msg(msg::no_start_record_entry_point_defaults);
    ObjRecordBuf buf;
    buf.order = lk_in.order;
    if (objfmt_encodeStart(buf, OBJ_START, ObjStart{0, ""})) out_write_buffer(buf);
  }
  if (!lk_opt.image) {
    ObjRecordBuf buf;
    buf.order = lk_in.order;
    objfmt_encodeEnd(buf);
    out_write_buffer(buf);
  }
}

void out_close(bool failed) {
  if (!lk_out.created) return;
  bool closeFailed = false;
  if (lk_out.file) {
    // Buffered data may reach the disk only now, so a failing fclose counts as a write error.
    closeFailed = fclose(lk_out.file) != 0;
    lk_out.file = nullptr;
  }
  lk_out.created = false;
  if (failed || closeFailed) osdep_removeOutput(lk_out.name.c_str());
  osdep_keepOnSignal(lk_out.name.c_str());
  // Reported last, when the incomplete file is already removed and the state is cleared.
  if (closeFailed && !failed) alert_fatal(msg::write_error_on, lk_out.name.c_str());
}
