// delays: inline delays of an exact number of instruction cycles.
//
// One loop level is an inner counter run down by decfsz: an iteration
// takes the filler cycles (pad) plus 3 (decfsz and the branch back), the
// last one a cycle less (decfsz skips).  A second and a third level count
// the passes of the level below in the bytes of the register the call's
// rule allocated.  The set-up and the final filler make up the rest, so
// that the whole sequence takes exactly the cycles asked for.
#include "alert.h"
#include "msgids.h"

#include "cg_emit.h"
#include "cg_node.h"
#include "cg_pred.h"
#include "mach.h"

namespace {

constexpr uint64_t TWO_LEVELS = 1793;      // the smallest two-level loop
constexpr uint64_t THREE_LEVELS = 197127;  // the smallest three-level loop

const char *oneCycle(bool wdt) { return wdt ? "clrwdt" : "nop"; }
const char *twoCycles(bool wdt) { return wdt ? "clrwdt\n\tnop" : "nop2"; }

void asmoptPushOff(bool tab) {
  cg_printf(tab ? "\tasmopt push\n\tasmopt off\n" : "asmopt push\nasmopt off\n");
}

void expandLine(CgNode *node, const char *text) { cg_expandTemplate(node, text, 0); }

}  // namespace

uint64_t delayArgument(CgNode *node, bool *isConst) {
  if (isConst != nullptr) *isConst = true;
  if (node != nullptr && node->t_right != nullptr && node->t_right->t_op == CONST)
    return static_cast<uint64_t>(node->t_right->t_val);
  if (node != nullptr && node->t_left != nullptr && node->t_left->t_op == CONST)
    return static_cast<uint64_t>(node->t_left->t_val);
  alert_msgOnce(msg::inline_delay_argument_must_be_constant);
  if (isConst != nullptr) *isConst = false;
  return 0;
}

void emitInlineDelay(CgNode *node, bool targetLabels, bool wdt) {
  bool isConst;
  uint64_t n = delayArgument(node, &isConst);
  if (!isConst) {
    asmoptPushOff(true);
    cg_printf("\tasmopt pop\n");
    return;
  }
  if (n > DELAY_MAX_CYCLES) {
    alert_msgOnce(msg::delay_exceeds_maximum_limit_of_cycles,
                  static_cast<unsigned long>(DELAY_MAX_CYCLES));
    return;
  }
  if (n <= 8) {
    asmoptPushOff(true);
    for (uint64_t i = 0; i < n / 2; ++i) cg_printf("\t%s\t;2 cycle nop\n", twoCycles(wdt));
    if (n % 2 != 0) cg_printf("\t%s\n", oneCycle(wdt));
    cg_printf("\tasmopt pop\n");
    return;
  }
  uint32_t levels = n >= THREE_LEVELS ? 3 : n >= TWO_LEVELS ? 2 : 1;
  bool errataNop = mach_needsErrataNop();
  uint64_t pad = (errataNop ? 1 : 0) + (wdt ? 1 : 0);
  if (levels == 1 && n >= 1280)
    pad = 4;
  else if (levels == 1 && n >= 771)
    pad = 2;
  uint64_t c1 = pad + 3, c2 = 256 * c1 + 2, c3 = 256 * c2 + 2;
  uint64_t base = levels == 1 ? 1 : levels == 2 ? c2 - 1 : c3 + c2 - 3;
  bool w = mach_delayBaseCycle() != 0;
  uint64_t bank = mach_delayNeedsBank() ? 1 : 0;
  uint64_t t = n - 2 * levels + base + (w ? 1 : 0);
  if (!(levels == 1 && w)) t -= bank;
  uint64_t k1 = 0, k2 = 0, k3 = 0, x = 0, r;
  if (levels == 1) {
    k1 = t / c1;
    if (k1 == 0) x = 2;
    r = t;
  } else {
    uint64_t r0 = t;
    if (levels == 3) {
      k3 = t / c3;
      r0 = t % c3;
    }
    uint64_t q2 = r0 / c2;
    r = r0 % c2;
    uint64_t q1 = r / c1;
    if (q1 != 0) {
      k1 = q1;
      k2 = q2;
      if (q2 == 0) {
        k3 -= 1;
        x = 2;
      }
    } else if (q2 == 0) {
      k2 = 255;
      k3 -= 1;
      x = 4;
    } else if (q2 == 1) {
      k2 = 0;
      k3 -= 1;
      x = 4;
    } else if (q2 == 256) {
      k2 = 255;
      x = 2;
    } else {
      k2 = q2 - 1;
      x = 2;
    }
  }
  // each count is one byte: 0 runs a decfsz loop 256 times
  k1 &= 0xFF;
  k2 &= 0xFF;
  k3 &= 0xFF;
  auto count = [](uint64_t k) { return static_cast<unsigned long>(k); };

  asmoptPushOff(false);
  if (bank != 0) mach_forgetState();
  // the counters
  if (levels == 3) {
    cg_printf("movlw  %lu\n", count(k3));
    expandLine(node, targetLabels ? "E3Nmovwf (XN+1)E4N,f\n"
                     : w          ? "movwf (XN+1),f\n"
                                  : "movwf (XN+2),f\n");
  }
  if (levels >= 2) {
    cg_printf("movlw\t%lu\n", count(k2));
    expandLine(node, targetLabels ? "E3Nmovwf (XN)E4N,f\n"
                     : w          ? "movwf (XN),f\n"
                                  : "movwf (XN+1),f\n");
  }
  cg_printf("\tmovlw\t%lu\n", count(k1));
  expandLine(node, targetLabels ? "E18NuNN7:\n" : w ? "uNN7:\n" : "movwf (XN),f\nuNN7:\n");
  // the inner filler
  uint64_t p = pad;
  if (errataNop) {
    mach_emitErrataNop();
    --p;
  }
  if (wdt) {
    cg_printf("\tclrwdt\n");
    --p;
  }
  for (; p > 1; p -= 2) cg_printf("\tnop2\n");
  if (p == 1) cg_printf("\t%s\n", oneCycle(wdt));
  // the loops' ends
  static const char *const closing[3][3] = {
      {"decfsz wreg,f\nbra E18NuNN7\n", "decfsz wreg\ngoto uNN7\n", "decfsz XN,f\ngoto uNN7\n"},
      {"decfsz wreg,f\nbra E18NuNN7\ndecfsz (XN)E4N,f\nbra E18NuNN7\n",
       "decfsz wreg\ngoto uNN7\ndecfsz (XN),f\ngoto uNN7\n",
       "decfsz (XN),f\ngoto uNN7\ndecfsz (XN+1),f\ngoto uNN7\n"},
      {"decfsz wreg,f\nbra E18NuNN7\ndecfsz (XN)E4N,f\nbra E18NuNN7\ndecfsz (XN+1)E4N,f\nbra "
       "E18NuNN7\n",
       "decfsz wreg\ngoto uNN7\ndecfsz (XN),f\ngoto uNN7\ndecfsz (XN+1),f\ngoto uNN7\n",
       "decfsz (XN),f\ngoto uNN7\ndecfsz (XN+1),f\ngoto uNN7\ndecfsz (XN+2),f\ngoto uNN7\n"},
  };
  expandLine(node, closing[levels - 1][targetLabels ? 0 : w ? 1 : 2]);
  // the final filler
  for (uint64_t f = x + r % c1; f > 0;) {
    if (f > 1) {
      cg_printf("\t%s\n", twoCycles(wdt));
      f -= 2;
    } else {
      cg_printf("\t%s\n", oneCycle(wdt));
      f -= 1;
    }
  }
  cg_printf("asmopt pop\n");
}
