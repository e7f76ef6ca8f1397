// korc_main: the entry of the legacy driver.  It reads the message
// formats, gathers the arguments, applies the option table, classifies the
// inputs, configures the device and runs the build one tool at a time; it
// ends through driver_exit.
#ifndef ZV_DRIVER_KORC_MAIN_H
#define ZV_DRIVER_KORC_MAIN_H

[[noreturn]] void korc_main(int argc, char **argv);

// The first part of korc_main, for tests that look at what it settles:
// the message formats, the argument words, the option defaults and the
// options (returns the stop flag); then the C library variant, the include
// list, the floating-point sizes and compatibility modes, --opt, the
// directories, the classification of the inputs and the device
// configuration.
bool driver_options(int argc, char **argv);
void driver_settle(void);
// Forgets the banner and the stage times.  For tests.
void driver_main_reset(void);

#endif
