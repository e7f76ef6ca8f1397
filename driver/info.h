// compiler_info: what the compiler predefines and provides for the device,
// gathered while the driver builds the tool command lines and printed by
// --info for an IDE.
#ifndef ZV_DRIVER_INFO_H
#define ZV_DRIVER_INFO_H

// Records a macro (a later definition of the name replaces the earlier one);
// value NULL for a macro without a value.
void info_add_macro(const char *name, const char *value);
// Records a built-in function name.
void info_add_builtin(const char *name);
// Writes the --info selection to the --infofile file or standard output.
void info_dump(void);
// The recorded value of a macro: true when recorded, *value NULL for none.
bool info_macro(const char *name, const char **value);
// Forgets both tables.  For tests.
void info_reset(void);

#endif
