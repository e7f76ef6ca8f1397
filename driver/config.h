// The configuration words the driver writes itself (--pragmaconfig=driver):
// programmed from the configuration symbols the code generator left in the
// prelink's symbol file, and written into the final link's start-up source
// as a commented listing with the directives that set them.
#ifndef ZV_DRIVER_CONFIG_H
#define ZV_DRIVER_CONFIG_H

#include <cstdint>
#include <cstdio>

struct cfg_register;

// Programs the registers from the "__CFG_" and "__LITCFG_" symbols of the
// symbol file read last.
void config_read_symbols(void);
// The listing and the directives of every programming unit that holds a
// register the program specified (every unit with --runtime=+config).
void config_write_listing(FILE *f);
// The layout of the current register's unit: `count` registers of `delta`
// bytes in a unit of `alignment` bytes.
void config_set_layout(uint32_t count, uint32_t delta, uint32_t alignment);
// Forgets the programming marks.  For tests.
void config_reset(void);

#endif
