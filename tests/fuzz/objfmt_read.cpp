// Fuzz target of the object-format reader: every record of the input is
// framed and decoded by its type, in the byte orders its IDENT gives.
#include <cstddef>
#include <cstdint>
#include <span>

#include "objfmt.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  std::span<const uint8_t> bytes(data, size);
  size_t pos = 0;
  ObjRecord rec;
  ObjByteOrder order;
  ObjDecoded decoded;
  while (objfmt_readRecordAt(bytes, pos, rec) != OBJ_READ_EOF) {
    if (objfmt_decodeRecord(rec, order, decoded) != OBJ_DECODE_OK) continue;
    if (rec.type == OBJ_IDENT) order = decoded.ident.order;
    if (rec.type == OBJ_XPSECT) objfmt_xpsectGates(decoded.xpsect, ObjVersion{3, 4});
  }
  return 0;
}
