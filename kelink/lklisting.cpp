// lklisting: the fix-up of relocatable listings into final listings.
#include "lklisting.h"

#include <cstdio>

#include "alert.h"
#include "lkoptions.h"
#include "lkoutput.h"
#include "lkreader.h"
#include "lkreloc.h"
#include "msgids.h"
#include "osdep.h"

namespace {

// The listing text is written out in blocks of this size.
constexpr size_t kListingBuffer = 28672;

// Listing fields are the first 4 bytes of an LR_RELOC record.
constexpr size_t kFieldBytes = 4;

struct Listing {
  FILE *out = nullptr;
  std::string path;
  std::string text;

  void write(const std::string &more) {
    if (text.size() + more.size() >= kListingBuffer) flush();
    text += more;
  }
  void flush() {
    if (!text.empty() && fwrite(text.data(), 1, text.size(), out) != text.size())
      alert_fatal(msg::write_error_on, "list file");
    text.clear();
  }
};

// The field as the listing shows it: `digits` upper-case hexadecimal
// digits of its first byte, its 16-bit or its 32-bit value.
std::string fieldText(const uint8_t *field, size_t available, unsigned digits) {
  char b[16] = "";
  uint32_t v = 0;
  if (digits >= 1 && digits <= 2 && available >= 1) {
    v = digits == 1 ? field[0] & 0xFu : field[0];
  } else if (digits >= 3 && digits <= 4 && available >= 2) {
    v = objfmt_get16(lk_in.order, field);
    if (digits == 3) v &= 0xFFFu;
  } else if (digits >= 5 && digits <= 8 && available >= 4) {
    v = objfmt_get32(lk_in.order, field);
    if (digits < 8) v &= (1u << (4 * digits)) - 1;
  } else {
    return "";
  }
  snprintf(b, sizeof b, "%*.*X", static_cast<int>(digits), static_cast<int>(digits), v);
  return b;
}

// One open field: its expression is evaluated and added into the value the
// assembler put there, as a relocation of a 4-byte TEXT record would be.
void fillField(const ObjLrReloc &f, Listing &listing) {
  // The module's own TEXT data goes out before the buffer is borrowed.
  out_flush();
  text_finalWrite();
  LinkText saved = std::move(lk_out.text);
  LinkText &t = lk_out.text;
  t = LinkText{};
  t.data.assign(kFieldBytes, 0);
  objfmt_put32(lk_in.order, t.data.data(), f.value);
  t.headerLength = 0;
  EvalResult r = eval_complex(f.expr, f.fieldOffset, f.type, false);
  if (r.ok && r.apply) {
    uint32_t value = r.value;
    if (objfmt_relocKind(f.type) == OBJ_RCOMPLEX) value -= t.base + f.fieldOffset;
    apply_fixup(f.fieldOffset, f.type, value, 0, r.lastPsect, nullptr, std::string());
  }
  size_t at = f.fieldOffset < kFieldBytes ? f.fieldOffset : kFieldBytes;
  listing.write(fieldText(t.data.data() + at, kFieldBytes - at, f.digits));
  lk_out.text = std::move(saved);
}

// The records of the relocatable listing up to its END (or any record that
// does not belong to a listing).  A COND_EXPR whose value is not 0 hides
// the following text and fields until one whose value is 0.
void fixUp(FILE *in, Listing &listing) {
  bool dropping = false;
  ObjRecord rec;
  for (;;) {
    ObjReadStatus st = objfmt_readRecord(in, rec);
    ++lk_in.recordCount;
    if (st == OBJ_READ_EOF || st == OBJ_READ_SHORT_HEADER) {
      alert_msgOnce(msg::no_end_record_found_inobject_file);
      return;
    }
    if (st == OBJ_READ_SHORT_BODY) {
      alert_msgOnce(msg::end_of_file_encountered);
      return;
    }
    if (rec.length > OBJ_MAX_BODY) {
      alert_msgOnce(msg::object_file_record_too_long, 3, static_cast<int>(rec.length));
      continue;
    }
    switch (rec.type) {
      case OBJ_IDENT:
        break;
      case OBJ_LR_TEXT:
        if (!dropping) listing.write(objfmt_lrText(rec.body));
        break;
      case OBJ_LR_RELOC: {
        if (dropping) break;
        std::vector<ObjLrReloc> fields;
        ObjDecodeStatus ds = objfmt_decodeLrReloc(rec.body, lk_in.order, fields);
        for (const ObjLrReloc &f : fields) fillField(f, listing);
        reader_decoded(ds, OBJ_LR_RELOC);
        break;
      }
      case OBJ_COND_EXPR: {
        ObjExpr expr;
        size_t pos = 0;
        if (!reader_decoded(objfmt_decodeExpr(rec.body, pos, lk_in.order, expr), OBJ_COND_EXPR))
          break;
        EvalResult r = eval_complex(expr, 0, objfmt_relocType(OBJ_COMPLEX, 4), false);
        if (r.ok && r.apply) dropping = r.value != 0;
        break;
      }
      default:
        return;
    }
  }
}

// Whether writing the listing would replace one of the link's inputs or
// the relocatable listing it is made from.
bool overwritesInput(const std::string &listing, const std::string &rlf) {
  if (listing == rlf || osdep_sameFile(listing.c_str(), rlf.c_str())) return true;
  for (const LinkInput &input : lk_in.inputs)
    if (osdep_sameFile(listing.c_str(), input.name.c_str())) return true;
  return false;
}

}  // namespace

bool listing_path(const std::string &inputName, const std::string &name, std::string &path) {
  size_t slash = name.rfind('/');
  std::string last = slash == std::string::npos ? name : name.substr(slash + 1);
  if (last.empty() || last == "." || last == "..") return false;
  size_t inputSlash = inputName.rfind('/');
  path = (inputSlash == std::string::npos ? std::string() : inputName.substr(0, inputSlash + 1)) +
         last;
  return true;
}

void listreloc_record() {
  ObjListReloc lr;
  if (!reader_decoded(objfmt_decodeListReloc(reader_body(), lr), OBJ_LISTRELOC)) return;
  if (lk_opt.noListings || lk_opt.relocatable) return;
  std::string rlf, list;
  if (!listing_path(lk_in.fileName, lr.rlfPath, rlf)) {
    alert_msg(msg::unusable_listing_file_name_no_listing, lr.rlfPath.c_str());
    return;
  }
  if (!listing_path(lk_in.fileName, lr.listPath, list) || overwritesInput(list, rlf)) {
    alert_msg(msg::unusable_listing_file_name_no_listing, lr.listPath.c_str());
    return;
  }
  FILE *in = fopen(rlf.c_str(), "rb");
  if (!in) {
    alert_msg(msg::unable_to_open_list_file, rlf.c_str());
    return;
  }
  Listing listing;
  listing.path = list;
  listing.out = fopen(list.c_str(), "w");
  if (!listing.out) {
    fclose(in);
    alert_msg(msg::unable_to_open_list_file, list.c_str());
    return;
  }
  std::string position = lk_in.position;
  int recordCount = lk_in.recordCount;
  lk_in.position = rlf;
  lk_in.recordCount = 0;
  lk_reloc.listingMode = true;
  fixUp(in, listing);
  listing.flush();
  lk_in.position = position;
  lk_in.recordCount = recordCount;
  lk_reloc.listingMode = false;
  fclose(in);
  if (fclose(listing.out) != 0) alert_fatal(msg::write_error_on, "list file");
}
