// What unassigned interrupt vectors hold (--undefints) and where the
// interrupt vector table starts (--runtime=ivt:...), settled once the
// options and the chip are known; and the paths of the chip's
// configuration data.
#ifndef ZV_DRIVER_INTERRUPTS_H
#define ZV_DRIVER_INTERRUPTS_H

#include <cstdint>

// Settles --undefints for the chip and checks the ivt text.
void undefints_resolve(void);
// "--undefints=ignore" ... for the code generator; "" for none.
const char *undefints_option(void);
// "--ivtinit=<base>", "--ivtinit=default" or "--ivtinit=none".
const char *ivtinit_option(void);
// The settled vector-table base (0: the device's default).
uint64_t ivt_base(void);
// Forgets the settled texts.  For tests.
void interrupts_reset(void);

// The chip's configuration data and map files: "<chip>.cfgdata" and
// "<chip>.cfgmap" (lower case; ALIAS or name when `chip` is NULL) in the
// "cfgdata" and "cfgmap" folders of the data directory; a missing file is
// fatal 1364; NULL while configuration data is not set up.
const char *config_cfgdata_path(const char *chip);
// Whether the installation has the configuration data file of the chip.
bool config_has_cfgdata(const char *chip);
const char *config_cfgmap_path(const char *chip);
// Whether the chip has a configuration map file.
bool config_has_cfgmap(void);

#endif
