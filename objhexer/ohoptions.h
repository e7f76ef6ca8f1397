// ohoptions: objhexer's command line.
//
// Each argument that starts with "-" is one option, selected by its second
// character; the first other argument is the object file and the next one the
// output file.  Options are remembered here as they stand; the output format
// follows from them once all are read (oh_outputKind).
#ifndef OBJHEXER_OHOPTIONS_H
#define OBJHEXER_OHOPTIONS_H

#include <cstdint>
#include <string>
#include <vector>

// The output objhexer writes, chosen from the options.
enum OhOutputKind {
  OH_OUT_INTEL,       // Intel HEX (default)
  OH_OUT_MOTOROLA,    // -M, -MA
  OH_OUT_TEKHEX,      // -T
  OH_OUT_TEKHEX_EXT,  // -TE
  OH_OUT_UB,          // -UB: CRC-protected record stream
  OH_OUT_BINARY,      // -B, -D
  OH_OUT_MSDOS,       // -E
  OH_OUT_CMD8,        // -8
  OH_OUT_COFF,        // -U, -UT
  OH_OUT_601A,        // -P
  OH_OUT_HDR64,       // -N
  OH_OUT_MV,          // -A
  OH_OUT_XOUT,        // -x
};

struct OhOptions {
  // -<n>[,<r>]: largest data bytes per record (0: not given) and rounding.
  uint32_t maxLength = 0;
  uint32_t rounding = 0;
  bool cmd8 = false;       // -8
  bool segmented = false;  // -A
  uint32_t aValue = 0;
  bool binaryB = false;  // -B
  bool baseGiven = false;
  uint32_t base = 0;
  bool checksums = false;    // -C
  std::string checksumFile;  // empty: standard input
  bool binaryD = false;      // -D
  bool msdos = false;        // -E (or implied by -8)
  bool extraGiven = false;
  uint32_t extra = 0;  // -E<n>
  uint32_t fill = 0;   // -F
  bool fillGiven = false;
  bool countGiven = false;
  uint32_t fillCount = 0;   // -F<fill>,<count>
  bool linear = false;      // -I
  bool formatMode = false;  // -J
  bool keepLong = false;    // -L
  bool keepShort = false;   // -R
  std::string relocSymbol = "__Lbss";
  bool motorola = false;    // -M
  bool motorolaSA = false;  // -MA
  bool hdr64 = false;       // -N
  uint32_t stackSize = 0x10000;
  bool p601a = false;  // -P
  uint32_t pValue = 0;
  std::string symbolFile;  // -S<file> before any -P
  bool pSymtab = false;    // -S after a -P
  bool tekhex = false;     // -T
  bool tekhexExt = false;  // -TE
  bool coff = false;       // -U, -UT
  bool coffT = false;      // -UT
  uint32_t coffMagic = 336;
  bool ub = false;          // -UB
  bool reverse = false;     // -V
  bool segTable = false;    // -g
  bool xout = false;        // -x
  std::string xFlavour;     // "", "3", "l", "ll", "3l"
  bool binaryMode = false;  // -H
  std::string messageFile;  // -E<file>
  std::string objectFile = "l.obj";
  std::string outputFile;  // empty until chosen
};

extern OhOptions oh_opts;

// Reads a number of an option: hexadecimal digits up to the first other
// character; a "0x" prefix or an "H" suffix makes them hexadecimal, an "O"
// or "Q" suffix octal, a "D" suffix (or none) the default radix.  `p` moves
// past the number and its suffix.  False for a bad number (no digit first,
// a digit outside the radix, more than 32 bits).
bool oh_parseNumber(const char *&p, uint32_t &value, unsigned defaultRadix = 10);

// Reads every argument (after the program's name) into oh_opts and applies
// the message options; reports and ends the run on bad options.
void oh_readOptions(int argc, char **argv);

// The output kind the options select.
OhOutputKind oh_outputKind(void);
// The output formats whose data go through the binary writer.
bool oh_isBinaryKind(OhOutputKind kind);
// The text record formats.
bool oh_isTextKind(OhOutputKind kind);

// Keeps relocations as 32-bit addresses: -L, or -R with -P or -N.
bool oh_keepsLong(void);
// Keeps relocations at all (-R or -L).
bool oh_keepsRelocations(void);
// The formats that need a segment table (-A, -g, -x).
bool oh_needsSegments(void);

#endif
