// Fuzz target of the object-format reader: every record of the input is
// framed and decoded by its type, in the byte orders its IDENT gives.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "objfmt.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  std::span<const uint8_t> bytes(data, size);
  size_t pos = 0;
  ObjRecord rec;
  ObjByteOrder order;
  while (objfmt_readRecordAt(bytes, pos, rec) != OBJ_READ_EOF) {
    std::span<const uint8_t> body = rec.body;
    switch (rec.type) {
      case OBJ_IDENT: {
        ObjIdent id;
        if (objfmt_decodeIdent(body, id) == OBJ_DECODE_OK) order = id.order;
        break;
      }
      case OBJ_TEXT: {
        ObjText t;
        objfmt_decodeText(body, order, t);
        break;
      }
      case OBJ_PSECT: {
        ObjPsect p;
        objfmt_decodePsect(body, order, p);
        break;
      }
      case OBJ_RELOC: {
        std::vector<ObjRelocEntry> e;
        objfmt_decodeReloc(body, order, e);
        break;
      }
      case OBJ_SYM: {
        std::vector<ObjSymEntry> e;
        objfmt_decodeSym(body, order, e);
        break;
      }
      case OBJ_START:
      case OBJ_SEGSTART: {
        ObjStart s;
        objfmt_decodeStart(body, order, s);
        break;
      }
      case OBJ_XPSECT: {
        ObjXpsect x;
        objfmt_decodeXpsect(body, order, x);
        objfmt_xpsectGates(x, ObjVersion{3, 4});
        break;
      }
      case OBJ_SEGMENT: {
        std::vector<ObjSegmentEntry> e;
        objfmt_decodeSegment(body, order, e);
        break;
      }
      case OBJ_XSYM: {
        std::vector<ObjXsymEntry> e;
        objfmt_decodeXsym(body, order, e);
        break;
      }
      case OBJ_SIGNAT: {
        std::vector<ObjSignatEntry> e;
        objfmt_decodeSignat(body, order, e);
        break;
      }
      case OBJ_FNINFO: {
        std::vector<ObjFninfoEntry> e;
        objfmt_decodeFninfo(body, order, e);
        break;
      }
      case OBJ_FNCONF: {
        ObjFnconf f;
        objfmt_decodeFnconf(body, order, f);
        break;
      }
      case OBJ_PSECTLIM: {
        ObjPsectLim l;
        objfmt_decodePsectLim(body, order, l);
        break;
      }
      case OBJ_LISTRELOC: {
        ObjListReloc l;
        objfmt_decodeListReloc(body, l);
        break;
      }
      case OBJ_LR_TEXT:
        objfmt_lrText(body);
        break;
      case OBJ_LR_RELOC: {
        std::vector<ObjLrReloc> e;
        objfmt_decodeLrReloc(body, order, e);
        break;
      }
      case OBJ_COND_EXPR: {
        ObjExpr e;
        objfmt_decodeCondExpr(body, order, e);
        break;
      }
      case OBJ_DABS: {
        std::vector<ObjDabsEntry> e;
        objfmt_decodeDabs(body, order, e);
        break;
      }
      case OBJ_SPACEBASE: {
        ObjSpaceBase s;
        objfmt_decodeSpaceBase(body, order, s);
        break;
      }
      case OBJ_FNALIGN: {
        std::vector<ObjFnalign> e;
        objfmt_decodeFnalign(body, order, e);
        break;
      }
      case OBJ_PSECTBOUND: {
        ObjPsectBound b;
        objfmt_decodePsectBound(body, order, b);
        break;
      }
      default:
        break;
    }
  }
  return 0;
}
