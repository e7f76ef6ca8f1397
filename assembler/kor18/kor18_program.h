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

#include <cstdint>
#include <string>
#include <vector>

struct AsmSymbol;

struct Askor18State {
  std::vector<std::string> inputs;
  const char *outputName = nullptr;     // -O with a name, else derived
  const char *listingName = nullptr;    // -L with a name
  const char *chipFile = nullptr;       // -C with a path
  const char *versionText = "";         // -ver=
  bool widenChip = false;               // --maxikor
  bool autoInline = false;              // -auto_inline
  bool noInline = false;                // -no_inline
  bool noPa = false;                    // -no_pa
  bool hexConstants = false;            // -H
  bool dropLocals = false;              // -X
  bool optDebug = false;                // --opt= with "debug"
  bool optSpace = false;                // --opt= with "space"
  bool html = false;                    // --udf= opened an information page
  const char *writing = nullptr;        // the object file while it is written
  std::vector<std::string> keptNames;   // -B
  std::vector<AsmSymbol *> codePsects;  // built after parsing, in creation order
};
extern Askor18State askor18;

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
// workaround and the object file (askor18.inputs and the settings as the
// options left them; no output name means the first input's).
void askor18_assemble();

// The program: returns the exit status (the message system ends the
// process directly after a fatal message).
int askor18_main(int argc, char **argv);

#endif
