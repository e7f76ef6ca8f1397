// regsave: saving a register around a call argument, which no target of
// this tool chain can do: both hooks report it.  Built with each back end's
// machine description; the selector's tests over their own rules stand in
// for it.
#include "alert.h"
#include "msgids.h"

#include "mach.h"

void mach_pushReg(uint32_t reg) {
  (void)reg;
  alert_msg(msg::bad_pushreg, "?");
}

void mach_popReg(uint32_t reg) {
  (void)reg;
  alert_msg(msg::bad_popreg, "?");
}
