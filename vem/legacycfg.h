// legacycfg: configuration words programmed from the source.
//
// "#pragma config" pairs, the legacy configuration statement that the
// device headers make of __CONFIG, __PROG_CONFIG and __IDLOC, and objects
// named after a configuration register all program the device's
// configuration model (cfgdata.h); every setting or register programmed
// writes one pragma record for the code generator: "x NAME=VALUE" for a
// setting programmed by a named value, "x NAME=0x.." for a literal field
// value or a whole register without settings.  __CONFIG names macros that
// the configuration macro map (--cfgmap=) turns into setting/value pairs.
#ifndef VEM_LEGACYCFG_H
#define VEM_LEGACYCFG_H

#include <cstdio>

struct symbol;
struct tree_node;
struct cfg_register;
struct cfg_setting;

// The legacy configuration statement: the macro name and the family word
// ("kor18", "kor") select a handler, which reads the statement's remaining
// arguments up to, not including, the closing ")".  An unknown pair is the
// error "Unknown config statement (%s, %s)".
void legacy_config(const char *macro, const char *family);

// Programs one setting or register from texts and writes its records; the
// callback of "#pragma config" pairs.
void cfg_set(const char *name, const char *value);

// The initialised-register rule: an object named after a configuration
// register, not auto, of scalar type and with a constant initialiser,
// programs the whole register.
void cfg_init_variable(symbol *sy, const tree_node *init);

// Reads the configuration macro map from an open file.  Only the first map
// of a run is read.
void cfgmap_read(FILE *file);

// Record writers.
void cfg_write_register(cfg_register *reg);
void cfg_write_register_settings(cfg_register *reg);
void cfg_write_value(cfg_setting *setting);

// Installs the handler of the configuration statement and the
// initialised-register hook of the unit driver.
void legacycfg_install(void);

// Back to the start-up state: the macro map and the handler table are
// forgotten (tests).
void legacycfg_reset(void);

#endif
