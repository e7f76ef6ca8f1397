// tmfdump: every query of the TMF tables as text.
#include "tmfdump.h"

#include <sstream>

#include "stringcache.h"
#include "tmf.h"

// Most records are printed with their stored fields and then looked up again by key. found=1 means
// that the lookup gave back this very record, not merely one with equal fields.
std::string tmfdump_queries() {
  std::ostringstream s;
  for (const TmfPsect *p : tmf_psects())
    s << "psect " << p->tmfps_obj << " " << p->tmfps_name << " " << p->tmfps_class << " "
      << p->tmfps_space << " " << p->tmfps_link << " " << p->tmfps_load << " " << p->tmfps_length
      << " " << p->tmfps_delta << " found=" << (tmf_find_psect(p->tmfps_name, p->tmfps_obj) == p)
      << "\n";
  for (const TmfUnusedClass *u : tmf_unused_classes()) {
    s << "unused " << u->tmfuc_class << " " << u->tmfuc_delta;
    for (const TmfRange &r : u->tmfuc_ranges) s << " " << r.tmfr_lo << "-" << r.tmfr_hi;
    s << " found=" << (tmf_find_unused(u->tmfuc_class) == u) << "\n";
  }
  // The ranges appear a second time, through the callback walk, so a difference between the two
  // ways of visiting them shows in the text.
  tmf_unused_foreach([&](const char *cls, uint64_t lo, uint64_t hi, uint32_t delta) {
    s << "foreach " << cls << " " << lo << " " << hi << " " << delta << "\n";
  });
  for (const char *obj : tmf_line_objects())
    for (const TmfLine *l : tmf_lines_of(obj))
      s << "line " << l->tmfln_obj << " " << l->tmfln_file << " " << l->tmfln_line << " "
        << l->tmfln_addr << " " << l->tmfln_psect << " " << l->tmfln_class << "\n";
  for (const TmfSymbol *y : tmf_symbols()) {
    // A symbol for which no psect is found prints "in=-".
    const TmfPsect *p = tmf_symbol_psect(y);
    s << "symbol " << y->tmfsym_name << " " << y->tmfsym_value << " " << y->tmfsym_loadadj << " "
      << y->tmfsym_class << " " << y->tmfsym_space << " " << y->tmfsym_psect << " " << y->tmfsym_obj
      << " in=" << (p ? p->tmfps_obj : "-") << " found=" << (tmf_find_symbol(y->tmfsym_name) == y)
      << "\n";
  }
  for (const TmfSplit &sp : tmf_splits())
    s << "split " << sp.tmfsp_parent << " " << sp.tmfsp_child << "\n";
  for (const TmfDabs *d : tmf_dabs())
    s << "dabs " << d->tmfd_label << " " << d->tmfd_space << " " << d->tmfd_addr << " "
      << d->tmfd_size << " found=" << (tmf_find_dabs(d->tmfd_label) == d) << "\n";
  for (const TmfSegment *g : tmf_segments())
    s << "segment " << g->tmfseg_name << " " << g->tmfseg_space << " " << g->tmfseg_link << " "
      << g->tmfseg_file << " " << g->tmfseg_size << " " << g->tmfseg_delta
      << " found=" << (tmf_find_segment(g->tmfseg_name) == g) << "\n";
  for (const TmfNote *n : tmf_notes()) {
    s << "note " << n->tmfnp_name << " " << n->tmfnp_length << ":";
    // The cast makes the stream write a number instead of a character; it is decimal, so byte 0xA0
    // appears as 160.
    for (uint8_t b : n->tmfnp_data) s << " " << int(b);
    s << " found=" << (tmf_find_note(n->tmfnp_name) == n) << "\n";
  }
  // A symbol counts as a function when "__end_of" joined to its name is also a symbol: "_f" needs
  // "__end_of_f".
  for (const TmfSymbol *y : tmf_symbols())
    if (tmf_find_symbol(cache_concat("__end_of", y->tmfsym_name))) {
      // Addresses are decimal here. Ranges 0x100-0x11F and 0x200-0x208 give "function _f 256-287
      // 512-520 size 41", the size including the address of the end label.
      s << "function " << y->tmfsym_name;
      for (const TmfRange &r : tmf_function_ranges(y->tmfsym_name))
        s << " " << r.tmfr_lo << "-" << r.tmfr_hi;
      s << " size " << tmf_function_size(y->tmfsym_name) << "\n";
    }
  return s.str();
}
