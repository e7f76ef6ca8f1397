// lkreader: record reading, byte orders, IDENT and message positions.
#include "lkreader.h"

#include <strings.h>

#include <cstring>

#include "alert.h"
#include "lkoptions.h"
#include "lkoutput.h"
#include "msgids.h"

// Keeps the state of the input being read and turns its raw records into checked ones.
// reader_beginFile sets the position, reader_beginModule refines it for a library module, and
// reader_next then reads and counts records until it returns RECORD_STOP. Decoding faults go
// through reader_decoded, and reader_positionHook takes the place of a message from the same
// shared lk_in. The first IDENT fixes the byte order for the run; later ones are only compared
// with it.
LinkReader lk_in;

InputKind reader_inputKind(const std::string &name) {
  size_t dot = name.rfind('.');
  size_t slash = name.rfind('/');
  // A dot before the last slash belongs to a directory: "v1.a/start" has no extension and counts
  // as an object.
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return INPUT_OBJECT;
  const char *ext = name.c_str() + dot;
  if (strcasecmp(ext, ".lib") == 0 || strcasecmp(ext, ".a") == 0) return INPUT_LIBRARY;
  if (strcmp(ext, ".syf") == 0 || strcmp(ext, ".SYF") == 0) return INPUT_SYMBOLS;
  return INPUT_OBJECT;
}

void reader_positionHook() {
  // The override is tested first, so it wins even while an input is being read.
  if (lk_in.lineOverride) {
    alert_setLocation(lk_in.overrideFile.c_str(), &lk_in.overrideLine, nullptr, nullptr);
  } else if (!lk_in.position.empty()) {
    // Between and after the inputs the position stays at the last input,
    // record 0.
    alert_setLocation(lk_in.position.c_str(), &lk_in.recordCount, nullptr, nullptr);
  } else {
    alert_setLocation(nullptr, nullptr, nullptr, nullptr);
  }
}

void reader_beginFile(uint16_t file, const std::string &name) {
  lk_in.reading = true;
  lk_in.fileIndex = file;
  lk_in.moduleIndex = 0;
  lk_in.inLibrary = false;
  lk_in.fileName = name;
  lk_in.moduleName.clear();
  lk_in.position = name;
  lk_in.recordCount = 0;
  lk_in.skipping = false;
  lk_in.module = nullptr;
}

// Needs reader_beginFile first, since the position is built from fileName: "libc.a" and "start"
// give "libc.a(start)". lk_in.module is left as it was.
void reader_beginModule(const std::string &moduleName, uint16_t index) {
  lk_in.inLibrary = true;
  lk_in.moduleName = moduleName;
  lk_in.moduleIndex = index;
  lk_in.position = lk_in.fileName + "(" + moduleName + ")";
  lk_in.recordCount = 0;
  lk_in.skipping = false;
}

// position is deliberately not cleared, because the hook still names the last input from it.
void reader_endFile() {
  lk_in.reading = false;
  lk_in.recordCount = 0;
  lk_in.module = nullptr;
  lk_in.skipping = false;
  lk_in.inLibrary = false;
}

// Faults of the reading level are reported once per position: every pass
// reads the same records again.
RecordStatus reader_next() {
  ObjReadStatus status = objfmt_readRecord(lk_in.in, lk_in.rec);
  // Counted before the checks, so a message carries the number of the record at fault. If the read
  // after 12 good records finds no header, the message says 13.
  ++lk_in.recordCount;
  if (status == OBJ_READ_EOF || status == OBJ_READ_SHORT_HEADER) {
    // No further record: the input ends without its END record.
    alert_msgOnce(msg::no_end_record_found_inobject_file);
    return RECORD_STOP;
  }
  uint8_t type = lk_in.rec.type;
  if (type < OBJ_TEXT || type > OBJ_PSECTBOUND)
    alert_fatal(msg::unknown_record_type_380, static_cast<int>(type));
  bool tooLong = lk_in.rec.length > OBJ_MAX_BODY;
  if (tooLong)
    alert_msgOnce(msg::object_file_record_too_long, 3, static_cast<int>(lk_in.rec.length));
  // Tested after the length, so a body both too long and cut short gives two messages, and
  // stopping wins over dropping.
  if (status == OBJ_READ_SHORT_BODY) {
    alert_msgOnce(msg::end_of_file_encountered);
    return RECORD_STOP;
  }
  // A body longer than any record may hold is read and dropped: no handler
  // sees more than 509 bytes.
  return tooLong ? RECORD_DROPPED : RECORD_OK;
}

ObjVersion reader_version() { return lk_in.module ? lk_in.module->version : ObjVersion{}; }

void reader_malformed(uint8_t type) {
  const char *name = objfmt_recordName(type);
  alert_msgOnce(msg::malformed_record, name ? name : "unknown");
}

bool reader_decoded(ObjDecodeStatus status, uint8_t type) {
  if (status == OBJ_DECODE_OK) return true;
  reader_malformed(type);
  return false;
}

void ident_record() {
  ObjIdent id;
  if (!reader_decoded(objfmt_decodeIdent(reader_body(), id), OBJ_IDENT)) return;
  // An IDENT without a version stores 0.0 instead of leaving an earlier value in place.
  if (lk_in.module) lk_in.module->version = id.hasVersion ? id.version : ObjVersion{};
  if (!lk_in.firstIdentSeen) {
    lk_in.firstIdentSeen = true;
    lk_in.firstIdent = id;
    lk_in.order = id.order;
    out_setOrder(id.order);
    ObjVersion v = id.hasVersion ? id.version : ObjVersion{};
    if (lk_opt.map) {
      if (v.major || v.minor) printf("Object code version is %d.%d\n\n", v.major, v.minor);
      printf("Machine type is %s\n\n",
             lk_opt.machineGiven ? lk_opt.machine.c_str() : id.machine.c_str());
    }
    // The first IDENT goes to the linked object unchanged.
    out_write_record(OBJ_IDENT, lk_in.rec.body);
    // The minor number counts only when the majors are equal: against a limit of 3.9, 3.10 is
    // newer but 2.12 is not.
    if (v.major > OBJ_VERSION_MAJOR ||
        (v.major == OBJ_VERSION_MAJOR && v.minor > OBJ_VERSION_MINOR))
      alert_msg(msg::object_code_version_is_greater_than, static_cast<int>(OBJ_VERSION_MAJOR),
                static_cast<int>(OBJ_VERSION_MINOR));
  } else {
    const ObjByteOrder &first = lk_in.firstIdent.order;
    // Compared entry by entry with one message per difference, so a reversed four-entry order
    // raises four. The run's order stays that of the first IDENT.
    for (size_t k = 0; k < first.order32.size(); ++k)
      if (first.order32[k] != id.order.order32[k]) alert_msg(msg::ident_records_do_not_match);
    for (size_t k = 0; k < first.order16.size(); ++k)
      if (first.order16[k] != id.order.order16[k]) alert_msg(msg::ident_records_do_not_match);
  }
  lk_in.machine = id.machine;
}

LinkModule *reader_findModule(uint16_t file, uint16_t module) {
  if (file >= lk_in.inputs.size()) return nullptr;
  // Matches the stored index, not the slot in the vector, as a library holds records for its
  // selected modules only. The input table keeps ownership of the result.
  for (const auto &m : lk_in.inputs[file].modules)
    if (m->index == module) return m.get();
  return nullptr;
}

std::string reader_moduleLabel(uint16_t file, uint16_t module) {
  if (file >= lk_in.inputs.size()) return "";
  const LinkInput &input = lk_in.inputs[file];
  if (input.kind == INPUT_LIBRARY) {
    if (const LinkModule *m = reader_findModule(file, module))
      return input.name + "(" + m->name + ")";
  }
  // Also reached for a library whose module has no record, which then gets the bare library name.
  return input.name;
}

std::string reader_moduleShortName(uint16_t file, uint16_t module) {
  if (file >= lk_in.inputs.size()) return "-";
  const LinkInput &input = lk_in.inputs[file];
  if (input.kind == INPUT_LIBRARY)
    if (const LinkModule *m = reader_findModule(file, module)) return m->name;
  return input.name.empty() ? "-" : input.name;
}
