// The "%UNUSED" section of a TMF map file.  Lines beginning with "#" are
// comments; a section runs from its heading to the next line beginning
// with "%"; an unused record is "<class> <lo>-<hi> <delta>" in hexadecimal
// with a decimal delta.
#include "tmfunused.h"

#include "stringcache.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// cls comes from cache_string and nothing here frees it, so ranges are copied and dropped as plain
// values.
struct UnusedRange {
  const char *cls;
  uint64_t lo, hi;
  uint32_t delta;
};

struct TmfUnusedState {
  std::vector<UnusedRange> ranges;
};
TmfUnusedState tmfu;

const char *const kSections[] = {"%PSECTS",    "%UNUSED", "%LINETAB",  "%SYMTAB",
                                 "%SPLITSTAB", "%DABS",   "%SEGMENTS", "%NOTES"};

// Strips line ends only: "%UNUSED\r\n" becomes "%UNUSED", as the exact heading comparison in
// tmfu_load needs.
std::string trimmed(const char *line) {
  std::string s = line;
  while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
  return s;
}

// "CODE 100-1FF 2" gives lo 0x100, hi 0x1FF and delta 2. A line without four readable fields
// leaves out untouched.
bool unusedRecord(const std::string &line, UnusedRange &out) {
  char cls[256];
  unsigned long long lo = 0, hi = 0;
  unsigned delta = 0;
  // With at most 255 characters in the line, the class name cannot be cut by %255s and spill into
  // the next field.
  if (line.size() >= sizeof cls) return false;
  if (sscanf(line.c_str(), "%255s %llx-%llx %u", cls, &lo, &hi, &delta) != 4) return false;
  out = {cache_string(cls), lo, hi, delta};
  return true;
}

}  // namespace

void tmfu_term(void) { tmfu = TmfUnusedState{}; }

bool tmfu_load(const char *path) {
  tmfu_term();
  FILE *f = path ? fopen(path, "r") : nullptr;
  if (!f) return false;
  // Collected locally and published after the checks, so a failed load leaves the tables empty.
  std::vector<UnusedRange> ranges;
  bool header = false, inUnused = false;
  unsigned found = 0;
  char buffer[1024];
  while (fgets(buffer, sizeof buffer, f)) {
    std::string line = trimmed(buffer);
    if (line.empty() || line[0] == '#') continue;
    if (!header) {
      if (line.compare(0, 4, "%TMF") != 0) break;
      header = true;
      continue;
    }
    if (line[0] == '%') {
      // Set at every heading, so another "%" line ends the section even when kSections does not
      // list it.
      inUnused = line == "%UNUSED";
      for (const char *s : kSections)
        if (line == s) ++found;
      continue;
    }
    UnusedRange r;
    if (inUnused && unusedRecord(line, r)) ranges.push_back(r);
  }
  fclose(f);
  if (!header || found < sizeof kSections / sizeof kSections[0]) return false;
  tmfu.ranges = std::move(ranges);
  return true;
}

void tmfu_unused_foreach(
    const std::function<void(const char *cls, uint64_t lo, uint64_t hi, uint32_t delta)> &fn) {
  // fn runs while the vector is being walked, so it must not call tmfu_load or tmfu_term.
  for (const UnusedRange &r : tmfu.ranges) fn(r.cls, r.lo, r.hi, r.delta);
}
