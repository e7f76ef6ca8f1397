// kor18_program: the main routine of askor18, the KOR18 assembler.
//
// One run assembles all source files of its command line as one unit into
// one relocatable object file: it reads the options, selects the device,
// parses every input, places the configuration words, applies the errata
// workaround, sizes and encodes the psects and writes the object file.
// Errors do not stop the passes; the exit status tells whether one was
// reported.
#ifndef ZV_KOR18_PROGRAM_H
#define ZV_KOR18_PROGRAM_H

#include "asmmain.h"

struct AsmSymbol;

// Whether a psect is a code psect: not a note psect, its name does not
// begin with "swtext", and it begins with "intcode" or contains "text".
bool kor18_isCodePsect(const AsmSymbol *psect);

// In the compatibility modes of the older tool suites, lines marked ";#"
// get the address-selection operators their assembler added: a movlb of a
// symbol takes its high byte, a banked file-register operand the low bytes
// of its symbols.
void kor18_addSelectionOperators();

// Everything after the options and the selection of the device: the
// cross-reference file, parsing, the configuration words, the errata
// workaround and the object file (asm_run.inputs and the settings as the
// options left them; no output name means the first input's).
void askor18_assemble();

// The program: returns the exit status (the message system ends the
// process directly after a fatal message).
int askor18_main(int argc, char **argv);

#endif
