// midrange_program: the main routine of askor, the assembler for the
// baseline and mid-range cores.
//
// One run assembles all source files of its command line as one unit into
// one relocatable object file: it reads the options, selects the device,
// parses every input, places the configuration words, optimises with -O,
// checks the conditional assembly of every psect, cuts long code psects
// into pages, writes the listing and encodes the psects into the object
// file (or, with -A, writes the program back as assembly text).  Errors do
// not stop the passes; the exit status tells whether one was reported.
#ifndef ZV_MIDRANGE_PROGRAM_H
#define ZV_MIDRANGE_PROGRAM_H

#include <vector>

struct AsmSymbol;

struct MidrangeProgramState {
  std::vector<std::vector<AsmSymbol *>> groups;  // mintvg code psects by group number
};
extern MidrangeProgramState midrange_program;

// Everything after the options and the selection of the device (asm_run
// and the settings as the options left them).
void askor_assemble();

// The program: returns the exit status (the message system ends the
// process directly after a fatal message).
int askor_main(int argc, char **argv);

#endif
