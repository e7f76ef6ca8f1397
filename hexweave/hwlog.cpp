// hwlog: hexweave's log file.
#include "hwlog.h"

#include "alert.h"
#include "hwimage.h"
#include "hwoptions.h"
#include "msgids.h"

#include <cstdarg>

namespace {

// Builds the log in stages in the file named by hw_opts.logFile. hw_logCreate truncates the file
// and writes the heading; hw_logFinds and hw_logClose then collect their sections in a string and
// append it, so the heading must come first or its "w" mode would wipe their text. The file is
// closed after each stage, which leaves the earlier sections written if the run ends later. The
// memory usage and map functions format the tags of hw_image and touch no file.
void append_text(const std::string &text) {
  const std::string &name = hw_opts.logFile;
  FILE *f = fopen(name.c_str(), "a");
  if (!f) alert_fatal(msg::can_t_create_file_378, "logfile", name.c_str());
  // fputs may only fill the buffer, so a full disk can show up first at fclose; both results
  // count. fclose stands first in the test below so that it runs even after a failed write.
  bool failed = fputs(text.c_str(), f) == EOF;
  if (fclose(f) != 0 || failed) alert_fatal(msg::write_error_on, name.c_str());
}

void addf(std::string &out, const char *format, ...) __attribute__((format(printf, 2, 3)));
void addf(std::string &out, const char *format, ...) {
  va_list ap;
  va_start(ap, format);
  char buf[256];
  // The result is the length the text wanted, not what was stored. One call therefore adds at most
  // 255 characters, and longer text is cut.
  int n = vsnprintf(buf, sizeof buf, format, ap);
  va_end(ap);
  if (n > 0)
    out.append(buf, static_cast<size_t>(n) < sizeof buf ? static_cast<size_t>(n) : sizeof buf - 1);
}

// The ranges of one source, walked block by block.
void source_ranges(std::string &out, uint8_t source) {
  bool headed = false;
  bool open = false;
  uint64_t previousEnd = 0;
  bool any = false;
  auto head = [&]() {
    if (!headed) addf(out, "\n %s ranges:\n  ", hw_sourceText(source));
    headed = true;
  };
  auto begin = [&](uint64_t a) {
    head();
    addf(out, "%Xh - ", static_cast<unsigned>(a));
    open = true;
  };
  auto finish = [&](uint64_t a) {
    addf(out, "%Xh\n  ", static_cast<unsigned>(a));
    open = false;
  };
  for (const auto &[start, block] : hw_image.blocks) {
    // Addresses in no block count as unused. An open unused range runs on over the gap, and
    // otherwise the gap is listed by itself: a previous end of 100h and a start of 200h give "100h
    // - 1FFh". Ranges of other sources end at the gap.
    if (any && start != previousEnd) {
      if (source == HW_TAG_UNUSED) {
        if (!open) {
          head();
          addf(out, "%Xh - %Xh\n  ", static_cast<unsigned>(previousEnd),
               static_cast<unsigned>(start - 1));
        }
      } else if (open) {
        finish(previousEnd - 1);
      }
    }
    any = true;
    for (unsigned i = 0; i < HW_BLOCK_SIZE; ++i) {
      uint64_t a = static_cast<uint64_t>(start) + i;
      bool mine = (block.tag[i] & HW_TAG_SOURCE) == source;
      if (mine && !open) begin(a);
      if (!mine && open) finish(a - 1);
    }
    // 64 bits keep the end of a block at the top of a 32-bit address space from wrapping to 0.
    previousEnd = static_cast<uint64_t>(start) + HW_BLOCK_SIZE;
  }
  if (open) finish(previousEnd - 1);
}

}  // namespace

void hw_logCreate(void) {
  const std::string &name = hw_opts.logFile;
  FILE *f = fopen(name.c_str(), "w");
  if (!f) alert_fatal(msg::can_t_create_file_378, "logfile", name.c_str());
  fputs("### HEXWeave logfile and output summary ###\n", f);
  if (fclose(f) != 0) alert_fatal(msg::write_error_on, name.c_str());
}

void hw_logFinds(void) {
  const std::vector<HwFind> &finds = hw_opts.finds;
  if (finds.empty()) return;
  std::string out = "### OP Code find / replace / delete results ###";
  // The searches are listed in reverse order of the command line.
  for (auto f = finds.rbegin(); f != finds.rend(); ++f) {
    int digits = static_cast<int>(2 * f->width);
    addf(out, "\n Search results for %s (%0*llXh & %0*llXh):", f->title.c_str(), digits,
         static_cast<unsigned long long>(f->code), digits,
         static_cast<unsigned long long>(f->mask &
                                         (f->width >= 8 ? ~0ull : (1ull << (8 * f->width)) - 1)));
    for (const HwFind::Match &m : f->matches) {
      addf(out, "\n  found (%0*llXh) at address %Xh", digits,
           static_cast<unsigned long long>(m.value), static_cast<unsigned>(m.address));
      if (f->replace) {
        // Bits set in replaceMask come from the replacement, the others from the code found: 5200h
        // with mask FF00h over 12ABh gives 52ABh.
        uint64_t nv = (f->replacement & f->replaceMask) | (m.value & ~f->replaceMask);
        // Shifting a 64-bit value by 64 is undefined, so width 8 takes all ones directly. Width 2
        // gives FFFFh.
        uint64_t wm = f->width >= 8 ? ~0ull : (1ull << (8 * f->width)) - 1;
        addf(out, ", replaced with (%0*llXh)", digits, static_cast<unsigned long long>(nv & wm));
      } else if (f->remove) {
        out += " and deleted";
      }
    }
    if (f->matches.empty()) out += "\n  No occurances found.";
  }
  out += "\n\n";
  append_text(out);
}

std::string hw_memoryUsageText(void) {
  std::string out = "### Memory Usage ###";
  for (unsigned s = 0; s < hw_sourceCount(); ++s) source_ranges(out, static_cast<uint8_t>(s));
  return out;
}

std::string hw_memoryMapText(void) {
  std::string out = "\n### Hex Memory Map ###\n Legend:\n";
  for (unsigned s = 0; s < hw_sourceCount(); ++s)
    addf(out, "  %c = %s\n", hw_sourceLetter(static_cast<uint8_t>(s)),
         hw_sourceText(static_cast<uint8_t>(s)));
  for (const auto &[start, block] : hw_image.blocks) {
    addf(out, "%08X: ", start);
    for (unsigned i = 0; i < HW_BLOCK_SIZE; ++i) out += hw_sourceLetter(block.tag[i]);
    out += '\n';
  }
  return out;
}

void hw_logClose(void) {
  std::string out = hw_memoryUsageText();
  if (hw_opts.size) {
    int64_t n = hw_image.sizeCount;
    addf(out, "\nTotal data: %u (%Xh) bytes\n", static_cast<unsigned>(n), static_cast<unsigned>(n));
  }
  if (!hw_opts.checksums.empty()) {
    out += "\n### Checksum Reports ###\n";
    int i = 0;
    for (const HwChecksum &ck : hw_opts.checksums) {
      // Checksums are numbered from 0 by their place in hw_opts.checksums.
      addf(out, " Checksum %i : (%Xh to %Xh) = 0x", i++, static_cast<unsigned>(ck.start),
           static_cast<unsigned>(ck.end));
      for (uint8_t b : ck.result) addf(out, "%02x", b);
      out += '\n';
    }
  }
  out += hw_memoryMapText();
  append_text(out);
}
