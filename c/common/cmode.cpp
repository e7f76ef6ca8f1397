// cmode: the compatibility language mode of the process.
#include "cmode.h"

#include "alert.h"

#include <cstring>

// Maps a keyword to its mode bit and holds one current bit for the process, which cmode_set
// replaces and cmode_is tests against a mask.
static const cmode_entry cmodeTable[] = {
    {"mvn", CMODE_MVN},       {"orlo", CMODE_ORLO},       {"orloe", CMODE_ORLOE},
    {"asmora", CMODE_ASMORA}, {"linkora", CMODE_LINKORA}, {"libora", CMODE_LIBORA},
    {"ucx", CMODE_UCX},       {"iar", CMODE_IAR},
};

static unsigned currentMode = 0;

unsigned cmode_set(const char *keyword) {
  if (keyword) {
    for (const cmode_entry &entry : cmodeTable) {
      if (strcmp(keyword, entry.keyword) == 0) {
        currentMode = entry.bit;
        return currentMode;
      }
    }
  }
  // A null keyword also ends here, and the mode set earlier is lost.
  alert_plain("Unknown cmode (%s)", keyword ? keyword : "");
  currentMode = 0;
  return 0;
}

unsigned cmode_get(void) { return currentMode; }

// With no mode current this is false for every mask.
bool cmode_is(unsigned mask) { return (mask & 0xFFu & currentMode) != 0; }
